#pragma once
// wave_data: the blast block of one explosion, as a cartridge of explosive
// ammunition carries it (ccartridge's "blast_" fields) and as an explosive
// bullet hands it to the explosion it makes.
//
// A plain value; any thread.

#include "core/types.h"

struct wave_data {
    float blast_radius_min = 0;
    float blast_radius_max = 0;
    float blast_hit_min = 0;
    float blast_hit_max = 0;
    float blast_up_throw_factor = 0;
    float blast_hit_impulse_factor = 0;
    u8 blast_hit_type = 0;
    u8 blast_raycast_type = 0;
};
