// The NPC class record (base_npc::static_params): the entity's record, the
// physics body's, the bone names, the camera height and the camera
// sections, then the record's own fields in the file's order. An archive
// without field names holds the values by position alone, so the order of
// visit_fields is the file format.

#include "objects/base/base_npc.h"

#include "core/archive/archive_fields.h"
#include "game/npc/base_npc_cameras.h"
#include "game/records/record_fields.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/entrypoint.h"

namespace {

using params = base_npc::static_params;

// Reads the fields in file order.
class field_reader : public record_field_reader {
public:
    using record_field_reader::record_field_reader;

    void text(const char* key, str_shared& v) { v = m_in.r_str(0, key); }
    // The motion is prefetched by the model that plays it: the name alone
    // is kept here.
    void animation(const char* key, str_shared& v) { v = archive_fields::r_reference(m_in, 0, key, "animation_str"); }
    void particles(const char* key, str_shared& v)
    {
        // The type string given here has to stay the same as the one field_writer writes for this
        // kind of field.
        v = archive_fields::r_reference(m_in, 0, key, "particles, str_shared");
        // Loading also passes the name on to the particle tracing; saving has no such side effect.
        vfs_trace_particle_system(v, 0);
    }
};

// Writes the same fields.
class field_writer : public record_field_writer {
public:
    using record_field_writer::record_field_writer;

