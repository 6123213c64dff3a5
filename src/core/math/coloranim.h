#pragma once
// Colour animations: named colour curves played on lights, particles and
// camera effects, made by the colour-animation library.

#include "core/archive/archive_fields.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"

struct coloranim_key {
    // Milliseconds from the curve's start.
    u32 time = 0;
    _vec4<float> value = {0, 0, 0, 0};
};

class coloranim {
public:
    // How the curve runs between two keys.
    static constexpr u16 interp_smooth = 1;
    static constexpr u16 interp_hold = 2;
    static constexpr u16 interp_cubic = 3;

    str_shared name;
    // Milliseconds.
    u32 length = 0;
    // interp_*, any other value linear.
    u16 interpolation = 0;
    // In time order.
    u_vector<coloranim_key> keys;
};

// The curve's value at `time` ms, whose integer part is taken modulo the
// length so that a looped curve repeats. Before the first key the first
// value, after the last the last; a curve without keys or of 2 ms or less
// gives (1, 1, 1, 1).
_vec4<float> coloranim_calculate(float time, u32 length, const coloranim_key* first, const coloranim_key* end,
                                 u16 interpolation);

// The typed archive field of a colour animation ("ref_coloranim"): its name,
// the empty string without one. The colour-animation library reads it back.
void w_color_anim(archive_stream& ar, u64 key, const char* name, const char* type, const coloranim* animation);
