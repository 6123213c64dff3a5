// The game side of sight: the three mood sets of vision parameters, the
// move of the parameters in force toward a destination set, and their
// level and saved data.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/squads/agent_memory.h"
#include "ai/memory/memory_managers.h"
#include "core/archive/u_archive.h"

namespace {

// The fields of a set as the data name them, in their order.
enum class field_kind : u8 { real, angle, whole };
// One of the two member pointers is set and the other is null. `kind` tells which, so a row whose
// kind does not match its pointer would go through a null member pointer.
struct parameter_field {
    const char* name;
    field_kind kind;
    float vision_parameters::* real;
    u32 vision_parameters::* whole;
};

// Reading and writing both walk this table, which keeps their keys and order alike. Adding or
// renaming a row changes the level data and the saved data together. The survival flag is not in
// it and is handled apart.
constexpr parameter_field saved_fields[] = {
    {"range", field_kind::real, &vision_parameters::range, nullptr},
    {"bwd_range", field_kind::real, &vision_parameters::bwd_range, nullptr},
    {"fov", field_kind::angle, &vision_parameters::fov, nullptr},
    {"min_update_time", field_kind::whole, nullptr, &vision_parameters::min_update_time},
    {"luminocity_fac", field_kind::real, &vision_parameters::luminocity_fac, nullptr},
    {"luminocity_factor", field_kind::real, &vision_parameters::luminocity_factor, nullptr},
    {"velocity_fac", field_kind::real, &vision_parameters::velocity_fac, nullptr},
    {"decrease_value", field_kind::real, &vision_parameters::decrease_value, nullptr},
    {"min_lum_threshold", field_kind::real, &vision_parameters::min_lum_threshold, nullptr},
    {"min_threshold", field_kind::real, &vision_parameters::min_threshold, nullptr},
    {"threat_threshold", field_kind::real, &vision_parameters::threat_threshold, nullptr},
    {"light_alert_threshold", field_kind::real, &vision_parameters::light_alert_threshold, nullptr},
    {"vis_threshold", field_kind::real, &vision_parameters::vis_threshold, nullptr},
    {"lum_min_distance", field_kind::real, &vision_parameters::lum_min_distance, nullptr},
    {"surv_threat_threshold", field_kind::real, &vision_parameters::surv_threat_threshold, nullptr},
    {"surv_light_alert_threshold", field_kind::real, &vision_parameters::surv_light_alert_threshold, nullptr},
    {"surv_vis_threshold", field_kind::real, &vision_parameters::surv_vis_threshold, nullptr},
    {"surv_lum_min_distance", field_kind::real, &vision_parameters::surv_lum_min_distance, nullptr},
};

// What a record's range, backward range, fov and update time may be.
struct parameter_bounds {
    float range_min, range_max, bwd_min, bwd_max;
    u32 update_max;
};
constexpr float fov_min = 0.17453294f, fov_max = 3.1241393f;
// One row per mood set in the order of the set indexes, as load_dynamic picks the row by set. A
// range of 0 becomes 0.001 in the free set, 5 in alert and 10 in danger.
constexpr parameter_bounds level_bounds[] = {
    {0.001f, 1000, 1, 10, 100000}, {5, 1000, 1, 10, 1000}, {10, 1000, 5, 10, 500}};
// Looser than the level rows: a saved range of 0 stays 0, and an update time may reach 1000000.
constexpr parameter_bounds saved_bounds = {0, 1000, 0, 10, 1000000};
// Indexed by mood set, so the order must match that of level_bounds and transition_times.
constexpr const char* set_prefixes[] = {"free_vision_", "alert_vision_", "danger_vision_"};

// A clamp that a NaN cannot pass: it lands on the low bound.
float bounded(float v, float lo, float hi)
{
    return v >= lo ? std::min(v, hi) : lo;
}

// Limits four fields only; the factors and thresholds stay as they were read.
void clamp_record(vision_parameters& p, const parameter_bounds& b)
{
    p.range = bounded(p.range, b.range_min, b.range_max);
    p.bwd_range = bounded(p.bwd_range, b.bwd_min, b.bwd_max);
    p.fov = bounded(p.fov, fov_min, fov_max);
    p.min_update_time = std::min(p.min_update_time, b.update_max);
}

void read_record(u_archive& in, const char* prefix, vision_parameters& p)
{
    // The longest key built now, "_dest_parameters_surv_light_alert_threshold", has 43 characters.
    // A key over 63 would be cut short by snprintf, so check the length when adding a long name or
    // prefix.
    char key[64];
    for (const parameter_field& f : saved_fields) {
        std::snprintf(key, sizeof key, "%s%s", prefix, f.name);
        if (f.kind == field_kind::whole)
            p.*f.whole = in.r_u32(0, key);
        else
            p.*f.real = f.kind == field_kind::angle ? in.r_angle(0, key) : in.r_fp32(0, key);
    }
}

void write_record(u_archive& out, const char* prefix, const vision_parameters& p)
{
    char key[64];
    for (const parameter_field& f : saved_fields) {
        std::snprintf(key, sizeof key, "%s%s", prefix, f.name);
        if (f.kind == field_kind::whole)
            out.w_u32(0, key, "u32", p.*f.whole);
        else if (f.kind == field_kind::angle)
            out.w_angle(0, key, "angle, fp32", p.*f.real);
        else
            out.w_fp32(0, key, "fp32", p.*f.real);
    }
}

// Turns a transition time into a share of the distance per second: 4 seconds give 0.25. Zero
// seconds give 0, which step_transition takes as no move.
float speed_of(u32 seconds)
{
    return seconds ? 1.0f / float(seconds) : 0.0f;
}

// One step of a field toward its target by the share s v of the distance.
float moved(float f, float g, float sv, float v)
{
    // Each step covers a share of what is left, so the steps shrink and would never quite arrive;
    // the last 0.001 is therefore jumped. From 50 toward 100 with sv 0.1, the value goes to 55,
    // then 59.5.
    if (std::fabs(g - f) < 0.001f || sv >= 1)
        return g;
    float step = sv * (g - f);
    // When the time slice makes the step vanishingly small, the whole per-second share is used so
    // that the field still moves.
    if (std::fabs(step) < 1e-7f)
        step = v * (g - f);
    const float next = f + step;
    // If adding the step did not change the float, the field would be stuck short of its target,
    // so it lands on it.
    return std::fabs(next - f) < 1e-7f ? g : next;
}

u32 moved_whole(u32 f, u32 g, float sv)
{
    if (f == g || sv >= 1)
        return g;
    // The distance is taken in doubles because the target may be lower, and an unsigned difference
    // would wrap.
    const double distance = double(g) - double(f);
    double step = std::trunc(sv * distance);
    // At least one unit is moved, or truncation would stall short gaps: from 100 to 103 with sv
    // 0.1 the step of 0.3 becomes 1. From 500 to 100 it is -40, giving 460.
    if (step == 0)
        step = distance > 0 ? 1 : -1;
    return u32(double(f) + step);
}

} // namespace