    // The writer offers the same method names as the reader, so one visit function can drive
    // either of them.
    void text(const char* key, const str_shared& v) { m_out.w_str(0, key, "stringz", v); }
    void animation(const char* key, const str_shared& v) { m_out.w_str(0, key, "animation_str", v); }
    void particles(const char* key, const str_shared& v) { m_out.w_str(0, key, "particles, str_shared", v); }
};

// On load Record is the plain record and Fields the reader; on save the record is const and Fields
// the writer. One list of calls thus fixes the order for both, and a field added, dropped or moved
// here shifts the values after it in an archive without names.
template <class Record, class Fields>
void visit_motions(Record& r, Fields& f)
{
    f.fp32("min_pforce_coef", r.min_pforce_coef);
    f.fp32("max_pforce_coef", r.max_pforce_coef);
    f.animation("death_init_anim", r.death_init_anim);
    static const char* const faces[4] = {"death_face_anim0", "death_face_anim1", "death_face_anim2",
                                         "death_face_anim3"};
    for (int i = 0; i < 4; ++i)
        f.animation(faces[i], r.death_face_anim[i]);
    f.u32v("footsteps_min_interval", r.footsteps_min_interval);
    // A key's place in this table is also its index in the record: event_die_complete fills
    // events[6]. Reordering the table would change both the file and which event each slot holds.
    static const char* const events[8] = {"event_step_left",      "event_step_right", "event_step_left_hand",
                                          "event_step_right_hand", "event_jump_left",  "event_jump_right",
                                          "event_die_complete",   "event_die_fall"};
    for (int i = 0; i < 8; ++i)
        f.text(events[i], r.events[i]);
    f.text("bone_foot_left", r.bone_foot_left);
    f.text("bone_foot_right", r.bone_foot_right);
    f.text("bone_hand_left", r.bone_hand_left);
    f.text("bone_hand_right", r.bone_hand_right);
}

template <class Record, class Fields>
void visit_sounds(Record& r, Fields& f)
{
    f.u32v("sound_type_unknown", r.sound_type_unknown);
    // Each slot is named by its constant, so the order in the file does not depend on the order of
    // the st_ values.
    f.u32v("sound_type_walk", r.sound_types[params::st_walk]);
    f.u32v("sound_type_run", r.sound_types[params::st_run]);
    f.u32v("sound_type_sprint", r.sound_types[params::st_sprint]);
    f.u32v("sound_type_crouch", r.sound_types[params::st_crouch]);
    f.u32v("sound_type_jump", r.sound_types[params::st_jump]);
    f.u32v("sound_type_landing", r.sound_types[params::st_landing]);
    f.fp32("fall_snd_min_impulse", r.fall_snd_min_impulse);
    f.fp32("fall_snd_max_impulse", r.fall_snd_max_impulse);
}

template <class Record, class Fields>
void visit_movement(Record& r, Fields& f)
{
    // Each speed is a vector of three, so these five keys take fifteen numbers, and run_speed
    // lands in speeds[3].
    static const char* const speeds[5] = {"walk_slowly_speed", "walk_speed", "run_slowly_speed", "run_speed",
                                          "sprint_speed"};
    for (int i = 0; i < 5; ++i)
        f.vec3(speeds[i], r.speeds[i]);
    f.fp32("strafe_coef", r.strafe_coef);
    f.fp32("backward_coef", r.backward_coef);
    f.fp32("nostrafe_speed", r.nostrafe_speed);
    f.fp32("free_accel", r.free_accel);
    f.fp32("alert_accel", r.alert_accel);
    f.fp32("danger_accel", r.danger_accel);
    f.fp32("sprint_accel", r.sprint_accel);
    f.u32v("move_shape_type", r.move_shape_type);
    f.u32v("pathfind_shape_type", r.pathfind_shape_type);
    // The file holds the path-finding rings first.
    static const char* const pathfind[4][2] = {{"pathfind_avoid_radius0", "pathfind_avoid_cost0"},
                                               {"pathfind_avoid_radius1", "pathfind_avoid_cost1"},
                                               {"pathfind_avoid_radius2", "pathfind_avoid_cost2"},
                                               {"pathfind_avoid_radius3", "pathfind_avoid_cost3"}};
    static const char* const move[4][2] = {{"move_avoid_radius0", "move_avoid_cost0"},
                                           {"move_avoid_radius1", "move_avoid_cost1"},
                                           {"move_avoid_radius2", "move_avoid_cost2"},
                                           {"move_avoid_radius3", "move_avoid_cost3"}};
    // Radius and cost alternate ring by ring: radius 0, cost 0, radius 1, cost 1. The two sets
    // need loops of their own, since all eight path-finding values come before the first movement
    // one.
    for (int i = 0; i < 4; ++i) {
        f.fp32(pathfind[i][0], r.pathfind_avoids[i].radius);
        f.fp32(pathfind[i][1], r.pathfind_avoids[i].cost);
    }
    for (int i = 0; i < 4; ++i) {
        f.fp32(move[i][0], r.move_avoids[i].radius);
        f.fp32(move[i][1], r.move_avoids[i].cost);
    }
}

template <class Record, class Fields>
void visit_behaviour(Record& r, Fields& f)
{
    // A negative value switches the limit off in base_npc::hit; 0 removes the push from hits on a
    // living body.
    f.fp32("hit_impulse_upper_bound", r.hit_impulse_upper_bound);
    f.fp32("wall_blood_distance", r.wall_blood_distance);
    f.angle("wall_blood_dispersion", r.wall_blood_dispersion);
    f.flag("wall_blood_animate", r.wall_blood_animate);
    f.fp32("width_coef", r.width_coef);
    f.fp32("height_coef", r.height_coef);
    f.fp32("strict_width_coef", r.strict_width_coef);
    f.fp32("strict_height_coef", r.strict_height_coef);
    f.u32v("danger_delay", r.danger_delay);
    f.u32v("uber_delay", r.uber_delay);
    f.u32v("alert_delay", r.alert_delay);
    f.flag("full_scripted_motion_play", r.full_scripted_motion_play);
    f.flag("use_physics_in_movement", r.use_physics_in_movement);
    f.flag("use_IKs", r.use_iks);
    f.flag("can_avoid", r.can_avoid);
    f.flag("can_push", r.can_push);
    f.fp32("scripted_push_distance", r.scripted_push_distance);
    f.fp32("scripted_push_smooth", r.scripted_push_smooth);
    f.fp32("scripted_push_min_coef", r.scripted_push_min_coef);
    f.fp32("scripted_push_max_coef", r.scripted_push_max_coef);
    f.fp32("foot_step_volume", r.foot_step_volume);
    f.fp32("net_foot_step_volume", r.net_foot_step_volume);
}

template <class Record, class Fields>
void visit_combat(Record& r, Fields& f)
{
    f.u32v("crit_slowdown_interval", r.crit_slowdown_interval);
    f.u32v("crit_speedup_interval", r.crit_speedup_interval);
    f.fp32("die_hard_coef", r.die_hard_coef);
    // The table order is the index into overpower_radius, so the first key is slot 0 and
    // overpower_radius_shotgun slot 8.
    static const char* const overpower[9] = {
        "overpower_radius_duplet", "overpower_radius_duplet_2b",  "overpower_radius_duplet_3b",
        "overpower_radius_duplet_4b", "overpower_radius_abzac",   "overpower_radius_uboynicheg",
        "overpower_radius_ashot",  "overpower_radius_saiga",      "overpower_radius_shotgun"};
    for (int i = 0; i < 9; ++i)
        f.fp32(overpower[i], r.overpower_radius[i]);
    f.fp32("overpower_dist_coef", r.overpower_dist_coef);
    // Chooses in sector_of between four hit directions and eight.
    f.flag("four_square_hit", r.four_square_hit);
    f.fp32("assault_taran_probability", r.assault_taran_probability);
    f.fp32("wounded_level", r.wounded_level);
    f.fp32("wounded_probability", r.wounded_probability);
    f.fp32("illuminated_radius_near", r.illuminated_radius_near);
    f.fp32("illuminated_radius_far", r.illuminated_radius_far);
    f.fp32("illuminated_distance", r.illuminated_distance);
    f.u32v("illuminated_react_interval", r.illuminated_react_interval);
    f.fp32("illuminated_react_level", r.illuminated_react_level);
    // These four steer burning to death. reduce_health kills when a burn leaves less than the
    // border, or when the summed burns exceed a sum above 0; dying_hit ends that state once other
    // hits reach the interrupt value.
    f.fp32("burn_health_falloff", r.burn_health_falloff);
    f.fp32("burn_health_sum", r.burn_health_sum);
    f.fp32("burn_health_border", r.burn_health_border);
    f.fp32("burn_health_interrupt", r.burn_health_interrupt);
    f.fp32("break_attack_distance", r.break_attack_distance);
    f.fp32("corpse_detect_distance", r.corpse_detect_distance);
    f.fp32("corpse_detect_dot", r.corpse_detect_dot);
    f.fp32("hud_blood_distance", r.hud_blood_distance);
    f.fp32("hud_blood_distance_shotgun", r.hud_blood_distance_shotgun);
    f.particles("hud_blood_particles", r.hud_blood_particles);
    f.particles("hud_blood_particles_gm", r.hud_blood_particles_gm);
    f.particles("hud_blood_particles_shotgun", r.hud_blood_particles_shotgun);
    f.particles("hud_blood_particles_shotgun_gm", r.hud_blood_particles_shotgun_gm);
}

// `v` within [low, high]; not a number: `low`.
float bounded(float v, float low, float high)
{
    // Written as a negated comparison because one with something that is not a number is false: v
    // < low would let it through. With bounds 0 and 300, -1 gives 0 and 350 gives 300.
    return !(v >= low) ? low : v > high ? high : v;
}

// "correct_hill_orient" sits between the behaviour's and the combat's
// fields: a bool in the file, 0 or 1 in the record.
template <class Record, class Fields>
void visit_own_fields(Record& r, Fields& f, bool& hill)
{
    // These calls follow the file's layout, so their order is as fixed as that of the fields
    // inside them.
    visit_motions(r, f);
    visit_sounds(r, f);
    visit_movement(r, f);
    visit_behaviour(r, f);
    // The bool is the caller's local, since the record holds a number: load turns it into 0 or 1
    // afterwards, and save sets it beforehand.
    f.flag("correct_hill_orient", hill);
    visit_combat(r, f);
}

} // namespace

