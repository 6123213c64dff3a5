/*
 * Implements a bundle of ammunition, counted items and money that a player carries and throws and
 * that others loot. A use runs through use_begin: ammunition is handed over at once, while the
 * items go out as a loot event, and net_loot moves them into the taker's inventory and lowers the
 * counts when that event is applied. Throwing starts in activate, which plays an animation whose
 * end calls throw_heap. Two deadlines in engine time, the bundle's use_time and the player's
 * heap_timer, hold back the next use. Each save method writes its fields in the order its load
 * method reads them.
 */
#include "game/throwables/loot/heap.h"

#include <algorithm>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "animation/skeleton/skeleton_fields.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Indexed by kind, so the names must follow the numbering of loot_info. The same names serve
// reading and writing, which keeps the level data's keys equal on both sides.
const char* const count_keys[loot_info::count] = {"knife",    "filter", "dynamite", "sdynamite", "fdynamite",
                                                  "ldynamite", "arrow", "medkit",   "claymore",  "c4"};
// The level data's order of the counts after "ammo_loaded".
constexpr u32 level_order[loot_info::count] = {loot_info::dynamite, loot_info::sdynamite, loot_info::fdynamite,
                                               loot_info::ldynamite, loot_info::medkit,    loot_info::filter,
                                               loot_info::knife,     loot_info::arrow,     loot_info::claymore,
                                               loot_info::c4};

// Compares the delay with the room left below no_time instead of adding first, so the sum cannot
// wrap round to a time already past. With 100 ms of room a delay of 500 gives no_time.
u32 saturating_add(u32 now, u32 delay) { return delay > heap::no_time - now ? heap::no_time : now + delay; }

// Only a player yields an inventory. For any other human the result is null, and the taking
// methods that ask for one then do nothing.
inventory* inventory_of(const human* who)
{
    const cplayer* player = who ? const_cast<human*>(who)->dcast_cplayer() : nullptr;
    return player ? player->player_inventory() : nullptr;
}

bool is_local_player(const uobject* object) { return object && g_level && g_level->player() == object; }

} // namespace

// ---- the record ------------------------------------------------------------------------

void heap::static_params::load(u_archive& in, u16 version)
{
    // The base records come first, then the missile and interface parts, then the bundle's own
    // fields; save keeps this sequence.
    inventory_item_object::static_params::load(in, version);
    chud_item_container::static_params::load(in, version);
    missile.load(in, version);
    ui.load(in);
    delay_drop = in.r_u32(0, "delay_drop");
    anim_heap = in.r_str(0, "anim_heap");
    heap_offset = in.r_fp32(0, "heap_offset");
    throw_orient = in.r_ang3f(0, "throw_orient");
    throw_velocity = in.r_fp32(0, "throw_velocity");
    throw_ang_vel = in.r_vec3f(0, "throw_ang_vel");
}

void heap::static_params::save(u_archive& out) const
{
    inventory_item_object::static_params::save(out);
    chud_item_container::static_params::save(out);
    missile.save(out);
    ui.save(out);
    out.w_u32(0, "delay_drop", "u32", delay_drop);
    out.w_str(0, "anim_heap", "stringz", anim_heap);
    out.w_fp32(0, "heap_offset", "fp32", heap_offset);
    out.w_ang3f(0, "throw_orient", "ang3f", throw_orient);
    out.w_fp32(0, "throw_velocity", "fp32", throw_velocity);
    out.w_vec3f(0, "throw_ang_vel", "vec3f", throw_ang_vel);
}

heap::heap() : operable_item(static_cast<uobject*>(this)), missile_weapon(static_cast<uobject&>(*this)) {}

// Its timers hold the bundle by a plain pointer, and its trigger form must
// go to the world's release queue; a bundle may go without its unload (a
// give-once bundle destroyed by its use).
heap::~heap()
{
    timer_queue& timers = engine.timing().queue();
    (void)timers.remove(give_away_cb());
    (void)timers.remove(activate_me_cb());
    stop_trigger();
}

u32 heap::now_ms() { return engine.timing().engine_time(); }

// Null when nobody holds the bundle and also when the holder is not a human.
human* heap::owner_human() const
{
    uobject* holder = parent.get();
    return holder ? holder->dcast_human() : nullptr;
}

// ---- the counts ------------------------------------------------------------------------

