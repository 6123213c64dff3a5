/*
 * Writes AI state records field by field into a u_archive and assembles them into the byte buffers
 * used as fuzzing seeds. Small writers emit one record each in a fixed field order, and larger
 * ones call them in turn: a squad's data holds memory lists, a driver holds a path, waypoints,
 * lockers and sometimes a motor. Several list counts come from a parameter of their own, so a
 * record can claim more items than follow it. fuzz_seeds chains the writers, putting the earlier
 * sections before the one it varies, so a change in section order has to be made in each of its
 * chains.
 */
#include "ai/ai_state_writer.h"

#include <cmath>
#include <functional>
#include <limits>

#include "ai/npc_data_writer.h"

#include "animation/graph/as_block.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/variant.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"

namespace ai_state {

// The order of these calls is the layout when fields are read by place, so adding or moving one
// shifts all that follow. The same record is nested in the squad lists, the enemy memory and the
// brain's sight records, which change along with it.
void write_memory_object(u_archive& out, const memory_fields& f)
{
    out.w_vec3f(0, "feel", "vec3f", {f.feel[0], f.feel[1], f.feel[2]});
    out.w_vec3f(0, "real", "vec3f", {f.real[0], f.real[1], f.real[2]});
    out.w_s32(0, "ground0", "s32", f.ground.x);
    out.w_s32(0, "ground1", "s32", f.ground.y);
    out.w_s32(0, "ground2", "s32", f.ground.cell);
    out.w_u16(0, "obj_reg", "u16", f.region);
    out.w_u8(0, "obj_alive", "u8", f.life);
    out.w_u16(0, "obj", "u16", f.object);
    out.w_u32(0, "first_time", "u32", f.first_time);
    out.w_u32(0, "level_time", "u32", f.level_time);
    out.w_u32(0, "valid_time", "u32", f.valid_time);
    out.w_u32(0, "owner_mask", "u32", f.owner_mask);
    out.w_u32(0, "squad_mask", "u32", f.squad_mask);
    out.w_bool(0, "visual_info", "bool", f.visual);
    out.w_bool(0, "sound_info", "bool", f.sound);
    out.w_bool(0, "hit_info", "bool", f.hit);
}

// The count and the number of records are independent: 40 and 2 give six lists that each claim 40
// items and hold two. Equal values give lists that agree with their counts.
void write_squad_memory(u_archive& out, u32 stored_count, u32 records)
{
    // The remainder by 3 picks the record's kind: lists 0 and 3 add visibility masks, 1 and 4 add
    // sound fields, and 2 and 5 hold the bare memory record.
    for (u32 list = 0; list < 6; ++list) {
        out.w_u32(0, "_items", "u32", stored_count);
        for (u32 i = 0; i < records; ++i) {
            memory_fields fields;
            // Record 0 gets bit 0 and record 31 gets bit 31; the remainder brings record 32 back
            // to bit 0, as shifting a 32-bit value by 32 is undefined. The other fields keep their
            // defaults, so squad_mask stays 3.
            fields.owner_mask = 1u << (i % 32);
            write_memory_object(out, fields);
            if (list % 3 == 0) {
                out.w_u32(0, "los_mask", "u32", fields.owner_mask);
                out.w_u32(0, "visible_mask", "u32", fields.owner_mask);
                // The strict mask stays 0 while the two masks before it carry the member's bit, so
                // the three can be told apart after loading.
                out.w_u32(0, "visible_strict_mask", "u32", 0);
            } else if (list % 3 == 1) {
                out.w_stringz(0, "step");
                // Types run through 0 to 5 and start again, so a list of 32 records holds each of
                // the six values.
                out.w_u8(0, "type", "u8", u8(i % 6));
                for (const char* mask : {"disturb_mask", "light_alert_mask", "alert_mask", "danger_mask"})
                    out.w_u32(0, mask, "u32", fields.owner_mask);
            }
        }
    }
}

// Both lists take their stored count and their number of records separately, and both use the same
// entity id. With the default fields the counts agree: two corpses and one explosive.
void write_squad_dangers(u_archive& out, const squad_danger_fields& fields)
{
    out.w_u32(0, "_corpses", "u32", fields.stored_corpses);
    for (u32 i = 0; i < fields.corpses; ++i) {
        out.w_u16(0, "_corpse", "u16", fields.object);
        out.w_u32(0, "_time", "u32", 500 + i);
        // The remainder binds tighter than the shift, so this is 1u << (i % 32): corpse 3 gets
        // mask 8, and corpse 32 starts again at 1.
        out.w_u32(0, "_mask", "u32", 1u << i % 32);
    }
    out.w_u32(0, "_explosives_safe_time", "u32", 4000);
    out.w_u32(0, "_explosives", "u32", fields.stored_explosives);
    for (u32 i = 0; i < fields.explosives; ++i) {
        out.w_u16(0, "_object", "u16", fields.object);
        // 0xFFFFFFFE is the saved form of time 0, not a very large age. Unlike a corpse, an
        // explosive has no mask after its time.
        out.w_u32(0, "_time", "u32", 0xFFFFFFFE);
    }
}

// Writes a squad's data without its name or the group count; the caller puts those before it, as
// write_squad_registry does.
void write_squad_active(u_archive& out, u32 words, u32 stored_count, u32 records, const squad_danger_fields& dangers)
{
    for (const char* key : {"_allow_group_set", "_forbid_group_set", "_obstacle_items_set"}) {
        u_vector<u32> bits;
        // The first word, 0x11, sets bits 0 and 4, and the rest are 0. Eight words make 256 bits,
        // three make 96, and zero words leave the array empty.
        for (u32 i = 0; i < words; ++i)
            (void)bits.push_back(i == 0 ? 0x11 : 0);
        out.w_u32_array(0, key, "u32_array", bits);
    }
    write_squad_memory(out, stored_count, records);
    write_squad_dangers(out, dangers);
}

// stored_groups is written as given and is not checked against names, so 70,000 with one name
// claims far more squads than follow. Each squad gets whole lists of 32 and the default dangers.
void write_squad_registry(u_archive& out, u32 stored_groups, const std::vector<const char*>& names)
{
    out.w_u32(0, "groups", "u32", stored_groups);
    for (const char* name : names) {
        out.w_stringz(0, name);
        write_squad_active(out, 8, 32, 32);
    }
}

// The items differ only in wpoint's x, which is the index, and in the time, so a loaded item can
// be matched to its place in the list.
void write_vision(u_archive& out, u32 stored_count, u32 items, u16 object)
{
    out.w_s32(0, "random", "s32", 12345);
    out.w_u32(0, "_outer", "u32", stored_count);
    for (u32 i = 0; i < items; ++i) {
        out.w_vec3f(0, "spoint", "vec3f", {0, 0, 1});
        out.w_vec3f(0, "wpoint", "vec3f", {float(i), 1, 5});
        out.w_vec3f(0, "alt_pos", "vec3f", {3.4e38f, 0, 0});
        out.w_u16(0, "object", "u16", object);
        // Even items get an ordinary age of 40, odd ones the saved form of time 0, so two items
        // are enough to cover both.
        out.w_u32(0, "time", "u32", i % 2 ? 0xFFFFFFFE : 40);
        out.w_u32(0, "alt_time", "u32", 0xFFFFFFFF);
        out.w_u32(0, "flags", "u32", 0x301);
    }
}

// Nests a complete vision, seed and count included, before its own list. The two lists have
// separate counts, so one can be wrong while the other agrees with its records.
void write_visual_memory(u_archive& out, u32 vision_count, u32 vision_items, u32 stored_values, u32 values, u16 object)
{
    write_vision(out, vision_count, vision_items, object);
    out.w_u32(0, "_not_yet_visible_objects", "u32", stored_values);
    for (u32 i = 0; i < values; ++i) {
        out.w_u16(0, "object", "u16", object);
        // Values climb by 20 from 0, and the flags below run through 0 to 3, which covers the four
        // combinations of the two low bits.
        out.w_fp32(0, "value", "fp32", float(i) * 20);
        out.w_bool8_bits(0, "flags", "bool8", u8(i % 4));
    }
}

namespace {

void write_locker(u_archive& out, const locker_fields& f)
{
    out.w_u16(0, "_cover", "u16", f.cover);
    out.w_u16(0, "_owner", "u16", f.owner);
    out.w_u16(0, "_reuse_delay", "u16", f.reuse_delay);
    out.w_bool(0, "_realloc", "bool", f.realloc);
}

} // namespace

// Holds two locker records in a row, the cover's and then the search's, with identical field
// names. Only their order tells them apart.
void write_waypoint(u_archive& out, const waypoint_fields& f)
{
    out.w_vec4f(0, "pos", "vec4f", {f.pos[0], f.pos[1], f.pos[2], f.pos[3]});
    save_ground_pos(out, f.node);
    out.w_fp32(0, "yaw", "fp32", f.yaw);
    out.w_u8(0, "movementtype", "u8", f.movementtype);
    out.w_fp32(0, "dist_to_target", "fp32", f.dist_to_target);
    out.w_u16(0, "path_point", "u16", f.path_point);
    write_locker(out, f.cover_lock);
    write_locker(out, f.search_lock);
    out.w_u16(0, "link_idx", "u16", f.link_idx);
    out.w_flags16(0, "flags", "flags16", f.flags);
}

void write_path_manager(u_archive& out, const path_fields& f)
{
    out.w_u8(0, "_goaltype", "u8", f.goaltype);
    // Derived from the type, so the two cannot disagree: type 0 is written as not set, any other
    // as set. The goal position's flag further down is true whatever the fields hold.
    out.w_bool(0, "_goaltype_set", "bool", f.goaltype != 0);
    out.w_vec4f(0, "_goalpos", "vec4f", {f.goalpos[0], f.goalpos[1], f.goalpos[2], f.goalpos[3]});
    save_ground_pos(out, ground::pos::invalid());
    out.w_bool(0, "_goalpos_set", "bool", true);
    out.w_flags32(0, "_goalflags", "flags32", 0);
    out.w_vec4f(0, "_target_offset", "vec4f", {0, 0, 0, 0});
    out.w_u32(0, "_start_time", "u32", f.start_time);
    out.w_fp32(0, "_goal_tolerance", "fp32", 0.5f);
    out.w_fp32(0, "_goal_stopping_dist", "fp32", 0);
    out.w_fp32(0, "_goal_neighborhood", "fp32", f.goal_neighborhood);
    out.w_str(0, "_action", "stringz", str_shared(f.action));
    // Two default variants stand one after the other without names of their own here, so both
    // calls are needed to keep the later fields in place.
    uskeleton::variant_t<6>().save(out);
    uskeleton::variant_t<6>().save(out);
    out.w_u16(0, "_goaldir_target", "u16", 0xFFFF);
    out.w_vec4f(0, "_goaldir", "vec4f", {0, 0, 0, 0});
    out.w_u16(0, "_goalspeed_target", "u16", 0xFFFF);
    out.w_fp32(0, "_goalspeed", "fp32", -1);
    // The loop below writes the waypoints actually held, whatever this count says. A caller that
    // fills the route must set stored_waypoints too, as it stays 0 by default.
    out.w_u32(0, "_waypoints", "u32", f.stored_waypoints);
    for (const waypoint_fields& w : f.waypoints)
        write_waypoint(out, w);
    out.w_bool(0, "_path_completed", "bool", f.completed);
}

void write_driver(u_archive& out, const driver_fields& f)
{
    write_path_manager(out, f.path);
    out.w_u16(0, "_movement_blocker", "u16", 0xFFFF);
    out.w_u32(0, "_movementtype", "u32", 0);
    out.w_u32(0, "_time_clipped", "u32", f.time_clipped);
    // This count is taken from the list itself, so unlike the path's it agrees with the records
    // after it.
    out.w_u32(0, "_clipped_waypoints", "u32", u32(f.clipped.size()));
    for (const waypoint_fields& w : f.clipped)
        write_waypoint(out, w);
    out.w_str(0, "_prev_movement_action", "stringz", str_shared("walk"));
    out.w_str(0, "_prev_arrival_action", "stringz", str_shared());
    out.w_u32(0, "_nav_fail_counter", "u32", 2);
    out.w_u32(0, "_last_nav_fail_time", "u32", 0xFFFFFFFF);
    // The four times share one value, the saved form of 0, and are written in the order the keys
    // are listed.
    for (const char* key : {"_time_path_rebuild_max", "_time_path_rebuild_fail", "_time_path_rebuild_next",
                            "_time_path_rebuild_delay"})
        out.w_u32(0, key, "u32", 0xFFFFFFFE);
    as::save_move_ideal(out, "_p2p_move_ideal", uskeleton::move_ideal{}, 0);
    out.w_bool(0, "_updated_yaw", "bool", false);
    out.w_u32(0, "_process_ideal", "u32", f.process_ideal);
    out.w_vec4f(0, "_cur_vel", "vec4f", {0, 0, 1, 0});
    out.w_fp32(0, "_avg_vel", "fp32", 1);
    out.w_u32(0, "_jump_script_size", "u32", f.jump_script_size);
    // With a size of 0 neither the repeated count nor any link is written, even if jump_links has
    // entries. Otherwise the links held are written, and neither number limits them.
    if (f.jump_script_size != 0) {
        out.w_u32(0, "_jump_script", "u32", f.jump_script_count);
        for (u32 id : f.jump_links)
            out.w_u32(0, "id", "u32", id);
    }
    out.w_fp32(0, "_target_yaw", "fp32", f.target_yaw);
    out.w_fp32(0, "_yaw_speed", "fp32", f.yaw_speed);
    out.w_u32(0, "_animmove_mode", "u32", 0);
    out.w_bool(0, "_attack_mode", "bool", false);
    write_locker(out, f.lock_from);
    write_locker(out, f.lock_to);
    // Nothing in the archive says whether the motor's record is present, so the reader has to know
    // from the kind of driver. A driver written without it has _sec_motor_active straight after
    // the two lockers.
    if (f.with_step_motor)
        write_step_motor(out, f.step);
    out.w_bool(0, "_sec_motor_active", "bool", f.sec_motor_active);
}

void write_step_motor(u_archive& out, const step_motor_fields& f)
{
    out.w_vec3f(0, "_pos_target", "vec3f", {f.pos_target[0], f.pos_target[1], f.pos_target[2]});
    out.w_vec4f(0, "_rot_target", "vec4f", {f.rot_target[0], f.rot_target[1], f.rot_target[2], f.rot_target[3]});
    out.w_u32(0, "_wp_target", "u32", f.wp_target);
    out.w_fp32(0, "_cur_speed", "fp32", f.cur_speed);
    out.w_fp32(0, "_tgt_speed", "fp32", f.tgt_speed);
    out.w_fp32(0, "_cur_accel", "fp32", f.cur_accel);
    out.w_u8(0, "_mode", "u8", f.mode);
    out.w_u32(0, "_flags", "flags32, u32", f.flags);
    out.w_u32(0, "start_time", "u32", f.start_time);
    out.w_u32(0, "mid_start_time", "u32", f.mid_start_time);
}

// A count of 5 gives z values 5, 4, 3, 2, 1, with flag 0x0001 on the first alone. Travel therefore
// goes from the highest index down to 0. A count of 0 gives an empty route.
std::vector<waypoint_fields> straight_route(u32 count)
{
    std::vector<waypoint_fields> route(count);
    for (u32 i = 0; i < count; ++i) {
        route[i].pos[2] = float(count - i);
        route[i].flags = i == 0 ? 0x0001 : 0;
    }
    return route;
}

std::vector<u8> ground_pos_record(const ground::pos& at, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { save_ground_pos(out, at); });
}

