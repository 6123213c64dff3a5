/*
 * Ties the body to its record, its saves, its animation graph and its brain. Loading fills the
 * record and the timers and looks up the parameter indices that the later animation writes use.
 * Hits and animation signals then come in from outside and are turned into cooldowns, brain states
 * and parameter values, while vs_action rebuilds the one script the body owns and hands it to the
 * brain's scripted task. The brain is looked up anew for each use and may be absent, so the
 * callers here test it first.
 */
#include "game/monsters/ziruver_female/ziruver_female.h"

#include <cmath>

#include "ai/tasks/scripted_task.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "game/name_tables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

constexpr float pi = 3.14159265358979f;
// A fall with no ground below: "dist" comes down by this much a signal,
// or takes the low value.
constexpr float fall_step = 2.59f;
constexpr float fall_low = 0.666f;

} // namespace

// ---- the class record ------------------------------------------------------------------

void ziruver_female::action_params_t::load(u_archive& in)
{
    dist_min = in.r_fp32(0, "dist_min");
    dist_max = in.r_fp32(0, "dist_max");
    cooldown_min = in.r_u32(0, "cooldown_min");
    cooldown_max = in.r_u32(0, "cooldown_max");
    count_min = in.r_s32(0, "count_min");
    count_max = in.r_s32(0, "count_max");
}

void ziruver_female::action_params_t::save(u_archive& out) const
{
    out.w_fp32(0, "dist_min", "fp32", dist_min);
    out.w_fp32(0, "dist_max", "fp32", dist_max);
    out.w_u32(0, "cooldown_min", "u32", cooldown_min);
    out.w_u32(0, "cooldown_max", "u32", cooldown_max);
    out.w_s32(0, "count_min", "s32", count_min);
    out.w_s32(0, "count_max", "s32", count_max);
}

void ziruver_female::static_params::load(u_archive& in, u16 version)
{
    monster::static_params::load(in, version);
    attack_hit_type = in.r_u8(0, "attack_hit_type");
    attack_power = in.r_fp32(0, "attack_power");
    attack_range = in.r_fp32(0, "attack_range");
    attack_fov = in.r_angle(0, "attack_fov");
    roar_probability = in.r_fp32(0, "roar_probability");
    bool reversed = false;
    for (u32 i = 0; i < action_count; ++i) {
        // Reset first, so an action whose section is absent ends up with the default bounds
        // instead of those of an earlier load.
        actions[i] = {};
        if (auto section = in.do_r_section(0, sections[i]))
            actions[i].load(*section);
        // Equal bounds count as reversed too, so the default count of 1 to 1 is enough to bring up
        // the message. The flag is gathered over the whole loop to keep it to one line per record.
        reversed = reversed || actions[i].reversed();
    }
    // An empty span would divide the draw by zero: the draws give the
    // minimum, and the record's author hears of it once.
    if (reversed)
        rlog("!G ziruver female: an action's count or cooldown bounds are not increasing; its draws take the minimum");
    escape_probability = in.r_fp32(0, "escape_probability");
    escape_cooldown = in.r_u32(0, "escape_cooldown");
    melee_dot_min = in.r_fp32(0, "melee_dot_min");
    melee_dot_max = in.r_fp32(0, "melee_dot_max");
    ultrasound_particle_name = archive_fields::r_reference(in, 0, "ultrasound_particle_name", "particles, str_shared");
    slow_speed_coef = in.r_fp32(0, "slow_speed_coef");
    slow_speed_time = in.r_u32(0, "slow_speed_time");
    slow_speed_accrue = in.r_u32(0, "slow_speed_accrue");
    slow_speed_falloff = in.r_u32(0, "slow_speed_falloff");
}

