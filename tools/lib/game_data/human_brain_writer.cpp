/*
 * Writes a human brain's settings as archive keys with nested sections, and builds the demo's
 * soldier settings, human class fields and brain record. The writer puts the plain keys out first,
 * then opens one section after another and hands each section's archive to a helper that fills it.
 * The demo builders write nothing themselves: they return filled structures for the caller to pass
 * on, and leave every field they don't set at its default.
 */
#include "game_data/human_brain_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {
namespace {

// Opens a named section in `out` and runs `body` on the section's own archive, which is held until
// `body` returns. When no archive comes back, `body` is not run and its keys are not written.
template <class Body>
void section(u_archive& out, const char* name, Body body)
{
    if (u_archive_ptr inner = out.do_w_section(0, name, "section"))
        body(*inner);
}

// The point's position and direction go out even when point_valid is false, so the set of keys
// stays the same whatever the settings hold.
void write_static_combat(u_archive& out, const human_brain_settings& s)
{
    out.w_bool(0, "hold_position", "bool", s.hold_position);
    out.w_u16(0, "anchor", "u16", s.anchor);
    out.w_fp32(0, "radius", "fp32", s.radius);
    out.w_fp32(0, "enemy_dist", "fp32", s.enemy_dist);
    out.w_bool(0, "point_valid", "bool", s.point_valid);
    out.w_vec3f(0, "point_pos", "vec3f", {s.point_pos[0], s.point_pos[1], s.point_pos[2]});
    out.w_vec3f(0, "point_dir", "vec3f", {s.point_dir[0], s.point_dir[1], s.point_dir[2]});
}

// Runs inside the "in_cover" section that write_common_combat opens. The minimum and maximum of
// each pair are written as they stand, with no check that they are in order.
void write_cover_task(u_archive& out, const human_brain_settings& s)
{
    out.w_u32(0, "enemy_seen_timeout", "u32", s.enemy_seen_timeout);
    out.w_u32(0, "lookout_min", "u32", s.lookout_min);
    out.w_u32(0, "lookout_max", "u32", s.lookout_max);
    out.w_u32(0, "aim_while_lookout_timeout", "u32", s.aim_while_lookout_timeout);
    out.w_u32(0, "lookout_cooldown_min", "u32", s.lookout_cooldown_min);
    out.w_u32(0, "lookout_cooldown_max", "u32", s.lookout_cooldown_max);
}

void write_common_combat(u_archive& out, const human_brain_settings& s)
{
    out.w_bool8_bits(0, "flags", "bool8", s.common_flags);
    out.w_fp32(0, "cover_min_dist", "fp32", s.cover_min_dist);
    out.w_fp32(0, "common_max_dist", "fp32", s.common_max_dist);
    out.w_fp32(0, "min_cover_weight", "fp32", s.min_cover_weight);
    out.w_fp32(0, "wounded_max_dist", "fp32", s.wounded_max_dist);
    out.w_u32(0, "timeout_min", "u32", s.timeout_min);
    out.w_u32(0, "timeout_max", "u32", s.timeout_max);
    out.w_u32(0, "timeout_min_see", "u32", s.timeout_min_see);
    out.w_u32(0, "timeout_max_see", "u32", s.timeout_max_see);
    out.w_fp32(0, "weight_delta", "fp32", s.weight_delta);
    out.w_fp32(0, "fire_enemy_min", "fp32", s.fire_enemy_min);
    out.w_fp32(0, "fire_enemy_max", "fp32", s.fire_enemy_max);
    out.w_u8(0, "combat_type", "u8", s.combat_type);
    // `out` is already the archive of "common_combat" here, so both sections nest inside it. The
    // lambdas must write to `c`: writing to `out` would put the keys one level too high.
    section(out, "in_cover", [&](u_archive& c) { write_cover_task(c, s); });
    section(out, "common", [&](u_archive& c) { write_common_combat_params(c, s.common); });
}

} // namespace

human_brain_settings demo_soldier_brain_settings()
{
    human_brain_settings s;
    // 0x02 sets bit 1 alone (wounded), which leaves covers (bit 0), combat without an enemy (bit
    // 2) and grenades (bit 3) off. The burst sizes and distances come from the struct's defaults,
    // so changing those defaults changes the demo soldiers too.
    s.common_flags = 0x02;
    s.combat_type = 1;
    return s;
}

