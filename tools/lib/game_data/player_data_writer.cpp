/*
 * Packs the carried objects and a player's network state into byte strings. The chunk body is
 * built first as an archive, then framed with its id and size. Active data travels as a common
 * part plus an optional callback: carried_player_state supplies the player's callback, and
 * player_data_chunk runs it after the common fields, inside that object's own record.
 */
#include "game_data/player_data_writer.h"

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

void write_player_new_active(u_archive& out, const player_new_active_fields& fields)
{
    out.w_u16(0, "state", "u16", fields.state);
    out.w_str(0, "anim_global_playing", "stringz", str_shared(fields.global_motion.c_str()));
    serializable_callback none;
    serializable_callback::serialize(out, "global_callback", &none);
    out.w_vec3f(0, "camera_pos", "vec3f", {fields.camera_pos[0], fields.camera_pos[1], fields.camera_pos[2]});
    write_inventory_owner_active(out, fields.owner);
}

carried_state carried_player_state(const object_state_fields& object, const player_active_fields& player,
                                   const player_new_active_fields& body)
{
    // Captures by value because the callback runs later, from player_data_chunk, when a defaulted
    // body argument no longer exists.
    return {object, [player, body](u_archive& out) {
                write_player_active(out, player);
                write_player_new_active(out, body);
            }};
}

u32 player_data_chunk_id()
{
    return str_shared("chunk_player_data").crc();
}

bytes player_data_chunk(const player_data_fields& fields)
{
    const bytes archive = archive_bytes(entity_list_options, [&](u_archive& out) {
        write_entity_list(out, fields.entities, fields.version);
        // Unset states end the archive after the entity list, while a set but empty vector still
        // writes the version and an array of zero elements.
        if (!fields.states)
            return;
        out.w_u16(0, "version", "u16", fields.active_version);
        auto states = out.w_array(0, "active_state", "rec_%04d", u32(fields.states->size()));
        for (const carried_state& state : *fields.states) {
            u_archive& record = **states->next();
            write_object_state(record, state.object);
            if (state.kind_state)
                state.kind_state(record);
        }
    });
    bytes chunk;
    put_le32(chunk, fields.chunk_id.value_or(player_data_chunk_id()));
    put_le32(chunk, u32(archive.size()));
    chunk.insert(chunk.end(), archive.begin(), archive.end());
    return chunk;
}

bytes player_network_record(const player_network_fields& fields)
{
    bytes out;
    for (u16 half : fields.position) {
        // Low byte first, so 0x3C00 goes out as 00 3C; the whole record comes to 13 bytes.
        out.push_back(u8(half));
        out.push_back(u8(half >> 8));
    }
    out.insert(out.end(), {fields.yaw_code, fields.pitch_code, fields.luminosity, fields.health, u8(fields.state),
                           u8(fields.state >> 8), fields.inventory});
    return out;
}

} // namespace vfx
