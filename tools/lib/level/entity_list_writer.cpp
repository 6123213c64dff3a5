/*
 * Writes placed entities and the saved state of objects, effects and animation mixers as fixed
 * sequences of typed, named archive fields. write_entity drives one record: the spawn record, the
 * object's part, the parts its is_* flags select, and whatever the kind_head and kind_data
 * callbacks add. The builders fill an entity_fields and capture kind-specific values by copy in
 * those callbacks, so the record can be written after the builder's arguments are gone. The order
 * of the calls is the layout, so a field moves or appears only together with its reader. The
 * functions that return bytes run the same writers through archive_bytes.
 */
#include "level/entity_list_writer.h"

#include <string>
#include <utility>

#include "core/math/constants.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// Spreads one byte over eight named booleans of a single bool8 field, lowest bit first: 0x09 sets
// b0 and b3 and leaves the other six false.
void w_byte_of_flags(u_archive& out, const char* name, u8 bits)
{
    const auto bit = [bits](u32 i) { return (bits & (1u << i)) != 0; };
    out.w_bool8(0, name, "bool8",
                {{"b0", bit(0)}, {"b1", bit(1)}, {"b2", bit(2)}, {"b3", bit(3)}, {"b4", bit(4)}, {"b5", bit(5)},
                 {"b6", bit(6)}, {"b7", bit(7)}});
}

// Builds a full matrix from four rows of three. The rows are the three axes and then the position,
// which is why the entity builders put their position in pose[3].
_matrix pose_of(const float rows[4][3])
{
    _matrix pose = m4f_identity;
    _vector* out[4] = {&pose.i, &pose.j, &pose.k, &pose.c};
    // The fourth column is 0 for the axes and 1 for the position, so {5, 0, 2} in row 3 becomes c
    // = {5, 0, 2, 1}.
    for (u32 r = 0; r < 4; ++r)
        *out[r] = {rows[r][0], rows[r][1], rows[r][2], r == 3 ? 1.0f : 0.0f};
    return pose;
}

// These two bits of control_type nest. write_object_state tests the animated bit before it calls
// write_player_state, and the root mover bit is tested only in there, so 0x08 alone writes no
// player or mover fields while 0x09 writes both.
constexpr u8 control_animated = 0x01;
constexpr u8 control_root_mover = 0x08;

void write_player_state(u_archive& out, const object_state_fields& fields)
{
    write_direct_player_state(out, fields);
    // The mover's four fields follow the motions only when its bit is set. Nothing marks their
    // absence here, so a reader has to decide from the control_type written earlier.
    if (!(fields.control_type & control_root_mover))
        return;
    out.w_pose(0, "bind_xform", "pose", pose_of(fields.mover_base));
    out.w_vec3f(0, "pos_last", "vec3f", {fields.mover_last[0], fields.mover_last[1], fields.mover_last[2]});
    out.w_vec3f(0, "lin_vel", "vec3f", {fields.mover_velocity[0], fields.mover_velocity[1], fields.mover_velocity[2]});
    const auto bit = [&fields](u32 i) { return (fields.mover_flags & (1u << i)) != 0; };
    // Only the low three bits of mover_flags have names and reach the archive; higher bits are
    // dropped.
    out.w_bool8(0, "flags", "bool8", {{"rmove", bit(0)}, {"local", bit(1)}, {"local_copy", bit(2)}});
}

} // namespace

// The part common to all entities, written by write_entity after the heads and before the kind's
// own data.
void write_object_spawn(u_archive& out, const object_spawn_fields& fields)
{
    out.w_str(0, "name", "stringz", str_shared(fields.name.c_str()));
    w_byte_of_flags(out, "oflags", fields.oflags);
    w_byte_of_flags(out, "sflags", fields.sflags);
    out.w_pose(0, "", "pose, matrix", pose_of(fields.pose));
    out.w_str(0, "visual", "stringz", str_shared(fields.visual.c_str()));
    out.w_u16(0, "dao_val", "u16", fields.dao_val);
    // The caller supplies three components; the fourth is fixed at 0.
    out.w_color_vec4f(0, "render_aux_val", "color, vec4f", {fields.aux[0], fields.aux[1], fields.aux[2], 0.0f});
    {
        // The array holds one record at most. A graph callback wins over a script reference, and
        // with neither the array is still written, with a count of 0, so the layout does not
        // shift.
        const bool record = fields.graph || !fields.script_reference.empty();
        auto graphs = out.w_array(0, "vss_ver_6", "rec_%04d", record ? 1 : 0);
        if (graphs && fields.graph)
            fields.graph(**graphs->next());
        else if (graphs && record)
            (**graphs->next()).w_str(0, "reference", "stringz", str_shared(fields.script_reference.c_str()));
    }
    out.w_bool(0, "vs_active", "bool", true);
    out.w_u16(0, "spatial_sector", "u16", fields.spatial_sector);
}

