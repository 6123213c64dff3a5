/*
 * Checks how stored texture descriptions become packed handle_def records and how the manager
 * keeps them. A description is serialised to bytes, read back by load_bin through an archive, and
 * compared with the codes its packed fields should hold. The manager cases go through mounted
 * files instead: load_all fills the table, find looks a record up by its path under the textures
 * folder, and clear empties the table. Records come from the manager's pool and return to it with
 * their last reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/archive/u_archive.h"
#include "support/log_capture.h"
#include "uRender/backend/textures/texture_content.h"
#include "graphics/texture_writers.h"
#include "uRender/backend/textures/handle_def.h"

namespace {

using textures::handle_def;

// Round trip for one description: the record comes from the manager's pool, the bytes from the
// writer. The reader is given the vector's memory, so file has to stay alive until load_bin is
// done.
handle_def::ptr description_of(const vfx::texture_description& d)
{
    handle_def::ptr out;
    g_texture_manager->create(out);
    const std::vector<u8> file = vfx::description_file(d);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(file.data(), s32(file.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    out->load_bin(*archive);
    EXPECT_FALSE(archive->failed());
    return out;
}

TEST(handle_def, codes_and_clamps_of_stored_values)
{
    struct row {
        float bump_height;
        u32 bump_code;
        u32 width;
        u32 width_exponent;
        float det_u;
        u32 det_u_code;
        bool reported;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Heights are scaled so that 0.5 already gives the top code 63, and the lowest code is 1: 0.25
    // gives 31.5, cut to 31. Widths store the whole part of the base-two logarithm, 1000 giving 9.
    // Detail scales count sixteenths: 63.9 gives 1022.4, cut to 1022, and 1e30 stops at 0x3FF.
    const row rows[] = {
        {0.25f, 31, 2048, 11, 8.0f, 128, false},
        {0.0f, 1, 1000, 9, 0.0625f, 1, false},
        {-2.0f, 1, 1, 0, 0.0f, 0, false},
        {1.0f, 63, 32768, 15, 63.9f, 1022, false},
        {nan, 1, 0, 0, nan, 0, true},        // not numbers and a zero size: clamped, reported
        {0.5f, 63, 65536, 0, 1e30f, 0x3FF, true},
        {0.5f, 63, 256, 8, -1.0f, 0, true},  // a negative scale is not masked into a large one
    };
    for (const row& r : rows) {
        support::log_capture log;
        vfx::texture_description d;
        d.bump_height = r.bump_height;
        d.width = r.width;
        d.det_u_scale = r.det_u;
        const handle_def::ptr h = description_of(d);
        EXPECT_EQ(h->get(handle_def::bump_height_field), r.bump_code) << r.bump_height;
        EXPECT_EQ(h->get(handle_def::width_field), r.width_exponent) << r.width;
        EXPECT_EQ(h->get(handle_def::det_u_field), r.det_u_code) << r.det_u;
        EXPECT_EQ(log.has("!A"), r.reported) << r.width << " " << r.det_u;
    }
}

TEST(handle_def, fields_fill_their_bits_and_leave_the_others)
{
    vfx::texture_description d;
    d.bump_name = "rock_bump";
    d.detail_name = "d0,d1,d2,d3";
    d.type = 0x15;  // cut to 5
    d.height = 512;
    d.displ_type = 7;
    d.displ_height = 0.03f;
    d.animated = true;
    d.streamable = true;
    d.mipmapped = false;
    d.priority = 3;
    d.det_v_scale = 0.0625f;
    d.det_intensity = 0.5f;
    d.format = 0x21;
    d.avg_color = 0x80112233;
    handle_def::ptr h;
    g_texture_manager->create(h);
    // These bits, given as offset and width, are outside the fields that loading fills. Set before
    // load_bin, they must come through it unchanged, which shows that no loaded field spills into
    // them.
    h->set({12, 4}, 0xA);
    h->set({24, 4}, 0x5);
    h->set({63, 1}, 1);
    const std::vector<u8> file = vfx::description_file(d);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(file.data(), s32(file.size())));
    h->load_bin(*create_u_archive_stream(reader));

    EXPECT_STREQ(h->bump_name.c_str(), "rock_bump");
    EXPECT_STREQ(h->detail_name.c_str(), "d0,d1,d2,d3");
    EXPECT_EQ(h->type(), 5u);
    EXPECT_EQ(h->height(), 512u);
    // Values too large for their field come out cut: 7 as 3 here, priority 3 as 1 and format 0x21
    // as 1.
    EXPECT_EQ(h->get(handle_def::displ_type_field), 3u);
    EXPECT_FLOAT_EQ(h->displacement_height, 0.03f);
    EXPECT_TRUE(h->animated());
    EXPECT_TRUE(h->streamable());
    EXPECT_EQ(h->get(handle_def::mipmapped_field), 0u);
    EXPECT_EQ(h->get(handle_def::priority_field), 1u);
    EXPECT_EQ(h->get(handle_def::det_v_field), 1u);
    EXPECT_EQ(h->get(handle_def::det_intensity_field), 31u);
    EXPECT_EQ(h->format(), 1u);
    EXPECT_EQ(h->average_color, 0x80112233u);
    EXPECT_EQ(h->get({12, 4}), 0xAu);
    EXPECT_EQ(h->get({24, 4}), 0x5u);
    EXPECT_EQ(h->get({63, 1}), 1u);
}

TEST(handle_def, crunch_files_by_type_format_and_colour)
{
    struct row {
        u32 type, format;
        bool streamable;
        u32 colour;
        bool crn;
    };
    // The top byte of the colour decides for type 0 with format 0: 0xFF and 0x00 pass, 0x80 does
    // not. Type 5 with format 1 passes even at 0x80, while the same type with format 0 fails.
    const row rows[] = {
        {0, 0, true, 0x80FFFFFF, false}, {0, 0, true, 0xFF000000, true}, {0, 0, true, 0x00123456, true},
        {5, 1, true, 0x80000000, true},  {0, 1, false, 0xFF000000, false}, {1, 1, true, 0xFF000000, false},
        {7, 1, true, 0xFF000000, false}, {5, 0, true, 0x01000000, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(handle_def::check_crn(r.type, r.format, r.streamable, r.colour), r.crn)
            << r.type << " " << r.format << " " << r.streamable << " " << std::hex << r.colour;
}

TEST(handle_manager, loads_every_description_of_the_folder)
{
    texture_test::texture_content content;
    vfx::texture_description rock;
    rock.width = 1024;
    vfx::texture_description bump;
    bump.type = 5;
    content.add("content\\textures\\rock.bin", vfx::description_file(rock));
    content.add("content\\textures\\walls\\brick.bin", vfx::description_file(bump), true);
    // Nine bytes are too few for a description, so load_all meets a file it must report and skip.
    content.add("content\\textures\\broken.bin", vfx::truncated(vfx::description_file(rock), 9));
    content.add("content\\textures\\rock.dds", {1, 2, 3});
    content.mount();

    support::log_capture log;
    g_texture_manager->load_all();
    EXPECT_TRUE(g_texture_manager->loaded());
    const handle_def::ptr& found = g_texture_manager->find(str_shared("rock"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->width(), 1024u);
    const handle_def::ptr& brick = g_texture_manager->find(str_shared("walls\\brick"));
    ASSERT_TRUE(brick);
    EXPECT_EQ(brick->type(), 5u);
    EXPECT_STREQ(brick->name.c_str(), "walls\\brick");
    // A damaged file is reported and leaves no description behind.
    EXPECT_FALSE(g_texture_manager->find(str_shared("broken")));
    EXPECT_TRUE(log.has("!A texture description"));
    EXPECT_FALSE(g_texture_manager->load(str_shared("missing"), nullptr));

    g_texture_manager->clear();
    EXPECT_FALSE(g_texture_manager->loaded());
    EXPECT_FALSE(g_texture_manager->find(str_shared("rock")));
}

// The manager is a static object: a program that exits with descriptions
// loaded must return them to the pool before the pool itself goes.
TEST(handle_manager, exits_cleanly_with_descriptions_loaded)
{
    // The threadsafe style runs the test program again for the child, so the case starts there in
    // a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the destructors of static objects but not those of locals, so content sits in
    // an inner block that ends first. Code 2 means rock was not found, and a crash while the
    // statics go down fails the case too.
    EXPECT_EXIT(
        {
            {
                texture_test::texture_content content;
                content.add("content\\textures\\rock.bin", vfx::description_file(vfx::texture_description{}));
                content.mount();
                g_texture_manager->load_all();
            }
            std::exit(g_texture_manager->find(str_shared("rock")) ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST(handle_manager, descriptions_return_to_the_pool)
{
    handle_def::ptr a;
    g_texture_manager->create(a);
    // Kept only to compare addresses; after the reset below it must not be dereferenced.
    handle_def* first = a.get();
    a.reset();
    handle_def::ptr b;
    g_texture_manager->create(b);
    EXPECT_EQ(b.get(), first);  // the last released element is handed out first
    EXPECT_EQ(b->packed, 0u);
    EXPECT_EQ(b->ref_count(), 1);
}

} // namespace
