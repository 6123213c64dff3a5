// A magazine firearm's shot as its holder sees it: the shot gesture of the
// state over the state's motion (aimed, one-handed or plain, weighted by
// the record and the attachments), the shot camera track chosen by the
// holder's crouch, the aim and the shot's place in the burst, and the
// view model's own step last.

#include "game/name_tables.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/magazined/cweapon_magazined_hud_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/icamera_track.h"

// Without a view model only update_on_shoot_anim hears of the shot. With one, the state picks the
// gesture and camera track, and on_hud_shoot runs last on every such path. on_hud_shoot makes the
// same update_on_shoot_anim call itself, so a shot must not make it here as well.
void weapon_magazined::play_anim_shoot()
{
    const u32 loaded = available_ammo_count(false, 0);
    cweapon_magazined_hud_item* view = firearm_view();
    if (!view) {
        update_on_shoot_anim(loaded);
        return;
    }
    const u8 state = current_state();
    // State 33 takes its camera track straight from state2_track and never looks at the burst
    // records. States 2 and 4 get neither gesture nor track, yet still reach on_hud_shoot.
    if (state == 33) {
        play_tube_shot(state2_anim_str(33));
        (void)play_camera_track(*view, state2_track(33), true, 1, 0.0f, -1.0f, -1.0f);
    } else if (state != 2 && state != 4) {
        // The aim is tested before the state, so an aimed shot in state 36, 38 or 40 plays the
        // aimed gesture on the ordinary shot channel, not the one-handed gesture.
        play_track_shot();
        if (is_aimed())
            play_aim_shot();
        else if (state == 36 || state == 38 || state == 40)
            play_gc_shot();
        else
            play_shot();
    }
    on_hud_shoot();
}

void weapon_magazined::on_hud_shoot()
{
    // State 33 moves only the bolt and returns early: neither update_on_shoot_anim nor the view's
    // on_shoot is called from here for such a shot.
    if (current_state() == 33) {
        play_bolt_motion(&magazined_hud_static_params::anim_bolt_shoot, false);
        return;
    }
    const u32 loaded = available_ammo_count(false, 0);
    update_on_shoot_anim(loaded);
    if (cweapon_magazined_hud_item* view = firearm_view())
        view->on_shoot(loaded, -1.0f);
}

void weapon_magazined::play_shot()
{
    // The left hand's shot (56) plays the motions of its fire state.
    const u8 state = current_state() == 56 ? 38 : current_state();
    // A state without a motion set plays no gesture; the rest of the shot goes on.
    if (const motions_t* set = state2_anim(state))
        (void)hud_anim_add_gesture(*set, shot_channel, select_shot_weight());
}

// Unlike play_shot, this looks up the current state as it is, so state 56 needs a set of its own
// to show an aimed gesture.
void weapon_magazined::play_aim_shot()
{
    if (const motions_t* set = state2_anim(current_state()))
        (void)hud_anim_add_gesture(*set, shot_channel, select_aim_shot_weight());
}

// The weight is fixed at 1, so neither the record nor an attachment changes this gesture.
void weapon_magazined::play_gc_shot()
{
    if (const motions_t* set = state2_anim(current_state()))
        (void)hud_anim_add_gesture(*set, gc_shot_channel, 1.0f);
}

void weapon_magazined::play_tube_shot(const str_shared& name)
{
    (void)hud_anim_add_gesture(name, shot_channel, 1.0f);
}

// The first activated attachment that has camera tracks replaces the weapon's list entirely; the
// lists are never merged. An attachment with an empty list is passed over. The result refers to
// the chosen list itself and may be empty.
const weapon_magazined::attack_tracks& weapon_magazined::select_track_shot_info() const
{
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (!item->weapon_data().camera_tracks.empty())
                return item->weapon_data().camera_tracks;
    return weapon_data().camera_tracks;
}

