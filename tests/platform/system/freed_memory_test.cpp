#include "platform/system/freed_memory.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/resident_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

constexpr std::size_t kMiB = std::size_t{1} << 20;

void* touched(std::size_t bytes) {
    void* block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    // Seen from outside, so that the compiler keeps the block and its writes.
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

// Both only mean something for glibc's own allocator (a sanitizer brings its own).
#define SKIP_WITHOUT_GLIBC_MALLOC()                                 \
    if (kOwnAllocator) {                                            \
        GTEST_SKIP() << "the sanitizer's allocator is not glibc's"; \
    }

#if defined(__GLIBC__)

TEST(FreedMemory, LargeBlocksAreMappedEvenAfterALargerOneWasFreed) {
    SKIP_WITHOUT_GLIBC_MALLOC();
    mapLargeBlocks();
    // Left to itself glibc would now serve blocks up to 8 MiB from the heap.
    std::free(touched(8 * kMiB));
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* picture = touched(kMiB);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + kMiB);
    std::free(picture);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "a mapped block is unmapped when freed";
}

TEST(FreedMemory, FreedSmallBlocksBelowLiveOnesGoBackToTheSystem) {
    SKIP_WITHOUT_GLIBC_MALLOC();
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 64 * kMiB / 4000; ++i) {
        blocks.push_back(touched(4000));
    }
    // A live block above them keeps the heap from shrinking by itself.
    void* pin = touched(4000);
    for (void* b : blocks) {
        std::free(b);
    }
    const double freed = zhuxi::test::residentMiB();
    returnFreedMemory();
    EXPECT_GE(freed, zhuxi::test::residentMiB() + 32);
    std::free(pin);
}

#endif

}  // namespace
}  // namespace platform
