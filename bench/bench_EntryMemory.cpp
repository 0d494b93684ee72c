// Peak heap memory of a scan's entry list against the sum of its names'
// UTF-16 bytes plus 32 bytes per entry.
#include "BenchArchive.h"
#include "BenchUtil.h"

#include "platform/File.h"
#include "reader/COlmArchiveScanner.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Heap bytes in use (as the allocator hands them out) and their peak.
std::atomic<std::int64_t> g_current{0};
// Only Allocate raises it and Release never lowers it, so it holds the highest g_current seen
// since main last set it.
std::atomic<std::int64_t> g_peak{0};

void* Allocate(std::size_t size)
{
    // malloc(0) may return null, so at least one byte is asked for; a null result then always
    // means failure and becomes bad_alloc, as operator new must.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    // Release subtracts the same usable size for the same pointer, so each new and delete pair
    // leaves g_current where it was.
    const auto now = g_current += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = g_peak.load();
    // compare_exchange_weak reloads peak on failure, so the loop ends once the stored peak is at
    // least now; two threads racing can never lower it.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Release(void* p)
{
    if (p == nullptr) return;
    g_current -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}

} // namespace

// Replacing the global operators routes every C++ allocation in the process through the counters,
// the scanner's containers included; the sized forms ignore the size.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

int main(int argc, char** argv)
{
    const auto path = bench::LargeArchive(bench::DataDir(argc, argv));
    const std::u16string wide = platform::FromPath(path);

    COlmArchiveScanner scanner;
    const std::int64_t before = g_current.load();
    // Starting the peak at the current count leaves out everything allocated before the scan, such
    // as the archive made by LargeArchive.
    g_peak = before;
    if (!scanner.Scan(wide)) return 1;
    const std::int64_t peak = g_peak.load() - before;
    const std::int64_t kept = g_current.load() - before;

    std::uint64_t names = 0;
    // Each char16_t is two bytes: a 40-character name counts 80.
    for (const OlmArchiveEntry& e : scanner.m_entries) names += e.name.size() * 2;
    const std::uint64_t n = scanner.m_entries.size();
    const double ideal = static_cast<double>(names + 32 * n);
    // Capacity, not size, since reserved but unused slots are held too: 50,000 slots count 400,000
    // bytes, about 0.38 MiB.
    const double offsets = static_cast<double>(scanner.m_offsets.capacity() * 8);
    std::printf("%llu entries, names %.1f MiB as UTF-16, ideal %.1f MiB\n", static_cast<unsigned long long>(n),
                static_cast<double>(names) / (1 << 20), ideal / (1 << 20));
    std::printf("peak during the scan:    %.1f MiB (with the 1 MiB search buffer and %.1f MiB of header offsets)\n",
                static_cast<double>(peak) / (1 << 20), offsets / (1 << 20));
    std::printf("kept after the scan:     %.1f MiB\n", static_cast<double>(kept) / (1 << 20));
    // The offsets are taken out so only the entry list is set against the ideal; for example, 21
    // MiB kept with 1 MiB of offsets over a 10 MiB ideal gives 2.00.
    std::printf("ratio entry list (kept, without offsets) / ideal: %.2f (target <= 2)\n",
                (static_cast<double>(kept) - offsets) / ideal);
    std::printf("ratio peak of the whole scan / ideal:            %.2f\n", static_cast<double>(peak) / ideal);
    return 0;
}
