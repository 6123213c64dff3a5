/*
 * Plays, pauses and stops animations on target objects, shows or hides single bones and sets
 * skeleton smoothing. Motion commands can be put on the engine's timer queue as callbacks; when
 * one runs, it walks the targets and calls the motion control of each object, handing over an end
 * callback that leads back to the block. Two sets of callbacks therefore point at a motion block,
 * those in the queue and those held by objects, and unlink withdraws both. Loading reads into
 * locals and assigns only when the archive has not failed, in the field order that saving uses.
 */
#include "vs_blocks/motion/vs_motion_actions.h"

#include <algorithm>

#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

float clamped_speed(float value)
{
    return std::clamp(value, action_motion_control::min_speed, action_motion_control::max_speed);
}

// The typed name fields of the motion blocks: the field's own tag, then the
// string.
str_shared read_name(u_archive& in, const char* name, const char* kind)
{
    // The kind is part of how the field is read, so it has to match the one the save function
    // passes to w_str for the same name.
    return archive_fields::r_reference(in, 0, name, kind);
}

} // namespace

void skip_preview(u_archive& in)
{
    // The two values are read and dropped. The reads are still needed, because the fields that
    // follow them would otherwise be read from the wrong place.
    read_name(in, "dbg_model", "ref_model");
    read_name(in, "dbg_skel", "ref_model");
}

void write_preview(u_archive& out)
{
    // Both fields are written with default strings to keep the layout that skip_preview expects,
    // in the same order.
    out.w_str(0, "dbg_model", "ref_model", str_shared());
    out.w_str(0, "dbg_skel", "ref_model", str_shared());
}

// ---- motion control ------------------------------------------------------------

action_motion_control::~action_motion_control()
{
    // Queued commands are bound to this block's address, so none may stay in the timer queue once
    // the block is gone.
    withdraw_commands();
}

void action_motion_control::enumerate_input_pins(input_enumerator each)
{
    each(fwd, "fwd");
    each(pause, "pause");
    each(bwd, "bwd");
    each(stop, "stop");
    each(acc, "acc");
    each(decc, "decc");
}

void action_motion_control::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(fwd_end, "fwd_end");
    each(bwd_end, "bwd_end");
    each(pause_end, "pause_end");
}

serializable_callback action_motion_control::command_fwd() const
{
    // Each call builds a new callback from the block and the method. withdraw_commands relies on
    // this: it builds the callback again and the queue finds the matching entry, so nothing has to
    // be stored when a command is queued. The const_cast lets const functions name a command that
    // changes the block when it runs.
    return serializable_callback::bind<&action_motion_control::do_fwd>(const_cast<action_motion_control*>(this),
                                                                     serializable_callback::mark_block);
}

serializable_callback action_motion_control::command_pause() const
{
    return serializable_callback::bind<&action_motion_control::do_pause>(const_cast<action_motion_control*>(this),
                                                                       serializable_callback::mark_block);
}

serializable_callback action_motion_control::command_bwd() const
{
    return serializable_callback::bind<&action_motion_control::do_bwd>(const_cast<action_motion_control*>(this),
                                                                     serializable_callback::mark_block);
}

serializable_callback action_motion_control::command_stop() const
{
    return serializable_callback::bind<&action_motion_control::do_stop>(const_cast<action_motion_control*>(this),
                                                                      serializable_callback::mark_block);
}

serializable_callback action_motion_control::end_fwd() const
{
    // The end callbacks are not put on the timer queue by this code; they are given to the target
    // objects with a play or pause call, and unlink_target takes them back from there.
    return serializable_callback::bind<&action_motion_control::on_fwd_end>(const_cast<action_motion_control*>(this),
                                                                         serializable_callback::mark_block);
}

serializable_callback action_motion_control::end_bwd() const
{
    return serializable_callback::bind<&action_motion_control::on_bwd_end>(const_cast<action_motion_control*>(this),
                                                                         serializable_callback::mark_block);
}

serializable_callback action_motion_control::end_pause() const
{
    return serializable_callback::bind<&action_motion_control::on_pause_end>(
        const_cast<action_motion_control*>(this), serializable_callback::mark_block);
}

void action_motion_control::queue_command(const serializable_callback& command) const
{
    engine_timing& timing = engine.timing();
    // Due at the current engine time, the command carries no delay of its own but is run by the
    // timer queue, not by a direct call from here.
    timing.queue().add(command, timing.engine_time());
}

void action_motion_control::withdraw_commands() const
{
    timer_queue& timers = engine.timing().queue();
    // The same command may be queued more than once, so each of the four is removed until the
    // queue holds no match. The end callbacks are left out, as they live with the objects.
    for (const serializable_callback& each : {command_fwd(), command_pause(), command_bwd(), command_stop()})
        while (timers.remove(each)) {
        }
}

void action_motion_control::def_acc()
{
    // Only the stored coefficient changes; no target is called. With a coefficient of 1.5 and a
    // factor of 2 the product is 3, which is then brought into the allowed range.
    spd_coef = clamped_speed(spd_coef * spd_coef_acc);
}

