#pragma once

namespace Zelvane::HeapTuning {

// Keeps freed image-sized blocks (up to 32 MiB) in the C heap instead of returning them to the
// system, so that decoders on several threads do not map and unmap memory for every image:
// each unmapping stalls every thread of the process.
void KeepLargeBlocksInHeap();

}
