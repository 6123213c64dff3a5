/*
 * Packs the settings of a play-motion block into bit fields and hands the block itself to each
 * target, which reads them while it starts the motion. Loading goes through the same setters as
 * other callers, so stored values meet the same limits. execute gives a target the end callback,
 * and unlink takes it back by the same end_callback() before the base unlink runs. The derived
 * block answers two more questions for the target: where to move (move_ideal) and whether to watch
 * that movement (check_movement).
 */
#include "vs_blocks/motion/vs_play_motion.h"

#include <algorithm>
#include <cmath>

#include "ai/cover/ucover.h"
#include "animation/manager/skeleton_manager.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/motion/vs_motion_actions.h"
#include "vs_blocks/npc/cover_evaluators.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// Blend takes the low 7 bits of `timing` and speed the 20 bits above, 7 to 26. Each step count is
// also the largest value its field can hold, and blend_steps doubles as the mask between the two.
constexpr u32 blend_steps = 0x7F;
constexpr u32 speed_steps = 0xFFFFF;
constexpr u32 speed_shift = 7;

// The value within 0..top in `steps` steps, rounded; NaN as 0.
u32 packed(float value, float top, u32 steps)
{
    // Written as a negation because NaN fails every comparison and so lands here with zero and the
    // negatives.
    if (!(value > 0))
        return 0;
    // Clamping first keeps the result within `steps`, so it can't spill into the neighbouring
    // field. A blend of 0.2 s out of 10 gives 2.54 + 0.5, stored as 3 (about 0.236 s); 20 s gives
    // 127.
    return u32(std::min(value, top) / top * float(steps) + 0.5f);
}

} // namespace

// ---- parameters --------------------------------------------------------------------

action_play_motion::action_play_motion() : action(true)
{
    bone_part = str_shared("default");
}

void action_play_motion::set_blend(float seconds)
{
    timing = (timing & ~blend_steps) | packed(seconds, max_blend, blend_steps);
}

void action_play_motion::set_speed(float value)
{
    // Speed 1 out of 500 is stored as 2097 of 1048575 steps, one step being about 0.0005. The mask
    // keeps the blend bits alone, so the rest of `timing` is rewritten.
    timing = (timing & blend_steps) | (packed(value, max_speed, speed_steps) << speed_shift);
}

void action_play_motion::set_looped(u8 looped)
{
    options = (options & ~(3u << looped_shift)) | (u32(looped & 3) << looped_shift);
}

void action_play_motion::set_switches(u8 switches)
{
    // `options` and `flags` carry the same three bits and have to change together, or the two
    // readers would see different switches.
    options = (options & ~(7u << switches_shift)) | (u32(switches & 7) << switches_shift);
    // The targets' own mixers read bit 0 here.
    flags = u8(switches & 7);
}

// ---- acting on the targets -----------------------------------------------------------

void action_play_motion::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found || animation.size() == 0)
        return;
    const serializable_vs_callback on_ended = finish.size() ? end_callback() : serializable_callback();
    gtl::intrusive_base::owner_lock hold(*found);
    found->vs_play_motion(this, on_ended);
}

void action_play_motion::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found || animation.size() == 0)
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    found->vs_play_motion_detach(this);
}

void action_play_motion::unlink()
{
    // The same test as in execute: with nothing linked to "finish" an empty callback was handed
    // out, so there is nothing to take back.
    if (finish.size()) {
        const serializable_callback ended = end_callback();
        if (g_game)
            g_game->frame_callbacks.remove(ended);
        (void)engine.timing().queue().remove(ended);
        // The targets are walked before action::unlink(), while this block's own links are still
        // as they were.
        const u32 count = u32(target_ref::get_targets_count(target, 1));
        for (u32 i = 0; i < count; ++i)
            target_ref::handle_one_entity(target_ref::get_target(target, i, 1, 0),
                                          fastdelegate::MakeDelegate<&action_play_motion::unlink_target>(this));
    }
    action::unlink();
}

void action_play_motion::unlink_target(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    found->vs_unlink(end_callback());
}

// ---- level data ----------------------------------------------------------------------

void action_play_motion::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    skip_preview(in);
    // This block's fields go into locals and are assigned only after the failure check, so damaged
    // data can't leave them half loaded. The order of reads must match save_dynamic.
    const str_shared stored_animation = archive_fields::r_reference(in, 0, "animation", "animation_str");
    const str_shared stored_part = archive_fields::r_reference(in, 0, "bone_part", "part_id");
    const float stored_blend = in.r_fp32(0, "blend");
    const float stored_speed = in.r_fp32(0, "speed");
    const u8 stored_looped = in.r_u8(0, "force_looped");
    const u8 stored_switches = in.r_bool8(0, "flags");
    if (in.failed()) {
        rlog("!G script [%s]: damaged play motion, defaults kept", dbg_script());
        return;
    }
    animation = stored_animation;
    bone_part = stored_part;
    set_blend(stored_blend);
    set_speed(stored_speed);
    set_looped(stored_looped);
    set_switches(stored_switches);
    // An empty name is not requested, since execute would not play it either.
    if (animation.size() && g_skeleton)
        g_skeleton->mpf_request(str_shared(), animation);
}

