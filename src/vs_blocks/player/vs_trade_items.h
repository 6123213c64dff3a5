#pragma once
// The two trade actions that move items between the player and the world
// after a deal.
//
// vs::trade_take_item ("trade/take item"): hands each object linked to
// "target" to the player: the item is asked whether the player may take it
// ("toomany" when not), gets its take permission (bit 1 of "flags0") and
// is reparented under the player, whose inventory then takes it; "finish"
// follows each item handed. The receiver is the first object linked to
// "player", the level's player when that output has no link (a linked
// object that is gone or no player gives none: "!G", nothing signalled).
// Level data after the action's: "tradeflags8" bool8: bit 0 queues a check
// ("trade_take_item:mt_take", on the engine's timer queue, due at once)
// after each take, bit 1 (default set) is the reparent flag, bit 2 relaxes
// the item's own take conditions. A destroyed block withdraws its queued
// check. Pins: input "activate"; outputs "target", "finish", "toomany",
// "player".
//
// vs::trade_purge_slot ("trade/purge slot"): takes "counter" items of one
// inventory slot from the player (255: every unit of a counted item) and
// puts them on each object linked to "destination" (attached to it with
// "attach_entity", else let go into the world); "success" when the whole
// count went, else "failed", then "finished". The player is the first
// object linked to "player", the level's player when that object does not
// exist. The block is an entity reference too: blocks whose reference
// outputs link to its "ref" input see the last item it removed (none
// before the first purge). Level data after the action's: "slot" u8 (22:
// the block does nothing), "counter" u8, "unload_magazine" bool (kept,
// read by nothing), "attach_entity" bool from graph version 18 (before:
// false). Saved: the action's and the entity's, then "_last_item" u16 (the
// item's entity id, 0xFFFF none). Pins: inputs "activate", "ref"; outputs
// "destination", "finished", "success", "failed", "player".
//
// Threads: the thread that runs the graph (the game thread); the timer
// queue runs the take check on the game thread too.

#include "core/archive/serializable_callback.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "objects/vs/vs_action.h"
#include "objects/vs/vs_entity.h"

class cplayer;

namespace vs {

class trade_take_item : public action {
public:
    static constexpr u8 check_flag = 1u << 0, reparent_flag = 1u << 1, relax_flag = 1u << 2;

    pin_output toomany, player;
    u8 flags8 = reparent_flag;

    trade_take_item() = default;
    trade_take_item(const trade_take_item& other) = default;
    ~trade_take_item() override;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    // The receiver; null (with the "!G" line naming `item`) for none.
    cplayer* target_player(const uobject* item) const;
    // The queued check: the first target's receiver is found again.
    void mt_take();
    serializable_callback take_check() const;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trade_purge_slot : public entity_t<action> {
public:
    static constexpr u8 no_slot = 22;
    static constexpr u16 attach_version = 18;

    pin_output success, failed, player;
    pin_input ref_input{this, on<&trade_purge_slot::on_ref_connect>{}};

    u8 slot = no_slot;
    u8 counter = 1;
    bool unload_magazine = true;
    bool attach_entity = false;
    gtl::weak_ptr<uobject> last_item;

    trade_purge_slot() = default;
    trade_purge_slot(const trade_purge_slot& other) = default;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& destination) override;
    // The player to purge; null (with the "!G" line naming `destination`)
    // for none.
    cplayer* target_player(const uobject* destination) const;
    void on_ref_connect() {}

    // ---- the entity reference ----
    gtl::weak_ptr<uobject> get_target_entity(pin_input* pin) const override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

} // namespace vs
