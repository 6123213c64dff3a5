/*
 * Loads and saves the watchman's class record and adds the watchman's own behaviour to the
 * monster's events, signals, death and movement. Events, signals and deaths go through the
 * monster's handling and then to the watchman's brain, when the body has one. The special death is
 * picked in a fixed order: blast, howl, running or walking fall, then the base body's choice, and
 * the result is kept for last_death. A dead body without a physics shell is lifted to the ground
 * after its usual update.
 */
#include "game/monsters/watchman/watchman.h"

#include <algorithm>
#include <memory>

#include "ai/ai_types.h"
#include "ai/ground/ground_graph.h"
#include "animation/graph/graph_runner.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "game/monsters/watchman/watchman_brain_unit.h"
#include "game/name_tables.h"
#include "physics/world/hit_info.h"

void watchman::static_params::load(u_archive& in, u16 version)
{
    // save writes the same fields in the same order; a field added to one needs the same place in
    // the other.
    monster::static_params::load(in, version);
    // 30 degrees on file becomes about 0.524 here, and save divides by the same factor to give 30
    // back.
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
    // The brain subtracts both lengths from the cooldown in unsigned arithmetic, so a shorter
    // cooldown would wrap. With a cooldown of 3000, an avoid time of 4000 and a melee pause of
    // 5000 on file, the cooldown ends as 5000.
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
    // The monster's construction comes first, so a brain that is already linked by its end is
    // kept.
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
    // A brain of another kind gives null, just as no brain does, so callers need one check for
    // both.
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
    // The brain is told whatever monster::die returned.
    if (watchman_brain_unit* brain = watchman_brains())
        brain->on_death_begin();
    return died;
}

// ---- the special death ------------------------------------------------------------------

namespace {

// Beyond this squared distance from its killer a running watchman may fall
// running (about 8.06 m).
constexpr float running_death_far_sq = 65.0f;

float squared_length(const _vec3<float>& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

} // namespace

const str_shared* watchman::moving_death(const moving_facts& f)
{
    // Speeds are compared squared, which saves the roots. With a run speed of 5, a body moving at
    // 6 (36 > 25) falls running when its killer is 10 m away (100 > 65); at 5 m (25) it goes on to
    // the walking test below.
    if (f.speed_sq > f.run_speed * f.run_speed && f.can_die_running && f.killer_distance_sq > running_death_far_sq)
        return &actions()->die_running;
    if (f.speed_sq > f.walk_speed * f.walk_speed && f.can_die_walking)
        return &actions()->die_walking;
    return nullptr;
}

bool watchman::has_action(const str_shared& name) const
{
    // A body without an animation graph plays its motions by name.
    if (const scripted_control* graph = runner())
        return graph->can_request(name, 0);
    return const_cast<watchman*>(this)->named_motion(name) != nullptr;
}

float watchman::killer_distance_sq(const hit_info& h) const
{
    const uobject* killer = h.initiator.get();
    // Without a killer the distance counts as the largest float, so the distance test of the
    // running death passes.
    if (!killer)
        return no_killer;
    return squared_length({killer->xform.c.x - xform.c.x, killer->xform.c.y - xform.c.y,
                           killer->xform.c.z - xform.c.z});
}

bool watchman::blast_death(str_shared& name, const hit_info& h) const
{
    const base_brain_unit* brain = const_cast<watchman*>(this)->base_brains();
    const ai_brain_unit* ai = brain ? brain->is_ai_brains() : nullptr;
    // A hit part whose hard death cannot be played does not end the search: the lower body is
    // still tried.
    if (ai && ai->is_upper_body_hit(h.bone) && has_action(actions()->die_hard_upper_body))
        name = actions()->die_hard_upper_body;
    else if (ai && ai->is_lower_body_hit(h.bone) && has_action(actions()->die_hard_lower_body))
        name = actions()->die_hard_lower_body;
    // A name the caller passed in counts as a death too, so it ends the choice before the howl and
    // the moving deaths are looked at.
    return name.size() != 0;
}

bool watchman::howl_death() const
{
    watchman_brain_unit* brain = const_cast<watchman*>(this)->watchman_brains();
    if (!brain)
        return false;
    const base_task* howl = brain->howl_task();
    // This is more than a question: when no howl is active and the brain can call for help,
    // get_reinforcements also sets its precondition.
    return (howl && howl->is_active()) || brain->get_reinforcements(1);
}

void watchman::play_die_spec_request(str_shared& name, const hit_info& h) const
{
    choose_death(name, h);
    // Stored after every path of choose_death, so a name left by the caller or picked by the base
    // body is recorded as well.
    m_last_death = name;
}

void watchman::choose_death(str_shared& name, const hit_info& h) const
{
    // A blast that leaves the name empty falls through to the same choices as any other hit.
    if (h.has(hit_info::explosion) && blast_death(name, h))
        return;
    if (howl_death()) {
        name = actions()->die_howl;
        return;
    }
    // The run and walk speeds come from the brain, so a body without one skips the moving deaths.
    if (const base_brain_unit* brain = const_cast<watchman*>(this)->base_brains()) {
        const moving_facts facts = {.speed_sq = squared_length(lin_vel()),
                                    .run_speed = brain->anim_state_speed(ai::move_run, 0),
                                    .walk_speed = brain->anim_state_speed(ai::move_walk, 0),
                                    .killer_distance_sq = killer_distance_sq(h),
                                    .can_die_running = has_action(actions()->die_running),
                                    .can_die_walking = has_action(actions()->die_walking)};
        if (const str_shared* death = moving_death(facts)) {
            name = *death;
            return;
        }
    }
    base_npc::play_die_spec_request(name, h);
}

// ---- the body on the ground --------------------------------------------------------------

void watchman::update_xform(u32 dt, _matrix& m)
{
    // The monster's update writes the matrix first; a lift made before it could be overwritten.
    monster::update_xform(dt, m);
    if (health <= 0 && !physics_shell)
        raise_to_ground(m);
}

void watchman::raise_to_ground(_matrix& m)
{
    base_brain_unit* brain = base_brains();
    if (!brain || !brain->graph())
        return;
    // The brain gets the body's new place before its ground position is read, so the height below
    // is meant for this place and not an earlier one.
    brain->update_light(m.c, brain->valid_y_offset(), brain->max_multiplier(), 0, 0);
    const ground::pos& at = brain->ground_position();
    if (!at.valid())
        return;
    const float ground = brain->graph()->position(at).y;
    // Only ever lifts: with ground at 2.0, a body at 1.7 goes to 2.0 and one at 2.5 stays.
    if (ground > m.c.y)
        m.c.y = ground;
}

// ---- the gait ---------------------------------------------------------------------------

void watchman::on_signal(const str_shared& signal)
{
    if (signal == signals()->idle2walk) {
        const u16 index = anim_param_index(::params()->mode);
        // A draw of 7 gives variant 1 (7 % 3). It is written before the monster's handling, which
        // can then already use it.
        const float gait = gait_of_draw(urandom::game.draw());
        anim_param(index, gait);
    }
    monster::on_signal(signal);
    if (watchman_brain_unit* brain = watchman_brains())
        brain->on_signal(signal);
}
