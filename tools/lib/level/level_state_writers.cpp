/*
 * Turns plain records of level, NPC and player state into archive fields, one call per field in a
 * fixed order. The order is part of the form: several keys repeat within one record, and some
 * values decide whether later fields are written at all, so moving or dropping a call changes how
 * the rest lines up. Larger records are built from smaller ones: the player's state contains the
 * NPC body's, which contains the scripts, the brain and the immunities, and all of them append to
 * the archive handed in. Nothing is kept between calls.
 */
#include "level/level_state_writers.h"

#include <cstring>
#include <string>

#include "ai/task_writer.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

// An empty text is still written as a string field, so the startup record has the same fields
// whether or not a choice was made.
void put_choice(u_archive& out, const char* key, const std::string& text)
{
    out.w_str(0, key, "choose", str_shared(text.c_str()));
}

} // namespace

// Ids go out in the order given, with duplicates and 0xFFFF entries kept, so the row count equals
// the size of `items`.
void write_level_items(u_archive& out, const std::vector<u16>& items, u8 bought_filters)
{
    {
        // The inner braces end the array handle's life before "bought_filters_count" is written to
        // the same parent archive.
        auto rows = out.w_array(0, "weapon_items_link", "rec_%04d", u32(items.size()));
        for (u16 id : items)
            (*rows->next())->w_entity_link(0, "items", "entity_link, uobject_link", id);
    }
    out.w_u8(0, "bought_filters_count", "u8", bought_filters);
}

// Everything goes through the section's archive, not `out`, so that it lands inside "startup". The
// item list reuses write_level_items, which therefore has the same form here as when it is called
// alone.
void write_level_startup(u_archive& out, const level_startup_record& record)
{
    // The handle stays alive to the end of the function, because every following field is written
    // through it.
    const u_archive::ptr startup = out.do_w_section(0, "startup", "section");
    write_environment_state(*startup, record.environment);
    put_choice(*startup, "track", record.track);
    put_choice(*startup, "envmap", record.envmap);
    startup->w_color_vec4f(0, "envmap_factor", "color, vec4f",
                           {record.envmap_factor[0], record.envmap_factor[1], record.envmap_factor[2],
                            record.envmap_factor[3]});
    put_choice(*startup, "color_cube", record.color_cube);
    startup->w_fp32(0, "dao_base", "fp32", record.dao_base);
    startup->w_fp32(0, "view_distance", "fp32", record.view_distance);
    put_choice(*startup, "next_level", record.next_level);
    put_choice(*startup, "back_music", record.back_music);
    write_level_items(*startup, record.items, record.bought_filters);
}

std::function<void(u_archive&)> level_startup(const level_startup_record& record)
{
    // The record is captured by value: the returned function may run after the caller's record is
    // gone, which is certain when the default argument's temporary was used.
    return [record](u_archive& out) { write_level_startup(out, record); };
}

void write_particle_info(u_archive& out, const particle_info_record& record)
{
    matrix_43T pose;
    // A raw copy of sizeof(pose.m) bytes, so the matrix must hold the same twelve floats in the
    // same row order as the record's pose[3][4]. A change to either layout has to be made in both.
    std::memcpy(pose.m, record.pose, sizeof(pose.m));
    out.w_pose_43T(0, "m", "pose, matrix_43T", pose);
    out.w_vec3f(0, "v", "vec3f", {record.v[0], record.v[1], record.v[2]});
    out.w_str(0, "n", "stringz", str_shared(record.name.c_str()));
    out.w_u16(0, "p", "u16", record.parent);
    out.w_str(0, "b", "stringz", str_shared(record.locator.c_str()));
    out.w_u32(0, "t", "u32", record.life_time);
    out.w_u32(0, "ac", "u32", record.color);
}

// The count and the values are independent: with three bindings, ~0u writes 3 and the three
// values, while a `count` of 5 writes 5 and still only three values.
void write_input_state(u_archive& out, s32 state, const std::vector<s32>& bindings, u32 count)
{
    out.w_s32(0, "state", "s32", state);
    // The array is written straight to the storage, past the typed calls, so its tag has to be put
    // out by hand first. The layout is a u16 count, then one s32 per binding; the count must fit
    // 16 bits.
    out.w_debug_info_impl(0, "bindings", "s32_array");
    out.storage()->w_fixed(u16(count == ~0u ? bindings.size() : count));
    for (s32 value : bindings)
        out.storage()->w_fixed(value);
}

