// Memory the process has freed but its heaps still hold.
#pragma once

#include <cstddef>

namespace platform {

// Hands the free memory of every heap of the process back to the system,
// where the C library can (glibc: every thread's arena, not only the main
// one). Worth it after a burst of work on several threads, whose heaps keep
// what they freed for their next use otherwise.
void ReturnFreeMemory();

// Fixes the heaps' thresholds where the C library would otherwise move them
// with each large block it frees (glibc raises them up to 32 MiB and 64 MiB:
// each thread that had read a large item then kept some 15 MiB at the top of
// its heap, where ReturnFreeMemory does not reach). Blocks of
// kMappedBlockBytes or more are mapped apart and go back when freed; a heap
// keeps up to kKeptHeapTopBytes free at its top for its thread's next items
// and gives back the rest as it is freed. Smaller bounds cost ordinary mails
// of a megabyte their pages again and again (twice as slow to list with a
// 128 KiB top). The first call sets them; later calls change nothing.
inline constexpr int kMappedBlockBytes = 4 << 20;
inline constexpr int kKeptHeapTopBytes = 32 << 20;
void FixHeapThresholds();

// Asks the system to back the whole pages of a large block about to be
// filled with huge pages where it can: a block of hundreds of megabytes then
// costs a few hundred page faults instead of a hundred thousand. Only a hint;
// nothing changes where the system has none.
void AdviseLargeBlock(void* block, std::size_t bytes);

} // namespace platform
