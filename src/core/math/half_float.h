#pragma once
// IEEE 754 half floats (binary16) held in 16 bits, for settings kept at
// half precision. The conversion from a float rounds to the nearest half
// (ties to even): magnitudes past the largest half (65504) become
// infinite, those below half of the smallest (2^-25) a signed zero, and a
// NaN stays a NaN.

#include <cstring>

#include "core/types.h"

inline u16 half_from_float(float value)
{
    u32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const u32 sign = (bits >> 16) & 0x8000u;
    const u32 exponent = (bits >> 23) & 0xFFu;
    u32 mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFFu)
        return u16(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const int biased = int(exponent) - 127 + 15;
    if (biased >= 31)
        return u16(sign | 0x7C00u);
    if (biased <= 0) {
        if (biased < -10)
            return u16(sign);
        // A subnormal half: the whole significand, shifted to units of 2^-24.
        mantissa |= 0x800000u;
        const u32 shift = u32(14 - biased);
        u32 half = mantissa >> shift;
        const u32 rest = mantissa & ((1u << shift) - 1u);
        const u32 halfway = 1u << (shift - 1u);
        if (rest > halfway || (rest == halfway && (half & 1u)))
            ++half;
        return u16(sign | half);
    }
    // A carry out of the mantissa rounds up into the exponent, and from the
    // largest half into infinity, as it should.
    u32 half = (u32(biased) << 10) | (mantissa >> 13);
    const u32 rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
        ++half;
    return u16(sign | half);
}

inline float float_from_half(u16 half)
{
    const u32 sign = u32(half & 0x8000u) << 16;
    const u32 exponent = (half >> 10) & 0x1Fu;
    const u32 mantissa = half & 0x3FFu;
    if (exponent == 0) {
        const float magnitude = float(mantissa) * 0x1p-24f;
        return sign ? -magnitude : magnitude;
    }
    const u32 magnitude = exponent == 0x1Fu ? 0x7F800000u : (exponent + 112u) << 23;
    const u32 bits = sign | magnitude | (mantissa << 13);
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}
