// The drum shotgun: the chamber mask, the drum turns, the reload step
// machine and the view model's camera tracks.

#include "game/weapons/special/weapon_uboynicheg.h"

#include <bit>
#include <cstring>

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "game/weapons/special/indexed_names.h"
#include "game/weapons/special/weapon_revolver.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"

namespace {

using namespace uboynicheg_data;
using drum_record = weapon_uboynicheg_static_params;

// Ties a motion name key to its member. The list serves load, save and the precaching of
// sequences, so a motion added here gets all three.
struct drum_name_key {
    const char* key;
    str_shared drum_record::*value;
};
constexpr drum_name_key drum_motion_name_keys[] = {{"anim_reload_left_in", &drum_record::anim_reload_left_in},
                                         {"anim_reload_right_in", &drum_record::anim_reload_right_in},
                                         {"anim_reload_right_to_left", &drum_record::anim_reload_right_to_left},
                                         {"anim_reload_left_out", &drum_record::anim_reload_left_out},
                                         {"anim_reload_right_out", &drum_record::anim_reload_right_out},
                                         {"anim_reload_fast", &drum_record::anim_reload_fast},
                                         {"anim_shoot_empty", &drum_record::anim_shoot_empty}};

} // namespace

// ---- the records -------------------------------------------------------------------------------

weapon_uboynicheg_static_params::weapon_uboynicheg_static_params()
{
    // Every id starts as `none`, which play_on_drum ignores, so a record that was never loaded
    // moves nothing on the drum.
    for (u32 i = 0; i < drum_chambers; ++i)
        baraban_shoot[i] = patron_shoot[i] = oboyma_idle[i] = none;
}

void weapon_uboynicheg_static_params::load(u_archive& in, u16 version)
{
    weapon_magazined_static_params::load(in, version);
    // Taken after the base's load, because every bone, part and motion below is resolved against
    // this model.
    const gtl::intrusive_ptr<urender::model>& view = hud_model;
    for (const drum_name_key& field : drum_motion_name_keys)
        this->*field.value = in.r_str(0, field.key);
    chud_item_container::load_motions(anim_reload_shell, in.r_str(0, "anim_reload_shell"), view);
    event_reload_shell = in.r_str(0, "event_reload_shell");
    event_rotate_baraban = in.r_str(0, "event_rotate_baraban");
    bone_patron_shoot = r_bone(in, 0, "bone_patron_shoot", view);
    bone_patron_reload = r_bone(in, 0, "bone_patron_reload", view);
    bone_part_baraban = r_part(in, 0, "bone_part_baraban", view);
    bone_part_patron_shoot = r_part(in, 0, "bone_part_patron_shoot", view);
    bone_part_mehanism = r_part(in, 0, "bone_part_mehanism", view);
    anim_mehanism_shoot = r_anim(in, 0, "anim_mehanism_shoot", view);
    anim_baraban_shoot_prefix = in.r_str(0, "anim_baraban_shoot_prefix");
    anim_patron_shoot_prefix = in.r_str(0, "anim_patron_shoot_prefix");
    anim_oboyma_idle_prefix = in.r_str(0, "anim_oboyma_idle_prefix");
    // The names are copied into a plain array because precache_seqs takes them side by side, while
    // the record keeps them as separate members.
    str_shared names[std::size(drum_motion_name_keys)];
    for (u32 i = 0; i < std::size(drum_motion_name_keys); ++i)
        names[i] = this->*drum_motion_name_keys[i].value;
    chud_item_container::precache_seqs(view, names, u32(std::size(names)));
    // A format from data that is not one string then one integer names no pose.
    const bool formatted = s_anim_format.size() && string_then_integer_format(s_anim_format.c_str());
    // For i = 2 a prefix of "turn_" asks the view model for "turn_2". The idle poses use the
    // shared format instead, and a null format is passed when that one was refused.
    for (u32 i = 0; i < drum_chambers; ++i) {
        baraban_shoot[i] = indexed_name_id(view, "%s%d", anim_baraban_shoot_prefix, i);
        patron_shoot[i] = indexed_name_id(view, "%s%d", anim_patron_shoot_prefix, i);
        oboyma_idle[i] = indexed_name_id(view, formatted ? s_anim_format.c_str() : nullptr, anim_oboyma_idle_prefix, i);
    }
}

