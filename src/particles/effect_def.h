#pragma once
// An effect definition (one emitter: its sprite, its limits, its actions)
// and a modifier definition (an action list that objects apply to a
// playing effect), as read from the particles file's arrays "effects" and
// "modifs".
//
// Read-only once loaded; see base_def.h.

#include <atomic>
#include <cfloat>

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "particles/base_def.h"
#include "particles/particle_render.h"

class coloranim;

namespace upapi {

struct alignas(16) effect_def final : effect_base_def {
    // Bits of `flags`. Bits 0-1 are the velocity scale mode, 4-6 the physx
    // type (physx_preset_type), 7-9 the sort mode, 10-12 the align type
    // (0 none, 1 along the motion, 2 along the motion and facing).
    static constexpr u32 fl_velocity_scale_mask = 0x3;
    static constexpr u32 fl_physx_enabled = 1u << 2;
    static constexpr u32 fl_physx_anim_enabled = 1u << 3;
    static constexpr u32 physx_type_shift = 4;
    static constexpr u32 sort_shift = 7;
    static constexpr u32 align_shift = 10;
    static constexpr u32 fl_still_rot_local = 1u << 13;
    static constexpr u32 fl_use_parent_color = 1u << 14;
    static constexpr u32 fl_force_aabb = 1u << 15;
    static constexpr u32 fl_uv_flip_u = 1u << 16;
    static constexpr u32 fl_uv_flip_v = 1u << 17;
    static constexpr u32 fl_adjust_by_aspect = 1u << 18;

    // Bits of `frame_flags`.
    static constexpr u8 fl_framed = 1;
    static constexpr u8 fl_animated = 2;
    static constexpr u8 fl_random_frame = 4;
    static constexpr u8 fl_random_playback = 8;
    static constexpr u8 fl_random_start_frame = 16;

    // The record's version written by _save.
    static constexpr u16 newest_version = 5;
    static constexpr float max_initial_radius = 2048;

    explicit effect_def(const str_shared& def_name);
    ~effect_def() override;

    effect_def* dcast_effect() override { return this; }
    void _save_def(u_archive& out) const override;
    void _load_def(u_archive& in) override;
    bool _load(u_archive& in) override;

    // The particle material of `shader_name` and `texture_name` from the
    // renderer, in place of the one held.
    void mt_shader_create();

    // Whether the sprite sheet is cut into frames. A sheet of 0 frames or
    // of more than 2^15 per row counts as one picture (kept as read), so
    // that no step divides or shifts out of range.
    bool framed() const;
    u32 physx_type() const { return (flags >> physx_type_shift) & 7; }
    u32 sort_mode() const { return (flags >> sort_shift) & 7; }
    u32 align_type() const { return (flags >> align_shift) & 7; }
    u32 velocity_scale_mode() const { return flags & fl_velocity_scale_mask; }

    u32 flags = 0;
    particle_shader_ptr shader;
    // Local to the emitter; an empty box (min above max) without
    // fl_force_aabb.
    _vec4<float> force_aabb_min;
    _vec4<float> force_aabb_max;
    str_shared shader_name;
    str_shared texture_name;
    _vec2<float> frame_size = {0.125f, 0.5f};
    float frame_speed = 24;
    u16 frame_count = 16;
    u8 frame_flags = 0;
    // Frames per row as a power of two.
    u8 frame_wcount_p2 = 3;
    // Each entry: row in the high byte, column in the low one.
    u_vector<u16> frame_num;
    u32 time_limit = 0;  // ms; 0 unlimited
    u32 max_particles = 1;
    u32 particles_life_time = 1000;  // ms
    float initial_radius = 0.001f;
    float particle_max_size = 0;
    float color_scale = 1;
    u32 warmup_time = 0;  // ms
    float ext_shader_param = 0;
    _vec3<float> velocity_scale = {0, 0, 0};
    _vec2<float> still_rotation = {0, 0};
    _vec3<float> motion_factor = {1, 1, 1};
    const coloranim* rate_anim = nullptr;
    // A render model said once that the shader could not be made.
    std::atomic<bool> shader_reported{false};
};

struct modif_def final : effect_base_def {
    using effect_base_def::effect_base_def;

    modif_def* dcast_modif() override { return this; }
    // A modifier has no fields of its own.
    void _save_def(u_archive&) const override {}
    void _load_def(u_archive&) override {}
};

} // namespace upapi
