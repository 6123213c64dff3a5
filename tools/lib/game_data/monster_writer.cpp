/*
 * Serialises monster data in two families: whole static records returned as bytes, and level data
 * or save state blocks written into an archive the caller already holds. A static record starts
 * with the shared body block, goes on with the common monster fields and ends with the kind's own
 * fields, while the biomass record takes a shorter path of its own. The writers keep no state
 * between calls, so the archive's position is what links them. The sequence of calls is therefore
 * the file format, and moving a line changes the layout.
 */
#include "game_data/monster_writer.h"

#include "ai/task_writer.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/strings/str_shared.h"
#include "objects/kinds/brain_static_params.h"

namespace vfx {

namespace {

// Converts the names to a list of str_shared, the form handed to the array writer. An empty vector
// still reaches that call with an empty list, so the key keeps its place in the sequence.
void write_names(u_archive& out, const char* key, const std::vector<std::string>& names)
{
    u_vector16<str_shared> list;
    for (const std::string& name : names)
        (void)list.push_back(str_shared(name.c_str()));
    out.do_w_str_array(0, key, "str_array16", list);
}

// The common front of the monster records. Callers can vary the object, the entity and the bones;
// the physics body, the brain parameters, the cameras and the NPC class fields come from defaults
// or demo values set here.
void write_body_record(u_archive& out, const static_params_fields& object, const entity_static_fields& entity,
                       const body_bone_fields& bones)
{
    // The version comes before the blocks whose layout may depend on it, as the ameba's ammunition
    // class does.
    out.w_u16(0, "version", "u16", object.version);
    write_object_fields(out, object);
    write_entity_fields(out, entity);
    write_npc_body_static(out, {});
    // A temporary with default parameters saves itself into the archive, so this block follows
    // whatever that type's own save writes. It has to stay between the physics body and the bones.
    ai_brain_unit_static_params{}.save(out);
    write_body_bones(out, bones);
    write_body_camera_sections(out, demo_body_cameras());
    write_npc_class_fields(out, {});
}

} // namespace

// Writes the gait under keys with the "monster_" prefix. The save state stores the same struct
// under keys that start with an underscore, so a change to the gait fields has to be made in both
// writers. There is no linear velocity for the fast gait, only a leg turning speed.
void write_monster_brain_level_data(u_archive& out, const monster_brain_level_fields& fields)
{
    out.w_fp32(0, "monster_stand_lin_vel", "fp32", fields.stand_lin_vel);
    out.w_fp32(0, "monster_stand_legs_ang_vel", "fp32", fields.stand_legs_ang_vel);
    out.w_fp32(0, "monster_slow_lin_vel", "fp32", fields.slow_lin_vel);
    out.w_fp32(0, "monster_slow_legs_ang_vel", "fp32", fields.slow_legs_ang_vel);
    out.w_fp32(0, "monster_fast_legs_ang_vel", "fp32", fields.fast_legs_ang_vel);
}

// Writes the monster's gait block itself, so a caller must not write that block first. The
// librarian's and the aqua female's level data writers leave it to the caller.
void write_watchman_brain_level_data(u_archive& out, const monster_brain_level_fields& fields, u8 type)
{
    write_monster_brain_level_data(out, fields);
    out.w_u8(0, "watchman_type", "u8", type);
}

// Writes only the librarian's own keys; the gait block has to be in the archive already. The time
// keys spell "agression" with one g and the radius key has two, and the field names follow the
// same split. The spelling is part of each key, so keep it when editing.
void write_librarian_brain_level_data(u_archive& out, const librarian_brain_level_fields& f)
{
    out.w_fp32(0, "librarian_hit_agression_time", "fp32", f.hit_agression_time);
    out.w_fp32(0, "librarian_light_dmg_agression_time", "fp32", f.light_dmg_agression_time);
    out.w_fp32(0, "librarian_heavy_dmg_agression_time", "fp32", f.heavy_dmg_agression_time);
    out.w_fp32(0, "librarian_nearby_attack_agression_time", "fp32", f.nearby_attack_agression_time);
    out.w_fp32(0, "librarian_not_look_agression_time", "fp32", f.not_look_agression_time);
    // The radii and the eye cone are whole numbers, while the times and probabilities around them
    // are floats. Changing a field's type here would change how its four bytes are read.
    out.w_u32(0, "librarian_aggression_radius", "u32", f.aggression_radius);
    out.w_fp32(0, "librarian_attack_after_turn_probability", "fp32", f.attack_after_turn_probability);
    out.w_bool(0, "librarian_sprint_acceleration", "bool", f.sprint_acceleration);
    out.w_fp32(0, "librarian_look_around_probability", "fp32", f.look_around_probability);
    out.w_fp32(0, "librarian_look_timeout_min", "fp32", f.look_timeout_min);
    out.w_fp32(0, "librarian_look_timeout_max", "fp32", f.look_timeout_max);
    out.w_u32(0, "librarian_look_radius_min", "u32", f.look_radius_min);
    out.w_u32(0, "librarian_look_radius_max", "u32", f.look_radius_max);
    out.w_fp32(0, "librarian_crit_hide_probability", "fp32", f.crit_hide_probability);
    out.w_fp32(0, "librarian_angry_idle_interval_min", "fp32", f.angry_idle_interval_min);
    out.w_fp32(0, "librarian_angry_idle_interval_max", "fp32", f.angry_idle_interval_max);
    out.w_u32(0, "librarian_look_eye_fov", "u32", f.look_eye_fov);
    out.w_bool(0, "librarian_hide_instead_escape", "bool", f.hide_instead_escape);
    out.w_fp32(0, "librarian_wait_in_hide_time", "fp32", f.wait_in_hide_time);
    out.w_bool(0, "librarian_return_if_enemy_on_map", "bool", f.return_if_enemy_on_map);
}

// The timers are written just as given, so the caller must already have turned them into time
// left.
void write_librarian_brain_active(u_archive& out, const librarian_brain_active_fields& f)
{
    out.w_u32(0, "_can_attack_timer", "u32", f.can_attack_timer);
    out.w_u32(0, "_look_eye_timer", "u32", f.look_eye_timer);
    out.w_u32(0, "_can_not_attack_timer", "u32", f.can_not_attack_timer);
    out.w_u8(0, "_librarian_state", "u8", f.state);
}

// Writes the current task, the base brain's fields, and then the monster's own state. Two values
// are conditional, so the block's length depends on the flags byte, the pose switch and the enemy
// position switch.
void write_monster_brain_active(u_archive& out, const monster_brain_active_fields& fields)
{
    out.w_u32(0, "_cur_task", "u32", fields.cur_task);
    // The base brain's block sits between the task and the gait. It takes no values from the
    // fields struct, so callers cannot vary it here.
    ai_state::write_ai_brain_fields(out);
    const monster_brain_level_fields& g = fields.gait;
    out.w_fp32(0, "_stand_lin_vel", "fp32", g.stand_lin_vel);
    out.w_fp32(0, "_stand_legs_ang_vel", "fp32", g.stand_legs_ang_vel);
    out.w_fp32(0, "_slow_lin_vel", "fp32", g.slow_lin_vel);
    out.w_fp32(0, "_slow_legs_ang_vel", "fp32", g.slow_legs_ang_vel);
    out.w_fp32(0, "_fast_legs_ang_vel", "fp32", g.fast_legs_ang_vel);
    out.w_u32(0, "overfight", "u32", fields.overfight);
    out.w_bool8_bits(0, "flags0", "bool8", fields.flags);
    // Bit 0 of the flags calls for a pose. With the default flags 0x02 and pose false, 0x02 & 1 is
    // 0 and nothing is written; with 0x03 the result is 1 and the pose follows. Setting pose to
    // true adds it without changing the flags byte already written, so the two can be made to
    // disagree on purpose.
    if ((fields.flags & 1) != 0 || fields.pose) {
        _matrix pose = m4f_identity;
        // The pose is a fixed sample: no rotation, with its position at (1, 2, 3). The distinct
        // coordinates make swapped components easy to spot when the value is read back.
        pose.c = {1, 2, 3, 1};
        out.w_pose(0, "_scr_xform", "pose, matrix", pose);
    }
    out.w_bool(0, "_scr_enemy_pos_valid", "bool", fields.enemy_pos_valid);
    // The flag written just before tells a reader whether a position follows, so both must use the
    // same field. The position is a fixed sample, (4, 5, 6, 1), and the caller chooses only
    // whether it is present.
    if (fields.enemy_pos_valid)
        out.w_vec4f(0, "_scr_enemy_pos", "vec4f", {4, 5, 6, 1});
    out.w_u16(0, "_param_passive", "u16", fields.param_passive);
    out.w_u16(0, "_param_turn_on_place", "u16", fields.param_turn_on_place);
    out.w_u8(0, "_group_model", "u8", fields.group_model);
    out.w_fp32(0, "_group_orbit_radius", "fp32", fields.group_orbit_radius);
}

// The lair locker's four values lose their "locker" prefix in the keys: locker_cover becomes
// "_cover" and locker_owner becomes "_owner". They come right after the lair id and before the
// brain's own state byte.
void write_lurker_brain_active(u_archive& out, const lurker_brain_active_fields& f)
{
    out.w_u16(0, "_lair", "u16", f.lair);
    out.w_u16(0, "_cover", "u16", f.locker_cover);
    out.w_u16(0, "_owner", "u16", f.locker_owner);
    out.w_u16(0, "_reuse_delay", "u16", f.locker_reuse_delay);
    out.w_bool(0, "_realloc", "bool", f.locker_realloc);
    out.w_u8(0, "_state", "u8", f.state);
    out.w_u8(0, "_attack_ctr", "u8", f.attack_ctr);
    out.w_bool(0, "_can_attack", "bool", f.can_attack);
    out.w_bool(0, "_escaping", "bool", f.escaping);
    out.w_bool(0, "_test_lookback", "bool", f.test_lookback);
    out.w_bool(0, "_force_nolair_attack", "bool", f.force_nolair_attack);
}

// Writes the fields common to the monster kinds. The bones in the same struct are not written
// here; the record functions hand them to the body block, which comes earlier.
void write_monster_fields(u_archive& out, const monster_fields& f)
{
    out.w_bool(0, "group_behavior", "bool", f.group_behavior);
    out.w_bool(0, "dbg_pacifist", "bool", f.dbg_pacifist);
    out.w_bool(0, "dbg_show_role", "bool", f.dbg_show_role);
    out.w_bool(0, "dbg_show_orbit", "bool", f.dbg_show_orbit);
    out.w_fp32(0, "orbit_radius", "fp32", f.orbit_radius);
    out.w_fp32(0, "orbit_epsilon", "fp32", f.orbit_epsilon);
    // The three angles go out as plain floats with no conversion, so the default approach_delta of
    // 30 is stored as 30.
    out.w_fp32(0, "approach_delta", "fp32", f.approach_delta);
    out.w_fp32(0, "revolve_delta_min", "fp32", f.revolve_delta_min);
    out.w_fp32(0, "revolve_delta_max", "fp32", f.revolve_delta_max);
    out.w_fp32(0, "snarl_probability", "fp32", f.snarl_probability);
    out.w_fp32(0, "evil_time_min", "fp32", f.evil_time_min);
    out.w_fp32(0, "evil_time_max", "fp32", f.evil_time_max);
    out.w_fp32(0, "evil_time_back_min", "fp32", f.evil_time_back_min);
    out.w_fp32(0, "evil_time_back_max", "fp32", f.evil_time_back_max);
    out.w_u32(0, "group_model_type", "u32", f.group_model_type);
    // The two name lists have variable length, so the offsets of the values after them depend on
    // how many names there are and how long they are.
    write_names(out, "vulnerable_motions", f.vulnerable_motions);
    write_names(out, "vulnerable_bones", f.vulnerable_bones);
    out.w_fp32(0, "vulnerability_factor", "fp32", f.vulnerability_factor);
    out.w_str(0, "throw_weapon_locator", "stringz", str_shared(f.throw_weapon_locator.c_str()));
    out.w_u32(0, "throw_weapon_time", "u32", f.throw_weapon_time);
    out.w_fp32(0, "throw_weapon_speed", "fp32", f.throw_weapon_speed);
    out.w_fp32(0, "throw_weapon_height", "fp32", f.throw_weapon_height);
    out.w_bool(0, "throw_weapon_force_dir", "bool", f.throw_weapon_force_dir);
    out.w_u32(0, "crit_switch_aggressor", "u32", f.crit_switch_aggressor);
    out.w_u32(0, "crit_cooldown", "u32", f.crit_cooldown);
}

// The timeout is an integer and the distance and chances are floats; the kind's record places
// these directly after the common monster fields.
void write_lurker_fields(u_archive& out, const lurker_fields& f)
{
    out.w_u32(0, "lookout_timeout", "u32", f.lookout_timeout);
    out.w_fp32(0, "change_lair_dist", "fp32", f.change_lair_dist);
    out.w_fp32(0, "change_lair_chance", "fp32", f.change_lair_chance);
    out.w_fp32(0, "lookback_retreat_chance", "fp32", f.lookback_retreat_chance);
    out.w_fp32(0, "second_attack_chance", "fp32", f.second_attack_chance);
    out.w_fp32(0, "nolair_attack_chance", "fp32", f.nolair_attack_chance);
}

void write_harpy_fields(u_archive& out, const harpy_fields& f)
{
    out.w_u32(0, "cover_crit_time", "u32", f.cover_crit_time);
    out.w_u32(0, "cover_crit_cooldown", "u32", f.cover_crit_cooldown);
    out.w_bool(0, "ragdoll_in_water", "bool", f.ragdoll_in_water);
}

// Ends with a list of variable length, whose element count is taken from the vector.
void write_arahind_fields(u_archive& out, const arahind_fields& f)
{
    out.w_str(0, "weak_signal", "stringz", f.weak_signal.c_str());
    out.w_str(0, "lay_event", "stringz", f.lay_event.c_str());
    out.w_fp32(0, "obstacle_radius", "fp32", f.obstacle_radius);
    // Passes the vector's storage and its length. The length is not checked here, so a caller who
    // replaces the default six timeouts with five gets five written.
    out.w_u32_words(0, "intensity_timeouts", "u32_array", f.intensity_timeouts.data(),
                    u32(f.intensity_timeouts.size()));
}

// The part shared by the aqua female and the small aqua male. Their structs derive from this one,
// so they pass themselves and only the base fields are seen here. A key added here shifts the
// layout of both kinds.
void write_aqua_monster_fields(u_archive& out, const aqua_monster_fields& f)
{
    out.w_fp32(0, "crit_headshot", "fp32", f.crit_headshot);
    out.w_str(0, "crit_headshot_anim", "animation_str", f.crit_headshot_anim.c_str());
    out.w_fp32(0, "climb_crit_head_health", "fp32", f.climb_crit_head_health);
    write_names(out, "normal_crit_bones", f.normal_crit_bones);
    out.w_fp32(0, "water_crit_head_health", "fp32", f.water_crit_head_health);
    out.w_u8(0, "slow_speed_mov_type", "u8", f.slow_speed_mov_type);
    out.w_str(0, "splash_particle_bone", "bone_str", f.splash_particle_bone.c_str());
    // The two particle names pass 0x200000 as the first argument, where the other keys in this
    // writer pass 0. Keep that value if these lines are moved or copied.
    out.w_str(0x200000, "splash_in_particle", "particles, str_shared", f.splash_in_particle.c_str());
    out.w_str(0x200000, "splash_out_particle", "particles, str_shared", f.splash_out_particle.c_str());
}

// Unlike the female and the small male, the big male's struct has no shared aqua part, so these
// three keys follow the common monster fields directly.
void write_aqua_male_big_fields(u_archive& out, const aqua_male_big_fields& f)
{
    write_names(out, "spec_attacks", f.spec_attacks);
    out.w_u8(0, "spec_attack_interval_min", "u8", f.spec_attack_interval_min);
    out.w_u8(0, "spec_attack_interval_max", "u8", f.spec_attack_interval_max);
}

// Writes the shared aqua part first, then the small male's own keys. Several values come in a
// normal and a closed form, such as hard_crit_cooldown with 3000 and hard_crit_cooldown_closed
// with 5000 by default, and each form has its own key.
void write_aqua_male_small_fields(u_archive& out, const aqua_male_small_fields& f)
{
    write_aqua_monster_fields(out, f);
    out.w_str(0, "hide_delta_anim", "animation_str", f.hide_delta_anim.c_str());
    out.w_u32(0, "hide_delta_cooldown", "u32", f.hide_delta_cooldown);
    out.w_u32(0, "hard_crit_cooldown", "u32", f.hard_crit_cooldown);
    out.w_u32(0, "hard_crit_cooldown_closed", "u32", f.hard_crit_cooldown_closed);
    out.w_str(0, "normal_mouth_crit_bone", "bone_str", f.normal_mouth_crit_bone.c_str());
    out.w_u32(0, "normal_mouth_crit_cooldown", "u32", f.normal_mouth_crit_cooldown);
    out.w_u32(0, "normal_mouth_crit_allowed", "u32", f.normal_mouth_crit_allowed);
    out.w_fp32(0, "closed_mode_health", "fp32", f.closed_mode_health);
    out.w_fp32(0, "slow_speed_closed_dist", "fp32", f.slow_speed_closed_dist);
    out.w_u8(0, "slow_speed_closed_mov_type", "u8", f.slow_speed_closed_mov_type);
    out.w_u8(0, "increase_speed_mov_type", "u8", f.increase_speed_mov_type);
    out.w_u32(0, "hissing_cooldown", "u32", f.hissing_cooldown);
    out.w_fp32(0, "hissing_dist_normal", "fp32", f.hissing_dist_normal);
    out.w_fp32(0, "hissing_dist_closed", "fp32", f.hissing_dist_closed);
    out.w_fp32(0, "hissing_health", "fp32", f.hissing_health);
    out.w_fp32(0, "hissing_angle", "fp32", f.hissing_angle);
    out.w_fp32(0, "hide_interrupt_health", "fp32", f.hide_interrupt_health);
    out.w_bool(0, "danger_turn_on_place", "bool", f.danger_turn_on_place);
    out.w_fp32(0, "spec_sprint_min_dist", "fp32", f.spec_sprint_min_dist);
    out.w_fp32(0, "spec_sprint_max_dist", "fp32", f.spec_sprint_max_dist);
    out.w_fp32(0, "spec_sprint_speed", "fp32", f.spec_sprint_speed);
    out.w_bool(0, "spec_sprint_closed", "bool", f.spec_sprint_closed);
}

// The order follows the archive and not the struct: the climb byte comes between the head health
// and the two health deltas, though it is declared after the floats. Use these lines, not the
// declaration, as the guide to the layout.
void write_aqua_male_small_active(u_archive& out, const aqua_male_small_active_fields& f)
{
    out.w_fp32(0, "_head_health", "fp32", f.head_health);
    out.w_u8(0, "_climb", "u8", f.climb);
    out.w_fp32(0, "_head_health_delta", "fp32", f.head_health_delta);
    out.w_fp32(0, "_body_health_delta", "fp32", f.body_health_delta);
    out.w_fp32(0, "_climb_hit_was", "fp32", f.climb_hit_was);
    // Two flag bytes share the key "_flags", so only their order tells them apart: the aqua part's
    // byte first, then the small male's own. Swapping the lines would exchange their meaning with
    // no change in size or key.
    out.w_bool8_bits(0, "_flags", "bool8", f.aqua_flags);
    out.w_bool8_bits(0, "_flags", "bool8", f.flags);
    out.w_u32(0, "_normal_crit_timer_closed", "u32", f.normal_crit_timer_closed);
    out.w_u32(0, "_normal_mouth_crit_timer", "u32", f.normal_mouth_crit_timer);
    out.w_u32(0, "_normal_mouth_crit_allowed", "u32", f.normal_mouth_crit_allowed);
}

// Expects the monster brain's save state to be in the archive already. The sprint's values stay
// together, from its timer to its target, and the target is stored with four components.
void write_aqua_male_small_brain_active(u_archive& out, const aqua_male_small_brain_active_fields& f)
{
    out.w_u32(0, "_hissing_cooldown", "u32", f.hissing_cooldown);
    out.w_u32(0, "_crit_cooldown", "u32", f.crit_cooldown);
    out.w_u32(0, "_spec_sprint_timer", "u32", f.spec_sprint_timer);
    out.w_u8(0, "_spec_sprint_ex", "u8", f.spec_sprint_ex);
    out.w_fp32(0, "_spec_sprint_speed", "fp32", f.spec_sprint_speed);
    out.w_vec4f(0, "_spec_sprint_target", "vec4f", f.spec_sprint_target);
}

// Writes the shared aqua part, then the female's own keys, and closes with a table of variable
// length.
void write_aqua_female_fields(u_archive& out, const aqua_female_fields& f)
{
    write_aqua_monster_fields(out, f);
    // Pairs each key with a pointer to its string, so no string is copied. The first entry spells
    // out std::pair to give the list its element type, which the braced entries after it then use.
    // The list order is the file order.
    for (const auto& [key, name] : {std::pair{"hunter_delta_anim", &f.hunter_delta_anim},
                                    {"coast_attack_forward_add_anim", &f.coast_attack_forward_add_anim},
                                    {"coast_attack_right_add_anim", &f.coast_attack_right_add_anim},
                                    {"coast_attack_left_add_anim", &f.coast_attack_left_add_anim}})
        out.w_str(0, key, "animation_str", name->c_str());
    out.w_fp32(0, "water_sputum_dist_min", "fp32", f.water_sputum_dist_min);
    out.w_fp32(0, "water_sputum_dist_max", "fp32", f.water_sputum_dist_max);
    out.w_fp32(0, "surface_sputum_dist_min", "fp32", f.surface_sputum_dist_min);
    out.w_fp32(0, "surface_sputum_dist_max", "fp32", f.surface_sputum_dist_max);
    out.w_u32(0, "wait_in_hide_min", "u32", f.wait_in_hide_min);
    out.w_u32(0, "wait_in_hide_max", "u32", f.wait_in_hide_max);
    out.w_fp32(0, "sputum_crit_head_health", "fp32", f.sputum_crit_head_health);
    out.w_fp32(0, "hide_interrupt_head_health", "fp32", f.hide_interrupt_head_health);
    out.w_fp32(0, "hide_interrupt_body_health", "fp32", f.hide_interrupt_body_health);
    out.w_fp32(0, "wisle_dist", "fp32", f.wisle_dist);
    out.w_fp32(0, "wisle_prob", "fp32", f.wisle_prob);
    out.w_fp32(0, "wisle_angle", "fp32", f.wisle_angle);
    out.w_u32(0, "wisle_cooldown", "u32", f.wisle_cooldown);
    // The row count is declared up front, so the loop must take exactly one row for each entry.
    // With the default table the count is 3, and the second row holds "pos" as (45, 4), the angle
    // first and the distance second.
    auto rows = out.w_array(0, "surface_sputum_pos", "rec_%04d", u32(f.surface_sputum_pos.size()));
    for (const auto& [angle, distance] : f.surface_sputum_pos)
        (**rows->next()).w_vec2f(0, "pos", "vec2f", {angle, distance});
}

// A float lies between two state bytes, so the block is not a run of bytes followed by floats. The
// gait block must come before it.
void write_aqua_female_brain_level_data(u_archive& out, const aqua_female_brain_level_fields& f)
{
    out.w_u8(0, "allowed_state", "u8", f.allowed_state);
    out.w_fp32(0, "hunter_state_prob", "fp32", f.hunter_state_prob);
    out.w_u8(0, "am_state", "u8", f.am_state);
}

// The flags are split around the timer: "_was_hunter" comes early, while "_coast" and the two
// flags after it follow "_wisle_timer". Grouping them by type would break the layout.
void write_aqua_female_brain_active(u_archive& out, const aqua_female_brain_active_fields& f)
{
    out.w_u8(0, "_my_state", "u8", f.my_state);
    out.w_bool(0, "_was_hunter", "bool", f.was_hunter);
    out.w_vec3f(0, "_last_sputum_hold_aloof", "vec3f", f.last_sputum_hold_aloof);
    out.w_u32(0, "_wisle_timer", "u32", f.wisle_timer);
    out.w_bool(0, "_coast", "bool", f.coast);
    out.w_bool(0, "_cant_exit_to_surf", "bool", f.cant_exit_to_surf);
    out.w_bool(0, "_wisle_done", "bool", f.wisle_done);
    out.w_u32(0, "_coast_timer", "u32", f.coast_timer);
    out.w_u32(0, "_hold_aloof_timer", "u32", f.hold_aloof_timer);
}

// Writes the attack, then one section for each named action, then the escape, melee and slow-down
// values. The sections sit in the middle, so leaving one out moves what follows.
void write_ziruver_female_fields(u_archive& out, const ziruver_female_fields& f)
{
    out.w_u8(0, "attack_hit_type", "u8", f.attack_hit_type);
    out.w_fp32(0, "attack_power", "fp32", f.attack_power);
    out.w_fp32(0, "attack_range", "fp32", f.attack_range);
    // This angle goes through the archive's angle writer under its own type tag, unlike the
    // monster's and the watchman's angles, which are written as plain floats.
    out.w_angle(0, "attack_fov", "angle, fp32", f.attack_fov);
    out.w_fp32(0, "roar_probability", "fp32", f.roar_probability);
    // Sections are written in vector order. The default {"melee", 0, 2} gives distances from 0 to
    // 2 and keeps the struct's other defaults: a cooldown of 1000 to 3000 and a count of 1 to 3.
    for (const ziruver_action_fields& a : f.sections) {
        // An empty name leaves the whole action out, which lets a caller drop one without
        // rebuilding the list.
        if (a.section.empty())
            continue;
        auto section = out.do_w_section(0, a.section.c_str(), "section");
        // Without a section there is nowhere to put the values, so this action is passed over and
        // the loop goes on with the next.
        if (!section)
            continue;
        section->w_fp32(0, "dist_min", "fp32", a.dist_min);
        section->w_fp32(0, "dist_max", "fp32", a.dist_max);
        section->w_u32(0, "cooldown_min", "u32", a.cooldown_min);
        section->w_u32(0, "cooldown_max", "u32", a.cooldown_max);
        // The counts are signed, unlike the cooldowns before them, so negative values can be
        // stored.
        section->w_s32(0, "count_min", "s32", a.count_min);
        section->w_s32(0, "count_max", "s32", a.count_max);
    }
    out.w_fp32(0, "escape_probability", "fp32", f.escape_probability);
    out.w_u32(0, "escape_cooldown", "u32", f.escape_cooldown);
    out.w_fp32(0, "melee_dot_min", "fp32", f.melee_dot_min);
    out.w_fp32(0, "melee_dot_max", "fp32", f.melee_dot_max);
    out.w_str(0, "ultrasound_particle_name", "particles, str_shared", str_shared(f.ultrasound_particle_name.c_str()));
    out.w_fp32(0, "slow_speed_coef", "fp32", f.slow_speed_coef);
    out.w_u32(0, "slow_speed_time", "u32", f.slow_speed_time);
    out.w_u32(0, "slow_speed_accrue", "u32", f.slow_speed_accrue);
    out.w_u32(0, "slow_speed_falloff", "u32", f.slow_speed_falloff);
}

// Mixes integer times with float radii and ratios in file order. The avoid_angle is written as
// given, so the default of 30 degrees is stored as 30.
void write_watchman_fields(u_archive& out, const watchman_fields& f)
{
    out.w_fp32(0, "avoid_angle", "fp32", f.avoid_angle);
    out.w_u32(0, "avoid_cooldown", "u32", f.avoid_cooldown);
    out.w_u32(0, "avoid_melee_cooldown", "u32", f.avoid_melee_cooldown);
    out.w_u32(0, "avoid_time", "u32", f.avoid_time);
    out.w_fp32(0, "avoid_orbit_radius", "fp32", f.avoid_orbit_radius);
    out.w_fp32(0, "default_orbit_radius", "fp32", f.default_orbit_radius);
    out.w_fp32(0, "aggressive_orbit_radius", "fp32", f.aggressive_orbit_radius);
    out.w_u32(0, "roar_start_time", "u32", f.roar_start_time);
    out.w_fp32(0, "fear_orbit_radius", "fp32", f.fear_orbit_radius);
    out.w_u32(0, "fear_start_time", "u32", f.fear_start_time);
    out.w_fp32(0, "fear_distance", "fp32", f.fear_distance);
    out.w_u32(0, "fear_time", "u32", f.fear_time);
    out.w_fp32(0, "fear_dhealth", "fp32", f.fear_dhealth);
    out.w_u32(0, "get_reinforcements_cooldown", "u32", f.get_reinforcements_cooldown);
    out.w_u32(0, "group_model_updated_time", "u32", f.group_model_updated_time);
    out.w_fp32(0, "leader_can_be_attacker", "fp32", f.leader_can_be_attacker);
}

// The plain monster's record, and the one monster record here that takes entity fields from the
// caller; the kinds below pass defaults for them.
bytes monster_static_record(const static_params_fields& object, const entity_static_fields& entity,
                            const monster_fields& fields)
{
    return archive_bytes(0, [&](u_archive& out) {
        write_body_record(out, object, entity, fields.bones);
        write_monster_fields(out, fields);
    });
}

// Opens with the explosive's parameters and closes with its blast data, with the ameba's own keys
// between them. The version is needed only for the ammunition class.
void write_ameba_fields(u_archive& out, const ameba_fields& f, u16 version)
{
    write_explosive_params(out, f.explosive_params);
    out.w_str(0, "fire_tag", "stringz", str_shared(f.fire_tag.c_str()));
    out.w_str(0, "death_bone0", "stringz", str_shared(f.death_bone0.c_str()));
    out.w_str(0, "death_bone1", "stringz", str_shared(f.death_bone1.c_str()));
    out.w_str(0, "root_bone", "stringz", str_shared(f.root_bone.c_str()));
    // Both forms of the class go in together with the version, which decides between them. The
    // caller should fill in the form that the record's version uses.
    write_data_key(out, "ammo_class", f.ammo_class, f.ammo_class_name, version);
    // The cartridge section has the same key as the class value above it, the same pairing that
    // the machete's ammunition uses. If no section is returned, the cartridge is left out.
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        write_cartridge(*section, f.cartridge);
    out.w_fp32(0, "fire_power", "fp32", f.fire_power);
    out.w_fp32(0, "fire_impulse", "fp32", f.fire_impulse);
    out.w_fp32(0, "fire_speed", "fp32", f.fire_speed);
    out.w_fp32(0, "fire_distance", "fp32", f.fire_distance);
    out.w_fp32(0, "speed_clamp_falloff", "fp32", f.speed_clamp_falloff);
    out.w_fp32(0, "speed_clamp_mul_coef", "fp32", f.speed_clamp_mul_coef);
    out.w_fp32(0, "suicide_radius", "fp32", f.suicide_radius);
    write_explosive_data(out, f.explosive);
}

namespace {

// A kind's record: the body's, the monster's fields, then the kind's own.
template <class Tail>
bytes kind_static_record(const static_params_fields& object, const monster_fields& fields, const Tail& tail,
                         void (*write_tail)(u_archive&, const Tail&))
{
    // Tail is deduced from both the fields and the writer function, so passing a writer meant for
    // another kind does not compile. The entity's fields are defaults here, and the tail must come
    // last because the common fields precede it in each kind's record.
    return archive_bytes(0, [&](u_archive& out) {
        write_body_record(out, object, {}, fields.bones);
        write_monster_fields(out, fields);
        write_tail(out, tail);
    });
}

} // namespace

bytes lurker_static_record(const static_params_fields& object, const monster_fields& fields,
                           const lurker_fields& lurker)
{
    return kind_static_record(object, fields, lurker, write_lurker_fields);
}

bytes watchman_static_record(const static_params_fields& object, const monster_fields& fields,
                             const watchman_fields& watchman)
{
    return kind_static_record(object, fields, watchman, write_watchman_fields);
}

bytes harpy_static_record(const static_params_fields& object, const monster_fields& fields, const harpy_fields& harpy)
{
    return kind_static_record(object, fields, harpy, write_harpy_fields);
}

bytes ziruver_female_static_record(const static_params_fields& object, const monster_fields& fields,
                                   const ziruver_female_fields& female)
{
    return kind_static_record(object, fields, female, write_ziruver_female_fields);
}

bytes arahind_static_record(const static_params_fields& object, const monster_fields& fields,
                            const arahind_fields& arahind)
{
    return kind_static_record(object, fields, arahind, write_arahind_fields);
}

// The tail writer adds the shared aqua part itself, so it must not be written separately here.
bytes aqua_female_static_record(const static_params_fields& object, const monster_fields& fields,
                                const aqua_female_fields& female)
{
    return kind_static_record(object, fields, female, write_aqua_female_fields);
}

bytes aqua_male_big_static_record(const static_params_fields& object, const monster_fields& fields,
                                  const aqua_male_big_fields& male)
{
    return kind_static_record(object, fields, male, write_aqua_male_big_fields);
}

bytes aqua_male_small_static_record(const static_params_fields& object, const monster_fields& fields,
                                    const aqua_male_small_fields& male)
{
    return kind_static_record(object, fields, male, write_aqua_male_small_fields);
}

// Repeats the steps of the shared template because the ameba's writer takes a third argument, the
// version, and so does not fit the template's function pointer.
bytes ameba_static_record(const static_params_fields& object, const monster_fields& fields,
                          const ameba_fields& ameba)
{
    return archive_bytes(0, [&](u_archive& out) {
        write_body_record(out, object, {}, fields.bones);
        write_monster_fields(out, fields);
        // Passes on the version that the body block wrote at the start, so the ammunition class
        // layout agrees with the number a reader has seen.
        write_ameba_fields(out, ameba, object.version);
    });
}

// Does not use the monster body block: after the version come the object's fields and default
// entity fields, then the attack. No brain, bones, cameras or common monster fields are written,
// so changes to those leave this record as it is.
bytes biomass_large_static_record(const static_params_fields& object, const biomass_fields& biomass)
{
    return archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", object.version);
        write_object_fields(out, object);
        write_entity_fields(out, {});
        // The collision attack belongs between the entity's fields and the distance and yaw
        // window, which is written as plain floats without conversion.
        write_collision_attack(out, biomass.attack);
        out.w_fp32(0, "min_distance", "fp32", biomass.min_distance);
        out.w_fp32(0, "max_distance", "fp32", biomass.max_distance);
        out.w_fp32(0, "min_yaw", "fp32", biomass.min_yaw);
        out.w_fp32(0, "max_yaw", "fp32", biomass.max_yaw);
        out.w_str(0, "hit_tag_left", "stringz", biomass.hit_tag_left.c_str());
        out.w_str(0, "hit_tag_right", "stringz", biomass.hit_tag_right.c_str());
    });
}

} // namespace vfx