void ziruver_female::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    out.w_u8(0, "attack_hit_type", "u8", u8(attack_hit_type));
    out.w_fp32(0, "attack_power", "fp32", attack_power);
    out.w_fp32(0, "attack_range", "fp32", attack_range);
    out.w_angle(0, "attack_fov", "angle, fp32", attack_fov);
    out.w_fp32(0, "roar_probability", "fp32", roar_probability);
    for (u32 i = 0; i < action_count; ++i)
        if (auto section = out.do_w_section(0, sections[i], "section"))
            actions[i].save(*section);
    out.w_fp32(0, "escape_probability", "fp32", escape_probability);
    out.w_u32(0, "escape_cooldown", "u32", escape_cooldown);
    out.w_fp32(0, "melee_dot_min", "fp32", melee_dot_min);
    out.w_fp32(0, "melee_dot_max", "fp32", melee_dot_max);
    out.w_str(0, "ultrasound_particle_name", "particles, str_shared", ultrasound_particle_name);
    out.w_fp32(0, "slow_speed_coef", "fp32", slow_speed_coef);
    out.w_u32(0, "slow_speed_time", "u32", slow_speed_time);
    out.w_u32(0, "slow_speed_accrue", "u32", slow_speed_accrue);
    out.w_u32(0, "slow_speed_falloff", "u32", slow_speed_falloff);
}

const ziruver_female::static_params& ziruver_female::female_params() const
{
    // Stands in while the body has no record, so callers get a valid reference in either case. The
    // cast below relies on params having been made as this class's static_params.
    static const static_params defaults;
    return params ? static_cast<const static_params&>(*params) : defaults;
}

ziruver_female_brain_unit* ziruver_female::brain() const
{
    // base_brains is not const, hence the cast. The result is null without a brain or with one of
    // another kind.
    base_brain_unit* unit = const_cast<ziruver_female*>(this)->base_brains();
    monster_brain_unit* monster_brain = unit ? unit->is_monster_brains() : nullptr;
    return monster_brain ? monster_brain->is_ziruver_female_brains() : nullptr;
}

iconstructable* ziruver_female::_construct()
{
    // A brain that is already linked is kept. The new one is put in before monster::_construct
    // runs, so the base construction finds it in place.
    if (!brain_link())
        base_npc::brain(std::make_unique<ziruver_female_brain_unit>());
    _actions = 255;
    return monster::_construct();
}

u32 ziruver_female::deadline(u32 now, u32 d)
{
    // The sum is made in 64 bits because a wrapped u32 would give a deadline in the past. With now
    // = 4294967000 and d = 1000 the result is 4294967295, where a wrapped sum would be 704.
    const u64 end = u64(now) + d;
    return end > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(end);
}

u32 ziruver_female::now_ms()
{
    return engine.timing().engine_time();
}

// ---- the animation parameters ----------------------------------------------------------

void ziruver_female::attack_angle_param_value(float angle)
{
    anim_param(vs_action_angle_param, angle);
}

void ziruver_female::enemy_yaw_param_value(float yaw)
{
    anim_param(enemy_yaw_param, yaw);
}

bool ziruver_female::wall_dir_of(u32 state, float& value)
{
    static constexpr float by_state[] = {0.0f, 0.0f, -1.0f, 1.0f, 1000.0f};
    // Keeps the index inside the five entries of the table. On false the caller's value is left
    // untouched.
    if (state > enf_ceil)
        return false;
    value = by_state[state];
    return true;
}

void ziruver_female::wall_dir_param_value(u32 state)
{
    float value = 0;
    if (wall_dir_of(state, value))
        anim_param(wall_dir_param, value);
}

void ziruver_female::dist_param_value(float height)
{
    anim_param(dist_param, height);
}

float ziruver_female::dist_value(float fallback) const
{
    const scripted_control::params& values = const_cast<ziruver_female*>(this)->graph_values();
    // The size test also catches an index still at no_param, as long as the graph has fewer than
    // 65536 values.
    if (!runner() || dist_param >= values.size())
        return fallback;
    return values[dist_param].fp32();
}

void ziruver_female::resolve_params()
{
    // The names are built once, on the first call, and shared by all bodies. Their order here has
    // to match the four lookups below.
    static const str_shared names[] = {str_shared("vs_action_angle"), str_shared("enemy_yaw"), str_shared("wall_dir"),
                                       str_shared("dist")};
    vs_action_angle_param = anim_param_index(names[0]);
    enemy_yaw_param = anim_param_index(names[1]);
    wall_dir_param = anim_param_index(names[2]);
    dist_param = anim_param_index(names[3]);
}

