#include <gtest/gtest.h>

#include <cstring>

#include "core/containers/u_vector.h"

// Every pairing of source and destination offset within two words, in both
// directions, overlapping and apart, with lengths that cover ragged heads,
// whole words and ragged tails: the result must match memmove exactly.
TEST(p_memmove, matches_memmove_for_every_offset_and_length)
{
    constexpr u32 buffer_size = 96;
    alignas(8) u8 expected[buffer_size];
    alignas(8) u8 actual[buffer_size];
    for (u32 from = 0; from < 16; ++from) {
        for (u32 to = 0; to < 16; ++to) {
            for (u32 length = 0; length <= 48; ++length) {
                for (u32 i = 0; i < buffer_size; ++i)
                    expected[i] = actual[i] = u8(i * 7 + 1);
                std::memmove(expected + 32 + to, expected + 32 + from, length);
                implement::p_memmove(actual + 32 + to, actual + 32 + from, length);
                ASSERT_EQ(std::memcmp(expected, actual, buffer_size), 0)
                    << "from " << from << " to " << to << " length " << length;
            }
        }
    }
}

TEST(p_memmove, copies_between_separate_buffers)
{
    alignas(8) u8 source[40];
    alignas(8) u8 target[40] = {};
    for (u32 i = 0; i < 40; ++i)
        source[i] = u8(i + 1);
    implement::p_memmove(target + 3, source + 3, 30);
    EXPECT_EQ(std::memcmp(target + 3, source + 3, 30), 0);
    EXPECT_EQ(target[2], 0);
    EXPECT_EQ(target[33], 0);
}
