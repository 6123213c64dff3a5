/*
 * Runs a magazine weapon whose reload can take place without leaving the aim. A reload asked for
 * while aimed only sets target state 11; update_fsm acts on that target once the gun is in 3 or 7,
 * and entering 11 starts the hand motion and the view model's camera track. The view model
 * remembers that track so that the next on_aim can stop it. Separately, shots and dry clicks play
 * a short motion on one bone part of whichever model is shown. The two records load and save the
 * names these steps use.
 */
#include "game/weapons/rifles/weapon_ashot.h"

#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "game/weapons/rifles/rifles.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

constexpr const char* ashot_track_type = "camera_track, str_shared";

} // namespace

// ---- the records -------------------------------------------------------------------------------

void weapon_ashot_static_params::load(u_archive& in, u16 version)
{
    // The base record is read first; the lookups below resolve names against hud_model, which this
    // function does not set itself.
    weapon_magazined_static_params::load(in, version);
    bone_part_boyek = r_part(in, 0, "bone_part_boyek", hud_model);
    chud_item_container::load_motions(anim_aim_reload, in.r_str(0, "anim_aim_reload"), hud_model);
    ashot_attack_empty = r_anim(in, 0, "ashot_attack_empty", hud_model);
}

void weapon_ashot_static_params::save(u_archive& out) const
{
    weapon_magazined_static_params::save(out);
    w_part(out, 0, "bone_part_boyek", "part_id", hud_model, bone_part_boyek);
    // Only the set's name is stored; load finds the motions again from it.
    out.w_str(0, "anim_aim_reload", "stringz", anim_aim_reload.name);
    w_anim(out, 0, "ashot_attack_empty", "animation_str", hud_model, ashot_attack_empty);
}

void weapon_ashot_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    magazined_hud_static_params::load(in, view, version);
    reload_aim_track = archive_fields::r_reference(in, 0, "reload_aim_track", ashot_track_type);
    // An empty name means no track of its own and is not precached.
    if (reload_aim_track.size())
        camera_manager::precache_track(reload_aim_track, false);
}

void weapon_ashot_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    magazined_hud_static_params::save(out, view);
    out.w_str(0, "reload_aim_track", ashot_track_type, reload_aim_track);
}

// ---- the aimed reload --------------------------------------------------------------------------

bool weapon_ashot::is_triggered(int mask, int) const
{
    // The flags come from the record, not from attach_flags(), so the answer follows the default
    // attachments rather than those on this gun now.
    return rifle_data::triggered(mask, firearm_record().attach_flags, rifle_data::t_ashot, rifle_data::t_ashot_silencer);
}

void weapon_ashot::target_reload(bool modifier)
{
    if (!is_aimed()) {
        weapon_magazined::target_reload(modifier);
        return;
    }
    // Only the target changes here and modifier is dropped; update_fsm starts the reload later,
    // when the state allows it.
    target_state(aimed_reload_state);
}

void weapon_ashot::state_reload()
{
    if (is_aimed())
        switch_to(aimed_reload_state);
    else
        weapon_magazined::state_reload();
}

void weapon_ashot::update_fsm()
{
    // Tested before the base machine, and returning keeps the base from handling target 11 in
    // these two states. From any other state the base still runs and the target waits.
    if (target_state() == aimed_reload_state && (in(3) || in(7))) {
        reload();
        return;
    }
    weapon_magazined::update_fsm();
}

void weapon_ashot::do_state_switch(u8 state, int flag)
{
    // Read before the base call, which changes the state. For example, 4 to 0 with 0 loaded
    // clicks, while 4 to 0 with 1 loaded does not; after the switch, the 4 could no longer be
    // seen.
    const u8 from = current_state();
    weapon_magazined::do_state_switch(state, flag);
    if (state == aimed_reload_state)
        switch2_aim_reload();
    else if (state == 0 && from == 4 && ammo_loaded() == 0)
        on_empty_click();
}

