#pragma once
// missile_weapon_static_params: the thrown-object part of the parameter
// record of every kind that can be thrown (the grenades, later the knife,
// the mine and the loot bundle), embedded in the kind's own record after
// its weapon or device part.
//
// The record has no defaults of its own: every key is read from the file,
// in one order with no version conditions. The pin gap limit is not in the
// file: every load sets it to 1 m.
//
// Loaded on the class registry's loading thread; read-only afterwards.

#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

struct missile_weapon_static_params {
    static constexpr float pin_gap = 1.0f;

    str_shared using_action;
    bool can_attach = false;
    float msl_power = 0;
    float msl_impulse = 0;
    float msl_fire_distance = 0;
    float msl_speed = 0;
    float fire_dispersion = 0;
    float fly_damp = 0;
    float ang_damp = 0;
    float not_fly_speed = 0;
    _vec3<float> throw_ang_vel = {0, 0, 0};
    float throw_parent_vel_coef = 0;
    float throw_parent_attached_vel_coef = 0;
    float penetrate_depth = 0;
    float wallmark_size = 0;
    float fade_impulse_coef = 0;
    // An index of game_material::library; no_material when the name is
    // not found. Saved back as the library's name at that index.
    u16 material = 0xFFFF;
    // The greatest gap (m) between a hit NPC and the wall behind it across
    // which the NPC is pinned.
    float pin_gap_limit = pin_gap;

    // The 17 keys in file order; the version is not used.
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};
