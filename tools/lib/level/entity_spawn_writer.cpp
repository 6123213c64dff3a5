// The gameplay entity's fields of entity lists (see entity_list_writer.h).

#include "level/entity_list_writer.h"

#include "animation/skeleton/skeleton_fields.h"

namespace vfx {

// Writes a gameplay entity's part of a spawn record and of its saved state, one named field at a
// time, in a fixed order. The spawn part is split in two because the object's and effect's fields
// sit between the halves: write_entity_head goes first and write_entity_spawn last, as
// entity_spawn_data shows. A sub-entity wraps that whole sequence with its model in front and its
// placement behind, either directly into an archive or through a record's two callbacks. The
// functions share no state beyond the archive passed in, so the order of calls alone decides the
// layout.
void write_entity_head(u_archive& out, const entity_spawn_fields& fields)
{
    out.w_fp32(0, "health", "fp32", fields.health);
    out.w_fp32(0, "stamina", "fp32", fields.stamina);
    out.w_u32(0, "dying_mask", "u32", fields.dying_mask);
}

void write_entity_spawn(u_archive& out, const entity_spawn_fields& fields)
{
    out.w_bool8_bits(0, "add_physics_flags", "bool8", fields.add_physics_flags);
    out.w_u8(0, "friend_type", "u8", fields.friend_type);
    out.w_u8(0, "reaction_type", "u8", fields.reaction_type);
    // The names are gathered first because the array is written in one call. If push_back refuses
    // a name, the loop stops and only the names before it are written.
    u_vector16<str_shared> bones;
    for (const std::string& bone : fields.fixed_bones)
        if (!bones.push_back(str_shared(bone.c_str())))
            break;
    out.do_w_str_array(0, "fixed_bones", "str_array16", bones);
    out.w_bool8_bits(0, "physics_flags", "bool8", fields.physics_flags);
    out.w_fp32(0, "break_impulse_threshold", "fp32", fields.break_impulse_threshold);
    // The layout number is not written here, so the caller has to keep it in step with the version
    // the data is read as. Only the field chosen is consulted: with layout 2, collisions_group has
    // no effect.
    if (fields.layout >= 3)
        out.w_u8(0, "collisions_group", "u8", fields.collisions_group);
    else
        out.w_bool(0, "no_collision", "bool", fields.no_collision);
    out.w_str(0, "break_particles_break", "stringz", str_shared(fields.break_particles_break.c_str()));
    out.w_str(0, "break_particles_death", "stringz", str_shared(fields.break_particles_death.c_str()));
    out.w_str(0, "break_sound_death", "stringz", str_shared(fields.break_sound_death.c_str()));
    out.w_u32(0, "ph_shell_model_src", "u32", fields.shell_model);
    if (fields.layout >= 4) {
        out.w_u32(0, "ph_shell_skltn_src", "u32", fields.shell_skeleton);
        out.w_u32(0, "ph_shell_skltn_bcount", "u32", fields.shell_bones);
    }
    out.w_bool(0, "ph_shell_writed", "bool", fields.shell_written);
    // A shell set while shell_written is false is ignored. The pointer is followed only now, so
    // the shell record must live until the entity is written.
    if (fields.shell_written && fields.shell)
        write_shell_record(out, *fields.shell, 30);
    else if (fields.shell_written)
        out.w_u32(0, "shell_state", "u32", fields.shell_state);
    // The count is given up front, and the loop takes one record per link to match it.
    auto records = out.w_array(0, "ph_links", "rec_%04d", u32(fields.links.size()));
    for (const entity_spawn_fields::link& link : fields.links) {
        u_archive& record = **records->next();
        record.w_entity_link(0, "dst_obj", "entity_link", link.target);
        record.w_str(0, "src_bone", "stringz", str_shared(link.src_bone.c_str()));
        record.w_str(0, "dst_bone", "stringz", str_shared(link.dst_bone.c_str()));
        record.w_fp32(0, "pref_dist", "fp32", link.distance);
    }
}

void write_entity_state(u_archive& out, const entity_state_fields& fields)
{
    out.w_u16(0, "last_collisions_group", "u16", fields.last_collisions_group);
    out.w_u16(0, "_entity_user", "u16", fields.user);
    out.w_fp32(0, "_vs_low_health_border", "fp32", fields.low_health_border);
    out.w_fp32(0, "_vs_high_health_border", "fp32", fields.high_health_border);
    out.w_u32(0, "_vs_flags", "u32", fields.vs_flags);
    // A count other than ~0u is written as given, while the loop still writes the real pairs: two
    // pairs with close_count 5 give the count 5 and two pairs.
    out.w_u32(0, "_object_is_close", "u32", fields.close_count == ~0u ? u32(fields.close.size()) : fields.close_count);
    // Pairs lie flat in the archive under repeated names, with no section of their own, so they
    // can be told apart only by order.
    for (const auto& [object, distance] : fields.close) {
        out.w_u16(0, "object", "u16", object);
        out.w_fp32(0, "distance_sq", "fp32", distance);
    }
}

bytes entity_spawn_data(const object_spawn_fields& object, const effect_spawn_fields& effect,
                        const entity_spawn_fields& entity, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        write_entity_head(out, entity);
        write_object_spawn(out, object);
        write_effect_spawn(out, effect);
        write_entity_spawn(out, entity);
    });
}

namespace {

void write_sub_entity_model(u_archive& out, const sub_entity_fields& sub)
{
    out.w_str(0, "subent", "ref_model", str_shared(sub.model.c_str()));
}

void write_sub_entity_place(u_archive& out, const sub_entity_fields& sub)
{
    out.w_pose_43T(0, "subent_offset", "pose, matrix_43T", sub.offset);
    save_attp(out, "subent_attp", str_shared(sub.point.c_str()));
}

} // namespace

bytes sub_entity_spawn_data(const sub_entity_fields& sub, const object_spawn_fields& object,
                            const effect_spawn_fields& effect, const entity_spawn_fields& entity, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        write_sub_entity_model(out, sub);
        write_entity_head(out, entity);
        write_object_spawn(out, object);
        write_effect_spawn(out, effect);
        write_entity_spawn(out, entity);
        write_sub_entity_place(out, sub);
    });
}

// Replaces any kind_head and kind_data the entity already had. Both callbacks hold their own copy
// of sub, so the record may outlive the argument.
entity_fields with_sub_entity(entity_fields entity, const sub_entity_fields& sub)
{
    entity.kind_head = [sub](u_archive& out) { write_sub_entity_model(out, sub); };
    entity.kind_data = [sub](u_archive& out) { write_sub_entity_place(out, sub); };
    return entity;
}

} // namespace vfx
