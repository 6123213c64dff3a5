/*
 * Starts, stops, tints and modifies particle effects on the objects a script action is aimed at.
 * For each target the block gets a weak reference in execute or execute_detach, resolves it, and
 * calls the object if it still exists. Except for the colour, the object receives the block itself
 * as the record to read its settings from. The locator variant builds on the plain particle block,
 * in its level data as well, and works out its offset just before it plays.
 */
#include "vs_blocks/actions/vs_particle_actions.h"

#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/matrix4.h"
#include "objects/base/uobject.h"
#include "objects/effects/uobject_effect.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

// ---- particles ---------------------------------------------------------------

void action_play_particles::execute(const gtl::weak_ptr<uobject>& object)
{
    // The weak reference may have outlived its object, so it is resolved once and the result
    // tested before use.
    if (uobject* found = object.get())
        found->vs_play_particles(this, nullptr, end_callback());
    // Also reached when the object is gone, so a lost target does not keep the action from ending.
    on_end();
}

void action_play_particles::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_stop_particles(this, end_callback());
    on_end();
}

void action_play_particles::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // The base block's data comes first, then these two reads, in the order save_dynamic writes
    // them.
    str_shared stored = archive_fields::r_reference(in, 0, "particles", "particles, str_shared");
    const u8 stored_bits = in.r_bool8(0, "particles_flags");
    if (in.failed()) {
        rlog("!G script [%s]: damaged particle block, defaults kept", dbg_script());
        return;
    }
    // Reached only after the failure check, so a name from a damaged record is never traced.
    vfs_trace_particle_system(stored, 0);
    particles = stored;
    // Replaces the low four bits and keeps the high four. With flags 0x90 and stored bits 0x35 the
    // result is 0x90 | 0x05 = 0x95.
    flags = u8((flags & ~stored_flags) | (stored_bits & stored_flags));
}

void action_play_particles::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "particles", "particles, str_shared", particles);
    // Only the low four bits are written; the high ones belong to the running block and would be
    // ignored by the load anyway.
    out.w_bool8_bits(0, "particles_flags", "bool8", u8(flags & stored_flags));
}

// ---- particles at a locator ----------------------------------------------------------

float action_play_particles_ex::base_height(const uobject_effect& effect) const
{
    matrix_43T point;
    // `point` is read only after particles_attp_pos has answered true. An empty locator skips the
    // query, and both that case and a failed query fall back to the object's own height.
    if (attp.size() && effect.particles_attp_pos(attp, point))
        return matrix4::from_43T(point).c.y;
    return effect.xform.c.y;
}

void action_play_particles_ex::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    uobject_effect* effect = found ? found->dcast_uobject_effect() : nullptr;
    // Unlike the plain block, this one returns without on_end when the object is gone or is no
    // effect object.
    if (!effect)
        return;
    // The lift starts from an identity matrix, so any rotation or sideways shift in the loaded
    // offset is dropped. With force_y_val 2.0 and a base height of 0.5 the offset becomes 1.5
    // upwards. It is measured from the object afresh for each target and each activation, so
    // repeated activations do not add up.
    if (force_y) {
        _matrix lift = m4f_identity;
        lift.c.y = force_y_val - base_height(*effect);
        offset = matrix4::to_43T(lift);
    }
    // Must come after the lift, since the effect is handed this block and with it the offset just
    // set.
    effect->vs_play_particles_ex(this, this, end_callback());
    on_end();
}

void action_play_particles_ex::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    // The end is reported only for effect objects, matching execute.
    if (uobject_effect* effect = found ? found->dcast_uobject_effect() : nullptr) {
        effect->vs_stop_particles_ex(this, this, end_callback());
        on_end();
    }
}

