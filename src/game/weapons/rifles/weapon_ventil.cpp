/*
 * Drives a rifle that follows a shot with a bolt cycle instead of returning straight to rest or
 * aim. Pulling the trigger sets input 6 from the hip or 8 when aimed; the shot methods then either
 * raise long_fire_on and play the cycle's motion, or close the shot through end_single_shot. While
 * that flag is up the guards refuse reloads and target changes, until the bolt time tag or the end
 * of the motion lowers it. Two further flags postpone a cycle: aim_lock until the gun has reached
 * state 3, activation_lock until the draw has ended. Motions and tracks are chosen on each use,
 * attachments before the record.
 */
#include "game/weapons/rifles/weapon_ventil.h"

#include "animation/motion/time_tag.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "game/name_tables.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/rifles/rifles.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

constexpr const char* ventil_track_type = "camera_track, str_shared";

str_shared read_ventil_track(u_archive& in, const char* key)
{
    // An empty name is returned as it is, without precaching; select_lock_track can then still
    // find a track on an attachment.
    str_shared name = archive_fields::r_reference(in, 0, key, ventil_track_type);
    if (name.size())
        camera_manager::precache_track(name, false);
    return name;
}

} // namespace

// ---- the record --------------------------------------------------------------------------------

void weapon_ventil_static_params::load(u_archive& in, u16 version)
{
    weapon_5_45_static_params::load(in, version);
    chud_item_container::load_motions(anim_lock_shoot, in.r_str(0, "anim_lock_shoot"), hud_model);
    chud_item_container::load_motions(anim_lock_aim_shoot, in.r_str(0, "anim_lock_aim_shoot"), hud_model);
    lock_shoot_track = read_ventil_track(in, "lock_shoot_track");
    lock_aim_shoot_track = read_ventil_track(in, "lock_aim_shoot_track");
    event_fire = in.r_str(0, "event_fire");
    need_lock = in.r_bool(0, "need_lock");
}

void weapon_ventil_static_params::save(u_archive& out) const
{
    weapon_5_45_static_params::save(out);
    // The sets are saved by name, and load resolves their motions again against hud_model.
    out.w_str(0, "anim_lock_shoot", "stringz", anim_lock_shoot.name);
    out.w_str(0, "anim_lock_aim_shoot", "stringz", anim_lock_aim_shoot.name);
    out.w_str(0, "lock_shoot_track", ventil_track_type, lock_shoot_track);
    out.w_str(0, "lock_aim_shoot_track", ventil_track_type, lock_aim_shoot_track);
    out.w_str(0, "event_fire", "stringz", event_fire);
    out.w_bool(0, "need_lock", "bool", need_lock);
}

// ---- the bolt ----------------------------------------------------------------------------------

bool weapon_ventil::bolt_taken_away() const
{
    // One activated attachment with need_lock_shoot false is enough; others that want the cycle
    // cannot bring it back. Empty slots, items without params and items not activated are passed
    // over.
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (!item->attachment_params().need_lock_shoot)
                return true;
    return false;
}

bool weapon_ventil::bolt_needed() const
{
    // With need_lock set and 5 loaded this is true; with 0 loaded it is false, so the shot closes
    // through end_single_shot and starts no cycle.
    return !bolt_taken_away() && ventil_record().need_lock && ammo_loaded() != 0;
}

const chud_item_container::motions_t& weapon_ventil::select_lock_shoot(bool aimed) const
{
    // The lowest installed index with a set for this rifle wins, and a null set lets the search go
    // on. The result refers into an attachment's record or this gun's, so it must not outlive
    // them.
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated()) {
            const weapon_item_static_params& p = item->attachment_params();
            if (const motions_t* set = aimed ? p.lock_aim_shoot(static_data_key()) : p.lock_shoot(static_data_key()))
                return *set;
        }
    return aimed ? ventil_record().anim_lock_aim_shoot : ventil_record().anim_lock_shoot;
}

