#pragma once
// medkit: the medkit the player carries in slot 7. Here what the player's
// death asks of it: a boost of the player's health restore that the medkit
// started ends with the death. Its use, its units and its record come with
// the medkit's own kind; until then whoever starts a boost sets
// `boost_running`.
//
// Threads: the game thread.

#include "game/items/inventory_item_object.h"

class medkit : public inventory_item_object {
public:
    medkit* dcast_medkit() override { return this; }

    // The boost the medkit started is over.
    virtual void on_boost_end() { boost_running = false; }
    bool boost_running = false;
    // The doses it holds (a bundle's medkit is given with its count).
    void set_ampules(u32 count) { ampules = count; }
    u32 ampules = 0;
};
