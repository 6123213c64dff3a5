/*
 * Serialises weapons, ammunition and attachments into archive records and builds a demo set of
 * models, motions, static data and level entities from them. Part writers append named fields to a
 * u_archive, and the record functions chain those parts inside archive_bytes, so the order of the
 * calls fixes the order of the fields. Entity builders store their level-data writers as closures
 * that run later, when the entity is written. The demo builders have to agree with one another on
 * static ids, locator names and motion tags, because records, entities and models refer to each
 * other through them.
 */
#include "game_data/weapon_data_writer.h"

#include <bit>

#include "sound/sound_metadata_writer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "animation/motion/motion_data.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "models/box_model_writer.h"
#include "models/model_writer.h"
#include "models/physics_model_writer.h"
#include "formats/static_data_writer.h"
#include "game_data/hud_container_writer.h"
#include "game_data/throwable_writer.h"
#include "objects/spawning/clsid.h"
#include "sound/sound_metadata_writer.h"

namespace vfx {

namespace {

// Goes through a C string, so a value with a zero character inside is cut there. An empty value is
// passed on as an empty C string, not as null.
str_shared text(const std::string& value) { return str_shared(value.c_str()); }

// The text takes the same route whatever the type label says; callers change the label alone for
// particles, textures, models, sounds and bones. An empty value is still written, so the field
// keeps its place in the record.
void w_text(u_archive& out, const char* key, const std::string& value, const char* type = "stringz")
{
    out.w_str(0, key, type, text(value));
}

// The table holds pointers into the caller's shot, which avoids copying five strings and is valid
// because they are used before the function returns. It serves the shot block as well as an
// attachment's "doubletap_particles" section.
void write_particles(u_archive& out, const weapon_shot_fields& shot)
{
    const std::pair<const char*, const std::string*> names[] = {
        {"flame_particles_hud", &shot.flame_particles_hud}, {"flame_particles", &shot.flame_particles},
        {"smoke_particles_hud", &shot.smoke_particles_hud}, {"smoke_particles", &shot.smoke_particles},
        {"shot_particles", &shot.shot_particles}};
    for (const auto& [key, value] : names)
        w_text(out, key, *value, "particles, str_shared");
}

// Only the type, the projector text and the range come from the shot. Colour, cone and the three
// 0.1 values are the same for every weapon and attachment written here, so a record that needs
// other values needs new fields in weapon_shot_fields.
void write_light(u_archive& out, const weapon_shot_fields& shot)
{
    out.w_u16(0, "light_type", "u16", shot.light_type);
    out.w_fp32(0, "light_cone", "fp32", 0.5f);
    w_text(out, "light_proj", shot.light_proj);
    out.w_color_vec4f(0, "light_color", "color, vec4f", {1, 0.8f, 0.5f, 1});
    out.w_fp32(0, "light_range", "fp32", shot.light_range);
    for (const char* key : {"light_var_color", "light_var_range", "light_time"})
        out.w_fp32(0, key, "fp32", 0.1f);
    w_text(out, "light_coloranim", "");
}

// Expects an archive already positioned inside one record of "camera_track_attack_arr";
// write_weapon_shots opens that record and calls this once per track.
void write_track(u_archive& out, const weapon_track_fields& track)
{
    w_text(out, "track", track.track);
    out.w_u32(0, "count", "u32", track.count);
    out.w_u8(0, "body", "u8", track.body);
    out.w_u8(0, "weapon", "u8", track.weapon);
    out.w_u8(0, "shot", "u8", track.shot);
}

void write_weapon_shots(u_archive& out, const weapon_shot_fields& shot)
{
    // Rows are written in table order, with constants standing between the shot's own values.
    // Moving a row changes the layout of every weapon and attachment record, even though no value
    // changes.
    const std::pair<const char*, float> dispersion[] = {
        {"dispersion_base", shot.dispersion_base}, {"dispersion_base_surv", 2}, {"dispersion_aim", shot.dispersion_aim},
        {"dispersion_aim_surv", 0.5f}, {"dispersion_move_factor", 0.2f}, {"disp_rot_factor", 0.1f},
        {"dispersion_lh", 1.5f}, {"dispersion_inc", 0.01f}, {"dispersion_min", shot.dispersion_min},
        {"dispersion_max", shot.dispersion_max}, {"dispersion_max_npc", shot.dispersion_max_npc},
        {"dispersion_dec", 0.02f}, {"bullet_start_disp", 0.003f}};
    for (const auto& [key, value] : dispersion)
        out.w_fp32(0, key, "fp32", value);
    out.w_u32(0, "min_ammo_show", "u32", 5);
    out.w_u32(0, "num_shot_dispersed", "u32", 3);
    out.w_fp32(0, "rpm", "fp32", shot.rpm);
    const std::pair<const char*, float> bullet[] = {
        {"blt_power", shot.blt_power}, {"blt_impulse", 50}, {"blt_power_falloff", 0.1f}, {"blt_impulse_falloff", 0.1f},
        {"blt_speed", shot.blt_speed}, {"blt_head_coef", 2}, {"blt_fire_distance_min", 1},
        {"blt_fire_distance_max", 200}, {"blt_fire_distance", 150}, {"blt_pierce", 0.5f},
        {"blt_tracer_scale_xy", shot.blt_tracer_scale_xy}, {"blt_tracer_scale_z", shot.blt_tracer_scale_z},
        {"blt_tracer_min_dist", shot.blt_tracer_min_dist}};
    for (const auto& [key, value] : bullet)
        out.w_fp32(0, key, "fp32", value);
    w_text(out, "blt_material", shot.blt_material);
    out.w_bool(0, "blt_shoot_through", "bool", shot.blt_shoot_through);
    // A negative claim means "use the real number of tracks"; zero or more is announced as it
    // stands. With one track and a claim of 3 the array is announced with 3 entries while the loop
    // below still offers only one.
    const u32 count = shot.claimed_tracks < 0 ? u32(shot.attack_tracks.size()) : u32(shot.claimed_tracks);
    auto records = out.w_array(0, "camera_track_attack_arr", "rec_%04d", count);
    // The loop runs over the real tracks, not over the announced count, and a record that the
    // array does not hand out is skipped instead of being dereferenced.
    for (const weapon_track_fields& track : shot.attack_tracks)
        if (auto* record = records->next(); *record)
            write_track(**record, track);
}

// The index into this table is also the index into the attach and hud_attach flags, so the order
// is a contract with whoever fills them: demo_weapon_record sets 0 and 1 to turn on "ad_scope" and
// "ad_silencer". These indices are not the bit numbers of write_magazined_level_part, where
// "ad_laser" is bit 8 although it is entry 7 here.
constexpr const char* attach_keys[13] = {"ad_scope",   "ad_silencer", "ad_barrel",     "ad_barrel_2",
                                         "ad_butt_1",  "ad_pivot",    "ad_bayonet",    "ad_laser",
                                         "ad_laser_2", "ad_magazine_1", "ad_magazine_2", "ad_kalimator",
                                         "ad_envg"};
// Parallel to attach_keys for entries 0 to 11. "ad_envg", entry 12 there, has no bone key, which
// is why the loops over bones stop at 12 while those over flags run to 13.
constexpr const char* point_keys[12] = {"ad_scope_bone",   "ad_silencer_bone", "ad_barrel_bone",   "ad_barrel_2_bone",
                                        "ad_butt_bone",    "ad_pivot_bone",    "ad_bayonet_bone",  "ad_laser_bone",
                                        "ad_laser_2_bone", "ad_magazine_bone", "ad_magazine_2_bone",
                                        "ad_kalimator_bone"};
// Same order as point_keys and as weapon_hud_parts, whose names the demo record puts under these
// keys.
constexpr const char* hud_part_keys[12] = {"hud_scope_bone",   "hud_silencer_bone", "hud_barrel_bone",
                                           "hud_barrel_2_bone", "hud_butt_bone",     "hud_pivot_bone",
                                           "hud_bayonet_bone", "hud_laser_bone",    "hud_laser_2_bone",
                                           "hud_magazine_bone", "hud_magazine_2_bone", "hud_kalimator_bone"};

// Lets a caller give a list shorter than the key table: the missing tail reads as empty strings.
// With two sounds given, the other eight sound keys of an attachment's modifier are written empty.
std::string nth(const std::vector<std::string>& list, size_t i) { return i < list.size() ? list[i] : std::string(); }

// The first entry with the key wins, so appending a second entry under a key already present has
// no effect. A key that is not listed gives an empty string, which is written like any other
// value.
std::string motion(const weapon_record_fields& fields, const char* key)
{
    for (const auto& [name, value] : fields.motions)
        if (name == key)
            return value;
    return {};
}

// Writes in the order of the keys passed, not in the order of fields.motions, so the motions may
// be listed in any order.
void write_motions(u_archive& out, const weapon_record_fields& fields, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        w_text(out, key, motion(fields, key));
}

// The middle block of a weapon record, written after the item, shot and interface parts. The
// motions go out in several groups because other fields stand between them in the record.
void write_weapon_own(u_archive& out, const weapon_record_fields& fields)
{
    for (u32 i = 0; i < 13; ++i)
        out.w_bool(0, attach_keys[i], "bool", fields.attach[i]);
    for (u32 i = 0; i < 12; ++i)
        w_text(out, point_keys[i], nth(fields.attach_points, i));
    // The section's fields go to the section's own archive, not to out, and are left out when no
    // section is handed back. The two holder modifiers are constants; zoom and texture come from
    // the record.
    if (auto scope = out.do_w_section(0, "ad_scope_params", "section")) {
        scope->w_fp32(0, "holder_range_modifier", "fp32", 1.5f);
        scope->w_fp32(0, "holder_fov_modifier", "fp32", 0.5f);
        scope->w_fp32(0, "scope_zoom_factor", "fp32", fields.scope_zoom);
        scope->w_str(0, "scope_texture", "texture, str_shared", text(fields.scope_texture));
    }
    write_motions(out, fields, {"anim_aim_in", "anim_aim_out"});
    const std::pair<const char*, u32> types[] = {{"snd_ignore_ai_type", 7}, {"snd_fly_by_camera_type", 8},
                                                 {"deferred_action_interval", 250}, {"weapon_replace_interval", 400}};
    for (const auto& [key, value] : types)
        out.w_u32(0, key, "u32", value);
    // "anim_idle" is written by itself because "seq_idle" has to follow it directly, before the
    // remaining motions.
    write_motions(out, fields, {"anim_idle"});
    w_text(out, "seq_idle", fields.seq_idle);
    write_motions(out, fields,
                  {"anim_idle_aim", "anim_draw", "anim_holster", "anim_holster_lh", "anim_flame_in", "anim_flame_idle",
                   "anim_flame_out", "anim_gasmask_clear", "anim_lh2_fp", "anim_fast", "anim_special",
                   "anim_idle_friend", "anim_idle_friend_run", "anim_fast_drop"});
    out.w_u32(0, "delay_friend_on", "u32", 2000);
    out.w_u32(0, "delay_friend_off", "u32", 300);
    out.w_u16(0, "item_priority", "u16", fields.item_priority);
    write_motions(out, fields, {"anim_idle_long_prefix"});
    out.w_fp32(0, "time_before_long_idle", "fp32", fields.time_before_long_idle);
    // Each value is the key with "_tag" added, for example "prepare_hud" gives "prepare_hud_tag".
    // weapon_state_motions places tags with these names in the idle, lighter and shield motions,
    // so a change of the suffix has to be made in both places.
    for (const char* key :
         {"prepare_hud", "prepare_hud_drop", "action_hud_drop", "action_hud_deactivate", "special_on", "special_off"})
        w_text(out, key, std::string(key) + "_tag");
    out.w_bool(0, "can_lh_fire", "bool", true);
    out.w_u32(0, "cost", "u32", fields.cost);
    out.w_u32(0, "shell_snd_delay", "u32", 120);
    // All twelve cells, three rows of four, are filled from the record before the pose is written,
    // so nothing is left uninitialised.
    matrix_43T pose;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            pose.m[r][c] = fields.trade_offset[r][c];
    out.w_pose_43T(0, "trade_offset", "pose, matrix_43T", pose);
    w_text(out, "trade_camera_track", fields.trade_camera_track, "camera_track, str_shared");
}

// Uses the same "ad_" keys as write_weapon_own, but with the flags of the view model. A full
// weapon record therefore holds these keys twice, and a key alone does not tell which half a field
// belongs to.
void write_hud_part(u_archive& out, const weapon_record_fields& fields)
{
    for (u32 i = 0; i < 13; ++i)
        out.w_bool(0, attach_keys[i], "bool", fields.hud_attach[i]);
    // write_shooting_part writes "fire_bone" and "shell_bone" too, as plain strings from the shot;
    // these come from the hud fields and carry the label "locator_id".
    w_text(out, "fire_bone", fields.hud_fire_bone, "locator_id");
    w_text(out, "shell_bone", fields.hud_shell_bone, "locator_id");
    for (u32 i = 0; i < 12; ++i)
        w_text(out, hud_part_keys[i], nth(fields.hud_parts, i), "locator_id");
}

} // namespace

// Joins the recoil axes, particles, light, dispersion and bullet values with the shell fields. The
// axes are stored left, up, right, down, so shot.axes[1] is the upward one.
void write_shooting_part(u_archive& out, const weapon_shot_fields& shot)
{
    if (auto section = out.do_w_section(0, "axis_disp", "section")) {
        const char* keys[4] = {"left_axis", "up_axis", "right_axis", "down_axis"};
        for (int i = 0; i < 4; ++i)
            section->w_fp32(0, keys[i], "fp32", shot.axes[i]);
    }
    write_particles(out, shot);
    write_light(out, shot);
    write_weapon_shots(out, shot);
    out.w_fp32(0, "min_radius", "fp32", 0);
    out.w_fp32(0, "max_radius", "fp32", 0);
    w_text(out, "fire_bone", shot.fire_bone);
    w_text(out, "shell_bone", shot.shell_bone);
    out.w_vec3f(0, "light_point", "vec3f", {0, 0, 0});
    w_text(out, "shell_particles", shot.shell_particles, "particles, str_shared");
    out.w_fp32(0, "shell_occlusion_distance", "fp32", shot.shell_occlusion_distance);
    out.w_bool(0, "shell_drop", "bool", shot.shell_drop);
    out.w_fp32(0, "noobtube_rpm", "fp32", shot.noobtube_rpm);
    out.w_fp32(0, "noobgun_rpm", "fp32", shot.noobgun_rpm);
    out.w_bool(0, "one_shot_weapon", "bool", shot.one_shot_weapon);
}

// The leading item block that weapons, ammunition and attachments share through
// write_item_object_part; a change here alters all three kinds of record.
void write_item_fields(u_archive& out, const item_part_fields& fields)
{
    out.w_u32(0, "slot", "u32", fields.slot);
    out.w_u8(0, "priority", "u8", fields.priority);
    out.w_fp32(0, "control_inertion_factor", "fp32", fields.control_inertion_factor);
    out.w_fp32(0, "speed_coef", "fp32", fields.speed_coef);
    out.w_fp32(0, "sens_coef", "fp32", fields.sens_coef);
    out.w_u32(0, "sprint2run_time", "u32", fields.sprint2run_time);
    out.w_u32(0, "run2sprint_time", "u32", fields.run2sprint_time);
    // What the reader keeps whatever is stored: the fixed pair.
    out.w_fp32(0, "convergence", "fp32", std::bit_cast<float>(0x3E3A8508u));
    // The two convergence values are given as bit patterns so that the stored floats match
    // exactly, without depending on how a decimal literal is rounded.
    out.w_fp32(0, "aimed_convergence", "fp32", std::bit_cast<float>(0x3D5646A6u));
    out.w_u8(0, "flags", "u8", fields.flags);
    out.w_u32(0, "slot_max_num", "u32", fields.slot_max_num);
    out.w_u32(0, "animation_slot", "u32", fields.animation_slot);
    out.w_u32(0, "keepsakes_count", "u32", fields.keepsakes_count);
    w_text(out, "attach_hud_loc", fields.attach_hud_loc);
    w_text(out, "active_holder_attp", fields.active_holder_attp);
    w_text(out, "holder_attp", fields.holder_attp);
    w_text(out, "holder_attp1", fields.holder_attp1);
    w_text(out, "holder_attp2", fields.holder_attp2);
    w_text(out, "active_item_attp", fields.active_item_attp);
    w_text(out, "item_attp", fields.item_attp);
}

// The item's part of an entity's level data. It is normally reached through put_item_level_part,
// which sets it behind whatever head the entity already has.
void write_item_level_part(u_archive& out, const item_level_fields& fields)
{
    out.w_u8(0, "item_place", "u8", fields.item_place);
    out.w_bool8_bits(0, "flags0", "bool8", fields.flags0);
    out.w_u16(0, "trade_weight", "u16", fields.trade_weight);
    const char* fp_names[6] = {"p1_fp32", "p2_fp32", "p3_fp32", "p4_fp32", "p5_fp32", "p6_fp32"};
    // The six floats all go out before the six integers, so p1_fp32 is followed by p2_fp32 and not
    // by p1_u32.
    for (u32 i = 0; i < 6; ++i)
        out.w_fp32(0, fp_names[i], "fp32", fields.p_fp32[i]);
    const char* u_names[6] = {"p1_u32", "p2_u32", "p3_u32", "p4_u32", "p5_u32", "p6_u32"};
    for (u32 i = 0; i < 6; ++i)
        out.w_u32(0, u_names[i], "u32", fields.p_u32[i]);
    out.w_u32(0, "bp_flags_c", "u32", fields.bp_flags_c);
    out.w_u8(0, "ui_force_slot_id", "u8", fields.ui_force_slot_id);
}

// Extends the entity's head instead of replacing it. Any head of the caller's own must be set
// before this call, since a later assignment to kind_head would drop the item part, and a second
// call would write the part twice.
void put_item_level_part(entity_fields& fields, const item_level_fields& item)
{
    // The earlier head is copied into the closure, because fields.kind_head itself is overwritten
    // by this very assignment. The item is copied as well, since the closure runs after the
    // caller's argument is gone. An entity without a head skips the first call.
    fields.kind_head = [head = fields.kind_head, item](u_archive& out) {
        if (head)
            head(out);
        write_item_level_part(out, item);
    };
}

// The common body of every item record here: item, object and entity blocks, then the fields of
// taking and using the item. The entity block is written from default values.
void write_item_object_part(u_archive& out, const item_part_fields& item, const static_params_fields& object)
{
    write_item_fields(out, item);
    write_object_fields(out, object);
    write_entity_fields(out, {});
    w_text(out, "hr_class", item.hr_class);
    w_text(out, "using_action", item.using_action);
    w_text(out, "using_action_replace", item.using_action_replace);
    out.w_fp32(0, "take_impulse", "fp32", item.take_impulse);
    w_text(out, "take_sound", item.take_sound);
    out.w_bool(0, "can_be_taken_as_child", "bool", item.can_be_taken_as_child);
    // The section is opened even when there is no icon, so the record then holds an empty "icon"
    // section; icon_fields only decides whether it is filled.
    if (auto section = out.do_w_section(0, "icon", "section"))
        if (item.icon_fields)
            write_ui_item_record(*section, item.icon);
    out.w_vec2f(0, "font_pos", "vec2f", {item.font_pos[0], item.font_pos[1]});
}

void write_ui_entity(u_archive& out, const ui_entity_record& r)
{
    out.w_u32(0, "id", "u32", r.id);
    out.w_vec2f(0, "font_pos", "vec2f", {r.font_pos[0], r.font_pos[1]});
    out.w_str(0, "description", "choose", text(r.description));
    out.w_str(0, "long_description", "choose", text(r.long_description));
    out.w_fp32(0, "base_scale", "fp32", r.base_scale);
    out.w_vec2f(0, "base_offset", "vec2f", {r.base_offset[0], r.base_offset[1]});
}

// Everything of a weapon that comes before its HUD half. It stays separate from
// write_weapon_hud_part because firearm_static_record has to put the firearm's and the class's own
// parts between the two.
void write_weapon_part(u_archive& out, const weapon_record_fields& fields)
{
    write_item_object_part(out, fields.item,
                           {.caption = fields.caption, .collideable = true, .usage_distance = fields.usage_distance});
    write_shooting_part(out, fields.shot);
    w_text(out, "hud_model", fields.hud_model, "ref_model");
    write_hud_time_motions(out, fields.hud_motions);
    out.w_bool(0, "disable_hud_anim", "bool", fields.disable_hud_anim);
    write_ui_entity(out, fields.ui);
    write_weapon_own(out, fields);
}

void write_weapon_hud_part(u_archive& out, const weapon_record_fields& fields)
{
    write_hud_part(out, fields);
}

// A plain weapon's record: version, weapon part, HUD part. A firearm needs firearm_static_record
// instead, which adds more between the same two parts.
bytes weapon_static_record(const weapon_record_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", fields.version);
        write_weapon_part(out, fields);
        write_weapon_hud_part(out, fields);
    });
}