void weapon_uboynicheg_static_params::save(u_archive& out) const
{
    weapon_magazined_static_params::save(out);
    const gtl::intrusive_ptr<urender::model>& view = hud_model;
    for (const drum_name_key& field : drum_motion_name_keys)
        out.w_str(0, field.key, "stringz", this->*field.value);
    out.w_str(0, "anim_reload_shell", "stringz", anim_reload_shell.name);
    out.w_str(0, "event_reload_shell", "stringz", event_reload_shell);
    out.w_str(0, "event_rotate_baraban", "stringz", event_rotate_baraban);
    w_bone(out, 0, "bone_patron_shoot", "bone_id", view, bone_patron_shoot);
    w_bone(out, 0, "bone_patron_reload", "bone_id", view, bone_patron_reload);
    w_part(out, 0, "bone_part_baraban", "part_id", view, bone_part_baraban);
    w_part(out, 0, "bone_part_patron_shoot", "part_id", view, bone_part_patron_shoot);
    w_part(out, 0, "bone_part_mehanism", "part_id", view, bone_part_mehanism);
    w_anim(out, 0, "anim_mehanism_shoot", "animation_str", view, anim_mehanism_shoot);
    // Only the three prefixes are written. The ids per chamber are derived from them at load, so
    // they need no keys of their own.
    out.w_str(0, "anim_baraban_shoot_prefix", "stringz", anim_baraban_shoot_prefix);
    out.w_str(0, "anim_patron_shoot_prefix", "stringz", anim_patron_shoot_prefix);
    out.w_str(0, "anim_oboyma_idle_prefix", "stringz", anim_oboyma_idle_prefix);
}

void weapon_uboynicheg_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view,
                                               u16 version)
{
    magazined_hud_static_params::load(in, view, version);
    bone_part_patron_reload = r_part(in, 0, "bone_part_patron_reload", view);
    chud_item_container::load_motions(anim_reload_shell, in.r_str(0, "anim_reload_shell"), view);
    anim_shoot_empty = r_anim(in, 0, "anim_shoot_empty", view);
    // The camera track of every motion that plays one.
    uskeleton::skeleton* skeleton = view ? view->control() : nullptr;
    // This return skips only the precaching below. A key read after this point would be missed for
    // a record without a skeleton, so new reads belong above it.
    if (!skeleton || !skeleton->model)
        return;
    u_vector<str_shared> names;
    skeleton->model->motion_names(names);
    for (const str_shared& name : names) {
        u32 flags = 0;
        // This is the same test that on_seq_start makes when a motion begins, so the tracks loaded
        // here are the ones it can ask for. The flags matter only when a track is played.
        if (name.size() && weapon_uboynicheg_hud_item::check_camera_track(name, flags))
            camera_manager::precache_track(chud_item::camera_track_name(name), false);
    }
}

void weapon_uboynicheg_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    magazined_hud_static_params::save(out, view);
    w_part(out, 0, "bone_part_patron_reload", "part_id", view, bone_part_patron_reload);
    out.w_str(0, "anim_reload_shell", "stringz", anim_reload_shell.name);
    w_anim(out, 0, "anim_shoot_empty", "animation_str", view, anim_shoot_empty);
}

// ---- the view model ----------------------------------------------------------------------------

bool weapon_uboynicheg_hud_item::check_camera_track(const str_shared& motion, u32& flags)
{
    // The base's answer comes first and gives flags 0. Only motions that it turns down are judged
    // by the parts of their names.
    icamera_track* unused = nullptr;
    if (chud_item::check_camera_track(motion, unused)) {
        flags = 0;
        return true;
    }
    const char* name = motion.c_str();
    if (!name)
        return false;
    // Tested before the other parts, so a name holding both "_reload_" and "_strong_" gets 32 and
    // not 1.
    if (std::strstr(name, "_reload_")) {
        flags = 32;
        return true;
    }
    // The closing underscore counts: "a_shoot_empty_1" matches, while "a_shoot_empty" does not.
    for (const char* part : {"_shtyk_", "_strong_", "_butt_", "_shoot_empty_"})
        if (std::strstr(name, part)) {
            flags = 1;
            return true;
        }
    return false;
}

