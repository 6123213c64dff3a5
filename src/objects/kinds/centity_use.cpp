// Use and take: what a gameplay entity offers the player who looks at it,
// from the script use triggers linked to it and from the inventory items
// attached to it as children (loot).

#include <cmath>

#include "objects/base/cplayer.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/centity_listeners_local.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/inventory_item.h"

namespace {

// Kinds of attached items whose taken amounts are remembered.
constexpr u32 loot_table_size = 22;

// One row of the running total that pre_take_attached_items keeps for items sharing a static id.
struct loot_amount {
    u32 static_id;
    u32 amount;
};

// A non-null result also proves that the child exists and is alive, which is why callers use the
// object pointer without testing it again.
inventory_item* item_of(uobject* child)
{
    return child && child->is_alive() ? child->dcast_inventory_item() : nullptr;
}

// Objects without params all share the value 0xFFFFFFFF, so they count as one kind in the loot
// table and in use_action.
u32 static_id_of(const uobject& object)
{
    return object.params ? object.params->info.static_id : 0xFFFFFFFF;
}

const str_shared& attached_loot()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const str_shared text("attached_loot");
    return text;
}

} // namespace

bool centity::triggered_use(const cplayer* player, int reload) const
{
    const human* who = player ? const_cast<cplayer*>(player)->dcast_human() : nullptr;
    // One active listener is enough. With reload nonzero it must also have in_reloading set; a
    // null player is passed on to the listeners as a null human.
    for (const vs::itrigger_use* listener : use_listeners)
        if (listener->active(who) && (reload == 0 || listener->in_reloading != 0))
            return true;
    return false;
}

bool centity::allow_reload_use(const cplayer* player) const
{
    return triggered_use(player, 1);
}

// An active use trigger decides at once. Otherwise the first child that can be taken and is not
// useless gives true. Failing that, the answer is true with useless set when every item considered
// was useless and none was blocked.
bool centity::can_be_taken(const cplayer* player, int check_useless, int& useless, int reserved, u32 taken) const
{
    if (triggered_use(player, 0)) {
        useless = 0;
        return true;
    }
    useless = check_useless != 0 && !children.empty() ? 1 : 0;
    bool seen = false, blocked = false;
    for (const object_ref& child : children) {
        uobject* object = child.get();
        const inventory_item* item = item_of(object);
        if (!item)
            continue;
        // An item that does not go with its holder rules out the useless answer at the end, but
        // not a real yes from another child.
        if (!item->taken_with_holder()) {
            blocked = true;
            continue;
        }
        // True when units plus taken wrap to zero; with taken at 0 this simply skips an empty
        // item.
        if (item->units() == u32(0u - taken))
            continue;
        int u = 0;
        const bool yes = object->can_be_taken(player, check_useless, u, reserved, taken);
        useless = useless && u;
        seen = true;
        if (yes && u == 0)
            return true;
    }
    useless = useless && seen;
    return seen && useless && !blocked;
}

void centity::show_useless_item()
{
    for (const object_ref& child : children) {
        uobject* object = child.get();
        const inventory_item* item = item_of(object);
        // The same choice as in can_be_taken for nothing taken yet: items that go with the holder
        // and are not empty.
        if (item && item->taken_with_holder() && item->units() != 0)
            object->show_useless_item();
    }
}

// Fills the list with the attached items the player could take now, counting what earlier items of
// the same kind would already bring. Nothing is taken; use_action and relay_net_use work from the
// list.
void centity::pre_take_attached_items(const cplayer* player, u_hvector<object_ref, 8>& list, int check_useless,
                                      int& useless, int reserved) const
{
    list.clear();
    useless = check_useless != 0 && !children.empty() ? 1 : 0;
    loot_amount table[loot_table_size];
    u32 kinds = 0;
    const float loot = player ? cplayer::balance(player->loot) : 1.0f;
    for (const object_ref& child : children) {
        uobject* object = child.get();
        const inventory_item* item = item_of(object);
        if (!item || !item->taken_with_holder())
            continue;
        const u32 static_id = static_id_of(*object);
        // Ends equal to kinds when this static id has no row yet. Rows from kinds on are
        // uninitialized and must not be read.
        u32 at = 0;
        while (at < kinds && table[at].static_id != static_id)
            ++at;
        const u32 before = at < kinds ? table[at].amount : 0;
        int u = 0;
        // The amount from earlier items goes in as taken, so the second item of a kind is judged
        // as if the first were already in hand.
        const bool yes = object->can_be_taken(player, check_useless, u, reserved, before);
        useless = useless && u;
        if (!yes)
            continue;
        // Scales by the loot factor and rounds, with at least 1: 10 units at 1.5 give 15, 3 at 0.5
        // give 2, and 0 still counts as 1.
        const s32 n = s32(std::trunc(float(item->units()) * loot + 0.5f));
        const u32 amount = before + u32(n > 1 ? n : 1);
        if (amount == 0)
            continue;
        // Once all rows are used, an item of a new kind is still listed but its amount is not
        // remembered, so the next of that kind starts from 0.
        if (at < kinds)
            table[at].amount = amount;
        else if (kinds < loot_table_size)
            table[kinds++] = loot_amount{static_id, amount};
        (void)list.push_back(child);
    }
}

// ---- captions and distances ---------------------------------------------------------

const str_shared& centity::vs_use_action(const human* who) const
{
    // The first active listener with a text wins. The reference points into that listener, so it
    // is good only while the listener lives.
    for (const vs::itrigger_use* listener : use_listeners)
        if (listener->use_action.size() != 0 && listener->active(who))
            return listener->use_action;
    return str_shared::empty;
}