void write_patrol_task_active(u_archive& out, const patrol_task_active_fields& fields)
{
    out.w_u32(0, "_part_stage", "u32", fields.stage);
    out.w_entity_link(0, "start", "entity_link", fields.start);
    out.w_u8(0, "movement_type", "u8", fields.movement_type);
    out.w_bool8_bits(0, "flags", "bool8", fields.flags);
    // The reference is written in either case, so the record keeps its place for it. Without
    // `action_play` the block fields of the record are ignored and the reference goes out with
    // block index 0xFFFF.
    icallback_targets::block_ref ref;
    ref.block = 0xFFFF;
    if (fields.action_play) {
        ref.entity = fields.block_entity;
        ref.name = str_shared(fields.block_owner.c_str());
        ref.idx = fields.block_graph;
        ref.block = fields.block_index;
    }
    write_block_ref(out, ref);
    out.w_entity_link(0, "_patrol_target", "entity_link", fields.patrol_target);
}

void write_simple_brain_active(u_archive& out, const simple_brain_active_fields& fields)
{
    // The task index and the look fields come before the test of `tasks`, so they are written for
    // both kinds of brain; the early return leaves out everything from the scripted task on.
    out.w_u32(0, "_cur_task", "u32", fields.cur_task);
    ai_state::write_brain_fields(out, fields.look);
    if (!fields.tasks)
        return;
    out.w_u32(0, "_part_stage", "u32", fields.scripted_stage);
    write_ai_script_position(out, fields.script, fields.part_index);
    out.w_u8(0, "type", "u8", 0);
    out.w_u8(0, "type", "u8", 0);
    out.w_u8(0, "_partstatus", "u8", fields.partstatus);
    out.w_u32(0, "_cur_part_started_time", "u32", fields.started_age);
    out.w_bool(0, "_locked", "bool", fields.locked);
    write_patrol_task_active(out, fields.patrol);
    // The same key "_part_stage" was used for the scripted task and inside the patrol record. Only
    // the position tells the three apart, so the tasks' order must not change.
    out.w_u32(0, "_part_stage", "u32", fields.idle_stage);
    out.w_bool(0, "_enabled", "bool", fields.enabled);
}

// ---- the player's save-game state ----

namespace {

// Shared by the ammunition sets and the substitution pairs, so one name gets the same id in both.
// An empty name takes the reserved id instead of a checksum.
u32 name_id(const std::string& name)
{
    return name.empty() ? 0xFFFFFFFFu : str_shared(name.c_str()).crc();
}

void write_ammo_set(u_archive& out, const char* name, const std::vector<std::string>& names, u16 version)
{
    // Version 26 still takes the string form below, 27 the first id form. Both keep the order, the
    // duplicates and the empty entries of `names`.
    if (version >= 27) {
        u_vector16<u_identifier_typed<4>> ids;
        for (const std::string& each : names)
            (void)ids.push_back(u_identifier_typed<4>(name_id(each)));
        out.w_sdata_key_array(0, name, "sdata_key_array", ids);
        return;
    }
    u_vector16<str_shared> strings;
    for (const std::string& each : names)
        (void)strings.push_back(str_shared(each.c_str()));
    out.do_w_str_array(0, name, "str_array16", strings);
}

// The parameter is a reference to an array of exactly seven, so an array of another size does not
// compile. The index picks the key: factors[2] is "sprint", factors[3] "crouch".
void write_speed(u_archive& out, const float (&factors)[7])
{
    static const char* const names[7] = {"walk", "run", "sprint", "crouch", "jump", "accel", "brake"};
    for (int i = 0; i < 7; ++i)
        out.w_fp32(0, names[i], "fp32", factors[i]);
}

} // namespace

namespace {

void write_immunities(u_archive& out, const char* key, const std::vector<npc_active_fields::immunity>& given,
                      u8 count)
{
    // Works on a copy so that the defaults can be filled in. Only an empty list is filled: with
    // `count` 3 it becomes ids 0, 1, 2 at 1.0, whereas a list with the single row {5, 0.5} is
    // written as that one row and is not padded.
    std::vector<npc_active_fields::immunity> rows = given;
    if (rows.empty())
        for (u8 id = 0; id < count; ++id)
            rows.push_back({id, 1});
    auto records = out.w_array(0, key, "rec_%04d", u32(rows.size()));
    for (const npc_active_fields::immunity& row : rows) {
        // next() is called once per row and its result bound to a reference, so that both fields
        // go into the same record.
        u_archive& record = **records->next();
        record.w_u8(0, "id", "u8", row.id);
        record.w_fp32(0, "value", "fp32", row.value);
    }
}

} // namespace

