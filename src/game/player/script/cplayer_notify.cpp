// The player tells the script triggers linked to it what happened: each
// notification walks the list of its kind in the order the triggers linked
// (objects/vs/player_triggers.h holds the lists and their walk rules).

#include <algorithm>

#include "game/cgame/cgame.h"
#include "game/cgame/hit_stats.h"
#include "game/items/inventory.h"
#include "game/items/inventory_player.h"
#include "game/player/player_static_params.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/rifles/weapon_5_45.h"
#include "vEdiroz/game/inventory_item.h"
#include "objects/base/cplayer.h"
#include "objects/kinds/centity.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using namespace vs;

u32 notify_now() { return engine.timing().engine_time(); }

// now + `ms`, held at the top of the clock instead of wrapping.
u32 saturated_after(u32 ms)
{
    // The sum is formed in 64 bits so that the carry survives: at clock 0xFFFFFFF0 with 0x20 ms it
    // is 0x100000010 and 0xFFFFFFFF is returned. A 32-bit sum would wrap to 0x10, a moment long
    // past, and a deadline built on it would already be over.
    const u64 at = u64(notify_now()) + ms;
    return at > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(at);
}

// The friend rule of grenade warnings: both sides named, neither the
// neutral side 5, and the same side.
bool same_side(u32 a, u32 b) { return a != 0 && b != 0 && a != 5 && b != 5 && a == b; }

} // namespace

void cplayer::notify_gasmask_begin(int value)
{
    script_triggers.gasmask.tell([&](itrigger_gasmask& t) { t.trigger_begin(value); });
}

void cplayer::notify_gasmask(int value)
{
    script_triggers.gasmask.tell([&](itrigger_gasmask& t) { t.trigger(value); });
}

void cplayer::notify_nightvision(int value)
{
    script_triggers.nightvision.tell([&](itrigger_nightvision& t) { t.trigger(value); });
}

void cplayer::notify_in_flames()
{
    script_triggers.in_flames.tell([](itrigger_in_flames& t) { t.trigger(); });
}

void cplayer::notify_milestone(int value)
{
    script_triggers.milestone.tell([&](itrigger_milestone& t) { t.trigger(value); });
    // Written after the walk, so the field still holds its previous value while the triggers run.
    // It keeps just whether the value was nonzero.
    milestone = value != 0;
}

void cplayer::notify_busy(int busy)
{
    // The number is read as a yes or no: 0 calls no(), another value calls yes().
    script_triggers.player_busy.tell([&](itrigger_player_busy& t) { busy ? t.yes() : t.no(); });
}

void cplayer::notify_gasmask_clear(int value)
{
    script_triggers.gasmask_clear.tell([&](itrigger_gasmask_clear& t) { t.trigger(value); });
}

void cplayer::notify_charger(float a, float b)
{
    script_triggers.charger.tell([&](itrigger_charger& t) { t.trigger(a, b); });
}

void cplayer::notify_torch(bool lit)
{
    script_triggers.torch.tell([&](itrigger_torch& t) { t.trigger(lit ? 1 : 0); });
}

void cplayer::notify_dead(const hit_info& h)
{
    script_triggers.player_die.tell([&](itrigger_player_die& t) { t.trigger(h); });
    if (cgame* game = g_game ? g_game->dcast_cgame() : nullptr) {
        // add_die_info takes a statistics object whether or not this player has one. Without
        // dealt_damage it gets this default-built record; being static, it is shared between
        // deaths and outlives the call.
        static const hit_stats no_damage;
        game->add_die_info(h.initiator, gtl::weak_ptr<uobject>(this), dealt_damage ? *dealt_damage : no_damage);
    }
}

void cplayer::notify_low_ammo(bool force)
{
    script_triggers.low_ammo.tell([&](itrigger_low_ammo& t) {
        // A trigger whose once() holds is told on a forced call alone; the others hear each
        // notification.
        if (force || !t.once())
            t.trigger();
    });
}

void cplayer::notify_out_of_filters(u32 a, u32 b)
{
    script_triggers.out_of_filters.tell([&](itrigger_out_of_filters& t) { t.trigger(a, b); });
}

void cplayer::notify_filter_times()
{
    // With no listener the inventory isn't looked up at all.
    if (script_triggers.out_of_filters.empty())
        return;
    const inventory* items = player_inventory();
    const inventory_player* own = items ? items->dcast_inventory_player() : nullptr;
    // The two times fall back to 0 separately: an inventory that isn't the player's kind still
    // gives its filter time, with 0 for the mask.
    notify_out_of_filters(items ? items->filters_time() : 0, own ? own->gasmask_time() : 0);
}

