#pragma once
// The release of a single-shot weapon's fire (the padonag and the
// alternative-fire rifle without "ad_autofire"): a held fire input goes
// back to 37, a pending aimed or hip shot back to aiming or rest.
//
// Threads: the thread that updates the weapon (centity.h).

#include "game/items/operable_item.h"

// True when a held input or pending shot was stepped back.
inline bool release_single_shot(operable_item& item)
{
    const u8 input = item.input_state() & 0x7F;
    if (input == 38 || input == 41) {
        item.input_state(37, false);
        item.update_target_state();
    } else if (item.target_state() == 8) {
        item.target_state(3);
    } else if (item.target_state() == 6) {
        item.target_state(0);
    } else {
        return false;
    }
    return true;
}
