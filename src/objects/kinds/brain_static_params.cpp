/*
 * Reads and writes the tuning record of an NPC class and answers whether a hit-reaction preset
 * fits a hit. Loading runs the base values, then the two record arrays, then the three distances,
 * and saving writes them in the same order. Each array is built aside and replaces the class's
 * list only when complete, so a short one leaves the earlier records in place. Angles of the
 * presets are turned from degrees to radians on the way in and back on the way out, and the fit
 * test works in radians.
 */
#include "objects/kinds/brain_static_params.h"

#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace {

// 90 in the file becomes about 1.5708 in memory, and the constant below turns it back to 90. Both
// are rounded, so a loaded and saved angle may differ in its last digits.
constexpr float degrees_to_radians = 0.017453292f;
constexpr float radians_to_degrees = 57.295776f;
// The row is the animation state, the column picks the x or the y limits; load and save index it
// with the same s as the clamp arrays.
constexpr const char* head_keys[3][2] = {{"look_head_free_clamp_x", "look_head_free_clamp_y"},
                                         {"look_head_alert_clamp_x", "look_head_alert_clamp_y"},
                                         {"look_head_danger_clamp_x", "look_head_danger_clamp_y"}};
// The least bytes a record of each array takes in a binary file.
constexpr u32 least_melee_attack = 2 + 3 * 4 + 5 * 4 + 12 + 4 + 4 * 4 + 1 + 12 + 12 + 4 + 1;
// The sum is 23: four bytes of preset number, one for an empty motion string, two floats, two u32
// values and two bools. Keep it in step with read_delta_preset; too large a value would refuse
// sound files.
constexpr u32 least_delta_preset = 4 + 1 + 2 * 4 + 2 * 4 + 2;

// The fields come in the order write_melee_attack puts them out; change the two together.
void read_melee_attack(u_archive& in, ai_brain_unit_static_params::melee_attack& a)
{
    a.key = in.r_str(0, "key");
    a.caption = in.r_str(0, "caption");
    // Signed values travel as u32, so the default -1 is stored as 0xFFFFFFFF and the cast gives -1
    // back.
    a.is_moving = s32(in.r_u32(0, "is_moving"));
    a.is_turned = s32(in.r_u32(0, "is_turned"));
    a.player_only = s32(in.r_u32(0, "player_only"));
    a.min_speed = in.r_fp32(0, "min_speed");
    a.min_dist = in.r_fp32(0, "min_dist");
    a.initial_dist = in.r_fp32(0, "initial_dist");
    a.melee_dist = in.r_fp32(0, "melee_dist");
    a.move_check = in.r_vec3f(0, "move_check");
    a.check_mode = in.r_u32(0, "check_mode");
    a.min_dot_yaw = in.r_fp32(0, "min_dot_yaw");
    a.min_dot_pitch = in.r_fp32(0, "min_dot_pitch");
    a.pick_pitch = in.r_fp32(0, "pick_pitch");
    a.pick_yaw = in.r_fp32(0, "pick_yaw");
    a.action = in.r_str(0, "action");
    a.min = in.r_vec3f(0, "min");
    a.max = in.r_vec3f(0, "max");
    a.probability = in.r_fp32(0, "probability");
    a.crit = in.r_bool(0, "crit");
}

void write_melee_attack(u_archive& out, const ai_brain_unit_static_params::melee_attack& a)
{
    out.w_str(0, "key", "stringz", a.key);
    out.w_str(0, "caption", "stringz", a.caption);
    out.w_u32(0, "is_moving", "u32", u32(a.is_moving));
    out.w_u32(0, "is_turned", "u32", u32(a.is_turned));
    out.w_u32(0, "player_only", "u32", u32(a.player_only));
    out.w_fp32(0, "min_speed", "fp32", a.min_speed);
    out.w_fp32(0, "min_dist", "fp32", a.min_dist);
    out.w_fp32(0, "initial_dist", "fp32", a.initial_dist);
    out.w_fp32(0, "melee_dist", "fp32", a.melee_dist);
    out.w_vec3f(0, "move_check", "vec3f", a.move_check);
    out.w_u32(0, "check_mode", "u32", a.check_mode);
    out.w_fp32(0, "min_dot_yaw", "fp32", a.min_dot_yaw);
    out.w_fp32(0, "min_dot_pitch", "fp32", a.min_dot_pitch);
    out.w_fp32(0, "pick_pitch", "fp32", a.pick_pitch);
    out.w_fp32(0, "pick_yaw", "fp32", a.pick_yaw);
    out.w_str(0, "action", "stringz", a.action);
    out.w_vec3f(0, "min", "vec3f", a.min);
    out.w_vec3f(0, "max", "vec3f", a.max);
    out.w_fp32(0, "probability", "fp32", a.probability);
    out.w_bool(0, "crit", "bool", a.crit);
}