void base_visual_memory_manager::construct(memory_manager* memory)
{
    visual_memory_manager::construct(memory);
    // Copied after the base construct, so the destination equals the parameters it left and no
    // transition is under way.
    dest_parameters = parameters;
    transition_speed = 0;
    vision_enabled = true;
}

bool base_visual_memory_manager::on_alert_vision(memory_space::visible_object& record)
{
    // The answer comes from the threat side; without one the record is not taken.
    return threat_side && threat_side->on_alert_vision(record);
}

bool base_visual_memory_manager::on_danger_vision(memory_space::visible_object& record)
{
    return threat_side && threat_side->on_danger_vision(record);
}

void base_visual_memory_manager::on_mental_state_change(u8 state)
{
    threading::scoped_lock hold(m_work_lock);
    // States 0, 30 and 50 switch their set in at once. The others glide: 40 toward the danger set,
    // and the rest, such as 10 and 20, toward the alert set.
    const int at_once = state == 0 ? free_set : state == 30 ? alert_set : state == 50 ? danger_set : -1;
    if (at_once >= 0) {
        // The destination is set along with the parameters, so a transition still running cannot
        // pull them away again.
        parameters = dest_parameters = sets[at_once];
        transition_speed = 0;
        return;
    }
    const mood_set toward = state == 40 ? danger_set : alert_set;
    dest_parameters = sets[toward];
    // The time belongs to the set being approached, not to the one being left.
    transition_speed = speed_of(transition_times[toward]);
}