// ---- level data and saves --------------------------------------------------------------

void ziruver_female::load_dynamic(u_archive& in, u16 version)
{
    monster::load_dynamic(in, version);
    // Looks up the indices before the brain is touched, and init_state comes last because it works
    // from the body's position after the base has loaded.
    resolve_params();
    if (ziruver_female_brain_unit* b = brain())
        (void)b->init_state(xform.c, eye_position());
}

void ziruver_female::load_active(u_archive& in, u16 version)
{
    monster::load_active(in, version);
    const u32 now = now_ms();
    // All the timers share the key "cooldown", so only their order tells them apart. It is the
    // order of the action enum, and save_active must write them in the same one.
    for (u32& cooldown : cooldowns)
        load_timer(in, "cooldown", now, cooldown);
    _actions = in.r_u8(0, "_actions");
    load_timer(in, "crit_cooldown", now, crit_cooldown);
    (void)script.load_active(in, this);
}

void ziruver_female::save_active(u_archive& out)
{
    monster::save_active(out);
    // One clock reading serves all the timers, so they keep their spacing to each other across a
    // save.
    const u32 now = now_ms();
    for (const u32 cooldown : cooldowns)
        save_timer(out, "cooldown", cooldown, now);
    out.w_u8(0, "_actions", "u8", _actions);
    save_timer(out, "crit_cooldown", crit_cooldown, now);
    script.save_active(out, this);
}

void ziruver_female::enum_scripts(u_vector<const ai_script*>& out) const
{
    base_npc::enum_scripts(out);
    (void)out.push_back(&script);
}

// ---- hits ------------------------------------------------------------------------------

bool ziruver_female::hit(hit_info& h)
{
    // Both early returns end the hit before monster::hit sees it.
    if (h.type == female_params().attack_hit_type)
        return false;
    if (h.type == slowing_hit_type) {
        if (_actions & drop_bit)
            if (ziruver_female_brain_unit* b = brain())
                (void)b->drop();
        return false;
    }
    return monster::hit(h);
}

void ziruver_female::play_hit(u32 weapon_class, u32 body_part, float a, float b, ehit_type type)
{
    (void)weapon_class, (void)body_part, (void)a, (void)b, (void)type;
    const static_params& p = female_params();
    const float r = urandom::game.unit();
    const u32 now = now_ms();
    ziruver_female_brain_unit* mind = brain();
    // One draw decides. With a probability of 0.3 a draw of 0.2 escapes and a draw of 0.5 goes on
    // to the crit. The comparison is strict, so a probability of 0 does not escape.
    if (p.escape_probability > r) {
        // Each cooldown is overwritten, whatever it held, which keeps may_start of the action
        // tasks false until escape_cooldown ms have passed.
        for (u32& cooldown : cooldowns)
            cooldown = deadline(now, p.escape_cooldown);
        if (mind) {
            // Clears the damage marks of this hit so that they do not go on to interrupt a task,
            // as heavy damage can through action_task::is_interrupts.
            mind->preconds.reset(ai::precond_light_damage);
            mind->preconds.reset(ai::precond_heavy_damage);
        }
        return;
    }
    // The member crit_cooldown is a point in time, the record's is a length in ms. The timer moves
    // only when play_crit succeeds, so a refused crit can be tried again on the next hit.
    if (now >= crit_cooldown && mind && mind->play_crit())
        crit_cooldown = deadline(now, p.crit_cooldown);
}

void ziruver_female::on_hit(float old_health, float new_health, u16 bone, u32 dir, const hit_info& h)
{
    (void)bone, (void)dir;
    // play_hit ignores all its arguments and works from the record, the clock and the brain alone.
    play_hit(h.weapon_class, 0, old_health, new_health, h.type);
}

bool ziruver_female::play_die_condition() const
{
    const ziruver_female_brain_unit* b = brain();
    // A body without a brain, or one whose state is still enf_none, does not play it either.
    return b && b->state() == enf_ground;
}