void read_delta_preset(u_archive& in, ai_brain_unit_static_params::delta_preset& p)
{
    p.dh_preset = in.r_u32(0, "dh_preset");
    p.motion = archive_fields::r_reference(in, 0, "motion", "animation_str");
    // The file holds degrees. The conversion belongs here and its inverse in write_delta_preset;
    // dropping either one would scale the angles on each load and save.
    p.hit_min_angle = in.r_fp32(0, "hit_min_angle") * degrees_to_radians;
    p.hit_max_angle = in.r_fp32(0, "hit_max_angle") * degrees_to_radians;
    p.body_part1 = in.r_u32(0, "body_part1");
    p.body_part2 = in.r_u32(0, "body_part2");
    p.is_critical = in.r_bool(0, "is_critical");
    p.is_player = in.r_bool(0, "is_player");
}

void write_delta_preset(u_archive& out, const ai_brain_unit_static_params::delta_preset& p)
{
    out.w_u32(0, "dh_preset", "u32", p.dh_preset);
    out.w_str(0, "motion", "animation_str", p.motion);
    out.w_fp32(0, "hit_min_angle", "fp32", p.hit_min_angle * radians_to_degrees);
    out.w_fp32(0, "hit_max_angle", "fp32", p.hit_max_angle * radians_to_degrees);
    out.w_u32(0, "body_part1", "u32", p.body_part1);
    out.w_u32(0, "body_part2", "u32", p.body_part2);
    out.w_bool(0, "is_critical", "bool", p.is_critical);
    out.w_bool(0, "is_player", "bool", p.is_player);
}

// Reads the array `name` into `list`: a count above the cap or beyond the
// data left keeps the class's records as they were, with a "!" line. The
// records read are kept only when the whole array was there.
template <class Record, class Read>
void read_records(u_archive& in, const char* name, u32 least, u_vector<Record>& list, Read read)
{
    auto rows = in.r_array(0, name, "rec_%04d");
    if (!rows)
        return;
    const u32 count = rows->count();
    // The count is tested before anything is allocated for it. Ten delta presets, for one, need at
    // least 10 * 23 = 230 bytes of data.
    if (count > ai_brain_unit_static_params::max_records || !rows->count_fits(least)) {
        rlog("! brain class record: \"%s\" holds %u records, more than %s; the class keeps its own", name, count,
             count > ai_brain_unit_static_params::max_records ? "255" : "its data");
        // The refused rows are still read, into a record that is thrown away, so that the reader
        // moves past them to the fields after the array.
        for (auto* row = rows->next(); *row; row = rows->next()) {
            Record skipped;
            read(**row, skipped);
        }
        return;
    }
    // Records go into a separate vector, so an array that breaks off halfway doesn't leave `list`
    // partly overwritten.
    u_vector<Record> made;
    if (!made.resize(count)) {
        rlog("! brain class record: no room for the %u records of \"%s\"", count, name);
        return;
    }
    u32 got = 0;
    for (auto* row = rows->next(); *row && got < count; row = rows->next())
        read(**row, made[got++]);
    // With 12 records announced and 9 found, the 9 are dropped and `list` stays as it was.
    if (got != count) {
        rlog("! brain class record: \"%s\" ends after %u of its %u records; the class keeps its own", name, got, count);
        return;
    }
    // The read records replace the old ones rather than joining them; an accepted array of no
    // records empties the list.
    list = std::move(made);
}

template <class Record, class Write>
void write_records(u_archive& out, const char* name, const u_vector<Record>& list, Write write)
{
    // The row count is announced before the rows, and the loop then asks for one row per record.
    auto rows = out.w_array(0, name, "rec_%04d", list.size());
    if (!rows)
        return;
    for (const Record& each : list)
        if (auto* row = rows->next(); *row)
            write(**row, each);
}