void heap::set_count(u32 kind, u32 count)
{
    // Goes through the setter of each kind, while load_own_level writes the counts directly. A
    // kind outside the list is ignored.
    switch (kind) {
    case loot_info::knife: knife(count); break;
    case loot_info::filter: filter(count); break;
    case loot_info::dynamite: dynamite(count); break;
    case loot_info::sdynamite: sdynamite(count); break;
    case loot_info::fdynamite: fdynamite(count); break;
    case loot_info::ldynamite: ldynamite(count); break;
    case loot_info::arrow: arrow(count); break;
    case loot_info::medkit: medkit(count); break;
    case loot_info::claymore: claymore(count); break;
    case loot_info::c4: c4(count); break;
    default: break;
    }
}

// The three variants sdynamite, fdynamite and ldynamite do not keep a bundle alive: one that holds
// only those counts as empty, and use_begin then destroys it. Stored money is not looked at
// either.
bool heap::empty() const
{
    if (ammo_loaded != 0)
        return false;
    for (u32 kind = 0; kind < loot_info::count; ++kind) {
        const bool counted = kind != loot_info::sdynamite && kind != loot_info::fdynamite &&
                             kind != loot_info::ldynamite;
        if (counted && counts[kind] != 0)
            return false;
    }
    return true;
}

// Finds for each kind the first child item in that kind's slot; this child is the template handed
// to the inventory. A kind without such a child stays null, and heap_kind skips it.
void heap::find_templates(gtl::weak_ptr<uobject> (&out)[loot_info::count]) const
{
    for (const object_ref& each : children) {
        uobject* child = each.get();
        const inventory_item* item = child ? child->dcast_inventory_item() : nullptr;
        if (!item)
            continue;
        const u32 slot = item->static_slot();
        for (u32 kind = 0; kind < loot_info::count; ++kind)
            if (!out[kind].get() && kind_slots[kind] == slot) {
                out[kind] = gtl::weak_ptr<uobject>(child);
                // One child serves one kind. If two kinds share a slot, the first child goes to
                // the lower kind and the next child to the other.
                break;
            }
    }
}

// ---- taking ----------------------------------------------------------------------------

bool heap::can_heap(const human* taker) const
{
    if (!taker)
        return false;
    // The recorded killer may take a give-once bundle with money even when the inventory has no
    // room for anything in it.
    if (heap_type == type_give_once && money_stor != 0 && money_prop_id != no_property && unet) {
        const u32 index = unet->find_player_idx(gtl::weak_ptr<uobject>(const_cast<human*>(taker)));
        // killer_idx may itself be no_player, so without the first test a taker unknown to the
        // network would match it.
        if (index != no_player && index == killer_idx)
            return true;
    }
    inventory* items = inventory_of(taker);
    if (!items)
        return false;
    // Usable ammunition alone is enough. Only otherwise is the inventory asked about the items,
    // and the info it fills in is dropped.
    if (items->can_process_heap(this))
        return true;
    heap_info info;
    return items->can_heap(this, info);
}

bool heap::can_heap_ammo(const human* taker) const
{
    const inventory* items = inventory_of(taker);
    return items && items->can_process_heap(this);
}

void heap::process_ammo(human* taker)
{
    if (inventory* items = inventory_of(taker))
        items->process_ammo_heap(this);
}

void heap::heap_ammo(human* taker, const inventory_item* item)
{
    inventory* items = inventory_of(taker);
    if (!items || ammo_loaded == 0)
        return;
    // The inventory's count is 16 bits: at most 65,535 go out a call, and
    // what was taken comes off the whole count.
    const u16 offered = u16(std::min<u32>(ammo_loaded, 0xFFFF));
    // The inventory returns what it left over. Capping that at the offer keeps the subtraction
    // below from wrapping. With 70,000 loaded, 65,535 are offered; if 65,000 are left, 535 come
    // off and 69,465 remain.
    const u16 left = std::min(items->heap_ammo(item, offered), offered);
    ammo_loaded -= u32(offered - left);
}

// Moves nothing itself: it sends what the inventory can take as a loot event, and net_loot does
// the transfer. Without a network object nothing is sent.
void heap::process(human* taker)
{
    inventory* items = inventory_of(taker);
    if (!items)
        return;
    heap_info info;
    if (items->can_heap(this, info) && unet)
        unet->send_loot(gtl::weak_ptr<uobject>(taker), gtl::weak_ptr<uobject>(this), info.loot());
}

