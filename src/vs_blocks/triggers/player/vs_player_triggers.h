#pragma once
// The player room of the triggers: blocks that hear the player through its
// listener lists (objects/vs/player_triggers.h) while they are on.
//
//   trigger_player_die  "triggers/player die": "Event" when the player dies
//                       by a killer object (optionally only an NPC of one
//                       type, and only by a bullet)
//   trigger_torch       "triggers/torch": "on" / "off" when the player's
//                       torch is switched; "check" tells every torch
//                       trigger of that player the lamp's state now
//
// The die and torch triggers (and the gas-mask trigger) link to one player:
// the first object of their target output when that is a player, else the
// level's player (a target that is another object links nothing). The
// other player triggers hear the graph's holder (vs_trigger_cb_holder). It joins
// that player's list of its kind in `link` and leaves it in `unlink`;
// being in a list is the list's business (a trigger destroyed while linked
// withdraws, a player that goes forgets its triggers), so the blocks keep
// no pointer to the player.
//
// Level data after trigger_abstract's "active": the die trigger's
// "bullet_kill" (bool, false) and "npc_type" (u32 from graph version 8 on;
// before, a type name whose CRC-32 is the id, an empty name all ones); all
// ones and 0 mean any killer. The torch trigger has no fields of its own.
// Damaged data keeps the defaults with one "!G" line.
//
// Threads: the thread that runs the graph (the game thread), as the
// player's notifications.

#include "objects/vs/player_triggers.h"
#include "vs_blocks/player/player_blocks.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/vs_trigger.h"

class cplayer;

namespace vs {

class trigger_player_die final : public trigger_abstract, public itrigger_player_die {
public:
    static constexpr u32 any_killer = 0xFFFFFFFF;

    // The player to hear; empty for the level's player.
    target_ref target;
    bool bullet_kill = false;
    u32 npc_type = any_killer;

    trigger_player_die() = default;
    // A clone hears no player until it links.
    trigger_player_die(const trigger_player_die& other);

    // "Event", "Target".
    void enumerate_output_pins(output_enumerator each) override;
    // Nothing for a death without a killer object; with an NPC type, only a
    // killer of that NPC class (and a bullet's hit with "bullet_kill").
    void trigger(const hit_info& h) override;
    void link() override;
    void unlink() override { leave(); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_torch final : public trigger_abstract, public itrigger_torch {
public:
    pin_input check{this, on<&trigger_torch::on_check>{}};
    pin_output lit;
    pin_output unlit;
    // Names the player to hear; never signalled.
    target_ref target;

    trigger_torch() = default;
    trigger_torch(const trigger_torch& other);

    // "activate", "deactivate", "check".
    void enumerate_input_pins(input_enumerator each) override;
    // "on", "off", "target".
    void enumerate_output_pins(output_enumerator each) override;
    // While on: "on" for a lit torch, "off" for an unlit one.
    void trigger(int value) override;
    void link() override;
    void unlink() override { leave(); }
    // The player's torch lamp's state told to all its torch triggers;
    // nothing without a player or a lamp.
    void on_check();
};

// The "!G" line of a player trigger whose stored `what` is damaged.
void log_damaged_settings(const block& item, const char* what);
// The lists of `player`; null for no player.
player_trigger_lists* trigger_lists_of(cplayer* player);

// A checking trigger's inputs: the base's, then its "check".
template <class T>
void inputs_with_check(block::input_enumerator each, T& trigger)
{
    trigger.trigger_abstract::enumerate_input_pins(each);
    each(trigger.check, "check");
}

// A trigger in one of the player's lists while it is on: it joins the list
// `List` of the player `heard()` names in `link` and leaves it in `unlink`.
// A clone hears no player until it links.
template <class Listener, listener_list<Listener> player_trigger_lists::*List>
class player_list_trigger : public trigger_abstract, public Listener {
public:
    player_list_trigger() = default;
    player_list_trigger(const player_list_trigger& other) : trigger_abstract(other), Listener() {}

    void link() override
    {
        if (!is_on())
            return;
        if (player_trigger_lists* lists = trigger_lists_of(heard()))
            (lists->*List).add(this);
    }
    void unlink() override { Listener::leave(); }
    // The player this trigger hears and checks.
    virtual cplayer* heard() const { return trigger_holder(*this); }
};

} // namespace vs
