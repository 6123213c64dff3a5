#pragma once
// Streamed slot files: the data of one texture for one cache slot size.
//
// Under "content\textures\", a texture's description name, '.', the slot
// size in decimal, and "c" for the crunch form:
//   .2048, .1024  the top level only, raw DXT blocks: size x size bytes for
//                 DXT5, half for DXT1;
//   .512          the ten levels from 512 x 512 down to 1 x 1, largest
//                 first, each max(edge, 4)^2 bytes for DXT5, half for DXT1;
//   ...c          a crunch file (crn/crn_decoder.h) that unpacks to exactly
//                 that layout.
//
// Streamed data comes from outside: a crunch file whose size, level count
// or block format does not fit the slot it is meant for gives no data (and
// a "!A" line); the decoder never writes past the slot layout.

#include "core/fs/reader.h"
#include "core/memory/intrusive_ptr.h"

namespace textures {

// Bytes of the slot layout of a size (512, 1024 or 2048); 0 for another.
u32 slot_data_size(u32 size, bool alpha);

// The slot layout unpacked from a crunch file, in a new "file-buffer" block
// owned by the returned reader; null (logged with `name`) when the file is
// damaged, does not fit the slot, or no memory is left.
gtl::intrusive_ptr<vfs::ireader> unpack_crn_slot(const u8* data, u32 size, u32 slot_size, bool alpha,
                                                 const char* name);

} // namespace textures
