/*
 * Builds script graph blocks for NPC and monster actions and triggers, as values that a graph can
 * hold and write out later. A builder pairs a block's type name with a lambda that writes the
 * block's own fields to a u_archive, so calling a builder writes nothing by itself. The lambdas
 * hold copies of their arguments and share no state. The follow and lead orders are the exception
 * in form: their field lists are free functions that write at once, and the matching blocks call
 * them. Type and field names are plain strings that the compiler cannot check, so a misspelt one
 * still builds.
 */
#include "level/npc_script_writer.h"

#include "core/archive/u_archive.h"

namespace vfx {

// The record is captured by copy, because the lambda may run after the caller's record, often a
// temporary, is gone. Capturing by reference would leave it dangling.
script_block goto_target_block(const goto_target_record& record)
{
    return {"actions/goto_target", [record](u_archive& out) {
                out.w_fp32(0, "target_range", "fp32", record.target_range);
                out.w_fp32(0, "not_going_range", "fp32", record.not_going_range);
                // Only the field's name depends on version0, while the value and its u8 type stay
                // the same. A movement_type of 2 is written as "movement_type" = 2 when version0
                // is set, and as "goto_movement_type" = 2 otherwise.
                out.w_u8(0, record.version0 ? "movement_type" : "goto_movement_type", "u8", record.movement_type);
                out.w_u8(0, "arrival_type", "u8", record.arrival_type);
                // The flags go out as one packed byte under a single name, not as separate bools,
                // so the caller combines the bits beforehand.
                out.w_bool8_bits(0, "flags", "bool8", record.flags);
            }};
}

// record.ex picks between two block types that take the same three fields. It is not written
// itself; the type name alone carries it.
script_block cover_path_block(const cover_path_record& record)
{
    return {record.ex ? "actions/play cover path ex" : "actions/play cover path", [record](u_archive& out) {
                out.w_bool(0, "fast_switch", "bool", record.fast_switch);
                out.w_bool(0, "fast_callback", "bool", record.fast_callback);
                out.w_bool(0, "take_last_cover", "bool", record.take_last_cover);
            }};
}

// Both radii are whole numbers here, unlike the fp32 ranges of goto_target_block, and are written
// as given: fallback_block(5, 10) stores min_radius 5 and max_radius 10.
script_block fallback_block(u32 min_radius, u32 max_radius)
{
    return {"actions/fallback", [=](u_archive& out) {
                out.w_u32(0, "min_radius", "u32", min_radius);
                out.w_u32(0, "max_radius", "u32", max_radius);
            }};
}

// The path is named by the id of its start point, written as an entity link rather than as a plain
// number.
script_block play_path_block(u16 start_point, bool start_from_nearest)
{
    return {"actions/play path", [=](u_archive& out) {
                out.w_entity_link(0, "start_point", "entity_link", start_point);
                out.w_bool(0, "start_from_nearest", "bool", start_from_nearest);
            }};
}

// Kept apart from follow_block so that the same fields can also be written straight into an
// archive that the caller already has open. The record's short names map to longer archive names,
// for example far_min to "far_distance_min".
void write_follow_order(u_archive& out, const follow_order_record& record)
{
    out.w_entity_link(0, "leader", "entity_link", record.leader);
    out.w_entity_link(0, "wait_point", "entity_link", record.wait_point);
    out.w_flags32(0, "flags", "flags32", record.flags);
    out.w_fp32(0, "far_distance_min", "fp32", record.far_min);
    out.w_fp32(0, "far_distance_max", "fp32", record.far_max);
    out.w_fp32(0, "follow_distance_min", "fp32", record.follow_min);
    out.w_fp32(0, "follow_distance_max", "fp32", record.follow_max);
    out.w_fp32(0, "near_distance_min", "fp32", record.near_min);
    out.w_fp32(0, "near_distance_max", "fp32", record.near_max);
    // The near delays are u32 between fp32 distances. Writing them as fp32 would change the stored
    // type under the same name.
    out.w_u32(0, "near_delay_min", "u32", record.near_delay_min);
    out.w_u32(0, "near_delay_max", "u32", record.near_delay_max);
    out.w_fp32(0, "max_distance", "fp32", record.max_distance);
}

// [=] copies the whole record although the parameter is a reference, so the block stays valid
// after the call returns.
script_block follow_block(const follow_order_record& record)
{
    return {"actions/ai/follow", [=](u_archive& out) { write_follow_order(out, record); }};
}

// The counterpart of write_follow_order, seen from the leader: it links the follower and up to
// three points, then writes the distances as min and max pairs, followed by two single limits.
void write_lead_order(u_archive& out, const lead_order_record& record)
{
    out.w_entity_link(0, "follower", "entity_link", record.follower);
    out.w_entity_link(0, "goal_point", "entity_link", record.goal_point);
    out.w_entity_link(0, "next_point", "entity_link", record.next_point);
    out.w_entity_link(0, "wait_point", "entity_link", record.wait_point);
    out.w_flags32(0, "flags", "flags32", record.flags);
    out.w_fp32(0, "wait_distance_min", "fp32", record.wait_min);
    out.w_fp32(0, "wait_distance_max", "fp32", record.wait_max);
    out.w_fp32(0, "lead_distance_min", "fp32", record.lead_min);
    out.w_fp32(0, "lead_distance_max", "fp32", record.lead_max);
    out.w_fp32(0, "retrieve_distance_min", "fp32", record.retrieve_min);
    out.w_fp32(0, "retrieve_distance_max", "fp32", record.retrieve_max);
    out.w_fp32(0, "success_distance", "fp32", record.success_distance);
    out.w_fp32(0, "max_distance", "fp32", record.max_distance);
}

script_block lead_block(const lead_order_record& record)
{
    return {"actions/ai/lead", [=](u_archive& out) { write_lead_order(out, record); }};
}

// The angle goes through w_angle with its own type label, "angle, fp32", where the distance is a
// plain fp32. No unit is converted here, so the caller passes the angle in the unit w_angle takes.
script_block check_movement_block(float dist, float angle, bool check_npc)
{
    return {"actions/npc/check_movement", [=](u_archive& out) {
                out.w_fp32(0, "dist", "fp32", dist);
                out.w_angle(0, "angle", "angle, fp32", angle);
                out.w_bool(0, "check_npc", "bool", check_npc);
            }};
}

// The queue sizes and queue intervals are separate min and max pairs, and flags0 is one byte of
// packed bits as in goto_target_block.
script_block open_fire_block(const open_fire_record& record)
{
    return {"actions/open fire", [record](u_archive& out) {
                out.w_entity_link(0, "target", "entity_link", record.target);
                out.w_u32(0, "min_queue_size", "u32", record.min_queue_size);
                out.w_u32(0, "max_queue_size", "u32", record.max_queue_size);
                out.w_u32(0, "min_queue_interval", "u32", record.min_queue_interval);
                out.w_u32(0, "max_queue_interval", "u32", record.max_queue_interval);
                out.w_bool8_bits(0, "flags0", "bool8", record.flags0);
            }};
}

script_block one_shot_block(u8 flags0)
{
    return {"actions/one shot", [=](u_archive& out) { out.w_bool8_bits(0, "flags0", "bool8", flags0); }};
}

script_block set_enemy_block(const set_enemy_record& record)
{
    return {"actions/set enemy", [record](u_archive& out) {
                out.w_entity_link(0, "enemy", "entity_link", record.enemy);
                out.w_entity_link(0, "point", "entity_link", record.point);
                out.w_bool(0, "threat", "bool", record.threat);
                out.w_bool(0, "lock", "bool", record.lock);
            }};
}

script_block zombie_trigger_block(bool active, bool player)
{
    return {"triggers/zombie", [=](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool(0, "player", "bool", player);
            }};
}

script_block arahind_state_block(u8 state, u32 state_timer)
{
    return {"actions/monster/arahind_state", [=](u_archive& out) {
                out.w_u8(0, "state", "u8", state);
                out.w_u32(0, "state_timer", "u32", state_timer);
            }};
}

// Two of the archive names begin with an underscore that the parameters lack. It is part of the
// stored name and must stay.
script_block arahind_state_trigger_block(bool active, float fake_light_multiplier, bool force_light)
{
    return {"triggers/arahind state", [=](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_fp32(0, "_fake_light_multiplier", "fp32", fake_light_multiplier);
                out.w_bool(0, "_force_light", "bool", force_light);
            }};
}

script_block ameba_zombie_trigger_block(bool active, bool player, bool suicide_signal)
{
    return {"triggers/ameba zombie", [=](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool(0, "player", "bool", player);
                out.w_bool(0, "suicide_signal", "bool", suicide_signal);
            }};
}

// The two states bound a range and are stored as single bytes, so both ends must fit in a u8.
script_block npc_state_trigger_block(bool active, u8 min_state, u8 max_state)
{
    return {"triggers/npc mental state", [=](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                // Fixed to true, not a parameter: a trigger built here cannot have this field off,
                // unlike those of zombie_trigger_block.
                out.w_bool(0, "player", "bool", true);
                out.w_u8(0, "min_mental_state", "u8", min_state);
                out.w_u8(0, "max_mental_state", "u8", max_state);
            }};
}

script_block dispersion_block(float amount)
{
    return {"actions/npc/dispersion", [=](u_archive& out) { out.w_fp32(0, "amount", "fp32", amount); }};
}

script_block hit_power_block(float power)
{
    return {"actions/npc/hit_power", [=](u_archive& out) { out.w_fp32(0, "power", "fp32", power); }};
}

script_block ammo_spend_block(bool active, u32 min_cnt, u32 max_cnt)
{
    return {"trigger/ammo spend", [=](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_u32(0, "min_cnt", "u32", min_cnt);
                out.w_u32(0, "max_cnt", "u32", max_cnt);
            }};
}

script_block npc_reload_block(bool if_need)
{
    return {"actions/npc/reload", [=](u_archive& out) { out.w_bool(0, "if_need", "bool", if_need); }};
}

// For block types without fields of their own: the caller supplies the full type name, and the
// empty second member means that there is no field writer.
script_block plain_npc_block(const std::string& type)
{
    return {type, {}};
}

// Passing false still yields a block, with its field written as false; it does not leave the block
// out. The same holds for cover_combat_block and no_combat_block.
script_block make_scripted_block(bool make_scripted)
{
    return {"actions/make scripted", [=](u_archive& out) { out.w_bool(0, "make_scripted", "bool", make_scripted); }};
}

script_block cover_combat_block(bool make_cover_combat)
{
    return {"actions/cover_combat",
            [=](u_archive& out) { out.w_bool(0, "make_cover_combat", "bool", make_cover_combat); }};
}

script_block no_combat_block(bool make_no_combat)
{
    return {"actions/no_combat", [=](u_archive& out) { out.w_bool(0, "make_no_combat", "bool", make_no_combat); }};
}

// All six values are u32, so swapping two of them would compile silently. Taking them in a named
// record rather than as six arguments guards against that.
script_block cover_task_params_block(const cover_task_params_record& record)
{
    return {"actions/cover_task_params", [=](u_archive& out) {
                out.w_u32(0, "enemy_seen_timeout", "u32", record.enemy_seen_timeout);
                out.w_u32(0, "lookout_min", "u32", record.lookout_min);
                out.w_u32(0, "lookout_max", "u32", record.lookout_max);
                out.w_u32(0, "aim_while_lookout_timeout", "u32", record.aim_while_lookout_timeout);
                out.w_u32(0, "lookout_cooldown_min", "u32", record.lookout_cooldown_min);
                out.w_u32(0, "lookout_cooldown_max", "u32", record.lookout_cooldown_max);
            }};
}

script_block precond_checker_block(u32 precond)
{
    return {"triggers/ai/precond checker", [=](u_archive& out) { out.w_u32(0, "precond", "u32", precond); }};
}

script_block cover_invalid_block(bool active, float weight_delta)
{
    return {"triggers/ai/cover invalid", [=](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_fp32(0, "weight_delta", "fp32", weight_delta);
            }};
}

// Has no field beyond the active flag, so it leaves the whole block to the shared trigger_block
// helper instead of writing a lambda.
script_block alert_search_trigger_block(bool active) { return trigger_block("triggers/alert_search", active); }

} // namespace vfx
