#pragma once
// The brain's class record: one set of tuning values per NPC class, read
// with the class's parameter record (base_npc::static_params reads and
// writes it inline, after its physics block) and shared by every NPC of
// the class through the brain's static parameter pointer.
//
// base_brain_unit_static_params holds what every brain reads: how hits are
// scaled and remembered, and the head's limits per animation state.
// ai_brain_unit_static_params adds the class's melee attacks, its
// hit-reaction ("delta") presets and three melee distances.
//
//   params.load(in, version);          // inside base_npc::static_params::load
//   str_shared motion = params.delta_motion(angle, part, critical, preset, player, draw);
//
// A record from a file is checked against its data: an array count beyond
// what is left, or beyond max_records, or a distance that is not finite,
// leaves the class's defaults with a "!" line.
//
// Threads: written once while the class records load, then read by any
// thread.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

struct base_brain_unit_static_params {
    void load(u_archive& in);
    void save(u_archive& out) const;

    float crit_damage_falloff = 0;
    float free_damage_modifier = 1;
    float alert_damage_modifier = 1;
    float danger_damage_modifier = 1;
    u32 silent_death_interval = 0;
    u32 silent_death_restore_time = 0;
    float cover_add_action_prob = 0;
    // Per animation state (relaxed, alert, danger): the head's pitch (x:
    // down, up) and yaw (y: left, right) limits, radians.
    _vec2<float> look_head_clamp_x[3] = {};
    _vec2<float> look_head_clamp_y[3] = {};
};

struct ai_brain_unit_static_params : base_brain_unit_static_params {
    // Counts of a record's arrays above this are taken for damage.
    static constexpr u32 max_records = 255;

    struct melee_attack {
        str_shared key;
        str_shared caption;
        s32 is_moving = -1;
        s32 is_turned = -1;
        s32 player_only = 0;
        float min_speed = 0;
        float min_dist = 0;
        float initial_dist = 0;
        float melee_dist = 0;
        _vec3<float> move_check = {0, 0, 0};
        u32 check_mode = 0;
        float min_dot_yaw = -1;
        float min_dot_pitch = -1;
        float pick_pitch = 0;
        float pick_yaw = 0;
        str_shared action;
        _vec3<float> min = {1, 1, 1};
        _vec3<float> max = {1, 1, 1};
        float probability = 1;
        bool crit = false;
    };
    struct delta_preset {
        u32 dh_preset = 0xFFFFFFFF;
        str_shared motion;
        // Radians (degrees in the file).
        float hit_min_angle = -3.14159265f;
        float hit_max_angle = 3.14159265f;
        u32 body_part1 = 0;
        u32 body_part2 = 0;
        bool is_critical = false;
        bool is_player = false;
    };

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;

    // The motion of a fitting delta preset (empty when none fits): every
    // preset of the body's damage-handling preset, criticality and kind
    // whose angle range (widened by 0.001) holds `angle` and whose body
    // parts admit `part`; among several, one drawn uniformly by reservoir
    // sampling, `draw` answering a number in [0, 1] per fitting preset.
    template <class Draw>
    str_shared delta_motion(float angle, u32 part, bool critical, u32 preset, bool player, Draw draw) const
    {
        str_shared chosen;
        u32 fitting = 0;
        for (const delta_preset& each : delta_presets)
            if (fits(each, angle, part, critical, preset, player) && draw() * float(++fitting) <= 1.0f)
                chosen = each.motion;
        return chosen;
    }
    static bool fits(const delta_preset& p, float angle, u32 part, bool critical, u32 preset, bool player);

    u_vector<melee_attack> melee_attacks;
    u_vector<delta_preset> delta_presets;
    float optimal_melee_dist = 1;
    float player_melee_dist_plus = 0;
    float group_melee_dist = 0;
};
