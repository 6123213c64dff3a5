#pragma once
// The header of a whole ".dds" texture file and where its levels lie.
//
// A file is a 128-byte header ("DDS " and the 124-byte surface record:
// flags at byte 8, height at 12, width at 16, depth at 24, mip count at 28,
// the pixel format's flags at 80, its four-character code at 84 and its bit
// count at 88, the second caps word at 112) followed by the levels, largest
// first, each of its own byte size:
//   DXT1  ceil(w / 4) x ceil(h / 4) x 8  (4x4 blocks; partial ones whole)
//   DXT5  ceil(w / 4) x ceil(h / 4) x 16
//   32-bit (code 0, RGB flag 0x40, 32 bits)  w x h x 4
// with w and h halving after each level (integer division, at least 1).
// A cube map (second caps word 0x200) holds six faces one after the other,
// each with all its levels.
//
// The file comes from outside: read_dds_header accepts it only when the
// magic is there, the sizes are 1 to max_texture_edge, the mip count fits
// the size's chain, the pixel format is one of the three ("pixel format not
// loadable" for any other: 24-bit, grayscale, other codes) and every level of
// every face lies inside the file (sizes computed in 64 bits). Otherwise it
// returns false and names the fault in `error`.

#include "core/types.h"

namespace dds {

constexpr u32 header_size = 128;
// The largest edge the device is asked for.
constexpr u32 max_texture_edge = 16384;

struct header {
    u32 format = 0;      // device pixel format: 0 DXT1, 1 DXT5, 2 32-bit
    u32 width = 0;
    u32 height = 0;
    u32 levels = 1;      // the header's mip count when flagged, else 1
    u32 faces = 1;       // 6 for a cube map
    u64 data_size = 0;   // bytes of all levels of all faces
};

// Bytes of one level of the format at that size.
u64 level_size(u32 format, u32 width, u32 height);
// Bytes of `levels` levels from width x height down.
u64 chain_size(u32 format, u32 width, u32 height, u32 levels);

bool read_dds_header(const u8* data, u64 size, header& out, const char*& error);

} // namespace dds
