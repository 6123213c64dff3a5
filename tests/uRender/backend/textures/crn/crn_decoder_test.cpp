/*
 * Packs texture slots with the test writer, unpacks them with crn::unpacker and expects the same
 * bytes back. The unpacker must accept a file in begin before its info or levels are used, and
 * each level is then unpacked on its own into a buffer whose size bounds the writes. The damage
 * test patches single fields of a good file: header and table faults must already fail in
 * get_texture_info, while stream faults pass begin and fail in unpack_level.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/crn_writer.h"
#include "graphics/texture_writers.h"
#include "uRender/backend/textures/crn/crn_decoder.h"

namespace {

using vfx::bytes;

// The slot's levels unpacked one after the other, as the streaming work
// item lays them out.
bytes unpack_all(const bytes& file, crn::texture_info& info)
{
    crn::unpacker in;
    // A refusal here or in a level returns an empty result, which can't equal a written slot, so
    // callers need no separate check. The info is left untouched if begin fails.
    if (!in.begin(file.data(), u32(file.size())))
        return {};
    info = in.info();
    bytes out;
    for (u32 level = 0; level < info.levels; ++level) {
        bytes part(info.level_bytes(level));
        if (!in.unpack_level(level, part.data(), u32(part.size())))
            return {};
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

TEST(crn_decoder, slot_files_unpack_to_the_written_blocks)
{
    struct row {
        u32 size;
        bool alpha;
        u32 levels;
    };
    // The 512 slots carry the full chain from 512 down to 1, ten levels, and the 1024 slots only
    // their top level.
    const row rows[] = {{512, false, 10}, {512, true, 10}, {1024, false, 1}, {1024, true, 1}};
    for (const row& r : rows) {
        // The size plus the alpha flag seeds the pattern, so each row has different content.
        const bytes slot = vfx::slot_file(vfx::pattern_image(r.size, r.size, r.size + r.alpha), r.size, r.alpha);
        ASSERT_EQ(slot.size(), vfx::slot_file_size(r.size, r.alpha));
        const bytes file = vfx::crn_slot_file(slot, r.size, r.alpha);
        ASSERT_FALSE(file.empty());
        crn::texture_info info;
        EXPECT_EQ(unpack_all(file, info), slot) << r.size << " " << r.alpha;
        EXPECT_EQ(info.width, r.size);
        EXPECT_EQ(info.levels, r.levels);
        EXPECT_EQ(info.format, r.alpha ? crn::dxt5 : crn::dxt1);
    }
}

TEST(crn_decoder, flat_textures_shrink_to_runs)
{
    const bytes slot = vfx::slot_file(vfx::solid_image(2048, 2048, 0xFF336699), 2048, false);
    const bytes file = vfx::crn_slot_file(slot, 2048, false);
    EXPECT_LT(file.size(), 200u);
    crn::texture_info info;
    EXPECT_EQ(unpack_all(file, info), slot);
    // DXT1 takes 8 bytes for a 4 x 4 block: 512 x 512 blocks x 8 = 2,097,152.
    EXPECT_EQ(info.level_bytes(0), 2097152u);
}

TEST(crn_decoder, the_output_buffer_bounds_every_write)
{
    const bytes file = vfx::crn_slot_file(vfx::slot_file(vfx::pattern_image(512, 512, 9), 512, true), 512, true);
    crn::unpacker in;
    ASSERT_TRUE(in.begin(file.data(), u32(file.size())));
    // Level 0 is 128 x 128 blocks of 16 bytes, 262,144 in all. The 16 bytes behind it keep their
    // fill value unless the decoder writes too far. A buffer one byte short is refused, and so is
    // level 10, since the levels run from 0 to 9.
    bytes out(262144 + 16, 0xCD);
    EXPECT_FALSE(in.unpack_level(0, out.data(), 262143));
    EXPECT_FALSE(in.unpack_level(10, out.data(), u32(out.size())));
    ASSERT_TRUE(in.unpack_level(0, out.data(), u32(out.size())));
    for (u32 i = 262144; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xCD);
}

TEST(crn_decoder, damaged_files_are_refused)
{
    const bytes good = vfx::crn_slot_file(vfx::slot_file(vfx::pattern_image(512, 512, 5), 512, false), 512, false);
    crn::texture_info info;
    ASSERT_TRUE(crn::get_texture_info(good.data(), u32(good.size()), info));
    const u32 colour_endpoints = info.levels ? u32(good[20] | good[21] << 8) : 0;
    // The level table follows the 40-byte header and the palettes, whose entries take four bytes
    // each. The counts are read from the file, so the offsets below hold for whatever palettes the
    // writer made.
    const u32 level_table = 40 + colour_endpoints * 4 + u32(good[24] | good[25] << 8 | good[26] << 16) * 4;

    struct damage {
        const char* what;
        size_t offset;
        u32 value;
    };
    // Each value replaces a whole 32-bit word, so it also repeats the neighbouring fields that
    // should stay valid: 512 << 16 clears the width but keeps the height, and 10 | 7 << 8 keeps
    // ten levels and changes the format.
    const damage header_faults[] = {
        {"magic", 0, 0x6E726377},
        {"version", 4, 40 | 2 << 16},
        {"file size", 8, 12345},
        {"zero width", 12, 512 << 16},
        {"no levels", 16, 0},
        {"too many levels", 16, 16},
        {"block format", 16, 10 | 7 << 8},
        {"palette past the end", 20, 0x7FFFFFFF},
        {"alpha palette in a DXT1 file", 28, 1},
        {"level before the table", level_table, 0},
        {"level past the end", level_table + 4, 0x00FFFFFF},
    };
    for (const damage& d : header_faults) {
        bytes file = good;
        vfx::put_u32_at(file, d.offset, d.value);
        EXPECT_FALSE(crn::get_texture_info(file.data(), u32(file.size()), info)) << d.what;
    }
    EXPECT_FALSE(crn::get_texture_info(good.data(), u32(good.size() - 1), info));
    // One byte less than the fixed header.
    EXPECT_FALSE(crn::get_texture_info(good.data(), 39, info));

    // Streams: an index past its palette, a run past the level's blocks, a
    // varint of more than 32 bits, a stream cut short. The header still
    // passes; the level does not.
    const u32 stream0 = u32(good[level_table] | good[level_table + 1] << 8 | good[level_table + 2] << 16);
    // Each varint byte holds seven bits. The first fault's index is 0xFFFFFFFE, which still fits
    // 32 bits. The second decodes to 2,097,150, while the level has 16,384 blocks. The third sets
    // bit 32 with its fifth byte, 0x10.
    const u8 stream_faults[][6] = {{0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F},
                                   {0xFE, 0xFF, 0x7F, 0, 0, 0},
                                   {0x01, 0x80, 0x80, 0x80, 0x80, 0x10}};
    for (const auto& fault : stream_faults) {
        bytes file = good;
        std::memcpy(file.data() + stream0, fault, sizeof(fault));
        crn::unpacker in;
        ASSERT_TRUE(in.begin(file.data(), u32(file.size())));
        bytes out(in.info().level_bytes(0));
        EXPECT_FALSE(in.unpack_level(0, out.data(), u32(out.size())));
    }
    bytes cut = good;
    // Shortens only the length in the table entry. The range still lies inside the file, so begin
    // accepts it, and the stream runs out before the level is filled.
    vfx::put_u32_at(cut, level_table + 4, 3);
    crn::unpacker in;
    ASSERT_TRUE(in.begin(cut.data(), u32(cut.size())));
    bytes out(in.info().level_bytes(0));
    EXPECT_FALSE(in.unpack_level(0, out.data(), u32(out.size())));
}

} // namespace