void weapon_uboynicheg_hud_item::on_seq_start(u32 seq)
{
    cweapon_magazined_hud_item::on_seq_start(seq);
    const str_shared name = sequence_name(seq);
    u32 flags = 0;
    if (!name.size() || !check_camera_track(name, flags))
        return;
    // Whatever motion it comes from, the running track carries this one name. That lets the stop
    // below find the track of the previous motion, and the new track takes the name over once it
    // has started.
    const str_shared hit(hit_track);
    stop_camera_track(*this, hit);
    if (icamera_track* track = play_camera_track(*this, camera_track_name(name), true, flags, 0.0f, -1.0f, -1.0f))
        track->name = hit;
}

void weapon_uboynicheg_hud_item::on_reload_start(u32 index, u16 bone)
{
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    if (!skeleton)
        return;
    // The shell is shown before the motion is checked, so it appears in the hand even when there
    // is no motion to play.
    if (bone != static_params::none)
        skeleton->bone_visible(bone, 1, 1);
    animated_control* player = skeleton->is_animated();
    const chud_item_container::motions_t& set = uboynicheg_params().anim_reload_shell;
    // The index can come from a saved game, so it is checked against the size of the set before it
    // is used.
    if (!player || !player->can_play_motion() || index >= set.motion_count || set.motions[index] == static_params::none)
        return;
    if (uskeleton::blend* started = player->play_motion(1, uboynicheg_params().bone_part_patron_reload,
                                                        set.motions[index], serializable_callback(), nullptr, 1.0f,
                                                        0.0f, 0.0f)) {
        // This blend runs beside the hands' sequence. Its own events are muted and its callback is
        // empty, so it reports neither marks nor an end, and its speed is scaled to keep pace with
        // a forced animation speed.
        started->flags |= uskeleton::blend::flag_events_muted;
        started->speed *= force_anim_speed();
    }
}

// ---- the drum ----------------------------------------------------------------------------------

urender::model* weapon_uboynicheg::drum_model() const
{
    // The drum is moved on the view model while there is one and on the world model otherwise. The
    // result can still be null, which the callers check.
    const chud_item* view = hud_item();
    return view && view->hud_model ? view->hud_model.get() : model.get();
}

// Plays a motion on one part in channel 1, with no callback and without keeping the blend. A
// missing motion, model, skeleton or player makes it do nothing, so callers need no checks of
// their own.
void weapon_uboynicheg::play_on_drum(u16 part, u16 motion) const
{
    if (motion == static_params::none)
        return;
    urender::model* on = drum_model();
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    if (player && player->can_play_motion())
        (void)player->play_motion(1, part, motion, serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f);
}

void weapon_uboynicheg::bone_visible(u16 bone, bool visible) const
{
    if (bone == static_params::none)
        return;
    urender::model* on = drum_model();
    if (uskeleton::skeleton* skeleton = on ? on->control() : nullptr)
        skeleton->bone_visible(bone, visible ? 1 : 0, 1);
}

u16 weapon_uboynicheg::patron_bone(u32 position) const
{
    // A position past the drum gives `none`, which bone_visible ignores, so a magazine larger than
    // the drum does no harm here.
    return position < drum_chambers ? firearm_record().patron_bones[position] : static_params::none;
}

// Rebuilds the chamber mask from the number of rounds alone. Whatever gaps the old mask had are
// lost, so call it only where the count is the better source.
void weapon_uboynicheg::sync_shells()
{
    shells = revolver_data::chamber_mask(weapon_magazined::ammo_loaded());
}

