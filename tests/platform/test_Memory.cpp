// Freed memory that a thread's heap keeps goes back to the system when asked.
#include "platform/Memory.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/Sanitizers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using testsupport::ResidentBytes;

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
