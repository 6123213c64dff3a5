#pragma once
// Writer of the AI's saved records, as their loaders read them: a ground
// position ("x", "y", "cell", s32 each, save_ground_pos), a memory record
// (memory_space::memory_object's active data) and a vision's active data
// (feel::vision: the seed, the "_outer" count and its items) and a visual
// memory's. Fixtures of the tests and the seeds of the AI state fuzz
// target, which reads the four in that order from one archive.

#include <vector>

#include "animation/skeleton/ground_pos.h"
#include "core/types.h"

class u_archive;

namespace ai_state {

// A memory record's fields as saved: times are the stored values (ages,
// 0xFFFFFFFF unset, 0xFFFFFFFE the time 0).
struct memory_fields {
    float feel[3] = {1, 0, 2};
    float real[3] = {1, 0, 2};
    ground::pos ground = {1000, 2000, 4};
    u16 region = 3;
    u8 life = 1;
    u16 object = 0xFFFF;
    u32 first_time = 0xFFFFFFFE, level_time = 100, valid_time = 0xFFFFFFFF;
    u32 owner_mask = 1, squad_mask = 3;
    bool visual = true, sound = false, hit = false;
};
void write_memory_object(u_archive& out, const memory_fields& fields);
// A vision's active data with `stored_count` as "_outer" and `items` items
// written after it (object ids `object`, unset alt times).
void write_vision(u_archive& out, u32 stored_count, u32 items, u16 object = 0xFFFF);

// A visual memory's active data: its vision's (as write_vision), then
// `stored_values` as the "_not_yet_visible_objects" count and `values`
// records after it.
void write_visual_memory(u_archive& out, u32 vision_count, u32 vision_items, u32 stored_values, u32 values,
                         u16 object = 0xFFFF);

// The threat memory's active data: the three timers and three counters as
// stored, the disturb time as stored, the state byte, the survival flag.
struct threat_fields {
    u32 la_free_timer = 300, la_alert_timer = 0xFFFFFFFF, a_free_timer = 0;
    u32 sounds_count = 1, vision_value = 200, sound_value = 1;
    u32 disturb_time = 50;
    u8 state = 20;
    bool survival = false;
};
void write_threat_memory(u_archive& out, const threat_fields& fields);
// The enemy memory's active data: the target time as stored, the four
// parameters, the locked enemy's and the enemy's entity ids, the record.
struct enemy_fields {
    u32 target_time = 0xFFFFFFFF;
    u32 wait_static = 2000, wait_random = 0, inertia = 2000, remember = 30000;
    u16 locked = 0xFFFF, enemy = 0xFFFF;
    memory_fields memory;
};
void write_enemy_memory(u_archive& out, const enemy_fields& fields);

// A root archive of the options holding the position.
std::vector<u8> ground_pos_record(const ground::pos& at, u8 options = 0);
// The fuzz target's seeds: good positions, one without its "cell" and one
// without every key, one whose keys carry floats (with the archive's debug
// information, which names the fields' types), and one followed by the
// covers' and a cover locker's active data, and then the threat and enemy
// memories' (a good state and 25, which is none; a gone enemy).
std::vector<std::vector<u8>> fuzz_seeds();

} // namespace ai_state
