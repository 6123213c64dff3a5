// A weapon's use by the player: the choice between taking it, taking its
// ammunition and replacing the carried weapon of its slot, sent as a use
// event through the network core and carried out when the event is
// applied; and the left hand's special items and the keepsakes of a slot.

#include "core/archive/serializable_callback.h"
#include "game/items/inventory.h"
#include "game/player/player_static_params.h"
#include "game/weapons/weapon.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 slot_nightvision = 5;
constexpr u32 slot_lighter = 19;
constexpr u32 special_queue_size = 3;
constexpr u8 state_change_special_end = 58;

// Slots that use_begin treats as occupied in single play and for which use_replace asks the
// inventory for the target slot.
bool is_weapon_slot(u32 slot) { return slot == 1 || slot == 2 || slot == 16; }

// Gives null both for a reference whose object is gone and for an object that isn't a player.
cplayer* user_player(const uobject::object_ref& user)
{
    uobject* object = user.get();
    return object ? object->dcast_cplayer() : nullptr;
}

// The inventory of the human the reference names: none when it is gone,
// dead or no human (only the player carries one).
inventory* user_inventory(const uobject::object_ref& user)
{
    uobject* object = user.get();
    if (!object || !object->is_alive() || !object->dcast_human())
        return nullptr;
    const cplayer* player = object->dcast_cplayer();
    return player ? player->player_inventory() : nullptr;
}

// The pointer leads into the player's parameter record. Null means there is no record or it has no
// balance sets, and the emptiness test has to come before a set is picked by difficulty.
const cplayer::static_params::balance_set_rec* user_balance(const cplayer& player)
{
    const cplayer::static_params* record = player.player_params();
    if (!record || record->balance_sets.empty())
        return nullptr;
    return &record->balance_set(player.difficulty_id());
}

// The weapon's use event goes to the network core, which queues it or
// sends it on.
void send_use_event(const uobject::object_ref& user, weapon& used, net_core::euse_mode mode)
{
    // Without a network core the event is dropped.
    if (unet)
        unet->send_use(user, uobject::object_ref(static_cast<uobject*>(&used)), mode, 0);
}

} // namespace

// ---- the use on the ground --------------------------------------------------------------------

bool weapon::prepare_for_use(const object_ref& user, int& reload_use, int& ok, int&) const
{
    // The inventory is looked up through use_user, not the argument, so net_use_alt must have
    // stored the user first. On failure the output arguments are left as they were.
    const inventory* items = user_inventory(use_user);
    if (!items)
        return false;
    const weapon* active = items->active_weapon(0);
    // Set to 1 only when the active weapon is busy and allow_reload_use agrees for this player;
    // net_use_begin then doesn't schedule a replacement.
    reload_use = active && active->is_item_busy() && allow_reload_use(user_player(user)) ? 1 : 0;
    ok = 1;
    return true;
}

// Starts a press: remembers the user and, if the weapon can be taken, schedules the replacement
// after weapon_replace_interval. net_use_end, net_use_take and net_use_use cancel that call, so a
// press that ends sooner doesn't replace the carried weapon.
void weapon::net_use_begin(const object_ref& user)
{
    net_use_alt(user);
    int reload_use = 0, ok = 0, third = 0;
    if ((flags0 & take_flag) && use_user.get() && prepare_for_use(user, reload_use, ok, third) && !reload_use && ok)
        call_later(call_on_use_replace, weapon_record().weapon_replace_interval);
}

// Remembers a user only if it is a player; anyone else clears the earlier one, which makes
// net_use_begin schedule nothing.
void weapon::net_use_alt(const object_ref& user)
{
    if (!(flags0 & take_flag))
        return;
    if (cplayer* player = user_player(user))
        use_user = object_ref(static_cast<uobject*>(player));
    else
        use_user.reset();
}

// A release before the delay has run out. A pending take request goes first; failing that, a
// loaded weapon with ammo_flag sends the ammunition event. An empty magazine with no request sends
// nothing.
void weapon::net_use_end(const object_ref& user)
{
    if (flags0 & take_flag)
        (void)cancel_call(call_on_use_replace);
    use_user.reset();
    if (flags_active & take_request)
        send_use_event(user, *this, net_core::use_begin_take);
    else if (ammo_loaded() != 0 && (flags0 & ammo_flag))
        send_use_event(user, *this, net_core::use_begin_end);
    // Cleared whether or not an event was sent, so the request can't carry over into the next use.
    flags_active &= ~take_request;
}

