/*
 * Builds static-data records and the chunk names and ids they are stored under. The record
 * functions write into an archive with options 0, and an entity's record begins with the same
 * fields as a plain object's, through the shared write_object_params.
 */
#include "static_data_writer.h"

#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"

namespace vfx {

// Each id is padded to eight hex digits: ids 0x1, 0x2 and 7 end in
// "00000001_00000002_00000007.bin". At that fixed width the path always fits the buffer.
std::string static_data_chunk_name(u32 manager_class_id, u32 class_id, u32 static_id)
{
    char name[128];
    std::snprintf(name, sizeof(name), "content\\scripts\\static_data\\%08x_%08x_%08x.bin", manager_class_id, class_id,
                  static_id);
    return name;
}

// The id depends on the exact spelling of the path, so a change to the name's format changes every
// id.
u32 static_data_chunk_id(u32 manager_class_id, u32 class_id, u32 static_id)
{
    return config_chunk_id(static_data_chunk_name(manager_class_id, class_id, static_id));
}

namespace {

void write_object_params(u_archive& out, const static_params_fields& fields)
{
    out.w_u16(0, "version", "u16", fields.version);
    // Only the caption sits inside the section; the fields after it belong to the record itself.
    if (auto edit = out.do_w_section(0, "__edit", "section"))
        edit->w_str(0, "caption", "stringz", str_shared(fields.caption.c_str()));
    out.w_bool(0, "editable", "bool", fields.editable);
    out.w_bool(0, "visible_for_ai", "bool", fields.visible_for_ai);
    out.w_bool(0, "block_ai_los", "bool", fields.block_ai_los);
    out.w_bool(0, "accept_fast_explosion", "bool", fields.accept_fast_explosion);
    out.w_bool(0, "collideable", "bool", fields.collideable);
    out.w_fp32(0, "usage_distance", "fp32", fields.usage_distance);
}

} // namespace

bytes static_data_record(const static_params_fields& fields)
{
    return archive_bytes(0, [&](u_archive& out) { write_object_params(out, fields); });
}

bytes entity_static_data_record(const static_params_fields& object, const entity_static_fields& entity)
{
    return archive_bytes(0, [&](u_archive& out) {
        // The object's fields must come first, as the entity's own fields extend that layout.
        write_object_params(out, object);
        out.w_str(0, "collision_sound", "stringz", str_shared(entity.collision_sound.c_str()));
        out.w_str(0, "collision_track", "stringz", str_shared(entity.collision_track.c_str()));
        out.w_u32(0, "collision_interval", "u32", entity.collision_interval);
        out.w_fp32(0, "collision_move", "fp32", entity.collision_move);
        out.w_fp32(0, "attach_threshold", "fp32", entity.attach_threshold);
        out.w_fp32(0, "attach_armor", "fp32", entity.attach_armor);
    });
}

} // namespace vfx
