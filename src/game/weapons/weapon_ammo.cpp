/*
 * Keeps the number of cartridges in a box and moves them between boxes of the same static_id,
 * never filling a box beyond its box_size while doing so. A box that is taken pours into the
 * matching box the taker carries, and what doesn't fit stays behind. The box_curr setter also
 * reports gold to the level's player, whereas loading, throwing away and spending write box_count
 * directly. Loading a placed box adds its count to a counter on the level, and attaching a box to
 * a parent other than a player subtracts it again.
 */
#include "game/weapons/weapon_ammo.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "game/throwables/loot/heap.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace {

cplayer* level_player()
{
    uobject* player = g_level ? g_level->player() : nullptr;
    return player ? player->dcast_cplayer() : nullptr;
}

cplayer* player_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* alive = object.get();
    return alive ? alive->dcast_cplayer() : nullptr;
}

inventory* inventory_of(uobject* holder)
{
    cplayer* player = holder ? holder->dcast_cplayer() : nullptr;
    return player ? player->player_inventory() : nullptr;
}

} // namespace

void weapon_ammo::static_params::load(u_archive& in, u16 version)
{
    // The fields are read in the order in which save writes them; change both together. box_size
    // is stored as s32 but kept in 16 bits, so it has to fit there.
    inventory_item_object::static_params::load(in, version);
    cartridge.load(in);
    box_size = u16(in.r_s32(0, "box_size"));
    balanced = in.r_bool(0, "balanced");
    cost = in.r_u32(0, "cost");
    magazine = in.r_u16(0, "magazine");
    cost_sell = in.r_u32(0, "cost_sell");
    magazine_sell = in.r_u16(0, "magazine_sell");
    weight = in.r_u16(0, "weight");
}

void weapon_ammo::static_params::save(u_archive& out) const
{
    inventory_item_object::static_params::save(out);
    cartridge.save(out);
    out.w_s32(0, "box_size", "s32", box_size);
    out.w_bool(0, "balanced", "bool", balanced);
    out.w_u32(0, "cost", "u32", cost);
    out.w_u16(0, "magazine", "u16", magazine);
    out.w_u32(0, "cost_sell", "u32", cost_sell);
    out.w_u16(0, "magazine_sell", "u16", magazine_sell);
    out.w_u16(0, "weight", "u16", weight);
}

// ---- the count ------------------------------------------------------------------------

void weapon_ammo::box_curr(s32 count)
{
    // Stored without a range check, so callers clamp to the room beforehand.
    box_count = count;
    if (ammo_type() != ccartridge::gold_type)
        return;
    cplayer* player = level_player();
    if (player && parent.get() == player)
        player->notify_gold(u32(count));
}

void weapon_ammo::throw_away(s32 count)
{
    // A negative request removes nothing and one that is too large empties the box: from 30, a
    // request of 40 leaves 0 and one of -5 leaves 30.
    box_count = count >= box_curr() ? 0 : box_curr() - std::max(count, 0);
}

s32 weapon_ammo::room() const
{
    // An overfull box has room 0, not a negative number, so the moves below can't draw cartridges
    // out of it by mistake.
    return std::max(s32(ammo_params().box_size) - box_curr(), 0);
}

weapon_ammo* weapon_ammo::same_kind(const weapon_ammo& self, inventory_item* item)
{
    weapon_ammo* other = item ? item->dcast_weapon_ammo() : nullptr;
    // The box itself doesn't count as its own kind; otherwise merge would move cartridges from a
    // box into the same box.
    if (!other || other == &self || !other->params || !self.params)
        return nullptr;
    return other->params->info.static_id == self.params->info.static_id ? other : nullptr;
}

// ---- moving cartridges ----------------------------------------------------------------

s32 weapon_ammo::sort(inventory_item* item) const
{
    const weapon_ammo* other = same_kind(*this, item);
    // 0 means that the two can't be compared: another kind of item, or this very box.
    if (!other)
        return 0;
    return other->box_curr() < box_curr() ? -1 : 1;
}

bool weapon_ammo::merge(inventory_item* item)
{
    weapon_ammo* other = same_kind(*this, item);
    if (!other)
        return false;
    // Moves from the item into this box. With 80 of 100 here and 50 there, 20 move, leaving 100
    // and 30. The result is true for a matching box even if nothing could be moved.
    const s32 moved = std::min(room(), std::max(other->box_curr(), 0));
    box_curr(box_curr() + moved);
    other->box_curr(other->box_curr() - moved);
    return true;
}

s32 weapon_ammo::recharge_ammo(s32& amount)
{
    // amount is reduced by what went in, so a caller can offer the rest to the next box.
    const s32 added = std::min(room(), std::max(amount, 0));
    box_curr(box_curr() + added);
    amount -= added;
    return added;
}

// A positive amount is spent and a negative one is income; what couldn't be handled stays in
// amount for the caller. With 100 in the box, 150 leaves 0 here and 50 still to pay. An income of
// 50 with room for 20 adds 20 and leaves -30.
void weapon_ammo::money_spend(s32& amount)
{
    if (!is_money())
        return;
    const s64 count = std::max(box_curr(), 0);
    if (amount > 0) {
        if (amount < count) {
            box_count = s32(count - amount);
            amount = 0;
        } else {
            box_count = 0;
            amount = s32(amount - count);
        }
        return;
    }
    // Widened before the negation, because the lowest s32 value has no positive counterpart in 32
    // bits.
    const s64 income = -s64(amount);
    const s64 added = std::min<s64>(room(), income);
    box_curr(s32(count + added));
    amount = s32(added - income);
}