// ---- cartridges and ammunition --------------------------------------------------------------

void write_cartridge(u_archive& out, const cartridge_fields& fields)
{
    out.w_fp32(0, "k_power", "fp32", fields.k_power);
    // These eight factors are 0.5 for every cartridge; only k_power before them and k_pierce after
    // them can be chosen by the caller.
    for (const char* key : {"k_impulse", "k_power_falloff", "k_impulse_falloff", "k_speed", "k_head_coef",
                            "k_fire_distance_min", "k_fire_distance_max", "k_fire_distance"})
        out.w_fp32(0, key, "fp32", 0.5f);
    out.w_fp32(0, "k_pierce", "fp32", fields.k_pierce);
    // Halves what the weapon asks for: the demo weapon's tracer distance of 10 becomes the 5 m
    // described at demo_weapon_record, and its length scale of 8 becomes 4.
    for (const char* key : {"k_tracer_scale_xy", "k_tracer_scale_z", "k_tracer_min_dist"})
        out.w_fp32(0, key, "fp32", 0.5f);
    w_text(out, "k_material", fields.k_material);
    out.w_bool(0, "k_shoot_through", "bool", fields.k_shoot_through);
    out.w_fp32(0, "blast_radius_min", "fp32", 1);
    out.w_fp32(0, "blast_radius_max", "fp32", 2);
    out.w_fp32(0, "blast_hit_min", "fp32", fields.blast_hit_min);
    out.w_fp32(0, "blast_hit_max", "fp32", fields.blast_hit_max);
    out.w_fp32(0, "blast_up_throw_factor", "fp32", 0.25f);
    out.w_fp32(0, "blast_hit_impulse_factor", "fp32", 0.75f);
    out.w_u8(0, "blast_hit_type", "u8", 3);
    out.w_u8(0, "blast_raycast_type", "u8", 1);
    w_text(out, "tracer_mesh", fields.tracer_mesh, "ref_model");
    w_text(out, "tracer_mesh_hud", fields.tracer_mesh_hud, "ref_model");
    w_text(out, "bullet_particles", fields.bullet_particles, "particles, str_shared");
    w_text(out, "impact_particles", "", "particles, str_shared");
    w_text(out, "trail_mesh", fields.trail_mesh, "ref_model");
    out.w_u32(0, "trail_time", "u32", 200);
    out.w_vec2f(0, "trail_beg_scale_xy", "vec2f", {1, 2});
    out.w_vec2f(0, "trail_end_scale_xy", "vec2f", {3, 4});
    out.w_fp32(0, "wm_size", "fp32", 0.1f);
    out.w_fp32(0, "k_monster_coef", "fp32", 1.5f);
    w_text(out, "ammo_material", fields.ammo_material);
    // flags0 is written as raw bits, so callers combine masks themselves; the demo money, for
    // example, passes 0x10 for bit 4.
    out.w_bool8_bits(0, "flags0", "bool8", fields.flags0);
    out.w_fp32(0, "k_disp", "fp32", 1);
    out.w_s32(0, "buck_shot", "s32", fields.buck_shot);
    out.w_u32(0, "type", "u32", fields.type);
}

// Sets both the multiplier k_pierce and the flag k_shoot_through, which are separate fields of the
// record; setting one does not imply the other.
cartridge_fields shoot_through_cartridge()
{
    return {.k_material = "metal", .ammo_material = "metal", .k_pierce = 1, .k_shoot_through = true};
}

// Differs from shoot_through_cartridge in giving a blast from 10 to 50 and flag 0x02, while
// piercing and shooting through keep their defaults.
cartridge_fields explosive_cartridge()
{
    return {.k_material = "metal", .ammo_material = "metal", .blast_hit_min = 10, .blast_hit_max = 50, .flags0 = 0x02};
}

namespace {


} // namespace

// A shorthand for items that need only a caption, a slot and a use action. Everything else of the
// item keeps its default, and the object is marked collideable.
void write_item_part(u_archive& out, const std::string& caption, u32 slot, const std::string& using_action)
{
    write_item_object_part(out, {.slot = slot, .using_action = using_action}, {.caption = caption, .collideable = true});
}

bytes ammo_static_record(const ammo_record_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", fields.version);
        // Every ammunition record goes into slot 22. Attachments use 255 in the same field.
        write_item_part(out, fields.caption, 22, fields.using_action);
        write_ui_entity(out, fields.ui);
        write_cartridge(out, fields.cartridge);
        // box_size belongs to the kind of ammunition, whereas the rounds in one particular box are
        // the level data's box_value, written by ammo_entity.
        out.w_s32(0, "box_size", "s32", fields.box_size);
        out.w_bool(0, "balanced", "bool", fields.balanced);
        out.w_u32(0, "cost", "u32", fields.cost);
        out.w_u16(0, "magazine", "u16", fields.magazine);
        out.w_u32(0, "cost_sell", "u32", fields.cost_sell);
        out.w_u16(0, "magazine_sell", "u16", fields.magazine_sell);
        out.w_u16(0, "weight", "u16", fields.weight);
    });
}

// Builds a box of ammunition for a level. static_id picks the ammunition record it refers to, so
// it has to equal the id under which that record is stored; the demo money entity and its chunk
// both use demo_money_static_id.
entity_fields ammo_entity(u16 id, const std::string& name, const float (&position)[3], const ammo_level_fields& level,
                          u32 static_id)
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, "AMMO");
    fields.spawn.static_id = static_id;
    // Only flags0 of the box reaches the item's level part; the other item values stay at their
    // defaults.
    put_item_level_part(fields, {.flags0 = level.flags0});
    // The level values are captured by copy, because the closure is called when the entity is
    // serialised, long after this function has returned.
    fields.kind_data = [level](u_archive& out) {
        out.w_u16(0, "box_min", "u16", level.box_min);
        out.w_u16(0, "box_max", "u16", level.box_max);
        out.w_u16(0, "box_value", "u16", level.box_value);
    };
    return fields;
}

