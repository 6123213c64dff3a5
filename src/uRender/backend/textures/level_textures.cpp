/*
 * Walks the chunks of a texture list and turns each into an entry. read_level_textures checks the
 * header, then passes chunks 1, 2, ... to read_entry until an id is missing or a chunk fails. Each
 * image pointer leads into the file's bytes, so those must outlive the entries.
 */
#include "uRender/backend/textures/level_textures.h"

#include <cstring>

#include "core/log/log.h"

namespace textures {

namespace {

// One texture chunk; false (logged) when it is damaged.
bool read_entry(const vfs::reader_base& chunk, u32 id, prefetch_entry& out)
{
    const void* end = std::memchr(chunk.data(), 0, size_t(chunk.size()));
    if (!end) {
        rlog("! textures::prefetch: chunk %u has no terminated name", id);
        return false;
    }
    const u32 name_length = u32(static_cast<const u8*>(end) - chunk.data());
    const u32 after_name = name_length + 1;
    if (u32(chunk.size()) < after_name + 1) {
        rlog("! textures::prefetch: chunk %u is too short", id);
        return false;
    }
    out.alpha = chunk.data()[after_name] != 0;
    // With the name "ab" the alpha byte lies at 3 and the image starts at 4, so a DXT1 chunk needs
    // at least 4 + 2,048 = 2,052 bytes.
    if (u32(chunk.size()) - after_name - 1 < prefetch_image_size(out.alpha)) {
        rlog("! textures::prefetch: chunk %u is too short for its image", id);
        return false;
    }
    out.name = str_shared(reinterpret_cast<const char*>(chunk.data()), name_length, 0);
    out.image = chunk.data() + after_name + 1;
    return true;
}

} // namespace

bool read_level_textures(const vfs::reader_base& file, level_textures& out)
{
    out.entries.clear();
    vfs::reader_base in = file;
    vfs::reader_base chunk;
    if (!in.chunk_open_try_current(0, chunk) || chunk.size() < 8) {
        rlog("! textures::prefetch: no header chunk");
        return false;
    }
    out.version = chunk.r_u32();
    // Recorded for the caller; the loop below does not use it as a bound.
    out.count = chunk.r_u32();
    if (out.version != 0)
        return false;
    for (u32 id = 1; in.chunk_open_try_current(id, chunk); ++id) {
        prefetch_entry entry;
        if (!read_entry(chunk, id, entry))
            return false;
        if (!out.entries.push_back(entry))
            return false;
    }
    return true;
}

} // namespace textures
