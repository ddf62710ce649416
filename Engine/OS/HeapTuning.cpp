/*
 * Two process-wide glibc malloc settings; setting either stops its automatic adjustment.
 */
#include "OS/HeapTuning.h"

#include <malloc.h>

namespace Zelvane::HeapTuning {

void KeepLargeBlocksInHeap()
{
	mallopt(M_MMAP_THRESHOLD, 32 << 20);
	mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}