void heap::process_money(human* taker)
{
    // Clients leave the money alone, so only the side that is not a client changes the balances. A
    // victim index outside the player list also stops the transfer, before anyone is paid.
    if (!unet || unet->is_client() || !taker || money_stor == 0 || victim_idx == no_player ||
        victim_idx >= unet->players.size())
        return;
    net_player& victim = unet->players[victim_idx];
    // Capped at the largest signed value, so that -change below is valid too.
    const s32 change = s32(std::min<u32>(money_stor, 0x7FFFFFFF));
    // The victim loses exactly what the taker gains: 300 stored means -300 and +300. When the
    // victim's body no longer exists, the change goes straight to the player's network entry.
    if (uobject* body = victim.object.get())
        body->net_prop(name().c_str(), money_prop_id, 0xFFFFFFFF, -change, body->name(), 1);
    else
        (void)victim.prop_change(money_prop_id, -change);
    taker->net_prop(name().c_str(), money_prop_id, 0xFFFFFFFF, change, taker->name(), 1);
}

void heap::heap_kind(u32 kind, human* taker, const gtl::weak_ptr<uobject>& item, u32 count)
{
    inventory* items = inventory_of(taker);
    if (!items || !item.get() || kind >= loot_info::count)
        return;
    // A count of zero ends the call for these three kinds only; for the others the inventory is
    // still called with zero.
    if (count == 0 && (kind == loot_info::knife || kind == loot_info::claymore || kind == loot_info::c4))
        return;
    switch (kind) {
    case loot_info::knife: items->heap_knife(item, count); break;
    case loot_info::filter: items->heap_filter(item, count); break;
    case loot_info::arrow: items->heap_arrow(item, count); break;
    case loot_info::medkit: items->heap_medkit(item, count); break;
    case loot_info::claymore: items->heap_claymore(item, count); break;
    case loot_info::c4: items->heap_c4(item, count); break;
    // The four dynamite kinds share one call, and the template item tells the inventory which of
    // them it is.
    default: items->heap_dynamite(item, count); break;
    }
    const u32 before = counts[kind];
    // Stops at zero: with 2 left and 5 taken the count becomes 0 instead of wrapping.
    set_count(kind, before - std::min(before, count));
}

// ---- loot_source ----------------------------------------------------------------------

void heap::net_loot(const gtl::weak_ptr<uobject>& taker, const loot_info& loot)
{
    gtl::weak_ptr<uobject> templates[loot_info::count];
    // Looked up once for both loops below, so the clones are made from the same children that the
    // inventory was given.
    find_templates(templates);
    uobject* who = taker.get();
    if (who && is_local_player(who) && g_game && g_game->hud)
        if (chudmanager* hud = g_game->hud->dcast_chudmanager())
            hud->on_unknown_taken(taker);
    // A taker that is gone or not a human leaves this null; heap_kind then returns without
    // lowering any count.
    human* receiver = who ? who->dcast_human() : nullptr;
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        heap_kind(kind, receiver, templates[kind], loot.counts[kind]);
    // Clones are needed on a client, and on the host when the taker is not player 0. Without a
    // network object the inventory calls above are all that happens.
    const bool remote = unet && (unet->is_client() || unet->find_player_idx(taker) != 0);
    if (!remote || !g_level)
        return;
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        if (loot.counts[kind] != 0 && templates[kind].get())
            g_level->add_serial_clone(templates[kind], taker, loot.counts[kind], 1, 0);
}

// Cuts a loot request down to what the bundle still holds, kind by kind: 3 asked for with 1 left
// becomes 1.
void heap::net_fixup_loot(loot_info& loot)
{
    for (u32 kind = 0; kind < loot_info::count; ++kind)
        loot.counts[kind] = std::min(loot.counts[kind], counts[kind]);
}

// ---- the use ---------------------------------------------------------------------------

bool heap::can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved, u32 taken) const
{
    // The caller gets 0 in every case; the reason given by the base class goes into a local and is
    // dropped.
    reason = 0;
    int ignored = 0;
    if (!inventory_item_object::can_be_taken(player, check_useless, ignored, reserved, taken))
        return false;
    // In multiplayer the inventory is consulted only for the local player. For another player the
    // answer of the base class is enough.
    if (net_core::mp() != 0 && !is_local_player(player))
        return true;
    return can_heap(player);
}

