// Fixed bit sets: bits across word boundaries, the rank of a set bit and
// bits beyond the set.
#include <gtest/gtest.h>

#include "core/containers/sbitarray.h"

namespace {

TEST(sbitarray, ranks_set_bits_across_words)
{
    sbitarray<128> mask;
    for (u32 bit : {0u, 1u, 5u, 31u, 32u, 95u, 127u})
        mask.set(bit);
    EXPECT_EQ(mask.count(), 7u);
    const struct {
        u32 bit;
        u32 rank;
    } cases[] = {{0, 0}, {1, 1}, {5, 2}, {31, 3}, {32, 4}, {95, 5}, {127, 6}, {2, ~0u}, {64, ~0u}, {128, ~0u}, {5000, ~0u}};
    for (const auto& c : cases)
        EXPECT_EQ(mask.index_of_one(c.bit), c.rank) << c.bit;
    EXPECT_EQ(mask.words[0], 0x80000023u);
    EXPECT_EQ(mask.words[1], 1u);
    mask.set(128);
    mask.reset(5);
    EXPECT_FALSE(mask.test(5));
    EXPECT_FALSE(mask.test(128));
    EXPECT_EQ(mask.index_of_one(31), 2u);
    EXPECT_EQ(mask.count(), 6u);
}

} // namespace
