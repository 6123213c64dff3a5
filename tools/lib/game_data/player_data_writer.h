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
#include <string>
#include <vector>

#include "game_data/save_writer.h"
#include "level/entity_list_writer.h"
#include "level/level_state_writers.h"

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

// The registered player's own active data after the player's: "state"
// (u16), "anim_global_playing" (stringz), "global_callback" (an empty
// callback), "camera_pos" (vec3f), then the inventory owner's data.
struct player_new_active_fields {
    u16 state = 0;
    std::string global_motion = {};
    float camera_pos[3] = {0, 0, 0};
    inventory_owner_active_fields owner = {};
};
void write_player_new_active(u_archive& out, const player_new_active_fields& fields);

// A carried registered player's active data: the object's state, then the
// player's (level_state_writers.h) and its own.
carried_state carried_player_state(const object_state_fields& object, const player_active_fields& player,
                                   const player_new_active_fields& body = {});

u32 player_data_chunk_id();
bytes player_data_chunk(const player_data_fields& fields);

// A player's network record as a peer sends it: the position as three
// half floats relative to the receiver's base, the yaw and pitch codes,
// the luminosity and health bytes, the body's state word (little-endian)
// and the inventory byte.
struct player_network_fields {
    u16 position[3] = {0, 0, 0};
    u8 yaw_code = 128;
    u8 pitch_code = 128;
    u8 luminosity = 0;
    u8 health = 255;
    u16 state = 0;
    u8 inventory = 22;
};
bytes player_network_record(const player_network_fields& fields);

} // namespace vfx