void action_play_particles_ex::load_dynamic(u_archive& in, u16 version)
{
    // The base part is checked and stored on its own. If the damage starts only in the fields
    // below, the particles and flags just loaded stay, while the locator, height and offset keep
    // their defaults.
    action_play_particles::load_dynamic(in, version);
    const str_shared locator = archive_fields::r_reference(in, 0, "locator", "locator_str");
    const bool lifted = in.r_bool(0, "force_y");
    const float height = in.r_fp32(0, "force_y_val");
    const matrix_43T stored = in.r_pose_43T(0, "offset");
    if (in.failed()) {
        rlog("!G script [%s]: damaged particle locator block, defaults kept", dbg_script());
        return;
    }
    attp = locator;
    force_y = lifted;
    // A height that is no number lifts nowhere.
    force_y_val = std::isfinite(height) ? height : 0.0f;
    offset = stored;
}

void action_play_particles_ex::save_dynamic(u_archive& out) const
{
    action_play_particles::save_dynamic(out);
    out.w_str(0, "locator", "locator_str", attp);
    out.w_bool(0, "force_y", "bool", force_y);
    out.w_fp32(0, "force_y_val", "fp32", force_y_val);
    out.w_pose_43T(0, "offset", "pose, matrix_43T", offset);
}

// ---- particle colour -------------------------------------------------------------

void action_particles_color::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_particles_color(color);
    on_end();
}

void action_particles_color::execute_detach(const gtl::weak_ptr<uobject>&)
{
    // The block keeps no earlier colour to put back, so deactivation leaves the tint and only ends
    // the action.
    on_end();
}

void action_particles_color::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const _vec4<float> stored = in.r_color_vec4f(0, "color");
    if (in.failed()) {
        rlog("!G script [%s]: damaged particle colour, defaults kept", dbg_script());
        return;
    }
    color = stored;
}

void action_particles_color::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_color_vec4f(0, "color", "color, vec4f", color);
}

// ---- particle modifier -----------------------------------------------------------

void action_play_particle_modifier::enumerate_output_pins(output_enumerator each)
{
    // The base pins are listed first; "position" is added to them.
    action::enumerate_output_pins(each);
    each(position, "position");
}

gtl::weak_ptr<uobject> action_play_particle_modifier::source_entity() const
{
    gtl::weak_ptr<uobject> first = target_ref::get_target(position, 0, 0, 0);
    // Only the first object is considered: if it is gone or dead the answer is an empty reference,
    // even when living objects follow it.
    if (const uobject* found = first.get(); found && found->is_alive())
        return first;
    return {};
}

void action_play_particle_modifier::execute(const gtl::weak_ptr<uobject>& object)
{
    // The block goes along as the record, through which the object can ask source_entity for the
    // anchor.
    if (uobject* found = object.get())
        found->vs_play_particle_modifier(this, end_callback());
    on_end();
}

void action_play_particle_modifier::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_stop_particle_modifier(this, end_callback());
    on_end();
}

void action_play_particle_modifier::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // The results are dropped, but the reads stay paired with the two strings save_dynamic writes
    // ahead of "attp".
    archive_fields::r_reference(in, 0, "dbg_model", "ref_model");
    archive_fields::r_reference(in, 0, "dbg_skel", "ref_model");
    const str_shared stored_attp = archive_fields::r_reference(in, 0, "attp", "locator_str");
    const str_shared stored_modifier = archive_fields::r_reference(in, 0, "modifier", "particles_modifier, str_shared");
    if (in.failed()) {
        rlog("!G script [%s]: damaged particle modifier, defaults kept", dbg_script());
        return;
    }
    // The record calls the locator `name`; the level data calls it "attp", here and in the save.
    name = stored_attp;
    modifier = stored_modifier;
}

void action_play_particle_modifier::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    // The block holds no preview model or skeleton, so default strings fill their two places in
    // the record.
    out.w_str(0, "dbg_model", "ref_model", str_shared());
    out.w_str(0, "dbg_skel", "ref_model", str_shared());
    out.w_str(0, "attp", "locator_str", name);
    out.w_str(0, "modifier", "particles_modifier, str_shared", modifier);
}

} // namespace vs