void write_threat_memory(u_archive& out, const threat_fields& f)
{
    out.w_u32(0, "_la_free_timer", "u32", f.la_free_timer);
    out.w_u32(0, "_la_alert_timer", "u32", f.la_alert_timer);
    out.w_u32(0, "_a_free_timer", "u32", f.a_free_timer);
    out.w_u32(0, "_sounds_count", "u32", f.sounds_count);
    out.w_u32(0, "_vision_value", "u32", f.vision_value);
    out.w_u32(0, "_sound_value", "u32", f.sound_value);
    out.w_u32(0, "_disturb_time", "u32", f.disturb_time);
    out.w_u8(0, "_mental_state", "u8", f.state);
    out.w_bool(0, "_survival_mode", "bool", f.survival);
}

void write_enemy_memory(u_archive& out, const enemy_fields& f)
{
    out.w_u32(0, "_target_time", "u32", f.target_time);
    out.w_u32(0, "_post_enemy_wait_interval_static", "u32", f.wait_static);
    out.w_u32(0, "_post_enemy_wait_interval_random", "u32", f.wait_random);
    out.w_u32(0, "_enemy_inertia_time", "u32", f.inertia);
    out.w_u32(0, "_enemy_remember_time", "u32", f.remember);
    out.w_u16(0, "_locked_enemy", "u16", f.locked);
    out.w_u16(0, "_enemy", "u16", f.enemy);
    write_memory_object(out, f.memory);
}

