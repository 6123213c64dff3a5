// The revolver: fire states by how it is held, the drum, the hammer and
// the chambers' cartridges and cases.

#include "game/weapons/special/weapon_revolver.h"

#include <cstdio>

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "game/weapons/rifles/rifles.h"
#include "uRender/models/model.h"

namespace {

// Drives the revolver from the pull to the visible drum. The fire key either starts a reload or
// asks for a fire state through the input state; update_fsm() compares target and current state
// and lets switch_to_fire() enter it. With a view model the shot comes later, when the fire
// motion's tag reaches on_event(); without one switch_to_fire() calls fire() itself. drum_position
// names the chamber to fire next and moves on in fire(), while shells remembers which chambers
// were filled at the last sync. The bone and motion indices used to show all this are looked up by
// name when the record loads.
constexpr u32 fire_action = 29;
constexpr u32 key_press = 1u << 0, key_no_consume = 1u << 2;
// The largest signed 32-bit value, passed by fake_reload() as the amount asked for. The number of
// cartridges then shown is the one reload_magazine() returns, not this one.
constexpr u32 whole_drum = 0x7FFFFFFF;

// The bone "<prefix><i>" of each chamber.
void chamber_bones(u16 (&bones)[revolver_data::chambers], const str_shared& prefix,
                   const gtl::intrusive_ptr<urender::model>& view)
{
    for (u32 i = 0; i < revolver_data::chambers; ++i) {
        // Set first, so a chamber without a prefix keeps the marker that bullet_visibility() tests
        // before it touches a bone.
        bones[i] = weapon_revolver_static_params::none;
        if (!prefix.size())
            continue;
        char name[256];
        // Chambers are numbered from zero: the prefix "p" gives "p0" to "p5". A name longer than
        // 255 characters is cut to fit.
        std::snprintf(name, sizeof(name), "%s%01d", prefix.c_str(), int(i));
        bones[i] = bone_named(view, str_shared(name));
    }
}

} // namespace

// ---- the record --------------------------------------------------------------------------------

weapon_revolver_static_params::weapon_revolver_static_params()
{
    // The arrays have no initializers of their own, so without this loop a record that is not
    // loaded yet would hold indeterminate indices.
    for (u32 i = 0; i < revolver_data::chambers; ++i)
        patrons[i] = gilzas[i] = drum_poses[i] = none;
}

void weapon_revolver_static_params::load(u_archive& in, u16 version)
{
    // The base has to load first: hud_model, in which the names below are looked up, and
    // s_anim_format are not read in this method.
    weapon_magazined_static_params::load(in, version);
    const gtl::intrusive_ptr<urender::model>& view = hud_model;
    event_fire = in.r_str(0, "event_fire");
    chud_item_container::load_motions(anim_blank_fire, in.r_str(0, "anim_blank_fire"), view);
    bone_part_boyek = r_part(in, 0, "bone_part_boyek", view);
    anim_idle_boyek = r_anim(in, 0, "anim_idle_boyek", view);
    anim_attack_boyek = r_anim(in, 0, "anim_attack_boyek", view);
    bone_patron_prefix = in.r_str(0, "bone_patron_prefix");
    bone_gilza_prefix = in.r_str(0, "bone_gilza_prefix");
    npc_fire_delay = in.r_fp32(0, "npc_fire_delay");
    anim_oboyma_idle_prefix = in.r_str(0, "anim_oboyma_idle_prefix");
    chamber_bones(patrons, bone_patron_prefix, view);
    chamber_bones(gilzas, bone_gilza_prefix, view);
    // The format comes from the record and goes straight to snprintf with exactly one string and
    // one int. A format with other conversions would be undefined behaviour, so it is checked once
    // here and the poses stay at none if it fails.
    const bool formatted = s_anim_format.size() && string_then_integer_format(s_anim_format.c_str());
    for (u32 i = 0; i < revolver_data::chambers; ++i) {
        drum_poses[i] = none;
        if (!formatted || !anim_oboyma_idle_prefix.size())
            continue;
        char name[256];
        // With the format "%s_%d" and the prefix "drum", chamber 2 looks for the motion "drum_2".
        std::snprintf(name, sizeof(name), s_anim_format.c_str(), anim_oboyma_idle_prefix.c_str(), int(i));
        drum_poses[i] = motion_named(view, str_shared(name));
    }
}