void weapon_uboynicheg::ammo_loaded(u32 count)
{
    // The base has to store the count first, because sync_shells reads it back.
    weapon_magazined::ammo_loaded(count);
    sync_shells();
}

// The argument is not used; the pattern comes from bit(). Bone i shows chamber i with no offset
// for a turned drum, so callers that begin a fresh drum also set baraban_idle_idx to 0.
void weapon_uboynicheg::update_oboyma_visibility(u32)
{
    const u32 size = magazine_size();
    for (u32 i = 0; i < size && i < drum_chambers; ++i)
        bone_visible(patron_bone(i), bit(i));
}

void weapon_uboynicheg::hide_special_shells()
{
    bone_visible(uboynicheg_record().bone_patron_shoot, false);
    bone_visible(uboynicheg_record().bone_patron_reload, false);
}

void weapon_uboynicheg::update_on_rotate_baraban()
{
    // The motion belongs to the position that the drum is leaving, so it is played before the
    // index moves on. An index past the drum plays nothing.
    if (baraban_idle_idx < drum_chambers)
        play_on_drum(uboynicheg_record().bone_part_baraban, uboynicheg_record().baraban_shoot[baraban_idle_idx]);
    const u32 size = magazine_size();
    // With six chambers, 5 is followed by 0. An empty magazine size gives 0 and avoids dividing by
    // zero.
    baraban_idle_idx = size == 0 ? 0 : u8((u32(baraban_idle_idx) + 1) % size);
}

void weapon_uboynicheg::update_on_shoot_anim(u32)
{
    const static_params& r = uboynicheg_record();
    // The fired shell is hidden at the current position, so this must come before
    // update_on_rotate_baraban, which moves the index on. The separate shot shell takes its place
    // on screen.
    bone_visible(patron_bone(baraban_idle_idx), false);
    bone_visible(r.bone_patron_shoot, true);
    const u32 size = magazine_size();
    // Picks one of the thrown shell motions at random from as many as the magazine holds. With a
    // size of 0 nothing is drawn, which avoids a remainder by zero.
    const u32 thrown = size == 0 ? 0 : urandom::game.draw() % size;
    if (thrown < drum_chambers)
        play_on_drum(r.bone_part_patron_shoot, r.patron_shoot[thrown]);
    update_on_rotate_baraban();
    play_on_drum(r.bone_part_mehanism, r.anim_mehanism_shoot);
}

void weapon_uboynicheg::update_on_show_anim(u32)
{
    update_oboyma_visibility(shells);
    hide_special_shells();
    // The bones were just set without an offset, so the index and the idle pose both have to
    // return to position 0. Otherwise on_reload_shell, which adds the index, would show the wrong
    // bone.
    baraban_idle_idx = 0;
    play_on_drum(uboynicheg_record().bone_part_baraban, uboynicheg_record().oboyma_idle[0]);
}

// ---- shots -------------------------------------------------------------------------------------

bool weapon_uboynicheg::sp_can_fire() const
{
    if (weapon_magazined::ammo_loaded() == 0 || in(1) || in(43) || !lh_can_fire())
        return false;
    // Chamber 0 is the one that fires, and it is asked only when there is a view model. Without
    // one the round count is enough.
    return !has_view_model() || bit(0);
}

// Turns the drum on when chamber 0 is empty but rounds remain. With only chambers 1 and 2 filled
// the count is 2 and the turn starts; with no rounds at all nothing happens, which keeps an empty
// gun from turning.
void weapon_uboynicheg::dry_turn_if_empty_chamber()
{
    if (!bit(0) && weapon_magazined::ammo_loaded() != 0)
        do_state_switch(dry_turn, 1);
}

void weapon_uboynicheg::fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag)
{
    // An empty chamber turns the drum in place of the shot, and the base's fire_trace is not
    // reached.
    if (!bit(0)) {
        do_state_switch(dry_turn, 1);
        return;
    }
    weapon_magazined::fire_trace(point, direction, side, flag);
    // Without a view model the mask is simply rebuilt from the count after the shot, before
    // chamber 0 is looked at again.
    if (!has_view_model())
        sync_shells();
    dry_turn_if_empty_chamber();
}