void weapon_ashot::switch2_aim_reload()
{
    // current_state() is used for the choice, so the base switch to 11 must already have run;
    // do_state_switch keeps that order.
    if (const motions_t* set = select_anim(current_state()))
        (void)hud_anim_play(hud_visible(), *set, true, s32(0xFFFFFFFF));
    cweapon_magazined_hud_item* view = firearm_view();
    // The registry pairs the gun with its own view model.
    if (view)
        static_cast<weapon_ashot_hud_item*>(view)->on_aim_reload(select_track(0xFFFFFFFF));
}

const chud_item_container::motions_t* weapon_ashot::state2_anim(u8 state) const
{
    // The base's set wins when it has motions. The record's set stands in only for state 11, when
    // the base gives null or a set with a count of 0.
    const motions_t* set = weapon_magazined::state2_anim(state);
    if ((!set || set->count == 0) && state == aimed_reload_state)
        return &ashot_record().anim_aim_reload;
    return set;
}

void weapon_ashot::switch_state_idle(int flag)
{
    if (in(aimed_reload_state))
        switch_aim_reload2_idle(flag, -1.0f);
    else
        weapon_magazined::switch_state_idle(flag);
}

void weapon_ashot::switch2_reload()
{
    play_sound(8, firearm_record().snd_reload_ai_type, 0, 1, "magazined::reload", 0);
    hud_anim_remove_gestures(17, 2.0f);
    play_anim_reload();
}

// ---- the firing pin ----------------------------------------------------------------------------

void weapon_ashot::play_shot()
{
    weapon_magazined::play_shot();
    play_firing_pin();
}

void weapon_ashot::empty_event()
{
    weapon_magazined::empty_event();
    hud_anim_remove_gestures(17, 2.0f);
    play_firing_pin();
}

void weapon_ashot::play_firing_pin()
{
    // Without a view model the world model is used. The part and motion ids were resolved against
    // hud_model, so this relies on both skeletons sharing them.
    chud_item* view = create_hud_item(0);
    urender::model* on = view && view->hud_model ? view->hud_model.get() : model.get();
    (void)play_part_motion(on, ashot_record().bone_part_boyek, ashot_record().ashot_attack_empty);
}

// ---- shows and ends ----------------------------------------------------------------------------

void weapon_ashot::on_animation_end(const str_shared& name, s32 tag)
{
    // The particles stop on tag 13 whatever the state, and the base still receives the end.
    if (tag == 13)
        stop_flame_particles();
    weapon_magazined::on_animation_end(name, tag);
}

void weapon_ashot::update_on_show_anim(u32 loaded)
{
    weapon_magazined::update_on_show_anim(loaded);
    update_optika_visibility(int(attach_flags() & rifle_data::scope_flag));
}

void weapon_ashot::update_optika()
{
    static const str_shared optika("optika");
    // The parameter follows the record's default flags, while the visibility below follows the
    // gun's current attach_flags().
    hud_anim_param(optika, (firearm_record().attach_flags & rifle_data::scope_flag) != 0 ? 1.0f : 0.0f);
    update_optika_visibility(int(attach_flags() & rifle_data::scope_flag));
}

// ---- the view model ----------------------------------------------------------------------------

void weapon_ashot_hud_item::on_aim()
{
    // The name is cleared once stopped, so a later on_aim does not stop the same track again.
    if (aim_reload_track.size()) {
        stop_camera_track(*this, aim_reload_track);
        aim_reload_track = str_shared();
    }
    cweapon_magazined_hud_item::on_aim();
}

void weapon_ashot_hud_item::on_aim_reload(const str_shared& track)
{
    stop_camera_tracks(*this, group_aim);
    const str_shared& name = track.size() ? track : ashot_params().reload_aim_track;
    // The name is kept only if the track really started; otherwise on_aim would have nothing of
    // this reload to stop.
    if (name.size() && play_camera_track(*this, name, false, group_reload, 0.0f, -1.0f, -1.0f))
        aim_reload_track = name;
}
