#include "game/monsters/watchman/watchman.h"

#include <algorithm>
#include <memory>

#include "core/archive/u_archive.h"
#include "game/monsters/watchman/watchman_brain_unit.h"

void watchman::static_params::load(u_archive& in, u16 version)
{
    monster::static_params::load(in, version);
    avoid_angle = in.r_fp32(0, "avoid_angle") * radians_per_degree;
    avoid_cooldown = in.r_u32(0, "avoid_cooldown");
    avoid_melee_cooldown = in.r_u32(0, "avoid_melee_cooldown");
    avoid_time = in.r_u32(0, "avoid_time");
    avoid_orbit_radius = in.r_fp32(0, "avoid_orbit_radius");
    default_orbit_radius = in.r_fp32(0, "default_orbit_radius");
    aggressive_orbit_radius = in.r_fp32(0, "aggressive_orbit_radius");
    roar_start_time = in.r_u32(0, "roar_start_time");
    fear_orbit_radius = in.r_fp32(0, "fear_orbit_radius");
    fear_start_time = in.r_u32(0, "fear_start_time");
    fear_distance = in.r_fp32(0, "fear_distance");
    fear_time = in.r_u32(0, "fear_time");
    fear_dhealth = in.r_fp32(0, "fear_dhealth");
    get_reinforcements_cooldown = in.r_u32(0, "get_reinforcements_cooldown");
    group_model_updated_time = in.r_u32(0, "group_model_updated_time");
    leader_can_be_attacker = in.r_fp32(0, "leader_can_be_attacker");
    // The cooldown outlasts the avoid and its melee pause.
    avoid_cooldown = std::max(avoid_cooldown, avoid_time);
    avoid_cooldown = std::max(avoid_cooldown, avoid_melee_cooldown);
}

void watchman::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    out.w_fp32(0, "avoid_angle", "fp32", avoid_angle / radians_per_degree);
    out.w_u32(0, "avoid_cooldown", "u32", avoid_cooldown);
    out.w_u32(0, "avoid_melee_cooldown", "u32", avoid_melee_cooldown);
    out.w_u32(0, "avoid_time", "u32", avoid_time);
    out.w_fp32(0, "avoid_orbit_radius", "fp32", avoid_orbit_radius);
    out.w_fp32(0, "default_orbit_radius", "fp32", default_orbit_radius);
    out.w_fp32(0, "aggressive_orbit_radius", "fp32", aggressive_orbit_radius);
    out.w_u32(0, "roar_start_time", "u32", roar_start_time);
    out.w_fp32(0, "fear_orbit_radius", "fp32", fear_orbit_radius);
    out.w_u32(0, "fear_start_time", "u32", fear_start_time);
    out.w_fp32(0, "fear_distance", "fp32", fear_distance);
    out.w_u32(0, "fear_time", "u32", fear_time);
    out.w_fp32(0, "fear_dhealth", "fp32", fear_dhealth);
    out.w_u32(0, "get_reinforcements_cooldown", "u32", get_reinforcements_cooldown);
    out.w_u32(0, "group_model_updated_time", "u32", group_model_updated_time);
    out.w_fp32(0, "leader_can_be_attacker", "fp32", leader_can_be_attacker);
}

iconstructable* watchman::_construct()
{
    iconstructable* made = monster::_construct();
    if (!brain_link())
        brain(std::make_unique<watchman_brain_unit>());
    return made;
}

const watchman::static_params& watchman::default_params()
{
    static const static_params defaults;
    return defaults;
}

watchman_brain_unit* watchman::watchman_brains()
{
    base_brain_unit* unit = base_brains();
    monster_brain_unit* monster_brain = unit ? unit->is_monster_brains() : nullptr;
    return monster_brain ? monster_brain->is_watchman_brains() : nullptr;
}

void watchman::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    monster::on_event(tag, time, late);
    if (watchman_brain_unit* brain = watchman_brains())
        brain->on_event(tag);
}

bool watchman::die(const hit_info& h)
{
    const bool died = monster::die(h);
    if (watchman_brain_unit* brain = watchman_brains())
        brain->on_death_begin();
    return died;
}
