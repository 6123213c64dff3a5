#pragma once
// Writer of an NPC's level data (dynamic data) as the memories read it: the
// threat memory's ten "u32" parameters and the enemy memory's four, good
// and damaged. Fixtures of the tests and the seeds of the NPC level data
// fuzz target, which reads the threat memory's, then the enemy memory's.

#include <vector>

#include "core/types.h"

class u_archive;

namespace npc_data {

struct threat_params {
    u32 la_free_inertia_time = 3000, max_sounds_count = 3, la_alert_time = 5000, vision_time = 1000,
        vision_period = 2000, survival_vision_time = 500, survival_vision_period = 1000, sound_count = 2,
        sound_period = 1500, a_free_inertia_time = 10000;
};
struct enemy_params {
    u32 post_enemy_wait_interval_static = 2000, post_enemy_wait_interval_random = 1000, enemy_inertia_time = 2000,
        enemy_remember_time = 30000;
};

void write_threat_dynamic(u_archive& out, const threat_params& p);
void write_enemy_dynamic(u_archive& out, const enemy_params& p);

// The fuzz target's seeds: both records whole (one with every value 0,
// one with all ones), the threat record cut after four keys, the enemy
// record alone, and one whose keys carry floats.
std::vector<std::vector<u8>> fuzz_seeds();

} // namespace npc_data