void action_motion_control::def_decc()
{
    // A zero divisor would give infinity, or NaN when the coefficient is zero too, and std::clamp
    // lets NaN through. The coefficient stays as it is instead.
    if (spd_coef_decc == 0)
        return;
    spd_coef = clamped_speed(spd_coef / spd_coef_decc);
}

void action_motion_control::each_target(target_handler handle) const
{
    // Common way to the targets for the commands: the pin is walked when the command runs, not
    // when it was queued, and the handler is called with a weak reference that may be empty.
    target_ref::walk(target, handle, 0);
}

void action_motion_control::do_fwd()
{
    each_target(fastdelegate::MakeDelegate<&action_motion_control::on_fwd>(this));
}

void action_motion_control::do_pause()
{
    each_target(fastdelegate::MakeDelegate<&action_motion_control::on_pause>(this));
}

void action_motion_control::do_bwd()
{
    each_target(fastdelegate::MakeDelegate<&action_motion_control::on_bwd>(this));
}

void action_motion_control::do_stop()
{
    each_target(fastdelegate::MakeDelegate<&action_motion_control::on_stop>(this));
}

void action_motion_control::on_fwd(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    // The weak reference does not keep the object alive, so the lock holds it until the call has
    // returned. The other handlers do the same.
    gtl::intrusive_base::owner_lock hold(*found);
    // The animation to play comes first and its opposite second; on_bwd passes the same two names
    // swapped, with its own end callback, acceleration and reversed flag. The looped flag and the
    // speed coefficient serve both directions.
    found->vs_mcontrol_play(anim_fwd, anim_bwd, bone_part, end_fwd(), accel_fwd, spd_coef,
                            (flags & flag_looped) != 0, (flags & flag_fwd_reversed) != 0);
}

void action_motion_control::on_bwd(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    found->vs_mcontrol_play(anim_bwd, anim_fwd, bone_part, end_bwd(), accel_bwd, spd_coef,
                            (flags & flag_looped) != 0, (flags & flag_bwd_reversed) != 0);
}

void action_motion_control::on_pause(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    // Pauses only the part named by bone_part, and passes accel_pause along with the callback that
    // reports the end of the pause.
    found->vs_mcontrol_pause(bone_part, end_pause(), accel_pause);
}

void action_motion_control::on_stop(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    // Differs from on_pause in two ways: the acceleration is 0 in place of accel_pause, and the
    // callback is empty, so the object has nothing of this block to call when the stop is done.
    found->vs_mcontrol_pause(bone_part, serializable_callback(), 0);
}

void action_motion_control::unlink()
{
    // The commands go first: one that ran after the targets were cleared would hand them new end
    // callbacks. The base's unlink comes last, after the walk over the target pin.
    withdraw_commands();
    // The targets as last resolved: those that were given the callbacks.
    target_ref::walk(target, fastdelegate::MakeDelegate<&action_motion_control::unlink_target>(this), 1);
    block::unlink();
}

void action_motion_control::unlink_target(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    // All three are taken back whatever was last played, because the block keeps no record of
    // which callback an object holds.
    found->vs_unlink(end_fwd());
    found->vs_unlink(end_pause());
    found->vs_unlink(end_bwd());
}

void action_motion_control::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    skip_preview(in);
    const str_shared stored_fwd = read_name(in, "anim_fwd", "animation_str");
    const str_shared stored_bwd = read_name(in, "anim_bwd", "animation_str");
    const str_shared stored_part = read_name(in, "bone_part", "part_id");
    const float stored_accel_fwd = in.r_fp32(0, "accel_fwd");
    const float stored_accel_bwd = in.r_fp32(0, "accel_bwd");
    const float stored_accel_pause = in.r_fp32(0, "accel_pause");
    const float stored_coef = in.r_fp32(0, "spd_coef");
    const float stored_coef_acc = in.r_fp32(0, "spd_coef_acc");
    const float stored_coef_decc = in.r_fp32(0, "spd_coef_decc");
    const u8 stored_flags_byte = in.r_bool8(0, "flags");
    // One check after the last read covers all fields, so a damaged archive leaves this class's
    // values untouched and not partly replaced.
    if (in.failed()) {
        rlog("!G script [%s]: damaged motion control, defaults kept", dbg_script());
        return;
    }
    anim_fwd = stored_fwd;
    anim_bwd = stored_bwd;
    bone_part = stored_part;
    accel_fwd = stored_accel_fwd;
    accel_bwd = stored_accel_bwd;
    accel_pause = stored_accel_pause;
    spd_coef = stored_coef;
    spd_coef_acc = stored_coef_acc;
    spd_coef_decc = stored_coef_decc;
    // Only bits in stored_flags are taken over; saving applies the same mask, so other bits
    // neither enter nor leave through the archive.
    flags = stored_flags_byte & stored_flags;
}