// Writes the playing motions and the keys after them. It is separate from write_player_state so
// that it can be used without the mover's fields.
void write_direct_player_state(u_archive& out, const object_state_fields& fields)
{
    out.w_u32(0, "_update_tracks_last_time", "u32", 0xFFFFFFFF);
    const u32 count = u32(fields.player_motions.size());
    // The byte saturates while the u32 count below keeps the full number: 300 motions give 255
    // here and 300 in "blends".
    out.w_u8(0, "playing_motions", "u8", u8(count < 255 ? count : 255));
    // With no motions the part ends at the zero byte: neither the "blends" count nor the closing
    // key_Q and key_T are written.
    if (count == 0)
        return;
    out.w_u32(0, "blends", "u32", count);
    // The motions differ only in their name; time and flags are shared by all of them, and the
    // other fields are constants.
    for (const std::string& name : fields.player_motions) {
        out.w_u32(0, "channel", "u32", 1);
        out.w_fp32(0, "amount", "fp32", 1.0f);
        out.w_fp32(0, "time_current", "fp32", fields.player_time);
        out.w_str(0, "m_id", "stringz", str_shared(name.c_str()));
        out.w_u16(0, "p_id", "u16", 0xFFFF);
        out.w_fp32(0, "accrue", "fp32", 5.0f);
        out.w_fp32(0, "falloff", "fp32", 5.0f);
        out.w_fp32(0, "speed", "fp32", 1.0f);
        out.w_fp32(0, "accel", "fp32", 0.0f);
        out.w_fp32(0, "target_speed", "fp32", -1.0f);
        out.w_fp32(0, "weight", "fp32", 1.0f);
        out.w_u8(0, "type", "u8", 0);  // no callback
        out.w_u8(0, "type", "u8", 0);  // no stop callback
        out.w_fp32(0, "e_time_to_fire", "fp32", 3.4028235e38f);
        out.w_u16(0, "e_id", "u16", 0);
        out.w_u32(0, "state", "u32", 1);
        out.w_u8(0, "flags", "flags8", fields.player_flags);
        // Bit 0x20 lengthens each motion's record by two fields. They mirror key_Q and key_T
        // below: the conjugate of the same unit quaternion (0.36 + 0.64 = 1) and the negated
        // offset. Changing one pair means changing the other.
        if (fields.player_flags & 0x20) {
            out.w_vec4f(0, "mov_quat_inv", "vec4f", {0, -0.6f, 0, 0.8f});
            out.w_vec3f(0, "mov_pos_inv", "vec3f", {-1, 0, -2});
        }
    }
    // Written once after the last motion, whether or not the motions carried the 0x20 fields.
    out.w_vec4f(0, "key_Q", "vec4f", {0, 0.6f, 0, 0.8f});
    out.w_vec3f(0, "key_T", "vec3f", {1, 0, 2});
}

// The saved counterpart of write_object_spawn. Its length depends on has_control and then on the
// bits of control_type.
void write_object_state(u_archive& out, const object_state_fields& fields)
{
    // Two 16-bit ids share the word, id in the low half and base_id in the high half: id 0x0012
    // with base_id 0x0034 gives 0x00340012. The cast comes before the shift so that it is done on
    // an unsigned 32-bit value.
    out.w_u32(0, "_props0", "u32", u32(fields.id) | (u32(fields.base_id) << 16));
    out.w_u32(0, "_props1", "u32", fields.object_flags);
    // Only the number goes out; no graph records are written after it here.
    out.w_u32(0, "vs", "u32", fields.graph_count);
    // Without control the state ends here, and control_type itself is not written.
    if (!fields.has_control)
        return;
    w_byte_of_flags(out, "control_type", fields.control_type);
    out.w_u8(0, "game_mtl_override", "u8", fields.game_mtl_override);
    if (fields.control_type & control_animated)
        write_player_state(out, fields);
}

namespace {

// The interest record, as effects and interest objects both carry it.
void write_interest(u_archive& out, const interest_fields& fields)
{
    out.w_u16(0, "min_importance", "u16", fields.min_importance);
    out.w_u16(0, "max_importance", "u16", fields.max_importance);
    out.w_u8(0, "interest_type", "u8", fields.interest_type);
    out.w_u16(0, "duration", "u16", fields.duration);
    out.w_fp32(0, "speed", "fp32", fields.speed);
    out.w_fp32(0, "distance", "fp32", fields.distance);
}

} // namespace

// write_entity calls this for effects and for full entities alike, so an entity whose effect
// fields were never filled still writes them with their defaults.
void write_effect_spawn(u_archive& out, const effect_spawn_fields& fields)
{
    out.w_str(0, "startup_animation", "stringz", str_shared(fields.startup_animation.c_str()));
    out.w_str(0, "bone_part", "stringz", str_shared(fields.bone_part.c_str()));
    out.w_u16(0, "start_frame", "u16", fields.start_frame);
    out.w_fp32(0, "speed", "fp32", fields.speed);
    w_byte_of_flags(out, "startup_animation_flags", fields.startup_flags);
    out.w_u8(0, "force_looped", "u8", fields.force_looped);
    out.w_str(0, "sound", "stringz", str_shared(fields.sound.c_str()));
    out.w_u8(0, "sound_volume", "u8", fields.sound_volume);
    out.w_u8(0, "sound_filter", "u8", fields.sound_filter);
    out.w_str(0, "particles", "stringz", str_shared(fields.particles.c_str()));
    w_byte_of_flags(out, "particle_flags", fields.particle_flags);
    // The effect keeps the interest values flat among its own. Its animation already uses the name
    // speed, so the interest's speed is taken from interest_speed; mixing the two would write a
    // valid but wrong number.
    write_interest(out, {.min_importance = fields.min_importance,
                         .max_importance = fields.max_importance,
                         .interest_type = fields.interest_type,
                         .duration = fields.duration,
                         .speed = fields.interest_speed,
                         .distance = fields.distance});
    u_vector16<str_shared> labels;
    // Gathering stops at the first label that cannot be added, and the labels collected up to then
    // are still written.
    for (const std::string& label : fields.labels)
        if (!labels.push_back(str_shared(label.c_str())))
            break;
    out.do_w_str_array(0, "labels", "str_array16", labels);
    // Both arrays are written empty so that their counts keep their place in the record.
    out.w_array(0, "commons_vs", "rec_%04d", 0);
    out.w_array(0, "removed_vs", "rec_%04d", 0);
}

