/*
 * Writes an NPC's level data as named, typed archive fields, with each function producing one
 * record in a fixed key order. Larger records are made of smaller ones: the brain's level data
 * contains the memory's, which contains the vision's, which is built from three prefixed sets.
 * Nothing is shared between the functions except the archive, so the order of calls decides the
 * layout. fuzz_seeds runs chosen sequences into byte vectors, some complete, some cut short and
 * some with extreme values.
 */
#include "ai/npc_data_writer.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "formats/content_writers.h"

namespace npc_data {

void write_threat_dynamic(u_archive& out, const threat_params& p)
{
    // Key and value sit in one row, so moving a row moves both and changes the order of the
    // record.
    const struct {
        const char* key;
        u32 value;
    } fields[] = {{"la_free_inertia_time", p.la_free_inertia_time},
                  {"max_sounds_count", p.max_sounds_count},
                  {"la_alert_time", p.la_alert_time},
                  {"vision_time", p.vision_time},
                  {"vision_period", p.vision_period},
                  {"survival_vision_time", p.survival_vision_time},
                  {"survival_vision_period", p.survival_vision_period},
                  {"sound_count", p.sound_count},
                  {"sound_period", p.sound_period},
                  {"a_free_inertia_time", p.a_free_inertia_time}};
    for (const auto& f : fields)
        out.w_u32(0, f.key, "u32", f.value);
}

void write_enemy_dynamic(u_archive& out, const enemy_params& p)
{
    out.w_u32(0, "post_enemy_wait_interval_static", "u32", p.post_enemy_wait_interval_static);
    out.w_u32(0, "post_enemy_wait_interval_random", "u32", p.post_enemy_wait_interval_random);
    out.w_u32(0, "enemy_inertia_time", "u32", p.enemy_inertia_time);
    out.w_u32(0, "enemy_remember_time", "u32", p.enemy_remember_time);
}

void write_vision_set(u_archive& out, const std::string& prefix, const vision_set& set)
{
    // Each name pairs by index with set.factors: factors[6], for one, goes out as
    // "threat_threshold". The table, the member array and the loop bound all have to stay at
    // fourteen.
    static const char* const factors[] = {
        "luminocity_fac",        "luminocity_factor",     "velocity_fac",          "decrease_value",
        "min_lum_threshold",     "min_threshold",         "threat_threshold",      "light_alert_threshold",
        "vis_threshold",         "lum_min_distance",      "surv_threat_threshold", "surv_light_alert_threshold",
        "surv_vis_threshold",    "surv_lum_min_distance"};
    // The prefix is joined straight onto the key, so "free_vision_" gives "free_vision_range". The
    // temporary string lives until the call returns, which is long enough for c_str().
    out.w_fp32(0, (prefix + "range").c_str(), "fp32", set.range);
    out.w_fp32(0, (prefix + "bwd_range").c_str(), "fp32", set.bwd_range);
    out.w_angle(0, (prefix + "fov").c_str(), "angle, fp32", set.fov);
    out.w_u32(0, (prefix + "min_update_time").c_str(), "u32", set.min_update_time);
    for (u32 i = 0; i < 14; ++i)
        out.w_fp32(0, (prefix + factors[i]).c_str(), "fp32", set.factors[i]);
}

void write_vision_dynamic(u_archive& out, const vision_params& p)
{
    static const char* const moods[] = {"free_vision_", "alert_vision_", "danger_vision_"};
    out.w_bool(0, "vision_enabled", "bool", p.enabled);
    for (u32 m = 0; m < 3; ++m) {
        const std::string mood = moods[m];
        write_vision_set(out, mood, p.sets[m]);
        // Written here and not in write_vision_set, because that function also serves records that
        // have no transition time.
        out.w_u32(0, (mood + "transition_time").c_str(), "u32", p.sets[m].transition_time);
    }
}

void write_hearing_dynamic(u_archive& out, const hearing_params& p)
{
    static const char* const moods[] = {"free_", "alert_", "danger_"};
    static const char* const grades[] = {"disturb_threshold", "light_alert_threshold", "alert_threshold",
                                         "danger_threshold"};
    out.w_bool(0, "sound_enabled", "bool", p.enabled);
    // The mood is the outer loop, so one mood's four thresholds stay together. sets[1][2] comes
    // out as "alert_alert_threshold": the first part is the mood, the rest the grade.
    for (u32 m = 0; m < 3; ++m)
        for (u32 g = 0; g < 4; ++g)
            out.w_fp32(0, (std::string(moods[m]) + grades[g]).c_str(), "fp32", p.sets[m][g]);
}

namespace {

void write_nearest(u_archive& out, const evaluator_params& p)
{
    out.w_fp32(0, "dist_coef", "fp32", p.dist_coef);
    out.w_fp32(0, "dir_coef", "fp32", p.dir_coef);
    out.w_fp32(0, "direct_path_coef", "fp32", p.direct_path_coef);
    out.w_fp32(0, "max_distance", "fp32", p.max_distance);
}

void write_nearenemy(u_archive& out, const evaluator_params& p)
{
    out.w_fp32(0, "dist_coef", "fp32", p.enemy_dist_coef);
    out.w_fp32(0, "dir_coef", "fp32", p.enemy_dir_coef);
    out.w_fp32(0, "back_coef", "fp32", p.back_coef);
    out.w_fp32(0, "fwd_coef", "fp32", p.fwd_coef);
    out.w_bool(0, "check_enemy_accessibility", "bool", p.check_enemy_accessibility);
    // The names cross here: this key takes enemy_facing_coef, while the member enemy_dir_coef has
    // already gone out under "dir_coef".
    out.w_fp32(0, "enemy_dir_coef", "fp32", p.enemy_facing_coef);
}

void write_mp(u_archive& out, const evaluator_params& p)
{
    static const char* const keys[6] = {"friend_bonus", "min_friend_dist", "max_friend_dist",
                                        "enemy_bonus",  "min_enemy_dist",  "max_enemy_dist"};
    // The keys follow the order of p.mp: bonus, minimum and maximum distance for friends, then the
    // same for enemies.
    for (u32 i = 0; i < 6; ++i)
        out.w_fp32(0, keys[i], "fp32", p.mp[i]);
    out.w_str(0, "cover_group", "choose, stringz", str_shared(p.cover_group));
    out.w_fp32(0, "result_deviation", "fp32", p.result_deviation);
}

} // namespace

void write_evaluators_dynamic(u_archive& out, const evaluator_params& p)
{
    // nearest, nearest back dir, inradius and inradius_historical.
    for (u32 i = 0; i < 4; ++i)
        write_nearest(out, p);
    // nearenemy and nearplayer.
    for (u32 i = 0; i < 2; ++i)
        write_nearenemy(out, p);
    // The same two keys as in the nearenemy records, but filled from the self_ members. Keys
    // repeat throughout this stream, so a record is told apart by its position and not by its
    // names.
    out.w_fp32(0, "back_coef", "fp32", p.self_back_coef);
    out.w_fp32(0, "fwd_coef", "fp32", p.self_fwd_coef);
    write_mp(out, p);
    out.w_fp32(0, "group_bonus", "fp32", p.group[0]);
    out.w_fp32(0, "min_group_dist", "fp32", p.group[1]);
    out.w_fp32(0, "max_group_dist", "fp32", p.group[2]);
    // There is one multiplayer set in the parameters, so these two records repeat the values of
    // the first, without its group term.
    write_mp(out, p);
    write_mp(out, p);
    out.w_str(0, "cover_group", "choose, stringz", str_shared(p.cover_group));
    out.w_fp32(0, "result_deviation", "fp32", p.result_deviation);
}

void write_brain_memory_dynamic(u_archive& out, const vision_params& vision, bool whole)
{
    write_vision_dynamic(out, vision);
    // Without `whole` the data breaks off after the vision fields, which gives a reader a
    // truncated record.
    if (!whole)
        return;
    // These three take their structs' defaults; a caller can vary the vision alone.
    write_hearing_dynamic(out, {});
    write_threat_dynamic(out, {});
    write_enemy_dynamic(out, {});
}

void write_brain_level_data(u_archive& out, const brain_level_fields& f)
{
    out.w_u8(0, "anim_state", "u8", f.anim_state);
    out.w_u8(0, "movement_type", "u8", f.movement_type);
    out.w_u8(0, "min_movement_type", "u8", f.min_movement_type);
    out.w_u8(0, "max_movement_type", "u8", f.max_movement_type);
    out.w_u8(0, "body_state", "u8", f.body_state);
    out.w_fp32(0, "step_acceleration", "fp32", f.step_acceleration);
    out.w_str(0, "group", "stringz", str_shared(f.group.c_str()));
    // One bit for each switch: the defaults, with only turn_body set, give 4, and adding squad and
    // memory gives 7. Bit 2 announces the memory block, so it must follow the same f.memory that
    // decides below whether the block is written. Otherwise a reader would look for the heading
    // limits in the wrong place.
    const u8 flags = u8((f.in_squad ? 1 : 0) | (f.memory ? 2 : 0) | (f.turn_body ? 4 : 0) | (f.no_combat_mode ? 8 : 0));
    out.w_bool8_bits(0, "flags0", "bool8", flags);
    if (f.memory)
        write_brain_memory_dynamic(out, f.vision, true);
    out.w_angle(0, "max_heading", "angle, fp32", f.max_heading);
    out.w_angle(0, "max_pitch", "angle, fp32", f.max_pitch);
}

std::vector<std::vector<u8>> fuzz_seeds()
{
    std::vector<std::vector<u8>> seeds;
    // Puts the four memories' default records ahead of the evaluators, so the seeds made with it
    // differ in the evaluator values alone.
    const auto memories_then = [](const evaluator_params& p) {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            write_threat_dynamic(out, {});
            write_enemy_dynamic(out, {});
            write_vision_dynamic(out, {});
            write_hearing_dynamic(out, {});
            write_evaluators_dynamic(out, p);
        });
    };
    seeds.push_back(memories_then({}));
    evaluator_params wild;
    wild.dist_coef = std::nanf("");
    wild.max_distance = -1;
    wild.back_coef = std::nanf("");
    // Close to the largest float, about 3.4e38: multiplying it by 4 already gives infinity.
    wild.fwd_coef = 1e38f;
    wild.self_fwd_coef = -std::numeric_limits<float>::infinity();
    // Makes the friend window's minimum and maximum equal, so its width is 0.
    wild.mp[1] = wild.mp[2] = 7;
    wild.mp[3] = std::nanf("");
    wild.cover_group = "";
    wild.result_deviation = 1e30f;
    seeds.push_back(memories_then(wild));
    // The same, then a brain memory's level data: good, and one cut after
    // its vision.
    for (const bool whole : {true, false})
        seeds.push_back(vfx::archive_bytes(0, [&](u_archive& out) {
            write_threat_dynamic(out, {});
            write_enemy_dynamic(out, {});
            write_vision_dynamic(out, {});
            write_hearing_dynamic(out, {});
            write_evaluators_dynamic(out, {});
            write_brain_memory_dynamic(out, {}, whole);
        }));
    // Ends after the hearing, with no evaluator records at all.
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        write_threat_dynamic(out, {});
        write_enemy_dynamic(out, {});
        write_vision_dynamic(out, {});
        write_hearing_dynamic(out, {});
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        write_threat_dynamic(out, {});
        write_enemy_dynamic(out, {});
        vision_params wild;
        const float nan = std::nanf("");
        // The braces fill range, backward range, fov and update time, and the rest keep their
        // defaults. An fov of 7 radians is more than a full turn, and 3.2 in the next set is just
        // over half of one.
        wild.sets[0] = {nan, -1, 7, 0xFFFFFFFF};
        wild.sets[1] = {2, 1, 3.2f, 5000};
        // The square of 1e30 does not fit a float and becomes infinity.
        wild.sets[2] = {1e30f, 1, 0, 0xFFFFFFFF};
        wild.sets[2].factors[6] = nan;
        wild.sets[2].transition_time = 0;
        write_vision_dynamic(out, wild);
        hearing_params off;
        // The switch does not shorten the record: all twelve thresholds are still written,
        // including the NaN and the -1 below.
        off.enabled = false;
        off.sets[1][2] = nan;
        off.sets[2][0] = -1;
        write_hearing_dynamic(out, off);
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        // Every value is spelled out because one left off the end would take its member default,
        // such as 10000 for the last, and not 0.
        write_threat_dynamic(out, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        write_enemy_dynamic(out, {0, 0, 0, 0});
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        // The largest u32: adding even 1 to it wraps round to 0.
        const u32 all = 0xFFFFFFFF;
        write_threat_dynamic(out, {all, all, all, all, all, all, all, all, all, all});
        write_enemy_dynamic(out, {all, all, all, all});
    }));
    // Written by hand because write_threat_dynamic has no way to stop after four of its ten keys.
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        out.w_u32(0, "la_free_inertia_time", "u32", 1);
        out.w_u32(0, "max_sounds_count", "u32", 2);
        out.w_u32(0, "la_alert_time", "u32", 3);
        out.w_u32(0, "vision_time", "u32", 4);
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) { write_enemy_dynamic(out, {}); }));
    seeds.push_back(vfx::archive_bytes(archive_def::debug_info, [](u_archive& out) {
        // The normal records store both of these keys as u32, so here the type disagrees with the
        // name. The values, a fraction and a negative number, have no exact u32 form either.
        out.w_fp32(0, "la_free_inertia_time", "fp32", 1.5f);
        out.w_fp32(0, "post_enemy_wait_interval_random", "fp32", -2.5f);
    }));
    return seeds;
}

} // namespace npc_data
