// Memory the process has freed but its heaps still hold.
#pragma once

#include <cstddef>

namespace platform {

// Hands the free memory of every heap of the process back to the system,
// where the C library can (glibc: every thread's arena, not only the main
// one). Worth it after a burst of work on several threads, whose heaps keep
// what they freed for their next use otherwise.
void ReturnFreeMemory();

// The bytes of the process resident in memory; 0 where the system does not say.
std::size_t ResidentBytes();

// Asks the system to back the whole pages of a large block about to be
// filled with huge pages where it can: a block of hundreds of megabytes then
// costs a few hundred page faults instead of a hundred thousand. Only a hint;
// nothing changes where the system has none.
void AdviseLargeBlock(void* block, std::size_t bytes);

} // namespace platform