void centity::use_action(const cplayer* player, str_shared& action, str_shared& caption)
{
    const human* who = player ? const_cast<cplayer*>(player)->dcast_human() : nullptr;
    const str_shared& trigger_caption = vs_use_action(who);
    if (trigger_caption.size() != 0) {
        // An action the caller already set is kept, and the caption is not touched, but the
        // trigger still ends the search.
        if (action.size() == 0)
            action = trigger_caption;
        return;
    }
    if (action.size() != 0) {
        uobject::use_action(player, action, caption);
        return;
    }
    u_hvector<object_ref, 8> items;
    int useless = 0;
    pre_take_attached_items(player, items, 1, useless, 0);
    if (items.empty()) {
        uobject::use_action(player, action, caption);
        return;
    }
    uobject* first = items[0].get();
    // Mixed kinds get the general loot text. If all share one static id, the first item supplies
    // its own action and caption.
    for (const object_ref& item : items)
        if (uobject* other = item.get(); other && first && static_id_of(*other) != static_id_of(*first)) {
            action = attached_loot();
            return;
        }
    if (first)
        first->use_action(player, action, caption);
}

float centity::usage_distance(human* who) const
{
    // A distance of practically zero counts as not set, and the search goes on to the next
    // listener.
    for (const vs::itrigger_use* listener : use_listeners)
        if (std::fabs(listener->usage_distance) >= 1e-7f && listener->active(who))
            return listener->usage_distance;
    return uobject::usage_distance(who);
}

_vec2<float> centity::use_offset(human* who) const
{
    // Unlike usage_distance, the first active listener decides even when its offset is zero.
    for (const vs::itrigger_use* listener : use_listeners)
        if (listener->active(who))
            return listener->use_offset;
    return uobject::use_offset(who);
}

// ---- use begin and end ------------------------------------------------------------------

void centity::use_begin(const object_ref& user_ref)
{
    uobject* object = user_ref.get();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    // The first player holds the place: a second one beginning use does not replace it. It is set
    // before the listeners are called, so they already find it.
    if (!user.get() && player)
        user = player;
    for_each_listener(use_listeners, [&](vs::itrigger_use* listener) { listener->begin(user_ref); });
    for_each_listener(on_use_listeners, [&](vs::itrigger_on_use* listener) { listener->begin(user_ref); });
}

void centity::use_end(const object_ref& user_ref)
{
    for_each_listener(use_listeners, [&](vs::itrigger_use* listener) { listener->end(user_ref); });
    for_each_listener(on_use_listeners, [&](vs::itrigger_on_use* listener) { listener->end(user_ref); });
    // The user is cleared after the listeners have run, and only when the one ending is the one
    // remembered; another's end leaves it in place.
    const cplayer* current = user.get();
    if (current && current->is_alive() && current == user_ref.get())
        user.reset();
}

void centity::use_selected(const object_ref& user_ref, int)
{
    for (vs::itrigger_use* listener : use_listeners)
        listener->can_use(user_ref);
}

void centity::use_unselected(const object_ref& user_ref, int)
{
    for (vs::itrigger_use* listener : use_listeners)
        listener->cant_use(user_ref);
}

// ---- network use -------------------------------------------------------------------------

namespace {

// The living player behind a network use, or null: a use by anything else
// is not the peer's to make.
const cplayer* living_player(const gtl::weak_ptr<uobject>& user)
{
    uobject* object = user.get();
    const cplayer* player = object ? object->dcast_cplayer() : nullptr;
    return player && player->is_alive() ? player : nullptr;
}

} // namespace

void centity::net_use_begin(const object_ref& user_ref)
{
    relay_net_use(user_ref, true);
}

void centity::net_use_end(const object_ref& user_ref)
{
    relay_net_use(user_ref, false);
}

// A network use goes to the takeable items attached to the entity, or,
// without any, through the world object's relay.
void centity::relay_net_use(const object_ref& user_ref, bool begin)
{
    const cplayer* player = living_player(user_ref);
    if (!player)
        return;
    u_hvector<object_ref, 8> items;
    int useless = 0;
    pre_take_attached_items(player, items, 0, useless, 0);
    if (items.empty()) {
        // The base version must be named explicitly: a plain call would come back to relay_net_use
        // and never end.
        if (begin)
            uobject::net_use_begin(user_ref);
        else
            uobject::net_use_end(user_ref);
        return;
    }
    // The walk goes over the gathered list, not over children, so an item that leaves the entity
    // during its call does not disturb it.
    for (const object_ref& item : items) {
        uobject* object = item.get();
        if (object && begin)
            object->net_use_begin(user_ref);
        else if (object)
            object->net_use_end(user_ref);
    }
}

// ---- use flags and mouse interest ----------------------------------------------------------

void centity::update_use_flags()
{
    use_flags_time = engine.timing().engine_time();
    uobject_effect::update_use_flags();
}

void centity::try_update_use_flags(u32 since)
{
    // Updates when either time is unset or the last update is older than since. With a last update
    // at 500, 500 does nothing and 501 updates.
    if (since == no_time || use_flags_time == no_time || use_flags_time < since)
        update_use_flags();
}

int centity::on_mouse_interest()
{
    // Every listener hears the beginning, while the timer and the end below go to the first one
    // alone.
    for (vs::itrigger_mouse_interest* listener : mouse_interest_listeners)
        listener->begin();
    return 0;
}

bool centity::on_mouse_interest_timer(u32& ms) const
{
    // Without listeners ms is set to 0 and the result is false, so the caller never reads a stale
    // value.
    ms = mouse_interest_listeners.empty() ? 0 : mouse_interest_listeners[0]->timer();
    return !mouse_interest_listeners.empty();
}

bool centity::on_mouse_interest_end()
{
    if (mouse_interest_listeners.empty())
        return false;
    mouse_interest_listeners[0]->end();
    return true;
}
