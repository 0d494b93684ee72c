// Memory the process has freed but its heaps still hold.
#pragma once

#include <cstddef>

namespace platform {

// Hands the free memory of every heap of the process back to the system,
// where the C library can (glibc: every thread's arena, not only the main
// one). Worth it after a burst of work on several threads, whose heaps keep
// what they freed for their next use otherwise.
void ReturnFreeMemory();

// Fixes the heaps' thresholds where the C library would raise them with each
// large block it frees (glibc: blocks below 32 MiB come from the heaps, as the
// raised thresholds would have them, and the free top of a heap beyond
// 128 KiB goes back as soon as it is freed). Left raised, each thread that had
// read a large item kept some 15 MiB that ReturnFreeMemory did not give back.
// The first call sets them; later calls change nothing.
void FixHeapThresholds();

// Asks the system to back the whole pages of a large block about to be
// filled with huge pages where it can: a block of hundreds of megabytes then
// costs a few hundred page faults instead of a hundred thousand. Only a hint;
// nothing changes where the system has none.
void AdviseLargeBlock(void* block, std::size_t bytes);

} // namespace platform
