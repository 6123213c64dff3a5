#pragma once
// gasmask: the gas mask the player wears from inventory slot 4. Here what
// the HUD needs of it: the blink that marks the HUD's gas-mask mode
// switching on or off, played as its view model's "camera_gasmask_blink"
// camera track. The mask's filters, condition, fogging and class record
// come with the gas mask's own kind (items_kinds.h still names a
// placeholder); until then `blink_track` and `silent` are set by whoever
// makes the mask.
//
// Threads: the game thread (the HUD's mode switch and the mask's update).

#include "core/strings/str_shared.h"
#include "game/items/inventory_item_object.h"

class gasmask : public inventory_item_object {
public:
    // Plays the blink track through the game's camera manager unless the
    // mask is silent; `length` gets the track's length in seconds, 0 when
    // no track started.
    void blink(float& length);

    gasmask* dcast_gasmask() override { return this; }

    // A hit on the wearer damaged the mask (the wearer decides which hits
    // do): counted; the mask's condition and cracks come with its kind.
    virtual void on_hit(const hit_info& h);
    u32 hits_taken = 0;

    // The view model's blink track; empty for none.
    str_shared blink_track;
    // The device's silent mode: the blink plays no track.
    bool silent = false;
};
