// Memory the process has freed but its heaps still hold.
#include "platform/Memory.h"

#include <cstdlib>  // tells which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <mutex>

namespace platform {

// malloc_trim with a pad of 0 keeps nothing spare at the heap tops; with other C libraries this
// does nothing.
void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void FixHeapThresholds()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    // call_once lets only the first caller set both values, and concurrent callers wait for it.
    std::call_once(once, [] {
        ::mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
        ::mallopt(M_TRIM_THRESHOLD, kKeptHeapTopBytes);
    });
#endif
}

void AdviseLargeBlock(void* block, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    // Skips blocks smaller than two huge pages and blocks whose end would wrap.
    if (bytes < 2 * kHugePage || start > UINTPTR_MAX - bytes) return;
    // Rounds the start up and the end down to 2 MiB: a start at 1 MiB with 6 MiB of block gives 2
    // MiB to 6 MiB, so 4 MiB is advised.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace platform
