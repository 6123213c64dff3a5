#pragma once
// Float to integer conversions that hold out-of-range values at the
// range's ends instead of overflowing (a plain cast of a float past the
// range is undefined): for values that come from outside data. Also the
// sum of an engine time and a delay, held at the largest time instead of
// wrapping round to the past.

#include "core/types.h"

// The value truncated toward zero, held at INT32_MIN and INT32_MAX; a NaN
// is 0. As floats the largest s32 values round up to 2^31, past the range.
inline s32 saturated_s32(float value)
{
    constexpr float two_to_31 = 2147483648.0f;
    if (!(value > -two_to_31))
        return value != value ? 0 : s32(0x80000000u);
    return value < two_to_31 ? s32(value) : 0x7FFFFFFF;
}

// a + b, held at 0xFFFFFFFF.
inline u32 saturated_add(u32 a, u32 b)
{
    return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b;
}