// ---- firearms ---------------------------------------------------------------------------------

// ---- weapon attachments ---------------------------------------------------------------------

namespace {

// The rule used for announced counts: with three elements, -1 gives 3 and 5 gives 5. It lets a
// record announce another length than the list has.
u32 claimed(s64 count, size_t size) { return count < 0 ? u32(size) : u32(count); }

// Writes a list as an array of records named by "rec_%04d". The count is announced separately from
// the list so that callers can pass a claimed one. The array object ends with this function, so it
// is closed before the caller writes its next field.
template <class List, class Write>
void write_records(u_archive& out, const char* name, const List& list, u32 count, Write write)
{
    // Only the announcement uses count; the loop goes by the list and passes over elements for
    // which no record is handed out.
    auto records = out.w_array(0, name, "rec_%04d", count);
    for (const auto& element : list)
        if (auto* record = records->next(); *record)
            write(**record, element);
}

// Written once per weapon state as the element writer for "weapon_motions". Its inner "anim" array
// always announces its true length, unlike the outer one, which can carry a claimed count.
void write_attachment_state(u_archive& out, const attachment_state_fields& state)
{
    w_text(out, "weapon_state", state.weapon_state);
    write_records(out, "anim", state.anim, u32(state.anim.size()), [](u_archive& record, const auto& variant) {
        w_text(record, "animation", variant.animation);
        w_text(record, "track", variant.track, "camera_track, str_shared");
        record.w_u32(0, "id", "u32", variant.id);
    });
}

// One modifier: what an attachment changes on one particular weapon. An attachment that fits
// several weapons has one such record for each, told apart by weapon_sdata_key.
void write_attachment_firearm(u_archive& out, const attachment_firearm_fields& firearm)
{
    w_text(out, "weapon_sdata_key", firearm.weapon_sdata_key);
    // The section takes its name from the data: the key's text written just above is also the
    // section's key. The demo scope's modifier thus has a section named by demo_ak74_key with the
    // visual inside.
    if (auto section = out.do_w_section(0, firearm.weapon_sdata_key.c_str(), "section"))
        w_text(*section, "hud_visual", firearm.hud_visual, "ref_model");
    // The only array in this function whose announced length can differ from the list; the ones
    // below announce their real size.
    write_records(out, "weapon_motions", firearm.weapon_motions,
                  claimed(firearm.claimed_motions, firearm.weapon_motions.size()), write_attachment_state);
    write_records(out, "default_anim", firearm.default_anim, u32(firearm.default_anim.size()),
                  [](u_archive& record, const attachment_turn_fields& turn) {
                      w_text(record, "hturn_name", turn.hturn_name);
                      w_text(record, "hturn_aim_name", turn.hturn_aim_name);
                      w_text(record, "hturn_lh_name", turn.hturn_lh_name);
                      record.w_u32(0, "id", "u32", turn.id);
                  });
    const char* sound_keys[10] = {"snd_shot", "snd_shot_golden", "snd_draw",     "snd_holster",   "snd_reload",
                                  "snd_deafening", "snd_echo",   "snd_dbl_echo", "snd_doubletap", "snd_charging"};
    for (u32 i = 0; i < 10; ++i)
        w_text(out, sound_keys[i], nth(firearm.sounds, i), "sound");
    out.w_u32(0, "snd_shoot_ai_type", "u32", firearm.snd_shoot_ai_type);
    out.w_fp32(0, "aim_track_accrue", "fp32", firearm.aim_track_accrue);
    out.w_fp32(0, "aim_track_falloff", "fp32", firearm.aim_track_falloff);
    const char* tuning_keys[9] = {"pressure_shot_drop", "pressure_overpump_drop", "pressure_rotation_drop",
                                  "track_barrel_spin_modifier", "track_barrel_spin_max", "spin_sens", "speed_turn",
                                  "heating_speed", "after_shot_increase"};
    // Entries are addressed by position, so the order must match what callers index:
    // demo_scope_record sets tuning[6], which is "speed_turn" here.
    for (u32 i = 0; i < 9; ++i)
        out.w_fp32(0, tuning_keys[i], "fp32", firearm.tuning[i]);
    w_text(out, "steam_particles", firearm.steam_particles, "particles, str_shared");
    if (auto section = out.do_w_section(0, "doubletap_particles", "section"))
        write_particles(*section, firearm.doubletap_particles);
    out.w_bool(0, "need_doubletap_particles", "bool", firearm.need_doubletap_particles);
    // Widens the stored 4 by 3 values to a full matrix. The first three rows get 0 in the last
    // column and the fourth gets 1, which makes hud[3] the translation row. demo_scope_record
    // copies its offset into exactly that row.
    const auto& h = firearm.hud;
    const _matrix pose = {{h[0][0], h[0][1], h[0][2], 0},
                          {h[1][0], h[1][1], h[1][2], 0},
                          {h[2][0], h[2][1], h[2][2], 0},
                          {h[3][0], h[3][1], h[3][2], 1}};
    out.w_pose(0, "hud", "pose, matrix", pose);
    out.w_bool(0, "need_offset", "bool", firearm.need_offset);
    out.w_bool(0, "need_echo", "bool", firearm.need_echo);
    out.w_bool(0, "can_long_idle", "bool", firearm.can_long_idle);
    const char* idle_keys[6] = {"jump_idle", "long_idle", "friend_idle", "friend_idle_run", "lock_shoot",
                                "lock_aim_shoot"};
    for (u32 i = 0; i < 6; ++i)
        w_text(out, idle_keys[i], nth(firearm.idle_motions, i));
    w_text(out, "lock_shoot_track", firearm.lock_shoot_track, "camera_track, str_shared");
    w_text(out, "lock_aim_shoot_track", firearm.lock_aim_shoot_track, "camera_track, str_shared");
    // Here each hand entry is a pair of id and motion names; an empty list still writes the array,
    // with a count of zero.
    write_records(out, "left_hand_stuff", firearm.left_hand, u32(firearm.left_hand.size()),
                  [](u_archive& record, const std::pair<u32, std::string>& hand) {
                      record.w_u32(0, "id", "u32", hand.first);
                      w_text(record, "motions", hand.second);
                  });
}

} // namespace

// The part every attachment record shares. Launcher, shotgun and laser add-ons write it first and
// then append their own blocks, so a field added here moves all of those blocks back.
void write_attachment_part(u_archive& out, const attachment_record_fields& fields)
{
    // Attachments use slot 255 and pass on only their locator; other item values are defaults. The
    // locator is meant to be one of the weapon's points, such as "pt_scope" from
    // weapon_world_points.
    write_item_object_part(out, {.slot = 255, .attach_hud_loc = fields.attach_hud_loc},
                           {.caption = fields.caption, .collideable = true});
    w_text(out, "hud_model", fields.hud_model, "ref_model");
    write_hud_time_motions(out, {});
    out.w_bool(0, "disable_hud_anim", "bool", false);
    write_ui_entity(out, fields.ui);
    if (auto section = out.do_w_section(0, "weapon_item_id", "section")) {
        section->w_u8(0, "priority", "u8", fields.priority);
        // The kinds are copied into the engine's vector type, because w_u16_array takes that
        // container. The section's "priority" is the attachment's own and separate from the item's
        // "priority" written earlier.
        u_vector<u16> kinds;
        for (u16 kind : fields.kinds)
            (void)kinds.push_back(kind);
        section->w_u16_array(0, "id", "u16_array", kinds);
    }
    // The record has a full shot block, but an attachment gives no shot values here, so a default
    // shot fills particles, light and bullet fields. The modifiers that follow carry what is
    // specific to a weapon.
    const weapon_shot_fields shot;
    write_particles(out, shot);
    write_light(out, shot);
    write_weapon_shots(out, shot);
    write_records(out, "modifiers", fields.modifiers, claimed(fields.claimed_modifiers, fields.modifiers.size()),
                  write_attachment_firearm);
    const char* weight_keys[6] = {"track_shot_weight", "track_shot_weight_surv", "shot_weight",
                                  "shot_weight_surv",  "aim_shot_weight",        "aim_shot_weight_surv"};
    for (u32 i = 0; i < 6; ++i)
        out.w_fp32(0, weight_keys[i], "fp32", fields.shot_weights[i]);
    out.w_u32(0, "magazine_size", "u32", fields.magazine_size);
    out.w_u8(0, "max_bullets_in_burrel", "u8", fields.max_bullets_in_burrel);
    const char* flag_keys[6] = {"update_bones", "not_for_sale", "default_color", "engine_mode", "need_update_ssss",
                                "need_lock_shoot"};
    // fields.flags is positional: index 0 is "update_bones" and index 5 is "need_lock_shoot".
    for (u32 i = 0; i < 6; ++i)
        out.w_bool(0, flag_keys[i], "bool", fields.flags[i]);
    w_text(out, "anim_mainspring_pos", fields.anim_mainspring_pos, "animation_str");
    out.w_fp32(0, "aim_track_accrue", "fp32", fields.aim_track_accrue);
    out.w_fp32(0, "aim_track_falloff", "fp32", fields.aim_track_falloff);
}

bytes attachment_static_record(const attachment_record_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", fields.version);
        write_attachment_part(out, fields);
    });
}

// The under-barrel shotgun's own block, used at the end of an add-on's record and inside the
// "shotgun" sections of a WEAPON_SHOTGUN record.
void write_shotgun_block(u_archive& out, const shotgun_fields& fields, u16 version)
{
    // The form of the ammunition reference depends on the version: from 27 on it is the numeric
    // key, up to 26 the name. A record at version 30 ignores ammo_name and one at 26 ignores
    // ammo_key, so callers must fill the one that fits.
    if (version > 26)
        out.w_u32(0, "noobe_ammo_sdata", "u32", fields.ammo_key);
    else
        out.w_str(0, "noobe_ammo_sdata", "stringz", text(fields.ammo_name));
    // The cartridge follows in a section under the same key as the reference above, so this key
    // occurs twice in the block with different kinds of content.
    if (auto section = out.do_w_section(0, "noobe_ammo_sdata", "section"))
        write_cartridge(*section, fields.cartridge);
}

namespace {

// An under-barrel add-on lying in a level: the item's level part, the
// entity's, then "noobe_ammo_loaded".
entity_fields underbarrel_entity(const char* class_name, u16 id, const std::string& name, const float (&position)[3],
                                 u32 loaded, u32 static_id)
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, class_name);
    fields.spawn.static_id = static_id;
    // The default item part becomes the entity's head, and the loaded ammunition below its kind
    // data, which keeps the two in their places without calling either now.
    put_item_level_part(fields, {});
    fields.kind_data = [loaded](u_archive& out) { out.w_u32(0, "noobe_ammo_loaded", "u32", loaded); };
    return fields;
}

} // namespace

// Differs from noobetube_entity only in the class name handed on; both share the level layout
// built by underbarrel_entity.
entity_fields noobegun_entity(u16 id, const std::string& name, const float (&position)[3], u32 loaded, u32 static_id)
{
    return underbarrel_entity("WEAPON_ITEM_NOOBEGUN", id, name, position, loaded, static_id);
}

// The launcher's own block, placed at the end of a launcher add-on's record or in the "launcher"
// section of WEAPON_MEDVED. In the second case only grenades and cartridge are passed, so speed
// and delays take the defaults of launcher_fields.
void write_launcher_block(u_archive& out, const launcher_fields& fields, u16 version)
{
    out.w_fp32(0, "throw_speed", "fp32", fields.throw_speed);
    out.w_u32(0, "explosion_delay", "u32", fields.explosion_delay);
    out.w_bool(0, "auto_switch_ammo", "bool", fields.auto_switch_ammo);
    // The same version limit as in write_shotgun_block, here for a whole list: above 26 the
    // grenade keys are written as an array of identifiers, otherwise the names as an array of
    // strings. The list for the other form is ignored.
    if (version > 26) {
        u_vector16<u_identifier_typed<4>> keys;
        for (u32 key : fields.grenade_keys)
            (void)keys.push_back(u_identifier_typed<4>(key));
        out.w_sdata_key_array(0, "noobe_ammo_sdata_arr", "sdata_key_array", keys);
    } else {
        u_vector16<str_shared> names;
        for (const std::string& name : fields.grenade_names)
            (void)names.push_back(text(name));
        out.do_w_str_array(0, "noobe_ammo_sdata_arr", "str_array16", names);
    }
    // One cartridge is written for the whole launcher, however many grenade kinds the array above
    // lists.
    if (auto section = out.do_w_section(0, "noobe_ammo_sdata", "section"))
        write_cartridge(*section, fields.cartridge);
    out.w_u32(0, "collision_exp_delay", "u32", fields.collision_exp_delay);
}

// The attachment's version heads the record and also selects the key form in the launcher block,
// so both halves follow a single version.
bytes launcher_item_static_record(const attachment_record_fields& attachment, const launcher_fields& launcher,
                                  u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", attachment.version);
        write_attachment_part(out, attachment);
        write_launcher_block(out, launcher, attachment.version);
    });
}