const str_shared& weapon_ventil::select_lock_track(bool aimed) const
{
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated()) {
            const weapon_item_static_params& p = item->attachment_params();
            const str_shared& track =
                aimed ? p.lock_aim_shoot_track(static_data_key()) : p.lock_shoot_track(static_data_key());
            // Here an empty name, not a null, means that the attachment has no track of its own.
            if (track.size())
                return track;
        }
    return aimed ? ventil_record().lock_aim_shoot_track : ventil_record().lock_shoot_track;
}

bool weapon_ventil::bolt_aimed() const { return in(2) || in(4) || is_aimed(); }

void weapon_ventil::play_lock_track(bool aimed)
{
    // Without a view model no track plays. Hip and aimed cycles carry different flags, and
    // on_aim_end stops both by them.
    if (cweapon_magazined_hud_item* view = firearm_view())
        (void)play_camera_track(*view, select_lock_track(aimed), false, aimed ? aim_track_flag : hip_track_flag, 0.0f,
                                -1.0f, -1.0f);
}

// ---- input and shots ---------------------------------------------------------------------------

void weapon_ventil::action_fire_start(bool quiet)
{
    // The mask drops the top bit of an eight-bit input, so 0x83 compares as 3. An input of 3 turns
    // into the aimed shot, 8.
    if ((input_state() & 0x7F) == 3) {
        input_state(8, quiet);
        one_shot_check();
        // The trigger came while the gun was still on its way to the aim. The shot methods then
        // hold back the cycle's motion, and on_animation_end plays it at state 3.
        if (in(2) && target_state() == 3)
            aim_lock = true;
        return;
    }
    input_state(6, quiet);
    one_shot_check();
}

void weapon_ventil::action_fire_end(bool friend_idle, bool quiet)
{
    // These two states answer the release with 41, whatever the input was.
    if (in(37) || in(38)) {
        one_shot_check();
        input_state(41, false);
        return;
    }
    switch (input_state() & 0x7F) {
    // A release goes back to the input the press started from: 6 to 0, 8 to 3.
    case 6: input_state(0, quiet); break;
    case 8: input_state(3, quiet); break;
    default: weapon_5_45::action_fire_end(friend_idle, quiet); break;
    }
}

void weapon_ventil::end_single_shot(bool update_clip)
{
    // 8 returns to the aim (3), 6 to rest (0); the input's own rest state
    // takes the target first.
    const bool aimed = in(8);
    if (!aimed && !in(6))
        return;
    const u8 rest = aimed ? 3 : 0;
    // The aim wish changed during the shot, for example aimed in 8 with the input already back at
    // 0, so the target is taken from the input before the rest state is considered.
    if ((input_state() & 0x7F) == (aimed ? 0 : 3))
        update_target_state();
    // In 8 with target 8, the target becomes 3 and the switch is left to the state machine. In 8
    // with target 3, the target has already moved on, so state 3 is entered here at once.
    if (target_state() == current_state()) {
        target_state(rest);
        return;
    }
    if (update_clip)
        update_oboyma_visibility(ammo_loaded());
    do_state_switch(rest, 1);
}

void weapon_ventil::play_shot()
{
    weapon_5_45::play_shot();
    // With aim_lock up the motion is withheld but long_fire_on still rises, so the guards hold
    // until on_animation_end deals with the postponed cycle.
    if (bolt_needed()) {
        if (!aim_lock)
            (void)hud_anim_play(hud_visible(), select_lock_shoot(false), true, s32(0xFFFFFFFF));
        long_fire_on = true;
        return;
    }
    end_single_shot(true);
}

void weapon_ventil::play_aim_shot()
{
    weapon_5_45::play_aim_shot();
    if (bolt_needed()) {
        if (!aim_lock)
            (void)hud_anim_play(hud_visible(), select_lock_shoot(true), true, s32(0xFFFFFFFF));
        long_fire_on = true;
        return;
    }
    // Must come before end_single_shot, which would change target 8 to 3 and make this test fail.
    // In other states aim_lock stays up for on_animation_end.
    if (in(8) && target_state() == 8)
        aim_lock = false;
    end_single_shot(false);
}

