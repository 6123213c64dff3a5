// The game's colour-animation library over files written by the tools'
// writer: records in both archive forms, clamped and unsorted keys, the
// look-ups, loading twice, and unloading.

#include <gtest/gtest.h>

#include "graphics/color_anim_writer.h"
#include "core/archive/u_archive.h"
#include "game/player/ccoloranim_library.h"

namespace {

// Each test builds a library image in memory, wraps it in an archive through archive_of and loads
// it into a fresh ccoloranim_library. The reader gets only a pointer and a length, so the bytes
// stay in a named local declared before the archive, which outlives it. The first test checks
// exact contents; the second checks only upper bounds on cut files.
u_archive_ptr archive_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

TEST(colour_animation_library, loads_every_record_and_finds_it_by_name)
{
    // The keys are out of order and partly out of range for a length of 1000: 500, -20 and 1200
    // must come back as 0, 500 and 1000.
    const std::vector<vfx::color_anim_record> records = {
        {"pulse", 1000, 1, {{500, {1, 1, 1, 1}}, {-20, {0, 0, 0, 1}}, {1200, {0.5f, 0, 0, 1}}}},
        {"steps", 300, 2, {}},
    };
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes file = vfx::color_anim_library(records, options);
        ccoloranim_library library;
        u_archive_ptr in = archive_of(file);
        ASSERT_TRUE(in);
        library.load(*in);
        ASSERT_EQ(library.count(), 2u);
        const coloranim* pulse = library.get_animation("pulse");
        ASSERT_NE(pulse, nullptr);
        EXPECT_EQ(pulse, library.find_item(str_shared("pulse")));
        EXPECT_EQ(pulse->length, 1000u);
        EXPECT_EQ(pulse->smooth_type, 1);
        ASSERT_EQ(pulse->keys.size(), 3u);
        EXPECT_EQ(pulse->keys[0].time, 0) << "a negative time is read as 0";
        EXPECT_EQ(pulse->keys[1].time, 500);
        EXPECT_EQ(pulse->keys[2].time, 1000) << "a time past the length is read as the length";
        EXPECT_EQ(library.find_itemi(str_shared("steps")), 1u);
        // A name not found gives count() as its index, one past the last record.
        EXPECT_EQ(library.find_itemi(str_shared("none")), library.count());
        EXPECT_EQ(library.get_animation(""), nullptr);
        EXPECT_EQ(library.get_animation(static_cast<const char*>(nullptr)), nullptr);
        const char* name = nullptr;
        EXPECT_TRUE(library.get_object_name(1, name));
        EXPECT_STREQ(name, "steps");
        EXPECT_FALSE(library.get_object_name(2, name));

        u_archive_ptr again = archive_of(file);
        library.load(*again);
        EXPECT_EQ(library.count(), 4u) << "loading twice keeps both copies";
        // The pointer dates from before the second load, so the added records must also leave the
        // first object at its address.
        EXPECT_EQ(library.get_animation("pulse"), pulse) << "the first of the name";
        library.unload();
        EXPECT_EQ(library.count(), 0u);
        EXPECT_EQ(library.get_animation("pulse"), nullptr);
    }
}

TEST(colour_animation_library, a_damaged_file_keeps_what_was_read)
{
    const std::vector<vfx::color_anim_record> animations = vfx::demo_color_anims();
    const vfx::bytes whole = vfx::color_anim_library(animations, 0);
    // Cuts fall at 0, 7, 14 and so on, starting with an empty file and stopping short of the whole
    // one.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        const vfx::bytes part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        u_archive_ptr in = archive_of(part);
        ccoloranim_library library;
        // A prefix may give no archive; the library then stays empty and the bounds below still
        // hold.
        if (in)
            library.load(*in);
        EXPECT_LE(library.count(), animations.size());
        for (u32 i = 0; i < library.count(); ++i)
            EXPECT_LE(library[i]->keys.size(), 3u);
    }
}

} // namespace
