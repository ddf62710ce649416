// Global allocation functions: replaced by the tracking allocator.
