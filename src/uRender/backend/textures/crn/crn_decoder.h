#pragma once
// Our crunch decoder: compressed texture files that unpack, level by level,
// to the DXT1 or DXT5 blocks the device uploads.
//
// A crunch file keeps every distinct block part once, in four palettes
// (colour endpoint pairs, colour selector words, alpha endpoint pairs,
// alpha selector words), and each level as a stream of palette indices:
// runs of a repeated block, and new blocks whose indices are coded as small
// deltas against the block before. The layout, written by tools/lib/graphics/
// crn_writer, little-endian:
//
//   header, 40 bytes
//     0  u32  magic "vcrn"
//     4  u16  header size, 40
//     6  u16  version, 1
//     8  u32  file size
//    12  u16  width          16  u8  level count   17  u8  block format (0 DXT1, 1 DXT5)
//    14  u16  height         18  u16 0
//    20  u32  colour endpoint count    24  u32  colour selector count
//    28  u32  alpha endpoint count     32  u32  alpha selector count (both 0 for DXT1)
//    36  u32  0
//   palettes, in that order: colour endpoints u32 (first 565 colour in the
//     low half), colour selectors u32, alpha endpoints u16 (first alpha in
//     the low byte), alpha selectors 6 bytes
//   level table: per level u32 offset from the file's start, u32 byte size
//   level streams: the level's 4 x 4 blocks, rows top to bottom, each row
//     left to right, as unsigned LEB128 varints (at most 5 bytes):
//       v even  the previous block again, (v >> 1) + 1 times
//       v odd   (v >> 1) + 1 new blocks follow, each as its palette indices
//               (DXT1: colour endpoint, colour selector; DXT5: alpha
//               endpoint, alpha selector, colour endpoint, colour selector),
//               each the zigzag-coded 32-bit difference to the previous
//               block's index
//     Before a level's first block every index counts as 0. A stream holds
//     exactly its level's blocks.
//
// Level i is max(1, width >> i) x max(1, height >> i) texels, stored as
// ceil(w / 4) x ceil(h / 4) blocks of 8 (DXT1) or 16 (DXT5) bytes.
//
// The files come from outside: begin() checks the header, the palettes and
// the level table against the bytes really there, and unpack_level() checks
// every run and index while it writes, never past the caller's buffer. A
// fault gives false; the output is then incomplete and must not be used.
//
// Threads: an unpacker is used by one thread (the streaming decompress
// thread); it only reads the caller's bytes.

#include "core/types.h"

namespace crn {

constexpr u32 magic = 0x6E726376;  // "vcrn"
constexpr u32 header_size = 40;
constexpr u32 version = 1;
constexpr u32 max_edge = 16384;
constexpr u32 max_levels = 15;

enum block_format : u32 { dxt1 = 0, dxt5 = 1 };

struct texture_info {
    u32 width = 0;
    u32 height = 0;
    u32 levels = 0;
    u32 format = dxt1;  // block_format

    u32 block_bytes() const { return format == dxt1 ? 8 : 16; }
    // Output bytes of one level; 0 for a level the file does not have.
    u32 level_bytes(u32 level) const;
};

// The texture information of a file, after the checks of begin(); false
// when the file is not a whole crunch file.
bool get_texture_info(const void* data, u32 size, texture_info& out);

class unpacker {
public:
    // Checks the file and keeps its address; false when it is damaged.
    bool begin(const void* data, u32 size);
    const texture_info& info() const { return m_info; }
    // Writes the level's blocks to dst. False, having written at most
    // dst_size bytes, when the buffer is smaller than the level or the
    // level's stream is damaged.
    bool unpack_level(u32 level, void* dst, u32 dst_size) const;

private:
    struct palette {
        const u8* entries = nullptr;
        u32 count = 0;
        u32 entry_bytes = 0;
    };

    bool take_palette(palette& out, u32 count, u32 entry_bytes, u32& offset);
    bool read_level_table(u32 offset);
    void write_block(u8* out, const u32* indices) const;

    const u8* m_data = nullptr;
    u32 m_size = 0;
    texture_info m_info;
    // Colour endpoints, colour selectors, alpha endpoints, alpha selectors.
    palette m_palettes[4];
    const u8* m_level_table = nullptr;
};

} // namespace crn
