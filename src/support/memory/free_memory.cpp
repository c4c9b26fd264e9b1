#include "support/memory/free_memory.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace korvane::memory {

void hand_back_free_memory()
{
    malloc_trim(0);
}

void hand_back_pages(char* begin, std::size_t length)
{
    static auto const page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto const start = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    auto const end = (reinterpret_cast<std::uintptr_t>(begin) + length) & ~(page - 1);
    if (end <= start)
        return;
    // Private anonymous pages: the next touch finds a fresh zeroed page, so the block stays usable.
    madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}
