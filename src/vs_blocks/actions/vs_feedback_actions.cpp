/*
 * Drives the pad's motors and camera-track effects from graph signals. Vibration keeps its two
 * levels in the block and hands them to the global input manager, if there is one. The camera
 * effect keeps no playing state here: each command is passed to the target objects with the block
 * and its end callback, through which they report the end. That callback is why unlinking has to
 * reach the camera manager.
 */
#include "vs_blocks/actions/vs_feedback_actions.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

// ---- vibration -------------------------------------------------------------------

void action_play_vibration::enumerate_input_pins(input_enumerator each)
{
    action::enumerate_input_pins(each);
    each(ff0_up, "FF0 +");
    each(ff0_down, "FF0 -");
    each(ff1_up, "FF1 +");
    each(ff1_down, "FF1 -");
}

void action_play_vibration::on_activate()
{
    action::on_activate();
    if (g_input)
        g_input->set_vibration_game(force_feedback_0, force_feedback_1);
}

void action_play_vibration::on_deactivate()
{
    action::on_deactivate();
    // Only the motors are zeroed; the stored levels stay, so the next activation applies them
    // again.
    if (g_input)
        g_input->set_vibration_game(0, 0);
}

void action_play_vibration::set_feedback(float ff0, float ff1)
{
    force_feedback_0 = std::clamp(ff0, 0.0f, 1.0f);
    force_feedback_1 = std::clamp(ff1, 0.0f, 1.0f);
    if (g_input)
        g_input->set_vibration_game(force_feedback_0, force_feedback_1);
}

void action_play_vibration::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const float ff0 = in.r_fp32(0, "force_feedback_0");
    const float ff1 = in.r_fp32(0, "force_feedback_1");
    const float step0 = in.r_fp32(0, "step_ff0");
    const float step1 = in.r_fp32(0, "step_ff1");
    if (in.failed()) {
        rlog("!G script [%s]: damaged vibration, defaults kept", dbg_script());
        return;
    }
    force_feedback_0 = ff0;
    force_feedback_1 = ff1;
    step_ff0 = step0;
    step_ff1 = step1;
}

void action_play_vibration::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    // Stepping changes these same fields, so a save made after steps holds the stepped levels, not
    // the ones first loaded.
    out.w_fp32(0, "force_feedback_0", "fp32", force_feedback_0);
    out.w_fp32(0, "force_feedback_1", "fp32", force_feedback_1);
    out.w_fp32(0, "step_ff0", "fp32", step_ff0);
    out.w_fp32(0, "step_ff1", "fp32", step_ff1);
}

// ---- camera effect ---------------------------------------------------------------

void action_play_cameraeffect::enumerate_input_pins(input_enumerator each)
{
    action::enumerate_input_pins(each);
    each(increase, "+");
    each(decrease, "-");
}

void action_play_cameraeffect::enumerate_output_pins(output_enumerator each)
{
    // Names every pin itself without calling the base version, so a pin the base lists has to be
    // repeated here to be seen.
    each(target, "target");
    each(start, "start");
    each(finish, "finish");
    each(max_value_pin, "Max Value Point");
}

void action_play_cameraeffect::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_play_cameraeffect(this, end_callback());
    // Fires once per target, also for one whose object is gone.
    start.signal();
}

void action_play_cameraeffect::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_play_cameraeffect_detach(this, end_callback());
}

void action_play_cameraeffect::do_increase()
{
    // The pin signal names no object, so the step is spread over the target links, with one call
    // for each object that still exists.
    walk_targets(fastdelegate::MakeDelegate<&action_play_cameraeffect::increase_target>(this));
}

void action_play_cameraeffect::do_decrease()
{
    walk_targets(fastdelegate::MakeDelegate<&action_play_cameraeffect::decrease_target>(this));
}

void action_play_cameraeffect::increase_target(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_play_cameraeffect_inc(this, end_callback());
}

void action_play_cameraeffect::decrease_target(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_play_cameraeffect_dec(this, end_callback());
}

// Looked up afresh on each call, so the answer moves from the pin's object to the stored link once
// that object is gone or no longer alive.
gtl::weak_ptr<uobject> action_play_cameraeffect::max_value_point() const
{
    gtl::weak_ptr<uobject> first = target_ref::get_target(max_value_pin, 0, 0, 0);
    if (const uobject* found = first.get(); found && found->is_alive())
        return first;
    return max_value_link.object();
}

void action_play_cameraeffect::unlink()
{
    // Done before the base unlink, so that an effect ending later does not call back into a block
    // the graph has let go. The pointers are tested because unlinking can also happen with no
    // level or game present.
    if (g_level && g_game && g_game->cameras)
        g_game->cameras->remove_callbacks(end_callback());
    iaction_play_cameraeffect::unlink();
}

void action_play_cameraeffect::load_dynamic(u_archive& in, u16 version)
{
    iaction_play_cameraeffect::load_dynamic(in, version);
    // Returning here also skips the precaching below, so a track name from a failed read is not
    // looked up.
    if (!load_fields(in)) {
        rlog("!G script [%s]: damaged camera effect, defaults kept", dbg_script());
        return;
    }
    (void)camera_manager::precache_track(cameraeffect, false);
}

void action_play_cameraeffect::save_dynamic(u_archive& out) const
{
    iaction_play_cameraeffect::save_dynamic(out);
    save_fields(out);
}

} // namespace vs