void action_motion_control::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    write_preview(out);
    out.w_str(0, "anim_fwd", "animation_str", anim_fwd);
    out.w_str(0, "anim_bwd", "animation_str", anim_bwd);
    out.w_str(0, "bone_part", "part_id", bone_part);
    out.w_fp32(0, "accel_fwd", "fp32", accel_fwd);
    out.w_fp32(0, "accel_bwd", "fp32", accel_bwd);
    out.w_fp32(0, "accel_pause", "fp32", accel_pause);
    out.w_fp32(0, "spd_coef", "fp32", spd_coef);
    out.w_fp32(0, "spd_coef_acc", "fp32", spd_coef_acc);
    out.w_fp32(0, "spd_coef_decc", "fp32", spd_coef_decc);
    out.w_bool8_bits(0, "flags", "bool8", flags & stored_flags);
}

// ---- motion control with a frozen frame -------------------------------------------

void action_motion_control_ch::enumerate_input_pins(input_enumerator each)
{
    // The base pins come first, then the one this class adds.
    action_motion_control::enumerate_input_pins(each);
    each(set_fwd_frame, "set fwd frame");
}

void action_motion_control_ch::do_set_frame()
{
    each_target(fastdelegate::MakeDelegate<&action_motion_control_ch::on_set_frame>(this));
}

void action_motion_control_ch::on_set_frame(const gtl::weak_ptr<uobject>& object)
{
    // Forward play has to start first: the pause below then acts on the animation just started,
    // and its channel is the one whose time is set.
    on_fwd(object);
    // Looked up again, since on_fwd has released its lock by now and the object may have gone
    // during the play call.
    uobject* found = object.get();
    if (!found)
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    // Pausing with acceleration 0 returns the channel to position, or null, in which case no time
    // is set. The frame number becomes seconds and is capped at the channel's length: for a length
    // of 2.0, a frame at 1.5 seconds gives 1.5 and one at 2.5 gives 2.0.
    if (uskeleton::blend* channel = found->vs_mcontrol_pause(bone_part, end_pause(), 0))
        channel->time = std::min(channel->length, float(fwd_frame) * seconds_per_frame);
}

void action_motion_control_ch::load_dynamic(u_archive& in, u16 version)
{
    action_motion_control::load_dynamic(in, version);
    // The base has already logged the damage and kept its defaults, so this returns without a
    // second line and without reading on.
    if (in.failed())
        return;
    const u16 stored = in.r_u16(0, "fwd_frame");
    if (in.failed()) {
        rlog("!G script [%s]: damaged motion control frame, defaults kept", dbg_script());
        return;
    }
    // When only the frame is damaged, the base's values loaded just before stay in force and the
    // frame alone keeps its default.
    fwd_frame = stored;
}

void action_motion_control_ch::save_dynamic(u_archive& out) const
{
    action_motion_control::save_dynamic(out);
    out.w_u16(0, "fwd_frame", "u16", fwd_frame);
}

// ---- show bone -----------------------------------------------------------------

void action_show_bone::do_show_hide(const gtl::weak_ptr<uobject>& object, bool visible) const
{
    uobject* found = object.get();
    // A block without a bone name does nothing, and so does one whose object has gone.
    if (!found || bone_name.size() == 0)
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    uskeleton::skeleton* control = found->skeleton();
    // The skeleton data sits behind the control and its model, and either may be missing. A
    // non-null result also proves that control is non-null, which the call to bone_visible below
    // depends on.
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!bones)
        return;
    // The name is looked up in the bone index of this object's own model, so the same block can
    // serve objects with different skeletons; a model without such a bone is left alone.
    const uskeleton::nb_pair* bone = uskeleton::find_nb(bones->bone_index, bone_name);
    if (!bone)
        return;
    control->bone_visible(bone->id, visible ? 1 : 0, 1);
    // Asks the object for an update after the visibility has changed; paths that changed nothing
    // return before this.
    found->update_once();
}

void action_show_bone::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    skip_preview(in);
    const str_shared stored_name = read_name(in, "bone_name", "bone_str");
    const bool stored_show = in.r_bool(0, "show");
    if (in.failed()) {
        rlog("!G script [%s]: damaged show bone, defaults kept", dbg_script());
        return;
    }
    bone_name = stored_name;
    show = stored_show;
}

void action_show_bone::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    write_preview(out);
    out.w_str(0, "bone_name", "bone_str", bone_name);
    out.w_bool(0, "show", "bool", show);
}

// ---- skeleton smoothing --------------------------------------------------------

void action_skeleton_smooth::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get()) {
        gtl::intrusive_base::owner_lock hold(*found);
        found->vs_skeleton_smooth(smooth);
    }
    // Stands outside the test so that the block also ends for a target that has gone; inside it,
    // such a target would leave the block without its end.
    on_end();
}

void action_skeleton_smooth::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get()) {
        gtl::intrusive_base::owner_lock hold(*found);
        // Detaching sets the smoothing to 0; the value the object had before execute is not
        // remembered and so not restored.
        found->vs_skeleton_smooth(0);
    }
    on_end();
}

void action_skeleton_smooth::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 stored = in.r_u8(0, "smooth");
    if (in.failed()) {
        rlog("!G script [%s]: damaged skeleton smooth, defaults kept", dbg_script());
        return;
    }
    // Assigned only after a good read, so damaged data leaves the default for execute to use.
    smooth = stored;
}

void action_skeleton_smooth::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u8(0, "smooth", "u8", smooth);
}

} // namespace vs
