// The texture server's own textures: the light map, the sky cubes and their
// coefficients, the environment cube and the colour grading, read from
// content the writers make, whole, short and long.

#include <cmath>
#include <cstring>
#include <map>

#include "uRender/backend/textures/dds_file.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/backend/textures/texture_server_fixture.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"

namespace {

using texture_test::bytes;
using textures::server;

// One byte a texel, so a whole map is 4096 * 4096 = 16777216 bytes.
constexpr u32 lmap_edge = 4096;

// Each channel and index has its own value, channel 2 index 3 being 23.5, and none is zero; a zero
// in the results therefore means that nothing was read.
float coefficient(u32 channel, u32 index) { return float(channel * 10 + index) + 0.5f; }

bytes coefficients()
{
    float channels[3][9];
    for (u32 k = 0; k < 3; ++k)
        for (u32 j = 0; j < 9; ++j)
            channels[k][j] = coefficient(k, j);
    return vfx::sky_coefficients_file(channels);
}

// A sky: six faces of 1024 with two levels each (the cube keeps one).
bytes sky_faces(u32 step)
{
    // Face n has the solid colour n * step, which makes face 0 black whatever the step; two skies
    // can only be told apart by the faces after it.
    std::vector<vfx::rgba_image> faces;
    for (u32 face = 0; face < 6; ++face)
        faces.push_back(vfx::solid_image(1024, 1024, 0xFF000000 | (face * step)));
    return vfx::dds_cube_file(faces, vfx::dds_format::dxt5, 2);
}

// The two skies, each written once for the content and the cases that
// compare a cube with its file (a sky takes a second to write).
const bytes& sky_file()
{
    static const bytes file = sky_faces(0x203040);
    return file;
}
const bytes& sky_b_file()
{
    static const bytes file = sky_faces(0x405060);
    return file;
}

class special_textures : public texture_test::texture_server_test {
protected:
    // Reads m_tables, so it can only run on a fully built object; light_map overrides it and
    // leaves the skies out.
    void add_content() override
    {
        add_sky_and_tables();
    }

    void add_sky_and_tables()
    {
        bytes longer = coefficients();
        longer.resize(longer.size() + 40, 0xEE);
        m_content.add("content\\textures\\sky_a.dc", coefficients());
        m_content.add("content\\textures\\sky_short.dc", vfx::truncated(coefficients(), 50));
        m_content.add("content\\textures\\sky_long.dc", longer);
        m_content.add("content\\textures\\sky_a.dds", sky_file());
        m_content.add("content\\textures\\sky_b.dds", sky_b_file());
        m_content.add("content\\cc\\warm.cc", m_tables.at("warm"));
        m_content.add("content\\cc\\default.cc", m_tables.at("default"));
        m_content.add("content\\cc\\short.cc", vfx::truncated(vfx::colorgrade_file({5, 5, 5}), 1000));
        bytes long_table = m_tables.at("long");
        long_table.resize(long_table.size() + 500, 0x11);
        m_content.add("content\\cc\\long.cc", long_table);
    }