// Sorts the shot into a class and plays the first record that fits it. With num_shot_dispersed at
// 3, shot 1 is class 1, shots 2 and 3 are class 0, and shot 4 onwards is class 2.
void weapon_magazined::play_track_shot()
{
    const attack_tracks& records = select_track_shot_info();
    cweapon_magazined_hud_item* view = records.empty() ? nullptr : firearm_view();
    if (!view)
        return;
    uobject* owner = parent.get();
    // A weapon whose owner is missing or is not a player counts as standing.
    const cplayer* player = owner ? owner->dcast_cplayer() : nullptr;
    const u32 body = player && player->state_crouch() ? 1 : 0;
    const u32 aimed = is_aimed() ? 1 : 0;
    // The first shot of a burst counts as the first even when no shot is
    // dispersed.
    const u32 shot = shot_num == 1 ? 1 : shot_num > weapon_data().num_shot_dispersed ? 2 : 0;
    // In a record 255 matches anything, so a general record placed before a specific one hides it.
    const auto fits = [](u32 wanted, u32 actual) { return wanted == 255 || wanted == actual; };
    for (const shooting_weapon_data::camera_track_shot_info& record : records) {
        if (!fits(record.body, body) || !fits(record.weapon, aimed) || !fits(record.shot, shot))
            continue;
        // The mode argument is 1 from the hip and 2 when aimed. The track is renamed only if one
        // was really started.
        if (icamera_track* track =
                play_camera_tracks(*view, record.track, record.count, false, aimed + 1, 0.0f, select_track_shot_weight()))
            track->name = camera_track()->on_shot;
        // The search ends at the first fitting record even when no track came back from it.
        return;
    }
}

// ---- idles and the left hand ------------------------------------------------------------------

namespace {

using motions_t = chud_item_container::motions_t;
using idle_query = const motions_t* (weapon_item_static_params::*)(u32) const;

// The query is a pointer to one of the attachment record's idle getters, so one walk serves all
// three idles. It is asked with this weapon's key, and an attachment that answers null passes the
// question to the next one.
const motions_t* attached_idle(const weapon_magazined& gun, idle_query query)
{
    for (u32 i = 0; i < gun.installed_count(); ++i)
        if (const weapon_item* item = gun.installed_item(i); item && item->params && item->activated())
            if (const motions_t* set = (item->attachment_params().*query)(gun.static_data_key()))
                return set;
    return nullptr;
}

} // namespace

// The result is a reference and can't be null, so when no attachment has a set the base weapon
// must supply one. The two friend idles below follow the same rule.
const motions_t& weapon_magazined::select_long_idle() const
{
    const motions_t* set = attached_idle(*this, &weapon_item_static_params::long_idle);
    return set ? *set : weapon::select_long_idle();
}

const motions_t& weapon_magazined::select_friend_idle() const
{
    const motions_t* set = attached_idle(*this, &weapon_item_static_params::friend_idle);
    return set ? *set : weapon::select_friend_idle();
}

const motions_t& weapon_magazined::select_idle_friend_run() const
{
    const motions_t* set = attached_idle(*this, &weapon_item_static_params::friend_idle_run);
    return set ? *set : weapon::select_idle_friend_run();
}

// Every activated attachment has a veto here, while the idle selectors above stop at the first one
// that answers.
bool weapon_magazined::can_long_idle()
{
    if (!weapon::can_long_idle())
        return false;
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (!item->attachment_params().can_long_idle(static_data_key()))
                return false;
    return true;
}

const weapon_magazined_static_params::left_hand_record* weapon_magazined::select_left_hand() const
{
    return left_hand_of(left_hand_slot);
}

// Attachments are asked before the weapon's own records, so an attachment can replace the motion
// of a slot that the weapon also defines. A slot found in neither gives null.
const weapon_magazined_static_params::left_hand_record* weapon_magazined::left_hand_of(u32 slot) const
{
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (const auto* record = item->attachment_params().left_hand(static_data_key(), slot))
                return record;
    for (const weapon_magazined_static_params::left_hand_record& record : firearm_record().left_hand_stuff)
        if (record.id == slot)
            return &record;
    return nullptr;
}

void weapon_magazined::play_left_hand()
{
    if (!parent.get())
        return;
    // Without a record for the slot nothing is played, and the current motion is left as it is.
    if (const weapon_magazined_static_params::left_hand_record* record = select_left_hand())
        (void)hud_anim_play(hud_visible(), record->motions, true, -1);
}

void weapon_magazined::wish_gasmask_clear()
{
    // A request made while the weapon is busy is dropped, not kept for later.
    if (is_item_busy())
        return;
    target_state(current_state() == 5 ? 36 : 35);
}