// Writes the effect's saved sounds, each with the action that belongs to it, and then the paused
// position. Both the sound records and the tail vary in length.
void write_effect_state(u_archive& out, const effect_state_fields& fields)
{
    out.w_s32(0, "life_time", "s32", fields.life_time);
    out.w_bool(0, "soft", "bool", fields.soft);
    // ~0u means "use the real size". Any other value is written as the count while the loop still
    // writes the sounds that exist: sound_count 5 with two sounds gives a count of 5 and two
    // records.
    out.w_u32(0, "vs_sounds", "u32", fields.sound_count != ~0u ? fields.sound_count : u32(fields.sounds.size()));
    // A callback is written as its type byte alone, 0 standing for none, as in the motion records
    // above.
    const auto empty_callback = [&out](const char* name) { out.w_u8(0, name, "u8", 0); };
    for (const saved_sound_fields& sound : fields.sounds) {
        out.w_u16(0, "entity", "u16", sound.action_entity);
        out.w_str(0, "name", "stringz", str_shared(sound.action_graph.c_str()));
        out.w_u16(0, "idx", "u16", 0);
        out.w_u16(0, "block", "u16", sound.action_block);
        empty_callback("type");
        out.w_str(0, "sound", "stringz", str_shared(sound.sound.c_str()));
        out.w_u8(0, "flags", "u8", sound.flags);
        // Bit 0 ends the sound's record right after its flags. With flags 0 the record runs to the
        // trailing callback, with 1 it stops here, and with 2 it has the time, filter, bus and
        // volume but no trailing callback.
        if (sound.flags & 1)
            continue;
        out.w_fp32(0, "time", "fp32", sound.time);
        out.w_u8(0, "sound_filter", "u8", sound.filter);
        out.w_u8(0, "sound_bus", "u8", sound.bus);
        out.w_fp32(0, "volume", "fp32", sound.volume);
        if (!(sound.flags & 2))
            empty_callback("type");
    }
    out.w_u32(0, "sp_index", "u32", fields.paused_index);
    // An index inside the list refers to a sound already written, so nothing follows it. Any other
    // index is followed by an empty action: ids of 0xFFFF, an empty name and two empty callbacks.
    // The test uses the real size and not sound_count, so index 0 with no sounds also takes this
    // branch.
    if (fields.paused_index >= fields.sounds.size()) {
        out.w_u16(0, "entity", "u16", 0xFFFF);
        out.w_str(0, "name", "stringz", str_shared());
        out.w_u16(0, "idx", "u16", 0xFFFF);
        out.w_u16(0, "block", "u16", 0xFFFF);
        empty_callback("type");
        empty_callback("type");
    }
    out.w_bool(0, "sp_start_again", "bool", fields.start_again);
    out.w_bool(0, "sp_ovewrite", "bool", fields.overwrite);
}

// The start of an entity record: what it is, where it attaches and which ids it has.
void write_spawn_record(u_archive& out, const spawn_record_fields& fields)
{
    // The class and the static data key switch form together, both names or both numbers, under
    // the same field names. A record never mixes the two.
    if (fields.strings) {
        out.w_str(0, "class", "stringz", str_shared(fields.class_name.c_str()));
        out.w_str(0, "static_data_key", "stringz", str_shared(fields.static_name.c_str()));
    } else {
        out.w_u32(0, "class", "u32", fields.class_id);
        out.w_u32(0, "static_data_key", "u32", fields.static_id);
    }
    out.w_str(0, "att_bone_id", "locator_str", str_shared(fields.point.c_str()));
    out.w_u16(0, "id", "u16", fields.id);
    out.w_u16(0, "parent_id", "u16", fields.parent_id);
    // Three rows of four are copied as they stand; unlike pose_of there is no fourth row to fill
    // in.
    matrix_43T offset;
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c)
            offset.m[r][c] = fields.offset[r][c];
    out.w_pose_43T(0, "att_offset", "pose, matrix_43T", offset);
}

// Writes one whole record. The order below is fixed, and the flags and callbacks only decide which
// parts appear, so a wrongly set flag shifts all that follows it.
void write_entity(u_archive& out, const entity_fields& fields)
{
    write_spawn_record(out, fields.spawn);
    // The kind's early fields come before the entity's head; the NPC and player builders use this
    // slot for their death and revival fields.
    if (fields.kind_head)
        fields.kind_head(out);
    if (fields.is_entity)
        write_entity_head(out, fields.entity);
    // A breakable prop's health goes ahead of the object's part, while the rest of the prop's
    // fields wait for write_static_prop_spawn after it.
    if (fields.is_static && fields.prop.breakable)
        out.w_fp32(0, "health", "fp32", fields.prop.health);
    write_object_spawn(out, fields.object);
    if (fields.is_effect || fields.is_entity)
        write_effect_spawn(out, fields.effect);
    if (fields.is_entity)
        write_entity_spawn(out, fields.entity);
    if (fields.is_static)
        write_static_prop_spawn(out, fields.prop);
    // The kind's remaining data closes the record.
    if (fields.kind_data)
        fields.kind_data(out);
}