void write_launcher_active_part(u_archive& out, const launcher_active_fields& fields)
{
    out.w_bool(0, "_fired_dynamite", "bool", fields.fired_dynamite);
    out.w_u8(0, "_ammo_type", "u8", fields.ammo_type);
}

entity_fields noobetube_entity(u16 id, const std::string& name, const float (&position)[3], u32 loaded, u32 static_id)
{
    return underbarrel_entity("WEAPON_ITEM_NOOBETUBE", id, name, position, loaded, static_id);
}

// Same construction as the launcher add-on's record, with the shotgun block at the end; the
// version passed on decides between ammunition key and name.
bytes shotgun_item_static_record(const attachment_record_fields& attachment, const shotgun_fields& shotgun, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", attachment.version);
        write_attachment_part(out, attachment);
        write_shotgun_block(out, shotgun, attachment.version);
    });
}

// The laser as drawn in the player's view. laser_static_record appends it to a full attachment
// record, and laser_hud_record writes it alone, so it must not rely on anything written before it.
void write_laser_hud_part(u_archive& out, const laser_hud_fields& fields)
{
    // One offset pair per weapon the laser can sit on. The announced length follows the claimed
    // count, like the motions of an attachment's modifier.
    write_records(out, "light_pos", fields.light_pos, claimed(fields.claimed_positions, fields.light_pos.size()),
                  [](u_archive& record, const laser_position_fields& position) {
                      // The weapon is named by its numeric static-data id, not by text as in
                      // write_attachment_firearm. The demo laser uses 0, the id under which the
                      // demo abzac's record is stored.
                      record.w_u32(0, "weapon_sdata_key", "u32", position.weapon_sdata_key);
                      const float* o = position.offset;
                      const float* a = position.aim_offset;
                      record.w_vec3f(0, "laser_light_offset", "vec3f", {o[0], o[1], o[2]});
                      record.w_vec3f(0, "laser_light_aim_offset", "vec3f", {a[0], a[1], a[2]});
                  });
    out.w_bool(0, "spot", "bool", fields.spot);
    out.w_bool(0, "spot_far", "bool", fields.spot_far);
    out.w_fp32(0, "laser_light_radius", "fp32", fields.radius);
    out.w_fp32(0, "laser_light_brightness", "fp32", fields.brightness);
    out.w_fp32(0, "laser_light_angle", "fp32", fields.angle);
    out.w_u8(0, "laser_light_scurve", "u8", fields.scurve);
    const float* c = fields.color;
    out.w_color_vec4f(0, "laser_light_color", "color, vec4f", {c[0], c[1], c[2], c[3]});
    out.w_bool(0, "laser_light_shadow", "bool", fields.shadow);
    out.w_ang3f(0, "laser_light_angles", "ang3f", {fields.angles[0], fields.angles[1], fields.angles[2]});
    out.w_ang3f(0, "laser_light_aim_angles", "ang3f",
                {fields.aim_angles[0], fields.aim_angles[1], fields.aim_angles[2]});
    out.w_vec2f(0, "laser_light_size", "vec2f", {fields.size[0], fields.size[1]});
    w_text(out, "laser_light_proj_map", fields.proj_map, "texture, str_shared");
    out.w_fp32(0, "laser_light_far_radius", "fp32", fields.far_radius);
    out.w_fp32(0, "laser_light_far_brightness", "fp32", fields.far_brightness);
    out.w_fp32(0, "laser_light_far_angle", "fp32", fields.far_angle);
    out.w_vec2f(0, "laser_light_far_size", "vec2f", {fields.far_size[0], fields.far_size[1]});
    w_text(out, "laser_backlight_ray", fields.backlight_ray, "ref_model");
    out.w_fp32(0, "laser_backlight_range_cut", "fp32", fields.range_cut);
    out.w_fp32(0, "laser_backlight_inertion", "fp32", fields.inertion);
    out.w_fp32(0, "laser_backlight_dispersion", "fp32", fields.dispersion);
    out.w_fp32(0, "laser_backlight_dist_max", "fp32", fields.dist_max);
}

// The counterpart of write_laser_hud_part for the laser seen from outside; its keys start with
// "thrd_". Light and backlight are two separate groups with their own ranges, angles and colours.
void write_laser_world_part(u_archive& out, const laser_world_fields& fields)
{
    const float* c = fields.light_color;
    const float* b = fields.backlight_color;
    out.w_fp32(0, "thrd_light_range", "fp32", fields.light_range);
    out.w_fp32(0, "thrd_light_range_nearp", "fp32", fields.light_range_nearp);
    out.w_fp32(0, "thrd_light_angle", "fp32", fields.light_angle);
    out.w_fp32(0, "thrd_light_brightness", "fp32", fields.light_brightness);
    out.w_color_vec4f(0, "thrd_light_color", "color, vec4f", {c[0], c[1], c[2], c[3]});
    out.w_fp32(0, "thrd_backlight_range", "fp32", fields.backlight_range);
    out.w_fp32(0, "thrd_backlight_range_nearp", "fp32", fields.backlight_range_nearp);
    out.w_fp32(0, "thrd_backlight_angle", "fp32", fields.backlight_angle);
    out.w_fp32(0, "thrd_backlight_brightness", "fp32", fields.backlight_brightness);
    out.w_color_vec4f(0, "thrd_backlight_color", "color, vec4f", {b[0], b[1], b[2], b[3]});
    w_text(out, "thrd_backlight_ray", fields.backlight_ray, "ref_model");
    out.w_fp32(0, "thrd_backlight_range_cut", "fp32", fields.range_cut);
    out.w_fp32(0, "thrd_backlight_inertion", "fp32", fields.inertion);
    out.w_fp32(0, "thrd_backlight_dispersion", "fp32", fields.dispersion);
    out.w_fp32(0, "thrd_backlight_dist_max", "fp32", fields.dist_max);
    w_text(out, "thrd_laser_flares_name", fields.flares_name);
}

// World part before HUD part, the same order as in weapon records, where the HUD half comes last.
bytes laser_static_record(const attachment_record_fields& attachment, const laser_world_fields& world,
                          const laser_hud_fields& hud, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", attachment.version);
        write_attachment_part(out, attachment);
        write_laser_world_part(out, world);
        write_laser_hud_part(out, hud);
    });
}

// Holds only the view fields and no version, so its bytes are not interchangeable with those of
// laser_static_record.
bytes laser_hud_record(const laser_hud_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_laser_hud_part(out, fields); });
}

namespace {

// The same lookup as motion, but over the firearm's own list: the first match wins and an absent
// key gives an empty string. The flamethrower takes "anim_mainspring_up" from here.
std::string own_motion(const firearm_fields& fields, const char* key)
{
    for (const auto& [name, value] : fields.own_motions)
        if (name == key)
            return value;
    return {};
}

} // namespace

// Chooses the reference by version: at 27 and above the id is written and the name ignored, at 26
// and below the reverse. An id of 0 is a usable key in the newer form, and the demo weapons rely
// on that to point at ammunition record 0.
void write_data_key(u_archive& out, const char* key, u32 id, const std::string& name, u16 version)
{
    if (version > 26)
        out.w_u32(0, key, "u32", id);
    else
        w_text(out, key, name);
}

// What firearms add to the weapon part. Many fields are constants or empty strings, written all
// the same so that the record is complete. The version must be the one in the record's head,
// because it decides how "ammo_class" is stored.
void write_firearm_part(u_archive& out, const firearm_fields& fields, u16 version)
{
    for (const char* key : {"auto_reload", "need_clip_out", "auto_spawn_ammo"})
        out.w_bool(0, key, "bool", true);
    out.w_u32(0, "delay_soft_destroy", "u32", 5000);
    write_data_key(out, "ammo_class", fields.ammo_class, fields.ammo_class_name, version);
    // The cartridge is embedded next to the reference to its ammunition, so the two can disagree.
    // The demo records keep them in step by filling the cartridge from the same ammunition record
    // that the key names.
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        write_cartridge(*section, fields.cartridge);
    out.w_u8(0, "max_bullets_in_burrel", "u8", fields.max_bullets_in_burrel);
    out.w_u32(0, "snd_shoot_ai_type", "u32", 4);
    out.w_u32(0, "snd_reload_ai_type", "u32", 5);
    w_text(out, "snd_shoot_prefix", fields.snd_shoot, "sound");
    for (const char* key : {"snd_shoot_echo_prefix", "snd_shell_drop_prefix", "snd_show_prefix", "snd_hide_prefix",
                            "snd_empty_prefix", "snd_reload_prefix", "snd_net_reload_prefix", "snd_unload_prefix",
                            "snd_unload_money_prefix", "snd_fly_by_prefix", "snd_aim_in_prefix", "snd_aim_out_prefix",
                            "snd_deafening_prefix"})
        w_text(out, key, "", "sound");
    out.w_fp32(0, "track_shot_weight", "fp32", 0.5f);
    out.w_fp32(0, "track_shot_weight_surv", "fp32", 0.5f);
    w_text(out, "anim_reload", fields.anim_reload);
    // This field exists only if the weapon can hold a round in the barrel. With
    // max_bullets_in_burrel at 0 the record goes straight from "anim_reload" to "anim_shoot", and
    // a given anim_reload_empty is not written.
    if (fields.max_bullets_in_burrel != 0)
        w_text(out, "anim_reload_empty", fields.anim_reload_empty);
    w_text(out, "anim_shoot", fields.anim_shoot);
    w_text(out, "anim_gc_shoot", "");
    w_text(out, "anim_shoot_aim", fields.anim_shoot_aim);
    for (const char* key : {"anim_reload_short", "anim_short_reload_empty"})
        w_text(out, key, "");
    w_text(out, "anim_mainspring_pos", fields.anim_mainspring_pos, "animation_str");
    // One array made from two lists, so its length is their sum: two plain slots and two slots
    // with motions announce four records. A slot named in both lists gets two records.
    auto hands = out.w_array(0, "left_hand_stuff", "rec_%04d",
                             u32(fields.left_hand_slots.size() + fields.left_hand_motions.size()));
    // Captures the array by reference, so both loops below draw from one sequence of records.
    // Plain slots pass an empty text for their motions.
    const auto hand = [&hands](u32 slot, const std::string& motions) {
        if (auto* record = hands->next(); *record) {
            (*record)->w_u32(0, "id", "u32", slot);
            w_text(**record, "motions", motions);
        }
    };
    for (u32 slot : fields.left_hand_slots)
        hand(slot, "");
    for (const auto& [slot, motions] : fields.left_hand_motions)
        hand(slot, motions);
    // Ends the array before the next field is written. Without this it would stay open until the
    // function returns, while the fields after it are already going out.
    hands.reset();
    auto records = out.w_array(0, "weapon_items_spawner", "rec_%04d", u32(fields.spawner_keys.size()));
    // The keys are static-data ids of attachments; the demo AK names demo_scope_static_id here and
    // the demo abzac its laser's id.
    for (u32 key : fields.spawner_keys)
        if (auto* record = records->next(); *record)
            (*record)->w_u32(0, "att_sdata_key", "u32", key);
    // Closed by hand for the same reason as the hand records above: more fields of the firearm
    // follow.
    records.reset();
    out.w_u32(0, "mag_size", "u32", fields.mag_size);
    for (const char* key : {"start_mech_reload", "start_oboyma_reload"})
        w_text(out, key, "");
    w_text(out, "shells_reload", fields.shells_reload);
    w_text(out, "finish_reload", fields.finish_reload);
    w_text(out, "bolt", fields.bolt);
    for (const char* key : {"bolt_reload", "clip_in"})
        w_text(out, key, "");
    w_text(out, "clip_out", fields.clip_out);
    w_text(out, "mech_up", "");
    w_text(out, "hturn_name", fields.hturn_name);
    w_text(out, "hturn_aim_name", fields.hturn_aim_name);
    w_text(out, "hturn_lh_name", fields.hturn_lh_name);
    out.w_u32(0, "reload_special_interval", "u32", 400);
    out.w_u32(0, "activate_addon_interval", "u32", 600);
    for (const char* key : {"shot_weight", "shot_weight_surv", "aim_shot_weight", "aim_shot_weight_surv"})
        out.w_fp32(0, key, "fp32", 0.5f);
    w_text(out, "bone_part_clip", "", "part_id");
    w_text(out, "bone_patron_prefix", fields.bone_patron_prefix);
    w_text(out, "bone_optika", "", "bone_id");
    w_text(out, "bone_laser", "", "bone_id");
    // The text is written as it stands; nothing is formatted here. Only the bone pattern below
    // comes from the record.
    w_text(out, "s_anim_format", "%s_%d");
    w_text(out, "s_bone_format", fields.s_bone_format);
}

