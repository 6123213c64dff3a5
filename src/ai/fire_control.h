#pragma once
// What a brain drives of the firearm its character holds: the burst and
// pause bounds, the script's ignore-ammo flag, the trigger, the instant
// reload and the magazine's size. The firearm's side implements it above
// this layer (game/weapons/magazined/magazined_fire_control.h).
//
// Threads: the game frame that updates the character.

#include "core/types.h"

class ifire_control {
public:
    virtual ~ifire_control() = default;
    virtual void queue_size(u32 min_count, u32 max_count) = 0;
    virtual void queue_interval(u32 min_ms, u32 max_ms) = 0;
    virtual void vs_ignore_ammo(bool on) = 0;
    // The trigger pressed (on) or released; true when the firearm took it.
    virtual bool action_fire(bool on) = 0;
    virtual void action_reload() = 0;
    virtual u32 magazine_size() const = 0;
};

// One order to fire: bursts of min to max shots (0 and 0: automatic), the
// pause between them in milliseconds, and whether an empty firearm fires
// all the same.
struct fire_order {
    u32 burst_min = 0, burst_max = 0;
    u32 pause_min = 0, pause_max = 0;
    bool ignore_ammo = false;
};