// An invalid memory is the single "valid" flag and nothing more. A valid one has its parts in
// fixed order, each through the writer that also serves it on its own, except for the vision sets,
// which come from npc_data.
void write_brain_memory(u_archive& out, const brain_memory_fields& f)
{
    out.w_bool(0, "valid", "bool", f.valid);
    if (!f.valid)
        return;
    write_visual_memory(out, 0, 0, 0, 0);
    out.w_bool(0, "_survival_mode", "bool", false);
    npc_data::write_vision_set(out, "_parameters_", npc_data::vision_set{});
    npc_data::write_vision_set(out, "_dest_parameters_", npc_data::vision_set{});
    out.w_fp32(0, "_transition_speed", "fp32", 0.5f);
    write_threat_memory(out, f.threat);
    write_enemy_memory(out, f.enemy);
    out.w_u32(0, "_sight_records", "u32", f.stored_sight);
    // One record serves all the sight entries: only its object id is set, and the flags are
    // written after each copy.
    memory_fields record;
    record.object = f.sight_object;
    for (u32 i = 0; i < f.sight; ++i) {
        write_memory_object(out, record);
        out.w_bool8_bits(0, "sight", "bool8", f.sight_flags);
    }
    out.w_u16(0, "_sight_enemy", "u16", f.sight_enemy);
}

