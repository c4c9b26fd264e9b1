#include "host/desktop/memory_at_rest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace korvane::host::desktop {
namespace {

std::size_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

// 64 MiB in 16 KiB blocks, every other one freed: the free chunks sit between
// live ones, so malloc keeps their pages until they are handed back.
struct HalfFreedHeap {
    static constexpr std::size_t block = 16 * 1024;
    static constexpr std::size_t blocks = 4096;
    std::vector<void*> live;

    HalfFreedHeap()
    {
        std::vector<void*> all;
        for (std::size_t i = 0; i < blocks; ++i) {
            auto* memory = std::malloc(block);
            std::memset(memory, 1, block);
            all.push_back(memory);
        }
        for (std::size_t i = 0; i < blocks; ++i) {
            if (i % 2)
                std::free(all[i]);
            else
                live.push_back(all[i]);
        }
    }
    ~HalfFreedHeap()
    {
        for (auto* memory : live)
            std::free(memory);
    }
};

constexpr std::size_t MiB = 1024 * 1024;

TEST(FreeHeap, is_handed_back_only_once_enough_was_freed_since_the_last_release)
{
    struct Case {
        char const* what;
        std::size_t threshold;
        bool released;
    };
    Case const cases[] = {
        { "32 MiB freed, 4 MiB asked for", 4 * MiB, true },
        { "32 MiB freed, 256 MiB asked for", 256 * MiB, false },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.what);
        std::size_t free_after_last = free_heap_bytes();
        HalfFreedHeap heap;
        ASSERT_GE(free_heap_bytes(), free_after_last + 30 * MiB);
        auto const resident_before = resident_bytes();

        EXPECT_EQ(release_free_heap(free_after_last, test.threshold), test.released);
        auto const resident_after = resident_bytes();
        if (test.released) {
            EXPECT_LE(resident_after + 24 * MiB, resident_before);
            // Nothing more was freed since: no second walk of the arenas.
            EXPECT_FALSE(release_free_heap(free_after_last, test.threshold));
        } else {
            EXPECT_GE(resident_after + 4 * MiB, resident_before);
        }
    }
}

TEST(FreeHeap, counts_from_the_lowest_point_once_freed_chunks_are_reused)
{
    std::size_t free_after_last = 0;
    {
        HalfFreedHeap first;
        ASSERT_TRUE(release_free_heap(free_after_last, 4 * MiB));
        // The freed blocks are taken again: less is free than after the release.
        std::vector<void*> reused;
        for (std::size_t i = 0; i < HalfFreedHeap::blocks / 2; ++i)
            reused.push_back(std::malloc(HalfFreedHeap::block));
        EXPECT_FALSE(release_free_heap(free_after_last, 4 * MiB));
        for (auto* memory : reused)
            std::free(memory);
        // What was freed again counts against the lower figure.
        EXPECT_TRUE(release_free_heap(free_after_last, 4 * MiB));
    }
}

}
}