    // Streams until the streaming server has nothing left.
    void drain()
    {
        // Sleeps a millisecond between commits so that work on other threads can advance, and
        // gives up after 2000 rounds: a stuck stream ends in failing checks and not in a hang. Has
        // to run before a test looks at streamed contents.
        for (u32 i = 0; i < 2000 && !(m_streamer.empty()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_streamer.commit(100);
        }
        m_streamer.commit(100);
    }

    const std::map<std::string, bytes> m_tables = {{"warm", vfx::colorgrade_file({20, 0, -20})},
                                                    {"default", vfx::colorgrade_file({0, 0, 0})},
                                                    {"long", vfx::colorgrade_file({-30, 0, 0})}};

    // Level zero of one layer or cube face. Without a texture it returns null and leaves size as
    // it was.
    static const u8* level0(urender::ogl_tex* texture, u32 layer, u32& size)
    {
        return texture ? texture->s_access(layer, 0, size) : nullptr;
    }
};

TEST_F(special_textures, sky_coefficients_are_read_whole_short_files_leave_zeros)
{
    struct {
        const char* name;
        bool read;
        const char* line;
    } const cases[] = {
        {"sky_a", true, nullptr},
        {"sky_long", true, nullptr},
        {"sky_short", false, "dc file [content\\textures\\sky_short.dc]: 50 bytes of 108"},
        {"sky_none", false, "!!A Cannot find dc file [content\\textures\\sky_none.dc]"},
    };
    for (const auto& c : cases) {
        support::log_capture log;
        // The sky's cube and the coefficients have separate names here. The coefficients are in
        // place when the call returns, while the cube may still be streaming until the drain at
        // the end.
        gres_texture()->load_skybox("sky_a", c.name);
        const server::sh_set& set = gres_texture()->sh_current();
        // A short file leaves all 27 values zero, not just those past its end, and what the case
        // before it had loaded is gone as well.
        for (u32 k = 0; k < 3; ++k)
            for (u32 j = 0; j < 9; ++j)
                ASSERT_EQ(set.channel[k][j], c.read ? coefficient(k, j) : 0.0f) << c.name << " " << k << j;
        if (c.line) {
            EXPECT_TRUE(log.has(c.line)) << c.name;
        }
        EXPECT_TRUE(log.has("* loading skybox + env + spec: content\\textures\\sky_a")) << c.name;
    }
    drain();
}

// A sky loaded again (the second step of a blend between two environments
// of one sky) is shown by both handles from one cube, face by face; the next
// sky gets a cube of its own while the previous one stays "$skybox".
TEST_F(special_textures, a_sky_loaded_twice_lies_in_one_cube_both_handles_show)
{
    server& textures = *gres_texture();
    const std::map<std::string, const bytes*> files = {{"sky_a", &sky_file()}, {"sky_b", &sky_b_file()}};
    // Bytes of one face with its two levels: 1048576 + 262144 = 1310720. Faces follow each other
    // in the file after the 128-byte DDS header, so face n starts at 128 + n * chain.
    const u64 chain = dds::chain_size(1, 1024, 1024, 2);
    // True when level zero of all six faces equals the file's. The size is checked first, since
    // the comparison reads that many bytes from both sides.
    auto holds = [&](urender::ogl_tex* cube, const char* sky) {
        for (u32 face = 0; face < 6; ++face) {
            u32 size = 0;
            const u8* pixels = level0(cube, face, size);
            if (!pixels || size != 1024u * 1024u ||
                std::memcmp(pixels, files.at(sky)->data() + 128 + face * chain, size) != 0)
                return false;
        }
        return true;
    };
    // Each load moves the sky shown by $skybox2 to $skybox and puts the new one in $skybox2: after
    // sky_a, sky_a, sky_b the pair is sky_a and sky_b.
    struct {
        const char* load;
        const char* skybox;   // null: not checked (no sky before the first)
        const char* skybox2;
    } const steps[] = {
        {"sky_a", nullptr, "sky_a"}, {"sky_a", "sky_a", "sky_a"}, {"sky_b", "sky_a", "sky_b"},
        {"sky_b", "sky_b", "sky_b"}, {"sky_a", "sky_b", "sky_a"},
    };
    for (const auto& step : steps) {
        textures.load_skybox(step.load, nullptr);
        drain();
        urender::ogl_tex* sky = textures.create_texture("$skybox")->device_texture();
        urender::ogl_tex* sky2 = textures.create_texture("$skybox2")->device_texture();
        ASSERT_TRUE(sky && sky2) << step.load;
        EXPECT_EQ(sky, textures.sky_texture());
        EXPECT_EQ(sky2, textures.sky2_texture());
        EXPECT_TRUE(holds(sky2, step.skybox2)) << step.load;
        if (!step.skybox)
            continue;
        EXPECT_TRUE(holds(sky, step.skybox)) << step.load << " then " << step.skybox;
        EXPECT_EQ(sky == sky2, std::strcmp(step.skybox, step.skybox2) == 0) << step.load;
    }
}

// The demo starts straight into the menu level: its cubes are empty, and the
// sky must reach them; once both hold one, the menu level reloads neither.
TEST_F(special_textures, the_menu_level_fills_empty_sky_cubes_and_then_keeps_them)
{
    server& textures = *gres_texture();
    textures.set_menu_level(true);
    textures.load_skybox("sky_a", nullptr);
    drain();
    textures.load_skybox("sky_a", nullptr);
    drain();
    const bytes& file = sky_file();
    const u64 chain = dds::chain_size(1, 1024, 1024, 2);
    urender::ogl_tex* const cubes[] = {textures.sky_texture(), textures.sky2_texture()};
    for (urender::ogl_tex* cube : cubes) {
        ASSERT_TRUE(cube);
        for (u32 face = 0; face < 6; ++face) {
            // s_access makes a missing staging copy, so a cube that was never filled has to be
            // caught before it.
            ASSERT_TRUE(cube->staging()) << "face " << face;
            u32 size = 0;
            const u8* pixels = level0(cube, face, size);
            ASSERT_EQ(size, 1024u * 1024u);
            EXPECT_EQ(std::memcmp(pixels, file.data() + 128 + face * chain, size), 0) << "face " << face;
        }
    }
    textures.load_skybox("sky_b", nullptr);
    drain();
    for (urender::ogl_tex* cube : cubes) {
        u32 size = 0;
        const u8* pixels = level0(cube, 1, size);
        // Face 1 is the first that differs between the two skies, face 0 being black in both.
        EXPECT_EQ(std::memcmp(pixels, file.data() + 128 + chain, size), 0) << "the menu level reloaded a sky";
    }
    textures.set_menu_level(false);
}

TEST_F(special_textures, colour_grade_tables_install_whole_tables_only)
{
    struct {
        const char* name;
        bool used;
        const char* line;
    } const cases[] = {
        {"warm", true, nullptr},
        {"short", false, "! colour grade 'content\\cc\\short.cc': 1000 bytes of 16384, not used"},
        {"long", true, "! colour grade 'content\\cc\\long.cc': 500 bytes past the table dropped"},
    };
    server& textures = *gres_texture();
    for (const auto& c : cases) {
        support::log_capture log;
        // Each table loaded pushes the one before into the previous place, so two rounds put the
        // default table in both and clear away what the earlier case left.
        for (int twice = 0; twice < 2; ++twice) {
            textures.load_colorgrade("default");
            drain();
            textures.generate_frame();
        }
        // True even for the short file, so the result does not tell whether the table will be
        // used; the log and the work buffers show that.
        EXPECT_TRUE(textures.load_colorgrade(c.name)) << c.name;
        // The order matters: the drain brings the file in, generate_frame starts the work with the
        // new table, and the wait ends it before the buffers are read.
        drain();
        textures.generate_frame();
        textures.wait_generate();
        // Buffer 2 holds the table in use and buffer 1 the one before. After the refused file both
        // still hold the default table.
        const bytes& expected = c.used ? m_tables.at(c.name) : m_tables.at("default");
        EXPECT_EQ(std::memcmp(textures.work_buffer(2), expected.data(), server::colorgrade_bytes), 0) << c.name;
        EXPECT_EQ(std::memcmp(textures.work_buffer(1), m_tables.at("default").data(), server::colorgrade_bytes), 0)
            << c.name << ": the table before becomes the previous one";
        if (c.line) {
            EXPECT_TRUE(log.has(c.line)) << c.name;
        }
    }
    // The next frame uploads the volume the last task graded.
    textures.generate_frame();
    textures.wait_generate();
    u32 size = 0;
    const u8* volume = level0(textures.colorgrade_texture(), 0, size);
    ASSERT_TRUE(volume);
    ASSERT_EQ(size, server::colorgrade_bytes);
    EXPECT_EQ(std::memcmp(volume, textures.work_buffer(0), size), 0);
}

TEST_F(special_textures, empty_names_load_the_default_grade_and_no_environment_map)
{
    support::log_capture log;
    EXPECT_FALSE(gres_texture()->load_colorgrade(""));
    EXPECT_FALSE(gres_texture()->load_colorgrade(nullptr));
    EXPECT_STREQ(gres_texture()->colorgrade_name().c_str(), "default");
    EXPECT_TRUE(log.has("* loading colorgrade: content\\cc\\default"));
    gres_texture()->load_envmap("");
    EXPECT_TRUE(log.has("!A Invalid or empty envmap assigned: ''"));
    drain();
}

class light_map : public special_textures {
protected:
    void add_content() override
    {
        m_content.add("levels\\whole\\level.lmap_pc", vfx::lightmap_file(lmap_edge, 0x5A));
        m_content.add("levels\\short\\level.lmap_pc", vfx::truncated(vfx::lightmap_file(lmap_edge, 0x33), 1000));
        bytes long_map = vfx::lightmap_file(lmap_edge, 0x77);
        long_map.resize(long_map.size() + 64, 0x01);
        m_content.add("levels\\long\\level.lmap_pc", long_map);
    }
};

TEST_F(light_map, the_light_map_fills_its_texture_and_reports_other_sizes)
{
    // The order counts: the short map comes after the long one, so its last texel still shows 0x77
    // and not its own 0x33. The 64 extra bytes of the long file, valued 0x01, must not land in the
    // texture either.
    struct {
        const char* folder;
        u8 value;
        const char* line;
    } const cases[] = {
        {"levels\\whole\\", 0x5A, nullptr},
        {"levels\\long\\", 0x77, "! light map 'levels\\long\\level.lmap_pc': 16777280 bytes of 16777216"},
        {"levels\\short\\", 0x77, "! light map 'levels\\short\\level.lmap_pc': 1000 bytes of 16777216"},
    };
    for (const auto& c : cases) {
        support::log_capture log;
        gres_texture()->load_lmap(c.folder);
        drain();
        u32 size = 0;
        const u8* pixels = level0(gres_texture()->lmap_texture(), 0, size);
        ASSERT_TRUE(pixels);
        ASSERT_EQ(size, lmap_edge * lmap_edge);
        // A short file's bytes land at the start; the rest keeps the map
        // loaded before.
        EXPECT_EQ(pixels[size - 1], c.value) << c.folder;
        if (c.line) {
            EXPECT_TRUE(log.has(c.line)) << c.folder;
        } else {
            EXPECT_FALSE(log.has("! light map")) << c.folder;
        }
    }
}

TEST_F(special_textures, sky_lighting_turns_with_the_sky_and_blends_the_two_sets)
{
    server& textures = *gres_texture();
    // Without a separate name the coefficients come from sky_a's own file, as the expected values
    // below require.
    textures.load_skybox("sky_a", nullptr);
    drain();
    urender::environment_state environment;
    for (float& c : environment.hemi_color)
        c = 1;
    environment.hemi_spec = 0.75f;
    // The environment is read through this pointer: the loop changes rotation and blend in place,
    // and the pointer must be taken back before the local goes out of scope.
    urender::set_scene_environment(&environment);
    const float saved_ao = r_lumscale_ao;
    r_lumscale_ao = 2;
    struct {
        float rotation;
        float blend;
        // Output coefficients 1, 2, 3 from the set's (k1, k2, k3).
        int from[3];
        float sign[3];
    } const cases[] = {
        {0, 1, {1, 2, 3}, {1, 1, 1}},
        // A quarter turn: 1 keeps k1, 2 takes -k3, 3 takes k2.
        {float(M_PI / 2), 1, {1, 3, 2}, {1, -1, 1}},
        // Blend 0: the previous set, all zeros here.
        {0, 0, {1, 2, 3}, {0, 0, 0}},
    };
    // For the quarter turn, channel 0 has k2 = 2.5 and k3 = 3.5; at scale 2 the outputs 2 and 3
    // are about -7 and 5. Output 0 has no direction and does not turn.
    for (const auto& c : cases) {
        environment.sky_rotation = c.rotation;
        environment.environment_blend = c.blend;
        // Zeroed each round, so at blend 0 the output is zero and at blend 1 the current set alone
        // counts.
        textures.sh_previous() = {};
        textures.sph_update();
        const float scale = (1 + 0.00001f) * 2;
        // Before :: the name textures means the namespace, even though a local variable has the
        // same name.
        const textures::server::sh_set output = textures.sh_output();
        for (u32 k = 0; k < 3; ++k) {
            const float* out = output.channel[k];
            EXPECT_FLOAT_EQ(out[0], coefficient(k, 0) * scale * c.blend);
            for (u32 j = 0; j < 3; ++j)
                EXPECT_NEAR(out[j + 1], c.sign[j] * coefficient(k, u32(c.from[j])) * scale, 1e-4)
                    << c.rotation << " " << k << j;
        }
        EXPECT_EQ(textures.sky_level(), 0.75f);
    }
    r_lumscale_ao = saved_ao;
    urender::set_scene_environment(nullptr);
}

// ---- the grading arithmetic -------------------------------------------------------------

struct grading {
    // Byte 128 decodes as 128 * 2 / 255 - 1 = 1 / 255, as near to no offset as a table byte gets.
    bytes previous = bytes(server::colorgrade_bytes, 128);
    bytes current = bytes(server::colorgrade_bytes, 128);
    // Neutral settings: blend 1 uses the current table alone, the grey amount is 0, multipliers
    // are 1 and offsets 0. The table pointers are filled in by run().
    server::grading_inputs in{nullptr, nullptr, 1, {1.0f / 3, 1.0f / 3, 1.0f / 3}, 0, {1, 1, 1}, {0, 0, 0}};
    bytes out = bytes(server::colorgrade_bytes, 0);