// Writes the fields in the order load() reads them. The chamber bones and drum poses are left out,
// because load() derives them again from the prefixes.
void weapon_revolver_static_params::save(u_archive& out) const
{
    weapon_magazined_static_params::save(out);
    const gtl::intrusive_ptr<urender::model>& view = hud_model;
    out.w_str(0, "event_fire", "stringz", event_fire);
    out.w_str(0, "anim_blank_fire", "stringz", anim_blank_fire.name);
    w_part(out, 0, "bone_part_boyek", "part_id", view, bone_part_boyek);
    w_anim(out, 0, "anim_idle_boyek", "animation_str", view, anim_idle_boyek);
    w_anim(out, 0, "anim_attack_boyek", "animation_str", view, anim_attack_boyek);
    out.w_str(0, "bone_patron_prefix", "stringz", bone_patron_prefix);
    out.w_str(0, "bone_gilza_prefix", "stringz", bone_gilza_prefix);
    out.w_fp32(0, "npc_fire_delay", "fp32", npc_fire_delay);
    out.w_str(0, "anim_oboyma_idle_prefix", "stringz", anim_oboyma_idle_prefix);
}

void weapon_revolver_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view,
                                             u16 version)
{
    magazined_hud_static_params::load(in, view, version);
    anim_reload = r_anim(in, 0, "anim_reload", view);
}

void weapon_revolver_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    magazined_hud_static_params::save(out, view);
    w_anim(out, 0, "anim_reload", "animation_str", view, anim_reload);
}

// ---- input and states --------------------------------------------------------------------------

bool weapon_revolver::action(u32 kind, u32 flags, u32 key)
{
    if (kind == fire_action && (flags & key_press)) {
        if (flags & key_no_consume)
            return false;
        if (ammo_loaded() == 0 && ammo_available()) {
            // Reached with an empty drum and cartridges available. State 0 is in neither list, so
            // the pull becomes a reload and counts as handled; state 37 refuses the pull; state 12
            // goes on to the checks below.
            const u8 state = current_state();
            const bool continues = state == 12 || state == 13 || state == 16 || state == 18 || state == 38;
            const bool refuses = state == 37 || state == 39 || state == 43;
            if (refuses)
                return false;
            if (state > 43 || !continues) {
                reload();
                return true;
            }
        }
        // A press that comes while the shot timer still runs is reported as not handled and does
        // not reach the base.
        if (can_fire() && shot_timer > 0)
            return false;
    }
    return weapon_magazined::action(kind, flags, key);
}

void weapon_revolver::action_fire_start(bool quiet)
{
    one_shot_check();
    u8 wanted = revolver_data::hip_fire;
    // Aiming is tested before the left hand, so an aimed revolver with the left hand out still
    // gets state 70. The mask drops the top bit of the input state: both 0x03 and 0x83 compare
    // equal to 3.
    if ((is_aimed() && target_state() != no_state) || (input_state() & 0x7F) == 3 || in(2))
        wanted = revolver_data::aimed_fire;
    else if (is_left_hand_out())
        wanted = revolver_data::lh_out_fire;
    else if (is_left_hand())
        wanted = revolver_data::lh_in_fire;
    input_state(wanted, quiet);
}

void weapon_revolver::action_fire_end(bool friend_idle, bool quiet)
{
    // Each fire state has its own state to fall back to on release: 67 and 69 go to 0, 68 to 37
    // and 70 to 3. Other inputs are settled by state 7 below or by the base.
    switch (input_state() & 0x7F) {
    case revolver_data::hip_fire:
    case revolver_data::lh_out_fire: input_state(0, quiet); return;
    case revolver_data::lh_in_fire: input_state(37, quiet); return;
    case revolver_data::aimed_fire: input_state(3, quiet); return;
    default: break;
    }
    if (in(7)) {
        // In state 7 the release returns to 3 while an input or a target is still set, and to 0
        // only when both are no_state.
        input_state((input_state() & 0x7F) != no_state || target_state() != no_state ? 3 : 0, quiet);
        return;
    }
    weapon_magazined::action_fire_end(friend_idle, quiet);
}

