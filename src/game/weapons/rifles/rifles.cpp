/*
 * Implements what sets each rifle apart from the common 5.45 one: trigger bits, attachment points,
 * clip poses, leaning and the padonag's bolt. Most overrides call the base and add a step before
 * or after it. The padonag's bolt ties several methods together through lock_empty: a motion tag
 * sets it on an empty magazine, the next reload request then asks for state 49 instead of the
 * ordinary reload, and entering that reload clears it. Records and view-model parameters are read
 * and written in matching order.
 */
#include "game/weapons/rifles/rifles.h"

#include "animation/motion/time_tag.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "game/weapons/magazined/single_shot.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/camera_manager.h"

using namespace rifle_data;

// For ak74 the plain bit is 8 and the silenced one 9: a mask of 0x200 answers true with the
// default silencer and false without it.
bool rifle_data::triggered(int mask, u64 default_attaches, u32 plain, u32 silenced)
{
    // The no_silencer test comes first so that its value, 0xFFFFFFFF, is never used as a shift
    // count.
    const u32 bit = silenced != no_silencer && (default_attaches & silencer_flag) ? silenced : plain;
    return (u32(mask) >> bit) & 1;
}

// ---- the scoped three -------------------------------------------------------------------------

void weapon_scoped_5_45::on_hud_item_init()
{
    weapon_5_45::on_hud_item_init();
    static const str_shared optika("optika");
    hud_anim_param(optika, (firearm_record().attach_flags & scope_flag) != 0 ? 1.0f : 0.0f);
}

void weapon_scoped_5_45::update_on_show_anim(u32 loaded)
{
    weapon_5_45::update_on_show_anim(loaded);
    // This follows the fitted attachments, while the "optika" parameter follows the record's
    // defaults, so the two can differ on one weapon.
    update_optika_visibility(int(attach_flags() & scope_flag));
}

bool weapon_2012::is_triggered(int mask, int) const
{
    return triggered(mask, firearm_record().attach_flags, t_2012, t_2012_silencer);
}

u32 weapon_2012::reload_magazine(u32 count, int view, int dry)
{
    const u32 loaded = weapon_5_45::reload_magazine(count, view, dry);
    if (dry)
        update_oboyma_anim(loaded);
    return loaded;
}

// ---- ak74 -------------------------------------------------------------------------------------

void weapon_ak74_static_params::load(u_archive& in, u16 version)
{
    weapon_5_45_static_params::load(in, version);
    mask_clear = in.r_str(0, "mask_clear");
}

void weapon_ak74_static_params::save(u_archive& out) const
{
    weapon_5_45_static_params::save(out);
    out.w_str(0, "mask_clear", "stringz", mask_clear);
}

bool weapon_ak74::is_triggered(int mask, int) const
{
    return triggered(mask, firearm_record().attach_flags, t_ak74, t_ak74_silencer);
}

void weapon_ak74::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    weapon_5_45::on_event(tag, time, late);
    const str_shared& wipe = ak74_record().mask_clear;
    // An empty mask_clear turns the wipe off; without the size test a tag with an empty name would
    // match it. A holder that is no player is passed over.
    if (wipe.size() && tag.name == wipe)
        if (cplayer* player = owner_player())
            player->clear_mask();
}

// A busy item keeps both its old side and its old target, so the two stay in step.
void weapon_ak74::lean_to(u8 side, u8 state)
{
    if (is_item_busy())
        return;
    lean_side = side;
    target_state(state);
}

void weapon_ak74::to_idle_from_lean()
{
    // Leaving is accepted only from the two resting lean states; in any other, lean_fire_state
    // included, the call changes nothing.
    if (!in(lean_idle_state) && !in(lean_attack_state))
        return;
    target_state(0);
    input_state(0, false);
    do_state_switch(0, 1);
}

void weapon_ak74::update_on_show_anim(u32 loaded)
{
    weapon_scoped_5_45::update_on_show_anim(loaded);
    update_laser_visibility(int((attach_flags() & laser_flag) != 0));
}

u32 weapon_ak74::reload_magazine(u32 count, int view, int dry)
{
    const u32 loaded = weapon_5_45::reload_magazine(count, view, dry);
    if (dry && !in_tube_mode())
        update_oboyma_anim(loaded);
    return loaded;
}

// ---- padonag ----------------------------------------------------------------------------------

