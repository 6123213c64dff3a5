/*
 * Moves items into and out of the player's inventory, one linked object per call of execute. Both
 * blocks first find their player through target_player, which logs when there is none, and end a
 * completed run with on_end; an early return skips it. The take block may also leave a callback on
 * the engine's timer queue that points back at the block, so its destructor has to clear it. The
 * purge block remembers the last item it removed, serves it to other blocks as an entity reference
 * and keeps it across a save.
 */
#include "vs_blocks/player/vs_trade_items.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/items/inventory.h"
#include "game/items/inventory_item_object.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/inventory_item.h"
#include "vs_blocks/player/player_blocks.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// Both blocks report through this one text. `named` is the item for a take and the destination for
// a purge, and a null one prints empty brackets.
void log_no_player(const uobject* named)
{
    rlog("!G can't find player on level for take_item [%s]", named ? named->name().c_str() : "");
}

} // namespace

// ---- trade_take_item ---------------------------------------------------------------------------

trade_take_item::~trade_take_item()
{
    // Each take with the check flag adds an entry, so several may be waiting; the loop removes
    // until none is left. The callback holds a plain pointer to this block, and a leftover entry
    // would call into a destroyed one.
    timer_queue& timers = engine.timing().queue();
    while (timers.remove(take_check())) {
    }
}

void trade_take_item::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(finish, "finish");
    each(toomany, "toomany");
    each(player, "player");
}

cplayer* trade_take_item::target_player(const uobject* item) const
{
    // A linked receiver that is gone is no fall-back to the level's player.
    cplayer* receiver = target_ref::get_targets_count(player, 0) ? linked_player(player) : level_cplayer();
    if (!receiver)
        log_no_player(item);
    return receiver;
}

void trade_take_item::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* item_object = object.get();
    cplayer* receiver = item_object ? target_player(item_object) : nullptr;
    if (!receiver)
        return;
    inventory_item* item = item_object->dcast_inventory_item();
    if (!item) {
        rlog("!G [%s] is not an inventory_item", item_object->name().c_str());
        return;
    }
    int reason = 0;
    // Asked before anything on the item changes, so a refused item keeps its flags and parent.
    // With flags8 at 6 (bits 1 and 2) the conditions are relaxed and the reparent flag is passed
    // on, but no check is queued.
    if (!item_object->can_be_taken(receiver, 0, reason, (flags8 & relax_flag) ? 1 : 0, 0)) {
        toomany.signal();
        return;
    }
    // The permission has to be in place before the reparent below, since the inventory takes the
    // item as a result of that.
    if (inventory_item_object* part = item->dcast_inventory_item_object())
        part->flags0 |= inventory_item_object::take_flag;
    item_object->update_use_flags_rs();
    (void)reparent(object, gtl::weak_ptr<uobject>(receiver), (flags8 & reparent_flag) ? 1 : 0);
    if (flags8 & check_flag) {
        engine_timing& timing = engine.timing();
        timing.queue().add(take_check(), timing.engine_time());
    }
    on_end();
}

// Looks at the first linked target only and does nothing without a link. The player found is not
// kept, so the one effect here is the log line when there is none.
void trade_take_item::mt_take()
{
    if (target_ref::get_targets_count(target, 0) != 0)
        (void)target_player(target_ref::get_target(target, 0, 0, 0).get());
}

// The add in execute and the remove in the destructor both build their callback here, so that the
// two match. The const_cast is needed because mt_take is not const while this method is.
serializable_callback trade_take_item::take_check() const
{
    return serializable_callback::bind<&trade_take_item::mt_take>(const_cast<trade_take_item*>(this),
                                                                 serializable_callback::mark_block);
}

void trade_take_item::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 stored = in.r_bool8(0, "tradeflags8");
    // A failed read falls back to the default, reparent without check or relaxed conditions.
    flags8 = in.failed() ? reparent_flag : stored;
}

void trade_take_item::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool8_bits(0, "tradeflags8", "bool8", flags8);
}

// ---- trade_purge_slot --------------------------------------------------------------------------

void trade_purge_slot::enumerate_input_pins(input_enumerator each)
{
    base_action::enumerate_input_pins(each);
    each(ref_input, "ref");
}

void trade_purge_slot::enumerate_output_pins(output_enumerator each)
{
    each(target, "destination");
    each(finish, "finished");
    each(success, "success");
    each(failed, "failed");
    each(player, "player");
}

// Tests the object, not the link count as the take block does: a link whose object is gone falls
// back to the level's player, while an existing object that is no player gives null.
cplayer* trade_purge_slot::target_player(const uobject* destination) const
{
    uobject* first = target_ref::get_target(player, 0, 0, 0).get();
    cplayer* found = first ? first->dcast_cplayer() : level_cplayer();
    if (!found)
        log_no_player(destination);
    return found;
}

void trade_purge_slot::execute(const gtl::weak_ptr<uobject>& destination)
{
    // Tested before the player is looked up, so an idle block logs nothing.
    if (slot == no_slot)
        return;
    cplayer* owner = target_player(destination.get());
    inventory* carried = owner ? owner->player_inventory() : nullptr;
    if (!carried)
        return;
    // Collects what this call removed. It replaces last_item only when it names something, so a
    // purge that removes nothing keeps the earlier reference.
    gtl::weak_ptr<uobject> last;
    const bool whole = carried->drop_by_slot(slot, counter, destination, last, attach_entity);
    if (last.get())
        last_item = last;
    (whole ? success : failed).signal();
    on_end();
}

gtl::weak_ptr<uobject> trade_purge_slot::get_target_entity(pin_input* pin) const
{
    (void)pin;
    return last_item;
}

void trade_purge_slot::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    slot = in.r_u8(0, "slot");
    counter = in.r_u8(0, "counter");
    unload_magazine = in.r_bool(0, "unload_magazine");
    // A graph of version 17 has no such field; reading it there would take the bytes of whatever
    // follows.
    attach_entity = version >= attach_version ? in.r_bool(0, "attach_entity") : false;
    if (in.failed()) {
        rlog("!G script [%s]: damaged purge settings, the block does nothing", dbg_script());
        // execute returns at once for this slot, so half-read settings cannot drop items.
        slot = no_slot;
    }
}

void trade_purge_slot::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u8(0, "slot", "u8", slot);
    out.w_u8(0, "counter", "u8", counter);
    out.w_bool(0, "unload_magazine", "bool", unload_magazine);
    out.w_bool(0, "attach_entity", "bool", attach_entity);
}

// The item is stored as an entity id and looked up again on load; a failed read leaves the
// reference empty.
void trade_purge_slot::load_active(u_archive& in, u16 version)
{
    entity_t<action>::load_active(in, version);
    const u16 stored = in.r_u16(0, "_last_item");
    last_item = in.failed() ? gtl::weak_ptr<uobject>() : entity_of_id(stored);
}

void trade_purge_slot::save_active(u_archive& out) const
{
    entity_t<action>::save_active(out);
    out.w_u16(0, "_last_item", "u16", entity_id_of(last_item));
}

} // namespace vs