void write_human_brain_settings(u_archive& out, const human_brain_settings& s)
{
    out.w_bool8_bits(0, "flags", "bool8", s.flags);
    out.w_fp32(0, "suppress_fire_min_dist", "fp32", s.suppress_fire_min_dist);
    out.w_fp32(0, "suppress_fire_timeout", "fp32", s.suppress_fire_timeout);
    out.w_fp32(0, "close_distance", "fp32", s.close_distance);
    out.w_u32(0, "close_min_queue_size", "u32", s.close_min_queue_size);
    out.w_u32(0, "close_max_queue_size", "u32", s.close_max_queue_size);
    out.w_u32(0, "close_min_queue_interval", "u32", s.close_min_queue_interval);
    out.w_u32(0, "close_max_queue_interval", "u32", s.close_max_queue_interval);
    out.w_u32(0, "min_queue_size", "u32", s.min_queue_size);
    out.w_u32(0, "max_queue_size", "u32", s.max_queue_size);
    out.w_u32(0, "min_queue_interval", "u32", s.min_queue_interval);
    out.w_u32(0, "max_queue_interval", "u32", s.max_queue_interval);
    out.w_u32(0, "behaviour_type", "u32", s.behaviour_type);
    section(out, "static_combat", [&](u_archive& inner) { write_static_combat(inner, s); });
    section(out, "common_combat", [&](u_archive& inner) { write_common_combat(inner, s); });
    // This section has no helper of its own; its keys must go to `inner`, not to `out`, to land
    // inside "alert".
    section(out, "alert", [&](u_archive& inner) {
        inner.w_bool(0, "search_enabled", "bool", s.search_enabled);
        inner.w_u32(0, "timeout_go_search", "u32", s.timeout_go_search);
        inner.w_u32(0, "timeout_nervous_alert", "u32", s.timeout_nervous_alert);
        inner.w_u32(0, "timeout_nervous_alert_uber", "u32", s.timeout_nervous_alert_uber);
    });
    // The section is opened with nothing in it, so its name is still present in the output.
    section(out, "scary", [](u_archive&) {});
}

npc_class_fields demo_human_class_fields()
{
    npc_class_fields fields;
    // Each speed is repeated for the three animation states: index 3 gives {3.0, 3.0, 3.0}. The
    // walking speed 1.4 fills two neighbouring slots, which is why five entries hold four
    // different speeds.
    const float speeds[5] = {0.8f, 1.4f, 1.4f, 3.0f, 4.5f};
    for (u32 i = 0; i < 5; ++i)
        fields.speeds[i] = {speeds[i], speeds[i], speeds[i]};
    // Its walk's feet step on the time tags of the soldier's walk motion.
    fields.footsteps_min_interval = demo_footsteps_min_interval;
    // Events and limbs pair up by index: the left step tag and left foot are both 0, the right
    // ones both 1. Reordering one list without the other would swap the feet.
    fields.events[0] = demo_step_left_tag;
    fields.events[1] = demo_step_right_tag;
    fields.limb_bones[0] = "bip01_l_foot";
    fields.limb_bones[1] = "bip01_r_foot";
    fields.limb_bones[2] = "bip01_l_hand";
    fields.limb_bones[3] = "bip01_r_hand";
    fields.fall_snd_min_impulse = 2;
    fields.fall_snd_max_impulse = 10;
    return fields;
}

ai_brain_unit_static_params demo_human_brain_record()
{
    ai_brain_unit_static_params brain;
    brain.crit_damage_falloff = 50;
    brain.silent_death_interval = 200;
    brain.silent_death_restore_time = 5000;
    // The same head limits are given to each of the three animation states.
    for (u32 s = 0; s < 3; ++s) {
        brain.look_head_clamp_x[s] = {0.6f, 0.6f};
        brain.look_head_clamp_y[s] = {1.2f, 1.2f};
    }
    // The attack is filled in completely before it is added, as is the hit reaction below.
    ai_brain_unit_static_params::melee_attack punch;
    punch.key = str_shared("demo_punch");
    punch.caption = str_shared("punch");
    punch.initial_dist = 1.2f;
    punch.melee_dist = 1.2f;
    punch.action = str_shared("hit");
    (void)brain.melee_attacks.push_back(punch);
    ai_brain_unit_static_params::delta_preset hit;
    hit.dh_preset = 0;
    hit.motion = str_shared("hit");
    hit.body_part1 = 1;
    (void)brain.delta_presets.push_back(hit);
    // The player's distance is kept as an addition to the optimal one (1.0 + 0.5 = 1.5), so
    // changing the first value moves both.
    brain.optimal_melee_dist = 1.0f;
    brain.player_melee_dist_plus = 0.5f;
    return brain;
}

} // namespace vfx
