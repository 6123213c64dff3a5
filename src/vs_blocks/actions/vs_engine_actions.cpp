/*
 * Turns graph signals into console lines, renderer settings and switches on target objects. The
 * console blocks split their work: execute handles each target, and on_activate supplies the bare
 * command when there is none. Light scale goes through deferred console lines, while view distance
 * is written straight to the renderer's variables. Blocks with level data let the base class read
 * first, then read into locals and commit them only if the archive has not failed.
 */
#include "vs_blocks/actions/vs_engine_actions.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/console.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// Gives empty text for a null C string, because passing null for %s is undefined in the C
// formatting functions.
const char* name_of(const uobject& object)
{
    return object.name().c_str() ? object.name().c_str() : "";
}

const char* text_of(const str_shared& text)
{
    return text.c_str() ? text.c_str() : "";
}

} // namespace

// ---- console command and echo ----------------------------------------------------

bool action_console_base::has_targets() const
{
    return target_ref::get_targets_count(target, 0) > 0;
}

void action_console_base::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared stored = in.r_str(0, "cmd");
    if (in.failed()) {
        rlog("!G script [%s]: damaged console block, defaults kept", dbg_script());
        return;
    }
    cmd = stored;
}

void action_console_base::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "cmd", "stringz", cmd);
}

void action_console_cmd::on_activate()
{
    action::on_activate();
    // Covers only the case without targets; otherwise execute queues one line for each target that
    // still resolves to an object.
    if (!has_targets())
        queue_line(nullptr);
}

void action_console_cmd::execute(const gtl::weak_ptr<uobject>& object)
{
    if (const uobject* found = object.get())
        queue_line(name_of(*found));
}

void action_console_cmd::queue_line(const char* name) const
{
    constexpr u32 kept = uconsole::server::deferred_line_length;
    // One char more than the console keeps, for the terminator.
    char line[kept + 1];
    const int wanted = name ? std::snprintf(line, sizeof line, "%s %s", text_of(cmd), name)
                            : std::snprintf(line, sizeof line, "%s", text_of(cmd));
    // snprintf returns the length the whole text needed, without the terminator. A line of exactly
    // kept characters therefore passes silently, and one of kept + 1 is reported and goes on
    // without its last character.
    if (wanted > int(kept))
        rlog("! script [%s]: console line of %d characters cut to %u: %s", dbg_script(), wanted, kept, line);
    // The text goes in as an argument of "%s", not as the format, so a percent sign in cmd or in
    // an object's name reaches the console unchanged.
    if (uconsole::server* shell = console())
        shell->execute_deferred("%s", line);
}

void action_console_echo::on_activate()
{
    action::on_activate();
    if (!has_targets())
        rlog("%s", text_of(cmd));
    // Ends the block once per activation, however many targets there are, since execute does not
    // call on_end.
    on_end();
}

void action_console_echo::execute(const gtl::weak_ptr<uobject>& object)
{
    if (const uobject* found = object.get())
        rlog("%s %s", text_of(cmd), name_of(*found));
}

// ---- light scale, view distance, frame rate --------------------------------------

void action_light_scale::on_activate()
{
    // Remembers that the scale was changed, which is what unlink tests before putting it back.
    activated = true;
    base_action::on_activate();
    // The console gets two decimals: a multiplier of 1.256 is sent as 1.26, while the field keeps
    // its full value.
    if (uconsole::server* shell = console())
        shell->execute_deferred("r_game_light_scale %.2f", double(multiplier));
    on_end();
}

// Sets the scale to 1, not to its value before activation, which is not kept anywhere in the
// block.
void action_light_scale::on_deactivate()
{
    activated = false;
    if (uconsole::server* shell = console())
        shell->execute_deferred("r_game_light_scale 1");
}

void action_light_scale::unlink()
{
    // A block that is not on leaves the scale alone, so unlinking it does not undo a value set by
    // another block. on_deactivate clears the flag, so a second unlink sends nothing.
    if (activated)
        on_deactivate();
    base_action::unlink();
}

void action_light_scale::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    const float stored = in.r_fp32(0, "_multiplier");
    if (in.failed()) {
        rlog("!G script [%s]: damaged light scale, defaults kept", dbg_script());
        return;
    }
    // The console variable's range starts at 0: NaN would reach it as NaN.
    multiplier = std::isnan(stored) ? 0.0f : stored;
}

