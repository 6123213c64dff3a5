// The overheating rifle: heat, steam sound, jam and mechanism part.

#include "game/weapons/special/weapon_ubludok.h"

#include <cmath>

#include "animation/player/animated_control.h"
#include "core/archive/u_archive.h"
#include "game/weapons/rifles/rifles.h"
#include "uRender/models/model.h"

namespace {

// Tracks the rifle's heat and turns overheating into a jam. temperature_processing() warms the
// rifle while it fires and cools it otherwise, feeds the heat factor to the steam view and sound,
// and sets the jam flag when the factor reaches 1. update_state() then moves a jammed rifle into
// the jam state, do_state_switch() plays the jam, and the end of that motion clears both flag and
// heat. Apart from this, mech_raised remembers which of two poses the mechanism part takes, and
// shots and reloads flip or reset it. Temperatures survive a save, with values that are not finite
// read back as zero.
float read_temperature(u_archive& in, const char* key)
{
    const float value = in.r_fp32(0, key);
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

// ---- heat --------------------------------------------------------------------------------------

float weapon_ubludok::heat() const
{
    const static_params& r = ubludok_record();
    // temperature_processing() puts temperature_old through the same function and limits, so the
    // two factors can be compared.
    return ubludok_data::heat_factor(temperature, r.min_heating, r.max_heating);
}

float weapon_ubludok::steam_volume(float h) const
{
    const float v = ubludok_record().snd_steam_max_volume * h;
    // With a maximum of 0.8 and a factor of 0.5 the volume is 0.4. A negative or NaN product fails
    // the comparison and gives silence.
    return v > 0.0f ? v : 0.0f;
}

float weapon_ubludok::select_heating_speed() const
{
    const float chosen = weapon_5_45::select_heating_speed();
    // A negative speed from the base means that nothing was chosen. Zero is a valid choice and
    // does not fall back to the record.
    return chosen < 0.0f ? ubludok_record().heating_speed : chosen;
}

const str_shared& weapon_ubludok::select_steam_particles() const
{
    const str_shared& chosen = weapon_5_45::select_steam_particles();
    return chosen.size() ? chosen : ubludok_record().steam_particles;
}

void weapon_ubludok::update_state(u32 dt)
{
    weapon_5_45::update_state(dt);
    // Only a rifle with an owner acts on the jam. From 0 or 3 it enters the jam state at once,
    // after leaving aim; from 37 it first puts the left hand away and gets there on a later
    // update. In other states the jam waits.
    if (jammed() && owner().get()) {
        if (in(0) || in(3)) {
            if (is_aimed())
                aim_end();
            do_state_switch(ubludok_data::jam_state, 1);
        } else if (in(37)) {
            input_state(0, false);
            update_target_state();
            (void)left_hand_out();
        }
    }
    // Runs after the check above, so a jam flag set in here is acted on in the next update at the
    // earliest.
    temperature_processing(dt);
}

void weapon_ubludok::temperature_processing(u32 dt)
{
    const static_params& r = ubludok_record();
    // Speeds are per second and dt is in milliseconds: 500 ms at a heating speed of 10 adds 5.
    const float dts = float(dt) / 1000.0f;
    if (is_firing())
        temperature += dts * select_heating_speed();
    else
        temperature -= dts * r.cooling_speed;
    // Written as a negated test so that NaN also becomes zero; a plain "less than" would let it
    // through.
    if (!(temperature > 0.0f))
        temperature = 0.0f;
    // A maximum of zero or less holds the temperature at zero.
    if (temperature > r.max_heating)
        temperature = r.max_heating > 0.0f ? r.max_heating : 0.0f;
    const float h = heat();
    // Must be taken before temperature_old is overwritten below, or the crossing into the jam
    // could not be seen.
    const float h_old = ubludok_data::heat_factor(temperature_old, r.min_heating, r.max_heating);
    if (weapon_ubludok_hud_item* view = steam_view())
        view->on_overheat(h);

    const float v = steam_volume(h);
    if (ubludok_data::steam_sound < sounds.size()) {
        usound::sound& steam = sounds[ubludok_data::steam_sound];
        // Feedback that has finished is dropped first; otherwise it would count as playing and the
        // steam would not start again.
        if (steam.feedback && steam.feedback->finished())
            steam.feedback.reset();
        if (v > ubludok_data::steam_floor) {
            if (!steam.feedback)
                play_sound(ubludok_data::steam_sound, r.snd_oblom_ai_type, 1, 1, "weapon_ubludok::oblom_steam", 0.0f);
            // Tested again because play_sound() may have left no feedback. The volume then follows
            // the heat on each update.
            if (steam.feedback)
                steam.feedback->volume(v);
        } else if (steam.feedback) {
            steam.stop();
        }
    }
    temperature_old = temperature;
    // Sets the flag only on the update that crosses the limit: from 0.98 to 1 does, staying at 1
    // does not. Without the old factor a rifle held at full heat would set it on every update.
    // Only a rifle owned by the level's player jams this way.
    if (owner_is_level_player() && h_old < 1.0f && h >= 1.0f)
        bp_flags_c |= ubludok_data::jam_flag;
}

// ---- the jam -----------------------------------------------------------------------------------

bool weapon_ubludok::is_triggered(int mask, int) const
{
    return rifle_data::triggered(mask, firearm_record().attach_flags, rifle_data::t_ubludok,
                                 rifle_data::t_ubludok_silencer);
}

void weapon_ubludok::do_state_switch(u8 state, int flag)
{
    // Each switch into the jam state starts its sound and motion, whoever asks for it, before the
    // base changes the state.
    if (state == ubludok_data::jam_state) {
        play_sound(ubludok_data::oblom_sound, ubludok_record().snd_oblom_ai_type, 0, 1, "weapon_ubludok::switch2_oblom",
                   0.0f);
        play_anim_oblom();
    }
    weapon_5_45::do_state_switch(state, flag);
}

void weapon_ubludok::play_anim_oblom()
{
    (void)hud_anim_play(hud_visible(), ubludok_record().anim_oblom, true, -1);
    (void)play_part(ubludok_record().bone_part_mech, ubludok_record().anim_mech_oblom);
    // The camera track needs the rifle's own view model; the motions above do not depend on it.
    if (weapon_ubludok_hud_item* view = steam_view())
        (void)play_camera_track(*view, view->ubludok_params().oblom_camera_track, true,
                                cweapon_magazined_hud_item::group_reload, 0.0f, -1.0f, -1.0f);
}

void weapon_ubludok::reload()
{
    // A jammed rifle ignores the request; the jam ends through on_animation_end() instead.
    if (!jammed())
        weapon_5_45::reload();
}

void weapon_ubludok::on_empty_click()
{
    if (jammed())
        return;
    weapon_5_45::on_empty_click();
    // Read after the base has handled the click, so the mechanism follows the value the base
    // leaves.
    if (m_first_empty_click)
        (void)play_part(ubludok_record().bone_part_mech, ubludok_record().anim_empty);
}

void weapon_ubludok::on_cannot_fire()
{
    weapon_5_45::on_cannot_fire();
    play_sound(ubludok_data::crack_sound, ubludok_record().snd_oblom_ai_type, 0, 1, "weapon_ubludok::oblom_crack", 0.0f);
}

void weapon_ubludok::on_animation_end(const str_shared& name, s32 tag)
{
    // The state is read once, so leaving the jam for idle here does not also run the idle case.
    // The base is told in every case, after the rifle's own work.
    switch (current_state()) {
    case ubludok_data::jam_state:
        switch_state_idle(1);
        bp_flags_c &= ~ubludok_data::jam_flag;
        // Both values are reset, so the next update compares two cold readings and a new jam needs
        // a full heating.
        temperature = temperature_old = 0.0f;
        break;
    case 0:
        stop_anim_long_idle();
        play_anim_idle(false);
        break;
    case 9:
    case 49:
        // After states 9 and 49 the mechanism rests raised, whatever the shots or the reload left,
        // and the clip is set to the ammo count.
        mech_raised = true;
        update_mech_anim();
        update_oboyma_anim(available_ammo_count(false, 0));
        break;
    default: break;
    }
    weapon_5_45::on_animation_end(name, tag);
}

void weapon_ubludok::update_fsm()
{
    if (is_hidden())
        return;
    // A request for the left hand during the jam is settled before the base sees it. With no slot
    // wanted, the input goes back to the jam state and the jam carries on; otherwise the rifle
    // switches to the left hand.
    if (in(ubludok_data::jam_state) && target_state() == 37) {
        update_special_target();
        if (special_slot_target() == slot_none) {
            input_state(ubludok_data::jam_state, false);
            update_target_state();
        } else {
            switch_idle2_lh();
        }
    }
    weapon_5_45::update_fsm();
}

bool weapon_ubludok::action_left_hand(u32 slot, int unused)
{
    const bool accepted = weapon_5_45::action_left_hand(slot, unused);
    // Settles the new target within this call instead of waiting for the next update.
    if (accepted && in(ubludok_data::jam_state))
        update_fsm();
    return accepted;
}

// ---- the mechanism -----------------------------------------------------------------------------

uskeleton::blend* weapon_ubludok::play_part(u16 part, u16 motion, float start) const
{
    // Returns null when the part, the motion or a model able to play is missing. Callers that
    // change the blend's speed have to test for it.
    if (!allow_newbs() || part == static_params::none || motion == static_params::none)
        return nullptr;
    const chud_item* view = hud_item();
    urender::model* on = view && view->hud_model ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    if (!player || !player->can_play_motion())
        return nullptr;
    uskeleton::blend* started = player->play_motion(1, part, motion, serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f);
    if (started) {
        started->flags |= 0x10;
        // A start other than zero joins the motion partway through.
        started->time = start;
    }
    return started;
}

void weapon_ubludok::stop_part(u16 part) const
{
    const chud_item* view = hud_item();
    urender::model* on = view && view->hud_model ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    if (animated_control* player = skeleton ? skeleton->is_animated() : nullptr; player && part != static_params::none)
        (void)player->fade_motion(0xFFFFFFFF, part, 1000.0f, 0, 0);
}

void weapon_ubludok::update_mech_anim()
{
    const static_params& r = ubludok_record();
    (void)play_part(r.bone_part_mech, mech_raised ? r.anim_mech_up : r.anim_mech_down);
}

void weapon_ubludok::mech_up()
{
    // Plays the current pose and flips afterwards, the reverse of update_on_shoot_anim(). With
    // mech_raised true this plays the raised pose and leaves false behind.
    update_mech_anim();
    update_oboyma_anim(available_ammo_count(false, 0));
    mech_raised = !mech_raised;
}

void weapon_ubludok::update_on_show_anim(u32 loaded)
{
    weapon_5_45::update_on_show_anim(loaded);
    // The up and down poses apply only with cartridges loaded; an empty rifle shows its own motion
    // instead.
    if (ammo_loaded() != 0)
        update_mech_anim();
    else
        (void)play_part(ubludok_record().bone_part_mech, ubludok_record().anim_empty);
}

void weapon_ubludok::update_on_shoot_anim(u32 loaded)
{
    weapon_5_45::update_on_shoot_anim(loaded);
    // Flips before playing, so successive shots alternate: from raised, the first shot plays down
    // and the second up.
    mech_raised = !mech_raised;
    update_mech_anim();
}

void weapon_ubludok::update_on_start_mech_reload(float start)
{
    // With no ammo to load there is no motion, and mech_raised keeps its value.
    if (available_ammo_count(true, 0) == 0)
        return;
    (void)play_part(ubludok_record().bone_part_mech, ubludok_record().anim_mech_reload, start);
    // Stays lowered until the end of state 9 or 49 raises it again.
    mech_raised = false;
}

void weapon_ubludok::update_on_start_oboyma_reload(float start, u32)
{
    if (available_ammo_count(true, 0) == 0)
        return;
    const u16 clip = firearm_record().bone_part_clip;
    // Fades out what plays on the clip before the reload motion starts on the same part.
    stop_part(clip);
    if (uskeleton::blend* started = play_part(clip, ubludok_record().oboyma_reload[0], start))
        if (const chud_item* view = hud_item())
            started->speed *= view->force_anim_speed();
}

void weapon_ubludok::switch2_hiding()
{
    weapon_5_45::switch2_hiding();
    if (ubludok_data::oblom_sound < sounds.size()) {
        usound::sound& jam = sounds[ubludok_data::oblom_sound];
        // A jam sound that has ended only needs its feedback dropped; one still playing is
        // stopped, so it does not go on after the rifle is put away.
        if (jam.feedback && jam.feedback->finished())
            jam.feedback.reset();
        else if (jam.feedback)
            jam.stop();
    }
    mech_raised = true;
    update_mech_anim();
    const u32 available = available_ammo_count(false, 0);
    // The clip is updated for at least one cartridge: 0 available is passed as 1, and 5 stays 5.
    update_oboyma_anim(available > 1 ? available : 1);
}

void weapon_ubludok::play_anim_reload_empty()
{
    // A change to or from golden ammo plays its own motion and returns, so neither the base's
    // reload nor the clip and mechanism motions below are started.
    if (golden_ammo == ga_to_golden || golden_ammo == ga_to_normal) {
        (void)hud_anim_play(hud_visible(), ubludok_record().anim_reload_special, true, -1);
        if (cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr)
            view->on_reload_empty(select_track(0xFFFFFFFF));
        return;
    }
    weapon_5_45::play_anim_reload_empty();
    const static_params& r = ubludok_record();
    const u16 clip = r.bone_part_clip;
    stop_part(clip);
    // An empty motion set gives none, which play_part() turns into null. The same motion drives
    // both clip and mechanism, but only the clip takes the view's speed factor.
    const u16 first = r.anim_reload_empty.motion_count ? r.anim_reload_empty.motions[0] : static_params::none;
    if (uskeleton::blend* started = play_part(clip, first))
        if (const chud_item* view = hud_item())
            started->speed *= view->force_anim_speed();
    (void)play_part(r.bone_part_mech, first);
    if (weapon_ubludok_hud_item* view = steam_view()) {
        (void)play_camera_track(*view, view->ubludok_params().reload_quick_camera_track, true,
                                cweapon_magazined_hud_item::group_reload, 0.0f, -1.0f, -1.0f);
        view->reload_track = true;
    }
}

// ---- the world object --------------------------------------------------------------------------

weapon_ubludok_hud_item* weapon_ubludok::steam_view() const
{
    // Null without a view model or when the view is of another type, so each caller tests the
    // result.
    cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr;
    return view ? view->dcast_ubludok_hud_item() : nullptr;
}

void weapon_ubludok::on_hud_item_init()
{
    weapon_5_45::on_hud_item_init();
    if (weapon_ubludok_hud_item* view = steam_view())
        view->on_steam_init(select_steam_particles());
}

void weapon_ubludok::on_load_static_data()
{
    // The base fills the sounds first, then the list is resized to include the rifle's own slots.
    // The result of the resize is ignored, which is why users of the jam and steam slots check the
    // size first.
    weapon_5_45::on_load_static_data();
    (void)sounds.resize(ubludok_data::sound_count);
}

void weapon_ubludok::unload_dynamic()
{
    weapon_5_45::unload_dynamic();
    // Heat does not outlast the unload; a later load_dynamic() sets both values again.
    temperature = temperature_old = 0.0f;
}

void weapon_ubludok::load_dynamic(u_archive& in, u16 version)
{
    // The loaded flag word may set the jam again.
    bp_flags_c &= ~ubludok_data::jam_flag;
    weapon_5_45::load_dynamic(in, version);
    // Read in the order save_dynamic() writes them, after the base's part.
    temperature = read_temperature(in, "temperature");
    temperature_old = read_temperature(in, "temperature_old");
    // The bit is cleared as well as set, so one left from before the load does not remain.
    if (in.r_bool(0, "ad_radiator"))
        attachments |= ubludok_data::radiator_flag;
    else
        attachments &= ~ubludok_data::radiator_flag;
    (void)sounds.resize(ubludok_data::sound_count);
}

void weapon_ubludok::save_dynamic(u_archive& out)
{
    weapon_5_45::save_dynamic(out);
    out.w_fp32(0, "temperature", "fp32", temperature);
    out.w_fp32(0, "temperature_old", "fp32", temperature_old);
    out.w_bool(0, "ad_radiator", "bool", (attach_flags() & ubludok_data::radiator_flag) != 0);
}
