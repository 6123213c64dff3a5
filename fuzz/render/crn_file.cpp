// Arbitrary bytes as a crunch texture: every level of a file whose header
// is accepted is unpacked into a fixed buffer of the largest slot's size,
// then the whole file as each slot the streaming thread would fill. The
// decoder must never write past the buffer it is given (the buffers are
// exact-size allocations) nor read past the input's exact-size copy.
//
// A whole crunch file is hard to reach from random bytes, so an input whose
// first byte is odd is a recipe instead: the writer makes a valid file of
// a small size from the input's own blocks, and the remaining bytes, in
// pairs, overwrite file bytes at the offsets they name.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/crn_writer.h"
#include "uRender/backend/textures/crn/crn_decoder.h"
#include "uRender/backend/textures/slot_files.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

// Room for the 2048 x 2048 DXT5 level.
constexpr u32 fixed_buffer_size = 4194304;

// A valid file from the recipe, damaged as it says.
std::vector<u8> from_recipe(const uint8_t* data, size_t size)
{
    if (size < 4)
        return {};
    const u32 format = data[1] & 1;
    const u32 width = 1 + data[2] % 64;
    const u32 height = 1 + data[3] % 64;
    const u32 block_bytes = format ? 16 : 8;
    size_t at = 4;
    std::vector<std::vector<u8>> levels;
    for (u32 level = 0; level < 1 + (data[1] >> 1) % 7; ++level) {
        const u32 w = width >> level ? width >> level : 1;
        const u32 h = height >> level ? height >> level : 1;
        std::vector<u8> blocks(size_t((w + 3) / 4) * ((h + 3) / 4) * block_bytes);
        // Few distinct blocks, so that runs and palettes both occur.
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = at < size ? data[at + i / block_bytes % 4 % (size - at)] : 0;
        at += 4;
        levels.push_back(blocks);
    }
    std::vector<u8> file = vfx::crn_file(format, width, height, levels);
    for (; !file.empty() && at + 1 < size; at += 2)
        file[data[at] * 31u % file.size()] = data[at + 1];
    return file;
}

} // namespace

FUZZ_TARGET(crn_file)(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    static std::vector<u8> fixed(fixed_buffer_size);
    const std::vector<u8> bytes = size && (data[0] & 1) ? from_recipe(data, size) : std::vector<u8>(data, data + size);
    crn::unpacker file;
    if (file.begin(bytes.data(), u32(bytes.size()))) {
        const crn::texture_info& info = file.info();
        check(info.levels >= 1 && info.levels <= crn::max_levels);
        for (u32 level = 0; level < info.levels; ++level) {
            const u32 wanted = info.level_bytes(level);
            // A level larger than the buffer is refused without a write.
            const bool unpacked = file.unpack_level(level, fixed.data(), fixed_buffer_size);
            check(!unpacked || wanted <= fixed_buffer_size);
        }
    }
    for (u32 slot : {512u, 1024u, 2048u})
        for (bool alpha : {false, true})
            if (gtl::intrusive_ptr<vfs::ireader> out =
                    textures::unpack_crn_slot(bytes.data(), u32(bytes.size()), slot, alpha, "fuzz"))
                check(u32(out->size()) == textures::slot_data_size(slot, alpha));
    return 0;
}
