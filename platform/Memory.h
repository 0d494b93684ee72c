// Memory the process has freed but its heaps still hold.
#pragma once

namespace platform {

// Hands the free memory of every heap of the process back to the system,
// where the C library can (glibc: every thread's arena, not only the main
// one). Worth it after a burst of work on several threads, whose heaps keep
// what they freed for their next use otherwise.
void ReturnFreeMemory();

} // namespace platform
