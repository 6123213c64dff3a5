#pragma once
// The player inventory's state machine: how the hands and the worn devices
// walk, one item operation at a time, from the state the items are in to
// the state the player wishes.
//
// A wish (a key, a take or drop, civil mode) is written into the target
// state; a step then compares the newest applied state with the target,
// prepares the target against what may be used now
// (inventory_player::process_target_state), chooses exactly one transition
// (choose_transition, below), tells the items what the chosen state asks of
// them and records it (inventory_player::switch_state, update_item_state;
// state_application.cpp). The item addressed reports back when its motion
// ends, or the timer or its state-change notice runs the next step, until
// the applied state equals the target.
//
// choose_transition is plain code over records: it reads the next state (a
// copy of the current one), the prepared target copy, the slot of the first
// pending drop, the step's `silent` flag and three answers about the items
// (transition_facts), and changes a few fields of the next state. What it
// asks of the caller beyond that (the civil completion check, the owner's
// notice, how the next step is scheduled, the drop carried out, the target
// copy's civil stack emptied, the real target's fields) comes back in
// transition_result, so every rule can be tried without items.
//
// The requests are tried in a fixed order, each with its entry condition:
// the filter change, the gas mask on and off, the night vision worn and
// off, on and taken off, the medkit, the claymore and loot bundle, the
// grenade, the machete strike and throwing knife, the charger, and last the
// hand item. The first whose entry holds decides the step; within it the
// first row that matches. A combination no row names changes nothing.
//
// Threads: the game's logic thread, which runs every step; the rules keep
// no state of their own.

#include "game/items/inventory_player.h"

struct transition_facts {
    using state_t = inventory_player::inventory_state;
    // The prepared target copy; its civil stack is the one the rules ask.
    const state_t& target;
    // The slot of the item of the first pending drop, eslot::none without.
    u32 drop_slot = eslot::none;
    // The step's silent flag: the gas-mask and night-vision requests that
    // follow a wish are left out.
    int silent = 0;
    // The active item is a magazine weapon busy with its left hand.
    bool left_hand_busy = false;
    // can_use_gasmask(1, 0): a mask with filters is held.
    bool gasmask_usable = true;
    // The night-vision device is held and still worn (activated): a removal
    // no request asks for any more ends when it is not.
    bool nightvision_worn = true;
};

struct transition_result {
    // Which request decided the step (1 filter change ... 12 hand item).
    enum request_id : u8 {
        filter_change = 1,
        gasmask_on,
        gasmask_off,
        nightvision_worn_off,
        nightvision_on,
        nightvision_taken_off,
        medkit,
        claymore_or_heap,
        grenade,
        knife_strike_or_throw,
        charger,
        hand_item
    };
    // A field of the real target left as it is.
    static constexpr s32 keep = -1;

    u8 request = hand_item;
    bool civil_check = false;
    // The owner's on_item_activate.
    bool notify = false;
    // inventory_player::fsm_none (the item reports back), fsm_call_now (the
    // timer), fsm_wait (the item's state-change notice). With no change to
    // the state, a timer asks the step to come back: the hands wait on
    // nothing else then.
    s32 schedule = inventory_player::fsm_none;
    // on_item_drop() is called at once.
    bool item_drop = false;
    // The target copy's civil stack is emptied, so the state applied by this
    // step carries no civil entry.
    bool clear_civil_copy = false;
    // The real target's gas mask and charger (keep: untouched).
    s32 real_gasmask = keep;
    s32 real_charger = keep;
    // The real target's return_item becomes the active item.
    bool return_active_item = false;
};

// The facts of the player's items now: the left hand, the gas mask's
// filters, the night vision worn (state_application.cpp).
transition_facts rule_facts(const inventory_player& items, const inventory_player::inventory_state& target,
                            u32 drop_slot, int silent);

// One transition: `next` is changed in place (or left equal to the current
// state for no change).
transition_result choose_transition(inventory_player::inventory_state& next, const transition_facts& facts);