void action_play_motion::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    write_preview(out);
    out.w_str(0, "animation", "animation_str", animation);
    out.w_str(0, "bone_part", "part_id", bone_part);
    out.w_fp32(0, "blend", "fp32", blend_time());
    out.w_fp32(0, "speed", "fp32", speed());
    out.w_u8(0, "force_looped", "u8", u8(looped()));
    out.w_bool8_bits(0, "flags", "bool8", switches());
}

// ---- the ideal move ------------------------------------------------------------------

void action_play_motion_ex::enumerate_output_pins(output_enumerator each)
{
    each(object, "object");
    action_play_motion::enumerate_output_pins(each);
    each(mov_fail, "mov_fail");
}

void action_play_motion_ex::move_ideal(uskeleton::variant& destination, str_shared& name, u32 (&flags)[4],
                                       float& offset) const
{
    // Bits 0, 1, 2 and 5 go to the target; bits 3 and 4 are left out because check_movement uses
    // them. With flags0 = 0x2D the result is 1, 0, 1, 1.
    flags[0] = flags0 & 1;
    flags[1] = (flags0 >> 1) & 1;
    flags[2] = (flags0 >> 2) & 1;
    flags[3] = (flags0 >> 5) & 1;
    name = object_attp_id;
    offset = p2p_offset;
    // Cleared first, so when no object or cover turns up below, the caller gets an empty
    // destination and not its old one.
    destination = uskeleton::variant();
    if (const gtl::weak_ptr<uobject> found = target_ref::get_target(object, 0, 0, 0); found.get()) {
        destination.assign(found);
        return;
    }
    if (target_ref::get_covers_count(object) > 0)
        if (const gtl::weak_ptr<ucover::cover> cover = target_ref::get_target_cover(object, 0); cover.get()) {
            destination.assign(cover);
            return;
        }
    if (const gtl::weak_ptr<ucover::cover> cover = evaluated_cover(); cover.get())
        destination.assign(cover);
}

// A distance of 0.4 gives 1, 6 gives 6, 10 gives 10 and 12 gives 1. Negative values also end at 1.
float action_play_motion_ex::evaluator_radius(float distance)
{
    // Above 10 m (or no number) the search keeps to 1 m.
    if (!(distance <= max_evaluator_radius))
        return min_evaluator_radius;
    return std::max(distance, min_evaluator_radius);
}

gtl::weak_ptr<ucover::cover> action_play_motion_ex::evaluated_cover() const
{
    // move_ideal isn't told which target is asking, so with several targets each gets a cover
    // searched for around the first one.
    const cover_evaluator* evaluator = target_ref::get_target_evaluator(object, 0);
    const gtl::weak_ptr<uobject> mover = target_ref::get_target(target, 0, 0, 0);
    uobject* self = mover.get();
    if (!evaluator || !self)
        return {};
    const float radius = evaluator_radius(evaluator->distance());
    const _vector at{self->xform.c.x, self->xform.c.y, self->xform.c.z, 0};
    return evaluator->find_near(self, g_level ? g_level->player() : nullptr, 0, radius, at, radius,
                                ucover::cover_search_params());
}

bool action_play_motion_ex::check_movement(fastdelegate::FastDelegate0<void>& check, s32& flags) const
{
    // When the check is off, `check` and `flags` are left untouched, so the caller has to look at
    // the result first.
    if (!(flags0 & check_bit))
        return false;
    // The cast is needed because this method is const while on_mov_fail signals a pin.
    check = fastdelegate::MakeDelegate<&action_play_motion_ex::on_mov_fail>(const_cast<action_play_motion_ex*>(this));
    flags = (flags0 & check_mode_bit) ? 1 : 0;
    return true;
}

void action_play_motion_ex::load_dynamic(u_archive& in, u16 version)
{
    action_play_motion::load_dynamic(in, version);
    // The base has already logged the damage; going on would log it a second time.
    if (in.failed())
        return;
    (void)archive_fields::r_reference(in, 0, "dbg_object_model", "ref_model");
    const str_shared stored_attp = archive_fields::r_reference(in, 0, "object_attp_id", "locator_str");
    const u8 stored_flags0 = in.r_bool8(0, "flags0");
    const float stored_offset = in.r_fp32(0, "p2p_offset");
    const bool stored_stick = in.r_bool(0, "stick_to_ai_map");
    // Damage found here resets nothing in the base block, whose fields were already assigned; only
    // the fields below keep their defaults.
    if (in.failed()) {
        rlog("!G script [%s]: damaged play motion ex, defaults kept", dbg_script());
        return;
    }
    object_attp_id = stored_attp;
    flags0 = stored_flags0 & flags0_mask;
    // Infinity and NaN become 0, while negative offsets pass through.
    p2p_offset = std::isfinite(stored_offset) ? stored_offset : 0.0f;
    stick = stored_stick;
}

void action_play_motion_ex::save_dynamic(u_archive& out) const
{
    action_play_motion::save_dynamic(out);
    // An empty name holds the place of the field that load_dynamic reads and drops; without it the
    // later reads would be out of step.
    out.w_str(0, "dbg_object_model", "ref_model", str_shared());
    out.w_str(0, "object_attp_id", "locator_str", object_attp_id);
    out.w_bool8_bits(0, "flags0", "bool8", flags0);
    out.w_fp32(0, "p2p_offset", "fp32", p2p_offset);
    out.w_bool(0, "stick_to_ai_map", "bool", stick);
}

} // namespace vs