// Writes a version and a counted array. The count is the vector's size and next() is taken once
// per entity, so the two agree and the record can be dereferenced without a test.
void write_entity_list(u_archive& out, const std::vector<entity_fields>& entities, u16 version)
{
    out.w_u16(0, "version", "u16", version);
    auto records = out.w_array(0, "entities", "rec_%04d", u32(entities.size()));
    for (const entity_fields& entity : entities)
        write_entity(**records->next(), entity);
}

bytes entity_list(const std::vector<entity_fields>& entities, u16 version, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_entity_list(out, entities, version); });
}

// The records follow one another with no version and no count, so a reader must know from
// elsewhere how many there are.
bytes entity_records(const std::vector<entity_fields>& entities, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        for (const entity_fields& entity : entities)
            write_entity(out, entity);
    });
}

// Each list is complete, with its own count and the default version of write_entity_list, and they
// are laid end to end with no count of the lists.
bytes entity_lists(const std::vector<std::vector<entity_fields>>& lists, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        for (const std::vector<entity_fields>& list : lists)
            write_entity_list(out, list);
    });
}

bytes object_spawn_data(const object_spawn_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_object_spawn(out, fields); });
}

bytes object_state_data(const object_state_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_object_state(out, fields); });
}

// Sets is_effect and leaves is_entity alone, so the record gets the effect part without the
// entity's head and spawn parts.
entity_fields mleaf_effect_entity(u16 id, const std::string& name, const float (&position)[3],
                                  const effect_spawn_fields& effect)
{
    entity_fields fields;
    fields.spawn = {.class_id = class_id_of("EFFECTM"), .id = id};
    fields.object.name = name;
    for (int axis = 0; axis < 3; ++axis)
        fields.object.pose[3][axis] = position[axis];
    fields.is_effect = true;
    fields.effect = effect;
    return fields;
}

namespace {

// The common start of most builders below. It sets the class id, the id, the name and the
// position, and leaves the pose's axis rows at their defaults; callers add flags and callbacks to
// the result.
entity_fields placed_entity(const char* class_name, u16 id, const std::string& name, const float (&position)[3])
{
    entity_fields fields;
    fields.spawn = {.class_id = class_id_of(class_name), .id = id};
    fields.object.name = name;
    for (int axis = 0; axis < 3; ++axis)
        fields.object.pose[3][axis] = position[axis];
    return fields;
}

} // namespace

entity_fields script_holder_entity(u16 id, const std::string& name, const float (&position)[3])
{
    return placed_entity("VISUALSCRIPT", id, name, position);
}

// Writes exactly four link sections however many links are given. Two links fill link_0 and
// link_1, and the other two get 0xFFFF with weight 0; links past the fourth are ignored.
entity_fields ai_point_entity(u16 id, const std::string& name, const float (&position)[3],
                              const std::vector<std::pair<u16, float>>& links)
{
    entity_fields fields = placed_entity("O_AIPOINT", id, name, position);
    // The links are copied into the callback because it runs only when the entity is written, when
    // the caller's vector may no longer exist.
    fields.kind_data = [links](u_archive& out) {
        for (size_t i = 0; i < 4; ++i) {
            const std::string section = "link_" + std::to_string(i);
            const std::string caption = "AI point link " + std::to_string(i);
            auto link = out.do_w_section(0, section.c_str(), caption.c_str());
            link->w_entity_link(0, "object", "entity_link", i < links.size() ? links[i].first : u16(0xFFFF));
            link->w_fp32(0, "weight", "fp32", i < links.size() ? links[i].second : 0.0f);
        }
        out.w_bool8_bits(0, "ai_map", "bool8", 0);
    };
    return fields;
}

// The members are kind data, so they land after the object's part.
entity_fields proxy_entity(u16 id, const std::string& name, const float (&position)[3],
                           const std::vector<u16>& members)
{
    entity_fields fields = placed_entity("PROXY", id, name, position);
    fields.kind_data = [members](u_archive& out) { write_proxy_members(out, members); };
    return fields;
}

// Writes the members in the order given, without removing duplicates; an empty list gives an empty
// array.
void write_proxy_members(u_archive& out, const std::vector<u16>& members)
{
    auto records = out.w_array(0, "entities", "Item %04d", u32(members.size()));
    for (u16 member : members)
        (*records->next())->w_entity_link(0, "entity", "entity_link", member);
}

// Reuses the interest fields that effects carry, but as kind data and without setting is_effect,
// so they are not preceded by the effect's animation and sound fields.
entity_fields interest_entity(u16 id, const std::string& name, const float (&position)[3],
                              const interest_fields& interest)
{
    entity_fields fields = placed_entity("O_INTEREST", id, name, position);
    fields.kind_data = [interest](u_archive& out) { write_interest(out, interest); };
    return fields;
}

// is_entity makes write_entity add three parts: the entity's head, the effect part with default
// values, and the entity's spawn part. The NPC builders start from this and add their callbacks.
entity_fields gameplay_entity(u16 id, const std::string& name, const std::string& visual,
                              const float (&position)[3], const entity_spawn_fields& entity, const char* class_name)
{
    entity_fields fields = placed_entity(class_name, id, name, position);
    fields.object.visual = visual;
    fields.is_entity = true;
    fields.entity = entity;
    return fields;
}

entity_fields ragdoll_entity(u16 id, const std::string& name, const std::string& visual,
                             const float (&position)[3], const entity_spawn_fields& entity)
{
    return gameplay_entity(id, name, visual, position, entity, "RAGDOLL");
}