// A distance read: not finite keeps the class's value, with a "!" line.
void read_distance(u_archive& in, const char* name, float& value)
{
    // NaN and both infinities count as not finite; the field is consumed either way, so the next
    // read starts in the right place.
    const float read = in.r_fp32(0, name);
    if (std::isfinite(read))
        value = read;
    else
        rlog("! brain class record: \"%s\" is not a number; the class keeps %.2f", name, double(value));
}

} // namespace

void base_brain_unit_static_params::load(u_archive& in)
{
    crit_damage_falloff = in.r_fp32(0, "crit_damage_falloff");
    free_damage_modifier = in.r_fp32(0, "free_damage_modifier");
    alert_damage_modifier = in.r_fp32(0, "alert_damage_modifier");
    danger_damage_modifier = in.r_fp32(0, "danger_damage_modifier");
    silent_death_interval = in.r_u32(0, "silent_death_interval");
    silent_death_restore_time = in.r_u32(0, "silent_death_restore_time");
    cover_add_action_prob = in.r_fp32(0, "cover_add_action_prob");
    for (u32 s = 0; s < 3; ++s) {
        look_head_clamp_x[s] = in.r_ang2f(0, head_keys[s][0]);
        look_head_clamp_y[s] = in.r_ang2f(0, head_keys[s][1]);
    }
}

void base_brain_unit_static_params::save(u_archive& out) const
{
    out.w_fp32(0, "crit_damage_falloff", "fp32", crit_damage_falloff);
    out.w_fp32(0, "free_damage_modifier", "fp32", free_damage_modifier);
    out.w_fp32(0, "alert_damage_modifier", "fp32", alert_damage_modifier);
    out.w_fp32(0, "danger_damage_modifier", "fp32", danger_damage_modifier);
    out.w_u32(0, "silent_death_interval", "u32", silent_death_interval);
    out.w_u32(0, "silent_death_restore_time", "u32", silent_death_restore_time);
    out.w_fp32(0, "cover_add_action_prob", "fp32", cover_add_action_prob);
    for (u32 s = 0; s < 3; ++s) {
        out.w_ang2f(0, head_keys[s][0], "ang2f", look_head_clamp_x[s]);
        out.w_ang2f(0, head_keys[s][1], "ang2f", look_head_clamp_y[s]);
    }
}

// The version isn't used: one layout is read whatever its value. The steps below must keep the
// order of save.
void ai_brain_unit_static_params::load(u_archive& in, u16 version)
{
    (void)version;
    base_brain_unit_static_params::load(in);
    // A refused array affects only its own list; the presets and distances after it are still
    // read.
    read_records(in, "melee_attacks", least_melee_attack, melee_attacks, read_melee_attack);
    read_records(in, "delta_presets", least_delta_preset, delta_presets, read_delta_preset);
    read_distance(in, "optimal_melee_dist", optimal_melee_dist);
    read_distance(in, "player_melee_dist_plus", player_melee_dist_plus);
    read_distance(in, "group_melee_dist", group_melee_dist);
}

void ai_brain_unit_static_params::save(u_archive& out) const
{
    base_brain_unit_static_params::save(out);
    write_records(out, "melee_attacks", melee_attacks, write_melee_attack);
    write_records(out, "delta_presets", delta_presets, write_delta_preset);
    out.w_fp32(0, "optimal_melee_dist", "fp32", optimal_melee_dist);
    out.w_fp32(0, "player_melee_dist_plus", "fp32", player_melee_dist_plus);
    out.w_fp32(0, "group_melee_dist", "fp32", group_melee_dist);
}

// Tests one preset against one hit for delta_motion. Body part 1 in either field admits any part,
// while 7 and 9 admit just those two. A range must run from low to high: 170 to -170 degrees holds
// no angle, as nothing here wraps around. A NaN angle fails both comparisons and fits nothing.
bool ai_brain_unit_static_params::fits(const delta_preset& p, float angle, u32 part, bool critical, u32 preset,
                                       bool player)
{
    // The 0.001 absorbs rounding at the ends: an upper limit of 90 degrees is about 1.5708, so
    // 1.5715 still fits and 1.5730 doesn't.
    return p.dh_preset == preset && p.is_critical == critical && p.is_player == player &&
           angle >= p.hit_min_angle - 0.001f && angle <= p.hit_max_angle + 0.001f &&
           (p.body_part1 == 1 || p.body_part2 == 1 || part == p.body_part1 || part == p.body_part2);
}
