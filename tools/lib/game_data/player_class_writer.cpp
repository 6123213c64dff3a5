/*
 * Writes the player's class record as a run of named, typed archive fields and builds a demo set
 * of values for it. write_player_class_fields first writes a fixed head through the shared record
 * writers, then walks the player_fields table, where the kind of each row picks both the archive
 * call and the place the value comes from. Most rows look their value up by key in the maps of
 * numbers and names; the rest read a dedicated member. player_class_record runs this over a fresh
 * archive and returns the bytes, and add_demo_player_class stores those bytes as a chunk. Order is
 * part of the format throughout: the table, the fixed head and the arrays go out exactly as
 * listed.
 */
#include "game_data/player_class_writer.h"

#include <utility>

#include "core/archive/u_archive.h"
#include "demo/demo_walk.h"
#include "demo/devices/demo_timer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// The kind decides the type written and the source of the value. fp32, angle, u32v and flag read
// the numbers map, track and sound read the names map, and vec3, money, health and the two balance
// kinds read their own members. The section kinds carry no value but still take up a table row, so
// they count when fields are cut from the end.
enum class kind { fp32, angle, u32v, flag, vec3, track, sound, money, section_begin, section_end, health, balance,
                  balance_xbox };

// The key is at once the field's name in the archive and the lookup key in the caller's maps, so
// renaming one here also changes what callers must fill in.
struct field {
    const char* key;
    kind type;
};