// Kept apart from write_npc_level_data because the two go to different places: this one before the
// entity's head, the other at the end of the record.
void write_npc_level_head(u_archive& out, const npc_level_fields& fields)
{
    out.w_bool(0, "fully_dead", "bool", fields.fully_dead);
    out.w_u8(0, "dying_from", "u8", fields.dying_from);
}

// The tail shared by NPCs and the player. Its length depends on two callbacks and has_brain, so
// callers append their own fields only after it returns.
void write_npc_level_data(u_archive& out, const npc_level_fields& fields)
{
    out.w_bool8_bits(0, "base_npc_flags", "bool8", fields.flags);
    out.w_fp32(0, "luminocity", "fp32", fields.luminocity);
    out.w_fp32(0, "shoot_dispersion_coef", "fp32", fields.shoot_dispersion_coef);
    out.w_fp32(0, "hit_power_coef", "fp32", fields.hit_power_coef);
    out.w_fp32(0, "hit_impulse_coef", "fp32", fields.hit_impulse_coef);
    out.w_s32(0, "offmesh_penalty", "s32", fields.offmesh_penalty);
    out.w_u32(0, "offmesh_reuse_delay", "u32", fields.offmesh_reuse_delay);
    out.w_u32(0, "offmesh_inter_reuse_delay", "u32", fields.offmesh_inter_reuse_delay);
    out.w_u32(0, "damage_handle_preset", "u32", fields.damage_handle_preset);
    // The callback's output goes directly after damage_handle_preset. When it is empty nothing
    // takes its place.
    if (fields.presets)
        fields.presets(out);
    // The reference is empty and its state is marked absent, so no state is written between this
    // pair and the brain.
    out.w_str(0, "movement_hit_vs_ref", "vs_ref, str_shared", str_shared());
    out.w_bool(0, "movement_hit_vs_ref_dyn_state_exist", "bool", false);
    // has_brain and the brain callback are independent. With both, the common brain data comes
    // first and the callback's fields follow it.
    if (fields.has_brain)
        npc_data::write_brain_level_data(out, fields.brain_base);
    if (fields.brain)
        fields.brain(out);
    out.w_bool(0, "ph_dying", "bool", fields.dying);
}

// Both callbacks hold their own copy of npc, so changing the argument afterwards does not alter
// the record.
entity_fields simple_npc_entity(u16 id, const std::string& name, const std::string& visual,
                                const float (&position)[3], const entity_spawn_fields& entity,
                                const npc_level_fields& npc, const char* kind)
{
    entity_fields fields = gameplay_entity(id, name, visual, position, entity, kind);
    fields.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
    fields.kind_data = [npc](u_archive& out) { write_npc_level_data(out, npc); };
    return fields;
}

entity_fields human_npc_entity(u16 id, const std::string& name, const std::string& visual,
                               const float (&position)[3], const entity_spawn_fields& entity,
                               const npc_level_fields& npc, const char* kind)
{
    entity_fields fields = gameplay_entity(id, name, visual, position, entity, kind);
    fields.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
    // Differs from the simple NPC by one field, active_item, which has to come after all the
    // common level data.
    fields.kind_data = [npc](u_archive& out) {
        write_npc_level_data(out, npc);
        out.w_u16(0, "active_item", "u16", npc.active_item);
    };
    return fields;
}

// The keys array and fields.names run in parallel, so names[0] goes to param_lx and names[13] to
// key_b. Reordering the keys changes which name each one gets.
void write_anim_script(u_archive& out, const anim_script_fields& fields)
{
    static const char* const keys[14] = {"param_lx", "param_ly",   "param_rx",  "param_ry",   "param_lt",
                                         "param_rt", "dpad_up",    "dpad_down", "dpad_left", "dpad_right",
                                         "key_x",    "key_y",      "key_a",     "key_b"};
    for (int i = 0; i < 14; ++i)
        out.w_str(0, keys[i], "stringz", str_shared(fields.names[i].c_str()));
    out.w_bool(0, "active", "bool", fields.active);
}

// Marked as an entity, so the entity and effect parts are written too, with default values, ahead
// of the script's names.
entity_fields anim_script_entity(u16 id, const std::string& name, const std::string& visual,
                                 const float (&position)[3], const anim_script_fields& fields)
{
    entity_fields record = placed_entity("ANIMSCRIPT", id, name, position);
    record.object.visual = visual;
    record.is_entity = true;
    record.kind_data = [fields](u_archive& out) { write_anim_script(out, fields); };
    return record;
}

entity_fields static_prop_entity(u16 id, const std::string& name, const std::string& visual,
                                 const float (&position)[3], const static_prop_fields& prop)
{
    // breakable picks the class here and later decides whether write_entity adds the health and
    // write_static_prop_spawn the die_* fields. Changing the flag on a finished record would leave
    // the class out of step with its fields.
    entity_fields fields =
        placed_entity(prop.breakable ? "STATICPROP_BREAKABLE" : "STATICPROP", id, name, position);
    fields.object.visual = visual;
    fields.is_static = true;
    fields.prop = prop;
    return fields;
}