// ---- events, signals, the script action ------------------------------------------------

void ziruver_female::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    if (tag.name == ::events()->grenade) {
        do_one_ultrashot(0);
        return;
    }
    monster::on_event(tag, time, late);
}

void ziruver_female::on_signal(const str_shared& signal)
{
    // The base sees each signal first, including those handled below and those that arrive while
    // there is no brain.
    base_npc::on_signal(signal);
    static const str_shared walls_x("walls_x"), walls_nx("walls_nx"), ceil("ceil"), ground("ground"),
        begin("begin"), end("end");
    ziruver_female_brain_unit* b = brain();
    if (!b)
        return;
    // The brain's surface state follows the animation: it changes when the clip sends the signal,
    // not when the move is ordered.
    if (signal == walls_x)
        b->state(enf_walls_x);
    else if (signal == walls_nx)
        b->state(enf_walls_nx);
    else if (signal == ceil)
        b->state(enf_ceil);
    else if (signal == ground)
        b->state(enf_ground);
    else if (signal == begin)
        fall_begin();
    else if (signal == end)
        fall_end();
}

void ziruver_female::fall_begin()
{
    ziruver_female_brain_unit* b = brain();
    float height = 0;
    if (b)
        b->animation.clear_move_ideal();
    // The move onto the landing point is the graph's point-to-point ideal
    // move, which the movement layer does not offer yet: the height alone
    // drives the fall's motion.
    if (b && b->ground_height(height)) {
        dist_param_value(height);
        return;
    }
    // Each "begin" without ground takes one step down. A "dist" of 5 becomes 2.41, the next step
    // would give -0.18 and so takes 0.666, and it stays there from then on. Without a readable
    // value the start is 0, which gives 0.666 at once.
    const float lowered = dist_value(0.0f) - fall_step;
    dist_param_value(lowered > 0 ? lowered : fall_low);
}

void ziruver_female::fall_end()
{
    // "dist" is not reset here and keeps the value the fall left in it.
    if (ziruver_female_brain_unit* b = brain())
        b->animation.steered_until = 0;
}

float ziruver_female::wrap_action_angle(u8 kind, float angle)
{
    // Angles are in radians. The left requests (1 and 3) turn an angle beyond a quarter turn on
    // the positive side into -pi, so 2.0 becomes -pi while 1.0 stays. The right ones (2 and 4)
    // mirror this, and kind 5 passes through unchanged.
    if ((kind == 1 || kind == 3) && angle > pi * 0.5f)
        return -pi;
    if ((kind == 2 || kind == 4) && angle < -pi * 0.5f)
        return pi;
    return angle;
}

void ziruver_female::vs_action(u8 kind, float angle, const serializable_vs_callback& callback)
{
    ziruver_female_brain_unit* b = brain();
    class scripted_task* task = b ? b->scripted_task() : nullptr;
    // A refused request leaves the running script and the parameters as they were, and its
    // callback is not queued.
    if (!task || kind == 0 || kind >= request_count)
        return;
    // Written before the script is handed over, so the angle is in place when the requested action
    // starts.
    attack_angle_param_value(wrap_action_angle(kind, angle));
    using value = ai_script_part::value;
    ai_script_parts& parts = script.parts;
    // The script object is reused for each request and may still be the one the task is running.
    // It is taken off the task before its parts are cleared, and given back only when the new list
    // is complete.
    task->cur_scr(nullptr);
    parts.clear();
    (void)parts.add(ai::part_stop_moving, 0);
    (void)parts.add(ai::part_set_action, str_shared(attack_requests[kind]));
    (void)parts.add(ai::part_call_callback, value::callback(callback), {}, {}, {});
    (void)parts.add(ai::part_wait_indefinite, 0);
    task->cur_scr(&script);
    uprise_priority_script("ziruver_female::vs_action");
}

int ziruver_female::vs_one_shot(int a, int b)
{
    (void)a, (void)b;
    // Reports 1 whether or not the shot reaches anything.
    do_one_ultrashot(0);
    return 1;
}