void base_visual_memory_manager::set_range(u8 anim_state, float range)
{
    // The lock is taken only below this branch, so each inner call locks for itself and the lock
    // is not held twice. The last set written decides the transition speed.
    if (anim_state == all_sets) {
        for (u8 s = free_set; s < mood_sets; ++s)
            set_range(s, range);
        return;
    }
    if (anim_state >= mood_sets)
        return;
    threading::scoped_lock hold(m_work_lock);
    sets[anim_state].range = range;
    // The range in force is not changed here; step_transition carries it to the new value over the
    // following updates.
    dest_parameters.range = range;
    transition_speed = speed_of(transition_times[anim_state]);
}

void base_visual_memory_manager::survival_mode(bool on)
{
    threading::scoped_lock hold(m_work_lock);
    parameters.survival = on ? 1 : 0;
    // The sets are flagged too, because on_mental_state_change copies a whole set over the
    // parameters and would otherwise drop the mode.
    for (vision_parameters& set : sets)
        set.survival = on ? 1 : 0;
}

void base_visual_memory_manager::step_transition(u32 dt)
{
    const float v = transition_speed;
    // Speed 0 marks that no transition is running, so the parameters stay as they are.
    if (dt == 0 || v < 1e-7f)
        return;
    // The share of the remaining distance for this update: 100 ms at speed 0.25 gives 0.025. It is
    // passed on with v, which moved() needs for very small steps.
    const float sv = float(dt) / 1000.0f * v;
    threading::scoped_lock hold(m_work_lock);
    vision_parameters& p = parameters;
    const vision_parameters& g = dest_parameters;
    for (float vision_parameters::* f : {&vision_parameters::range, &vision_parameters::bwd_range, &vision_parameters::fov})
        p.*f = moved(p.*f, g.*f, sv, v);
    // This field is a whole number and needs moved_whole, which guarantees progress of at least 1.
    p.min_update_time = moved_whole(p.min_update_time, g.min_update_time, sv);
    for (float vision_parameters::* f : {&vision_parameters::luminocity_fac, &vision_parameters::luminocity_factor,
                                         &vision_parameters::velocity_fac, &vision_parameters::decrease_value})
        p.*f = moved(p.*f, g.*f, sv, v);
    // The four thresholds move their survival variants while survival
    // holds, toward the destination's survival variants while its own does.
    using field = float vision_parameters::*;
    const field normal[] = {&vision_parameters::threat_threshold, &vision_parameters::light_alert_threshold,
                            &vision_parameters::vis_threshold, &vision_parameters::lum_min_distance};
    const field survival[] = {&vision_parameters::surv_threat_threshold,
                              &vision_parameters::surv_light_alert_threshold, &vision_parameters::surv_vis_threshold,
                              &vision_parameters::surv_lum_min_distance};
    for (u32 i = 0; i < 3; ++i) {
        // The two flags are looked at separately. With survival on here and off in the
        // destination, surv_vis_threshold heads for the destination's plain vis_threshold.
        const field mine = p.survival ? survival[i] : normal[i], target = g.survival ? survival[i] : normal[i];
        p.*mine = moved(p.*mine, g.*target, sv, v);
    }
    p.min_threshold = moved(p.min_threshold, g.min_threshold, sv, v);
    p.min_lum_threshold = moved(p.min_lum_threshold, g.min_lum_threshold, sv, v);
    // The fourth pair, lum_min_distance, follows the same rule as the three in the loop.
    const field mine = p.survival ? survival[3] : normal[3], target = g.survival ? survival[3] : normal[3];
    p.*mine = moved(p.*mine, g.*target, sv, v);
}