bool heap::can_use() const
{
    const u32 now = now_ms();
    const uobject* holder = parent.get();
    const cplayer* player = holder ? const_cast<uobject*>(holder)->dcast_cplayer() : nullptr;
    // use_time belongs to this bundle and is set by use_begin; heap_timer belongs to the player
    // and is set by activate, so throwing one bundle also holds back the other bundles that player
    // carries.
    return units() != 0 && now >= use_time && player && player->is_alive() && now >= player->heap_timer;
}

bool heap::activate()
{
    uobject* holder = parent.get();
    // Animation, drop delay and view model concern only the local player. For another holder the
    // call just marks the bundle activated and still returns true.
    if (holder && is_local_player(holder)) {
        do_state_switch(e_active, 1);
        if (cplayer* player = holder->dcast_cplayer())
            player->heap_timer = saturating_add(now_ms(), record().delay_drop);
        hud_mode(true);
    }
    activated = 1;
    return true;
}

void heap::do_state_switch(u8 state, int flag)
{
    operable_item::do_state_switch(state, flag);
    // Entering the active state starts the throw animation, whose end reaches on_animation_end.
    // The record can switch the animation off, and then nothing is played here.
    if (state == e_active && !record().disable_hud_anim)
        (void)hud_anim_play(hud_visible(), record().anim_heap, true, -1);
}

void heap::on_animation_end(const str_shared& name, s32 tag)
{
    (void)name, (void)tag;
    (void)throw_heap();
    // Goes idle after the throw and whether or not it succeeded, since its result is dropped.
    do_state_switch(e_idle, 1);
}

bool heap::before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet)
{
    // A give-once bundle never becomes an item in someone's hands; its contents are handed out
    // through use_begin.
    if (heap_type == type_give_once)
        return false;
    const bool answer = missile_weapon::before_item_take(taker, a, b, info, quiet);
    taken_mark = answer;
    return answer;
}

void heap::use_begin(const object_ref& user)
{
    uobject* object = user.get();
    human* taker = object ? object->dcast_human() : nullptr;
    if (!taker)
        return;
    // Ammunition goes first because it changes ammo_loaded at once, which the empty test below
    // depends on.
    process_ammo(taker);
    // The empty test sees the counts after the ammunition, before the loot
    // event is applied.
    const bool nothing_left = empty();
    process(taker);
    process_money(taker);
    if (uobject* thrower = initiator.get())
        if (cplayer* player = thrower->is_alive() ? thrower->dcast_cplayer() : nullptr)
            player->notify_heap(taker);
    taker->danger_activity(heap_type == type_give_once ? danger_give_once : danger_use, 0, 0);
    // A bundle with 30 rounds and no items is destroyed by the use that takes all the rounds. One
    // with 2 medkits survives, because the test ran before the loot event; a later use that finds
    // it empty removes it.
    if ((nothing_left || heap_type == type_give_once) && g_entities)
        g_entities->e_destroy(object_ref(this), 0);
    // Blocks can_use for use_pause_ms, counted from this use.
    use_time = saturating_add(now_ms(), use_pause_ms);
}

bool heap::hud_visible() const { return is_local_player(parent.get()); }

// The cast is unchecked, so the view model of a bundle must be a heap_hud_item.
heap_hud_item* heap::view() const { return static_cast<heap_hud_item*>(hud_item()); }

// ---- the world object ------------------------------------------------------------------

bool heap::hit(hit_info& h)
{
    // Both parts must accept the hit, and the missile part sees it only after the item part has.
    if (!inventory_item_object::hit(h))
        return false;
    return missile_weapon::hit(h) != 0;
}

void heap::update_xform(u32 dt, _matrix& out)
{
    // The missile part takes seconds while dt is in milliseconds: 16 becomes 0.016.
    inventory_item_object::update_xform(dt, out);
    (void)missile_weapon::update_xform(float(dt) * 0.001f);
}

void heap::update_state(u32 dt)
{
    inventory_item_object::update_state(dt);
    chud_item_container::update_state(parent.get());
}

void heap::on_load_static_data()
{
    inventory_item_object::on_load_static_data();
    // The missile part is given the address of the record's missile block, not a copy made here,
    // so edits to the record should be made with that in mind.
    missile_weapon::params(&record().missile);
}

void heap::unload_dynamic()
{
    inventory_item_object::unload_dynamic();
    on_unload_dynamic();
    chud_item_container::unload_dynamic();
    // The queue refers to the bundle by plain pointer, so pending calls must go before the
    // unloaded bundle can be dropped.
    engine.timing().queue().remove(give_away_cb());
    engine.timing().queue().remove(activate_me_cb());
    stop_trigger();
}