void weapon_revolver::switch_state_idle(int flag)
{
    // With cartridges loaded the base chooses the idle state. An empty drum stays in state 1 if it
    // is there, and otherwise goes straight to 3 from state 7 or to 0.
    if (ammo_loaded() != 0)
        weapon_magazined::switch_state_idle(flag);
    else if (in(1))
        return;
    else
        do_state_switch(in(7) ? 3 : 0, flag);
}

bool weapon_revolver::is_left_hand_fire(u8 state) const
{
    return state == 36 || state == 38 || state == 40 || state == 41 || state == revolver_data::lh_in_fire;
}

bool weapon_revolver::forbid_nightvision() const
{
    const u8 state = current_state();
    return activated_LH() || (state >= 12 && state <= 14) || is_reloading() || state == 2 || state == 4 || is_aimed() ||
           is_firing() || prepare_to_fire();
}

bool weapon_revolver::is_triggered(int mask, int) const
{
    return rifle_data::triggered(mask, firearm_record().attach_flags, rifle_data::t_revolver,
                                 rifle_data::t_revolver_silencer);
}

void weapon_revolver::update_fsm()
{
    if (is_hidden())
        return;
    const u8 state = current_state();
    if (is_friend_idle() && state != 1 && !is_hiding()) {
        const u8 target = target_state();
        // The cases in which is_friend_idle() does not force state 1. In state 0 with target 67
        // none of them holds, so the requested shot is replaced by target 1; in state 3 the target
        // is kept.
        const bool keeps = target == 2 || state == 3 || state == 4 || target == 3 || target == 4 || state == 2 ||
                           (target == 0 && left_hand_slot != slot_none);
        if (!keeps)
            target_state(1);
    }
    // Read again, because the block above may just have changed it.
    const u8 target = target_state();
    if (state != target) {
        using namespace revolver_data;
        // The first branches leave a fire state for its resting state; the last four enter one,
        // each only from states that suit the hold, and pass the state to target afterwards. A
        // pair that matches no branch is left to the base.
        if (target == 0 && state == hip_fire)
            do_state_switch(0, 0);
        else if ((target == 0 || target == hip_fire) && state == 57) {
            // From state 57 the request for 0 or 67 is overwritten by 58, and the base update is
            // skipped for this pass.
            target_state(58);
            return;
        } else if (target == 3 && state == aimed_fire)
            do_state_switch(3, 1);
        else if (target == 37 && state == lh_in_fire)
            do_state_switch(37, 1);
        else if (target == hip_fire && (state == 0 || state == 4))
            switch_to_fire(0);
        else if (target == lh_in_fire && (state == 35 || state == 37))
            switch_to_fire(37);
        else if (target == lh_out_fire && state == 39)
            switch_to_fire(39);
        else if (target == aimed_fire && (state == 0 || state == 2 || state == 3))
            switch_to_fire(3);
    }
    weapon_magazined::update_fsm();
}

void weapon_revolver::switch_to_fire(u8 next)
{
    // Kept in a local because enter() replaces the target with `next`, and fire() may change it
    // too.
    const u8 fire_state = target_state();
    const auto enter = [&] {
        do_state_switch(fire_state, 1);
        target_state(next);
    };
    if (!has_view_model()) {
        // While the delay runs nothing is entered and the target stays as it is, so a later
        // update_fsm() can try again.
        if (shot_timer <= 0) {
            fire();
            enter();
            // Has to follow fire(), which sets the timer to zero when it shoots; set earlier, the
            // delay would be lost.
            shot_timer = revolver_record().npc_fire_delay;
        }
        return;
    }
    if (can_fire()) {
        shot_timer = rpm();
        // An empty drum that passes can_fire() adds the blank motion as a gesture and still goes
        // on to turn the drum and enter the fire state.
        if (ammo_loaded() == 0)
            (void)hud_anim_add_gesture(revolver_record().anim_blank_fire, 17, 1.0f);
    } else if (m_first_empty_click != 1) {
        // When can_fire() fails, a loaded drum stops here without entering the fire state. An
        // empty one clicks and carries on with the pull.
        shot_timer = rpm();
        if (ammo_loaded() != 0)
            return;
        on_empty_click();
    }
    // Shows the drum turning ahead of the count: at position 2 it plays pose 3, while
    // drum_position becomes 3 only when fire() runs.
    update_on_rotate_anim(drum_position);
    enter();
}

