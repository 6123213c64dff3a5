/*
 * Checks the DDS header reader and its size arithmetic against files built in memory. Good files
 * must read back with the format, sides, face count and data size they were written with. Damaged
 * ones, made by cutting a good file or overwriting one header word, must be refused with an error
 * text. The last test pins the level and chain sizes that such data sizes are made of.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/texture_writers.h"
#include "uRender/backend/textures/dds_file.h"

namespace {

using vfx::bytes;

// For files expected to be good: the error text is dropped and only the verdict returned.
bool read(const bytes& file, dds::header& out)
{
    const char* error = nullptr;
    return dds::read_dds_header(file.data(), file.size(), out, error);
}

TEST(dds_file, written_forms_read_back_with_their_layout)
{
    struct row {
        vfx::dds_format format;
        u32 width, height, levels;
        u32 code;
        u64 data_size;
    };
    // A level count of 0 asks the writer for the full chain. The last row is 3 x 3 blocks of 16
    // bytes, then 2 x 2, then one block each for the 3 x 3 and 1 x 1 levels.
    const row rows[] = {
        // 256 x 256 DXT1, full chain: 32,768 + 8,192 + 2,048 + 512 + 128 + 32 + 3 x 8.
        {vfx::dds_format::dxt1, 256, 256, 0, 0, 43704},
        {vfx::dds_format::dxt5, 64, 32, 1, 1, 2048},
        {vfx::dds_format::rgba32, 8, 4, 0, 2, 8 * 4 * 4 + 4 * 2 * 4 + 2 * 1 * 4 + 4},
        // Sides that are not multiples of 4 take whole blocks: 13 x 7 is 4 x 2
        // blocks, then 6 x 3, 3 x 1 and 1 x 1 one block row each.
        {vfx::dds_format::dxt1, 13, 7, 0, 0, 64 + 16 + 8 + 8},
        {vfx::dds_format::dxt5, 12, 12, 0, 1, 144 + 64 + 16 + 16},
    };
    for (const row& r : rows) {
        const bytes file = vfx::dds_file(vfx::pattern_image(r.width, r.height, 3), r.format, r.levels);
        dds::header h;
        ASSERT_TRUE(read(file, h)) << r.width;
        EXPECT_EQ(h.format, r.code);
        EXPECT_EQ(h.width, r.width);
        EXPECT_EQ(h.height, r.height);
        EXPECT_EQ(h.faces, 1u);
        EXPECT_EQ(h.data_size, r.data_size);
        EXPECT_EQ(file.size(), dds::header_size + r.data_size);
    }
    std::vector<vfx::rgba_image> faces(6, vfx::solid_image(16, 16, 0xFF204060));
    dds::header cube;
    ASSERT_TRUE(read(vfx::dds_cube_file(faces, vfx::dds_format::dxt1), cube));
    EXPECT_EQ(cube.faces, 6u);
    EXPECT_EQ(cube.levels, 5u);
    // The data size covers all six faces: 184 bytes each, 1,104 in all. The 2 x 2 and 1 x 1 levels
    // still take a whole block.
    EXPECT_EQ(cube.data_size, 6u * (128 + 32 + 8 + 8 + 8));
}

TEST(dds_file, headers_that_do_not_fit_are_refused)
{
    const bytes good = vfx::dds_file(vfx::pattern_image(64, 64, 1), vfx::dds_format::dxt5);
    struct damage {
        const char* what;
        size_t offset;
        u32 value;
        size_t size;  // the file cut to this size when not 0
    };
    // The cut to 128 + 4096 bytes keeps the whole top level, 16 x 16 blocks of 16 bytes, and loses
    // only the smaller ones. A side of 64 has seven levels, so a mip count of 8 is one too many.
    const damage cases[] = {
        {"short header", 0, 0, 100},
        {"missing level bytes", 0, 0, 128 + 4096},
        {"no magic", 0, 0x20534444 + 1, 0},
        {"zero width", 16, 0, 0},
        {"huge height", 12, 0x40000000, 0},
        {"width past the device", 16, dds::max_texture_edge * 2, 0},
        {"size that overflows 32 bits", 16, 0xFFFFFFFF, 0},
        {"mip count past the chain", 28, 8, 0},
        {"zero mip count", 28, 0, 0},
        {"unknown pixel format", 84, 0x33545844 /* DXT3 */, 0},
        {"24-bit texels", 88, 24, 0},
        {"grayscale texels", 80, 0x20000, 0},
        {"non-square cube", 112, 0xFE00, 0},
    };
    bytes non_square = vfx::dds_file(vfx::pattern_image(64, 32, 1), vfx::dds_format::dxt5);
    // Texels that are not 32-bit RGB(A) are changed in a 32-bit file.
    const bytes plain = vfx::dds_file(vfx::pattern_image(8, 8, 1), vfx::dds_format::rgba32);
    for (const damage& d : cases) {
        // The base file has to suit the fault: the cube flags go onto a 64 x 32 image, and the
        // texel fields at 80 and 88 are changed in an uncompressed file.
        bytes file = std::strcmp(d.what, "non-square cube") == 0 ? non_square
                     : d.offset == 80 || d.offset == 88 ? plain
                                                         : good;
        // A size cuts the file and leaves the header as it is; the offset and value are then
        // ignored.
        if (d.size)
            file = vfx::truncated(file, d.size);
        else
            vfx::put_u32_at(file, d.offset, d.value);
        dds::header h;
        // Starts as null, so the check below proves that the refusal itself set a text.
        const char* error = nullptr;
        EXPECT_FALSE(dds::read_dds_header(file.data(), file.size(), h, error)) << d.what;
        EXPECT_NE(error, nullptr) << d.what;
        if (d.offset == 80 || d.offset == 88 || d.offset == 84) {
            EXPECT_STREQ(error, "pixel format not loadable") << d.what;
        }
    }
}

TEST(dds_file, level_sizes_keep_a_whole_block_below_four_texels)
{
    // Block formats round each side up to whole blocks: 5 x 5 in format 1 is 2 x 2 blocks of 16
    // bytes, 64. Format 2 counts texels, 3 x 5 x 4 = 60. An unknown format has size 0.
    EXPECT_EQ(dds::level_size(0, 1, 1), 8u);
    EXPECT_EQ(dds::level_size(1, 2, 8), 32u);
    EXPECT_EQ(dds::level_size(0, 13, 7), 64u);
    EXPECT_EQ(dds::level_size(1, 5, 5), 64u);
    EXPECT_EQ(dds::level_size(2, 3, 5), 60u);
    EXPECT_EQ(dds::level_size(9, 64, 64), 0u);
    // The largest level the device takes, in 64 bits.
    EXPECT_EQ(dds::level_size(2, 16384, 16384), u64(1) << 30);
    // The short side stops at 1 while the long one goes on halving: 8 x 2 is two blocks, and 4 x
    // 1, 2 x 1 and 1 x 1 are one each.
    EXPECT_EQ(dds::chain_size(0, 8, 2, 4), 16u + 8 + 8 + 8);
}

} // namespace