bool weapon_ammo::get_loot(const cplayer* player, float& factor) const
{
    // A balanced box leaves the factor to the base class; others derive it from the player's
    // loot_money and need a player for that.
    if (ammo_params().balanced)
        return inventory_item_object::get_loot(player, factor);
    if (!player)
        return false;
    factor = cplayer::balance(player->loot_money);
    return true;
}

bool weapon_ammo::calc_ammo(const cplayer* player, s32& count) const
{
    float factor = 0;
    if (!get_loot(player, factor))
        return false;
    // Rounds to the nearest whole number, halves upwards: 30 at a factor of 0.25 is 7.5 and gives
    // 8. The next line makes 1 the smallest result, even for an empty box.
    const s32 scaled = s32(std::floor(float(std::max(box_curr(), 0)) * factor + 0.5f));
    count = std::max(scaled, 1);
    return true;
}

void weapon_ammo::use_begin(const object_ref& user)
{
    // The count is scaled before the base class begins the use. Without a factor it stays as it
    // was.
    s32 count = 0;
    if (calc_ammo(player_of(user), count))
        box_curr(count);
    inventory_item_object::use_begin(user);
}

// ---- taking ---------------------------------------------------------------------------

bool weapon_ammo::before_item_take(uobject* taker, bool, bool, take_info info, bool quiet)
{
    if (!is_boxable() || !params)
        return false;
    const s32 wanted = std::min<s64>(std::max(box_curr(), 0), info.amount);
    inventory* carried = inventory_of(taker);
    weapon_ammo* found =
        carried ? same_kind(*this, carried->get_item_sdata_key(s32(params->info.static_id), 0)) : nullptr;
    // With no matching box to pour into, this one is cut down to the wanted amount, and false
    // tells the caller that it wasn't absorbed.
    if (!found) {
        box_curr(wanted);
        return false;
    }
    // The same amount is added there and taken off here, so no cartridge is lost or doubled when
    // the carried box is nearly full.
    const s32 amount = std::min(wanted, found->room());
    found->box_curr(found->box_curr() + amount);
    box_curr(box_curr() - amount);
    cplayer* player = taker->dcast_cplayer();
    if (player && taker == level_player()) {
        if (!quiet) {
            on_item_take(1);
            player->hud_on_ammo_taken(found, u32(amount));
        }
        player->on_ammo_check();
    }
    if (player && found->is_money())
        player->on_money_changed();
    // Marked as taken only when nothing is left. The method returns true even when a remainder
    // stays in this box.
    taken_mark = box_curr() == 0;
    return true;
}

void weapon_ammo::on_item_take(int flag)
{
    cplayer* player = flag ? player_of(parent) : nullptr;
    if (!player)
        return;
    uobject* active = player->activated_weapon();
    weapon* held = active ? active->dcast_weapon() : nullptr;
    // The player hears of new ammunition only while the active weapon has an ammo item of its own.
    if (held && held->ammo_item())
        player->on_take_ammo();
}

bool weapon_ammo::can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved, u32 taken) const
{
    reason = 0;
    return player && inventory_item_object::can_be_taken(player, check_useless, reason, reserved, taken);
}

// ---- persistence ----------------------------------------------------------------------

s32* weapon_ammo::level_counter() const
{
    const u32 type = ammo_type();
    // Null without a level or for a type beyond the counted ones, so callers must test the
    // pointer.
    return g_level && type < ccartridge::counted_types ? &g_level->ammo_counters[type] : nullptr;
}

void weapon_ammo::load_dynamic(u_archive& in, u16 version)
{
    inventory_item_object::load_dynamic(in, version);
    box_min = in.r_u16(0, "box_min");
    box_max = in.r_u16(0, "box_max");
    const u16 value = in.r_u16(0, "box_value");
    // A stored value wins, then the minimum if that is set, then 0. The result is also added to
    // the level counter, which load_active doesn't do.
    box_count = value != unset16 ? value : box_min != unset16 ? box_min : 0;
    if (s32* counter = level_counter())
        *counter += box_count;
}

void weapon_ammo::save_dynamic(u_archive& out)
{
    inventory_item_object::save_dynamic(out);
    out.w_u16(0, "box_min", "u16", box_min);
    out.w_u16(0, "box_max", "u16", box_max);
    out.w_u16(0, "box_value", "u16", u16(box_count));
}

void weapon_ammo::load_active(u_archive& in, u16 version)
{
    inventory_item_object::load_active(in, version);
    const u16 value = in.r_u16(0, "_box_curr");
    // An unset value becomes -1 here instead of falling back to box_min. The clamps to 0 in the
    // other methods treat it as an empty box.
    box_count = value == unset16 ? -1 : value;
}

void weapon_ammo::save_active(u_archive& out)
{
    inventory_item_object::save_active(out);
    out.w_u16(0, "_box_curr", "u16", u16(box_count));
}

// ---- children -------------------------------------------------------------------------

void weapon_ammo::on_after_child(const object_ref& new_parent, const parent_context& context)
{
    inventory_item_object::on_after_child(new_parent, context);
    if (player_of(new_parent))
        return;
    // Clamped, so a count of -1 doesn't raise the counter.
    if (s32* counter = level_counter())
        *counter -= std::max(box_curr(), 0);
}

void weapon_ammo::on_before_independent(const object_ref& old_parent, const parent_context& context)
{
    // A box that is no longer useful is destroyed as it leaves its parent. The base class is still
    // told afterwards.
    if (!useful() && g_entities)
        g_entities->e_destroy(object_ref(this), 0);
    inventory_item_object::on_before_independent(old_parent, context);
}

void weapon_ammo::process_ammo_heap(heap* bundle, human* owner)
{
    if (bundle)
        bundle->heap_ammo(owner, this);
}
