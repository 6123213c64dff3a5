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

#include "content_writers.h"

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

bytes save_file(const save_parts& parts, save_damage damage = save_damage::none);

// A player file of `data` (normally a save prefix and the player's chunk);
// no build text when `build` is empty. Truncation and raw sizes as above;
// wrong_part_crc does not apply.
bytes player_file(const bytes& data, const std::string& build, save_damage damage = save_damage::none);

} // namespace vfx