void heap::on_was_cloned()
{
    // A clone starts without money and without killer or victim, so copying a bundle does not
    // multiply the sum it pays out.
    money_stor = 0;
    killer_idx = victim_idx = no_player;
    // A copy of a bundle marked for release drops the mark and counts as a single unit.
    if (release_marked()) {
        release_mark(false);
        units(1);
    }
}

// ---- persistence -----------------------------------------------------------------------

void heap::load_dynamic(u_archive& in, u16 version)
{
    entity_flags &= ~entity_flag::shell_option3;
    inventory_item_object::load_dynamic(in, version);
    missile_weapon::load_dynamic(in);
    chud_item_container::load_dynamic(in, version);
    // The stored count is signed. A plain cast would turn -1 into 4,294,967,295 units, so
    // negatives become 0.
    unit_count = count < 0 ? 0 : u32(count);
    load_own_level(in);
}

void heap::load_own_level(u_archive& in)
{
    ammo_loaded = in.r_u32(0, "ammo_loaded");
    for (u32 kind : level_order)
        counts[kind] = in.r_u32(0, count_keys[kind]);
    heap_type = in.r_u8(0, "heap_type");
    auto_delivery_timer = in.r_u32(0, "auto_delivery_timer");
    // Read whatever the type is, so the fields after it stay in step. The flag takes effect only
    // for type_auto.
    const bool active = in.r_bool(0, "active_on_level");
    active_on_level = heap_type == type_auto && active;
    money_stor = in.r_u32(0, "money_stor");
    killer_idx = in.r_u32(0, "killer_idx");
    victim_idx = in.r_u32(0, "victim_idx");
    money_prop_id = in.r_u32(0, "money_prop_id");
    resp_prop_id = in.r_u32(0, "resp_prop_id");
    sphere = in.r_vec4f(0, "sphere");
    // Comes after the last read, so the call finds all the level fields in place.
    if (active_on_level)
        ready_for_something(1);
}

void heap::save_dynamic(u_archive& out)
{
    // Must come before the base class saves, because load_dynamic takes the units back from the
    // base's count. Amounts above the signed maximum are stored as 2,147,483,647.
    count = s32(std::min<u32>(unit_count, 0x7FFFFFFF));
    inventory_item_object::save_dynamic(out);
    missile_weapon::save_dynamic(out);
    chud_item_container::save_dynamic(out);
    save_own_level(out);
}

void heap::save_own_level(u_archive& out) const
{
    out.w_u32(0, "ammo_loaded", "u32", ammo_loaded);
    // Walks the same level_order as load_own_level; changing that table changes the layout of the
    // level data on both sides.
    for (u32 kind : level_order)
        out.w_u32(0, count_keys[kind], "u32", counts[kind]);
    out.w_u8(0, "heap_type", "u8", heap_type);
    out.w_u32(0, "auto_delivery_timer", "u32", auto_delivery_timer);
    out.w_bool(0, "active_on_level", "bool", active_on_level);
    out.w_u32(0, "money_stor", "u32", money_stor);
    out.w_u32(0, "killer_idx", "u32", killer_idx);
    out.w_u32(0, "victim_idx", "u32", victim_idx);
    out.w_u32(0, "money_prop_id", "u32", money_prop_id);
    out.w_u32(0, "resp_prop_id", "u32", resp_prop_id);
    out.w_vec4f(0, "sphere", "vec4f", sphere);
}

void heap::load_active(u_archive& in, u16 version)
{
    inventory_item_object::load_active(in, version);
    // Only the item and missile parts have active state; the bundle adds no fields of its own, and
    // save_active matches this.
    missile_weapon::load_active(in, version);
}

void heap::save_active(u_archive& out)
{
    inventory_item_object::save_active(out);
    missile_weapon::save_active(out);
}

// ---- the view model --------------------------------------------------------------------

void heap_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version)
{
    (void)version;
    chud_item::static_params::load(in, model);
    // The locator is looked up with the model at hand, so the model must be given both here and in
    // save.
    spawn_attp = r_locator(in, 0, "spawn_attp", model);
}

void heap_hud_item::static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& model) const
{
    chud_item::static_params::save(out);
    w_locator(out, 0, "spawn_attp", "locator_id", model, spawn_attp);
}
