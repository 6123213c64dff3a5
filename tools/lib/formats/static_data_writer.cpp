/*
 * Builds binary parameter records by chaining small field writers over one u_archive. The write_*
 * functions append to an archive that the caller has opened, so they can be combined, while the
 * *_record functions open one through archive_bytes and return the finished bytes. Nothing is kept
 * between calls. The order of the calls is the order of the fields in the record, so a writer that
 * moves, gains or loses a field shifts everything written after it, in each record that includes
 * it.
 */
#include "formats/static_data_writer.h"

#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"

namespace vfx {

std::string static_data_chunk_name(u32 manager_class_id, u32 class_id, u32 static_id)
{
    // The longest result is 58 characters: 28 of folders, three ids of 8 digits, two underscores
    // and ".bin". Ids 0x1a, 0x1a and 7 give "0000001a_0000001a_00000007.bin" as the last
    // component.
    char name[128];
    std::snprintf(name, sizeof(name), "content\\scripts\\static_data\\%08x_%08x_%08x.bin", manager_class_id, class_id,
                  static_id);
    return name;
}

u32 static_data_chunk_id(u32 manager_class_id, u32 class_id, u32 static_id)
{
    // The id comes from the whole name, not from the three numbers, so the zero padding, the
    // separators and the folder part all feed into it.
    return config_chunk_id(static_data_chunk_name(manager_class_id, class_id, static_id));
}

// Leaves the version to the caller; write_object_params is the variant that puts it in front.
// Strings here and in the other writers pass through c_str(), so text after an embedded NUL is not
// written.
void write_object_fields(u_archive& out, const static_params_fields& fields)
{
    // The section handle exists only inside this if, so it is released before "editable" goes to
    // the parent archive. If no section is returned, only the caption is skipped.
    if (auto edit = out.do_w_section(0, "__edit", "section"))
        edit->w_str(0, "caption", "stringz", str_shared(fields.caption.c_str()));
    out.w_bool(0, "editable", "bool", fields.editable);
    out.w_bool(0, "visible_for_ai", "bool", fields.visible_for_ai);
    out.w_bool(0, "block_ai_los", "bool", fields.block_ai_los);
    out.w_bool(0, "accept_fast_explosion", "bool", fields.accept_fast_explosion);
    out.w_bool(0, "collideable", "bool", fields.collideable);
    out.w_fp32(0, "usage_distance", "fp32", fields.usage_distance);
}

// Carries no version of its own, because it is meant to follow the object's fields in the same
// archive.
void write_entity_fields(u_archive& out, const entity_static_fields& entity)
{
    out.w_str(0, "collision_sound", "stringz", str_shared(entity.collision_sound.c_str()));
    out.w_str(0, "collision_track", "camera_track, str_shared", str_shared(entity.collision_track.c_str()));
    out.w_u32(0, "collision_interval", "u32", entity.collision_interval);
    out.w_fp32(0, "collision_move", "fp32", entity.collision_move);
    out.w_fp32(0, "attach_threshold", "fp32", entity.attach_threshold);
    out.w_fp32(0, "attach_armor", "fp32", entity.attach_armor);
}

namespace {

// The start shared by the plain, entity and NPC records: the version has to come before the
// object's fields, and is written once per record.
void write_object_params(u_archive& out, const static_params_fields& fields)
{
    out.w_u16(0, "version", "u16", fields.version);
    write_object_fields(out, fields);
}

} // namespace

bytes static_data_record(const static_params_fields& fields)
{
    return archive_bytes(0, [&](u_archive& out) { write_object_params(out, fields); });
}

bytes entity_static_data_record(const static_params_fields& object, const entity_static_fields& entity)
{
    return archive_bytes(0, [&](u_archive& out) {
        write_object_params(out, object);
        write_entity_fields(out, entity);
    });
}

namespace {

// Taking the array by reference makes the compiler reject anything but exactly three floats, which
// a plain pointer parameter would let through.
_vec3<float> vec(const float (&v)[3])
{
    return {v[0], v[1], v[2]};
}

void write_force_field(u_archive& out, const mov_control_ff_fields& ff)
{
    out.w_str(0, "bone_name", "stringz", str_shared(ff.bone_name.c_str()));
    out.w_bool(0, "is_bone", "bool", ff.is_bone);
    out.w_fp32(0, "radius", "fp32", ff.radius);
    out.w_vec3f(0, "offset", "vec3f", vec(ff.offset));
    out.w_fp32(0, "power", "fp32", ff.power);
    out.w_fp32(0, "vel_coef", "fp32", ff.vel_coef);
    out.w_bool(0, "use_mc_vel", "bool", ff.use_mc_vel);
}

// Also forms the first part of the NPC body record, so a change here reaches
// mov_control_static_record, npc_body_static_record and npc_static_data_record alike.
void write_mov_control_static(u_archive& out, const mov_control_fields& fields)
{
    static const char* const centers[3] = {"ph_box0_center", "ph_box1_center", "ph_box2_center"};
    static const char* const sizes[3] = {"ph_box0_size", "ph_box1_size", "ph_box2_size"};
    // Centres and sizes alternate: box 0's centre, box 0's size, then box 1's centre, and so on,
    // unlike the struct, which holds all centres first.
    for (u32 i = 0; i < 3; ++i) {
        out.w_vec3f(0, centers[i], "vec3f", vec(fields.box_center[i]));
        out.w_vec3f(0, sizes[i], "vec3f", vec(fields.box_size[i]));
    }
    out.w_fp32(0, "ph_crash_vel_min", "fp32", fields.crash_vel_min);
    out.w_fp32(0, "ph_crash_vel_max", "fp32", fields.crash_vel_max);
    out.w_fp32(0, "ph_mass", "fp32", fields.mass);
    out.w_fp32(0, "air_control_param", "fp32", fields.air_control);
    // Lets a caller state a count that disagrees with the rows. With two force fields, -1 writes
    // 2, while 5 writes 5 and still only two rows are supplied. The field is an s64 so that the
    // whole u32 range can be claimed beside the negative marker; larger values are cut to their
    // low 32 bits.
    const u32 count = fields.claimed_count < 0 ? u32(fields.force_fields.size()) : u32(fields.claimed_count);
    auto rows = out.w_array(0, "ph_force_fields", "Item %04d", count);
    // Driven by the records given, not by the claimed count. A row is filled in only when next()
    // yields a usable archive for it.
    for (const mov_control_ff_fields& ff : fields.force_fields)
        if (auto* row = rows->next(); *row)
            write_force_field(**row, ff);
}

} // namespace

// Shared with write_npc_body_active, which puts its own fields straight after "moving_mode".
void write_mov_control_active(u_archive& out, const mov_control_active_fields& fields)
{
    out.w_u8(0, "env", "u8", fields.env);
    out.w_u8(0, "old_env", "u8", fields.old_env);
    out.w_u8(0, "cur_box", "u8", fields.cur_box);
    out.w_u16(0, "ladder", "u16", fields.ladder);
    out.w_u8(0, "moving_mode", "u8", fields.moving_mode);
}

bytes mov_control_static_record(const mov_control_fields& fields)
{
    return archive_bytes(0, [&](u_archive& out) { write_mov_control_static(out, fields); });
}

bytes mov_control_active_record(const mov_control_active_fields& fields)
{
    return archive_bytes(0, [&](u_archive& out) { write_mov_control_active(out, fields); });
}

// The movement parameters go first, then the body's own factors, matched to their names by
// position alone: body[3], 2 by default, becomes "ph_skel_fatal_impulse_factor", and body[6], 4.5,
// becomes "jump_speed". Reordering one array without the other would silently swap values.
void write_npc_body_static(u_archive& out, const npc_body_fields& fields)
{
    static const char* const names[7] = {"ph_skeleton_airr_ang_factor", "ph_skeleton_airr_lin_factor",
                                         "ph_skeleton_hinger_factor1",  "ph_skel_fatal_impulse_factor",
                                         "ph_skel_shot_up_factor",      "ph_after_death_velocity_factor",
                                         "jump_speed"};
    write_mov_control_static(out, fields.movement);
    for (u32 i = 0; i < 7; ++i)
        out.w_fp32(0, names[i], "fp32", fields.body[i]);
}

bytes npc_body_static_record(const npc_body_fields& fields)
{
    return archive_bytes(0, [&](u_archive& out) { write_npc_body_static(out, fields); });
}

namespace {

// Fills fields that npc_class_fields doesn't offer. They still have to be written, since they hold
// the place of the fields behind them; the keys go out in the order listed.
void write_zero_fp32(u_archive& out, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        out.w_fp32(0, key, "fp32", 0);
}

// The same for u32 fields. It is kept apart from the float version so that each key gets the write
// call and type label of its own type, even though the value is zero either way.
void write_zero_u32(u_archive& out, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        out.w_u32(0, key, "u32", 0);
}

void write_npc_class_motions(u_archive& out, const npc_class_fields& f)
{
    out.w_fp32(0, "min_pforce_coef", "fp32", f.min_pforce_coef);
    out.w_fp32(0, "max_pforce_coef", "fp32", f.max_pforce_coef);
    out.w_str(0, "death_init_anim", "animation_str", str_shared(f.death_init_anim.c_str()));
    // Writes "death_face_anim0" to "death_face_anim3" with empty strings. The temporary key string
    // lives until the call returns, so passing its c_str() is enough.
    for (int i = 0; i < 4; ++i)
        out.w_str(0, ("death_face_anim" + std::to_string(i)).c_str(), "animation_str", str_shared());
    out.w_u32(0, "footsteps_min_interval", "u32", f.footsteps_min_interval);
    static const char* const events[8] = {"event_step_left",       "event_step_right", "event_step_left_hand",
                                          "event_step_right_hand", "event_jump_left",  "event_jump_right",
                                          "event_die_complete",    "event_die_fall"};
    // Names and values pair by index: f.events[4] is written as "event_jump_left". An entry left
    // empty is still written, so the later ones keep their places.
    for (int i = 0; i < 8; ++i)
        out.w_str(0, events[i], "stringz", str_shared(f.events[i].c_str()));
    static const char* const limbs[4] = {"bone_foot_left", "bone_foot_right", "bone_hand_left", "bone_hand_right"};
    for (int i = 0; i < 4; ++i)
        out.w_str(0, limbs[i], "stringz", str_shared(f.limb_bones[i].c_str()));
    // Not part of f.sound_types: index 0 there is already "sound_type_walk", so this value goes
    // out separately, ahead of the six.
    out.w_u32(0, "sound_type_unknown", "u32", 0);
    static const char* const sounds[6] = {"sound_type_walk",   "sound_type_run",  "sound_type_sprint",
                                          "sound_type_crouch", "sound_type_jump", "sound_type_landing"};
    for (int i = 0; i < 6; ++i)
        out.w_u32(0, sounds[i], "u32", f.sound_types[i]);
    out.w_fp32(0, "fall_snd_min_impulse", "fp32", f.fall_snd_min_impulse);
    out.w_fp32(0, "fall_snd_max_impulse", "fp32", f.fall_snd_max_impulse);
}

// Only the five speeds come from the caller; everything after them is zero.
void write_npc_class_movement(u_archive& out, const npc_class_fields& fields)
{
    const char* const keys[5] = {"walk_slowly_speed", "walk_speed", "run_slowly_speed", "run_speed", "sprint_speed"};
    for (u32 i = 0; i < 5; ++i)
        out.w_vec3f(0, keys[i], "vec3f", fields.speeds[i]);
    write_zero_fp32(out, {"strafe_coef", "backward_coef", "nostrafe_speed", "free_accel", "alert_accel",
                          "danger_accel", "sprint_accel"});
    write_zero_u32(out, {"move_shape_type", "pathfind_shape_type"});
    // Sixteen floats, with the radius and cost of one ring side by side: "pathfind_avoid_radius0",
    // "pathfind_avoid_cost0", "pathfind_avoid_radius1" and so on to "pathfind_avoid_cost3", then
    // the same for "move_avoid_". Swapping the two inner loops would put all radii before the
    // costs.
    for (const char* ring : {"pathfind_avoid_", "move_avoid_"})
        for (int i = 0; i < 4; ++i)
            for (const char* part : {"radius", "cost"})
                out.w_fp32(0, (std::string(ring) + part + std::to_string(i)).c_str(), "fp32", 0);
}

// Mixes the caller's values with zero placeholders, so the calls can't be grouped by where the
// value comes from. At the end, a "correct_hill_orient" of 1 goes through w_bool and a 2 through
// w_u8, both under the "bool" label.
void write_npc_class_behaviour(u_archive& out, const npc_class_fields& f)
{
    out.w_fp32(0, "hit_impulse_upper_bound", "fp32", 0);
    out.w_fp32(0, "wall_blood_distance", "fp32", f.wall_blood_distance);
    out.w_angle(0, "wall_blood_dispersion", "angle, fp32", f.wall_blood_dispersion);
    out.w_bool(0, "wall_blood_animate", "bool", f.wall_blood_animate);
    write_zero_fp32(out, {"width_coef", "height_coef", "strict_width_coef", "strict_height_coef"});
    write_zero_u32(out, {"danger_delay", "uber_delay", "alert_delay"});
    for (const char* key : {"full_scripted_motion_play", "use_physics_in_movement", "use_IKs", "can_avoid", "can_push"})
        out.w_bool(0, key, "bool", false);
    write_zero_fp32(out, {"scripted_push_distance", "scripted_push_smooth", "scripted_push_min_coef",
                          "scripted_push_max_coef"});
    out.w_fp32(0, "foot_step_volume", "fp32", f.foot_step_volume);
    out.w_fp32(0, "net_foot_step_volume", "fp32", f.net_foot_step_volume);
    // A byte other than 0 and 1 goes in as it stands (untagged archives).
    if (f.correct_hill_orient <= 1)
        out.w_bool(0, "correct_hill_orient", "bool", f.correct_hill_orient != 0);
    else
        out.w_u8(0, "correct_hill_orient", "bool", f.correct_hill_orient);
}

// Zero runs are split wherever the type changes: "four_square_hit" is a bool and
// "illuminated_react_interval" a u32, each standing between floats. Folding them into a
// neighbouring list would write them with the wrong type.
void write_npc_class_combat(u_archive& out, const npc_class_fields& f)
{
    write_zero_u32(out, {"crit_slowdown_interval", "crit_speedup_interval"});
    write_zero_fp32(out, {"die_hard_coef", "overpower_radius_duplet", "overpower_radius_duplet_2b",
                          "overpower_radius_duplet_3b", "overpower_radius_duplet_4b", "overpower_radius_abzac",
                          "overpower_radius_uboynicheg", "overpower_radius_ashot", "overpower_radius_saiga",
                          "overpower_radius_shotgun", "overpower_dist_coef"});
    out.w_bool(0, "four_square_hit", "bool", false);
    write_zero_fp32(out, {"assault_taran_probability", "wounded_level", "wounded_probability",
                          "illuminated_radius_near", "illuminated_radius_far", "illuminated_distance"});
    out.w_u32(0, "illuminated_react_interval", "u32", 0);
    write_zero_fp32(out, {"illuminated_react_level", "burn_health_falloff", "burn_health_sum", "burn_health_border",
                          "burn_health_interrupt", "break_attack_distance", "corpse_detect_distance",
                          "corpse_detect_dot"});
    // From here to the end the values are the caller's: two distances, then the particle names,
    // each plain name followed by its "_gm" partner.
    out.w_fp32(0, "hud_blood_distance", "fp32", f.hud_blood_distance);
    out.w_fp32(0, "hud_blood_distance_shotgun", "fp32", f.hud_blood_distance_shotgun);
    out.w_str(0, "hud_blood_particles", "particles, str_shared", str_shared(f.hud_blood_particles.c_str()));
    out.w_str(0, "hud_blood_particles_gm", "particles, str_shared", str_shared(f.hud_blood_particles_gm.c_str()));
    out.w_str(0, "hud_blood_particles_shotgun", "particles, str_shared",
              str_shared(f.hud_blood_particles_shotgun.c_str()));
    out.w_str(0, "hud_blood_particles_shotgun_gm", "particles, str_shared",
              str_shared(f.hud_blood_particles_shotgun_gm.c_str()));
}

} // namespace

// The four parts continue one flat run of fields; no section separates them, so their order
// matters as much as the order inside each.
void write_npc_class_fields(u_archive& out, const npc_class_fields& fields)
{
    write_npc_class_motions(out, fields);
    write_npc_class_movement(out, fields);
    write_npc_class_behaviour(out, fields);
    write_npc_class_combat(out, fields);
}

// Joins the pieces in a fixed order. Only the object part writes a version at this level, and the
// body part brings the movement parameters with it. The cameras are not a parameter:
// demo_body_cameras() is used each time, so a record with other cameras has to be put together
// from the write_* functions.
bytes npc_static_data_record(const static_params_fields& object, const entity_static_fields& entity,
                             const npc_body_fields& body, const body_bone_fields& bones, const npc_class_fields& npc,
                             const ai_brain_unit_static_params& brain)
{
    return archive_bytes(0, [&](u_archive& out) {
        write_object_params(out, object);
        write_entity_fields(out, entity);
        write_npc_body_static(out, body);
        // The brain writes itself through its own save(), so the length and layout of this stretch
        // are decided there, between the jump speed and the collision bounds.
        brain.save(out);
        write_body_bones(out, bones);
        write_body_camera_sections(out, demo_body_cameras());
        write_npc_class_fields(out, npc);
    });
}

bytes npc_body_dynamic_record(bool dying)
{
    return archive_bytes(0, [&](u_archive& out) { out.w_bool(0, "ph_dying", "bool", dying); });
}

// The movement control's active fields come first, so the body's three follow "moving_mode"
// directly.
void write_npc_body_active(u_archive& out, const npc_body_active_fields& fields)
{
    write_mov_control_active(out, fields.movement);
    out.w_bool(0, "_death_anim_on", "bool", fields.death_anim_on);
    out.w_u16(0, "_platform", "u16", fields.platform);
    out.w_bool(0, "_connected2platform", "bool", fields.connected);
}

bytes npc_body_active_record(const npc_body_active_fields& fields)
{
    return archive_bytes(0, [&](u_archive& out) { write_npc_body_active(out, fields); });
}

// Writes the power pair before the impulse pair. The bounds go out as given; nothing here orders
// or clamps them.
void write_collision_attack(u_archive& out, const collision_attack_fields& fields)
{
    out.w_fp32(0, "coll_attack_power_lb", "fp32", fields.power_lb);
    out.w_fp32(0, "coll_attack_power_ub", "fp32", fields.power_ub);
    out.w_fp32(0, "coll_attack_impulse_lb", "fp32", fields.impulse_lb);
    out.w_fp32(0, "coll_attack_impulse_ub", "fp32", fields.impulse_ub);
}

// The collision bounds lead the block although they are the last member of body_bone_fields, so
// the struct's order is no guide to the record's.
void write_body_bones(u_archive& out, const body_bone_fields& fields)
{
    write_collision_attack(out, fields.collision_attack);
    out.w_str(0, "bone_head", "bone_str", str_shared(fields.head.c_str()));
    out.w_str(0, "bone_explosion_hit", "bone_str", str_shared(fields.explosion_hit.c_str()));
    out.w_str(0, "bone_capsule_hit", "bone_str", str_shared(fields.capsule_hit.c_str()));
    out.w_fp32(0, "camera_height_factor", "fp32", fields.camera_height_factor);
}

// The position in fields.cameras decides both the section's name and which extra fields it gets;
// the camera data itself holds no kind.
void write_body_camera_sections(u_archive& out, const body_camera_fields& fields)
{
    static const char* const names[6] = {"actor_firsteye_cam", "actor_ladder_cam",  "actor_look_cam",
                                         "actor_free_cam",     "actor_station_cam", "actor_locked_cam"};
    for (int i = 0; i < 6; ++i) {
        const camera_class_fields& c = fields.cameras[i];
        // Each handle is released at the end of its pass, before the next camera's section is
        // opened.
        u_archive_ptr section = out.do_w_section(0, names[i], "section");
        section->w_vec2f(0, "lim_yaw", "vec2f", c.lim_yaw);
        section->w_vec2f(0, "lim_pitch", "vec2f", c.lim_pitch);
        section->w_vec2f(0, "lim_roll", "vec2f", c.lim_roll);
        section->w_bool(0, "first_eye", "bool", c.first_eye);
        section->w_fp32(0, "limit_factor", "fp32", c.limit_factor);
        // Indices 2 and 3 are the look and free cameras, 4 is the station. Cameras 0, 1 and 5 end
        // at "limit_factor", so zoom or pitch-ratio values set on them are dropped without notice.
        if (i == 2 || i == 3) {
            section->w_vec2f(0, "lim_zoom", "vec2f", c.lim_zoom);
            section->w_fp32(0, "zoom_speed", "fp32", c.zoom_speed);
        } else if (i == 4) {
            section->w_fp32(0, "limit_pitch_factor", "fp32", c.limit_pitch_factor);
            section->w_fp32(0, "limit_pitch_min_ratio", "fp32", c.limit_pitch_min_ratio);
        }
    }
}

// Members not named in an initializer keep the defaults of camera_class_fields, so the station
// camera still gets a pitch factor of 1 and a minimum ratio of 0.2.
body_camera_fields demo_body_cameras()
{
    body_camera_fields f;
    // The eyes turn all the way round: no yaw limits (a range, even of
    // +-3.1, would leave the view a blind wedge behind it).
    const camera_class_fields eye = {.lim_pitch = {-1.3f, 1.3f}, .first_eye = true, .limit_factor = 1};
    f.cameras[0] = eye;
    // All defaults: zero limits on every axis and a limit factor of 0, which gives the ladder
    // camera its free movement.
    f.cameras[1] = {};
    f.cameras[2] = {.lim_pitch = {-1, 1}, .limit_factor = 1, .lim_zoom = {1, 4}, .zoom_speed = 2};
    // Copied from the look camera, so the line above has to run first, and a change to that camera
    // changes this one too.
    f.cameras[3] = f.cameras[2];
    f.cameras[4] = {.lim_yaw = {-1.5f, 1.5f}, .lim_pitch = {-0.6f, 0.6f}, .limit_factor = 1};
    f.cameras[5] = eye;
    return f;
}

} // namespace vfx

