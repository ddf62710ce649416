/*
 * Pre-faults the whole pages inside a buffer.
 */
#include "OS/MemoryPages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace Zelvane::MemoryPages {

bool PopulateWritable(void* data, size_t size)
{
	const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
	// Rounds inwards: with 4096-byte pages, address 5000 and size 10000 give 8192 to 12288, one
	// page.
	const uintptr_t begin = (uintptr_t(data) + page - 1) & ~(page - 1);
	const uintptr_t end = (uintptr_t(data) + size) & ~(page - 1);
	if (!data || end <= begin)
		return false;
	return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
}

}
