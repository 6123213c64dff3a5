#pragma once
// A weapon the player's hands can hold whose answers a test sets: whether it
// may be put away, waits for its own callback, is busy with its special item
// or with its left hand; it counts what it is told instead of playing
// motions.

#include "core/strings/str_shared.h"
#include "game/weapons/weapon.h"

namespace support {

class hand_item_double : public weapon {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }

    bool can_deactivate() const override { return deactivatable; }
    bool is_cb_waiting() const override { return cb_waiting; }
    bool special_item_busy() const override { return special_busy; }
    bool is_left_hand() const override { return left_hand; }

    bool activate() override
    {
        ++activations;
        return true;
    }
    void deactivate() override { ++deactivations; }
    void reset_counts() { activations = deactivations = 0; }

    bool deactivatable = true;
    bool cb_waiting = false;
    bool special_busy = false;
    bool left_hand = false;
    int activations = 0;
    int deactivations = 0;
};

} // namespace support
