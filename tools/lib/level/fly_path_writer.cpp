/*
 * Turns camera keys into raw fly-path bytes, 64 per key, with no header or count, so the number of
 * records follows from the length alone.
 */
#include "level/fly_path_writer.h"

#include <cstring>

namespace vfx {

namespace {

void put_key(bytes& out, const fly_key& key)
{
    for (float value : key) {
        // Copies the float's bits unchanged: 1.0f becomes 0x3F800000, stored as 00 00 80 3F.
        u32 word;
        std::memcpy(&word, &value, sizeof(word));
        put_le32(out, word);
    }
}

} // namespace

bytes fly_path(const std::vector<fly_key>& keys)
{
    bytes out;
    for (const fly_key& key : keys)
        put_key(out, key);
    return out;
}

bytes fly_path_records(const fly_key& key, u32 count)
{
    bytes out;
    // Widened first, since a u32 product could wrap.
    out.reserve(size_t(count) * 64);
    for (u32 i = 0; i < count; ++i)
        put_key(out, key);
    return out;
}

fly_key fly_key_at(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

} // namespace vfx
