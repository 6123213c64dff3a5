#pragma once
// heap: a heap of loot on the ground. Here what a player's death asks of it
// in a network game: the heap object a dead player drops is a copy of the
// player's heap model, set with the money it holds and the network players
// who killed and who died. Which network properties count as money (the
// property indices, no_property for none) come with the heap's record,
// which its own kind reads; until then they stay no_property (no money).
//
// Threads: the game thread.

#include "objects/spawning/placeholder_kind.h"

class heap : public placeholder_item<centity> {
public:
    static constexpr u32 no_property = 0xFFFFFFFF;
    static constexpr u32 no_player = 0xFFFFFFFF;

    heap* dcast_heap() override { return this; }

    // The network properties whose values count as the player's money.
    u32 money_prop_id = no_property;
    u32 resp_prop_id = no_property;
    // Set by the dying player: the money held and the network player
    // slots of the killer and the victim (no_player for none).
    u32 money_stor = 0;
    u32 killer_idx = no_player;
    u32 victim_idx = no_player;
    // The dropped heap is live loot (the model is not).
    bool loot_active = false;
};
