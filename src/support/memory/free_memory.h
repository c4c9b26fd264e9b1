#pragma once

namespace korvane::memory {

// Hands the pages of every freed block of the C heap back to the system.
// The allocator keeps them otherwise: it gives back only the top of the heap,
// so what a burst of work freed below a block still in use stays resident.
// For the moment work stops, not for a hot path: the next allocation there
// faults its pages in again.
void hand_back_free_memory();

}
