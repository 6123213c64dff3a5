/*
 * Computes colour, size, auxiliary value and velocity for each particle of a tick, and reads,
 * writes and packs the parameters that drive this. The editing classes load their keys and copy
 * them into fixed records; the `Execute` kernels later run over those records. Kernels in one list
 * cooperate through the particle's step flags: each sets the flag of the value it wrote, and an
 * animation that finds the flag set multiplies that value instead of the birth value. The order of
 * actions in the list therefore matters.
 */
#include "particles/appearance_actions.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/coloranim.h"
#include "core/math/matrix4.h"
#include "particles/effect_def.h"
#include "particles/particle_step.h"
#include "vEdiroz/game/coloranim_library.h"

namespace upapi {

namespace {

// The factor of one tick toward a target: 1 - clamp(scale * 0.033, 0, 1).
float target_base(float scale) { return 1 - std::clamp(scale * tick_seconds, 0.0f, 1.0f); }

// The lowest byte is x and the highest is w, each scaled to 0..1: 0x80FF0000 gives z = 1 and w =
// 128/255, about 0.5, with x and y 0.
_vector unpacked(u32 packed)
{
    return {float(packed & 0xFF) / 255, float(packed >> 8 & 0xFF) / 255, float(packed >> 16 & 0xFF) / 255,
            float(packed >> 24) / 255};
}

_vector times(const _vector& a, const _vector& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

_vec4<float> sample(const coloranim& animation, float t)
{
    return coloranim_calculate(t, animation.length, animation.keys.data(),
                               animation.keys.data() + animation.keys.size(), animation.smooth_type);
}

// The pointer is used unchecked: it relies on the list's load having dropped actions that are not
// `valid()`.
_vec4<float> sample_for(const PAAnim& record, const particle_t& p)
{
    const coloranim& animation = *record.animation();
    return sample(animation, anim_sample_time(animation, record.looped != 0, p.age, p.life));
}

// A value read from the file replaces the default only when finite.
void keep_finite(float read, float& value, const char* key)
{
    if (std::isfinite(read))
        value = read;
    else
        report_kept_default(key);
}

// `size` has to equal the action's `mem_usage()`, or the list builder's assert on the cursor
// fails.
void write_record(void*& cursor, const void* record, size_t size)
{
    std::memcpy(cursor, record, size);
    cursor = static_cast<u8*>(cursor) + size;
}

} // namespace

// With length 1001 and life 10, age 4 samples at 5 / 10 * 1000 = 500 and the last tick, age 9, at
// 1000. Looped, the same age 4 samples at 5 * 33 = 165; that time keeps growing with age and is
// not wrapped here.
float anim_sample_time(const coloranim& animation, bool looped, u16 age, u16 life)
{
    if (looped)
        return float((u32(age) + 1) * tick_ms);
    // Only the unlooped branch needs this guard, as it alone uses `length - 1`.
    if (animation.length == 0)
        return 0;
    return float(u32(age) + 1) / float(std::max<u16>(life, 1)) * float(animation.length - 1);
}

// ---- kernels ------------------------------------------------------------------------

void PATargetColor::Execute(execute_context& ctx) const
{
    // A scale of 10 gives b = 0.67. At age 2 the weight k is 0.67 * 0.67, about 0.45, so a channel
    // born at 1 with target 0 stands at 0.45. At age 0 k is 1 for any b, so a new particle shows
    // its birth colour; a scale of 0 or less gives b = 1 and never moves.
    const float b = target_base(scale);
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const float k = std::pow(b, float(p.age));
        const _vector birth = unpacked(p.color0);
        const _vector c = {(birth.x - color[0]) * k + color[0], (birth.y - color[1]) * k + color[1],
                           (birth.z - color[2]) * k + color[2], (birth.w - color[3]) * k + color[3]};
        // The context's colour is applied after the blend, so it tints the target as well as the
        // birth colour.
        p.color = pack_color(times(c, ctx.color));
        p.flags |= particle_t::fl_color_set;
    }
}

// Each axis closes in at its own rate. Born at 2 with target 6 and a factor of 0.5, an axis is at
// (2 - 6) * 0.25 + 6 = 5 at age 2. The result comes from `size0` afresh each tick, so it replaces
// whatever an earlier action set.
void PATargetSize::Execute(execute_context& ctx) const
{
    const float bx = target_base(scale[0]), by = target_base(scale[1]);
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const float age = float(p.age);
        p.size_x = (p.size0.x - size[0]) * std::pow(bx, age) + size[0];
        p.size_y = (p.size0.y - size[1]) * std::pow(by, age) + size[1];
        p.flags |= particle_t::fl_size_set;
    }
}