// The firearm's share of the HUD half. It follows write_weapon_hud_part and comes before the
// class's own HUD fields.
void write_firearm_hud_part(u_archive& out, const firearm_fields& fields)
{
    w_text(out, "aim_idle_camera_track", "", "camera_track, str_shared");
    w_text(out, "aim_idle_comp_camera_track", fields.aim_idle_comp_camera_track, "camera_track, str_shared");
    w_text(out, "aim_noobe_camera_track", "", "camera_track, str_shared");
    for (const char* key : {"aim_track_accrue", "aim_track_falloff", "noobe_aim_track_accrue", "noobe_aim_track_falloff"})
        out.w_fp32(0, key, "fp32", 2);
    w_text(out, "reload_camera_track", fields.reload_camera_track, "camera_track, str_shared");
    w_text(out, "reload_empty_camera_track", fields.reload_empty_camera_track, "camera_track, str_shared");
    w_text(out, "short_reload_camera_track", "", "camera_track, str_shared");
    for (const char* key : {"gasmask_clear_track", "gasmask_clear_track_lighter"})
        w_text(out, key, "", "camera_track, str_shared");
    out.w_bool(0, "rangefinder_available", "bool", true);
    out.w_vec2f(0, "rangefinder_position", "vec2f", {0.25f, 0.75f});
    out.w_u8(0, "rangefinder_h_alignment", "u8", 1);
    out.w_u8(0, "rangefinder_v_alignment", "u8", 2);
    out.w_fp32(0, "rangefinder_font_size", "fp32", 12);
    // font_color is four integers, unlike the laser and muzzle light colours, which are written as
    // float vectors.
    out.w_vec4i(0, "rangefinder_font_color", "vec4i",
                {fields.font_color[0], fields.font_color[1], fields.font_color[2], fields.font_color[3]});
    w_text(out, "rangefinder_font_name", "font_small");
    // With grenade_textures set, each key doubles as its file name, for example
    // "grenade\dynamite_texture"; otherwise all six are written empty.
    for (const char* key :
         {"dynamite_texture", "dynamite_bump", "sticky_texture", "sticky_bump", "flame_texture", "flame_bump"})
        w_text(out, key, fields.grenade_textures ? std::string("grenade\\") + key : std::string(), "texture, str_shared");
    w_text(out, "bone_clip", "", "bone_id");
    w_text(out, "fire_bone_launcher", "", "locator_id");
    w_text(out, "fire_bone_shotgun", "", "locator_id");
    w_text(out, "bone_patron_bomb", "", "bone_id");
    w_text(out, "anim_bolt_shoot", fields.anim_bolt_shoot, "animation_str");
    w_text(out, "anim_bolt_reload", "", "animation_str");
    w_text(out, "bone_part_bolt", "", "part_id");
}

std::vector<std::string> firearm_classes()
{
    // Each class listed here has its own branch in firearm_static_record. That function also
    // handles further classes by name or through predicates such as gatling_class, so the list is
    // not the full set it accepts.
    return {"WEAPON_HELLBREATH", "WEAPON_ABZAC",        "WEAPON_REVOLVER", "WEAPON_DUPLET",
            "WEAPON_UBOYNICHEG", "WEAPON_FLAMETHROWER", "WEAPON_MEDVED"};
}

// Builds a firearm's record in two halves: weapon, firearm and class parts first, then the HUD
// parts in the same sequence. The branches are independent tests rather than a chain, so one class
// can pass several. A class that matches none gets the common parts alone.
bytes firearm_static_record(const std::string& class_name, const weapon_record_fields& weapon,
                            const firearm_fields& firearm, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", weapon.version);
        write_weapon_part(out, weapon);
        write_firearm_part(out, firearm, weapon.version);
        if (pneumatic_class(class_name))
            write_pneumo_part(out, firearm.pneumo);
        if (gatling_class(class_name))
            write_gatling_part(out, firearm.gatling);
        if (class_name == "WEAPON_HELSING")
            write_helsing_part(out, firearm.helsing);
        // The class part writes the cartridge in a place of its own choosing, so it is given a
        // callback instead of the data. The callback's references are valid because it is used
        // within this call.
        if (class_name == "WEAPON_HELLBREATH")
            write_hellbreath_part(out, firearm.hellbreath, weapon.version,
                                  [&](u_archive& section) { write_cartridge(section, firearm.cartridge); });
        // Passes only the grenades and the firearm's cartridge; the other launcher values keep
        // their defaults. A second branch further down adds the class's remaining fields outside
        // the section.
        if (class_name == "WEAPON_MEDVED")
            if (auto section = out.do_w_section(0, "launcher", "section"))
                write_launcher_block(*section,
                                     {.grenade_keys = firearm.grenade_keys,
                                      .grenade_names = firearm.grenade_names,
                                      .cartridge = firearm.cartridge},
                                     weapon.version);
        // The block is written here and again in the HUD half, both times from firearm.shotgun, so
        // the two copies cannot drift apart.
        if (class_name == "WEAPON_SHOTGUN")
            if (auto section = out.do_w_section(0, "shotgun", "section"))
                write_shotgun_block(*section, firearm.shotgun, weapon.version);
        if (class_name == "WEAPON_REVOLVER")
            write_revolver_part(out, firearm.revolver);
        if (class_name == "WEAPON_ABZAC")
            write_abzac_part(out, firearm.abzac);
        if (class_name == "WEAPON_MEDVED")
            write_medved_part(out, firearm.medved);
        if (class_name == "WEAPON_DUPLET")
            write_duplet_part(out, firearm.duplet);
        if (class_name == "WEAPON_UBOYNICHEG")
            write_uboynicheg_part(out, firearm.uboynicheg);
        if (class_name == "WEAPON_FLAMETHROWER")
            write_flamethrower_part(out, firearm.flamethrower, firearm.flame_sdata_key,
                                    own_motion(firearm, "anim_mainspring_up"));
        // An ubludok class passes this test and the next one, and so gets the rifle part followed
        // by its own. Swapping the two branches would change the layout.
        if (rifle_5_45_class(class_name) || ubludok_class(class_name))
            write_rifle_part(out, class_name, firearm.rifle, weapon.version);
        if (ubludok_class(class_name))
            write_ubludok_part(out, firearm.ubludok);
        if (class_name == "WEAPON_ASHOT")
            write_ashot_part(out, firearm.rifle);
        // From here on come the HUD fields. Whatever a class adds to the world half must stand
        // above this line.
        write_weapon_hud_part(out, weapon);
        write_firearm_hud_part(out, firearm);
        // Called for every class, not only rifles: the class name is passed along so that the
        // choice is made inside.
        write_rifle_hud_part(out, class_name, firearm.rifle);
        if (pneumatic_class(class_name))
            write_pneumo_hud_part(out, firearm.pneumo_hud);
        if (gatling_class(class_name))
            write_gatling_hud_part(out, firearm.gatling);
        if (class_name == "WEAPON_FLAMETHROWER")
            write_flamethrower_hud_part(out, firearm.flamethrower);
        if (class_name == "WEAPON_HELLBREATH")
            write_hellbreath_hud_part(out, firearm.hellbreath);
        if (class_name == "WEAPON_SHOTGUN")
            if (auto section = out.do_w_section(0, "shotgun", "section"))
                write_shotgun_block(*section, firearm.shotgun, weapon.version);
        if (class_name == "WEAPON_REVOLVER")
            write_revolver_hud_part(out, firearm.revolver);
        if (class_name == "WEAPON_ABZAC")
            write_abzac_hud_part(out, firearm.abzac);
        if (ubludok_class(class_name))
            write_ubludok_hud_part(out, firearm.ubludok);
        if (class_name == "WEAPON_MEDVED")
            write_medved_hud_part(out, firearm.medved);
        if (class_name == "WEAPON_DUPLET")
            write_duplet_hud_part(out, firearm.duplet);
        if (class_name == "WEAPON_UBOYNICHEG")
            write_uboynicheg_hud_part(out, firearm.uboynicheg);
    });
}

// Unpacks the attachment mask into one flag per key. The mask 0x100 has bit 8 set and gives
// "ad_laser", 1 gives "ad_scope", and 1 << 16 gives "ad_noobgun".
void write_magazined_level_part(u_archive& out, const magazined_level_fields& fields)
{
    // Rows stand in the order of writing, which is not the order of the bits. Bits 14, 18, 19 and
    // 20 are absent because they apply to single classes and are written by firearm_entity.
    const std::pair<const char*, u32> keys[] = {
        {"ad_scope", 0},     {"ad_kalimator", 12}, {"ad_envg", 13},      {"ad_silencer", 1},
        {"ad_barrel", 2},    {"ad_barrel_2", 3},   {"ad_laser", 8},      {"ad_pivot", 6},
        {"ad_butt_1", 4},    {"ad_butt_2", 5},     {"ad_magazine_1", 10}, {"ad_magazine_2", 11},
        {"ad_noobtube", 15}, {"ad_noobgun", 16}};
    for (const auto& [key, bit] : keys)
        out.w_bool(0, key, "bool", ((fields.attaches >> bit) & 1) != 0);
    out.w_u8(0, "bullets_in_burrel", "u8", fields.bullets_in_burrel);
}

// Takes a plain weapon entity and extends it for one firearm class. The mask in magazined says
// which attachments the weapon has in the level, and static_id which record of its class describes
// it.
entity_fields firearm_entity(u16 id, const std::string& name, const std::string& class_name, const float (&position)[3],
                             u32 static_id, const magazined_level_fields& magazined, u8 flags0)
{
    const bool launcher = class_name == "WEAPON_MEDVED";
    const bool ubludok = ubludok_class(class_name), abzac = class_name == "WEAPON_ABZAC";
    // Ubludok classes count as rifles here, as they do in firearm_static_record.
    const bool rifle = rifle_5_45_class(class_name) || ubludok, padonag = class_name == "WEAPON_PADONAG";
    const bool ventil = ventil_class(class_name);
    const bool duplet = class_name == "WEAPON_DUPLET";
    // bp_flags_c is passed on for rifles only; any other class gets 0 even if magazined holds a
    // value. The visual is the demo model for every class.
    entity_fields fields = weapon_entity(id, name, "demo_weapon", position,
                                         {.flags0 = flags0, .bp_flags_c = rifle ? magazined.bp_flags_c : 0}, static_id);
    fields.entity.physics_flags = demo_firearm_physics_flags;
    // Replaces the class that weapon_entity gave the spawn data. It has to match the class id used
    // for the static-data chunk, or the static id would refer to another class's records.
    fields.spawn.class_id = class_id_of(class_name.c_str());
    // The weapon's own writer is copied into the closure before it is overwritten, and runs first.
    // The class tests are captured as plain flags, so the name is not compared again on each
    // write.
    fields.kind_data = [weapon = fields.kind_data, magazined, launcher, padonag, ubludok, abzac, ventil,
                        duplet](u_archive& out) {
        weapon(out);
        write_magazined_level_part(out, magazined);
        if (ubludok)
            write_ubludok_level_part(out, magazined.temperature, magazined.temperature_old,
                                     ((magazined.attaches >> 20) & 1) != 0);
        // The abzac has two extra flags in this order, bit 18 and then bit 14; the padonag shares
        // only the second.
        if (abzac) {
            out.w_bool(0, "ad_compens", "bool", ((magazined.attaches >> 18) & 1) != 0);
            out.w_bool(0, "ad_autofire", "bool", ((magazined.attaches >> 14) & 1) != 0);
        }
        if (padonag)
            out.w_bool(0, "ad_autofire", "bool", ((magazined.attaches >> 14) & 1) != 0);
        // Bit 19 of the mask goes out only for ventil classes; for others it is ignored here.
        if (ventil)
            out.w_bool(0, "ad_flashhider", "bool", ((magazined.attaches >> 19) & 1) != 0);
        // A launcher weapon's level data end with its section "launcher".
        if (launcher)
            if (auto section = out.do_w_section(0, "launcher", "section"))
                section->w_u32(0, "noobe_ammo_loaded", "u32", 0);
        // ---- the shotguns and the dynamite launcher ----
        if (duplet)
            write_duplet_level_part(out, magazined.attaches);
        // For WEAPON_MEDVED the flag comes after the "launcher" section is closed, so it belongs
        // to the entity's data and not to the section.
        if (launcher)
            out.w_bool(0, "line", "bool", magazined.medved_line);
    };
    return fields;
}

// Base for every weapon in a level. The head holds the model names and then the item part; the
// kind data holds the one field after that. firearm_entity extends the kind data further.
entity_fields weapon_entity(u16 id, const std::string& name, const std::string& visual, const float (&position)[3],
                            const weapon_level_fields& level, u32 static_id, const char* class_name)
{
    entity_fields fields = gameplay_entity(id, name, visual, position, {}, class_name);
    fields.spawn.static_id = static_id;
    // Has to be set before put_item_level_part, which keeps the head it finds and writes the item
    // part after it. In the other order this assignment would discard the item part.
    fields.kind_head = [level](u_archive& out) {
        w_text(out, "dlc_model_name", level.dlc_model_name);
        w_text(out, "dlc_hud_model_name", level.dlc_hud_model, "ref_model");
    };
    put_item_level_part(fields,
                        {.flags0 = level.flags0, .bp_flags_c = level.bp_flags_c, .ui_force_slot_id = level.ui_force_slot_id});
    fields.kind_data = [level](u_archive& out) { out.w_bool(0, "ignore_difficulty", "bool", level.ignore_difficulty); };
    return fields;
}

// The running state of a weapon, as opposed to its static record or its place in a level. The
// state blocks go from item to object, effect and entity.
void write_weapon_active_part(u_archive& out, const weapon_active_fields& fields)
{
    out.w_bool(0, "_was_aiming", "bool", fields.was_aiming);
    // A copy is changed because the flags are taken from the weapon's own field: whatever
    // fields.item.flags_active holds is overridden.
    item_active_fields item = fields.item;
    item.flags_active = fields.flags_active;
    write_item_active_part(out, item);
    write_object_state(out, fields.object);
    write_effect_state(out, fields.effect);
    write_entity_state(out, fields.entity);
    out.w_u8(0, "_wish_spatial_register", "u8", fields.wish_spatial_register);
}