void weapon_padonag_static_params::load(u_archive& in, u16 version)
{
    weapon_5_45_static_params::load(in, version);
    lock_return = in.r_str(0, "lock_return");
    // The motion set is built from its name and hud_model, which is why save writes only the name.
    chud_item_container::load_motions(padonag_reload_empty, in.r_str(0, "anim_reload_empty"), hud_model);
}

void weapon_padonag_static_params::save(u_archive& out) const
{
    weapon_5_45_static_params::save(out);
    out.w_str(0, "lock_return", "stringz", lock_return);
    out.w_str(0, "anim_reload_empty", "stringz", padonag_reload_empty.name);
}

bool weapon_padonag::is_triggered(int mask, int) const
{
    return triggered(mask, firearm_record().attach_flags, t_padonag, t_padonag_silencer);
}

void weapon_padonag::action_fire_start(bool quiet)
{
    if (autofire()) {
        weapon_5_45::action_fire_start(quiet);
        return;
    }
    if (quiet)
        return;
    one_shot_check();
    const u8 s = current_state();
    // The left-hand states 37 and 38 win over aiming. The mask drops bit 7 of the input, so 0x83
    // counts as 3 too, and an aim that is asked for but not yet reached already gives the aimed
    // shot.
    input_state(s == 37 || s == 38 ? 41 : is_aimed() || (input_state() & 0x7F) == 3 ? 8 : 6, false);
}

void weapon_padonag::action_fire_end(bool friend_idle, bool quiet)
{
    if (autofire()) {
        weapon_5_45::action_fire_end(friend_idle, quiet);
        return;
    }
    if (quiet)
        return;
    // Undoes the request of the fire key: the hip shot 6 falls back to 0, the aimed 8 to 3 and 38
    // to 37, so releasing the key does not drop the aim. Other inputs are left to the rifle.
    switch (input_state() & 0x7F) {
    case 6: input_state(0, false); break;
    case 8: input_state(3, false); break;
    case 38: input_state(37, false); break;
    default: weapon_5_45::action_fire_end(friend_idle, false); break;
    }
}

void weapon_padonag::stop_shooting()
{
    // With autofire the single-shot release is not even tried. Without it, the rifle's own stop
    // runs only when release_single_shot returns false.
    if (autofire() || !release_single_shot(*this))
        weapon_5_45::stop_shooting();
}

void weapon_padonag::state_fire(float dt_s)
{
    weapon_5_45::state_fire(dt_s);
    if (!autofire() && !has_view_model())
        do_state_switch(0, 1);
}

void weapon_padonag::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const str_shared& lock = padonag_record().lock_return;
    // The tag is consumed here and does not reach the rifle's handler. A record with an empty
    // lock_return hands on every tag.
    if (lock.size() && tag.name == lock)
        lock_out();
    else
        weapon_5_45::on_event(tag, time, late);
}

// On an empty magazine the bolt motion is not played and lock_empty is set, which turns the next
// target_reload into the empty reload. Without a view model it returns before the flag, so such a
// weapon keeps its ordinary reload.
void weapon_padonag::lock_out()
{
    cweapon_magazined_hud_item* view = firearm_view();
    if (!view)
        return;
    if (ammo_loaded() == 0) {
        lock_empty = true;
        return;
    }
    // The registry pairs the padonag with its own view model.
    auto* padonag_view = static_cast<weapon_padonag_hud_item*>(view);
    padonag_view->play_lock(padonag_view->padonag_params().anim_zatvor_out);
}

str_shared weapon_padonag::state2_track(u8 state)
{
    cweapon_magazined_hud_item* view = firearm_view();
    if (!view)
        return str_shared();
    str_shared track = weapon_5_45::state2_track(state);
    // The rifle's own track wins; the view model's one only fills the gap in the two reload
    // states.
    if (track.size() || (state != 9 && state != 49))
        return track;
    return static_cast<weapon_padonag_hud_item*>(view)->padonag_params().reload_empty_track;
}

void weapon_padonag_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    magazined_hud_static_params::load(in, view, version);
    // Parts and motions are kept as numbers found on this view model, so save needs the view as
    // well to write them back.
    bone_part_lock = r_part(in, 0, "bone_part_lock", view);
    anim_zatvor_in = r_anim(in, 0, "anim_zatvor_in", view);
    anim_zatvor_out = r_anim(in, 0, "anim_zatvor_out", view);
    anim_reload_empty = r_anim(in, 0, "anim_reload_empty", view);
    anim_reload = r_anim(in, 0, "anim_reload", view);
    reload_empty_track = in.r_str(0, "reload_empty_track");
    if (reload_empty_track.size())
        camera_manager::precache_track(reload_empty_track, false);
}

