#pragma once
// Writer of crunch texture files, the compressed form of streamed texture
// slots ("<name>.512c", ".1024c", ".2048c") that the engine's crunch
// decoder (src/uRender/backend/textures/crn/crn_decoder.h) unpacks back to exactly
// the DXT blocks written here.
//
// The file layout, little-endian (the decoder's header says the same):
//
//   header, 40 bytes: u32 magic "vcrn", u16 header size 40, u16 version 1,
//     u32 file size, u16 width, u16 height, u8 level count, u8 block format
//     (0 DXT1, 1 DXT5), u16 0, then the u32 counts of the four palettes
//     (colour endpoints, colour selectors, alpha endpoints, alpha
//     selectors; the alpha ones 0 for DXT1) and a u32 0;
//   the palettes: every distinct colour endpoint pair (u32), colour selector
//     word (u32), alpha endpoint pair (u16) and alpha selector word (6
//     bytes) of all levels, in order of first appearance;
//   the level table: per level the u32 offset of its stream from the file's
//     start and its u32 byte size;
//   the level streams: the blocks in the order they are stored (rows top to
//     bottom, left to right), as unsigned LEB128 varints: an even v repeats
//     the previous block (v >> 1) + 1 times, an odd v is followed by
//     (v >> 1) + 1 new blocks, each as its palette indices (DXT1: colour
//     endpoint, colour selector; DXT5: alpha endpoint, alpha selector,
//     colour endpoint, colour selector) coded as zigzag 32-bit differences
//     to the previous block's indices (all 0 before a level's first block).
//
// Lossless: the palettes hold the blocks' own bits, so a flat or repetitive
// texture shrinks to its runs and a noisy one to a few bytes per block.
//
// Tools code: single-threaded, standard containers.

#include <vector>

#include "core/types.h"

namespace vfx {

// A crunch file of `levels`, each the level's DXT blocks (8 bytes a block
// for format 0, 16 for format 1) with ceil(w / 4) x ceil(h / 4) blocks of
// the level's size. Empty when a level's byte count does not match.
std::vector<u8> crn_file(u32 format, u32 width, u32 height, const std::vector<std::vector<u8>>& levels);

// The crunch form of a slot file's bytes (slot layout of size 512, 1024 or
// 2048, see texture_writers.h). Empty when the bytes do not fit the layout.
std::vector<u8> crn_slot_file(const std::vector<u8>& slot, u32 size, bool alpha);

} // namespace vfx
