#pragma once
// player_timer_entity_base: the watch device the player wears as an object
// of the level (the plain kind, or the survival kind in survival mode),
// reached through the player's timer links and the cast
// dcast_player_timer_entity_base. Each frame the player gives it the time
// to show (the gas mask's filters, or a script's delay) and the light
// meter's level.
//
// Threads: the game thread, with its player.

#include "core/types.h"

struct engine_camera;

class player_timer_entity_base {
public:
    // What the time shown counts down.
    enum mode : u32 { no_gasmask = 0, gasmask_worn = 1, script_delay = 2 };

    virtual ~player_timer_entity_base() = default;
    // `seconds` to show; `spend`: the filters are being spent.
    virtual void set_time(u32 seconds, bool spend, u32 delta_ms, u32 mode) = 0;
    // True when the display changed (the device is then updated once).
    virtual bool update_lightmeter(u8 level) = 0;
    // Draws the watch in the level's forward pass.
    virtual void render_wms(const engine_camera& camera) = 0;
};
