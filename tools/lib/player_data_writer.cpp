/*
 * Builds the chunk in two steps: the entity list and the optional active states go into an
 * archive, then the id and the archive's size are put before it. Each carried_state brings a
 * function that writes its kind's fields into its own record.
 */
#include "player_data_writer.h"

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

carried_state carried_player_state(const object_state_fields& object, const player_active_fields& player)
{
    // The player's fields are captured by copy, because the function runs later, inside
    // player_data_chunk, when the caller's object may be gone.
    return {object, [player](u_archive& out) { write_player_active(out, player); }};
}

u32 player_data_chunk_id()
{
    return str_shared("chunk_player_data").crc();
}

bytes player_data_chunk(const player_data_fields& fields)
{
    const bytes archive = archive_bytes(entity_list_options, [&](u_archive& out) {
        write_entity_list(out, fields.entities, fields.version);
        // This leaves only the lambda; the chunk is still finished with the entity list alone.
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

} // namespace vfx