void write_initiator(u_archive& out, const initiator_fields& f)
{
    out.w_u16(0, "obj", "u16", f.object);
    out.w_vec3f(0, "feel_pos", "vec3f", f.feel);
    out.w_vec3f(0, "real_pos", "vec3f", f.real);
    out.w_u32(0, "time", "u32", f.time);
}

std::vector<std::vector<u8>> fuzz_seeds()
{
    std::vector<std::vector<u8>> seeds;
    seeds.push_back(ground_pos_record({1500, -2500, 3}));
    seeds.push_back(ground_pos_record(ground::pos::invalid()));
    // The smallest s32 is written as a subtraction because 2147483648 does not fit an int;
    // negating it would give a wider type, which braces refuse to narrow.
    seeds.push_back(ground_pos_record({-2147483647 - 1, 2147483647, 0x7FFFFFFF}, 0x10));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        out.w_s32(0, "x", "s32", 10);
        out.w_s32(0, "y", "s32", 20);
    }));
    seeds.push_back(vfx::archive_bytes(0, [](u_archive&) {}));
    // Read by place, the floats load as their bits.
    seeds.push_back(vfx::archive_bytes(archive_def::debug_info, [](u_archive& out) {
        out.w_fp32(0, "x", "fp32", 1.5f);
        out.w_fp32(0, "y", "fp32", -2.5f);
        out.w_fp32(0, "cell", "fp32", 3.0f);
    }));
    // The three records of one archive: counts of 0, 32 and 70,000 (beyond
    // the list's limit), one beyond the items written, unknown entity ids,
    // unset and 0 times.
    const struct {
        u32 stored, written;
        u16 object;
    } visions[] = {{0, 0, 0xFFFF}, {32, 32, 0xFFFF}, {70000, 2, 0xFFFF}, {6, 2, 4321}, {1, 1, 7}};
    for (const auto& v : visions) {
        memory_fields fields;
        fields.object = v.object;
        seeds.push_back(vfx::archive_bytes(0, [&](u_archive& out) {
            save_ground_pos(out, {1, 2, 3});
            write_memory_object(out, fields);
            write_vision(out, v.stored, v.written, v.object);
            // The nested vision's count matches its items here, and v.stored goes to the list of
            // values instead. Row {6, 2, 4321} thus claims six values and writes two.
            write_visual_memory(out, v.written, v.written, v.stored, v.written, v.object);
        }));
    }
    // A ground position, an empty memory record and vision, then the
    // covers' active data (more covers than the demo level has) and a
    // locker's.
    seeds.push_back(vfx::archive_bytes(0, [](u_archive& out) {
        save_ground_pos(out, {1, 2, 3});
        write_memory_object(out, memory_fields{});
        write_vision(out, 0, 0, 0xFFFF);
        write_visual_memory(out, 0, 0, 0, 0, 0xFFFF);
        out.w_u32(0, "covers", "u32", 6);
        for (u32 i = 0; i < 6; ++i) {
            out.w_u16(0, "_owner", "u16", u16(i));
            out.w_u32(0, "_next_lock", "u32", i * 1000);
            out.w_u8(0, "_lock_count", "u8", u8(i));
        }
        out.w_u16(0, "_cover", "u16", 2);
        out.w_u16(0, "_owner", "u16", 5);
        out.w_u16(0, "_reuse_delay", "u16", 3000);
        out.w_bool(0, "_realloc", "bool", true);
    }));
    // The locomotion's records after an empty memory record, vision and
    // visual memory, no covers' data and an empty locker:
    // empty and 40-waypoint routes, a jump script of 3 links, links past the
    // level's, counts that disagree, a count past the data.
    const auto locomotion = [&](const driver_fields& driver) {
        seeds.push_back(vfx::archive_bytes(0, [&](u_archive& out) {
            save_ground_pos(out, {1, 2, 3});
            write_memory_object(out, memory_fields{});
            write_vision(out, 0, 0, 0xFFFF);
            write_visual_memory(out, 0, 0, 0, 0, 0xFFFF);
            out.w_u32(0, "covers", "u32", 0);
            write_locker(out, {});
            write_driver(out, driver);
        }));
    };
    // The base for later drivers: all defaults, with the step motor's record. Each new group
    // starts from a copy of it, so settings from the group before do not carry over.
    driver_fields human;
    human.with_step_motor = true;
    driver_fields driver = human;
    locomotion(driver);
    driver.path.waypoints = straight_route(40);
    driver.path.stored_waypoints = 40;
    driver.clipped = straight_route(2);
    driver.jump_script_size = driver.jump_script_count = 3;
    driver.jump_links = {0, 1, 0};
    driver.lock_from = {1, 0xFFFF, 3000, true};
    locomotion(driver);
    driver.jump_links = {0, 7, 70000};
    locomotion(driver);
    // The size stays 3 while the repeated count is 2 and two links follow, so the two numbers in
    // the record disagree.
    driver.jump_script_count = 2;
    driver.jump_links = {0, 1};
    locomotion(driver);
    // Only the count changes: the route still has 40 waypoints, and the jump script keeps the
    // disagreement set above.
    driver.path.stored_waypoints = 70000;
    locomotion(driver);
    // A built route over a pe link: the landing a jump (movement type 2,
    // link 0) holding the link's to-cover, the take-off its from-cover.
    driver = human;
    driver.path.waypoints = straight_route(5);
    driver.path.stored_waypoints = 5;
    // The goal is at index 0, so index 3 (z = 2) is reached before index 2 (z = 3). That is why
    // the take-off has the higher index and the landing carries the movement type and link.
    driver.path.waypoints[2].movementtype = 2;
    driver.path.waypoints[2].link_idx = 0;
    driver.path.waypoints[2].cover_lock = {2, 0xFFFF, 1500, true};
    driver.path.waypoints[3].cover_lock = {0, 0xFFFF, 1500, true};
    locomotion(driver);
    driver.path.waypoints[2].link_idx = 9;
    locomotion(driver);
    // Routes of every goal type behind a stopping path (two stopping points,
    // the last the goal) and a jump script of one link under way.
    for (u8 type = 1; type <= 9; ++type) {
        driver = human;
        driver.path.goaltype = type;
        driver.path.waypoints = straight_route(4);
        driver.path.stored_waypoints = 4;
        driver.clipped = straight_route(2);
        // Assigning the flags clears the 0x0001 that straight_route put on the first point. The
        // line after the loop gives it to the last, which ends with 0x0025.
        for (auto& w : driver.clipped)
            w.flags = 0x0024;
        driver.clipped.back().flags |= 0x0001;
        driver.time_clipped = 1000;
        driver.jump_script_size = driver.jump_script_count = 1;
        // The link cycles through 1, 2, 0 as the goal type rises, so each of the three is used by
        // three goal types.
        driver.jump_links = {u32(type % 3)};
        driver.lock_from = {1, 0xFFFF, 0xFFFF, true};
        driver.lock_to = {2, 0xFFFF, 0xFFFF, true};
        locomotion(driver);
    }
    // A human's step-planned motor: each mode and one past them, a target
    // count past the route, a passed step, speeds and a target that are no
    // numbers.
    for (u8 mode = 0; mode <= 5; ++mode) {
        // Starting again from the base also drops the NaN and infinity set for mode 3, which would
        // otherwise stay for modes 4 and 5.
        driver = human;
        driver.path.waypoints = straight_route(3);
        driver.path.stored_waypoints = 3;
        // The last round writes mode 9 instead of 5. The targets over the six rounds are 0, 1, 7,
        // 3, 4 and 5, against a route of three waypoints.
        driver.step.mode = mode == 5 ? 9 : mode;
        driver.step.wp_target = mode == 2 ? 7 : mode;
        driver.step.flags = mode == 4 ? 0xFFFFFFFF : 0x03;
        if (mode == 3) {
            driver.step.cur_speed = std::nanf("");
            driver.step.tgt_speed = std::numeric_limits<float>::infinity();
            driver.step.pos_target[0] = std::nanf("");
        }
        driver.sec_motor_active = true;
        locomotion(driver);
    }
    // The memories' records after an empty driver: a good state and 25,
    // which is none; a gone enemy.
    // After the enemy memory the squad pool's six lists: whole, with a count
    // past the lists (40) and with a count past the data.
    const struct {
        u32 stored, written;
    } pools[] = {{32, 32}, {40, 2}, {5, 1}};
    u32 round = 0;
    for (const u8 state : {u8(20), u8(25), u8(20), u8(20)}) {
        // Round 0 ends after the enemy memory; rounds 1 to 3 add pools[0] to pools[2]. State 25
        // therefore comes with the whole pool, and the two pools whose counts disagree come with
        // state 20.
        const u32 which = round++;
        seeds.push_back(vfx::archive_bytes(0, [&](u_archive& out) {
            save_ground_pos(out, {1, 2, 3});
            write_memory_object(out, memory_fields{});
            write_vision(out, 0, 0, 0xFFFF);
            write_visual_memory(out, 0, 0, 0, 0, 0xFFFF);
            out.w_u32(0, "covers", "u32", 0);
            write_locker(out, {});
            write_driver(out, human);
            threat_fields threat;
            threat.state = state;
            write_threat_memory(out, threat);
            enemy_fields enemy;
            enemy.locked = 4321;
            enemy.enemy = 7;
            // This is 4,096 below the point where 32 bits wrap round, yet under the two special
            // values 0xFFFFFFFE and 0xFFFFFFFF, so it counts as a huge ordinary time.
            enemy.target_time = 0xFFFFF000;
            write_enemy_memory(out, enemy);
            if (which >= 1)
                write_squad_memory(out, pools[which - 1].stored, pools[which - 1].written);
        }));
    }
    // After a whole pool, the registry's records: the fuzz target's squad
    // and a name no squad has; a short bit array; more squads than written.
    const auto registry = [&](const std::function<void(u_archive&)>& records) {
        seeds.push_back(vfx::archive_bytes(0, [&](u_archive& out) {
            save_ground_pos(out, {1, 2, 3});
            write_memory_object(out, memory_fields{});
            write_vision(out, 0, 0, 0xFFFF);
            write_visual_memory(out, 0, 0, 0, 0, 0xFFFF);
            out.w_u32(0, "covers", "u32", 0);
            write_locker(out, {});
            write_driver(out, human);
            write_threat_memory(out, threat_fields{});
            write_enemy_memory(out, enemy_fields{});
            write_squad_memory(out, 32, 32);
            records(out);
        }));
    };
    registry([](u_archive& out) { write_squad_registry(out, 2, {"fuzz_squad", "nobody_squad"}); });
    registry([](u_archive& out) {
        out.w_u32(0, "groups", "u32", 1);
        out.w_stringz(0, "fuzz_squad");
        // Combines two deviations: bit arrays of three words instead of eight, and lists that
        // claim 40 records but hold two.
        write_squad_active(out, 3, 40, 2);
    });
    registry([](u_archive& out) { write_squad_registry(out, 70000, {"fuzz_squad"}); });
    // A squad's corpses and explosives: unknown entities, counts past the
    // data.
    registry([](u_archive& out) {
        out.w_u32(0, "groups", "u32", 1);
        out.w_stringz(0, "fuzz_squad");
        // With no list records, the six lists shrink to six zero counts before the dangers. The
        // explosives keep their defaults, so one is written, with the unknown id as well.
        write_squad_active(out, 8, 0, 0, {.stored_corpses = 3, .corpses = 3, .object = 4321});
    });
    registry([](u_archive& out) {
        out.w_u32(0, "groups", "u32", 1);
        out.w_stringz(0, "fuzz_squad");
        // Both counts exceed their lists: one corpse record follows 90,000, and one explosive
        // follows the largest u32.
        write_squad_active(out, 8, 0, 0, {.stored_corpses = 90000, .corpses = 1, .stored_explosives = 0xFFFFFFFF});
    });
    // After a whole registry, a brain memory: without its parts, whole,
    // with unknown ids, with more sight records than the sight holds, with
    // a count past the data.
    brain_memory_fields none;
    none.valid = false;
    brain_memory_fields whole;
    brain_memory_fields unknown;
    unknown.sight_object = unknown.sight_enemy = 4321;
    unknown.enemy.enemy = 4322;
    brain_memory_fields crowded;
    // Count and records agree at 20, so the number of records is the only thing unusual about this
    // memory.
    crowded.stored_sight = crowded.sight = 20;
    brain_memory_fields cut;
    cut.stored_sight = 70000;
    cut.sight = 2;
    for (const brain_memory_fields& memory : {none, whole, unknown, crowded, cut})
        registry([&](u_archive& out) {
            write_squad_registry(out, 1, {"fuzz_squad"});
            write_brain_memory(out, memory);
        });
    // After a whole brain memory, an initiator: of nobody, of an unknown
    // entity, one of for ever, one cut short.
    initiator_fields unknown_initiator;
    unknown_initiator.object = 4321;
    initiator_fields for_ever;
    for_ever.time = 0xFFFFFFFF;
    // Each initiator follows a valid brain memory, as an invalid one would end after its flag and
    // leave out the parts before this record.
    for (const initiator_fields& who : {initiator_fields{}, unknown_initiator, for_ever})
        registry([&](u_archive& out) {
            write_squad_registry(out, 1, {"fuzz_squad"});
            write_brain_memory(out, whole);
            write_initiator(out, who);
        });
    registry([&](u_archive& out) {
        write_squad_registry(out, 1, {"fuzz_squad"});
        write_brain_memory(out, whole);
        // Writes the first field of write_initiator by hand and stops, so the archive ends before
        // the two positions and the time.
        out.w_u16(0, "obj", "u16", 4321);
    });
    return seeds;
}

} // namespace ai_state
