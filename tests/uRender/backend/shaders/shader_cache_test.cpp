// The shader cache file reader and the effect blobs, without OpenGL.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/shader_cache_writer.h"
#include "support/log_capture.h"
#include "uRender/backend/shaders/effect_blob.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/front/render_settings.h"

namespace {

using urender::cache_file;
using vfx::shader_cache_def;

// The name passed here is the one that the log messages quote, which the tests below look for.
bool parse(const vfx::bytes& data, cache_file& out)
{
    return urender::parse_shader_cache(data.data(), u32(data.size()), "test.ogl", out);
}

// Writes one effect of a parsed file as a blob and reads it back, so a test sees what survives
// both steps. It uses EXPECT because ASSERT cannot be used in a function that returns a value;
// after a failure the caller gets whatever the blob then holds.
urender::effect_blob blob_of(const cache_file& file, u32 effect)
{
    const auto reader = urender::write_effect_blob(file, file.effects[effect]);
    urender::effect_blob blob;
    EXPECT_TRUE(reader);
    if (reader) {
        EXPECT_TRUE(urender::read_effect_blob(*reader, blob));
    }
    return blob;
}

TEST(shader_cache_file, the_engine_cache_parses_into_its_tables)
{
    cache_file file;
    const vfx::bytes data = vfx::shader_cache_file(vfx::engine_shader_cache(1));
    ASSERT_TRUE(parse(data, file));
    EXPECT_EQ(file.shaders.size(), 7u);
    EXPECT_TRUE(file.shaders[1].fragment);
    EXPECT_FALSE(file.shaders[0].fragment);
    // The text is taken with its stored length, so the check does not rely on a NUL after it.
    EXPECT_NE(std::string(file.shaders[0].text, file.shaders[0].length).find("#define QUALITY_LEVEL 1"),
              std::string::npos);
    EXPECT_EQ(file.samplers.size(), 4u);
    EXPECT_EQ(file.blends.size(), 5u);
    EXPECT_EQ(file.blends[vfx::blend_red_only].write_masks & 0xF, 4u);
    EXPECT_EQ(file.depth_stencils.size(), u32(vfx::ds_count));
    ASSERT_EQ(file.effects.size(), 5u);
    EXPECT_STREQ(file.effects[2].name, "test_color");
    EXPECT_EQ(file.effects[2].technique_count, 10u);
}

// The file stores a rasterizer as an index into a table, while the blob carries the cull mode
// itself: front culling arrives as 2, and a technique without a rasterizer as 0.
TEST(shader_cache_file, blobs_carry_the_technique_records_with_their_cull_modes)
{
    shader_cache_def cache = vfx::engine_shader_cache(0);
    // The copy is made before the original gets its flag and its rasterizer, so the two techniques
    // differ in both.
    cache.effects[0].techniques.push_back(cache.effects[0].techniques[0]);
    cache.effects[0].techniques[1].name = "unculled";
    cache.effects[0].techniques[1].rasterizer = vfx::cache_technique_def::none;
    cache.effects[0].techniques[0].rasterizer = vfx::cull_front;
    cache.effects[0].techniques[0].flag_b = 1;
    cache_file file;
    const vfx::bytes data = vfx::shader_cache_file(cache);
    ASSERT_TRUE(parse(data, file));

    const urender::effect_blob blob = blob_of(file, 0);
    EXPECT_STREQ(blob.name.c_str(), "_default");
    ASSERT_EQ(blob.technique_count, 2u);
    EXPECT_EQ(blob.techniques[0].cull_mode, 2u);
    EXPECT_EQ(blob.techniques[0].flag_b, 1u);
    EXPECT_EQ(blob.techniques[1].cull_mode, 0u);
    EXPECT_EQ(blob.techniques[1].blend_state, vfx::blend_opaque);
    EXPECT_EQ(blob.techniques[1].depth_stencil_state, vfx::ds_depth_lequal);

    const urender::effect_blob samplers = blob_of(file, 4);
    ASSERT_EQ(samplers.techniques[0].samplers.size(), 2u);
    EXPECT_STREQ(samplers.techniques[0].samplers[1].name.c_str(), "t_unused");
    EXPECT_EQ(samplers.techniques[0].samplers[1].state, vfx::sampler_linear_wrap);
    // Index 6 is the last of the seven shaders, the highest value that is still valid.
    EXPECT_EQ(samplers.techniques[0].shaders[1], 6u);
}

// Every file cut short is refused whole, whatever section it ends in.
TEST(shader_cache_file, a_truncated_file_is_refused_whole)
{
    const vfx::bytes data = vfx::shader_cache_file(vfx::engine_shader_cache(0));
    // Tries every length near both ends of the file and every 37th between. For a file of 1000
    // bytes that is 0 to 63 one by one, then 64, 101 and so on to 915, then 952 to 999 one by one.
    // The full length is not tried, as it would parse.
    for (size_t size = 0; size < data.size(); size += (size < 64 || size + 64 > data.size()) ? 1 : 37) {
        support::log_capture log;
        cache_file file;
        const vfx::bytes cut(data.begin(), data.begin() + long(size));
        ASSERT_FALSE(parse(cut, file)) << size;
        // Sections read before the cut must not stay behind, or a caller could go on with half a
        // file.
        EXPECT_TRUE(file.effects.empty());
        EXPECT_TRUE(file.shaders.empty());
        EXPECT_TRUE(log.has("!A [render] damaged shader cache 'test.ogl' at offset")) << size;
    }
}

TEST(shader_cache_file, indices_and_counts_beyond_the_tables_are_refused)
{
    // Each case is a label for the failure message and one change to a cache that is otherwise
    // good, so a refusal can be put down to that change.
    struct damage {
        const char* what;
        std::function<void(shader_cache_def&)> apply;
    };
    // Most cases use the first value past the limit: with seven shaders, 0 to 6 are valid and 7 is
    // not. The two limits of the device get cases of their own, as an index can be inside the
    // file's table and still too high.
    const damage cases[] = {
        {"19 techniques", [](shader_cache_def& c) { c.effects[2].techniques.resize(19); }},
        {"a technique count past the records", [](shader_cache_def& c) { c.effects[4].count_override = 3; }},
        {"a shader index past the shaders", [](shader_cache_def& c) { c.effects[0].techniques[0].shaders[1] = 7; }},
        {"a blend index past the blends",
         [](shader_cache_def& c) { c.effects[0].techniques[0].blend = u16(c.blends.size()); }},
        {"a blend index past the 32 the device keeps",
         [](shader_cache_def& c) {
             // With 40 blends in the file, index 32 exists there. Only the limit of 32, with 31 as
             // the last index, can refuse it.
             c.blends.resize(40);
             c.effects[0].techniques[0].blend = 32;
         }},
        {"a depth-stencil index past the states",
         [](shader_cache_def& c) { c.effects[0].techniques[0].depth_stencil = u16(c.depth_stencils.size()); }},
        {"a rasterizer index past the table", [](shader_cache_def& c) { c.effects[0].techniques[0].rasterizer = 3; }},
        {"a sampler state past the samplers",
         [](shader_cache_def& c) { c.effects[3].techniques[0].samplers[0].second = u8(c.samplers.size()); }},
        {"a sampler state past the 16 the device keeps",
         [](shader_cache_def& c) {
             // The same with samplers: 17 in the file make index 16 exist, and only the limit of
             // 16 refuses it.
             c.samplers.resize(17);
             c.effects[3].techniques[0].samplers[0].second = 16;
         }},
    };
    for (const damage& d : cases) {
        // Built anew for every case, so the changes do not add up.
        shader_cache_def cache = vfx::engine_shader_cache(0);
        d.apply(cache);
        support::log_capture log;
        cache_file file;
        EXPECT_FALSE(parse(vfx::shader_cache_file(cache), file)) << d.what;
        EXPECT_TRUE(log.has_error("damaged shader cache 'test.ogl'")) << d.what;
    }
}

TEST(shader_cache_file, a_name_running_to_the_end_of_the_file_is_refused)
{
    // The cut below leaves the last letter of a name as the last byte of the file. The reader has
    // to stop there and not look further for the NUL.
    vfx::bytes data = vfx::shader_cache_file(vfx::engine_shader_cache(0));
    // The last effect's last sampler: its state byte, then the NUL of its name.
    data.resize(data.size() - 2);
    cache_file file;
    support::log_capture log;
    EXPECT_FALSE(parse(data, file));
}

// Codes OpenGL has no meaning for are replaced, the file is kept.
TEST(shader_cache_file, invalid_filter_wrap_and_stencil_codes_are_replaced)
{
    shader_cache_def cache = vfx::engine_shader_cache(0);
    // Different fields are spoiled in different samplers, so each replacement can be checked
    // alone: filters become 1, while mip mode and wraps become 0.
    cache.samplers[0].min_filter = 4;
    cache.samplers[0].mag_filter = 9;
    cache.samplers[1].mip_mode = 3;
    cache.samplers[2].wrap[1] = 3;
    cache.samplers[2].wrap[2] = 7;
    cache.depth_stencils[vfx::ds_stencil_write].bytes[11] = 2;  // front: on depth pass
    cache.depth_stencils[vfx::ds_stencil_write].bytes[15] = 2;  // back: on depth fail
    // The same bad code as above, but in a state that does not use its stencil operations. It has
    // to stay as it is, so the check depends on the rest of the state.
    cache.depth_stencils[vfx::ds_none].bytes[11] = 2;           // operations left unchanged: not read
    support::log_capture log;
    cache_file file;
    const vfx::bytes data = vfx::shader_cache_file(cache);
    ASSERT_TRUE(parse(data, file));
    EXPECT_EQ(file.samplers[0].min_filter, 1u);
    EXPECT_EQ(file.samplers[0].mag_filter, 1u);
    EXPECT_EQ(file.samplers[1].mip_mode, 0u);
    // A bad mip mode is replaced alone; the valid filter beside it is kept.
    EXPECT_EQ(file.samplers[1].min_filter, 1u);
    EXPECT_EQ(file.samplers[2].wrap[0], 0u);
    EXPECT_EQ(file.samplers[2].wrap[1], 0u);
    EXPECT_EQ(file.samplers[2].wrap[2], 0u);
    EXPECT_EQ(file.depth_stencils[vfx::ds_stencil_write].bytes[11], 0u);
    EXPECT_EQ(file.depth_stencils[vfx::ds_stencil_write].bytes[15], 0u);
    // This byte lies next to a replaced one and is valid, so it keeps its 3: the repair goes byte
    // by byte and does not reset the whole state.
    EXPECT_EQ(file.depth_stencils[vfx::ds_stencil_write].bytes[14], 3u);
    EXPECT_EQ(file.depth_stencils[vfx::ds_none].bytes[11], 2u);
    EXPECT_TRUE(log.has("!A [render] shader cache 'test.ogl': sampler state at offset"));
    EXPECT_TRUE(log.has("!A [render] shader cache 'test.ogl': stencil operation 2 at offset"));
}

// The stored byte is a power of two; a software rasteriser's anisotropic
// filter can run for minutes over one pixel's footprint, so it gets none.
TEST(sampler_anisotropy, powers_of_two_up_to_16_none_in_software)
{
    // The result is 2 to the power of the stored byte, up to 16 with the high setting and up to 4
    // without. Stored 3 without it would be 8 and gives 4, while stored 1 gives 2 and is not
    // touched. The 255 needs the limit before any shift, as a shift that wide is undefined.
    struct {
        u8 stored;
        bool high, software;
        float anisotropy;
    } const cases[] = {
        {0, true, false, 1},  {2, true, false, 4},   {4, true, false, 16}, {9, true, false, 16},
        {255, true, false, 16}, {3, false, false, 4}, {1, false, false, 2}, {4, true, true, 1},
        {0, false, true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urender::sampler_anisotropy(c.stored, c.high, c.software), c.anisotropy)
            << int(c.stored) << " high " << c.high << " software " << c.software;
}

TEST(effect_blob, damaged_blobs_give_no_techniques)
{
    cache_file file;
    const vfx::bytes data = vfx::shader_cache_file(vfx::engine_shader_cache(0));
    ASSERT_TRUE(parse(data, file));
    const auto reader = urender::write_effect_blob(file, file.effects[2]);
    ASSERT_TRUE(reader);
    // A copy of the bytes, so that they can be cut and changed without touching the reader's own.
    const std::vector<u8> whole(reader->data(), reader->data() + reader->size());

    // Every length short of the whole must fail, 0 included, and must leave the count at 0 so that
    // no half-read technique is used.
    for (size_t size = 0; size < whole.size(); ++size) {
        support::log_capture log;
        vfs::reader_base cut(whole.data(), s32(size));
        urender::effect_blob blob;
        EXPECT_FALSE(urender::read_effect_blob(cut, blob)) << size;
        EXPECT_EQ(blob.technique_count, 0u);
    }
    std::vector<u8> too_many = whole;
    // The technique count follows the NUL of the name: "test_color" has 10 letters, so the count
    // is at byte 11.
    const size_t count_at = std::strlen("test_color") + 1;
    too_many[count_at] = 19;
    support::log_capture log;
    vfs::reader_base reader19(too_many.data(), s32(too_many.size()));
    urender::effect_blob blob;
    EXPECT_FALSE(urender::read_effect_blob(reader19, blob));
    // The name comes before the count, so it has already been read when the count is refused and
    // the message can quote it.
    EXPECT_TRUE(log.has("!A [render] damaged effect blob 'test_color'"));
}

// The technique has one sampler already, and 20 more make 21. The first 16 stay, which are the old
// one and s0 to s14; s15 to s19 are dropped.
TEST(effect_blob, samplers_past_the_sixteenth_are_dropped)
{
    shader_cache_def cache = vfx::engine_shader_cache(0);
    auto& samplers = cache.effects[3].techniques[0].samplers;
    for (int i = 0; i < 20; ++i)
        samplers.push_back({std::string(1, 's').append(std::to_string(i)), u8(i % 3)});
    cache_file file;
    const vfx::bytes data = vfx::shader_cache_file(cache);
    ASSERT_TRUE(parse(data, file));
    const urender::effect_blob blob = blob_of(file, 3);
    ASSERT_EQ(blob.techniques[0].samplers.size(), 16u);
    EXPECT_STREQ(blob.techniques[0].samplers[15].name.c_str(), "s14");
    // The reader must still step over the samplers it drops, or the next technique would be read
    // from the middle of their names.
    EXPECT_STREQ(blob.techniques[1].name.c_str(), "linear");
}

TEST(shader_cache_names, one_file_per_quality_level)
{
    // Levels 0 to 3 have a file. Any level tried past them gives an empty string and not a null
    // pointer, so the result can be compared and printed as it is.
    const char* const expected[] = {"shaders_0.ogl", "shaders_1.ogl", "shaders_2.ogl", "shaders_3.ogl", "", ""};
    for (u32 quality = 0; quality < 6; ++quality)
        EXPECT_STREQ(urender::shader_cache_file_name(quality), expected[quality]);
}

TEST(shader_cache_names, the_descriptor_mirrors_into_the_settings)
{
    // The settings are global, so they are saved here and put back at the end. The checks between
    // are EXPECTs, since an ASSERT would leave before the restore.
    const urender::render_settings saved = g_render_settings;
    g_render_settings.quality_level = 3;
    g_render_settings.shader_platform = 2;
    g_render_settings.tessellation = 1;
    EXPECT_TRUE(urender::tess_enabled());
    urender::shaders_cache_desc desc;
    // The call works both ways: it takes the quality from the settings, but sets platform 7 and no
    // tessellation in the descriptor and in the settings alike. The index comes from the argument.
    urender::fill_cur_sdesc(desc, 5);
    EXPECT_EQ(desc.index, 5u);
    EXPECT_EQ(desc.size, 20u);
    EXPECT_EQ(desc.platform, 7u);
    EXPECT_EQ(desc.quality, 3u);
    EXPECT_EQ(desc.tessellation, 0u);
    EXPECT_EQ(g_render_settings.shader_platform, 7u);
    EXPECT_EQ(g_render_settings.tessellation, 0u);
    EXPECT_FALSE(urender::tess_enabled());
    g_render_settings = saved;
}

// Writes the pairs in their order, each with a space after it, so a comparison also checks the
// order and the expected texts end in a space.
std::string joined(const urender::shaders_cache_desc& desc)
{
    u_vector<urender::define_pair> defines;
    urender::setup_hw_defines(&desc, defines);
    std::string text;
    for (const urender::define_pair& pair : defines)
        text += std::string(pair.name) + "=" + pair.value + " ";
    return text;
}

TEST(shader_cache_names, hardware_defines_by_platform)
{
    // The same six pairs close the list for every platform, so the rows spell out only what comes
    // before them.
    const std::string tail = "SP_DX11=2 SP_XBOX=4 SP_PS3=5 SP_WIIU=6 SP_OGL=7 SP_ORBIS=8 ";
    struct row {
        u32 platform, quality, tessellation;
        std::string expected;
    };
    // Platforms 1 and 9 are both written as 2, but only 9 gets DX11_MODE. Platform 8 gets it and
    // keeps its own number. A tessellation of 0 writes no define, and other values are written as
    // they are. The quality is printed as a signed number, so 0xFFFFFFFF gives -1, while 100 gives
    // an empty value.
    const row rows[] = {
        {7, 2, 0, "SHADERS_PLATFORM=7 QUALITY_LEVEL=2 " + tail},
        {2, 0, 1, "DX11_MODE=1 DX11_TESSELLATION=1 SHADERS_PLATFORM=2 QUALITY_LEVEL=0 " + tail},
        {9, 3, 255, "DX11_MODE=1 DX11_TESSELLATION=255 SHADERS_PLATFORM=2 QUALITY_LEVEL=3 " + tail},
        {1, 1, 0, "SHADERS_PLATFORM=2 QUALITY_LEVEL=1 " + tail},
        {8, 1, 0, "DX11_MODE=1 SHADERS_PLATFORM=8 QUALITY_LEVEL=1 " + tail},
        {7, 0xFFFFFFFF, 0, "SHADERS_PLATFORM=7 QUALITY_LEVEL=-1 " + tail},
        {7, 100, 0, "SHADERS_PLATFORM=7 QUALITY_LEVEL= " + tail},
    };
    for (const row& r : rows) {
        urender::shaders_cache_desc desc;
        desc.platform = r.platform;
        desc.quality = r.quality;
        desc.tessellation = r.tessellation;
        EXPECT_EQ(joined(desc), r.expected);
    }
}

} // namespace