void write_static_prop_spawn(u_archive& out, const static_prop_fields& fields)
{
    out.w_bool8_bits(0, "flags", "bool8", fields.flags);
    out.w_u8(0, "collision_group", "u8", fields.collision_group);
    // A plain prop ends after its collision group.
    if (!fields.breakable)
        return;
    out.w_str(0, "die_model", "ref_model", str_shared(fields.die_model.c_str()));
    out.w_str(0, "die_sound", "choose", str_shared(fields.die_sound.c_str()));
    out.w_u8(0, "die_sound_type", "u8", fields.die_sound_type);
    out.w_str(0, "die_particles", "particles, str_shared", str_shared(fields.die_particles.c_str()));
    out.w_bool(0, "die_particles_ignore_rotation", "bool", fields.die_particles_ignore_rotation);
    out.w_bool(0, "block_ai_los", "bool", fields.block_ai_los);
    out.w_array(0, "commons_vs", "rec_%04d", 0);
}

namespace {

// Type 1 writes a box section and type 0 a sphere section. Any other type writes the number alone,
// with no section after it.
void write_restrictor_shape(u_archive& record, const restrictor_shape& shape)
{
    record.w_u32(0, "type", "u32", shape.type);
    if (shape.type == 1) {
        auto box = record.do_w_section(0, "box", "section");
        box->w_pose(0, "", "pose, matrix", pose_of(shape.pose));
        box->w_vec3f(0, "h_size", "vec3f", {shape.half_size[0], shape.half_size[1], shape.half_size[2]});
    } else if (shape.type == 0) {
        auto sphere = record.do_w_section(0, "sphere", "section");
        sphere->w_vec3f(0, "center", "vec3f", {shape.center[0], shape.center[1], shape.center[2]});
        sphere->w_fp32(0, "radius", "fp32", shape.radius);
    }
}

// The single-shape form. Radius and size are both written whatever the type, and any type but 0 is
// named a box. Neither the box's pose nor the sphere's center is kept.
void write_named_shape(u_archive& out, const restrictor_shape& shape)
{
    out.w_str(0, "shape_type", "stringz", str_shared(shape.type == 0 ? "sphere" : "box"));
    out.w_fp32(0, "shape_sphere_radius", "fp32", shape.radius);
    // This form stores full sizes, so the halves are doubled: {0.5, 1, 2} becomes {1, 2, 4}.
    out.w_vec3f(0, "shape_box_size", "vec3f",
                {shape.half_size[0] * 2, shape.half_size[1] * 2, shape.half_size[2] * 2});
}

} // namespace

void write_restrictor_spawn(u_archive& out, const restrictor_fields& fields)
{
    out.w_str(0, "label", "stringz", str_shared(fields.label.c_str()));
    // Layouts 0 and 1 hold one shape: the first, or a default one when the list is empty. Further
    // shapes are not written.
    if (fields.layout < 2) {
        write_named_shape(out, fields.shapes.empty() ? restrictor_shape{} : fields.shapes.front());
    } else {
        // ~0u takes the real size; any other value is written as the array's count.
        const u32 count = fields.shape_count != ~0u ? fields.shape_count : u32(fields.shapes.size());
        auto records = out.w_array(0, "shapes", "shape_%02d", count);
        // Bounded by both numbers: a count of 3 with one shape writes one record, and a count of 1
        // with three shapes also writes one.
        for (u32 i = 0; i < count && i < fields.shapes.size(); ++i)
            write_restrictor_shape(**records->next(), fields.shapes[i]);
    }
    w_byte_of_flags(out, "flags0", fields.flags0);
    out.w_str(0, "step_gmtrl", "stringz", str_shared(fields.step_material.c_str()));
    out.w_u8(0, "dynamic_mode", "u8", fields.dynamic_mode);
}

entity_fields restrictor_entity(const char* class_name, u16 id, const std::string& name,
                                const float (&position)[3], const restrictor_fields& fields)
{
    entity_fields record = placed_entity(class_name, id, name, position);
    record.kind_data = [fields](u_archive& out) { write_restrictor_spawn(out, fields); };
    return record;
}

// The reference travels in the object's part: write_object_spawn puts it in the graph array as
// long as no graph callback is set, since that would take precedence.
entity_fields script_reference_entity(u16 id, const std::string& name, const float (&position)[3],
                                      const std::string& reference)
{
    entity_fields fields = placed_entity("VISUALSCRIPT_REF", id, name, position);
    fields.object.script_reference = reference;
    return fields;
}

void write_mixer_state(u_archive& out, const mixer_state_fields& fields)
{
    // Sequence names are written with the key_crc flag and the "stringcrc" type, unlike the
    // channels' action names, which are plain strings. One helper keeps the sequence fields alike.
    const auto sequence = [&](const char* key, const std::string& name) {
        out.w_str(archive_def::key_crc, key, "stringcrc", str_shared(name.c_str()));
    };
    // Only bit 0 is ever set, from looped.
    out.w_bool8_bits(0, "flags0", "bool8", fields.looped ? 1 : 0);
    sequence("_cur_seq", fields.current);
    out.w_u32(0, "_cur_seq_blend", "u32", fields.current_blend);
    out.w_u32(0, "_plan", "u32", u32(fields.plan.size()));
    // Each planned entry is a sequence name followed by its number, laid flat after the count with
    // no section around the pair.
    for (const auto& [name, overlap] : fields.plan) {
        sequence("seq_idx", name);
        out.w_fp32(0, "callback_offset", "fp32", overlap);
    }
    out.w_u32(0, "_plan_idx", "u32", fields.plan_index);
    sequence("_dest_seq", fields.destination);
    // 0xFFFFFFFF takes the real number of channels. Another value replaces the count alone; the
    // loop below still writes each channel in the list.
    out.w_u32(0, "_channels", "u32",
              fields.channel_count == 0xFFFFFFFF ? u32(fields.channels.size()) : fields.channel_count);
    for (const mixer_channel_fields& channel : fields.channels) {
        out.w_u32(0, "anim_channel", "u32", channel.anim_channel);
        out.w_str(0, "action", "stringz", str_shared(channel.action.c_str()));
        out.w_u32(0, "mark", "u32", channel.mark);
    }
    out.w_u32(0, "_free_channel", "u32", fields.free_channel);
    out.w_u32(0, "_free_anim_channel", "u32", fields.next_anim_channel);
}