void cplayer::nofify_ammo_absent(u32 a, u32 b)
{
    script_triggers.ammo_absent.tell([&](itrigger_ammo_absent& t) { t.trigger(a, b); });
}

// Fills both counts only when it returns true, which needs a magazined weapon in the hands and an
// inventory. On false the arguments are left untouched, so callers must set them first or ignore
// them.
bool cplayer::active_ammo_counts(u32& carried, u32& loaded) const
{
    weapon* held = active_weapon(0);
    weapon_magazined* gun = held ? held->dcast_weapon_magazined() : nullptr;
    const inventory* items = player_inventory();
    if (!gun || !items)
        return false;
    constexpr u32 no_ammo = 0xFFFFFFFF;
    const u32 key = gun->ammo_sdata_key();
    // A key of all ones means the gun has no ammunition record. It must not reach ammo_count,
    // where the cast would make it -1; the carried count is 0 instead, while the loaded count is
    // still read from the gun.
    carried = key == no_ammo ? 0 : items->ammo_count(int(key), 0, nullptr);
    loaded = gun->ammo_loaded();
    return true;
}

void cplayer::on_ammo_check()
{
    u32 carried = 0, loaded = 0;
    // The listener test comes first to save the inventory count when nobody listens. With no
    // magazined weapon in the hands nothing is told, rather than a pair of zeros.
    if (!script_triggers.ammo_absent.empty() && active_ammo_counts(carried, loaded))
        nofify_ammo_absent(carried, loaded);
}

void cplayer::notify_money(u32 value)
{
    script_triggers.money.tell([&](itrigger_money& t) { t.trigger(value); });
}

void cplayer::notify_medkit()
{
    script_triggers.medkit.tell([](itrigger_medkit& t) { t.trigger(1); });
}

void cplayer::notify_nightvision_added()
{
    script_triggers.nightvision_added.tell([](itrigger_nightvision_added& t) { t.trigger(); });
}

void cplayer::on_ai_map_state_changed()
{
    script_triggers.player_on_map.tell([](itrigger_player_on_map& t) { t.check_state(); });
}

void cplayer::on_net_enemy()
{
    script_triggers.net_base_used.tell([](itrigger_net_base_used& t) { t.on_enemy(); });
}

void cplayer::on_net_ammo()
{
    script_triggers.net_base_used.tell([](itrigger_net_base_used& t) { t.on_ammo(); });
}

void cplayer::on_net_medkit()
{
    script_triggers.net_base_used.tell([](itrigger_net_base_used& t) { t.on_medkit(); });
}

void cplayer::on_net_base_a()
{
    script_triggers.net_base_used.tell([](itrigger_net_base_used& t) { t.on_base_a(); });
}

void cplayer::on_net_base_b()
{
    script_triggers.net_base_used.tell([](itrigger_net_base_used& t) { t.on_base_b(); });
}

void cplayer::on_net_base_c()
{
    script_triggers.net_base_used.tell([](itrigger_net_base_used& t) { t.on_base_c(); });
}

void cplayer::notify_heap(uobject* heap)
{
    script_triggers.heap.tell([&](itrigger_heap& t) { t.trigger(heap); });
}

void cplayer::notify_can_lean(u8 old_state, u8 new_state)
{
    script_triggers.can_lean.tell([&](itrigger_can_lean& t) { t.trigger(old_state, new_state, false); });
}

void cplayer::notify_process_lean(u8 state, float value)
{
    script_triggers.process_lean.tell([&](itrigger_process_lean& t) { t.trigger(state, value); });
}

void cplayer::vs_notify_target(uobject* target)
{
    // Stored before the walk, so a trigger that asks melee_enemy() from its handler already gets
    // the new target. A null target clears the field and is passed on to the triggers as well.
    crosshair_target = gtl::weak_ptr<uobject>(target);
    script_triggers.has_target.tell([&](itrigger_has_target& t) { t.trigger(target); });
}

void cplayer::notify_filter_spend(float value)
{
    script_triggers.filters_spend.tell([&](itrigger_filters_spend& t) { t.on_check(value); });
}

void cplayer::notify_gold(u32 count)
{
    script_triggers.gold_saved.tell([&](itrigger_gold_saved& t) { t.on_check(count); });
}

void cplayer::notify_gold_spend(s32 amount, u8 kind)
{
    // Built once, so each listener gets the same spend.
    const itrigger_gold_spend::money_spend spend = itrigger_gold_spend::money_spend::of(amount, kind);
    script_triggers.gold_spend.tell([&](itrigger_gold_spend& t) { t.on_check(spend, kind); });
}