void weapon_uboynicheg::do_state_switch(u8 state, int flag)
{
    // Aiming has to end before the base enters the new state; the dry turn is the only state for
    // which this is done here.
    if (is_aimed() && state == dry_turn)
        aim_end();
    weapon_magazined::do_state_switch(state, flag);
    // Entering state 0 can switch straight on to the dry turn through a nested call. That call
    // takes the last branch, so the nesting stops there.
    if (state == 0)
        dry_turn_if_empty_chamber();
    else if (state == 12 && std::popcount(unsigned(shells)) != int(weapon_magazined::ammo_loaded()))
        sync_shells();
    else if (state == dry_turn)
        switch2_shoot_empty();
}

void weapon_uboynicheg::switch2_shoot_empty()
{
    const static_params& r = uboynicheg_record();
    // The hands play through the sequence, while the mechanism part of the drum is moved
    // separately below, and only when a view model exists.
    if (!r.disable_hud_anim && r.anim_shoot_empty.size())
        (void)hud_anim_play(hud_visible(), r.anim_shoot_empty, true, -1);
    cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr;
    if (!view || !view->hud_model)
        return;
    // The cast relies on the view of this weapon being a weapon_uboynicheg_hud_item. The motion id
    // comes from the view's record, but the part comes from the weapon's.
    const u16 motion = static_cast<weapon_uboynicheg_hud_item*>(view)->uboynicheg_params().anim_shoot_empty;
    if (uskeleton::blend* started = play_part_motion(view->hud_model.get(), r.bone_part_mehanism, motion)) {
        started->flags |= uskeleton::blend::flag_events_muted;
        started->speed *= view->force_anim_speed();
    }
}

void weapon_uboynicheg::do_hack_state(u8)
{
    // The state passed in is dropped and the base gets no_state. Chamber 0 is then checked, as it
    // is after a shot.
    weapon_magazined::do_hack_state(no_state);
    dry_turn_if_empty_chamber();
}

void weapon_uboynicheg::update_fsm()
{
    if (is_hidden())
        return;
    const u8 state = current_state();
    const u8 t0 = target_state();
    // Target 1 is forced while the friend idle lasts, except when the weapon is in states 1 to 4,
    // is already heading for 2 to 4, or has target 0 with something in the left hand slot.
    if (is_friend_idle() && !(state >= 1 && state <= 4) && !(t0 >= 2 && t0 <= 4) &&
        (t0 != 0 || left_hand_slot == slot_none))
        target_state(1);
    // Read again, because the block above may have changed the target.
    const u8 target = target_state();
    if (state != target) {
        // Going from state 7 to 3 is switched here directly, and the base's update is skipped for
        // this call.
        if (target == 3 && state == 7) {
            do_state_switch(3, 1);
            return;
        }
        // The dry-fire turn is not cut short.
        if (target == 0 && state > 66)
            return;
    }
    weapon_magazined::update_fsm();
}

// ---- the reload --------------------------------------------------------------------------------

bool weapon_uboynicheg::can_reloading() const
{
    // Refused when the available rounds already fill the drum, or when there is nothing to load
    // and ammunition is not unlimited.
    if (available_ammo_count(true, 0) >= magazine_size() || !(ammo_available() || unlimited_ammo()))
        return false;
    return shells == 0 || !(bit(1) && bit(2)) || !(bit(4) && bit(5));
}

void weapon_uboynicheg::reload()
{
    // Each return in this method that starts no reload sets the target to 0, so that the request
    // is not left standing.
    if (!ammo_available()) {
        target_state(0);
        return;
    }
    // An empty drum starts with the fast step and chamber 1. Otherwise chambers 1 to 3 are looked
    // at before 4 and 5: with 1 to 3 full and 5 empty, the reload begins with step_left_in.
    if (shells == 0) {
        reload_state = step_fast;
        shell_to_reload = 1;
    } else if (!(bit(1) && bit(2) && bit(3))) {
        reload_state = step_right_in;
    } else if (!(bit(4) && bit(5))) {
        reload_state = step_left_in;
    } else {
        target_state(0);
        return;
    }
    // The step must be chosen before this call, since play_anim_reload picks its motion from
    // reload_state.
    weapon_magazined::reload();
}