entity_fields zone_entity(u16 id, const std::string& name, const float (&position)[3],
                          const restrictor_fields& fields, u8 zone_type)
{
    entity_fields record = restrictor_entity("O_BASEZONE", id, name, position, fields);
    // This replaces the callback that restrictor_entity has just set, so it must write the
    // restrictor's part itself; without that call the record would hold only the zone type.
    record.kind_data = [fields, zone_type](u_archive& out) {
        write_restrictor_spawn(out, fields);
        out.w_u8(0, "zone_type", "u8", zone_type);
    };
    return record;
}

void write_water_zone_spawn(u_archive& out, const water_zone_fields& w)
{
    out.w_str(0, "texture", "stringz", str_shared(w.texture.c_str()));
    out.w_str(0, "mask", "stringz", str_shared(w.mask.c_str()));
    out.w_vec4f(0, "color", "vec4f", {w.color[0], w.color[1], w.color[2], w.color[3]});
    // The order of this table is the order in the archive, so an entry is added or moved only
    // together with the reader.
    const std::pair<const char*, float> values[] = {
        {"opacity_near", w.opacity_near},
        {"opacity_far", w.opacity_far},
        {"cubemap_opacity", w.cubemap_opacity},
        {"fresnel", w.fresnel},
        {"density", w.density},
        {"tile_x", w.tile_x},
        {"tile_y", w.tile_y},
        {"speed", w.speed},
        {"bump_intensity", w.bump_intensity},
        {"distort_intensity", w.distort_intensity},
        {"distort_distant_fade", w.distort_distant_fade},
        {"farplane", w.farplane},
        {"rdist_lim", w.rdist_lim},
        {"transparency_depth", w.transparency_depth},
        {"angle", w.angle},
    };
    for (const auto& [key, value] : values)
        out.w_fp32(0, key, "fp32", value);
    out.w_bool(0, "reflectgeom", "bool", w.reflectgeom);
    out.w_bool(0, "reflectplayer", "bool", w.reflectplayer);
    out.w_bool(0, "sunshadow", "bool", w.sunshadow);
    out.w_bool(0, "envlit", "bool", w.envlit);
}

entity_fields water_zone_entity(u16 id, const std::string& name, const float (&position)[3],
                                const restrictor_fields& fields, const water_zone_fields& water)
{
    entity_fields record = restrictor_entity("O_WATERZONE", id, name, position, fields);
    // Also replaces the restrictor's callback. The water fields come last, after the restrictor's
    // part and a zone type fixed at 0.
    record.kind_data = [fields, water](u_archive& out) {
        write_restrictor_spawn(out, fields);
        out.w_u8(0, "zone_type", "u8", 0);
        write_water_zone_spawn(out, water);
    };
    return record;
}

void write_force_field_record(u_archive& out, const force_field_record& record)
{
    out.w_u8(0, "type", "u8", record.type);
    // The nine parameters get generated names, param_0 to param_8. The string is a local so that
    // the pointer passed to the call stays valid through it.
    for (u32 i = 0; i < 9; ++i) {
        const std::string name = "param_" + std::to_string(i);
        out.w_fp32(0, name.c_str(), "fp32", record.params[i]);
    }
    out.w_bool8_bits(0, "flags0", "bool8", record.flags0);
    out.w_vec3f(0, "rotation_power", "vec3f",
                {record.rotation_power[0], record.rotation_power[1], record.rotation_power[2]});
    out.w_u8(0, "anim_type", "u8", record.anim_type);
}

// Writes the field's own record first and then its volumes as a counted array.
void write_force_field_spawn(u_archive& out, const force_field_fields& fields)
{
    write_force_field_record(out, fields.record);
    const u32 count = fields.volume_count == ~0u ? u32(fields.volumes.size()) : fields.volume_count;
    auto rows = out.w_array(0, "volumes", "volume_%02d", count);
    for (const force_field_volume& volume : fields.volumes) {
        auto row = rows->next();
        // The count may be set lower than the number of volumes, so each row is tested and the
        // loop ends when there is none left to fill.
        if (!*row)
            break;
        u_archive& record = **row;
        record.w_u32(0, "type", "u32", volume.type);
        record.w_pose(0, "pose", "pose, matrix", pose_of(volume.pose));
        record.w_vec3f(0, "center", "vec3f", {volume.center[0], volume.center[1], volume.center[2]});
        record.w_fp32(0, "radius", "fp32", volume.radius);
        record.w_fp32(0, "height", "fp32", volume.height);
    }
}

entity_fields force_field_entity(u16 id, const std::string& name, const float (&position)[3],
                                 const force_field_fields& fields)
{
    entity_fields record = placed_entity("FORCE_FIELD", id, name, position);
    record.kind_data = [fields](u_archive& out) { write_force_field_spawn(out, fields); };
    return record;
}

// ---- the player ----

