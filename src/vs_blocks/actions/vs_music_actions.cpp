/*
 * Drives the sound manager's music and the console's full-screen video command from script blocks.
 * The three plain music blocks share one on_activate, which calls the block's own play and then
 * ends the action; the background-music and video blocks do their work in do_activate instead.
 * Each load reads into locals, asks the archive whether anything failed and only then touches the
 * members, so a damaged record leaves the block's values alone. Saves write the fields in the
 * order the loads read them.
 */
#include "vs_blocks/actions/vs_music_actions.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "sound/sound_manager.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/waiter.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// One string field of a music block; damaged data keeps `field`.
void load_name(block& owner, u_archive& in, const char* key, str_shared& field)
{
    // Held in a local because r_str hands back a string even when the read fails; `field` may only
    // change once failed() has been asked.
    const str_shared stored = in.r_str(0, key);
    if (in.failed()) {
        rlog("!G script [%s]: damaged music block, defaults kept", owner.dbg_script());
        return;
    }
    field = stored;
}

} // namespace

void action_music::on_activate()
{
    base_action::on_activate();
    // play uses g_sound without a check of its own, so this test is what lets it run. With no
    // sound manager the music request is dropped.
    if (g_sound)
        play();
    // Outside the test, so the action ends with or without a sound manager and the script goes on.
    on_end();
}

void action_set_music_scheme::play() const
{
    g_sound->set_music_scheme(scheme_name);
}

void action_set_music_scheme::load_dynamic(u_archive& in, u16 version)
{
    action_music::load_dynamic(in, version);
    load_name(*this, in, "scheme_name", scheme_name);
}

void action_set_music_scheme::save_dynamic(u_archive& out) const
{
    action_music::save_dynamic(out);
    out.w_str(0, "scheme_name", "stringz", scheme_name);
}

void action_play_music_theme::play() const
{
    g_sound->play_music_theme(theme_name);
}

void action_play_music_theme::load_dynamic(u_archive& in, u16 version)
{
    action_music::load_dynamic(in, version);
    load_name(*this, in, "theme_name", theme_name);
}

void action_play_music_theme::save_dynamic(u_archive& out) const
{
    action_music::save_dynamic(out);
    out.w_str(0, "theme_name", "stringz", theme_name);
}

void action_stop_music::play() const
{
    // fade_out is in milliseconds and goes on unscaled: the default 500 asks for half a second.
    g_sound->stop_music(fade_out);
}

void action_stop_music::load_dynamic(u_archive& in, u16 version)
{
    action_music::load_dynamic(in, version);
    const u32 stored = in.r_u32(0, "fade_out");
    if (in.failed()) {
        rlog("!G script [%s]: damaged music block, defaults kept", dbg_script());
        return;
    }
    fade_out = stored;
}

void action_stop_music::save_dynamic(u_archive& out) const
{
    action_music::save_dynamic(out);
    out.w_u32(0, "fade_out", "u32", fade_out);
}

// ---- background music ------------------------------------------------------------

void action_change_back_music::do_activate()
{
    // With nothing connected to "target" the comparison is skipped and the music starts for
    // whoever is controlled. With targets only the first counts: A against a controlled A starts
    // the music, A against a controlled B returns, and a lost reference passes only when nothing
    // is controlled.
    if (target_ref::get_targets_count(target, 0) > 0) {
        const gtl::weak_ptr<uobject> first_ref = target_ref::get_target(target, 0, 0, 0);
        const uobject* first = first_ref.get();
        const uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
        // Music follows the player: another object, or one not found while
        // the player controls something, changes nothing.
        if (first != controlled)
            return;
    }
    // The argument order is volume, accrue, falloff, while the level data holds accrue, falloff,
    // volume. All three are floats, so a swap would compile unnoticed.
    if (g_sound)
        g_sound->background_music(back_music, volume, accrue, falloff);
}

void action_change_back_music::load_dynamic(u_archive& in, u16 version)
{
    simple_action::load_dynamic(in, version);
    const str_shared stored = in.r_str(0, "back_music");
    const float stored_accrue = in.r_fp32(0, "accrue");
    const float stored_falloff = in.r_fp32(0, "falloff");
    const float stored_volume = in.r_fp32(0, "volume");
    // One check covers the four reads above, so the record is taken whole or not at all.
    if (in.failed()) {
        rlog("!G script [%s]: damaged background music, defaults kept", dbg_script());
        return;
    }
    back_music = stored;
    accrue = stored_accrue;
    falloff = stored_falloff;
    volume = stored_volume;
}

void action_change_back_music::save_dynamic(u_archive& out) const
{
    simple_action::save_dynamic(out);
    out.w_str(0, "back_music", "stringz", back_music);
    out.w_fp32(0, "accrue", "fp32", accrue);
    out.w_fp32(0, "falloff", "fp32", falloff);
    out.w_fp32(0, "volume", "fp32", volume);
}

// ---- video playing ---------------------------------------------------------------

void action_play_video::do_activate()
{
    // Returns before the waiter is set and before on_end, so an unnamed video neither holds the
    // input nor finishes the action.
    if (video_name.size() == 0) {
        rlog("![G]Action play video is empty");
        return;
    }
    // The command is queued, not run here: a video_name of "intro" queues "r_video intro".
    if (uconsole::server* shell = console())
        shell->execute_deferred("r_video %s", video_name.c_str());
    engine.waiter(&video_waiter::instance());
    // Ends the action as soon as the video is queued, not when it has finished playing.
    on_end();
}

void action_play_video::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    load_name(*this, in, "video_name", video_name);
}

void action_play_video::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    out.w_str(0, "video_name", "stringz", video_name);
}

// ---- video capture ---------------------------------------------------------------

void action_capture_video::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    // Read into a local so that a failed read leaves `active` at its default, true.
    const bool stored = in.r_bool(0, "active");
    if (in.failed()) {
        rlog("!G script [%s]: damaged video capture, defaults kept", dbg_script());
        return;
    }
    active = stored;
}

void action_capture_video::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    out.w_bool(0, "active", "bool", active);
}

} // namespace vs
