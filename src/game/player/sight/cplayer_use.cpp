// The player's use of the nearest item: selection, the begin and end of a
// use, which of the object's use operations is called, and the ring of the
// objects used last; the jump and landing camera tracks and the difficulty's
// loot factors that items ask the player for.

#include "game/player/sight/cplayer_use.h"

#include <algorithm>
#include <cmath>

#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/player/cplayer_movement.h"
#include "game/player/player_settings.h"
#include "game/player/player_static_params.h"
#include "game/player/sight/cplayer_pickup.h"
#include "network/net_core.h"
#include "game/weapons/weapon.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/magazined/weapon_magazined_params.h"
#include "objects/base/cplayer.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/iinventory_item.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

bool use_alive(const uobject* object) { return object && object->is_alive(); }

// An inventory item whose slot is secondary (1) or one of the primary ones
// (2, 16).
bool in_weapon_slot(uobject* object)
{
    // A null object leaves item null, and the test of item on the return line then stops before
    // object is dereferenced. An object without an inventory interface counts as slot 0 and fails
    // the same way.
    const iinventory_item* item = object ? object->dcast_iinventory_item() : nullptr;
    const u32 slot = item ? item->inventory_slot() : 0;
    return item && object->dcast_inventory_item() && (slot == 1 || slot == 2 || slot == 16);
}

// The selected and unselected notices depend on this, so a player the level does not currently
// control sends neither.
bool use_controller(const cplayer& player) { return g_level && g_level->controlled_entity() == &player; }

chudmanager* use_hud()
{
    return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
}

timer_queue& use_timers() { return engine.timing().queue(); }

weapon* held_weapon(const cplayer& player)
{
    const inventory* items = player.player_inventory();
    return items ? items->active_weapon(0) : nullptr;
}

// Empty hands count as not aiming, so they do not hold back a use.
bool aims(const cplayer& player)
{
    const weapon* held = held_weapon(player);
    return held && held->is_aimed();
}

const cplayer::static_params::balance_set_rec* difficulty_balance(const cplayer* player)
{
    // Null covers a missing player, a missing record and an empty list of sets. The empty list is
    // ruled out before balance_set is asked for one, and the loot functions turn null into the
    // neutral value.
    const cplayer::static_params* record = player ? player->player_params() : nullptr;
    if (!record || record->balance_sets.empty())
        return nullptr;
    return &record->balance_set(player->difficulty_id());
}

} // namespace

// ---- the use keys ---------------------------------------------------------------------------------

void cplayer::start_using(int rui, int hui)
{
    // Nothing begins while the inventory is busy, a ladder is held or uses are blocked. The rui
    // request survives only for an item in a weapon slot; with anything else, or with no item at
    // all, it becomes 0. on_use_begin is still called without an item, because the addon timer and
    // the call-out do not need one.
    const inventory* items = player_inventory();
    if ((items && items->busy(1, 1)) || ladder.get() || use_blocked)
        return;
    uobject* item = nearest_item.get();
    if (use_alive(item) && in_weapon_slot(item))
        on_use_begin(rui, hui);
    else
        on_use_begin(0, hui);
}

void cplayer::on_use_begin(int use, int take_with_addon)
{
    // Selection comes first, so the item is told of it even if a check below then refuses the use.
    // The matching unselect comes from on_use_end or finish_using.
    on_use_selected(0);
    bool addon_timer = false;
    if (weapon* held = held_weapon(*this); held && take_with_addon)
        if (weapon_magazined* magazined = held->dcast_weapon_magazined()) {
            // The addon is activated only if the key stays down for the interval: finish_using and
            // on_use_end remove the timer through an equal callback. The timer is queued before
            // the item is looked at, so it also runs when nothing is in front.
            use_timers().add(player_callback<&cplayer::activate_addon>(*this),
                         engine.timing().engine_time() + magazined->firearm_record().activate_addon_interval);
            addon_timer = true;
        }
    uobject* item = nearest_item.get();
    if (!use_alive(item)) {
        // A network game's use without an object is a call-out.
        if (engine.network_mode != 0 && !addon_timer)
            send_use_info();
        return;
    }
    // A use already under way must end before another begins, and aiming holds off the use of
    // objects altogether.
    if ((flags1 & player_flags1::use_in_progress) || aims(*this))
        return;
    // can_be_taken answers twice: the return value says whether the item may be taken, and a
    // reason other than 0 marks it as useless to this player. The reason is looked at first and
    // wins over the return value.
    int reason = 0;
    const bool accepted = item->can_be_taken(this, 1, reason, 0, 0);
    if (reason != 0) {
        if (chudmanager* hud = use_hud())
            hud->play_useless_item_sound();
        item->show_useless_item();
        // The flag is set although no use was sent to the item. It keeps further calls from
        // repeating the sound and the notice until finish_using clears it.
        flags1 |= player_flags1::use_in_progress;
        nearest_item.reset();
        return;
    }
    // An object still in the ring is refused like one that cannot be taken. The flag is cleared
    // here, so a later call may begin at once with another item.
    if (!accepted || already_used(item)) {
        nearest_item.reset();
        flags1 &= u8(~player_flags1::use_in_progress);
        return;
    }
    // The entry is written before the index moves on, and the index wraps, so a new use overwrites
    // the oldest entry. An object can be begun again once used_ring_size later uses have pushed it
    // out.
    used_ring[used_next] = nearest_item;
    used_next = u8((used_next + 1) % used_ring_size);
    const object_ref user(static_cast<uobject*>(this));
    // Exactly one of the three calls is made. The take request wins over use: start_using(1, 1) on
    // a weapon slot item ends in net_use_alt, start_using(1, 0) in net_use_use and start_using(0,
    // 0) in net_use_begin.
    if (take_with_addon || addon_timer)
        item->net_use_alt(user);
    else if (use)
        item->net_use_use(user);
    else
        item->net_use_begin(user);
    flags1 |= player_flags1::use_in_progress;
}

