#include "support/memory/free_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvane::memory {
namespace {

std::size_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// What the desktop frame leaves behind: many blocks the size of a tile, freed
// while a small block after each stays in use, so none of them is at the top
// of the heap and the allocator keeps their pages.
TEST(FreeMemory, the_pages_of_blocks_freed_below_blocks_in_use_go_back)
{
    constexpr std::size_t block = 16 * 1024;
    constexpr std::size_t count = 2048;
    std::vector<char*> freed;
    std::vector<std::unique_ptr<char[]>> kept;
    freed.reserve(count);
    kept.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto* memory = static_cast<char*>(std::malloc(block));
        ASSERT_NE(memory, nullptr);
        for (std::size_t offset = 0; offset < block; offset += 512)
            memory[offset] = 1;
        freed.push_back(memory);
        kept.push_back(std::make_unique<char[]>(64));
    }
    for (auto* memory : freed)
        std::free(memory);
    auto const before = resident_bytes();

    hand_back_free_memory();

    auto const after = resident_bytes();
    ASSERT_LT(after, before);
    // Each block keeps at most its partial first and last page.
    EXPECT_GT(before - after, count * block / 2) << "resident before " << before << ", after " << after;
    // And the blocks still in use are untouched.
    for (auto const& memory : kept)
        EXPECT_EQ(memory[0], 0);
}


// A buffer read through but not yet freed: the pages inside the range go
// back, the bytes on the partial pages at either end stay as they were.
TEST(FreeMemory, pages_handed_back_leave_the_buffer_usable_and_its_ends_intact)
{
    constexpr std::size_t size = 64 << 20;
    std::string buffer(size, 'b');
    auto const before = resident_bytes();
    constexpr std::size_t from = 1000;
    constexpr std::size_t length = size - 2000;

    hand_back_pages(buffer.data() + from, length);

    auto const after = resident_bytes();
    ASSERT_LT(after, before);
    EXPECT_GT(before - after, size / 2) << "resident before " << before << ", after " << after;
    for (std::size_t i = 0; i < from; ++i)
        ASSERT_EQ(buffer[i], 'b') << i;
    for (std::size_t i = from + length; i < size; ++i)
        ASSERT_EQ(buffer[i], 'b') << i;
    // The pages left read as zeros and take writes again.
    EXPECT_EQ(buffer[size / 2], '\0');
    buffer[size / 2] = 'c';
    EXPECT_EQ(buffer[size / 2], 'c');
    EXPECT_EQ(buffer.size(), size);
}

}
}