void weapon_uboynicheg::switch2_reload()
{
    hud_anim_remove_gestures(shot_channel, 2.0f);
    play_anim_reload();
}

bool weapon_uboynicheg::can_update_target() const
{
    const u8 t = target_state();
    if (t == 9 || t == 11 || t == 34 || t == 49 || t == 54)
        return false;
    // A reload can be broken off only once a round is in the drum; with an empty drum the target
    // stays fixed until the reload is over.
    if (is_reloading() && weapon_magazined::ammo_loaded() != 0)
        return true;
    return !is_reloading();
}

void weapon_uboynicheg::action_fire_start(bool quiet)
{
    // Pressing fire during a reload with rounds in the drum asks for state 45 instead of a shot.
    // on_animation_end treats the end of that state as a reload cut short.
    if (is_reloading() && weapon_magazined::ammo_loaded() != 0)
        input_state(45, quiet);
    else
        weapon_magazined::action_fire_start(quiet);
}

void weapon_uboynicheg::action_aim_start(bool quiet)
{
    // Aiming breaks off a reload in the same way as firing.
    if (is_reloading() && weapon_magazined::ammo_loaded() != 0)
        input_state(45, quiet);
    else
        weapon_magazined::action_aim_start(quiet);
}

void weapon_uboynicheg::deactivate()
{
    // Forgets the step, so that a reload broken off by putting the weapon away does not go on from
    // the middle.
    reload_state = step_none;
    weapon_magazined::deactivate();
}

// Plays the motions of the current step and changes no step itself. The end of the motion leads
// through reload_motion_end to the next step and back here; step_none falls to the default and
// plays nothing, which ends the chain.
void weapon_uboynicheg::play_anim_reload()
{
    const static_params& r = uboynicheg_record();
    const auto play = [&](const str_shared& name) {
        if (!r.disable_hud_anim && name.size())
            (void)hud_anim_play(hud_visible(), name, true, -1);
    };
    cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr;
    auto* drum_view = static_cast<weapon_uboynicheg_hud_item*>(view);
    // Adds the view model's share of a step that handles one shell: the shell in the hand and the
    // camera track.
    const auto single = [&] {
        if (drum_view) {
            drum_view->on_reload_start(shell_to_reload, r.bone_patron_reload);
            drum_view->on_reload(state2_track(current_state()));
        }
    };
    switch (reload_state) {
    case step_shell:
    case step_shell_right:
    case step_shell_third:
        // Entries past the set (a saved index) play nothing.
        if (!r.disable_hud_anim && shell_to_reload < r.anim_reload_shell.count)
            (void)hud_anim_play(hud_visible(), r.anim_reload_shell.names[shell_to_reload], true, -1);
        single();
        break;
    case step_left_in: play(r.anim_reload_left_in); break;
    case step_right_to_left: play(r.anim_reload_right_to_left); break;
    case step_right_in: play(r.anim_reload_right_in); break;
    case step_left_out: play(r.anim_reload_left_out); break;
    case step_right_out: play(r.anim_reload_right_out); break;
    case step_fast:
        play(r.anim_reload_fast);
        single();
        break;
    // Uses the motion of the dry turn, moving the mechanism part just as switch2_shoot_empty does.
    case step_fast_turn:
        play(r.anim_shoot_empty);
        if (drum_view && drum_view->hud_model)
            if (uskeleton::blend* started = play_part_motion(drum_view->hud_model.get(), r.bone_part_mehanism,
                                                             drum_view->uboynicheg_params().anim_shoot_empty)) {
                started->flags |= uskeleton::blend::flag_events_muted;
                started->speed *= drum_view->force_anim_speed();
            }
        break;
    default: break;
    }
}

