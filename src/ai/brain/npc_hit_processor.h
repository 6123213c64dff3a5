#pragma once
// npc_hit_processor: a brain's record of the last hit on its body and the
// damage that hits add up to, decaying between them. Filled by the brain's
// reactions to hits.
//
// Threads: the brain's thread.

#include "core/types.h"

struct npc_hit_processor {
    float last_power = 0;
    float last_angle = 0;
    u32 last_time = 0;
    float damage_sum = 0;
    u32 series_start = 0;
    u8 body_part = 0;
    u32 weapon_class = 0xFFFFFFFF;
    u8 damage_type = 0;
    u8 hit_type_filter = 255;
};
