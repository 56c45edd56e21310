#include "Platform/MallocPolicy.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

// Bytes in blocks mapped on their own.
size_t mappedBytes()
{
    return mallinfo2().hblkhd;
}

} // namespace

// Once a large block has been freed, glibc would serve the next large blocks
// from its arenas, where their pages stay with the process; with the policy
// they keep their own mappings and go back when freed.
TEST(MallocPolicy, LargeBlocksKeepTheirOwnMappingsAfterOneIsFreed)
{
    MallocPolicy::apply();
    void *picture = std::malloc(8 * 1024 * 1024);
    ASSERT_NE(picture, nullptr);
    std::memset(picture, 1, 1024);
    std::free(picture);

    const size_t before = mappedBytes();
    const size_t size = 2 * MallocPolicy::largeBlockBytes;
    void *next = std::malloc(size);
    ASSERT_NE(next, nullptr);
    EXPECT_GE(mappedBytes(), before + size);
    std::free(next);
    EXPECT_EQ(mappedBytes(), before);
}