void weapon_uboynicheg::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const static_params& r = uboynicheg_record();
    // An empty name in the record matches no tag, so a weapon without that event does not react to
    // unnamed tags.
    const auto is = [&](const str_shared& name) { return name.size() && tag.name == name; };
    // The base's own reload marks are swallowed here, because the shells of this weapon are loaded
    // at event_reload_shell and must not be handled by the base as well.
    if (is(r.shells_reload) || is(r.finish_reload))
        return;
    // One mark in the motion loads one round. A motion without the mark plays through without
    // filling the chamber.
    if (is(r.event_reload_shell))
        (void)reload_magazine(1, 1, 0);
    else if (is(r.event_rotate_baraban))
        update_on_rotate_baraban();
    else
        weapon_magazined::on_event(tag, time, late);
}

u32 weapon_uboynicheg::reload_magazine(u32 count, int view, int dry)
{
    // A full drum returns its count at once, with no sound and no change to the bones.
    if (weapon_magazined::ammo_loaded() == magazine_size())
        return weapon_magazined::ammo_loaded();
    const u32 k = weapon_magazined::reload_magazine(count, view, dry);
    // With a view model and a living owner only the shell just loaded is shown at its place in the
    // drum. Otherwise nobody sees the steps, and the mask is rebuilt from the count.
    if (has_view_model() && is_alive())
        on_reload_shell(shell_to_reload);
    else
        sync_shells();
    play_sound(8, firearm_record().snd_reload_ai_type, 0, 1, "weapon_uboynicheg::reload_magazine", 0.0f);
    return k;
}

void weapon_uboynicheg::on_reload_shell(u32 index)
{
    hide_special_shells();
    const u32 size = magazine_size();
    // The chamber number is shifted by how far the drum has turned: chamber 4 with index 3 in a
    // drum of six shows bone 7 % 6 = 1. The size is tested first to avoid a remainder by zero.
    if (size != 0)
        bone_visible(patron_bone((index + baraban_idle_idx) % size), true);
}

// Chooses the step that follows the one just played, from the chambers that are filled by now. It
// must therefore run after the motion's event has loaded its shell. Chambers 1 to 3 are served
// from the right and 4 and 5 from the left.
void weapon_uboynicheg::pick_next_reload_state()
{
    switch (reload_state) {
    case step_shell:
        // Chamber 5 is the last on this side, so once it is filled the hand leaves. If it is still
        // empty, the same step is played again for it.
        if (bit(5))
            reload_state = step_left_out;
        else
            shell_to_reload = 5;
        break;
    case step_left_in:
    case step_right_to_left:
        // Coming in from the left or crossing over from the right, the first empty chamber of 4
        // and 5 is taken. With 4 filled and 5 empty, step_shell begins with chamber 5.
        if (!bit(4))
            shell_to_reload = 4;
        else if (!bit(5))
            shell_to_reload = 5;
        reload_state = step_shell;
        break;
    case step_shell_right:
        if (!bit(2))
            shell_to_reload = 2;
        else if (!bit(3)) {
            reload_state = step_shell_third;
            shell_to_reload = 3;
        }
        break;
    case step_right_in:
        // The first empty chamber on the right is taken. With 1 filled and 2 empty, the step is
        // step_shell_right for chamber 2; chamber 3 has a step of its own.
        if (!bit(1)) {
            shell_to_reload = 1;
            reload_state = step_shell_right;
        } else if (!bit(2)) {
            shell_to_reload = 2;
            reload_state = step_shell_right;
        } else if (bit(3)) {
            reload_state = step_shell_right;
        } else {
            reload_state = step_shell_third;
            shell_to_reload = 3;
        }
        break;
    // After chamber 3 the hand leaves if 4 and 5 are both full, and otherwise crosses to the left
    // side.
    case step_shell_third: reload_state = bit(4) && bit(5) ? step_right_out : step_right_to_left; break;
    case step_left_out:
    case step_right_out:
        // The reload is over once the hand is out. An empty chamber 0 with rounds elsewhere turns
        // the drum first; otherwise the weapon goes to state 0.
        if (!bit(0) && weapon_magazined::ammo_loaded() != 0)
            do_state_switch(dry_turn, 1);
        else
            do_state_switch(0, 1);
        // Cleared so that the play_anim_reload call which follows in the callers finds no step and
        // plays nothing over the new state.
        reload_state = step_none;
        break;
    case step_fast: reload_state = step_fast_turn; break;
    case step_fast_turn:
        if (!(bit(1) && bit(2)))
            reload_state = step_right_in;
        break;
    default: break;
    }
}