void write_ai_script(u_archive& out, const npc_active_fields::script_record& script)
{
    // Only the codes are known here; each part's other values stay at their defaults. The part
    // count is handed on as given and may differ from the number of codes.
    ai_script_record whole{.id = script.id, .name = script.name, .part_count = script.part_count};
    for (const u32 code : script.part_codes) {
        ai_script_part_record part;
        part.code = code;
        whole.parts.push_back(part);
    }
    write_ai_script_whole(out, whole);
}

namespace {

_vec3<float> vec3_of(const float (&v)[3])
{
    return {v[0], v[1], v[2]};
}

} // namespace

// Writes the body's state for NPCs and, through write_player_active, for the player too, so a
// change to the field order here affects both.
void write_npc_active(u_archive& out, const npc_active_fields& f)
{
    out.w_str(0, "_request", "stringz", str_shared(f.request.c_str()));
    out.w_bool(0, "_request_begin0", "bool", f.begin0);
    out.w_bool(0, "_request_begin1", "bool", f.begin1);
    out.w_bool(0, "_request_end", "bool", f.end);
    out.w_u32(0, "_param_values", "u32", f.param_count);
    // Exactly six scripts are written, whatever the list's size: with two given, slots 2 to 5 get
    // a default record, and entries past the sixth are left out.
    for (size_t i = 0; i < 6; ++i)
        write_ai_script(out, i < f.scripts.size() ? f.scripts[i] : npc_active_fields::script_record{});
    out.w_bool8_bits(0, "_flags", "bool8", f.flags);
    // Bit 3 of the byte just written announces these two states. With the default flags 0x04
    // neither is written, even if `effector` or `cameras` was filled in.
    if (f.flags & 0x08) {
        write_shot_effector_state(out, f.effector);
        write_camera_set_state(out, f.cameras);
    }
    out.w_vec3f(0, "_head_angles", "vec3f", vec3_of(f.head));
    out.w_vec3f(0, "_body_angles", "vec3f", vec3_of(f.body_angles));
    out.w_vec3f(0, "_body_angles_unaffected", "vec3f", vec3_of(f.body_unaffected));
    out.w_vec3f(0, "_move_angles", "vec3f", vec3_of(f.move));
    out.w_u32(0, "_cur_vis_frame", "u32", f.cur_vis_frame);
    out.w_u32(0, "_prev_vis_frame", "u32", f.prev_vis_frame);
    out.w_vec3f(0, "_ai_pos", "vec3f", vec3_of(f.ai_pos));
    out.w_fp32(0, "_anim_speed_coef", "fp32", f.anim_speed_coef);
    // Calling an empty std::function would throw, so a body without a brain writer adds nothing
    // here.
    if (f.brain)
        f.brain(out);
    write_npc_body_active(out, f.body);
    out.w_u16(0, "_lock_vs_entity", "u16", f.lock_entity);
    // 0xFFFF means no locked entity; the index then has no meaning and is left out, which makes
    // the record one field shorter.
    if (f.lock_entity != 0xFFFF)
        out.w_u16(0, "_lock_vs_idx", "u16", f.lock_idx);
    write_immunities(out, "_vs_immunities", f.immunities, 14);
    write_immunities(out, "_vs_immunities_scr", f.immunities_scr, 3);
}

