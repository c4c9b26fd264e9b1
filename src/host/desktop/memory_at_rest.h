#pragma once

#include <cstddef>

namespace korvane::host::desktop {

// Bytes malloc holds as free chunks in all its arenas.
std::size_t free_heap_bytes();

// Hands malloc's free pages back to the system when the free chunks grew by
// at least `threshold` bytes since `free_after_last`, which it then updates;
// answers whether it did. Free chunks stay chunks, so the count it compares
// with is the one after the last release.
bool release_free_heap(std::size_t& free_after_last, std::size_t threshold);

// Checks every few seconds, at the main loop's lowest priority, whether the
// host holds freed memory it no longer needs (the boot's buffers, a large
// response once shown) and hands it back.
void keep_free_heap_released();

}