// The player's fields in file order.
const field player_fields[] = {
    {"lean_angle", kind::angle},
    {"lean_speed", kind::angle},
    {"rot_speed", kind::vec3},
    {"min_contact_speed", kind::fp32},
    {"min_stamina_for_jump", kind::fp32},
    {"landing_time1", kind::fp32},
    {"landing_time2", kind::fp32},
    {"jump_time", kind::fp32},
    {"jump_ground_time", kind::fp32},
    {"fall_time", kind::fp32},
    {"default_convergerence", kind::fp32},
    {"disp_base", kind::angle},
    {"disp_aim", kind::angle},
    {"disp_vel_factor", kind::fp32},
    {"disp_accel_factor", kind::fp32},
    {"disp_crouch_factor", kind::fp32},
    {"disp_crouch_no_acc_factor", kind::fp32},
    {"actor_animation_params", kind::section_begin},
    {"fwd_l_strafe_yaw", kind::angle},
    {"back_l_strafe_yaw", kind::angle},
    {"fwd_r_strafe_yaw", kind::angle},
    {"back_r_strafe_yaw", kind::angle},
    {"l_strafe_yaw", kind::angle},
    {"r_strafe_yaw", kind::angle},
    {"", kind::section_end},
    {"feel_distance", kind::fp32},
    {"feel_angle", kind::fp32},
    {"feel_friend_distance", kind::fp32},
    {"feel_enemy_distance", kind::fp32},
    {"rangefinder_coef", kind::fp32},
    {"k_knife_delay", kind::u32v},
    {"health_restore_pending", kind::fp32},
    {"health_restore_pending_medkit", kind::flag},
    {"health_critical", kind::fp32},
    {"health_sets", kind::health},
    {"slowmo_after_death_restore", kind::u32v},
    {"slowmo_camera_track", kind::track},
    {"sprint_camera_track", kind::track},
    {"sprint_camera_track_accrue", kind::fp32},
    {"sprint_camera_track_falloff", kind::fp32},
    {"crouch_camera_track", kind::track},
    {"ladder_camera_track", kind::track},
    {"stamina_inc_on_sprint", kind::fp32},
    {"stamina_inc_on_walk", kind::fp32},
    {"stamina_inc_on_run", kind::fp32},
    {"stamina_inc_on_stay", kind::fp32},
    {"stamina_dec_on_sprint", kind::fp32},
    {"min_stamina_for_sprint", kind::fp32},
    {"walk_accel", kind::fp32},
    {"run_coef", kind::fp32},
    {"run_back_coef", kind::fp32},
    {"walk_back_coef", kind::fp32},
    {"crouch_coef", kind::fp32},
    {"climb_coef", kind::fp32},
    {"sprint_koef", kind::fp32},
    {"evade_koef", kind::fp32},
    {"joy_walk_threshold", kind::fp32},
    {"walk_strafe_coef", kind::fp32},
    {"run_strafe_coef", kind::fp32},
    {"lightmeter_coeff", kind::fp32},
    {"green_border", kind::fp32},
    {"yellow_border", kind::fp32},
    {"red_border", kind::fp32},
    {"slowmo_health", kind::fp32},
    {"slowmo_speed", kind::fp32},
    {"slowmo_min", kind::fp32},
    {"centering_factor", kind::fp32},
    {"centering_epsilon", kind::fp32},
    {"centering_epsilon_accuracy", kind::fp32},
    {"snd_heartbeat", kind::sound},
    {"snd_breathe_00", kind::sound},
    {"snd_breathe_00_33", kind::sound},
    {"snd_breathe_33_66", kind::sound},
    {"snd_breathe_66_99", kind::sound},
    {"snd_border_33_00", kind::sound},
    {"snd_border_66_33", kind::sound},
    {"snd_bullet_fly_by", kind::sound},
    {"suffocation_track", kind::track},
    {"jump_end_track_min_speed", kind::fp32},
    {"jump_end_track_max_speed", kind::fp32},
    {"jump_idle_track_falloff", kind::fp32},
    {"jump_in_track", kind::track},
    {"jump_idle_track", kind::track},
    {"jump_out_track", kind::track},
    {"jump_end_track", kind::track},
    {"fall_in_track", kind::track},
    {"sdata_money", kind::money},
    {"timeout_grenade_friend", kind::u32v},
    {"timeout_grenade_enemy", kind::u32v},
    {"hud_blood_time", kind::u32v},
    {"fire_luminocity_time", kind::u32v},
    {"fire_luminocity_level", kind::fp32},
    {"movement_acceleration", kind::fp32},
    {"movement_brake", kind::fp32},
    {"footstep_track_blend", kind::u32v},
    {"track_sprint_step_left", kind::track},
    {"track_sprint_step_right", kind::track},
    {"track_usual_step_left", kind::track},
    {"track_usual_step_right", kind::track},
    {"track_sit_step_left", kind::track},
    {"track_sit_step_right", kind::track},
    {"track_walk_step_left", kind::track},
    {"track_walk_step_right", kind::track},
    {"mp_assist_reduce", kind::fp32},
    {"melee_auto_aim_dist", kind::fp32},
    {"melee_auto_aim_ang_dot", kind::fp32},
    {"ladder_link_angle", kind::angle},
    {"ladder_face_angle", kind::angle},
    {"monster_probability_hit", kind::fp32},
    {"bullet_probability_hit", kind::fp32},
    {"boost_threshold", kind::fp32},
    {"balance_set", kind::balance},
    {"balance_set_xbox", kind::balance_xbox},
    {"npc_wounded_critical_timeout", kind::u32v},
    {"after_load_damage_restore_timeout", kind::u32v},
    {"sprint_crit_cooldown", kind::u32v},
    {"jump_power_reduce", kind::fp32},
    {"jump_power_min", kind::fp32},
    {"jump_power_weak", kind::fp32},
    {"jump_power_restore", kind::fp32},
    {"snd_tired_for_jump", kind::sound},
    {"player_vision_range", kind::fp32},
    {"player_vision_bwd_range", kind::fp32},
    {"player_vision_fov", kind::angle},
    {"player_vision_min_update_time", kind::u32v},
    {"player_vision_luminocity_fac", kind::fp32},
    {"player_vision_luminocity_factor", kind::fp32},
    {"player_vision_velocity_fac", kind::fp32},
    {"player_vision_decrease_value", kind::fp32},
    {"player_vision_min_lum_threshold", kind::fp32},
    {"player_vision_min_threshold", kind::fp32},
    {"player_vision_threat_threshold", kind::fp32},
    {"player_vision_light_alert_threshold", kind::fp32},
    {"player_vision_vis_threshold", kind::fp32},
    {"player_vision_lum_min_distance", kind::fp32},
    {"player_vision_surv_threat_threshold", kind::fp32},
    {"player_vision_surv_light_alert_threshold", kind::fp32},
    {"player_vision_surv_vis_threshold", kind::fp32},
    {"player_vision_surv_lum_min_distance", kind::fp32},
    {"ghost_max_time", kind::u32v},
    {"ghost_strict_time", kind::u32v},
    {"ghost_danger_time", kind::u32v},
};

