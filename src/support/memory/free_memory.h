#pragma once

#include <cstddef>

namespace korvane::memory {

// Hands the pages of every freed block of the C heap back to the system.
// The allocator keeps them otherwise: it gives back only the top of the heap,
// so what a burst of work freed below a block still in use stays resident.
// For the moment work stops, not for a hot path: the next allocation there
// faults its pages in again.
void hand_back_free_memory();

// Hands back to the system the pages lying wholly inside [begin, begin +
// length) of a block still in use, whose bytes there are no longer needed:
// they read as zeros afterwards. For a large buffer that has been read
// through and is freed only later, so it does not stay resident beside what
// was made from it.
void hand_back_pages(char* begin, std::size_t length);

}
