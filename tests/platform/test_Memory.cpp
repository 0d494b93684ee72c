// Freed memory that a thread's heap keeps goes back to the system when asked.
#include "platform/Memory.h"
#include "tests/support/Sanitizers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Bytes of the process resident in memory.
[[maybe_unused]] std::size_t ResidentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

TEST(Memory, WhatAThreadFreedGoesBackToTheSystem)
{
#if !defined(__GLIBC__) || defined(LUMERIS_OWN_ALLOCATOR)
    GTEST_SKIP() << "the C library's own heaps only";
#else
    // A thread fills its heap with small blocks and frees all but the last,
    // which holds the top of the heap: the heap cannot shrink by itself.
    constexpr std::size_t kBlocks = 32 * 1024;
    constexpr std::size_t kBlockBytes = 4000;  // 128 MB in all
    void* last = nullptr;
    std::thread([&last] {
        std::vector<void*> blocks(kBlocks);
        for (void*& block : blocks) {
            block = std::malloc(kBlockBytes);
            if (block != nullptr) std::memset(block, 1, kBlockBytes);
        }
        last = blocks.back();
        blocks.pop_back();
        for (void* block : blocks) std::free(block);
    }).join();

    const std::size_t kept = ResidentBytes();
    platform::ReturnFreeMemory();
    const std::size_t after = ResidentBytes();
    std::free(last);
    EXPECT_LT(after + kBlocks * kBlockBytes / 2, kept) << "kept " << kept << ", after " << after;
#endif
}

} // namespace