void PAAnimColor::Execute(execute_context& ctx) const
{
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const _vec4<float> v = sample_for(*this, p);
        // A colour already set this tick came from a kernel that applied `ctx.color`; only the
        // birth colour still needs it. Multiplying in both cases would tint the particle twice.
        const _vector base =
            (p.flags & particle_t::fl_color_set) ? unpacked(p.color) : times(unpacked(p.color0), ctx.color);
        p.color = pack_color(times(base, {v.x, v.y, v.z, v.w}));
        // A new particle blends from no unset previous colour.
        if (p.age == 0)
            p.color_prev = p.color;
        p.flags |= particle_t::fl_color_set;
    }
}

// Scales x and y by the first two components of the sample; the other two are not used.
void PAAnimSize::Execute(execute_context& ctx) const
{
    const float max_size = ctx.def().particle_max_size;
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const _vec4<float> v = sample_for(*this, p);
        const bool set = (p.flags & particle_t::fl_size_set) != 0;
        p.size_x = v.x * (set ? p.size_x : p.size0.x);
        p.size_y = v.y * (set ? p.size_y : p.size0.y);
        // Only a new particle gets its quantised sizes here, as fractions of the definition's
        // largest size. A largest size of 0 gives 0 instead of a division by zero.
        if (p.age == 0) {
            p.size_x_q = quantise16(max_size > 0 ? p.size_x / max_size : 0);
            p.size_y_q = quantise16(max_size > 0 ? p.size_y / max_size : 0);
        }
        p.flags |= particle_t::fl_size_set;
    }
}

void PAAnimAux::Execute(execute_context& ctx) const
{
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const _vec4<float> v = sample_for(*this, p);
        // The byte is taken to 0..1, scaled by the sample's x alone and quantised back: 128 with a
        // sample of 0.5 ends near 64.
        const float base = float((p.flags & particle_t::fl_aux_set) ? p.aux : p.aux0) / 255;
        p.aux = u8(quantise(base * v.x, 255));
        p.flags |= particle_t::fl_aux_set;
    }
}

// Each velocity is taken into the emitter's axes, scaled per axis and taken back. If the emitter's
// x axis points along the world's y, a velocity of (0, 2, 0) is (2, 0, 0) locally; a sample of
// (0.5, 1, 1) halves it, giving (0, 1, 0) in the world.
void PAAnimVelocity::Execute(execute_context& ctx) const
{
    _matrix to_world = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _matrix to_local = to_world;
    if (!(header.flags & fl_ignore_rotation)) {
        // A velocity is a direction, so the emitter's position must not be added to it.
        to_world = without_translation(ctx.current_list->transform);
        to_local = matrix4::inverse(to_world);
        // A frame of no inverse (a scale of 0 from data): nothing this tick.
        const pVec probe = map_vector({1, 1, 1}, to_local);
        // Tested once before the loop, so either all particles are scaled or none. On return the
        // velocity flag is not set, and a later action still starts from what was there before.
        if (!probe.finite())
            return;
    }
    for (u32 i = 0; i < ctx.count; ++i) {
        particle_t& p = ctx.particles[i];
        const _vec4<float> v = sample_for(*this, p);
        const pVec base = (p.flags & particle_t::fl_velocity_set) ? p.vel : p.vel0;
        const pVec local = map_vector(base, to_local);
        p.vel = map_vector({local.x * v.x, local.y * v.y, local.z * v.z}, to_world);
        p.flags |= particle_t::fl_velocity_set;
    }
}

// ---- target colour and size -----------------------------------------------------------

