// The allocator of this process as the program sets it: a large block is given back to the
// system when freed, even after a larger one has come and gone (which otherwise raises glibc's
// limits, so that later large blocks come from the heap and stay there once freed).

#include "platform/linux/HeapTrimming.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>

namespace {

// Whether a block of `size` is mapped apart from the heap, so that freeing it gives it back.
bool mappedApart(std::size_t size) {
    const std::size_t before = mallinfo2().hblkhd;
    // Volatile: the compiler may not leave out what is only allocated and freed.
    void* volatile block = malloc(size);
    static_cast<char*>(block)[0] = 1;
    const bool apart = mallinfo2().hblkhd >= before + size;
    free(block);
    return apart;
}

TEST(HeapTrimming, ALargeBlockIsGivenBackWhenFreedEvenAfterALargerOne) {
    halvio::trimFreedHeapPromptly();
    // Larger than any free space the heap has already, which would serve it.
    const std::size_t heapFree = mallinfo2().fordblks;
    EXPECT_TRUE(mappedApart(heapFree + 16 * 1024 * 1024));
    EXPECT_TRUE(mappedApart(heapFree + 4 * 1024 * 1024));
    EXPECT_TRUE(mappedApart(heapFree + 256 * 1024));
}

TEST(HeapTrimming, AllocatorSettingsOfTheUsersOwnAreLeftAlone) {
    // In a process started afresh: the allocator of this one may be set already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("GLIBC_TUNABLES", "glibc.malloc.check=0", 1);
            halvio::trimFreedHeapPromptly();
            const std::size_t heapFree = mallinfo2().fordblks;
            const bool largeApart = mappedApart(heapFree + 16 * 1024 * 1024);
            // As glibc does of itself: the freed block raised its limit, so the next one comes from the heap.
            const bool nextApart = mappedApart(heapFree + 4 * 1024 * 1024);
            std::_Exit(largeApart && !nextApart ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