    void run()
    {
        // Taken only now because a case may assign a new vector to current, which can move its
        // bytes.
        in.previous = previous.data();
        in.current = current.data();
        server::grade(in, out.data());
    }
    u8 at(u32 x, u32 y, u32 z, u32 b) const { return out[4 * (x + 16 * y + 256 * z) + b]; }
};

TEST(colour_grading, neutral_tables_give_identity_whatever_the_blend)
{
    for (float t : {0.0f, 0.4f, 1.0f}) {
        grading g;
        g.in.blend = t;
        g.run();
        // Output bytes code the change of a colour, 127 standing for none: 1 / 255 * 127 + 127 =
        // 127.5, cut to 127.
        for (u8 byte : g.out)
            ASSERT_EQ(byte, 127) << t;
    }
}

TEST(colour_grading, the_camera_red_acts_on_byte_two_and_the_blend_mixes_the_tables)
{
    grading red;
    red.in.multiplier[0] = 2;
    red.run();
    EXPECT_EQ(red.at(15, 15, 15, 0), 127);
    // At index 15 the colour is 15.5 / 16 = 0.96875. Twice (0.96875 + 1 / 255) less the colour
    // itself is 0.9766, and 0.9766 * 127 + 127 = 251.03. In the black corner the colour is 0.5 /
    // 16, which gives 131.96. Both are cut, not rounded.
    EXPECT_EQ(red.at(15, 15, 15, 2), 251);
    EXPECT_EQ(red.at(0, 0, 0, 2), 131);

    grading mixed;
    mixed.current = vfx::colorgrade_file({64, 0, 0});
    mixed.in.blend = 0.5f;
    mixed.run();
    // Half of a +64 offset: (160 x 2/255 - 1) x 127 + 127 = 159.9.
    EXPECT_EQ(mixed.at(3, 4, 5, 0), 159);
    EXPECT_EQ(mixed.at(3, 4, 5, 1), 127);
}

TEST(colour_grading, full_grey_gives_equal_channels_and_extremes_clamp)
{
    grading grey;
    // At the full grey amount all three channels become the weighted mean; the bytes still differ
    // because each holds the distance from its own starting colour.
    grey.in.grey_amount = 1;
    grey.run();
    for (u32 z : {0u, 7u, 15u}) {
        const float c0[3] = {(3 + 0.5f) / 16, (9 + 0.5f) / 16, (z + 0.5f) / 16};
        const float level = (c0[0] + c0[1] + c0[2]) / 3 + 1 / 255.0f;
        for (u32 b = 0; b < 3; ++b)
            EXPECT_NEAR(grey.at(3, 9, z, b), (level - c0[b]) * 127 + 127, 1.0) << z << b;
    }
    grading bright;
    // An offset of 5 would code as about 762 and -5 as about -508, so the bytes must stop at 255
    // and 0 and not wrap.
    bright.in.offset[0] = bright.in.offset[1] = bright.in.offset[2] = 5;
    bright.run();
    EXPECT_EQ(bright.at(0, 0, 0, 0), 255);
    grading dark;
    dark.in.offset[0] = dark.in.offset[1] = dark.in.offset[2] = -5;
    dark.run();
    EXPECT_EQ(dark.at(15, 15, 15, 1), 0);
}

// The writers' scaling table (the demo's evening cube is one): the graded
// offset grows with the colour, none at black.
TEST(colour_grading, a_gain_table_offsets_in_proportion_to_the_colour)
{
    grading warm;
    warm.current = vfx::colorgrade_gain_file({0.5f, 1.0f, 1.5f});
    warm.run();
    for (u32 at : {0u, 7u, 15u}) {
        const float c0 = (float(at) + 0.5f) / 16;
        // A gain of 0.5 changes a colour by -0.5 times itself: at index 15 that is -0.484, about
        // byte 65, while at index 0 it is only -0.016, about byte 125.
        EXPECT_NEAR(warm.at(at, at, at, 0), -0.5f * c0 * 127 + 127, 1.0) << at;
        EXPECT_NEAR(warm.at(at, at, at, 1), 127, 1.0) << at;
        EXPECT_NEAR(warm.at(at, at, at, 2), 0.5f * c0 * 127 + 127, 1.0) << at;
    }
}

} // namespace
