#include "host/desktop/memory_at_rest.h"

#include "host/desktop/webkit.h"

#include <algorithm>
#include <malloc.h>

namespace korvane::host::desktop {

namespace {

// Less than this is not worth walking the arenas for.
constexpr std::size_t release_threshold = std::size_t(4) << 20;
constexpr unsigned check_every_seconds = 3;

}

std::size_t free_heap_bytes()
{
    return mallinfo2().fordblks;
}

bool release_free_heap(std::size_t& free_after_last, std::size_t threshold)
{
    auto const free_now = free_heap_bytes();
    if (free_now < free_after_last + threshold) {
        // Less free than before: the next release counts from here.
        free_after_last = std::min(free_after_last, free_now);
        return false;
    }
    malloc_trim(0);
    free_after_last = free_heap_bytes();
    return true;
}

void keep_free_heap_released()
{
    static std::size_t free_after_last = 0;
    g_timeout_add_seconds_full(G_PRIORITY_LOW, check_every_seconds, [](gpointer) -> gboolean {
        release_free_heap(free_after_last, release_threshold);
        return G_SOURCE_CONTINUE;
    }, nullptr, nullptr);
}

}
