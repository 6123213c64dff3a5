// Cube DDS files cut into pieces at every kind of place land in the right
// surfaces; what no surface wants is dropped.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "support/log_capture.h"
#include "graphics/texture_writers.h"
#include "uRender/backend/textures/cubemap_pieces.h"

namespace {

using bytes = std::vector<u8>;
using urender::cubemap_pieces;

// 8 x 8 faces of 32-bit texels, four levels each: 256 + 64 + 16 + 4 texels.
const bytes& cube_file()
{
    // Built once and shared by the tests. Each face has its own seed, so a surface delivered to
    // the wrong face differs in content.
    static const bytes file = [] {
        std::vector<vfx::rgba_image> faces;
        for (u32 face = 0; face < 6; ++face)
            faces.push_back(vfx::pattern_image(8, 8, face + 1));
        return vfx::dds_cube_file(faces, vfx::dds_format::rgba32);
    }();
    return file;
}

// Four bytes for each texel: 8 x 8, 4 x 4, 2 x 2 and 1 x 1.
constexpr u32 level_bytes[4] = {256, 64, 16, 4};
// The cube the file is made for: edge 8, 32-bit texels.
constexpr u32 rgba32 = 2;
constexpr cubemap_pieces::target cube_of_four{8, rgba32, 4};
constexpr u32 face_bytes = 256 + 64 + 16 + 4;

// Receives what the cutter delivers and joins it by face and level.
struct surfaces {
    std::map<std::pair<u32, u32>, bytes> written;

    void write(u32 face, u32 level, const u8* data, u32 length, u32 offset)
    {
        bytes& surface = written[{face, level}];
        // A surface may arrive in several parts, but each must start where the last one ended. A
        // gap, an overlap or a repeat fails here.
        EXPECT_EQ(offset, surface.size()) << "face " << face << " level " << level;
        surface.insert(surface.end(), data, data + length);
    }
};

// Feeds the file in pieces of the given sizes (the last one repeats).
void feed(cubemap_pieces& pieces, surfaces& out, const bytes& file, const std::vector<u32>& sizes)
{
    size_t at = 0;
    for (size_t i = 0; at < file.size(); ++i) {
        // Takes the listed size, or the last one when the list is used up, but no more than is
        // left. With {100, 1000} the 2,168 bytes go in as 100, 1000, 1000 and 68.
        const u32 size = u32(std::min<size_t>(sizes[std::min(i, sizes.size() - 1)], file.size() - at));
        pieces.feed(file.data() + at, size, cubemap_pieces::sink::bind<&surfaces::write>(&out));
        at += size;
    }
}

TEST(cubemap_pieces, surfaces_are_whole_wherever_the_pieces_are_cut)
{
    const bytes& file = cube_file();
    ASSERT_EQ(file.size(), 128u + 6 * face_bytes);
    // The cuts fall inside the 128-byte header, inside texels, and exactly on the ends of a face
    // and a level, where moving on to the next surface too early or too late would show.
    struct {
        const char* name;
        std::vector<u32> sizes;
    } const cases[] = {
        {"whole", {u32(file.size())}},
        {"one byte at a time", {1}},
        {"header split", {100, 1000}},
        {"a face ends at a piece's end", {128 + face_bytes, face_bytes}},
        {"a level ends at a piece's end", {128 + 256, 7}},
    };
    for (const auto& c : cases) {
        cubemap_pieces pieces("cube", cube_of_four);
        surfaces out;
        feed(pieces, out, file, c.sizes);
        ASSERT_EQ(out.written.size(), 24u) << c.name;
        // Walks the file in its own order: all levels of a face from the largest down, then the
        // next face.
        size_t at = 128;
        for (u32 face = 0; face < 6; ++face)
            for (u32 level = 0; level < 4; ++level) {
                const bytes& surface = out.written[{face, level}];
                ASSERT_EQ(surface.size(), level_bytes[level]) << c.name;
                EXPECT_TRUE(std::equal(surface.begin(), surface.end(), file.begin() + long(at))) << c.name;
                at += level_bytes[level];
            }
        EXPECT_EQ(pieces.dropped(), 0u) << c.name;
        EXPECT_EQ(pieces.surfaces(), 24u) << c.name;
    }
}

TEST(cubemap_pieces, levels_the_target_lacks_and_bytes_past_the_faces_are_dropped)
{
    bytes file = cube_file();
    file.resize(file.size() + 50, 0xAB);
    // A cube with one level wants only the first 256 bytes of each face. Pieces of 33 bytes make
    // the change from wanted to dropped bytes fall inside a piece.
    cubemap_pieces pieces("cube", {8, rgba32, 1});
    surfaces out;
    feed(pieces, out, file, {33});
    ASSERT_EQ(out.written.size(), 6u);
    for (u32 face = 0; face < 6; ++face) {
        const bytes& surface = out.written[{face, 0}];
        ASSERT_EQ(surface.size(), 256u);
        // The step is still the full 340 bytes of a face, because the skipped levels stay in the
        // file.
        EXPECT_TRUE(std::equal(surface.begin(), surface.end(), file.begin() + 128 + long(face) * face_bytes));
    }
    // 84 bytes for each of six faces and the 50 appended ones, 554 in all.
    EXPECT_EQ(pieces.dropped(), 6u * (64 + 16 + 4) + 50);
    // Once the faces are complete, further bytes are refused.
    EXPECT_FALSE(pieces.feed(file.data(), 10, cubemap_pieces::sink::bind<&surfaces::write>(&out)));
}

TEST(cubemap_pieces, a_refused_header_drops_the_file)
{
    struct {
        const char* name;
        size_t offset;
        u32 value;
        cubemap_pieces::target to;
        const char* line;
    } const cases[] = {
        {"magic", 0, 0x12345678, cube_of_four, "!A cube map 'cube'"},
        {"mip count past the chain", 28, 40, cube_of_four, "!A cube map 'cube'"},
        {"width", 16, 0, cube_of_four, "!A cube map 'cube'"},
        {"a cube of another edge", 0, 0x20534444, {16, rgba32, 4}, "! cube map 'cube': 6 faces of 8x8 in format 2"},
        {"a cube of another format", 0, 0x20534444, {8, 0, 4}, "do not fit its cube of 8 in format 0"},
        {"one face, not a cube", 112, 0, cube_of_four, "! cube map 'cube': 1 faces of 8x8"},
    };
    for (const auto& c : cases) {
        bytes file = cube_file();
        vfx::put_u32_at(file, c.offset, c.value);
        support::log_capture log;
        cubemap_pieces pieces("cube", c.to);
        surfaces out;
        EXPECT_FALSE(pieces.feed(file.data(), u32(file.size()), cubemap_pieces::sink::bind<&surfaces::write>(&out)))
            << c.name;
        EXPECT_TRUE(out.written.empty()) << c.name;
        // Only the bytes after the header count as dropped.
        EXPECT_EQ(pieces.dropped(), file.size() - 128) << c.name;
        EXPECT_TRUE(log.has(c.line)) << c.name;
    }
}

} // namespace
