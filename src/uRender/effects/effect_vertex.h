#pragma once
// The vertex the effects' camera-facing quads are written in (the sun
// sprite, and the glows that come after it): position, packed colour and
// texture coordinate, vertex declaration XYZCT, 24 bytes, taken from the
// backend's dynamic vertex stream and drawn with its shared quad indices.

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

#include "core/math/vector.h"
#include "core/types.h"

namespace urender {

struct effect_vertex {
    float x, y, z;
    u32 color;
    float u, v;
};
static_assert(sizeof(effect_vertex) == 24, "the XYZCT declaration's stride");

// The vertex declaration of effect_vertex and the primitive its quads use.
inline constexpr u32 declaration_effect_xyzct = 11;
inline constexpr u32 primitive_triangle_list = 4;

// One channel 0..1 as a byte, rounded; out of range saturates and NaN
// gives 0. Above 0 truncation is the floor, and no float floor is called:
// every vertex of the marks and flares packs four of these.
inline u32 colour_byte(float value)
{
    const float rounded = 255.0f * value + 0.5f;
    return rounded > 0 ? u32(std::min(rounded, 255.0f)) : 0u;
}

// colour_byte of each lane, without a branch.
inline __m128i colour_bytes(__m128 values)
{
    const __m128 rounded = _mm_add_ps(_mm_mul_ps(values, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    // min keeps a NaN (its second operand), max then turns it into 0.
    return _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(_mm_set1_ps(255.0f), rounded), _mm_setzero_ps()));
}

// colour_byte of each lane of (blue, green, red, alpha), packed as ARGB:
// the four channels of a vertex in a few instructions and no branch.
inline u32 pack_bgra_lanes(__m128 bgra)
{
    const __m128i bytes = colour_bytes(bgra);
    const __m128i words = _mm_packs_epi32(bytes, bytes);
    return u32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// ARGB: alpha in bits 24..31, red 16..23, green 8..15, blue 0..7.
inline u32 pack_argb(const _vec4<float>& c) { return pack_bgra_lanes(_mm_setr_ps(c.z, c.y, c.x, c.w)); }

inline effect_vertex make_effect_vertex(const _vector& p, u32 color, float u, float v)
{
    return {p.x, p.y, p.z, color, u, v};
}

} // namespace urender