u32 base_visual_memory_manager::update(u32 dt, u_hvector<serializable_callback, 2>& callbacks, int unused)
{
    // With vision off nothing below runs, so a transition stands still and goes on from the same
    // point once vision is back.
    if (!vision_enabled)
        return 0;
    // The flag is only raised here, so an update without events does not clear one set earlier.
    if (visual_memory_manager::update(dt, callbacks, unused) != 0)
        new_events = true;
    // The job's threats are taken over before the parameters move, so this step's transition does
    // not affect them.
    if (job_view)
        take_over_threats(*job_view, memory_now());
    step_transition(dt);
    (void)check_next_times();
    return 1;
}

void base_visual_memory_manager::load_dynamic(u_archive& in)
{
    vision_enabled = in.r_bool(0, "vision_enabled");
    char prefix_key[64];
    for (u8 s = free_set; s < mood_sets; ++s) {
        read_record(in, set_prefixes[s], sets[s]);
        // Each set is limited by its own row, so the same level value can load differently per
        // mood: an update time of 2000 stays in the free set but becomes 1000 in alert and 500 in
        // danger.
        clamp_record(sets[s], level_bounds[s]);
        std::snprintf(prefix_key, sizeof prefix_key, "%stransition_time", set_prefixes[s]);
        transition_times[s] = in.r_u32(0, prefix_key);
    }
    threading::scoped_lock hold(m_work_lock);
    // Starts in the free set with the destination equal to it, so the speed set next has no
    // distance to cover.
    parameters = dest_parameters = sets[free_set];
    transition_speed = speed_of(transition_times[free_set]);
}

void base_visual_memory_manager::save_dynamic(u_archive& out) const
{
    out.w_bool(0, "vision_enabled", "bool", vision_enabled);
    char prefix_key[64];
    for (u8 s = free_set; s < mood_sets; ++s) {
        // Goes through the sets in the same order and with the same prefixes as load_dynamic.
        write_record(out, set_prefixes[s], sets[s]);
        std::snprintf(prefix_key, sizeof prefix_key, "%stransition_time", set_prefixes[s]);
        out.w_u32(0, prefix_key, "u32", transition_times[s]);
    }
}

void base_visual_memory_manager::load_active(u_archive& in, u32 now)
{
    visual_memory_manager::load_active(in, now);
    const bool survival = in.r_bool(0, "_survival_mode");
    // Reading goes into copies, which are limited before they are put in force, so a user of the
    // lock never sees a half-read record. The destination keeps its present survival flag, since
    // only `loaded` is given the saved one.
    vision_parameters loaded = parameters, destination = dest_parameters;
    read_record(in, "_parameters_", loaded);
    read_record(in, "_dest_parameters_", destination);
    clamp_record(loaded, saved_bounds);
    clamp_record(destination, saved_bounds);
    loaded.survival = survival ? 1 : 0;
    // A speed that is no number or below 0 would carry the parameters off
    // with it: it loads as 0, no move.
    const float read_speed = in.r_fp32(0, "_transition_speed");
    // Infinity is also turned into 0, as it would make every field jump to its target.
    const float speed = read_speed >= 0 && std::isfinite(read_speed) ? read_speed : 0.0f;
    threading::scoped_lock hold(m_work_lock);
    parameters = loaded;
    dest_parameters = destination;
    transition_speed = speed;
}

void base_visual_memory_manager::save_active(u_archive& out, u32 now) const
{
    // The base part comes first, as in load_active; the order of the two must stay the same.
    visual_memory_manager::save_active(out, now);
    out.w_bool(0, "_survival_mode", "bool", parameters.survival != 0);
    // Both ends of a transition are saved with its speed, so a load in mid-transition carries on
    // from the same point.
    write_record(out, "_parameters_", parameters);
    write_record(out, "_dest_parameters_", dest_parameters);
    out.w_fp32(0, "_transition_speed", "fp32", transition_speed);
}

base_visual_memory_manager::list* base_visual_memory_manager::create_visibles()
{
    // As with the sounds, the list belongs to the pool and is null without one.
    return pool ? &pool->visible_objects : nullptr;
}

base_visual_memory_manager::list* base_visual_memory_manager::create_threats()
{
    return pool ? &pool->visible_threats : nullptr;
}