// ---- the call-out -----------------------------------------------------------------------------

void cplayer::send_use_info()
{
    const engine_camera& view = engine.camera();
    _vec3<float> position = {0, 0, 0};
    float distance = 0;
    // The search runs from the camera, not from the player's body, and takes friends and enemies
    // alike. Position and distance are required outputs that are not used here.
    const object_ref found = find_ntd_enemy(position, distance, feel::vision::any,
                                            {view.position.x, view.position.y, view.position.z},
                                            {view.direction.x, view.direction.y, view.direction.z});
    send_use_info_of(found.get());
}

void cplayer::send_use_info_of(uobject* object)
{
    if (!object || !unet)
        return;
    // Reaction 255 is never sent and reaction 0 only for an enemy; any other value is sent
    // whatever the relation.
    const u8 reaction = object->reaction_type();
    if (reaction == 255 || (reaction == 0 && !is_enemy(object)))
        return;
    unet->send_use(object_ref(static_cast<uobject*>(this)), object_ref(object), net_core::use_info, 0);
}

uobject::object_ref cplayer::find_ntd_enemy(_vec3<float>& position, float& distance, u32 friend_type,
                                            const _vec3<float>& from, const _vec3<float>& direction) const
{
    // p_auto_aim_border is the upper limit of the search value, which mixes angle and distance, so
    // it is not a plain range. When nothing qualifies, position and distance keep what the caller
    // put there.
    const feel::vision::nearest found = m_pickup->vision.nearest_to_direction(
        *this, from, direction, p_auto_aim_border, feel::vision::relation(friend_type));
    const uobject* object = found.object.get();
    if (!object)
        return {};
    position = {found.point.x, found.point.y, found.point.z};
    const float dx = position.x - from.x, dy = position.y - from.y, dz = position.z - from.z;
    // This is the straight distance to the object's centre, not the value the search ranked it by.
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    return found.object;
}

void cplayer::finish_using(int rui, int hui)
{
    // The key is marked released before any branch, so this holds even when the item has died or
    // vanished meanwhile.
    flags1 &= u8(~player_flags1::use_key_held);
    uobject* item = nearest_item.get();
    if (!use_alive(item)) {
        on_use_end(0, hui, 0, 0);
    } else if (in_weapon_slot(item)) {
        // With rui the item gets no closing call: start_using(1, 0) sent net_use_use, which stands
        // alone. Without it, hui decides between net_use_take and net_use_end.
        if (rui)
            on_use_end(1, 0, 0, 0);
        else
            on_use_end(0, hui, 0, 0);
    } else if (hui) {
        // Outside the weapon slots a hui release sends neither take nor end. The steps of
        // on_use_end are done here by hand: unselect while nearest_item is still set, cancel the
        // timer, clear the flag, drop the item.
        on_use_unselected(0);
        (void)use_timers().remove(player_callback<&cplayer::activate_addon>(*this));
        flags1 &= u8(~player_flags1::use_in_progress);
        nearest_item.reset();
    } else {
        on_use_end(0, 0, 0, 0);
    }
    pickup_clear_candidates();
}

