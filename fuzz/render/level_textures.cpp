// Arbitrary bytes as a level's "level.textures": every entry the reader
// accepts must have its whole 64 x 64 image inside the file (each image is
// summed from an exact-size copy of the input), and reading must end.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uRender/backend/textures/level_textures.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

FUZZ_TARGET(level_textures)(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::vector<u8> bytes(data, data + size);
    textures::level_textures list;
    textures::read_level_textures(vfs::reader_base(bytes.data(), s32(bytes.size())), list);
    u32 sum = 0;
    for (const textures::prefetch_entry& entry : list.entries) {
        check(entry.image >= bytes.data() && entry.image <= bytes.data() + bytes.size());
        const u32 image_size = textures::prefetch_image_size(entry.alpha);
        for (u32 i = 0; i < image_size; ++i)
            sum += entry.image[i];
    }
    check(sum <= 255u * 4096u * list.entries.size());
    return 0;
}