// Leads the current step to its way out. The bits of reload_state decide: 0x20 goes idle at once,
// 0x10 leaves by the right, and anything else leaves by the left.
void weapon_uboynicheg::finish_reload_steps()
{
    if (reload_state & 0x20) {
        switch_state_idle(1);
    } else if (reload_state & 0x10) {
        reload_state = step_right_out;
        play_anim_reload();
    } else {
        reload_state = step_left_out;
        // With no ammunition left, the step out is passed over: picking the step after
        // step_left_out ends the reload at once, and the play call below then finds step_none.
        if (!ammo_available())
            pick_next_reload_state();
        play_anim_reload();
    }
}

void weapon_uboynicheg::reload_motion_end(bool cut_short)
{
    const bool more = ammo_available() || unlimited_ammo();
    // A full drum ends the steps, and so does a cut unless it falls on the fast step. A fast step
    // that was cut goes on to its next step while ammunition remains, and only without any does it
    // finish.
    if (!cut_short && weapon_magazined::ammo_loaded() == magazine_size())
        finish_reload_steps();
    else if (cut_short && reload_state != step_fast)
        finish_reload_steps();
    else if (more) {
        pick_next_reload_state();
        play_anim_reload();
    } else
        finish_reload_steps();
    // Without a view model there are no steps to watch, so the first motion end asks for more
    // rounds than a drum can hold and the mask is then rebuilt from the count.
    if (!has_view_model()) {
        (void)reload_magazine(0x7FFFFFFF, 1, 0);
        sync_shells();
    }
}

void weapon_uboynicheg::on_animation_end(const str_shared& name, s32 tag)
{
    const u8 s = current_state();
    if (s == 9 || s == 49 || s == dry_turn)
        reload_motion_end(false);
    else if (s == 45)
        reload_motion_end(true);
    else
        weapon_magazined::on_animation_end(name, tag);
}

// ---- saved state -------------------------------------------------------------------------------

void weapon_uboynicheg::load_dynamic(u_archive& in, u16 version)
{
    weapon_magazined::load_dynamic(in, version);
    // The base has just read the round count, so the mask is derived from it and the bones are set
    // from the mask. The drum starts unturned, in line with bones set without an offset.
    sync_shells();
    update_oboyma_visibility(shells);
    baraban_idle_idx = 0;
}

void weapon_uboynicheg::load_active(u_archive& in, u16 version)
{
    weapon_magazined::load_active(in, version);
    // Replaces the mask derived from the count, because the saved one also tells which chambers
    // are filled.
    shells = in.r_u8(0, "_shells");
    reload_state = in.r_u8(0, "_reload_state");
    // Taken as stored, with no range check. The code that uses this index and the next one as
    // array positions has to check them, as play_anim_reload and update_on_rotate_baraban do.
    shell_to_reload = in.r_u8(0, "_shell_to_reload");
    baraban_idle_idx = in.r_u8(0, "_baraban_idle_idx");
    update_oboyma_visibility(shells);
}

void weapon_uboynicheg::save_active(u_archive& out)
{
    // The base's data goes first, followed by four single bytes in the order load_active reads
    // them. A field added here needs its read at the same place there.
    weapon_magazined::save_active(out);
    out.w_u8(0, "_shells", "u8", shells);
    out.w_u8(0, "_reload_state", "u8", reload_state);
    out.w_u8(0, "_shell_to_reload", "u8", shell_to_reload);
    out.w_u8(0, "_baraban_idle_idx", "u8", baraban_idle_idx);
}