void cplayer::on_use_end(int no_end_call, int take, int abort, int flag)
{
    // Must run before nearest_item is reset at the end, since the item to be notified is read from
    // it.
    on_use_unselected(flag);
    if (take)
        (void)use_timers().remove(player_callback<&cplayer::activate_addon>(*this));
    // Read before the flag is cleared, because a closing call goes out only for a use that was
    // begun.
    const bool started = (flags1 & player_flags1::use_in_progress) != 0;
    flags1 &= u8(~player_flags1::use_in_progress);
    uobject* item = nearest_item.get();
    if (!abort && started && use_alive(item) && !no_end_call) {
        const object_ref user(static_cast<uobject*>(this));
        if (take)
            item->net_use_take(user);
        else
            item->net_use_end(user);
    }
    nearest_item.reset();
}

void cplayer::on_use_selected(int flag)
{
    // use_selected_now keeps the notices paired: a second select without an unselect between them
    // does nothing.
    if (!use_controller(*this) || use_selected_now)
        return;
    uobject* item = nearest_item.get();
    if (!use_alive(item))
        return;
    item->use_selected(object_ref(static_cast<uobject*>(this)), flag);
    use_selected_now = true;
}

void cplayer::on_use_unselected(int flag)
{
    if (!use_controller(*this) || !use_selected_now)
        return;
    if (uobject* item = nearest_item.get(); use_alive(item))
        item->use_unselected(object_ref(static_cast<uobject*>(this)), flag);
    // Cleared even if the item is gone and could not be told; otherwise the next item would never
    // be selected.
    use_selected_now = false;
}

bool cplayer::already_used(const uobject* object) const
{
    // Empty or expired entries yield null and cannot match, since object is known to be non-null
    // here.
    return object && std::any_of(std::begin(used_ring), std::end(used_ring),
                                 [object](const gtl::weak_ptr<uobject>& used) { return used.get() == object; });
}

// ---- jump and landing tracks -----------------------------------------------------------------------

void cplayer::jump_in()
{
    const static_params* c = player_params();
    if (!c)
        return;
    // Only a jump or a fall starts a track; any other environment leaves the camera alone.
    const u32 env = player_movement::environment(*this);
    if (env == mov_control::env_jump)
        start_track(c->jump_in_track, 0, -1);
    else if (env == mov_control::env_fall)
        start_track(c->fall_in_track, 0, -1);
}

void cplayer::jump_idle()
{
    const static_params* c = player_params();
    const u32 env = player_movement::environment(*this);
    if (!c || (env != mov_control::env_jump && env != mov_control::env_fall))
        return;
    // Both entry tracks are stopped because either may have led here, depending on whether the
    // player jumped or fell.
    stop_track(c->fall_in_track, -1);
    stop_track(c->jump_in_track, -1);
    start_track(c->jump_idle_track, 0, -1);
}

void cplayer::jump_end()
{
    const static_params* c = player_params();
    if (!c)
        return;
    stop_track(c->jump_in_track, -1);
    stop_track(c->jump_idle_track, c->jump_idle_track_falloff);
    start_track(c->jump_out_track, 0, -1);
}

void cplayer::finish_landing(float speed)
{
    const static_params* c = player_params();
    if (!c)
        return;
    start_track(c->jump_end_track, landing_track_factor(speed, c->jump_end_track_min_speed, c->jump_end_track_max_speed));
}

// ---- free functions -----------------------------------------------------------------------------

float landing_track_factor(float speed, float min_speed, float max_speed)
{
    // A range of no width gives the full track.
    if (!(max_speed > min_speed))
        return 1.0f;
    // For a range of 5 to 15, speed 10 gives 0.5, speed 20 is clamped to 15 and gives 1, and speed
    // 6 gives 0.1, which the next line raises to 0.2.
    const float t = std::min((std::clamp(speed, min_speed, max_speed) - min_speed) / (max_speed - min_speed), 1.0f);
    return std::max(t, 0.2f);
}

icamera_track* player_start_track(uobject* object, const str_shared& name)
{
    // The life test also covers null, so the cast is made only on an existing object.
    cplayer* player = use_alive(object) ? object->dcast_cplayer() : nullptr;
    return player ? player->start_track(name, 0, -1) : nullptr;
}

loot_value player_loot_money(const cplayer* player)
{
    const auto* balance = difficulty_balance(player);
    const u16 raw = balance ? balance->loot_money : cplayer::static_params::balance_set_rec::one;
    // Both forms are returned together so that they agree: a raw value of 192 stands for a factor
    // of 1.5.
    return {raw, cplayer::balance(raw)};
}

loot_value player_loot_medkit(const cplayer* player)
{
    const auto* balance = difficulty_balance(player);
    const u16 raw = balance ? balance->medkit : cplayer::static_params::balance_set_rec::one;
    return {raw, cplayer::balance(raw)};
}
