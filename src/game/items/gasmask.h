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
#include "game/items/device.h"

class cplayer;

class gasmask : public device {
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

    // ---- what the player's devices ask ----
    // The script's settings: the screen's fogging time and delay
    // ("vs_gasmask_ss") and the strength of the mask's screen effect (0 to
    // 1; "vs_gasmask_effect").
    void vs_gasmask_ss(float time, u32 ms) { ss_time = time, ss_ms = ms; }
    void vs_gasmask_effect(float value) { effect = value; }
    // New filters: the filter time starts again from a full filter.
    void refresh_filters(int full) { filter_time = full ? full_filter_time : filter_time; }
    // A new filter would add time: the current one is not full.
    bool can_refresh_filters() const { return filter_time < full_filter_time; }
    // Seconds of filter left.
    float current_filter_time() const { return filter_time; }
    // The engine's gas-mask amount moves to the mask's effect while worn.
    void update_effects();
    // A found mask is to replace the worn one: the replacement starts with
    // `player` as the one who takes it.
    void use_begin_replace(cplayer* player);

    float ss_time = 0;
    u32 ss_ms = 0;
    float effect = 1.0f;
    float filter_time = 0;
    float full_filter_time = 300.0f;
    gtl::weak_ptr<uobject> replaced_by;
};