void weapon::net_use_take(const object_ref& user)
{
    if (flags0 & take_flag)
        (void)cancel_call(call_on_use_replace);
    // Same first choice as net_use_end, but the fallback is to replace the carried weapon, and
    // only while the remembered user is still alive.
    if (flags_active & take_request) {
        send_use_event(user, *this, net_core::use_begin_take);
    } else if (uobject* holder = use_user.get(); holder && holder->is_alive()) {
        const object_ref taker = use_user;
        net_use_replace(taker);
    }
    use_user.reset();
    flags_active &= ~take_request;
}

// Takes ammunition only: a pending take request is cleared without being sent.
void weapon::net_use_use(const object_ref& user)
{
    if (flags0 & take_flag)
        (void)cancel_call(call_on_use_replace);
    use_user.reset();
    if (ammo_loaded() != 0 && (flags0 & ammo_flag))
        send_use_event(user, *this, net_core::use_end);
    flags_active &= ~take_request;
}

void weapon::net_use_replace(const object_ref& user)
{
    send_use_event(user, *this, net_core::use_replace);
}

void weapon::on_use_replace()
{
    uobject* holder = use_user.get();
    // The user may have died or gone during the delay, so it is checked again here.
    if (!holder || !holder->is_alive())
        return;
    // Copied before the reset, since net_use_replace would otherwise be handed the reference just
    // emptied.
    const object_ref taker = use_user;
    use_user.reset();
    net_use_replace(taker);
}

// ---- the applied use events ---------------------------------------------------------------------

void weapon::use_begin(const object_ref& user)
{
    use_user = user;
    if (!(flags0 & take_flag)) {
        inventory_item_object::use_begin(user);
        return;
    }
    const inventory* items = user_inventory(use_user);
    const bool single_play = engine.network_mode == 0;
    // In single play slots 1, 2 and 16 count as occupied even when empty; other slots, and all
    // slots in other network modes, count only if the inventory holds an item there.
    const bool occupied = (single_play && is_weapon_slot(slot)) || (items && items->get_item(slot, 1));
    if (items && occupied) {
        // Goes straight to centity, past the inventory item's own use_begin, so an occupied slot
        // leaves the exchange to use_replace.
        centity::use_begin(user);
        return;
    }
    inventory_item_object::use_begin(user);
    float amount = 0;
    if (get_loot(user_player(user), amount))
        update_balance(amount);
}

void weapon::use_end(const object_ref& user)
{
    use_user.reset();
    const cplayer* player = user_player(user);
    const auto* balance = player ? user_balance(*player) : nullptr;
    // The ammunition is unloaded only for the level's own player, and only from a weapon that
    // player isn't holding.
    const bool level_player = g_level && player && g_level->player() == player;
    if (balance && balance->ammo_from_weapon && (flags0 & ammo_flag) && parent.get() != player && level_player)
        unload_magazine(1, 0);
    inventory_item_object::use_end(user);
}

void weapon::use_replace(const object_ref& user)
{
    cplayer* player = user_player(user);
    inventory* items = player ? player->player_inventory() : nullptr;
    if (!items)
        return;
    // A weapon from slot 16 moves to whatever replace_slot returns, say 2; one from slot 5 stays
    // at 5.
    const u32 target_slot = is_weapon_slot(slot) ? items->replace_slot(1) : slot;
    // Passed on while parent and transform still describe where the weapon lay, before take_task
    // is called.
    items->taken_weapon_data(parent, att_bone_name(), xform);
    // Set before take_task, so the inventory receives the weapon with its new slot.
    slot = target_slot;
    items->take_task(this);
    inventory_item_object::use_begin(user);
    use_user.reset();
    // Weapons that ignore difficulty use a factor of 1, leaving the loot balance out.
    float factor = ignore_difficulty_flag() ? 1.0f : cplayer::balance(player->loot);
    update_balance(factor);
}

void weapon::use_take(const object_ref& user)
{
    use_user.reset();
    // Calls the base version rather than weapon::use_end, so the magazine isn't unloaded on this
    // path.
    inventory_item_object::use_end(user);
}

bool weapon::can_be_taken(const cplayer* player, int a, int& reason, int b, u32 c) const
{
    // Cleared first, so the caller doesn't see a stale reason if the base leaves it alone.
    reason = 0;
    return inventory_item_object::can_be_taken(player, a, reason, b, c);
}