void weapon_revolver::fire()
{
    if (is_friend_idle() || in(1))
        return;
    // Empty here means nothing loaded and nothing available; an empty drum with cartridges
    // available does not count.
    const bool empty = ammo_loaded() == 0 && !ammo_available();
    // The value 2 is used up by this call: it becomes 1 when empty and 0 otherwise. On the way, a
    // drum with nothing loaded may ask for state 9 if the record reloads by itself.
    if (m_first_empty_click == 2) {
        if (ammo_loaded() == 0 && owner().get() && firearm_record().auto_reload && ammo_available())
            target_state(9);
        m_first_empty_click = empty ? 1 : 0;
    }
    const u32 size = magazine_size();
    // Marks the chamber as spent before the position moves on; afterwards the index would name the
    // next chamber.
    if (!empty && drum_position < size)
        bullet_visibility(drum_position, true, true);
    // Wraps at the drum's size: with six chambers 2 becomes 3 and 5 becomes 0. The comparison also
    // brings back a position beyond a smaller drum, and a size of zero gives 0. An empty drum
    // turns too, since the return comes after.
    drum_position = size == 0 || u32(drum_position) + 1 >= size ? 0 : u8(drum_position + 1);
    if (empty)
        return;
    if (in(revolver_data::aimed_fire))
        do_state_switch(3, 1);
    shot_request = true;
    fire_start();
    // Clears the time set by the pull before state_fire() runs. A caller that wants a delay must
    // set it after this method returns.
    shot_timer = 0;
    state_fire(0);
    fire_end();
}

void weapon_revolver::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const str_shared& event_fire = revolver_record().event_fire;
    // An empty event name matches no tag, so everything goes to the base and the view model's
    // motion fires nothing.
    if (!event_fire.size() || tag.name != event_fire) {
        weapon_magazined::on_event(tag, time, late);
        return;
    }
    const u8 state = current_state();
    // In these states the tag is swallowed: the drum does not turn, no shot follows and the base
    // is not told.
    if (state != 9 && state != 16 && state != 18 && state != 43 && state != 49)
        fire();
}

void weapon_revolver::on_animation_end(const str_shared& name, s32 tag)
{
    // States 68 and 4 are finished here without the base. The end of state 4 passes flag 0 to the
    // switch only when m_first_empty_click is 1.
    if (in(revolver_data::lh_in_fire)) {
        left_hand_end();
    } else if (in(4)) {
        do_state_switch(0, m_first_empty_click != 1);
        hud_on_aiming(0);
    } else {
        weapon_magazined::on_animation_end(name, tag);
    }
}

void weapon_revolver::update_state(u32 dt)
{
    weapon_magazined::update_state(dt);
    // These two left-hand states count the timer down here, in seconds: a step of 16 ms takes off
    // 0.016. It stops at zero.
    if (in(37) || in(39)) {
        shot_timer -= float(dt) / 1000.0f;
        if (shot_timer < 0)
            shot_timer = 0;
    }
}

void weapon_revolver::reload()
{
    if (is_reloading())
        return;
    if (try_reload()) {
        // A new load starts from chamber 0, the same end from which sync_shells() fills its mask.
        drum_position = 0;
        cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr;
        // Chosen after try_reload(), so a state it has entered decides the set. The set's first
        // motion is then played on the clip part, at the view's speed factor.
        const chud_item_container::motions_t* set = select_anim(current_state());
        if (view && set && set->motion_count) {
            uskeleton::skeleton* skeleton = view->hud_model ? view->hud_model->control() : nullptr;
            animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
            if (player && player->can_play_motion() && set->motions[0] != static_params::none)
                if (uskeleton::blend* started = player->play_motion(1, firearm_record().bone_part_clip, set->motions[0],
                                                                    serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f)) {
                    started->flags |= 0x10;
                    started->speed *= view->force_anim_speed();
                }
        }
    }
    // Cleared even when try_reload() refuses, but not when a reload was already running.
    m_first_empty_click = 0;
}

void weapon_revolver::on_shot(int flag, int silent)
{
    // Without a hud item the base handles the shot. With one, the steps below replace the base,
    // and a silent shot does nothing at all.
    if (!hud_item()) {
        weapon_magazined::on_shot(flag, silent);
        return;
    }
    if (silent)
        return;
    on_play_snd_shoot(flag, 0, 1);
    play_anim_shoot();
    refresh_fire_deps(1);
    show_shot();
    cweapon_magazined_hud_item::on_shot_make(*this);
}