void weapon_ventil::on_hud_shoot()
{
    // The same conditions as bolt_needed(), turned round: the camera track plays only for shots
    // that get a cycle.
    if (bolt_taken_away() || !ventil_record().need_lock || ammo_loaded() == 0)
        return;
    play_lock_track(bolt_aimed());
}

void weapon_ventil::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const str_shared& fire = ventil_record().event_fire;
    // This tag is used up here and does not reach the base, unlike the bolt tag below.
    if (fire.size() && tag.name == fire) {
        update_on_shoot_anim(available_ammo_count(false, 0));
        return;
    }
    // The size test keeps an unset key from matching a tag that has no name.
    const str_shared& bolt = firearm_record().bolt;
    if (bolt.size() && tag.name == bolt)
        long_fire_on = false;
    weapon_5_45::on_event(tag, time, late);
}

void weapon_ventil::on_animation_end(const str_shared& name, s32 tag)
{
    // The base goes first, so the cases below see the state it leaves behind, which need not be
    // the one the motion was played in.
    weapon_5_45::on_animation_end(name, tag);
    switch (current_state()) {
    case 0:
        // Either the draw has ended with a cycle owed, or a shot's cycle was still open. Both
        // flags are cleared afterwards, so when bolt_state returns to 0 the cycle is not entered a
        // second time.
        if (activation_lock || (long_fire_on && ammo_loaded() != 0)) {
            // Without a view model there is no motion whose end could leave bolt_state, so the
            // cycle is skipped and only the flags are cleared.
            if (firearm_view()) {
                play_lock_track(bolt_aimed());
                (void)hud_anim_play(hud_visible(), select_lock_shoot(false), true, s32(0xFFFFFFFF));
                do_state_switch(bolt_state, 1);
            }
            long_fire_on = false;
            activation_lock = false;
        }
        if (ammo_loaded() == 0)
            long_fire_on = false;
        aim_lock = false;
        break;
    case bolt_state: do_state_switch(0, 1); break;
    case 3:
        // Plays the cycle postponed while aiming in, if a cartridge is left, and sets target 3 to
        // keep the gun aimed.
        if (aim_lock) {
            if (ammo_loaded() != 0)
                (void)hud_anim_play(hud_visible(), select_lock_shoot(true), true, s32(0xFFFFFFFF));
            long_fire_on = false;
            aim_lock = false;
            target_state(3);
        }
        // With a held aim key the aim may have been released during the cycle, when
        // can_update_target refused changes; the target catches up here.
        if (!need_aim_toggle() && (input_state() & 0x7F) == 0 && !long_fire())
            update_target_state();
        break;
    case 6:
    case 8:
        // The end of the shot motion closes the cycle even if no bolt tag arrived.
        end_single_shot(false);
        long_fire_on = false;
        aim_lock = false;
        break;
    default: break;
    }
}

bool weapon_ventil::activate()
{
    // Worked out before the base activates. With barrel at 0 and 10 cartridges available it is
    // true; with barrel at 1, or a gun that holds none in the barrel, it is false.
    activation_lock = max_bullets_in_burrel() != 0 && barrel == 0 && available_ammo_count(false, 0) != 0;
    return weapon_5_45::activate();
}

// ---- guards ------------------------------------------------------------------------------------

bool weapon_ventil::can_update_target() const { return !target_in({9, 11, 34, 49, 54}) && !long_fire(); }

// bolt_state needs its own test because long_fire_on is already cleared when on_animation_end has
// entered it.
bool weapon_ventil::can_switch_state() const { return weapon_5_45::can_switch_state() && !in(bolt_state); }

bool weapon_ventil::can_reloading() const { return weapon_5_45::can_reloading() && !long_fire(); }