// Runs parallel to balance_set_fields::factors: the name at index i labels factors[i].
// demo_player_class sets factors by bare index (4 is "hit_power", 5 "wound_power", 7 "bullets"),
// so a reordering here would silently give its values to other names.
const char* const balance_keys[18] = {
    "health_restore", "health_regeneration", "loot",        "loot_money", "hit_power",  "wound_power",
    "monster_power",  "bullets",             "medkit",      "filter",     "mask",       "discharge",
    "weapon_price",   "weapon_cost",         "ammo_price",  "ammo_cost",  "friendly_fire_damage",
    "hit_apply_speed",
};

// Writes the sets in the order given, without sorting or checking thresholds. An empty vector
// still writes the array, with a count of 0.
void write_health_sets(u_archive& out, const char* key, const std::vector<health_set_fields>& sets)
{
    // In the order of health_set_fields::particles: index 0 is the top, then clockwise to the left
    // at 3.
    static const char* const particle_keys[4] = {"particles_top", "particles_right", "particles_bottom",
                                                 "particles_left"};
    // The row count is given up front, so the loop below has to take exactly one row per set.
    auto rows = out.w_array(0, key, "rec_%04d", u32(sets.size()));
    for (const health_set_fields& set : sets) {
        u_archive& r = **rows->next();
        r.w_fp32(0, "threshold", "fp32", set.threshold);
        r.w_fp32(0, "restore_rate", "fp32", set.restore_rate);
        r.w_str(0, "track", "camera_track, str_shared", str_shared(set.track.c_str()));
        for (int i = 0; i < 4; ++i)
            r.w_str(0, particle_keys[i], "particles, str_shared", str_shared(set.particles[i].c_str()));
        // Both sounds are typed "stringz" here, unlike the player's own sound fields, which are
        // typed "sound". The type text is part of what is written, so the two can't be swapped
        // freely.
        r.w_str(0, "sound_health", "stringz", str_shared(set.sound_health.c_str()));
        r.w_str(0, "sound_hit", "stringz", str_shared(set.sound_hit.c_str()));
    }
}

// Serves both "balance_set" and "balance_set_xbox"; only the key and the vector differ, so a
// change to the row layout reaches both arrays.
void write_balance_sets(u_archive& out, const char* key, const std::vector<balance_set_fields>& sets)
{
    auto rows = out.w_array(0, key, "rec_%04d", u32(sets.size()));
    for (const balance_set_fields& set : sets) {
        u_archive& r = **rows->next();
        // The 18 has to agree with the length of balance_keys and of balance_set_fields::factors;
        // adding a factor means changing all three.
        for (int i = 0; i < 18; ++i)
            r.w_fp32(0, balance_keys[i], "fp32", set.factors[i]);
        // From here the flags and the two cost modifiers are interleaved, not grouped by type. The
        // order is that of the members in balance_set_fields.
        r.w_bool(0, "crosshair", "bool", set.crosshair);
        r.w_bool(0, "gasmask_remove_on_death", "bool", set.gasmask_remove_on_death);
        r.w_fp32(0, "ammo_cost_mod", "fp32", set.ammo_cost_mod);
        r.w_fp32(0, "filters_cost_mod", "fp32", set.filters_cost_mod);
        r.w_bool(0, "ranger_mode", "bool", set.ranger_mode);
        r.w_bool(0, "ammo_from_weapon", "bool", set.ammo_from_weapon);
        r.w_bool(0, "change_filter_on_end", "bool", set.change_filter_on_end);
    }
}

} // namespace

