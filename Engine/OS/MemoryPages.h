#pragma once

#include <cstddef>

namespace Zelvane::MemoryPages {

// Maps in every whole page of the range as a first write to it would, leaving its contents as
// they are, so that a later first write takes no page fault; false where the system cannot.
bool PopulateWritable(void* data, size_t size);

}