void base_npc::static_params::load(u_archive& in, u16 version)
{
    // Each part consumes its share of the archive before the next one starts, so these calls must
    // stay in step with save. The version goes to the nested records; the fields visited below are
    // read the same way for any version.
    centity::static_params::load(in, version);
    physics.load(in, version);
    brain.load(in, version);
    monster.load(in, version);
    bone_head = archive_fields::r_reference(in, 0, "bone_head", "bone_str");
    bone_explosion_hit = archive_fields::r_reference(in, 0, "bone_explosion_hit", "bone_str");
    bone_capsule_hit = archive_fields::r_reference(in, 0, "bone_capsule_hit", "bone_str");
    // Passed through finite_or_zero before it is stored, so a broken number in the file does not
    // reach the camera height.
    camera_height_factor = mov_control::static_params::finite_or_zero(in.r_fp32(0, "camera_height_factor"),
                                                                      "camera_height_factor");
    // The cameras are held through a pointer that is used without a test, so it has to be set
    // before load or save is called.
    cameras->load(in, version);
    field_reader fields(in);
    bool hill = false;
    visit_own_fields(*this, fields, hill);
    correct_hill_orient = hill ? 1 : 0;
    // Limits are applied after the whole record is read, so they do not disturb the position in
    // the archive. An effort or volume outside its range is pulled to the nearest end: a
    // foot_step_volume of 3 becomes 2.
    min_pforce_coef = bounded(min_pforce_coef, 0, 300);
    max_pforce_coef = bounded(max_pforce_coef, 0, 300);
    foot_step_volume = bounded(foot_step_volume, 0, 2);
    net_foot_step_volume = bounded(net_foot_step_volume, 0, 2);
}

void base_npc::static_params::save(u_archive& out) const
{
    // Mirrors load call for call. Values go out as the record holds them, without the limits load
    // applies.
    centity::static_params::save(out);
    physics.save(out);
    brain.save(out);
    monster.save(out);
    // The key and type strings match those load asks for, in the same order.
    out.w_str(0, "bone_head", "bone_str", bone_head);
    out.w_str(0, "bone_explosion_hit", "bone_str", bone_explosion_hit);
    out.w_str(0, "bone_capsule_hit", "bone_str", bone_capsule_hit);
    out.w_fp32(0, "camera_height_factor", "fp32", camera_height_factor);
    cameras->save(out);
    field_writer fields(out);
    // A copy made ahead of the visit; any value other than 0 is written as true, so a record
    // holding 2 would load back as 1.
    bool hill = correct_hill_orient != 0;
    visit_own_fields(*this, fields, hill);
}
