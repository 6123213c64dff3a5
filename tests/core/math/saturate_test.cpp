// Engine times and delays add up to the largest time at most instead of
// wrapping round to the past.

#include <gtest/gtest.h>

#include "core/math/saturate.h"

TEST(saturate, an_addition_past_the_largest_time_holds_there)
{
    struct row {
        u32 now, ms, after;
    };
    const row rows[] = {
        {1000, 300, 1300},
        {0xFFFFFFFFu - 300, 300, 0xFFFFFFFFu},
        {0xFFFFFFFFu - 100, 300, 0xFFFFFFFFu},
        {1, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0, 0, 0},
    };
    for (const row& each : rows)
        EXPECT_EQ(saturated_add(each.now, each.ms), each.after) << each.now << " + " << each.ms;
}