// Writes the fixed head, then the table's fields less `cut`, then the motions if nothing was cut.
// `cut` never shortens the head.
void write_player_class_fields(u_archive& out, const player_class_fields& f)
{
    // The version is more than a label: the same value later picks the form of "sdata_money", so
    // changing it changes the layout too.
    out.w_u16(0, "version", "u16", f.version);
    write_object_fields(out, f.object);
    write_entity_fields(out, f.entity);
    f.body.save(out);
    f.brain.save(out);
    write_body_bones(out, f.bones);
    write_body_camera_sections(out, f.cameras);
    write_npc_class_fields(out, f.npc);
    // The section handle is a temporary that lives to the end of its statement: the record is
    // written while it exists, and it is gone before the next section is opened. The same holds
    // for the two timers below.
    write_arms_record(*out.do_w_section(0, "arms_params", "section"), f.arms);
    write_timer_record(*out.do_w_section(0, "timer_params", "section"), f.timer);
    write_timer_record(*out.do_w_section(0, "timer_Oska_params", "section"), f.timer_Oska);
    // A key absent from the map gives 0, so every number row is written whether or not the caller
    // set it. The reverse also holds: a map key that matches no table row is never looked up and
    // leaves no trace in the record.
    const auto number = [&f](const char* key) {
        const auto at = f.numbers.find(key);
        return at == f.numbers.end() ? 0.0 : at->second;
    };
    // As with numbers, an absent key still produces a field, holding an empty string.
    const auto name = [&f](const char* key) {
        const auto at = f.names.find(key);
        return str_shared(at == f.names.end() ? "" : at->second.c_str());
    };
    const size_t count = std::size(player_fields);
    // The comparison keeps the unsigned subtraction from wrapping when `cut` exceeds the table.
    // With cut = 3 the three "ghost_" rows at the end are dropped; with cut equal to the row count
    // or more, no table field is written.
    const size_t written = f.cut < count ? count - f.cut : 0;
    // Held outside the loop because an open section spans several rows: it has to stay alive from
    // its begin row to its end row while `to` points into it.
    u_archive_ptr section;
    u_archive* to = &out;
    for (size_t i = 0; i < written; ++i) {
        const field& each = player_fields[i];
        switch (each.type) {
        case kind::fp32: to->w_fp32(0, each.key, "fp32", float(number(each.key))); break;
        // The number is handed over as it stands in the map, with no conversion here. The demo's
        // values are radians: 0.61 for "ladder_link_angle" is about 35 degrees.
        case kind::angle: to->w_angle(0, each.key, "angle, fp32", float(number(each.key))); break;
        // The conversion from double drops any fraction, and a double holds every u32 exactly. The
        // value must lie within the range of u32, since converting one outside it is undefined.
        case kind::u32v: to->w_u32(0, each.key, "u32", u32(number(each.key))); break;
        case kind::flag: to->w_bool(0, each.key, "bool", number(each.key) != 0); break;
        // Takes rot_speed whatever the key says. That suits the table's single vec3 row; a second
        // one would need its own source.
        case kind::vec3: to->w_vec3f(0, each.key, "vec3f", f.rot_speed); break;
        case kind::track: to->w_str(0, each.key, "camera_track, str_shared", name(each.key)); break;
        case kind::sound: to->w_str(0, each.key, "sound", name(each.key)); break;
        // One key, two types: version 26 writes money_name as a string and ignores money_id,
        // version 27 writes money_id as a u32 and ignores money_name.
        case kind::money:
            if (f.version <= 26)
                to->w_str(0, each.key, "stringz", str_shared(f.money_name.c_str()));
            else
                to->w_u32(0, each.key, "u32", f.money_id);
            break;
        case kind::section_begin:
            // Opened on `out` rather than on `*to`, so sections are siblings at the top level and
            // the table can't nest them.
            section = out.do_w_section(0, each.key, "section");
            to = section.get();
            break;
        case kind::section_end:
            // Dropping the section leaves `to` pointing at a released archive, so it has to return
            // to `out` before the next row. The key of an end row is not read.
            section = nullptr;
            to = &out;
            break;
        case kind::health: write_health_sets(*to, each.key, f.health_sets); break;
        case kind::balance: write_balance_sets(*to, each.key, f.balance_sets); break;
        case kind::balance_xbox: write_balance_sets(*to, each.key, f.balance_sets_xbox); break;
        }
    }
    static const char* const motion_keys[6] = {"gun2pistol_motion",    "pistol2gun_motion",
                                               "gun2gun_motion",       "gasmask_dress_motion",
                                               "gasmask_remove_motion", "knife_fast_stab"};
    // The motions come after the last table field, so a record with even one field cut leaves them
    // out rather than writing them past the gap. They are matched by position: four names write
    // the first four keys, and names beyond the sixth are ignored.
    if (f.cut == 0)
        for (size_t i = 0; i < f.motions.size() && i < 6; ++i)
            out.w_str(0, motion_keys[i], "animation_str", str_shared(f.motions[i].c_str()));
}

