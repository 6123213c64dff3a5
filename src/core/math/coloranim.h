#pragma once
// Colour animations: named, looping curves of RGBA colours over an integer
// timeline (milliseconds by their users' convention), played on lights,
// flares, lightning, particles and the HUD. The game's colour-animation
// library reads them from the content and owns them; callers keep the
// pointers it hands out until the engine shuts down, and evaluate them
// with coloranim_calculate at their own time.
//
// Read-only once loaded: any thread may evaluate.

#include "core/archive/archive_fields.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"

class u_archive;

struct coloranim_base {
    struct key {
        s32 time = 0;
        _vec4<float> value = {0, 0, 0, 0};
    };
};

class coloranim {
public:
    // How the curve runs between two keys (smooth_type).
    static constexpr u16 interp_smooth = 1;
    static constexpr u16 interp_hold = 2;
    static constexpr u16 interp_cubic = 3;

    using key = coloranim_base::key;

    // The period of the timeline.
    u32 length = 1000;
    // interp_*, any other value linear.
    u16 smooth_type = 0;
    // Sorted by time, every time within 0..length.
    u_vector16<key> keys;
    str_shared name;

    // Reads one record ("name", "length", "smooth_type", the "keys"
    // array); key times outside 0..length are clamped.
    void load(u_archive& in);
    // Writes nothing: the library's records are read, never written.
    void save(u_archive& out) const { (void)out; }
    // The keys become a copy of `source`, sorted by time (keys of equal
    // time in no particular order). False when there is no room; the keys
    // are then unchanged.
    bool set_keys(const u_vector16<key>& source);
    // The key of exactly this time, or keys.end().
    const key* find_key(int time) const;
};

// The colour at time t of a curve of `length` with the keys [first, last):
// the integer part of t is taken modulo the length (negative times wrap
// through 2^32 as unsigned numbers do), the curve runs from the last key
// back round to the first, and smooth_type picks smoothstep, steps, cubic
// Hermite or linear blending. No keys, or a length of 2 or less, gives
// white (1, 1, 1, 1).
_vec4<float> coloranim_calculate(float t, u32 length, const coloranim_base::key* first,
                                 const coloranim_base::key* last, u16 smooth_type);

// The typed archive field of a colour animation ("ref_coloranim"): its name,
// the empty string without one. The colour-animation library reads it back.
void w_color_anim(archive_stream& ar, u64 key, const char* name, const char* type, const coloranim* animation);