void weapon_ventil::target_reload(bool modifier)
{
    // The input counts, not the current state, so a reload is ignored as soon as the aim is wished
    // for.
    const u8 input = input_state() & 0x7F;
    if (input == 3 || input == 7 || input == 8)
        return;
    weapon_5_45::target_reload(modifier);
}

void weapon_ventil::do_hack_state(u8 state)
{
    // The request is dropped while a cycle runs in 6 or 8 with magazine at 0, which leaves the way
    // out to on_animation_end.
    if (magazine == 0 && long_fire() && (in(6) || in(8)))
        return;
    weapon_5_45::do_hack_state(state);
}

void weapon_ventil::stop_shooting()
{
    // With a view model the end of the motion finishes a shot, so a stop in 6, 8 or 41 is ignored.
    // Without one the flag and the target are reset below: 6 to 0, 8 to 3.
    if (firearm_view()) {
        if (!in(6) && !in(8) && !in(41))
            weapon::stop_shooting();
        return;
    }
    long_fire_on = false;
    if (target_state() == 6)
        target_state(0);
    else if (target_state() == 8)
        target_state(3);
    weapon::stop_shooting();
}

void weapon_ventil::switch2_LH()
{
    // A second request while the long idle plays ends it, going to 1 for a friend idle and to 0
    // otherwise.
    if (!long_idle_playing) {
        weapon_5_45::switch2_LH();
        return;
    }
    do_state_switch(is_friend_idle() ? 1 : 0, 1);
    stop_anim_long_idle();
}

void weapon_ventil::sniper_reload()
{
    // Goes through target_reload, so its refusal for inputs 3, 7 and 8 applies here too.
    if (activation_flag && can_auto_reload())
        target_reload(false);
}

u32 weapon_ventil::reload_magazine(u32 count, int view, int dry)
{
    const u32 loaded = weapon_5_45::reload_magazine(count, view, dry);
    // A dry call only poses the clip for the count the base returned; a real reload also closes
    // any open cycle.
    if (dry)
        update_oboyma_anim(loaded);
    else
        long_fire_on = false;
    return loaded;
}

void weapon_ventil::on_shell_drop(const _vector& pos)
{
    if (params && params->info.class_id == CLSID_WEAPON_VYHLOP)
        weapon_5_45::on_shell_drop(pos);
}

bool weapon_ventil::is_triggered(int mask, int) const
{
    return rifle_data::triggered(mask, firearm_record().attach_flags, rifle_data::t_ventil, rifle_data::no_silencer);
}

// ---- data --------------------------------------------------------------------------------------

void weapon_ventil::unload_dynamic()
{
    long_fire_on = false;
    weapon_5_45::unload_dynamic();
}

void weapon_ventil::load_dynamic(u_archive& in, u16 version)
{
    // Not stored in the archive, so it is reset before the base reads its data.
    long_fire_on = false;
    weapon_5_45::load_dynamic(in, version);
    const bool fitted = in.r_bool(0, "ad_flashhider");
    // The bit is set or cleared outright, so whatever the base load left in it does not survive.
    attachments = fitted ? attachments | flashhider_flag : attachments & ~flashhider_flag;
}

void weapon_ventil::save_dynamic(u_archive& out)
{
    weapon_5_45::save_dynamic(out);
    out.w_bool(0, "ad_flashhider", "bool", (attach_flags() & flashhider_flag) != 0);
}

// ---- the view model ----------------------------------------------------------------------------

void weapon_ventil_hud_item::on_aim_end(const str_shared& track_in, const str_shared& track_out, float falloff)
{
    // Only the two cycle tracks receive the falloff; the shot's track is stopped without it.
    stop_camera_track(*this, camera_track()->on_shot);
    stop_camera_tracks(*this, weapon_ventil::hip_track_flag | weapon_ventil::aim_track_flag, falloff);
    cweapon_5_45_hud_item::on_aim_end(track_in, track_out, falloff);
}