void cplayer::notify_weapon_custom(u32 id)
{
    script_triggers.weapon_customize.tell([&](itrigger_weapon_customize& t) { t.on_trigger(id); });
}

namespace {

// The golden-ammunition rifle in the hands, or null.
weapon_5_45* golden_rifle_in_hands(const cplayer& player)
{
    weapon* held = player.active_weapon(0);
    return held ? held->dcast_weapon_5_45() : nullptr;
}

} // namespace

bool cplayer::vs_check_golden_ammo()
{
    const weapon_5_45* rifle = golden_rifle_in_hands(*this);
    return rifle && rifle->golden_ammo_available();
}

void cplayer::notify_ammo_ready(bool any)
{
    const bool ready = vs_check_golden_ammo();
    // Silent unless golden ammunition is available or the caller insists with `any`. An insisted
    // call without a rifle of this class in the hands reports 0 and the key 0xFFFFFFFF.
    if (!ready && !any)
        return;
    constexpr u32 no_ammo = 0xFFFFFFFF;
    const weapon_5_45* rifle = golden_rifle_in_hands(*this);
    const u32 ammo = rifle ? rifle->ammo_sdata_key() : no_ammo;
    script_triggers.ammo_ready.tell([&](itrigger_ammo_ready& t) { t.on_trigger(ready ? 1 : 0, ammo, 0); });
}

void cplayer::notify_weapon_taking(u32 slot)
{
    // The two slot groups share no number, so taking and ammo can be raised together but fast
    // comes alone: slot 2 may call trigger and trigger_ammo_weapons, slot 3 just
    // trigger_fast_weapons, and slot 5 runs no checker and tells nobody.
    const bool weapon_slot = slot == 1 || slot == 2 || slot == 16;
    const bool fast_slot = slot == 0 || slot == 3 || slot == 9 || slot == 13 || slot == 14 || slot == 18;
    const bool taking = weapon_slot && weapon_taking_checker();
    const bool fast = fast_slot && weapon_fast_checker();
    const bool ammo = weapon_slot && weapon_ammo_checker();
    if (!taking && !fast && !ammo)
        return;
    // The checkers ran once, before the walk, so each trigger gets the same answers even if an
    // earlier trigger changes what the checkers look at.
    script_triggers.weapon_taking.tell([&](itrigger_weapon_taking& t) {
        if (taking)
            t.trigger(1);
        if (fast)
            t.trigger_fast_weapons(1);
        if (ammo)
            t.trigger_ammo_weapons(1);
    });
}

void cplayer::notify_is_fire(weapon* gun, dynamite* grenade)
{
    human::notify_is_fire(gun, grenade);
    // The field holds an end time, not the moment of the shot: a shot at 10000 with a luminosity
    // time of 500 gives 10500. The maximum keeps a later end already stored from being pulled
    // back.
    if (gun && m_params)
        timer_last_shot = std::max(timer_last_shot, saturated_after(m_params->fire_luminocity_time));
}

u32 cplayer::grenade_timeout(const centity* npc) const
{
    // The result is a point on the engine clock, not a length; can_throw_grenade and
    // grenade_thrown compare it with the present time. A null npc gets the enemy time.
    return npc && same_side(npc->friend_type, friend_type) ? friend_grenade_time : enemy_grenade_time;
}

void cplayer::notify_grenade_thrown(const centity* thrower)
{
    if (!thrower || !m_params)
        return;
    // Each side has one deadline and a new throw replaces it. A thrower of side 0 or 5 counts as
    // an enemy here, even when the player's side has the same number, because same_side refuses
    // both.
    if (same_side(thrower->friend_type, friend_type))
        friend_grenade_time = saturated_after(m_params->timeout_grenade_friend);
    else
        enemy_grenade_time = saturated_after(m_params->timeout_grenade_enemy);
}

gtl::weak_ptr<uobject> cplayer::vs_nearest_npc(u32 id)
{
    // Searches by the trigger's id, not by distance. An unknown id gives an empty pointer, and so
    // does a trigger that has no target at present.
    itrigger_has_target* found = script_triggers.has_target.find([&](itrigger_has_target& t) { return t.tid() == id; });
    return gtl::weak_ptr<uobject>(found ? found->has_target() : nullptr);
}

base_npc* cplayer::melee_enemy() const
{
    uobject* target = crosshair_target.get();
    // Only the entity the level controls gets an answer; another player gets null even while its
    // crosshair_target is set.
    if (!g_level || g_level->controlled_entity() != this)
        return nullptr;
    return target ? target->dcast_base_npc() : nullptr;
}
