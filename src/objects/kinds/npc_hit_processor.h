#pragma once
// npc_hit_processor: a record of the last hit on a body and the damage
// that hits add up to, decaying between them. A brain keeps one of the
// hits it hears of; every NPC body keeps its own for its burning death
// (game/npc/base_npc_hits.cpp), not saved.
//
// Threads: its owner's (the brain's, or the body's hit on the game
// thread).

#include "core/types.h"

struct npc_hit_processor {
    float last_power = 0;
    float last_angle = 0;
    // Engine ms of the last counted hit; 0 for none.
    u32 last_time = 0;
    float damage_sum = 0;
    // Engine ms at which the current series of counted hits began.
    u32 series_start = 0xFFFFFFFF;
    u8 body_part = 0;
    u32 weapon_class = 0xFFFFFFFF;
    u8 damage_type = 0;
    // The hit type counted; 255 counts every type.
    u8 hit_type_filter = 255;

    static constexpr u8 any_hit_type = 255;

    // Counts a hit of `type` and `power` at `now` (ms): a type the filter
    // does not let through is not counted; the first hit starts the series,
    // a later one first lets the sum decay by `falloff` a second (never
    // below 0).
    void on_hit(u8 type, float power, u32 now, float falloff)
    {
        if (hit_type_filter != any_hit_type && type != hit_type_filter)
            return;
        if (last_time == 0) {
            series_start = now;
        } else if (now != last_time) {
            damage_sum -= falloff * float(now - last_time) / 1000.0f;
            if (!(damage_sum > 0))
                damage_sum = 0;
        }
        last_time = now;
        damage_sum += power;
    }
    // Back to a record that has counted nothing.
    void reset() { *this = npc_hit_processor{}; }
};
