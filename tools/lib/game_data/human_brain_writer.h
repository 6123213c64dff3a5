#pragma once
// The human brain's level data (game/npc/human/human_brain_unit.h): thirteen
// keys, then the sections "static_combat", "common_combat" (with its
// sub-sections "in_cover" and "common"), "alert" and "scary", each key in
// file order. The values are written as given, unrepaired: a fixture may
// hold the zero and reversed bounds the brain mends as it reads them.
//
//   vfx::write_human_brain_settings(out, {.min_queue_size = 3});
//
// Tools code: plain values in, bytes out.

#include "core/types.h"
#include "formats/static_data_writer.h"
#include "game_data/common_combat_writer.h"
#include "objects/kinds/brain_static_params.h"

class u_archive;

namespace vfx {

struct human_brain_settings {
    // Bit 0 sniper, 1 suppressing fire, 2 static fire, 3 static animations.
    u8 flags = 0;
    float suppress_fire_min_dist = 5;
    // Seconds.
    float suppress_fire_timeout = 3;
    float close_distance = 6;
    u32 close_min_queue_size = 5, close_max_queue_size = 8, close_min_queue_interval = 200,
        close_max_queue_interval = 400;
    u32 min_queue_size = 3, max_queue_size = 5, min_queue_interval = 600, max_queue_interval = 1200;
    u32 behaviour_type = 0;
    // "static_combat".
    bool hold_position = false;
    u16 anchor = 0xFFFF;
    float radius = 2, enemy_dist = 10;
    bool point_valid = false;
    float point_pos[3] = {0, 0, 0}, point_dir[3] = {0, 0, 1};
    // "common_combat": bit 0 covers, 1 wounded, 2 combat without an enemy,
    // 3 grenades.
    u8 common_flags = 0;
    float cover_min_dist = 3, common_max_dist = 25, min_cover_weight = -100, wounded_max_dist = 8;
    u32 timeout_min = 2000, timeout_max = 5000, timeout_min_see = 1000, timeout_max_see = 3000;
    float weight_delta = 1;
    float fire_enemy_min = 2, fire_enemy_max = 20;
    u8 combat_type = 1;
    common_combat_params common = {};
    // "in_cover": the cover task's waits (ms).
    u32 enemy_seen_timeout = 5000, lookout_min = 1500, lookout_max = 3000, aim_while_lookout_timeout = 4000,
        lookout_cooldown_min = 3000, lookout_cooldown_max = 6000;
    // "alert": the search and its three waits (ms).
    bool search_enabled = false;
    u32 timeout_go_search = 30000, timeout_nervous_alert = 5000, timeout_nervous_alert_uber = 3000;
};

void write_human_brain_settings(u_archive& out, const human_brain_settings& s);
// The demo level's soldiers (tools/lib/level/level_writer.h): open combat
// (no covers, no grenades), the wounded state allowed, combat type 1,
// bursts of 3 to 5 (5 to 8 within 6 m).
human_brain_settings demo_soldier_brain_settings();

// The human class ("HUMAN") of the demo: its record's walking speeds
// (walk slowly 0.8, walk 1.4, run 3 and sprint 4.5 m/s in every animation
// state), and its brain's record: the head's limits by animation state,
// one melee attack "demo_punch" within 1.2 m, a hit reaction "hit" on any
// body part, an optimal melee distance of 1 m (1.5 m from the player).
// Its feet step on the walk motion's time tags demo_step_left_tag and
// demo_step_right_tag (the soldier's feet and hands are its limbs), at
// most one step each demo_footsteps_min_interval ms; its dead body's fall
// sounds from an impulse of 2 (loudest from 10).
inline constexpr const char* demo_step_left_tag = "step_left";
inline constexpr const char* demo_step_right_tag = "step_right";
inline constexpr u32 demo_footsteps_min_interval = 200;
npc_class_fields demo_human_class_fields();
ai_brain_unit_static_params demo_human_brain_record();

} // namespace vfx
