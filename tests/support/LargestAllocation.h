// The largest single allocation made while watching: a test binary that
// includes this header (in one source file) has every operator new counted.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace testsupport {

// Counts the largest single allocation request made while a body runs, by replacing the global
// operator new and delete forms with versions built on malloc and free. LargestAllocationOf clears
// the maximum, raises the watch flag, runs the body, lowers the flag and reads the maximum. Both
// values are process-wide atomics, so requests from any thread during the body count too.
inline std::atomic<bool> g_watchAllocations{false};
inline std::atomic<std::size_t> g_largestAllocation{0};

// The largest block asked for while body ran.
template <class Body>
std::size_t LargestAllocationOf(Body&& body)
{
    g_largestAllocation = 0;
    g_watchAllocations = true;
    body();
    g_watchAllocations = false;
    return g_largestAllocation.load();
}

inline void* CountedAllocate(std::size_t size)
{
    if (g_watchAllocations.load()) {
        std::size_t seen = g_largestAllocation.load();
        // On failure compare_exchange_weak reloads seen with the stored maximum, so the loop ends
        // once the stored value is at least size; a smaller request never lowers it.
        while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    // A request for 0 bytes still gets a distinct block, because malloc(0) may return null, which
    // would be taken for failure here.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

} // namespace testsupport

void* operator new(std::size_t size) { return testsupport::CountedAllocate(size); }
void* operator new[](std::size_t size) { return testsupport::CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Turns the bad_alloc thrown by CountedAllocate into the null result that the nothrow forms
    // must give.
    try {
        return testsupport::CountedAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
