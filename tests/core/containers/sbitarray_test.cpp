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

// The preconditions' 137 bits: five words, and nothing at 137 or above,
// whether set bit by bit or word by word (a loaded set); the 128-bit bone
// masks keep their full last word.
TEST(sbitarray, keeps_bits_past_an_uneven_size_clear)
{
    static_assert(sbitarray<137u>::word_count == 5 && sizeof(sbitarray<137u>) == 20);
    static_assert(sbitarray<128u>::word_count == 4 && sbitarray<128u>::last_word_mask == 0xFFFFFFFFu);
    sbitarray<137u> set;
    for (u32 bit : {136u, 137u, 159u, 160u})
        set.set(bit);
    EXPECT_EQ(set.words[4], 1u << 8);
    EXPECT_TRUE(set.test(136));
    EXPECT_FALSE(set.test(137));
    const struct {
        u32 word, value, kept;
    } cases[] = {{4, 0xFFFFFFFFu, 0x1FFu}, {4, 0x200u, 0}, {3, 0xFFFFFFFFu, 0xFFFFFFFFu}, {5, 7u, 0}};
    for (const auto& c : cases) {
        sbitarray<137u> loaded;
        loaded.set_word(c.word, c.value);
        EXPECT_EQ(c.word < 5 ? loaded.words[c.word] : 0u, c.kept) << c.word << " " << c.value;
        EXPECT_EQ(loaded.count(), u32(__builtin_popcount(c.kept))) << c.word;
    }
    sbitarray<128u> mask;
    mask.set_word(3, 0xFFFFFFFFu);
    EXPECT_TRUE(mask.test(127));
}

} // namespace