// ---- the drum ----------------------------------------------------------------------------------

void weapon_revolver::sync_shells(u32 loaded)
{
    // One bit for each filled chamber from 0 up: three cartridges give binary 111. Shots do not
    // clear bits, which is how a fired chamber can still be told from an unfilled one.
    shells = revolver_data::chamber_mask(loaded);
}

void weapon_revolver::fake_reload()
{
    const u32 n = reload_magazine(whole_drum, 1, 0);
    sync_shells(n);
    show_cartridges(n, shells);
}

void weapon_revolver::show_cartridges(u32 count, u32 mask)
{
    // A chamber in the mask at or above `count` shows a case. After fake_reload() both come from
    // the same number, so no cases appear.
    for (u32 i = 0; i < revolver_data::chambers; ++i)
        bullet_visibility(i, (mask >> i) & 1, i >= count);
}

// Prefers the view model and falls back to the world model. The pointer stays owned by whichever
// holds it, so it should not be kept.
urender::model* weapon_revolver::drum_model() const
{
    const chud_item* view = hud_item();
    return view && view->hud_model ? view->hud_model.get() : model.get();
}

void weapon_revolver::bullet_visibility(u32 chamber, bool filled, bool spent)
{
    // Only six chambers have bones.
    if (chamber >= revolver_data::chambers)
        return;
    urender::model* on = drum_model();
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    if (!skeleton)
        return;
    const static_params& r = revolver_record();
    // A chamber shows one of three things: the cartridge when filled and not spent, the case when
    // filled and spent, or neither when not filled. A missing bone is skipped.
    if (r.patrons[chamber] != static_params::none)
        skeleton->bone_visible(r.patrons[chamber], filled && !spent ? 1 : 0, 1);
    if (r.gilzas[chamber] != static_params::none)
        skeleton->bone_visible(r.gilzas[chamber], filled && spent ? 1 : 0, 1);
}

void weapon_revolver::play_on_drum(u16 part, u16 motion) const
{
    if (motion == static_params::none)
        return;
    urender::model* on = drum_model();
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    if (player && player->can_play_motion())
        (void)player->play_motion(1, part, motion, serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f);
}

void weapon_revolver::update_on_rotate_anim(u32 position)
{
    update_on_idle_anim(position + 1);
    play_on_drum(revolver_record().bone_part_boyek, revolver_record().anim_attack_boyek);
}

void weapon_revolver::update_on_idle_anim(u32 n)
{
    // A full count is the same pose as none: in a drum of six, 6 gives pose 0 and 3 gives pose 3.
    const u32 pose = n == magazine_size() ? 0 : n;
    // Chambers from 6 on have no pose.
    if (pose < revolver_data::chambers)
        play_on_drum(firearm_record().bone_part_clip, revolver_record().drum_poses[pose]);
}

void weapon_revolver::update_on_idle_boyek()
{
    play_on_drum(revolver_record().bone_part_boyek, revolver_record().anim_idle_boyek);
}

void weapon_revolver::update_on_show_anim(u32 count)
{
    const u32 size = magazine_size();
    // With shells at binary 111111 and a count of 4, chambers 0 to 3 show cartridges and 4 and 5
    // show cases.
    for (u32 i = 0; i < size && i < revolver_data::chambers; ++i)
        bullet_visibility(i, (shells >> i) & 1, i >= count);
    update_on_idle_anim(count);
    update_on_idle_boyek();
}

void weapon_revolver::unlim_ammo_update() { update_on_show_anim(ammo_loaded()); }

bool weapon_revolver::activate()
{
    // Brings chambers, drum pose and hammer up to date before the base activates the weapon.
    update_on_show_anim(ammo_loaded());
    return weapon_magazined::activate();
}

void weapon_revolver::load_dynamic(u_archive& in, u16 version)
{
    weapon_magazined::load_dynamic(in, version);
    // Needs the loaded count, so it follows the base. The mask is rebuilt from that count alone:
    // chambers above it come back empty, not with cases.
    sync_shells(ammo_loaded());
}