// Can be used alone for a plain item. Of the numbered parameters only p1_fp32 and p2_u32 come from
// the fields; the rest are fixed.
void write_item_active_part(u_archive& out, const item_active_fields& fields)
{
    out.w_fp32(0, "_condition", "fp32", fields.condition);
    out.w_bool8_bits(0, "flags0", "bool8", fields.flags0);
    out.w_u8(0, "_item_place", "u8", fields.item_place);
    out.w_u32(0, "_just_cloned", "u32", fields.just_cloned);
    out.w_u8(0, "inv_slot", "u8", fields.inv_slot);
    out.w_fp32(0, "p1_fp32", "fp32", fields.p1_fp32);
    for (const char* name : {"p2_fp32", "p3_fp32", "p4_fp32", "p5_fp32"})
        out.w_fp32(0, name, "fp32", 0);
    out.w_u32(0, "p1_u32", "u32", 0);
    out.w_u32(0, "p2_u32", "u32", fields.p2_u32);
    // These four integers are filled with all bits set, while p1_u32 above is 0; the two kinds of
    // filler are not interchangeable.
    for (const char* name : {"p3_u32", "p4_u32", "p5_u32", "p6_u32"})
        out.w_u32(0, name, "u32", 0xFFFFFFFF);
    out.w_u32(0, "flags_active", "u32", fields.flags_active);
    out.w_vec3f(0, "vec3f_active", "vec3f", {0, 0, 0});
}

bytes weapon_active_data(const weapon_active_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_weapon_active_part(out, fields); });
}

bytes magazined_active_data(const magazined_active_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_magazined_active_part(out, fields); });
}

// Appends the pressure after the complete magazined part, launcher fields included when there are
// any.
bytes pneumo_active_data(const magazined_active_fields& fields, float pressure, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        write_magazined_active_part(out, fields);
        out.w_fp32(0, "_pressure", "fp32", pressure);
    });
}

// Builds on the weapon's state and adds ammunition and firing. Every variant that extends it, such
// as the pneumatic one, must write its fields afterwards.
void write_magazined_active_part(u_archive& out, const magazined_active_fields& fields)
{
    write_weapon_active_part(out, fields.weapon);
    // The item part within the weapon's state has already written a "flags0"; this is the
    // magazined weapon's own value under the same key.
    out.w_bool8_bits(0, "flags0", "bool8", fields.flags0);
    out.w_u16(0, "_ammo", "u16", fields.ammo);
    out.w_u8(0, "_bullets_in_burrel", "u8", fields.bullets_in_burrel);
    for (const auto& [key, v] : {std::pair{"_start_pos", fields.start_pos}, std::pair{"_start_dir", fields.start_dir},
                                 std::pair{"_start_right", fields.start_right}})
        out.w_vec3f(0, key, "vec3f", {v[0], v[1], v[2]});
    out.w_u32(0, "_ammo_loaded", "u32", fields.ammo_loaded);
    out.w_u32(0, "_buff_ammo_total", "u32", fields.buff_ammo_total);
    out.w_u32(0, "_queue_size", "u32", fields.queue_size);
    out.w_u32(0, "_shot_num", "u32", fields.shot_num);
    out.w_u32(0, "_unlim_ammo_real", "u32", fields.unlim_ammo_real);
    // Written only when a launcher state is given. Without one the two fields are missing
    // altogether, not written as zeros.
    if (fields.launcher)
        write_launcher_active_part(out, *fields.launcher);
}

// ---- models ----------------------------------------------------------------------------------

std::vector<std::string> weapon_world_points()
{
    // The order matches point_keys entry by entry: demo_weapon_record stores this list as
    // attach_points, so "ad_scope_bone" names "pt_scope". The same names become locators of the
    // world model's skeleton.
    return {"pt_scope",  "pt_silencer", "pt_barrel",   "pt_barrel_2",  "pt_butt",       "pt_pivot",
            "pt_bayonet", "pt_laser",   "pt_laser_2", "pt_magazine", "pt_magazine_2", "pt_kalimator"};
}

// The view model's counterpart, in the order of hud_part_keys. weapon_state_motions also takes its
// bone count from the length of this list.
std::vector<std::string> weapon_hud_parts()
{
    return {"hud_scope",  "hud_silencer", "hud_barrel",   "hud_barrel_2",  "hud_butt",       "hud_pivot",
            "hud_bayonet", "hud_laser",   "hud_laser_2", "hud_magazine", "hud_magazine_2", "hud_kalimator"};
}

namespace {

// "fire" has to stay first: weapon_skeleton makes it bone 1, the bone that weapon_model_files
// moves to the muzzle.
std::vector<std::string> with_fire_and_shell(const std::vector<std::string>& locators)
{
    std::vector<std::string> all = {"fire", "shell"};
    all.insert(all.end(), locators.begin(), locators.end());
    return all;
}

} // namespace

// Makes a root and one child bone per locator, so locator i hangs from bone i + 1. All these
// skeletons carry the same checksum, which meshes and motions repeat to match them.
skeleton_file weapon_skeleton(const std::vector<std::string>& locators)
{
    skeleton_file file;
    file.crc = weapon_skeleton_crc;
    file.bones = {{.name = "root", .parent = ""}};
    // Each locator hangs from a bone of its own, so that hiding one (its
    // bone) leaves the others shown.
    for (size_t i = 0; i < locators.size(); ++i) {
        skeleton_point bone{.name = "b_" + locators[i], .parent = "root"};
        // Spreads the bones along z, 0.1 apart, so that none coincide. With "fire" and "shell" in
        // front they stand at 0.1 and 0.2, and the first attachment point at 0.3.
        bone.t[2] = 0.1f * float(i + 1);
        file.bones.push_back(bone);
        file.locators.push_back({.name = locators[i], .parent = bone.name});
    }
    return file;
}

std::vector<render_model_file> demo_firearm_view_skins()
{
    // Half sizes reach both ways from the centre, so the three long boxes join end to end along z:
    // stock 0.30 to 0.42, body 0.42 to 0.62, barrel 0.62 to 0.82. Moving one of them opens a gap.
    struct part {
        float centre[3], half[3];
        const char* texture;
    };
    // Along the view (+z) from the lower right, the grip where the arms'
    // hand is (demo_arms_pose): the stock, the body with its grip and
    // magazine, the barrel (which ends at demo_firearm_view_muzzle).
    const part parts[] = {{{0.12f, -0.14f, 0.36f}, {0.011f, 0.022f, 0.06f}, "demo\\crate"},
                          {{0.12f, -0.125f, 0.52f}, {0.012f, 0.018f, 0.10f}, "demo\\ragdoll"},
                          {{0.12f, -0.155f, 0.47f}, {0.008f, 0.018f, 0.012f}, "demo\\ragdoll"},
                          {{0.12f, -0.16f, 0.56f}, {0.009f, 0.03f, 0.016f}, "demo\\ragdoll"},
                          {{0.12f, -0.12f, 0.72f}, {0.005f, 0.005f, 0.10f}, "demo\\ragdoll"}};
    std::vector<render_model_file> skins;
    for (const part& p : parts) {
        skins.push_back(stretched_skin_box(0, p.centre, p.half));
        // The texture is set on the box just added, so this must follow the push_back directly.
        skins.back().texture = p.texture;
    }
    return skins;
}

// Returns the files of one model as pairs of path and content: skeleton, model description and a
// single mesh. Nothing is written to disk here. The paths use backslashes, which write_demo_weapon
// turns round before saving.
std::vector<std::pair<std::string, bytes>> weapon_model_files(const std::string& name,
                                                              const std::vector<std::string>& locators,
                                                              const std::string& motion_folder,
                                                              const std::vector<skeleton_partition>& partitions,
                                                              std::vector<render_model_file> skins,
                                                              const float* muzzle)
{
    const std::vector<std::string> all = with_fire_and_shell(locators);
    skeleton_file skeleton = weapon_skeleton(all);
    // Bone 1 belongs to "fire", which with_fire_and_shell puts first, so it exists even with no
    // locators given. A null muzzle leaves it at its default place, 0.1 along z.
    if (muzzle)
        std::copy(muzzle, muzzle + 3, skeleton.bones[1].t);
    skeleton.motions = motion_folder;
    skeleton.partitions = partitions;
    model_file model;
    // The model names its skeleton and mesh without the last extension, while the files below add
    // ".bin" and ".mesh". The common name ties the three together, so they have to change
    // together.
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    const float centre[3] = {0, 0, 0.3f};
    // With no boxes given, a single one stands in, centred 0.3 along z; the laser's view model
    // takes this path.
    if (skins.empty())
        skins.push_back(skin_box_model({0}, 0.2f, centre));
    return {{"content\\meshes\\" + name + ".skeleton.bin", skeleton_bytes(skeleton)},
            {"content\\meshes\\" + name + ".model", model_bytes(model)},
            {"content\\meshes\\" + name + "_lod0.mesh", render_model_bytes(skin_mesh_file(skins, weapon_skeleton_crc))}};
}

