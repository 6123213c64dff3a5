#pragma once
// A level's "level.textures": the textures the level draws, each with its
// 64 x 64 image, so that they show at once when first drawn.
//
// A chunk file: chunk 0 holds u32 version (0) and u32 count; chunks 1, 2,
// ... hold one texture each: its name (NUL-terminated), u8 alpha (0 DXT1,
// else DXT5) and the image's level 0 (2,048 bytes of DXT1 or 4,096 of DXT5
// blocks). The list ends at the first missing chunk id.
//
// The file comes from outside: a chunk too short for its image, or whose
// name has no terminating NUL, ends the list with a "!" line; the entries
// before it are kept.

#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/strings/str_shared.h"

namespace textures {

struct prefetch_entry {
    str_shared name;
    bool alpha;
    const u8* image;  // into the file's bytes
};

struct level_textures {
    u32 version = 0;
    u32 count = 0;  // as the file says
    u_vector32<prefetch_entry> entries;
};

// False when chunk 0 is missing or short, the version is not 0 (no
// entries), or a chunk ended the list on damage (logged).
bool read_level_textures(const vfs::reader_base& file, level_textures& out);

// Bytes of a prefetch image.
inline u32 prefetch_image_size(bool alpha) { return alpha ? 4096 : 2048; }

} // namespace textures