// The lambda only borrows `fields`, which is enough because the bytes are complete when
// archive_bytes returns. `options` goes to archive_bytes untouched and does not affect which
// fields are written.
bytes player_class_record(const player_class_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_player_class_fields(out, fields); });
}

// Leaves `motions` empty and `cut` at 0, so a record made straight from this result has every
// table field but no motion names.
player_class_fields demo_player_class()
{
    player_class_fields f;
    f.object.caption = "player";
    // Assigns only the mov_control part of the body; what npc_physics::static_params adds keeps
    // its defaults. The jump speed is set afterwards so that this assignment can't overwrite it.
    static_cast<mov_control::static_params&>(f.body) = demo_walker_params();
    f.body.jump_speed = 4.5f;
    // The eye 1.66 m over the feet in the 1.8 m standing box.
    f.bones.camera_height_factor = 0.92f;
    f.cameras = demo_body_cameras();
    f.rot_speed = {3, 3, 3};
    f.timer = demo_timer_record();
    f.timer_Oska = demo_timer_Oska_record();
    // This replaces the whole map, so later additions such as the movement values must come after
    // it. Units follow the field's kind: "player_vision_fov" is an angle in radians (2.0943952 is
    // 120 degrees), while "feel_angle" is a plain fp32 in degrees.
    f.numbers = {{"lean_angle", 0.3}, {"lean_speed", 1.5}, {"fall_time", 0.6}, {"default_convergerence", 0.18},
                 {"walk_accel", 4}, {"run_coef", 1.5}, {"sprint_koef", 2}, {"joy_walk_threshold", 0.5},
                 // Health is a fraction of the full: the medkit serves below
                 // 80 % and lifts health below 20 % to 20 % at once.
                 {"health_critical", 0.2},
                 {"boost_threshold", 0.8}, {"after_load_damage_restore_timeout", 3000},
                 {"player_vision_range", 70}, {"player_vision_bwd_range", 10}, {"player_vision_fov", 2.0943952},
                 {"player_vision_min_update_time", 100}, {"player_vision_threat_threshold", 5},
                 {"player_vision_light_alert_threshold", 20}, {"player_vision_vis_threshold", 100},
                 {"ghost_max_time", 3000}, {"ghost_strict_time", 2000}, {"ghost_danger_time", 1000},
                 // What lies ahead within 3 m and a 90-degree view is offered for use.
                 {"feel_distance", 3}, {"feel_angle", 90},
                 // A friend in front within 2 m lowers the weapon.
                 {"feel_friend_distance", 2},
                 // A ladder takes the player looking within 35 degrees of
                 // the line to it and within 57 of its face.
                 {"ladder_link_angle", 0.61}, {"ladder_face_angle", 1.0},
                 // A centring view lock (a station's, a ladder's) turns a
                 // fifth of the way each 1/25 s, and is done within about a
                 // degree (a third of one when accurate).
                 {"centering_factor", 5}, {"centering_epsilon", 0.02}, {"centering_epsilon_accuracy", 0.006},
                 // The light meter's steps (the wrist timer's light turns
                 // on from the yellow one).
                 {"green_border", demo_green_border}, {"yellow_border", demo_yellow_border},
                 {"red_border", demo_red_border}};
    // How the player moves: acceleration and braking, the gaits, the jump's
    // phases and power, the stamina.
    const std::pair<const char*, double> movement[] = {
        {"movement_acceleration", 20}, {"movement_brake", 30},      {"crouch_coef", 0.5},
        {"walk_back_coef", 0.7},       {"run_back_coef", 0.8},      {"walk_strafe_coef", 0.9},
        {"run_strafe_coef", 0.9},      {"jump_time", 0.4},          {"jump_ground_time", 0.3},
        {"landing_time1", 0.15},       {"landing_time2", 0.3},      {"min_contact_speed", 1},
        {"jump_power_min", 0.5},       {"jump_power_reduce", 0.2},  {"jump_power_restore", 0.5},
        {"stamina_inc_on_stay", 0.1},  {"stamina_inc_on_walk", 0.05}, {"stamina_inc_on_run", 0.02},
        {"stamina_dec_on_sprint", 0.2}, {"min_stamina_for_sprint", 0.2}};
    // Inserts or overwrites, so a key given in both lists would end up with the movement value.
    for (const auto& [name, value] : movement)
        f.numbers[name] = value;
    // Out of order on purpose: the loader sorts them. Health runs from 0
    // to 1: at full health the player is in no band; below 0.3 the lowest
    // band shakes the view (the HUD's hit shake) while it restores, slower
    // the lower the band.
    for (const auto& [threshold, rate] : {std::pair{0.3f, 0.02f}, std::pair{1.0f, 0.1f}, std::pair{0.6f, 0.05f}}) {
        // The reference is good only until the next emplace_back, which may move the elements, so
        // it is not kept past this pass.
        health_set_fields& set = f.health_sets.emplace_back();
        set.threshold = threshold;
        set.restore_rate = rate;
    }
    // Index 0 is the 0.3 band because that pair comes first in the list above; reordering the
    // pairs would move the shake to another band.
    f.health_sets[0].track = "levels_tracks\\demo_hit_0";
    // "bullets" is the share of an NPC's bullets that fly by the player
    // instead of hitting him: at 1 (the writer's default) every one flew by
    // and the soldiers' fire never hurt the player. Harder sets let fewer by.
    // "hit_power" scales the hits of NPCs' weapons on the player: a quarter,
    // so that a soldier's bullet (0.3) takes 0.075 of his health and a
    // burst landing within one frame does not kill him.
    f.balance_sets.resize(6);
    // From set 0 to set 5 "wound_power" climbs from 1.0 to 2.25 and "bullets" falls from 0.6 to
    // 0.1, while "hit_power" stays at 0.25 in all six. The other factors keep their default of 1.
    // More sets would need a smaller step, as a seventh would bring "bullets" to about 0.
    for (size_t i = 0; i < f.balance_sets.size(); ++i) {
        f.balance_sets[i].factors[4] = 0.25f;
        f.balance_sets[i].factors[5] = 1.0f + 0.25f * float(i);
        f.balance_sets[i].factors[7] = 0.6f - 0.1f * float(i);
    }
    // One set with the struct's defaults: factors and cost modifiers at 1, flags off.
    f.balance_sets_xbox.resize(1);
    return f;
}

// Adds the motions to its own copy of the demo fields, so other users of demo_player_class don't
// get them.
void add_demo_player_class(chunk_file& config)
{
    // The registered class reads its six motions after the player's fields.
    player_class_fields registered = demo_player_class();
    // The order has to match motion_keys in write_player_class_fields, which pairs them by index:
    // "gasmask_dress" at 3 goes out under "gasmask_dress_motion".
    registered.motions = {"gun2pistol", "pistol2gun", "gun2gun", "gasmask_dress", "gasmask_remove", "knife_fast_stab"};
    config.chunk(static_data_chunk_id(CLSID_PLAYER, CLSID_PLAYER, 0), player_class_record(registered, 0));
}

} // namespace vfx
