#pragma once
// cenvelope: a scalar function of time given by keys, each with its own
// interpolation shape, and behaviours that say what the function does
// before the first key and after the last (the envelope model of the
// LightWave 3D scene format: Kochanek-Bartels tension-continuity-bias
// keys, Hermite, one- and two-dimensional Bezier, linear and stepped
// keys). Camera tracks keep one envelope per animated channel and evaluate
// them every frame at slowly increasing times.
//
// Threads: loaded once, then read by the thread that plays the track.
// evaluate() rewrites the key-search hint, so one envelope is evaluated by
// one thread at a time.

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/types.h"

struct st_key {
    enum shape_kind : u8 { tcb = 0, hermite = 1, bezier = 2, linear = 3, stepped = 4, bezier_2d = 5 };

    float value = 0;
    // Seconds for camera tracks (the file's time over the loader's divisor).
    float time = 0;
    float tension = 0;
    float continuity = 0;
    float bias = 0;
    // The shape parameters, quantised (param() decodes them): Hermite and
    // Bezier keys keep their incoming and outgoing tangents in 0 and 1;
    // two-dimensional Bezier keys their incoming handle (time, value) in 0
    // and 1 and their outgoing handle in 2 and 3.
    u16 p[4] = {0, 0, 0, 0};
    u32 shape = tcb;

    // q * 64 / 65535 - 32: -32 to +32.
    static float decode(u16 q) { return float(q) * 64.0f / 65535.0f - 32.0f; }
    float param(u32 i) const { return decode(p[i]); }

    // A key record; times are divided by `divisor`. A stepped key's record
    // ends after its shape.
    void load(u_archive& in, float divisor);
};

class cenvelope {
public:
    enum behaviour : u8 { reset = 0, constant = 1, repeat = 2, oscillate = 3, offset_repeat = 4, extend_linear = 5 };
    // The most keys an envelope holds; a record with more keeps the first.
    static constexpr u32 max_keys = 0xFFFF;

    u8 pre = constant;
    u8 post = constant;

    // Reads the behaviours and the keys ("b0", "b1", "keys"), dividing key
    // times by `divisor`; the keys replace those held. Keys beyond max_keys
    // are read and dropped.
    void load(u_archive& in, float divisor);
    // The value at time t; `fallback` when there are no keys.
    float evaluate(float t, float fallback) const;
    // The keys around t: at the first key i within eps of t, prev = i - 1
    // and next = i + 1; at the first key i later than t, prev = i - 1 and
    // next = i (prev 0 when i is 0); with every key earlier, prev =
    // count - 1 and next = count (both 0 without keys).
    void find_nearest(u32& prev, u32& next, float t, float eps) const;

    const u_vector16<st_key>& keys() const { return m_keys; }
    u_vector16<st_key>& keys() { return m_keys; }

private:
    // t mapped into the key range by a repeating behaviour; `offset`
    // receives the value change of offset repeat.
    float wrap(float t, u8 how, float& offset) const;
    // The value between keys i - 1 and i (i >= 1).
    float segment(u32 i, float t, float offset) const;
    float outgoing(u32 k0, u32 k1) const;
    float incoming(u32 k0, u32 k1) const;
    float bezier_2d(u32 k0, u32 k1, float t) const;
    // The later key of the segment that holds t, from the hint on.
    u32 find_segment(float t) const;

    // The key search starts here when t lies beyond it: only a hint, any
    // value gives the same results.
    mutable u16 m_cache = 0;
    u_vector16<st_key> m_keys;
};