// Two weapons match only if their whole attachment masks agree: 4097 and 1 differ by one slot and
// are not equal.
bool weapon::is_equal_item(uobject* item) const
{
    const weapon* other = item ? item->dcast_weapon() : nullptr;
    return other && inventory_item_object::is_equal_item(item->dcast_inventory_item()) &&
           other->noobetube_visible() == noobetube_visible() &&
           other->noobegun_visible() == noobegun_visible() &&
           other->weapon_record().attach_flags == weapon_record().attach_flags;
}

void weapon::notify_busy(bool busy)
{
    if (inventory* items = owner_inventory())
        items->notify_busy(busy);
}

bool weapon::need_notify_busy_for() const
{
    const inventory* items = owner_inventory();
    if (!items)
        return false;
    const weapon* active = items->active_weapon(0);
    // False only for an item lying in the active weapon's left-hand slot; with no active weapon
    // the answer is true.
    return !active || slot != active->left_hand_slot;
}

// ---- special items --------------------------------------------------------------------------------

inventory_item* weapon::special_item() const
{
    const inventory* items = owner_inventory();
    return items && left_hand_slot != slot_none ? items->get_item(left_hand_slot, 0) : nullptr;
}

bool weapon::special_item_idle() const
{
    const inventory_item* item = special_item();
    return item && item->no_hud_idle();
}

bool weapon::special_item_busy() const
{
    const inventory_item* item = special_item();
    // A slot that is named but holds no item counts as busy, while slot_none counts as not busy.
    if (!item)
        return left_hand_slot != slot_none;
    // The hud-idle answer is inverted for the left hand: an idle item gives false there and true
    // otherwise.
    return is_left_hand() ? !item->no_hud_idle() : item->no_hud_idle();
}

void weapon::special_item_deactivate()
{
    if (inventory_item* item = special_item())
        item->smart_deactivate();
}

void weapon::activate_special_item()
{
    const inventory* items = owner_inventory();
    // The current item is told to deactivate before the next one is toggled. Either step is
    // skipped if its slot is slot_none or empty.
    if (items && left_hand_slot != slot_none)
        if (inventory_item* current = items->get_item(left_hand_slot, 1))
            current->smart_deactivate();
    const u32 next_slot = special_slot_target();
    if (inventory_item* next = items && next_slot != slot_none ? items->get_item(next_slot, 1) : nullptr)
        next->toggle_on_off();
    // Runs even if no item was found, so the state change doesn't depend on the inventory.
    operable_item::do_state_switch(57, 1);
}

bool weapon::can_change_special_item(u32 wanted) const
{
    // With an item in the left hand, only nightvision over the lighter is refused. With none,
    // nightvision is refused in states 16, 17 and 18, and other requests pass.
    if (special_item())
        return !(wanted == slot_nightvision && left_hand_slot == slot_lighter);
    return !(wanted == slot_nightvision && state_in({16, 17, 18}));
}

void weapon::change_special_item(u32 wanted)
{
    // Read before the calls below, so action_left_hand gets the slot as it was on entry.
    const u32 remembered = left_hand_slot;
    clear_special_targets();
    (void)action_left_hand(remembered, 0);
    // Queued after the clearing, which would otherwise discard it.
    special_slot_target(wanted);
}

void weapon::change_special_item_no_weapon(u32 wanted)
{
    clear_special_targets();
    special_slot_target(wanted);
    target_state(state_change_special_end);
}

void weapon::special_slot_target(u32 wanted)
{
    // slot_none is a request to drop the oldest target, not a target itself.
    if (wanted == slot_none) {
        if (!special_targets.empty())
            special_targets.erase(0u);
        return;
    }
    // A full queue loses its oldest entry to make room: 5, 19, 5 followed by 19 becomes 19, 5, 19.
    if (special_targets.size() >= special_queue_size)
        special_targets.erase(0u);
    (void)special_targets.push_back(wanted);
}

// ---- keepsakes ------------------------------------------------------------------------------------

inventory_item* weapon::find_keepsakes(int special) const
{
    const uobject* holder = parent.get();
    // Keepsakes are looked up only while the holder is alive; destroy_keepsakes has no such
    // condition.
    const inventory* items = holder && holder->is_alive() ? owner_inventory() : nullptr;
    if (!items)
        return nullptr;
    // A nonzero argument searches by the left-hand slot, zero by the weapon's own.
    return items->find_keepsakes(special ? left_hand_slot : slot);
}

void weapon::destroy_keepsakes()
{
    if (inventory* items = owner_inventory())
        items->destroy_keepsakes(slot);
}