void action_light_scale::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    out.w_fp32(0, "_multiplier", "fp32", multiplier);
}

void action_light_scale::load_active(u_archive& in, u16 version)
{
    base_action::load_active(in, version);
    // A failure already present in the archive returns without a log line here; only a failed read
    // of this block's own field is reported below.
    if (in.failed())
        return;
    const bool saved = in.r_bool(0, "_activated");
    if (in.failed()) {
        rlog("!G script [%s]: damaged light scale state, defaults kept", dbg_script());
        return;
    }
    // Restores the flag alone and sends no console line. A true value makes a later unlink set the
    // scale back to 1.
    activated = saved;
}

void action_light_scale::save_active(u_archive& out) const
{
    base_action::save_active(out);
    out.w_bool(0, "_activated", "bool", activated);
}

void action_view_distance::do_activate()
{
    // Zero time is handled apart because the speed below divides by it. The current value and the
    // target are set together, so no distance is left to cover.
    if (time == 0) {
        r_view_distance = r_view_distance_target = distance;
        r_view_distance_speed = 0;
        return;
    }
    r_view_distance_target = distance;
    // The speed is in distance units per second and carries no sign; the direction follows from
    // the target. Going from 250 to 100 in 500 ms gives 150 / 0.5 = 300.
    r_view_distance_speed = std::fabs(distance - r_view_distance) / (float(time) / 1000.0f);
}

void action_view_distance::load_dynamic(u_archive& in, u16 version)
{
    simple_action::load_dynamic(in, version);
    const float stored_distance = in.r_fp32(0, "distance");
    const u32 stored_time = in.r_u32(0, "time");
    if (in.failed()) {
        rlog("!G script [%s]: damaged view distance, defaults kept", dbg_script());
        return;
    }
    // NaN would stay the renderer's view distance for good (no step of the
    // environment arrives at it): it counts as the variable's least, 1 m.
    distance = std::isnan(stored_distance) ? 1.0f : stored_distance;
    time = stored_time;
}

void action_view_distance::save_dynamic(u_archive& out) const
{
    simple_action::save_dynamic(out);
    out.w_fp32(0, "distance", "fp32", distance);
    out.w_u32(0, "time", "u32", time);
}

void action_measure_fps::on_activate()
{
    base_action::on_activate();
    if (g_render)
        (void)g_render->fps_measure(nullptr);
}

// ---- lights, ladders, ghosts, shadows --------------------------------------------

void action_turn_light::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_turn_light(this, end_callback());
    // Reached once per target, also for one whose object is gone.
    on_end();
}

void action_turn_light::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 stored = in.r_u8(0, "onoff");
    const bool on_or_off = in.r_bool(0, "on_or_off");
    if (in.failed()) {
        rlog("!G script [%s]: damaged turn light, defaults kept", dbg_script());
        return;
    }
    // The bool counts only when the byte is not_set: 3 with true becomes 1, while 0 with true
    // stays 0.
    onoff = stored == not_set ? u8(on_or_off ? turn_on : turn_off) : stored;
}

void action_turn_light::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u8(0, "onoff", "u8", onoff);
    // Both "off" and "switch over" write false here. Loading ignores it for them, because their
    // "onoff" byte is not not_set.
    out.w_bool(0, "on_or_off", "bool", onoff == turn_on);
}

void action_turn_ladder::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_turn_ladder(enabled);
    // Fires the pin directly instead of going through on_end, and does so even when the target's
    // object is gone.
    finish.signal();
}

void action_turn_ladder::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const bool stored = in.r_bool(0, "enabled");
    if (in.failed()) {
        rlog("!G script [%s]: damaged turn ladder, defaults kept", dbg_script());
        return;
    }
    enabled = stored;
}

void action_turn_ladder::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "enabled", "bool", enabled);
}

// Forms a pair with execute_detach: both make the same object call, with true here and false
// there, and both call on_end even if the object is gone.
void action_make_ghost::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_make_ghost(true);
    on_end();
}

void action_make_ghost::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_make_ghost(false);
    on_end();
}

void action_set_shadowcast::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_set_shadowcast(true);
    on_end();
}

void action_set_shadowcast::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    // Passes false whatever the object's state was before activation, since the block does not
    // remember it.
    if (uobject* found = object.get())
        found->vs_set_shadowcast(false);
    on_end();
}

} // namespace vs