void write_player_head(u_archive& out, const player_dynamic_fields& fields)
{
    // The player's own flag precedes the NPC head, and both come before the entity's head because
    // player_entity installs this function as kind_head.
    out.w_bool(0, "reviving", "bool", fields.reviving);
    write_npc_level_head(out, fields.npc);
}

// The player's tail: the NPC level data and active_item, in the order human_npc_entity uses, and
// then the player's own fields.
void write_player_dynamic(u_archive& out, const player_dynamic_fields& fields)
{
    // Runs in parallel with fields.links, so links[0] is written as players_hands. The lean names
    // below pair with fields.lean in the same way.
    static const char* const link_names[6] = {"players_hands", "players_knife", "players_torch",
                                              "players_heap",  "players_timer", "players_timer_Oska"};
    static const char* const lean_names[10] = {
        "lean_height_to_wall",        "lean_width_from_corner",    "lean_player_speed_border",
        "lean_corner_fix_step",       "lean_wall_out_unlock_angle", "lean_wall_in_unlock_angle",
        "lean_add_height_to_wall",    "lean_add_width_from_corner", "lean_max_head_angle",
        "lean_lock_angle"};
    write_npc_level_data(out, fields.npc);
    out.w_u16(0, "active_item", "u16", fields.active_item);
    out.w_str(0, "suit_visual", "ref_model", str_shared(fields.suit_visual.c_str()));
    out.w_bool(0, "tired_for_sprint", "bool", fields.tired_for_sprint);
    for (int i = 0; i < 6; ++i)
        out.w_entity_link(0, link_names[i], "entity_link", fields.links[i]);
    out.w_fp32(0, "suit_luminocity", "fp32", fields.suit_luminocity);
    out.w_u32(0, "mp_class_type", "u32", fields.mp_class_type);
    out.w_fp32(0, "def_restore_rate", "fp32", fields.def_restore_rate);
    u_vector16<str_shared> names;
    // The result is dropped on purpose of the cast: a name that cannot be added does not end the
    // loop, unlike the effect's labels.
    for (const std::string& each : fields.private_data)
        (void)names.push_back(str_shared(each.c_str()));
    out.do_w_str_array(0, "private_data", "str_array16", names);
    // ~0u stands for the real size. Because another count may be smaller than the list, each
    // record below is tested before it is filled, and achievements without a record are passed
    // over.
    const u32 count = fields.achievement_count == ~0u ? u32(fields.achievements.size()) : fields.achievement_count;
    if (auto records = out.w_array(0, "achievement_data", "rec_%04d", count))
        for (const auto& each : fields.achievements)
            if (auto* record = records->next(); *record) {
                (*record)->w_str(0, "name", "stringz", str_shared(each.name.c_str()));
                (*record)->w_s32(0, "value", "s32", each.value);
                (*record)->w_s32(0, "border", "s32", each.border);
            }
    // Here the count is the list's own size, so there is a record for each entry and none is
    // tested; the seen weapon items below work the same way.
    if (auto records = out.w_array(0, "points_data", "rec_%04d", u32(fields.points_data.size())))
        for (const auto& each : fields.points_data) {
            u_archive& record = **records->next();
            record.w_s32(0, "points", "s32", each.points);
            record.w_str(0, "comments", "stringz", str_shared(each.comments.c_str()));
        }
    out.w_bool(0, "spend_filters", "bool", fields.spend_filters);
    out.w_fp32(0, "money_loot_cent", "fp32", fields.money_loot_cent);
    out.w_u32(0, "min_loot_money", "u32", fields.min_loot_money);
    for (int i = 0; i < 10; ++i)
        out.w_fp32(0, lean_names[i], "fp32", fields.lean[i]);
    out.w_str(0, "lean_head_left_camera_track", "camera_track, str_shared",
              str_shared(fields.lean_head_left_track.c_str()));
    out.w_str(0, "lean_head_right_camera_track", "camera_track, str_shared",
              str_shared(fields.lean_head_right_track.c_str()));
    out.w_bool(0, "ignore_factor", "bool", fields.ignore_factor);
    out.w_bool(0, "use_sqr", "bool", fields.use_sqr);
    out.w_bool(0, "check_static", "bool", fields.check_static);
    if (auto records = out.w_array(0, "seen_weapon_items", "rec_%04d", u32(fields.seen_weapon_items.size())))
        for (const auto& each : fields.seen_weapon_items) {
            u_archive& record = **records->next();
            record.w_u32(0, "weapon_id", "u32", each.weapon_id);
            record.w_u32(0, "weapon_items_mask", "u32", each.items_mask);
        }
}

// Takes the class as a number, where the other builders take or fix a class name, and so fills the
// common fields itself without placed_entity.
entity_fields player_entity(u32 class_id, u16 id, const std::string& name, const float (&position)[3],
                            const player_dynamic_fields& player, const entity_spawn_fields& entity)
{
    entity_fields fields;
    fields.spawn = {.class_id = class_id, .id = id};
    // Assigning the object as a whole resets its other fields to their defaults, so it has to come
    // before the position is stored in the pose.
    fields.object = {.name = name};
    for (int axis = 0; axis < 3; ++axis)
        fields.object.pose[3][axis] = position[axis];
    fields.is_entity = true;
    fields.entity = entity;
    fields.kind_head = [player](u_archive& out) { write_player_head(out, player); };
    fields.kind_data = [player](u_archive& out) { write_player_dynamic(out, player); };
    return fields;
}

} // namespace vfx