void epa_target_color::build(void* start, void*& cursor) const
{
    (void)start;
    PATargetColor record = {header_of(type), {color.x, color.y, color.z, color.w}, scale};
    write_record(cursor, &record, sizeof(record));
}

void epa_target_color::load(u_archive& in)
{
    ep_action::load(in);
    const _vec4<float> read = in.r_color_vec4f(0, "color");
    // The colour is taken whole or not at all: one component that is not finite keeps all four
    // defaults.
    if (std::isfinite(read.x) && std::isfinite(read.y) && std::isfinite(read.z) && std::isfinite(read.w))
        color = read;
    else
        report_kept_default("color");
    keep_finite(in.r_fp32(0, "scale"), scale, "scale");
}

void epa_target_color::save(u_archive& out) const
{
    out.w_color_vec4f(0, "color", "color, vec4f", color);
    out.w_fp32(0, "scale", "fp32", scale);
}

// Null counts as compatible. The target replaces the colour outright, while the animation
// multiplies what it finds.
bool epa_target_color::compatible(const ep_action* other) const { return !other || other->type != at_anim_color; }

void epa_target_size::build(void* start, void*& cursor) const
{
    (void)start;
    PATargetSize record = {header_of(type), {size.x, size.y}, {scale.x, scale.y}};
    write_record(cursor, &record, sizeof(record));
}

void epa_target_size::load(u_archive& in)
{
    ep_action::load(in);
    const _vec2<float> read_size = in.r_vec2f(0, "size");
    // Unlike the colour, each axis is judged alone, so a bad x keeps its default while a good y is
    // still taken.
    keep_finite(read_size.x, size.x, "size");
    keep_finite(read_size.y, size.y, "size");
    const _vec2<float> read_scale = in.r_vec2f(0, "scale");
    keep_finite(read_scale.x, scale.x, "scale");
    keep_finite(read_scale.y, scale.y, "scale");
}

void epa_target_size::save(u_archive& out) const
{
    out.w_vec2f(0, "size", "vec2f", size);
    out.w_vec2f(0, "scale", "vec2f", scale);
}

bool epa_target_size::compatible(const ep_action* other) const { return !other || other->type != at_anim_size; }

// ---- the animations -------------------------------------------------------------------

void epa_anim::build(void* start, void*& cursor) const
{
    (void)start;
    // Starting from zero also clears the unused bytes, so equal parameters pack to equal bytes.
    PAAnim record = {};
    record.header = header_of(type);
    record.set_animation(animation);
    record.looped = looped ? 1 : 0;
    write_record(cursor, &record, sizeof(record));
}

void epa_anim::load(u_archive& in)
{
    ep_action::load(in);
    const str_shared& name = in.r_str_borrowed(0, "animator");
    // An absent name and an unknown one both leave null, which makes the action not `valid()`;
    // only the unknown one is logged here.
    animation = name.size() ? canim_lib->get_animation(name) : nullptr;
    if (name.size() && !animation)
        rlog("! particles: the colour animation \"%s\" of an animation action is not in the library", name.c_str());
    looped = in.r_bool(0, "looped");
}

void epa_anim::save(u_archive& out) const
{
    out.w_str(0, "animator", "stringz", animation ? animation->name : str_shared::empty);
    out.w_bool(0, "looped", "bool", looped);
}

void epa_anim_vel::build(void* start, void*& cursor) const
{
    // Kept because the base `build` moves the cursor past the record. The flag has to be added
    // after that call, which writes the whole record, header included.
    PAAnim* record = static_cast<PAAnim*>(cursor);
    epa_anim::build(start, cursor);
    if (ignore_rotation)
        record->header.flags |= PAAnim::fl_ignore_rotation;
}

void epa_anim_vel::load(u_archive& in)
{
    // The base part goes first, matching the order in which `save` writes the keys.
    epa_anim::load(in);
    ignore_rotation = in.r_bool(0, "ignore_rotation");
}

void epa_anim_vel::save(u_archive& out) const
{
    epa_anim::save(out);
    out.w_bool(0, "ignore_rotation", "bool", ignore_rotation);
}

} // namespace upapi
