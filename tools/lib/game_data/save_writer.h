#pragma once
// Save files and player files, as the game writes them into the user data
// folder (checksummed there: see vfs::wopen_safe):
//
//   save file    u32 "DEZP"; for "header", "dynamic", "active": u32 raw
//                size, u32 CRC-32 of the name, u32 packed size; then the
//                packed parts: the header one LZ4 packet, the others LZ4
//                streams cut at 196,608 bytes, then every 131,072
//   player file  u32 "artm", the build text and its NUL (when given), u32
//                raw size, one LZ4 packet of a save prefix and the player
//                data
//
//   vfx::save_parts parts{.header = vfx::save_prefix("Oska\\000", "b1")};
//   vfx::bytes file = vfx::save_file(parts, vfx::save_damage::wrong_part_crc);
//
// The damaged variants are what the readers must refuse (or, for a lying
// raw size, fail to unpack): each changes one thing of a good file.

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

class u_archive;

namespace vfx {

inline constexpr u32 save_magic = 0x505A4544;    // "DEZP"
inline constexpr u32 player_magic = 0x6D747261;  // "artm"

struct save_parts {
    bytes header;
    bytes dynamic;
    bytes active;
};

enum class save_damage {
    none,
    wrong_magic,      // the magic's first byte changed
    wrong_part_crc,   // the CRC of the second part's name changed
    truncated_part,   // the last packed bytes cut off
    lying_raw_size,   // the last non-empty part claims one raw byte more
    huge_raw_size,    // the header claims more than its packet can give
};

// The save prefix: CRC-32 and text of the level name, CRC-32 and text of the
// build (each CRC 0 for an empty text), then the u16 format version.
bytes save_prefix(const std::string& level, const std::string& build, u16 version = 30);

// A save's header part: the prefix, then the chunks "chunk_level_dynamic"
// and "chunk_level_active" (u32 CRC-32 of the name, u32 size) holding the
// given bytes.
bytes save_header(const std::string& level, const std::string& build, u16 version = 30,
                  const bytes& level_dynamic = {}, const bytes& level_active = {});

bytes save_file(const save_parts& parts, save_damage damage = save_damage::none);

// A player file of `data` (normally a save prefix and the player's chunk);
// no build text when `build` is empty. Truncation and raw sizes as above;
// wrong_part_crc does not apply.
bytes player_file(const bytes& data, const std::string& build, save_damage damage = save_damage::none);

// A physics shell's saved record (in its section "physics_shell" of the
// entity's record) as the owner's save `version` reads it: no "nx_awake"
// below 10, the pose as four rows of three floats ("pose, matrix": axes,
// then the position) below 28, the three-row form after. `shape_count`
// claims more (or fewer) shapes than `bones` holds when set, as damaged
// saves do; `element_count` the same for the elements.
struct shell_record_element {
    u16 root_bid = 0;
    float accumulated_impulse = 0;
    // Rows (x axis x, y axis x, z axis x, position x), then y, then z.
    matrix_43T xform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    _vec3<float> velocity = {0, 0, 0};
    bool nx_awake = true;
    std::vector<u16> bones;
    s64 shape_count = -1;
};
struct shell_record {
    bool breaking_blocked = false;
    std::vector<shell_record_element> elements;
    s64 element_count = -1;
};
void write_shell_record(u_archive& out, const shell_record& record, u16 version);

// An inventory's saved-game data: u16 "item", u8 "action", the ten u8
// phases ("gasmask" ... "charger", inventory::fast_slot_keys' order), the
// "civil" array (records "rec_%04d": a plain "callback", no
// "civil_block", u32 "civil", one record a mask), u8 "_fast_slot" and u8
// "_fsm_update_mode".
struct inventory_active_fields {
    u16 item = 0;
    u8 action = 0;
    u8 phases[10] = {};
    std::vector<u32> civil = {};
    // The count the array states, when not 0 (a lying count: only the
    // masks above follow it).
    u32 civil_count = 0;
    u8 fast_slot = 255;
    u8 fsm_update_mode = 0;
};
void write_inventory_active(u_archive& out, const inventory_active_fields& fields);
// An inventory owner's saved-game data: its inventory's, then stringz
// "_item_to_spawn" and u32 "_ammo_in_box_to_spawn".
struct inventory_owner_active_fields {
    inventory_active_fields inventory = {};
    std::string item_to_spawn = {};
    u32 ammo_in_box_to_spawn = 0;
};
void write_inventory_owner_active(u_archive& out, const inventory_owner_active_fields& fields);

} // namespace vfx
