#pragma once
// The player data chunk that a level writes when the player moves on to the
// next level, and that the next level's set-up reads back:
//
//   u32 CRC-32 of "chunk_player_data", u32 size of what follows, then a
//   tagged archive with sections in place (options 0x10): the entity-list
//   parameters (u16 version), the array "entities" with the carried
//   objects' records ("rec_%04d", the player first), and, with active data,
//   the u16 "version" and the array "active_state" with each object's state
//   in the same order.
//
//   vfx::player_data_fields data{.entities = {player, gun}};
//   data.states = {{.object = {.id = 3}}, {.object = {.id = 4}}};
//   vfx::bytes chunk = vfx::player_data_chunk(data);

#include <functional>
#include <optional>
#include <vector>

#include "entity_list_writer.h"
#include "level_state_writers.h"

namespace vfx {

// One object's active data: the fields every object writes, then its
// kind's own.
struct carried_state {
    object_state_fields object = {};
    std::function<void(u_archive&)> kind_state = {};
};

struct player_data_fields {
    std::vector<entity_fields> entities = {};
    // The "active_state" elements; no active part at all when unset.
    std::optional<std::vector<carried_state>> states = std::vector<carried_state>{};
    u16 version = entity_list_version;
    u16 active_version = entity_list_version;
    // The CRC-32 of "chunk_player_data" when unset.
    std::optional<u32> chunk_id = std::nullopt;
};

// A carried player's active data: the object's state, then the player's
// (level_state_writers.h).
carried_state carried_player_state(const object_state_fields& object, const player_active_fields& player);

u32 player_data_chunk_id();
bytes player_data_chunk(const player_data_fields& fields);

} // namespace vfx
