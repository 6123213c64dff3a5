#pragma once
// Writer of the AI's saved records, as their loaders read them: a ground
// position ("x", "y", "cell", s32 each, save_ground_pos), a memory record
// (memory_space::memory_object's active data), a vision's active data
// (feel::vision: the seed, the "_outer" count and its items), a visual
// memory's, and the locomotion's: a route waypoint, the path manager and
// the locomotion driver (ai_animation) with its stopping path and jump
// script. Fixtures of the tests and the seeds of the AI state fuzz target.

#include <vector>

#include "animation/skeleton/ground_pos.h"
#include "core/math/vector.h"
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
// A squad's pooled memory: six lists (visible, sound, hit objects, then
// the same threats), each `stored_count` as "_items" and `records`
// records after it, one member's bit each.
void write_squad_memory(u_archive& out, u32 stored_count, u32 records);
// A squad's corpses and explosives: `stored_corpses` as "_corpses" and
// `corpses` records of entity `object` after it, then a safe time of
// 4,000 ms left, `stored_explosives` as "_explosives" and `explosives`
// records.
struct squad_danger_fields {
    u32 stored_corpses = 2, corpses = 2, stored_explosives = 1, explosives = 1;
    u16 object = 0xFFFF;
};
void write_squad_dangers(u_archive& out, const squad_danger_fields& fields);
// A squad's active data: its three bit arrays (`words` u32 each, the first
// word 0x11), then write_squad_memory's lists, then the dangers.
void write_squad_active(u_archive& out, u32 words, u32 stored_count, u32 records,
                        const squad_danger_fields& dangers = {});
// The squad registry's: "groups" as `stored_groups`, then each of `names`
// with a squad's active data (8 words, whole lists).
void write_squad_registry(u_archive& out, u32 stored_groups, const std::vector<const char*>& names);
// A vision's active data with `stored_count` as "_outer" and `items` items
// written after it (object ids `object`, unset alt times).
void write_vision(u_archive& out, u32 stored_count, u32 items, u16 object = 0xFFFF);

// A visual memory's active data: its vision's (as write_vision), then
// `stored_values` as the "_not_yet_visible_objects" count and `values`
// records after it.
void write_visual_memory(u_archive& out, u32 vision_count, u32 vision_items, u32 stored_values, u32 values,
                         u16 object = 0xFFFF);

// A cover locker's record ("_cover", "_owner", "_reuse_delay",
// "_realloc").
struct locker_fields {
    u16 cover = 0xFFFF, owner = 0xFFFF, reuse_delay = 0;
    bool realloc = false;
};
// A route waypoint's record.
struct waypoint_fields {
    float pos[4] = {0, 0, 0, 1};
    ground::pos node = ground::pos::invalid();
    float yaw = 0;
    u8 movementtype = 0;
    float dist_to_target = 0;
    u16 path_point = 0xFFFF;
    locker_fields cover_lock, search_lock;
    u16 link_idx = 0xFFFF;
    u16 flags = 0;
};
void write_waypoint(u_archive& out, const waypoint_fields& fields);
// The path manager's record; `stored_waypoints` is the count written
// before the waypoint records (normally their number).
struct path_fields {
    u8 goaltype = 4;
    float goalpos[4] = {0, 0, 5, 1};
    u32 start_time = 0;  // an age; 0xFFFFFFFF unset
    float goal_neighborhood = 0;
    const char* action = "";
    std::vector<waypoint_fields> waypoints;
    u32 stored_waypoints = 0;
    bool completed = false;
};
void write_path_manager(u_archive& out, const path_fields& fields);
// The step-planned motor's active data as saved: the two times as stored
// (ages, 0xFFFFFFFF unset, 0xFFFFFFFE the time 0).
struct step_motor_fields {
    float pos_target[3] = {0, 0, 1};
    float rot_target[4] = {0, 0, 0, 1};
    u32 wp_target = 0xFFFFFFFF;
    float cur_speed = 1.2f, tgt_speed = 1.4f, cur_accel = 0.1f;
    u8 mode = 1;
    u32 flags = 0x01;
    u32 start_time = 500, mid_start_time = 100;
};
void write_step_motor(u_archive& out, const step_motor_fields& fields);
// The driver's record, from its path manager's to "_sec_motor_active";
// the jump script's size and its repeated count are written as given. A
// human's driver has its step-planned motor's record before the flag.
struct driver_fields {
    path_fields path;
    u32 time_clipped = 0xFFFFFFFF;
    std::vector<waypoint_fields> clipped;
    u32 process_ideal = 0;  // the time left; 0xFFFFFFFF passed
    float target_yaw = 0.5f, yaw_speed = 1;
    u32 jump_script_size = 0, jump_script_count = 0;
    std::vector<u32> jump_links;
    locker_fields lock_from, lock_to;
    bool with_step_motor = false;
    step_motor_fields step;
    bool sec_motor_active = false;
};
void write_driver(u_archive& out, const driver_fields& fields);
// A route of `count` ground waypoints 1 m apart along z, goal first.
std::vector<waypoint_fields> straight_route(u32 count);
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

// A brain memory's active data (base_memory_manager): "valid", then, when
// set, an empty visual memory with its parameters in force and their
// destination (the default vision set), the threat and enemy memories, and
// `stored_sight` as the "_sight_records" count with `sight` records after
// it (objects `sight_object`, flags `sight_flags`), the sight's enemy.
struct brain_memory_fields {
    bool valid = true;
    threat_fields threat;
    enemy_fields enemy;
    u32 stored_sight = 1, sight = 1;
    u16 sight_object = 0xFFFF, sight_enemy = 0xFFFF;
    u8 sight_flags = 7;
};
void write_brain_memory(u_archive& out, const brain_memory_fields& fields);

// Who caused a perception (initiator_info): "obj" (an entity id, 0xFFFF
// none), "feel_pos", "real_pos" (the largest float in x for none) and
// "time" in its saved form (0 unset, 0xFFFFFFFF for ever, else an age).
struct initiator_fields {
    u16 object = 0xFFFF;
    _vec3<float> feel = {1, 2, 3};
    _vec3<float> real = {3.4028235e38f, 0, 0};
    u32 time = 100;
};
void write_initiator(u_archive& out, const initiator_fields& fields);

// A root archive of the options holding the position.
std::vector<u8> ground_pos_record(const ground::pos& at, u8 options = 0);
// The fuzz target's seeds: good positions, one without its "cell" and one
// without every key, one whose keys carry floats (with the archive's debug
// information, which names the fields' types), one followed by the covers'
// and a cover locker's active data, the locomotion driver's records
// (empty and 40-waypoint routes, a built route with a jump waypoint over a
// pe link and its covers locked (and one naming a link past the level's),
// a jump script of 3 links, links past the
// level's, mismatched counts, a waypoint count past the data), and the
// threat and enemy memories' after an empty driver (a good state and 25,
// which is none; a gone enemy), the last three followed by a squad pool's
// lists (whole, a count of 40, a count past the data), and registries of
// squads after a pool (a known squad and an unknown name; a short bit array;
// a count of squads past the data), and brain memories after a registry
// (without parts, whole, unknown ids, more sight records than the sight
// holds, a count past the data).
std::vector<std::vector<u8>> fuzz_seeds();

} // namespace ai_state