void weapon_padonag_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    magazined_hud_static_params::save(out, view);
    w_part(out, 0, "bone_part_lock", "part_id", view, bone_part_lock);
    w_anim(out, 0, "anim_zatvor_in", "animation_str", view, anim_zatvor_in);
    w_anim(out, 0, "anim_zatvor_out", "animation_str", view, anim_zatvor_out);
    w_anim(out, 0, "anim_reload_empty", "animation_str", view, anim_reload_empty);
    w_anim(out, 0, "anim_reload", "animation_str", view, anim_reload);
    out.w_str(0, "reload_empty_track", "stringz", reload_empty_track);
}

void weapon_padonag_hud_item::on_shoot(u32, float)
{
    // padonag_params dereferences params, so a shot before they are set must stop here.
    if (params)
        play_lock(padonag_params().anim_zatvor_in);
}

void weapon_padonag_hud_item::play_lock(u16 motion)
{
    (void)play_part_motion(hud_model.get(), padonag_params().bone_part_lock, motion);
}

void weapon_padonag::target_reload(bool modifier)
{
    if (!lock_empty) {
        weapon_5_45::target_reload(modifier);
        return;
    }
    // State 49 is the empty reload. state_reload switches to it once it has become the target, and
    // state2_anim supplies its motions when the rifle has none.
    input_state(49, modifier);
    update_target_state();
}

void weapon_padonag::state_reload()
{
    if (target_state() == 49)
        do_state_switch(49, 1);
    else
        weapon_5_45::state_reload();
}

void weapon_padonag::switch2_reload_empty()
{
    switch2_reload();
    // Cleared on entering the reload, after switch2_reload has run with the flag still set. A
    // later request then takes the rifle's ordinary path.
    lock_empty = false;
}

u32 weapon_padonag::reload_magazine(u32 count, int view, int dry)
{
    const u32 loaded = weapon_5_45::reload_magazine(count, view, dry);
    if (dry)
        update_oboyma_anim(loaded);
    return loaded;
}

const chud_item_container::motions_t* weapon_padonag::state2_anim(u8 state) const
{
    const motions_t* set = weapon_5_45::state2_anim(state);
    // A missing set and one with no motions are treated alike. For states other than 49 the caller
    // still gets the rifle's result, which may be null or empty.
    if ((!set || set->count == 0) && state == 49)
        return &padonag_record().padonag_reload_empty;
    return set;
}

void weapon_padonag::load_dynamic(u_archive& in, u16 version)
{
    // The locked bolt is not written by save_dynamic, so a value left from before the load must
    // not survive it.
    lock_empty = false;
    weapon_5_45::load_dynamic(in, version);
    const bool fitted = in.r_bool(0, "ad_autofire");
    attachments = fitted ? attachments | autofire_flag : attachments & ~autofire_flag;
}

void weapon_padonag::save_dynamic(u_archive& out)
{
    weapon_5_45::save_dynamic(out);
    out.w_bool(0, "ad_autofire", "bool", autofire());
}

// ---- vsv and saiga ------------------------------------------------------------------------------

bool weapon_vsv::is_triggered(int mask, int) const
{
    return triggered(mask, firearm_record().attach_flags, t_vsv, no_silencer);
}

void weapon_vsv::update_oboyma_visibility(u32 loaded)
{
    weapon_5_45::update_oboyma_visibility(loaded);
    // The pose follows the visibility here as well, so a change of the shown cartridges outside a
    // reload also moves the clip.
    update_oboyma_anim(loaded);
}

u32 weapon_vsv::reload_magazine(u32 count, int view, int dry)
{
    const u32 loaded = weapon_5_45::reload_magazine(count, view, dry);
    update_oboyma_anim(loaded);
    return loaded;
}

bool weapon_saiga::is_triggered(int mask, int) const
{
    // The bit is 23, a mask of 0x800000. With no_silencer the default attachments have no effect
    // on the answer.
    return triggered(mask, firearm_record().attach_flags, t_saiga, no_silencer);
}