void write_player_active(u_archive& out, const player_active_fields& f)
{
    write_effect_state(out, f.effect);
    write_entity_state(out, f.entity);
    // A copy, because `f` is const and the default brain writer may have to be put into the body.
    // A writer set by the caller is kept.
    npc_active_fields body = f.npc;
    // The player's brain runs no tasks: its record is the task list's.
    if (!body.brain)
        body.brain = [](u_archive& brain) {
            brain.w_u32(0, "_cur_task", "u32", 0xFFFFFFFF);
            ai_state::write_ai_brain_fields(brain);
        };
    write_npc_active(out, body);
    if (!f.dlc) {
        out.w_bool(0, "_survival_mode", "bool", f.survival);
        // State and container alternate: the plain watch's three bytes and its container, then the
        // same for the survival watch. The keys are equal for both, so the order alone separates
        // them.
        for (int i = 0; i < 2; ++i) {
            out.w_u8(0, "_state", "u8", f.watch_states[i].state);
            out.w_u8(0, "_target_state", "u8", f.watch_states[i].target);
            out.w_u8(0, "_input_state", "u8", f.watch_states[i].input);
            write_hud_container_state(out, f.watches[i]);
        }
    }
    out.w_bool8_bits(0, "flags0", "bool8", f.flags0);
    out.w_bool8_bits(0, "flags1", "bool8", f.flags1);
    out.w_bool8_bits(0, "flags2", "bool8", f.flags2);
    write_player_camera_target(out, f.camera_target);
    out.w_fp32(0, "_mouse_inertion_factor", "fp32", f.mouse_inertion_factor);
    out.w_fp32(0, "_delta_time_smooth", "fp32", f.delta_time_smooth);
    out.w_fp32(0, "_joy_x", "fp32", f.joy_x);
    out.w_fp32(0, "_joy_y", "fp32", f.joy_y);
    out.w_u32(0, "_player_rnd_ctrls_deact", "u32", f.rnd_ctrls_deact);
    out.w_fp32(0, "_player_last_dir", "fp32", f.last_dir);
    out.w_u16(0, "_nearest_item", "u16", f.nearest_item);
    out.w_fp32(0, "_min_filter_time", "fp32", f.min_filter_time);
    out.w_fp32(0, "_mouse_inert_blend", "fp32", f.mouse_inert_blend);
    out.w_fp32(0, "_mouse_inert", "fp32", f.mouse_inert);
    out.w_fp32(0, "_mouse_inert_tgt", "fp32", f.mouse_inert_tgt);
    // The flag byte itself was written well before this point. Setting or clearing its bit 7 adds
    // or removes six u32 values here.
    if (f.flags0 & 0x80)
        for (int i = 0; i < 6; ++i)
            out.w_u32(0, ("rnd_ctrl_" + std::to_string(i)).c_str(), "u32", f.rnd_ctrl[i]);
    out.w_vec3f(0, "_automove_pos", "vec3f", {f.automove_pos[0], f.automove_pos[1], f.automove_pos[2]});
    out.w_fp32(0, "_automove_dt", "fp32", f.automove_dt);
    // The loop below follows the real number of points, not the written count: two points with
    // `automove_count` 0 give a count of 0 followed by both pairs.
    out.w_u32(0, "automove", "u32", f.automove_count == ~0u ? u32(f.automove.size()) : f.automove_count);
    for (const auto& [dt, pos] : f.automove) {
        out.w_fp32(0, "dt", "fp32", dt);
        out.w_vec3f(0, "pos", "vec3f", {pos[0], pos[1], pos[2]});
    }
    out.w_fp32(0, "_vs_speed_blend", "fp32", f.vs_speed_blend);
    // Two runs of the same seven keys, current factors first, target factors second.
    write_speed(out, f.speed_current);
    write_speed(out, f.speed_target);
    write_ammo_set(out, "_ammo_spawns", f.ammo_spawns, f.version);
    write_ammo_set(out, "_ammo_autoremove", f.ammo_autoremove, f.version);
    // A plain count followed by key and value pairs, not an archive array. The version test
    // matches the one in write_ammo_set, so sets and pairs switch from names to ids together.
    out.w_u32(0, "_ammo_subst", "u32", u32(f.ammo_subst.size()));
    for (const auto& pair : f.ammo_subst) {
        if (f.version >= 27) {
            out.w_u32(0, "key", "u32", name_id(pair.key));
            out.w_u32(0, "val", "u32", name_id(pair.value));
        } else {
            out.w_str(0, "key", "stringz", str_shared(pair.key.c_str()));
            out.w_str(0, "val", "stringz", str_shared(pair.value.c_str()));
        }
    }
    out.w_fp32(0, "_landing_time", "fp32", f.landing_time);
    out.w_fp32(0, "_jump_cooldown_time", "fp32", f.jump_cooldown_time);
    out.w_fp32(0, "_fall_time", "fp32", f.fall_time);
    out.w_u32(0, "_last_collision", "u32", f.last_collision);
    // The temporary key string lives until the end of the whole call expression, so its c_str()
    // stays valid while w_str runs.
    for (int i = 0; i < 3; ++i)
        out.w_str(0, ("_particles_name" + std::to_string(i)).c_str(), "stringz", str_shared(f.particles[i].c_str()));
    out.w_str(0, "_track_name", "stringz", str_shared(f.track.c_str()));
    out.w_u32(0, "_hit_dir", "u32", f.hit_dir);
    out.w_u16(0, "_ladder", "u16", f.ladder);
    out.w_u16(0, "e_ladder_zone", "u16", f.ladder_zone);
    out.w_fp32(0, "_regen_boost_time", "fp32", f.regen_boost_time);
    out.w_fp32(0, "_regen_boost_factor", "fp32", f.regen_boost_factor);
    out.w_fp32(0, "_regen_pending", "fp32", f.regen_pending);
    out.w_u8(0, "_regen_state", "u8", f.regen_state);
    out.w_u32(0, "_state_target", "u32", f.state_target);
    out.w_u32(0, "_state_real", "u32", f.state_real);
    // The index order differs from write_speed's: here 2 is crouch and 3 is sprint, there the
    // reverse. The key texts are part of the written form and must stay as spelled.
    static const char* const sound_names[7] = {"_sound_type_walk",   "_sound_type_run",  "_sound_type_crouch",
                                               "_sound_type_sprint", "_sound_type_jump", "_sound_type_landnig",
                                               "_sound_type_loud_landing"};
    for (int i = 0; i < 7; ++i)
        out.w_u32(0, sound_names[i], "u32", f.sound_types[i]);
    out.w_u32(0, "_damaged_for_sprint_timer", "u32", f.damaged_for_sprint_timer);
    out.w_fp32(0, "_move_x", "fp32", f.move_x);
    out.w_fp32(0, "_move_y", "fp32", f.move_y);
    out.w_fp32(0, "_movement_brake_decr", "fp32", f.movement_brake_decr);
    out.w_fp32(0, "_movement_brake", "fp32", f.movement_brake);
    out.w_u32(0, "_suit_type", "u32", f.suit_type);
    out.w_u32(0, "_timer_last_shot", "u32", f.timer_last_shot);
    out.w_u32(0, "_timer_net_physics", "u32", f.timer_net_physics);
    out.w_u32(0, "_heap_timer", "u32", f.heap_timer);
    out.w_fp32(0, "_move_speed", "fp32", f.move_speed);
    out.w_fp32(0, "_move_yaw", "fp32", f.move_yaw);
    out.w_u8(0, "_allowed_lean_state", "u8", f.allowed_lean_state);
    out.w_u8(0, "_lean_state", "u8", f.lean_state);
    out.w_u8(0, "_target_lean_state", "u8", f.target_lean_state);
    out.w_u8(0, "_evade_state", "u8", f.evade_state);
    out.w_u32(0, "_evade_cur_command", "u32", f.evade_cur_command);
    out.w_fp32(0, "_current_jump_power", "fp32", f.current_jump_power);
    out.w_fp32(0, "_vs_luminocity", "fp32", f.vs_luminocity);
    out.w_u32(0, "_vs_delay_time", "u32", f.vs_delay_time);
    out.w_fp32(0, "_vs_delay_time_boost", "fp32", f.vs_delay_time_boost);
    // Declaring the handle in the condition tests it for null and ends its life after the loop,
    // before "_lb_score" is written.
    if (auto records = out.w_array(0, "custom_civil", "rec_%04d", u32(f.custom_civil.size())))
        for (const player_active_fields::civil& each : f.custom_civil) {
            u_archive& record = **records->next();
            // "has_data" tells whether a block reference follows. Unlike the patrol task's
            // reference, an absent one is left out entirely; a present one is written with block
            // index 0.
            record.w_bool(0, "has_data", "bool", each.has_owner);
            if (each.has_owner)
                write_block_ref(record, {each.entity, str_shared(each.name.c_str()), each.index, 0});
            record.w_bool8_bits(0, "flagsc", "bool8", each.flags);
        }
    out.w_u32(0, "_lb_score", "u32", f.lb_score);
    out.w_u32(0, "_lb_local_score", "u32", f.lb_local_score);
    out.w_u16(0, "_way_point_id", "u16", f.way_point);
    out.w_u16(0, "_vs_max_filter_time", "u16", f.vs_max_filter_time);
    out.w_u16(0, "_vs_slot_max_num", "u16", f.vs_slot_max_num);
    out.w_u8(0, "_fast_drop_place", "u8", f.fast_drop_place);
    out.w_u8(0, "_vs_new_fast_drop_slot", "u8", f.vs_new_fast_drop_slot);
}

} // namespace vfx