namespace {

// The demo firearms' world model: a rifle's side view in boxes on the root
// (x along the barrel, y up, 5 cm thick), where the plain box stood, so
// that the HUD's slots, which draw the model's outline seen from the side,
// show a rifle. The receiver and the magazine meet at the middle of the
// whole, which the slot's centre shows.
struct rifle_part {
    float x0, y0, x1, y1;
};
constexpr rifle_part rifle_parts[] = {{-0.45f, -0.09f, -0.25f, 0.02f},   // the stock
                                      {-0.25f, -0.04f, 0.05f, 0.05f},    // the receiver
                                      {0.05f, -0.02f, 0.2f, 0.04f},      // the handguard
                                      {0.2f, 0.005f, 0.45f, 0.03f},      // the barrel
                                      {0.4f, 0.03f, 0.415f, 0.06f},      // the front sight
                                      {-0.2f, -0.12f, -0.15f, -0.04f},   // the grip
                                      {-0.04f, -0.14f, 0.04f, -0.04f}};  // the magazine
constexpr float rifle_z = 0.3f, rifle_half_thickness = 0.025f;

std::vector<render_model_file> rifle_skins()
{
    std::vector<render_model_file> skins;
    for (const rifle_part& p : rifle_parts) {
        const float centre[3] = {(p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2, rifle_z};
        const float half[3] = {(p.x1 - p.x0) / 2, (p.y1 - p.y0) / 2, rifle_half_thickness};
        skins.push_back(stretched_skin_box(0, centre, half));
    }
    return skins;
}

// The world model's physics model: one box round the drawn rifle on its
// root bone, which the skeleton's collision form answers rays with (the
// player's pickup and bullets meet what is drawn).
physics_model rifle_physics()
{
    // Starts from the first part instead of from zeros, so the bounds are those of real parts
    // only.
    rifle_part all = rifle_parts[0];
    for (const rifle_part& p : rifle_parts)
        all = {std::min(all.x0, p.x0), std::min(all.y0, p.y0), std::max(all.x1, p.x1), std::max(all.y1, p.y1)};
    // The parts span x from -0.45 to 0.45 and y from -0.14 to 0.06, which gives half sizes of 0.45
    // and 0.1 round the point (0, -0.04). Depth and thickness are the constants the drawn boxes
    // use, so drawing and collision stay together.
    return bone_box_physics("root", demo_firearm_mass,
                            {(all.x1 - all.x0) / 2, (all.y1 - all.y0) / 2, rifle_half_thickness},
                            {(all.x0 + all.x1) / 2, (all.y0 + all.y1) / 2, rifle_z});
}

} // namespace

namespace {

// The left-hand tags of a demo motion, spread evenly over it.
std::vector<motion_tag> left_hand_tags(std::initializer_list<const char*> names, float end)
{
    std::vector<motion_tag> tags;
    float at = 0;
    // The step is one part in count + 1, so no tag falls on the start or the end: three names
    // stand at a quarter, half and three quarters of end, a single one at half.
    for (const char* name : names)
        tags.push_back({.time = end * (at += 1.0f / float(names.size() + 1)), .name = name, .value = 1});
    return tags;
}

} // namespace

// Gives the view model's motions by file name. The root does not move in any of them; what counts
// is the length and the tags, whose names the demo records repeat in fields such as shells_reload
// and finish_reload. A tag renamed on one side only would not be found.
std::vector<std::pair<std::string, motion_file>> weapon_state_motions(u32 frames)
{
    // One root plus "fire", "shell" and twelve parts makes 15, the number of bones weapon_skeleton
    // creates for the view model. The two have to stay equal.
    const u16 bones = u16(1 + with_fire_and_shell(weapon_hud_parts()).size());
    auto still = [&](std::vector<motion_tag> tags) {
        // Tags replace the file's own only if some are given, so a motion without them keeps what
        // still_root_motion produced.
        motion_file file = still_root_motion(weapon_skeleton_crc, bones, frames);
        if (!tags.empty())
            file.tags = std::move(tags);
        return file;
    };
    // Time of the last frame at 30 frames a second: 16 frames give 15 / 30 = 0.5 s. For 0 or 1
    // frames it falls back to one thirtieth, so that tags do not all collapse onto time 0.
    const float end = float(frames > 1 ? frames - 1 : 1) / 30.0f;
    // Tag times are fractions of the motion, in ascending order. The empty reload adds the clip
    // tag at a sixth, ahead of the shells at a third and the finish at two thirds, which both
    // reloads share.
    return {{"draw", still({{.time = end * 0.5f, .name = "draw_done", .value = 1}})},
            {"holster", still({})},
            {"aim_in", still({})},
            {"aim_out", still({})},
            {"idle", still(left_hand_tags({"special_off_tag", "prepare_hud_drop_tag", "action_hud_drop_tag"}, end))},
            {"idle_aim", still({})},
            {"reload", still({{.time = end / 3.0f, .name = demo_reload_shells_tag, .value = 1},
                              {.time = end * 2.0f / 3.0f, .name = demo_reload_finish_tag, .value = 1}})},
            {"reload_empty", still({{.time = end / 6.0f, .name = demo_reload_clip_tag, .value = 1},
                                    {.time = end / 3.0f, .name = demo_reload_shells_tag, .value = 1},
                                    {.time = end * 2.0f / 3.0f, .name = demo_reload_finish_tag, .value = 1}})},
            {"reload_grenade", still({{.time = end * 0.5f, .name = demo_medved_load_tag, .value = 1}})},
            {"lock_shoot", still({{.time = end * 0.5f, .name = demo_bolt_tag, .value = 1}})},
            {demo_mask_wipe_motion, still({{.time = end * 0.5f, .name = demo_mask_wipe_tag, .value = 1}})},
            {demo_lighter_motion, still(left_hand_tags({"prepare_hud_tag", "special_on_tag"}, end))},
            {demo_shield_motion, still(left_hand_tags({"prepare_hud_tag"}, end))}};
}

// The common template of the demo firearms: the abzac, the AKs, the medved and the rifle with the
// under-barrel shotgun start from it and change caption and version. Anything set here reaches all
// of them.
weapon_record_fields demo_weapon_record()
{
    weapon_record_fields fields;
    fields.caption = "demo_weapon";
    fields.hud_model = "demo_weapon_hud";
    fields.attach_points = weapon_world_points();
    fields.hud_parts = weapon_hud_parts();
    // Entries 0 and 1 of attach_keys, "ad_scope" and "ad_silencer".
    fields.attach[0] = fields.attach[1] = true;
    // The values are file names from weapon_state_motions. A motion key not listed here is written
    // empty.
    fields.motions = {{"anim_idle", "idle"},         {"anim_draw", "draw"},       {"anim_holster", "holster"},
                      {"anim_aim_in", "aim_in"},     {"anim_aim_out", "aim_out"}, {"anim_idle_aim", "idle_aim"}};
    fields.seq_idle = "idle";
    // The use prompt's icons of a firearm to take, or to take in place of
    // the one carried in its slot.
    fields.item.using_action = "weapon_take";
    fields.item.using_action_replace = "weapon_replace";
    // One track with a count of 2: the array then holds a single record, and the 2 is a field
    // inside it.
    fields.shot.attack_tracks = {{.track = "shot_kick", .count = 2}};
    // Tracers a player can see in flight: with the cartridge's halves, a
    // streak 10 cm thick and 4 m long behind each bullet, shown from 5 m
    // out. The player's bullets leave from its eyes: a streak shown nearer
    // than its length would hold the camera inside it, and its faces would
    // cover the whole view.
    fields.shot.blt_tracer_scale_xy = 2;
    // The cartridge's factor of 0.5 for length turns 8 into the 4 m above, and the 10 below into 5
    // m.
    fields.shot.blt_tracer_scale_z = 8;
    fields.shot.blt_tracer_min_dist = 10;
    // The muzzle flash lights the hall round the shooter for a tenth of a
    // second.
    fields.shot.light_type = 1;
    fields.shot.light_range = 6;
    // Each shot's flash and smoke at the muzzle, in the world and in hand.
    fields.shot.flame_particles = fields.shot.flame_particles_hud = "demo\\muzzle_flash";
    fields.shot.smoke_particles = fields.shot.smoke_particles_hud = "demo\\muzzle_smoke";
    return fields;
}

entity_fields demo_weapon_entity()
{
    // No static id is passed, so the declared default applies; the matching record is stored under
    // id 0 by add_demo_weapon_static_data.
    entity_fields fields =
        weapon_entity(demo_weapon_id, "demo_weapon", "demo_weapon", demo_weapon_position, {.flags0 = 0x04});
    fields.entity.physics_flags = demo_firearm_physics_flags;
    return fields;
}

// The base of the demo ammunition, with type 0. The rifle rounds and the shells copy it and change
// the type to 1 and 2, which keeps the kinds apart.
ammo_record_fields demo_ammo_record()
{
    ammo_record_fields fields;
    fields.caption = "demo_ammo";
    fields.cartridge = {.k_material = "concrete",
                        .ammo_material = "metal",
                        .tracer_mesh = "demo\\tracer",
                        .tracer_mesh_hud = "demo\\tracer",
                        .trail_mesh = "demo\\trail",
                        .flags0 = 0x04,
                        .buck_shot = 1,
                        .type = 0};
    return fields;
}

ammo_record_fields demo_rifle_ammo_record()
{
    ammo_record_fields fields = demo_ammo_record();
    fields.caption = "demo_rifle_ammo";
    fields.cartridge.type = 1;
    return fields;
}

// Money is an ammunition record with type 3. It starts from blank fields and not from
// demo_ammo_record, so it has no tracer or trail.
ammo_record_fields demo_money_record()
{
    ammo_record_fields fields;
    fields.caption = "demo_money";
    // "flags0" bit 4: the money flag.
    fields.cartridge = {.k_material = "metal", .flags0 = 0x10, .type = 3};
    fields.box_size = 10000;
    return fields;
}

namespace {

// demo_pickup_distance from demo_pickup_from, turned `degrees` from +z
// towards +x.
struct pickup_spot {
    float at[3];
};
// 0 degrees lies straight ahead on +z and 90 on +x. The height is that of demo_pickup_from, so the
// spot stays level with it whatever the angle.
pickup_spot pickup_at(float degrees)
{
    const float turn = degrees * 3.14159265f / 180.0f;
    return {{demo_pickup_from[0] + demo_pickup_distance * std::sin(turn), demo_pickup_from[1],
             demo_pickup_from[2] + demo_pickup_distance * std::cos(turn)}};
}

} // namespace

// Entities that belong to the player from the start. Each needs a position like any other entity,
// though its parent is what ties it to the player.
std::vector<entity_fields> demo_carried_ammo(u16 player_id, const float (&at)[3])
{
    std::vector<entity_fields> carried = {
        ammo_entity(demo_carried_rifle_ammo_id, "demo_carried_rifle_ammo", at,
                    {.box_value = demo_carried_rifle_ammo_count}, demo_rifle_ammo_static_id),
        ammo_entity(demo_carried_money_id, "demo_carried_money", at, {.box_value = demo_carried_money_amount},
                    demo_money_static_id)};
    // Iterates by reference so that the parent is set in the returned entities and not in copies.
    for (entity_fields& item : carried)
        item.spawn.parent_id = player_id;
    return carried;
}

// Attachments and flags are left at their defaults. The static id picks the carried rifle's
// record, which has the gas mask motion and the lighter and shield motions.
entity_fields demo_carried_rifle(u16 player_id, const float (&at)[3])
{
    entity_fields rifle = firearm_entity(demo_carried_ak74_id, "demo_carried_ak74", "WEAPON_AK_74", at,
                                         demo_carried_ak74_static_id);
    rifle.spawn.parent_id = player_id;
    return rifle;
}

namespace {

// A box lying on the floor in the demo box model, with its collision form.
entity_fields lying_box(entity_fields box)
{
    // ammo_entity leaves the visual empty, so a box seen in the level gets its model here, while
    // carried ammunition does without. The argument is a copy, which makes changing and returning
    // it harmless to the caller.
    box.object.visual = demo_ammo_box_model;
    box.entity.physics_flags = demo_firearm_physics_flags;
    return box;
}

} // namespace

bool write_demo_ammo_box(const std::filesystem::path& tree)
{
    // The name must be the one lying_box gives as visual, since that is how an entity finds this
    // model.
    return write_box_model(tree / "content" / "meshes",
                           {.name = demo_ammo_box_model,
                            .skeleton_crc = 0xA3B0C5E1u,
                            .half = {demo_ammo_box_half[0], demo_ammo_box_half[1], demo_ammo_box_half[2]},
                            .mass = 2});
}

// Lists what lies in the level around the demo player. Each static id used must have its record
// added by add_demo_firearm_static_data under the same class.
std::vector<entity_fields> demo_firearm_entities()
{
    // The column at x = -3 runs along -z: ammunition at -1, abzac at -3, AK at -4, scope at -5,
    // laser at -6 and medved at -7. The scope and laser positions are set in their own functions,
    // so a new item has to avoid them too.
    const float ammo_at[3] = {-3, 0, -1}, abzac_at[3] = {-3, 0, -3}, ak74_at[3] = {-3, 0, -4};
    const float medved_at[3] = {-3, 0, -7};
    const float rifle_ammo_at[3] = {-4, 0, -1}, money_at[3] = {-5, 0, -1};
    return {lying_box(ammo_entity(demo_ammo_id, "demo_ammo", ammo_at, {.box_value = demo_ammo_count})),
            lying_box(ammo_entity(demo_rifle_ammo_id, "demo_rifle_ammo", rifle_ammo_at,
                                  {.box_value = demo_rifle_ammo_count}, demo_rifle_ammo_static_id)),
            lying_box(ammo_entity(demo_money_id, "demo_money", money_at, {.box_value = demo_money_amount},
                                  demo_money_static_id)),
            // Both firearms offer themselves to the player as the pick-ups
            // do: E held takes one into the hands and a free firearm slot
            // (the abzac the secondary's, the second rifle the second
            // primary's beside the carried one); with every firearm slot
            // taken it would replace the firearm in the hands.
            // The abzac's takes a laser sight ("ad_laser").
            firearm_entity(demo_abzac_id, "demo_abzac", "WEAPON_ABZAC", abzac_at, 0, {.attaches = 0x100},
                           demo_pickup_flags0),
            // The rifle's level data takes a scope ("ad_scope").
            firearm_entity(demo_ak74_id, "demo_ak74", "WEAPON_AK_74", ak74_at, demo_ak74_static_id(),
                           {.attaches = 1}, demo_pickup_flags0),
            demo_scope_entity(),
            demo_laser_entity(),
            firearm_entity(demo_pickup_ahead_id, "demo_pickup_ahead", "WEAPON_ABZAC", pickup_at(0).at, 0, {},
                           demo_pickup_flags0),
            firearm_entity(demo_pickup_side_id, "demo_pickup_side", "WEAPON_ABZAC",
                           pickup_at(demo_pickup_side_degrees).at, 0, {}, demo_pickup_flags0),
            firearm_entity(demo_medved_id, "demo_medved", "WEAPON_MEDVED", medved_at, 0, {.medved_line = true}),
            demo_pickup_box_entity(),
            firearm_entity(demo_crate_spare_id, "demo_crate_spare", "WEAPON_AK_74", demo_crate_spare_at,
                           demo_carried_ak74_static_id, {}, demo_pickup_flags0),
            firearm_entity(demo_crate_rifle_id, "demo_crate_rifle", "WEAPON_AK_74", demo_crate_rifle_at,
                           demo_carried_ak74_static_id, {}, demo_pickup_flags0)};
}

entity_fields demo_pickup_box_entity()
{
    entity_fields box = ammo_entity(demo_pickup_box_id, "demo_pickup_box", pickup_at(demo_pickup_box_degrees).at,
                                    {.box_value = demo_pickup_box_count});
    // Shown with the weapon's model and not the ammunition box of lying_box, so this box looks
    // like a rifle although it holds rounds.
    box.object.visual = "demo_weapon";
    // The firearms' collision form: the pickup sees collideable objects only.
    box.entity.physics_flags = demo_firearm_physics_flags;
    return box;
}

// Describes the demo scope and how it sits on the demo AK. With a single modifier, it carries no
// adjustments for any other weapon.
attachment_record_fields demo_scope_record()
{
    attachment_record_fields scope;
    scope.caption = "demo_scope";
    scope.attach_hud_loc = "pt_scope";
    scope.kinds = {0};
    attachment_firearm_fields rifle;
    // The key as text. Its checksum, from demo_ak74_static_id, is the id under which the rifle's
    // record is stored, so both must come from the same constant.
    rifle.weapon_sdata_key = demo_ak74_key;
    rifle.need_offset = true;
    // Row 3 of hud is the translation, as write_attachment_firearm lays out the matrix; the
    // rotation rows keep their defaults.
    std::copy(std::begin(demo_scope_rifle_offset), std::end(demo_scope_rifle_offset), rifle.hud[3]);
    rifle.tuning[6] = demo_scope_rifle_speed_turn; // "speed_turn"
    scope.modifiers = {rifle};
    return scope;
}

// The closing zero of the character array is left out of the checksum by the - 1. The key must
// remain an array: for a pointer sizeof would give the pointer's size.
u32 demo_ak74_static_id() { return compression::crc32(demo_ak74_key, sizeof(demo_ak74_key) - 1); }

namespace {

// A level's attachment template: the item object's level data is its
// level part alone.
entity_fields demo_attachment_entity(u16 id, const char* name, const char* class_name, u32 static_id,
                                     const float (&position)[3])
{
    // Sets no kind data, in contrast to the under-barrel add-ons, which store their loaded
    // ammunition there.
    entity_fields fields = gameplay_entity(id, name, "", position, {}, class_name);
    fields.spawn.static_id = static_id;
    put_item_level_part(fields, {});
    return fields;
}

} // namespace

entity_fields demo_scope_entity()
{
    const float scope_at[3] = {-3, 0, -5};
    return demo_attachment_entity(demo_scope_id, "demo_scope", "WEAPON_ITEM", demo_scope_static_id, scope_at);
}

// The static half of the laser. Where the beam sits on a weapon is given separately by
// demo_laser_view, and the two meet in laser_static_record.
attachment_record_fields demo_laser_record()
{
    attachment_record_fields laser;
    laser.caption = "demo_laser";
    laser.attach_hud_loc = "pt_laser";
    laser.hud_model = demo_laser_view_model;
    laser.kinds = {2};
    return laser;
}

laser_hud_fields demo_laser_view()
{
    laser_hud_fields view;
    laser_position_fields abzac;
    // 0 is the static id of the demo abzac's record, the only weapon this laser has a position
    // for.
    abzac.weapon_sdata_key = 0;
    std::copy(std::begin(demo_laser_abzac_offset), std::end(demo_laser_abzac_offset), abzac.offset);
    std::copy(std::begin(demo_laser_abzac_aim_offset), std::end(demo_laser_abzac_aim_offset), abzac.aim_offset);
    view.light_pos = {abzac};
    return view;
}

entity_fields demo_laser_entity()
{
    const float laser_at[3] = {-3, 0, -6};
    return demo_attachment_entity(demo_laser_id, "demo_laser", "WEAPON_ITEM_LASER", demo_laser_static_id, laser_at);
}

// Adds the records that the demo entities refer to. A chunk is addressed by class and static id
// together, so id 0 can serve the ammunition, the abzac and the medved at once. One weapon
// variable is changed step by step between the records, which makes the order of the blocks
// matter.
void add_demo_firearm_static_data(chunk_file& config)
{
    const u32 ammo = class_id_of("AMMO"), abzac = class_id_of("WEAPON_ABZAC");
    config.chunk(static_data_chunk_id(ammo, ammo, 0), ammo_static_record(demo_ammo_record()));
    // Each ammunition kind has its own static id; the boxes in the level and the carried entities
    // choose between them with it.
    config.chunk(static_data_chunk_id(ammo, ammo, demo_rifle_ammo_static_id),
                 ammo_static_record(demo_rifle_ammo_record()));
    config.chunk(static_data_chunk_id(ammo, ammo, demo_money_static_id), ammo_static_record(demo_money_record()));
    weapon_record_fields weapon = demo_weapon_record();
    // Keys as identifiers: the firearms' cartridges are the box of
    // static-data id 0, which no name gives (an empty name is no key).
    weapon.version = 30;
    weapon.caption = "demo_abzac";
    // The abzacs the demo player takes are used from the pickup's reach.
    weapon.usage_distance = 4;
    config.chunk(static_data_chunk_id(abzac, abzac, 0),
                 firearm_static_record("WEAPON_ABZAC", weapon,
                                       {.cartridge = demo_ammo_record().cartridge,
                                        .mag_size = 30,
                                        .spawner_keys = {demo_laser_static_id}}));
    // The same variable goes on, so version 30 and the usage distance of 4 set for the abzac hold
    // for the AK, the carried rifles and the medved too.
    const u32 ak74 = class_id_of("WEAPON_AK_74");
    weapon.caption = "demo_ak74";
    config.chunk(static_data_chunk_id(ak74, ak74, demo_ak74_static_id()),
                 firearm_static_record("WEAPON_AK_74", weapon,
                                       {.cartridge = demo_ammo_record().cartridge,
                                        .anim_reload = "reload",
                                        .anim_reload_empty = "reload_empty",
                                        .mag_size = 30,
                                        .shells_reload = demo_reload_shells_tag,
                                        .finish_reload = demo_reload_finish_tag,
                                        .clip_out = demo_reload_clip_tag,
                                        .spawner_keys = {demo_scope_static_id},
                                        .snd_shoot = demo_rifle_shot_sound}));
    // The carried rifle's record: demo_ak74's, its cartridges the carried
    // rifle ammunition's kind, no attachments cloned; it wipes the worn gas
    // mask's glass. Soldier B's rifle has the same under an id of its own.
    // In a soldier's hands either hangs at the soldier's rifle locator
    // (tools/lib/models/soldier_writer.h; the player's body has none and
    // keeps it as it is).
    weapon_record_fields carried = weapon;
    // Takes effect because the template has no entry under this key; motion returns the first
    // match, so an earlier one would win.
    carried.motions.push_back({"anim_gasmask_clear", demo_mask_wipe_motion});
    carried.item.active_holder_attp = "loc_wpn_rifle";
    // Two records with the same content under two ids, differing only in caption. The carried
    // rifle's entity uses the first id.
    for (const auto& [caption, id] : {std::pair{"demo_carried_ak74", demo_carried_ak74_static_id},
                                      std::pair{"demo_soldier_b_ak74", demo_soldier_rifle_static_id}}) {
        carried.caption = caption;
        config.chunk(static_data_chunk_id(ak74, ak74, id),
                     firearm_static_record("WEAPON_AK_74", carried,
                                           {.ammo_class = demo_rifle_ammo_static_id,
                                            .cartridge = demo_rifle_ammo_record().cartridge,
                                            .anim_reload = "reload",
                                            .anim_reload_empty = "reload_empty",
                                            .left_hand_motions = {{19, demo_lighter_motion}, {21, demo_shield_motion}},
                                            .mag_size = 30,
                                            .shells_reload = demo_reload_shells_tag,
                                            .finish_reload = demo_reload_finish_tag,
                                            .clip_out = demo_reload_clip_tag,
                                            .snd_shoot = demo_rifle_shot_sound,
                                            .rifle = {.mask_clear = demo_mask_wipe_tag}}));
    }
    const u32 medved = class_id_of("WEAPON_MEDVED");
    // Grenade kinds are keys from version 27 (names before).
    weapon.caption = "demo_medved";
    // Both reload fields name the same motion, whose tag demo_medved_load_tag is repeated in
    // shells_reload. The grenade key points at the record added just below.
    config.chunk(static_data_chunk_id(medved, medved, 0),
                 firearm_static_record("WEAPON_MEDVED", weapon,
                                       {.cartridge = demo_ammo_record().cartridge,
                                        .anim_reload = "reload_grenade",
                                        .anim_reload_empty = "reload_grenade",
                                        .mag_size = demo_medved_magazine,
                                        .shells_reload = demo_medved_load_tag,
                                        .grenade_keys = {demo_launcher_grenade_static_id}}));
    // The grenade's record goes under the id that the medved lists in grenade_keys; without it
    // that key would lead nowhere.
    const u32 grenade = class_id_of("WEAPON_DYNAMITE");
    grenade_record launched;
    launched.weapon.caption = "demo_launcher_grenade";
    config.chunk(static_data_chunk_id(grenade, grenade, demo_launcher_grenade_static_id),
                 grenade_static_data(launched, false));
    const u32 item = class_id_of("WEAPON_ITEM");
    config.chunk(static_data_chunk_id(item, item, demo_scope_static_id), attachment_static_record(demo_scope_record()));
    const u32 laser = class_id_of("WEAPON_ITEM_LASER");
    // The world half uses default laser values; only the view half is set for the demo.
    config.chunk(static_data_chunk_id(laser, laser, demo_laser_static_id),
                 laser_static_record(demo_laser_record(), {}, demo_laser_view()));
}

// ---- the demo rifle with the under-barrel shotgun ---------------------------------------------

std::vector<entity_fields> demo_noobgun_entities()
{
    // The rifle in the row the firearms beside it leave free: a rifle lies
    // 0.9 m along x, and the columns are half a metre apart.
    const float rifle_at[3] = {-6, 0, -5}, noobgun_at[3] = {-6, 0, -4}, shells_at[3] = {-6, 0, -3};
    // Bit 16 of the mask is "ad_noobgun", so this rifle carries the under-barrel shotgun from the
    // start. A separate add-on and a box of shells lie beside it.
    return {firearm_entity(demo_noobgun_rifle_id, "demo_noobgun_rifle", "WEAPON_AK_74", rifle_at,
                           demo_noobgun_static_id, {.attaches = u64(1) << 16}),
            noobegun_entity(demo_noobgun_id, "demo_noobgun", noobgun_at, demo_noobgun_loaded, demo_noobgun_static_id),
            ammo_entity(demo_shells_id, "demo_shells", shells_at, {.box_value = demo_shells_count},
                        demo_shells_static_id)};
}

void add_demo_noobgun_static_data(chunk_file& config)
{
    // A copy of the basic ammunition with its own type and shot count. It is kept because its
    // cartridge is also embedded in the shotgun's record at the end.
    ammo_record_fields shells = demo_ammo_record();
    shells.caption = "demo_shells";
    shells.cartridge.type = 2;
    shells.cartridge.buck_shot = demo_shells_buck_shot;
    const u32 ammo = class_id_of("AMMO");
    config.chunk(static_data_chunk_id(ammo, ammo, demo_shells_static_id), ammo_static_record(shells));
    weapon_record_fields weapon = demo_weapon_record();
    // Its cartridges are the box of static-data id 0: a key only as an
    // identifier.
    weapon.version = 30;
    weapon.caption = "demo_noobgun_rifle";
    const u32 rifle = class_id_of("WEAPON_AK_74");
    // Rifle and add-on use the same static id without clashing, because their classes differ and
    // the class is part of the chunk id. The spawner key is the add-on's id, not a reference of
    // the rifle to itself.
    config.chunk(static_data_chunk_id(rifle, rifle, demo_noobgun_static_id),
                 firearm_static_record("WEAPON_AK_74", weapon,
                                       {.cartridge = demo_ammo_record().cartridge,
                                        .mag_size = 30,
                                        .spawner_keys = {demo_noobgun_static_id}}));
    attachment_record_fields noobgun;
    // Must be above 26: the shotgun block gives its shells by key only, and an older version would
    // write the empty name instead.
    noobgun.version = 30;
    noobgun.caption = "demo_noobgun";
    noobgun.attach_hud_loc = "pt_barrel";
    noobgun.kinds = {13};
    noobgun.magazine_size = demo_noobgun_magazine;
    const u32 item = class_id_of("WEAPON_ITEM_NOOBEGUN");
    config.chunk(static_data_chunk_id(item, item, demo_noobgun_static_id),
                 shotgun_item_static_record(noobgun, {.ammo_key = demo_shells_static_id, .cartridge = shells.cartridge}));
}

void add_demo_weapon_static_data(chunk_file& config)
{
    const u32 id = class_id_of("WEAPON");
    // The template as it is, with the version weapon_record_fields starts with. A plain weapon has
    // no ammunition reference, so the id 0 that needs version 30 elsewhere plays no part.
    config.chunk(static_data_chunk_id(id, id, 0), weapon_static_record(demo_weapon_record()));
}

// The same boxes and checksum that write_demo_weapon puts in the world model's mesh file, for
// callers that want the mesh without files.
render_model_file demo_weapon_mesh() { return skin_mesh_file(rifle_skins(), weapon_skeleton_crc); }

// Writes three models, the motions of the view model and the world model's physics file below
// tree. It stops at the first file that fails and returns false; files written before that stay in
// place.
bool write_demo_weapon(const std::filesystem::path& tree)
{
    for (const auto& [model, points] :
         {std::pair{"demo_weapon", weapon_world_points()}, std::pair{"demo_weapon_hud", weapon_hud_parts()},
          std::pair{demo_laser_view_model, std::vector<std::string>{"loc_laser"}}}) {
        // The names are turned into strings because they are plain character pointers, and
        // comparing those would compare addresses.
        const bool view = std::string(model) == "demo_weapon_hud";
        const bool world = std::string(model) == "demo_weapon";
        const std::string folder = view ? demo_weapon_motion_folder : "";
        // The pair is taken by value, since the path is changed below. Only the view model gets a
        // motion folder and a muzzle position; the laser's model gets neither and, with no boxes,
        // receives the default one.
        for (auto [path, data] : weapon_model_files(model, points, folder, {},
                                                    view ? demo_firearm_view_skins()
                                                         : world ? rifle_skins() : std::vector<render_model_file>{},
                                                    view ? demo_firearm_view_muzzle : nullptr)) {
            // The model paths are built with backslashes, which would be part of a file name on
            // systems that separate folders with a slash.
            std::replace(path.begin(), path.end(), '\\', '/');
            if (!write_file(tree / path, data))
                return false;
        }
    }
    // The folder is the one named in the view model's skeleton, and each file name is what the
    // records give as a motion, so "idle" becomes "idle.m2".
    for (const auto& [name, motion] : weapon_state_motions())
        if (!write_file(tree / "content" / "motions" / demo_weapon_motion_folder / (name + ".m2"),
                        motion_file_bytes(motion)))
            return false;
    // Carries the same stem as the world model, "demo_weapon". It comes last, so a true result
    // means that every file was written.
    return write_file(tree / "content" / "meshes" / "demo_weapon.pbi33x", physics_model_file(rifle_physics()));
}

} // namespace vfx
