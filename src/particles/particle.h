#pragma once
// upapi::particle_t: one particle, 96 bytes, stored contiguously in an
// instance's two buffers. The first 64 bytes (`pos` to `color_prev`) are
// also the GPU instance record of the effect render model and keep their
// byte offsets; secondary fields are quantised: a value v in [0, 1] is
// stored as floor(v * 65535 + 0.5), or over 65534 or 255 where a field
// says so.
//
// The physics' fluids (physics/fluids/) read and write `pos`, `vel`,
// `vel0`, `motion` and the slot in `id` of particles they simulate.
//
// Threads: a particle belongs to its instance's buffer: the step writes
// the buffer not being read under the instance's lock.

#include <cstddef>

#include "core/math/vector.h"
#include "core/types.h"
#include "particles/p_vec.h"

namespace upapi {

struct particle_t {
    // Bits 0-1 of `state`.
    static constexpr u8 state_born = 0;  // not yet announced
    static constexpr u8 state_alive = 1;
    static constexpr u8 state_dying = 2;
    static constexpr u8 state_dead = 3;
    // Bits of `flags`: an action set the colour, the size, the velocity,
    // the auxiliary value this step; bit 4 the sprite animation runs
    // backwards.
    static constexpr u8 fl_color_set = 1;
    static constexpr u8 fl_size_set = 2;
    static constexpr u8 fl_velocity_set = 4;
    static constexpr u8 fl_aux_set = 8;
    static constexpr u8 fl_step_bits = 0xF;
    static constexpr u8 fl_backwards = 16;
    // Bits 0-13 of `id`: the particle's id, which for a particle the
    // physics simulates is its slot there (slot_none: not known to it).
    static constexpr u16 slot_mask = 0x3FFF;
    static constexpr u16 slot_none = 0x3FFF;

    u32 slot() const { return id & slot_mask; }
    void set_slot(u32 slot) { id = u16((id & ~slot_mask) | (slot & slot_mask)); }
    // A particle as born: its birth values, the sizes quantised against
    // `max_size`, `life` in ticks ((ms + 32) / 33, at most 65,535),
    // nothing moved or turned yet.
    void init(const pVec& pos, const pVec& rotation, const pVec& vel, const pVec& rot_vel, const _vec2<float>& size,
              float max_size, const _vector& color0, const _vector& color, float aux, unsigned life_ms,
              unsigned short id, unsigned short state);

    u8 life_state() const { return state & 3; }
    void set_life_state(u8 s) { state = u8((state & ~3u) | s); }

    pVec pos = {0, 0, 0};
    float size_x = 0;
    pVec vel = {0, 0, 0};  // units per second
    float size_y = 0;
    // The sizes at the start of the step against the effect's largest.
    u16 size_x_q = 0, size_y_q = 0;
    // The sprite frame as a fraction of 4 * frame_count, and before the
    // last advance.
    u16 frame = 0, frame_prev = 0;
    u16 angle = 0;  // fraction of 2 pi
    // The last tick's rotation: (4 pi - clamp(delta, -4 pi, 4 pi)) / 8 pi
    // over 65534.
    u16 angle_delta = 32767;
    u8 base_frame = 0;
    u8 state = 0;  // bits 0-1 the life state; bits 2-7 kept
    u8 aux = 0;    // over 255
    u8 reserved = 0;
    // The last tick's move reversed: clamp(-vel * dt, -16, 16) per axis as
    // (value + 16) / 32 over 65534; with `pos`, the tick's start.
    u16 motion[3] = {32767, 32767, 32767};
    u16 age = 0;  // ticks lived
    u32 color = 0;  // RGBA8, red lowest
    u32 color_prev = 0;
    // The velocity at birth plus every change an action made to `vel`.
    pVec vel0 = {0, 0, 0};
    u16 life = 0;     // ticks to live
    u16 rot_vel = 0;  // (clamp(w, -128, 128) + 128) / 256 over 65534
    _vec2<float> size0 = {0, 0};
    u32 color0 = 0;
    u16 id = slot_none;  // bits 14-15 kept
    u8 aux0 = 0;
    u8 flags = 0;
};

static_assert(sizeof(particle_t) == 96);
static_assert(offsetof(particle_t, pos) == 0 && offsetof(particle_t, size_x) == 12);
static_assert(offsetof(particle_t, vel) == 16 && offsetof(particle_t, size_y) == 28);
static_assert(offsetof(particle_t, size_x_q) == 32 && offsetof(particle_t, size_y_q) == 34);
static_assert(offsetof(particle_t, frame) == 36 && offsetof(particle_t, frame_prev) == 38);
static_assert(offsetof(particle_t, angle) == 40 && offsetof(particle_t, angle_delta) == 42);
static_assert(offsetof(particle_t, base_frame) == 44 && offsetof(particle_t, state) == 45);
static_assert(offsetof(particle_t, aux) == 46 && offsetof(particle_t, reserved) == 47);
static_assert(offsetof(particle_t, motion) == 48 && offsetof(particle_t, age) == 54);
static_assert(offsetof(particle_t, color) == 56 && offsetof(particle_t, color_prev) == 60);
static_assert(offsetof(particle_t, vel0) == 64 && offsetof(particle_t, life) == 76);
static_assert(offsetof(particle_t, rot_vel) == 78 && offsetof(particle_t, size0) == 80);
static_assert(offsetof(particle_t, color0) == 88 && offsetof(particle_t, id) == 92);
static_assert(offsetof(particle_t, aux0) == 94 && offsetof(particle_t, flags) == 95);

// The quantisation of `motion`: a displacement in [-16, 16] over 65534.
inline u16 quantise_motion(float d)
{
    const float clamped = d < -16 ? -16 : d > 16 ? 16 : d;
    return u16((clamped + 16) / 32 * 65534 + 0.5f);
}
inline float motion_value(u16 q) { return float(q) * 32 / 65534 - 16; }

} // namespace upapi
