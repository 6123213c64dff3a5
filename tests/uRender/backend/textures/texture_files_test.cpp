/*
 * Checks the two parsers read_sequence and read_level_textures on files built in memory, so
 * neither a package nor an OpenGL device takes part. The writers lay out a file, a case may then
 * damage chosen bytes, and the parser fills a plain structure from it. Results are judged by that
 * structure, by the return value and by the messages a log_capture gathers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/log_capture.h"
#include "graphics/texture_writers.h"
#include "uRender/backend/textures/level_textures.h"
#include "uRender/backend/textures/texture_sequence.h"

namespace {

using vfx::bytes;

textures::sequence_def sequence(const bytes& file)
{
    textures::sequence_def out;
    textures::read_sequence(vfs::reader_base(file.data(), s32(file.size())), "seq", out);
    return out;
}

TEST(texture_sequence, rates_give_even_periods_of_at_most_62_ms)
{
    struct row {
        const char* rate;
        u32 period;
        bool reported;
    };
    // The period is 1000 / rate in whole milliseconds, held to 62 at most and rounded down to
    // even: 15 gives 66, so 62; 17 gives 58; 333 gives 3, so 2. A rate of 501 gives 1, which is
    // raised to 2 and reported, as are zero, a negative rate and a word.
    const row rows[] = {
        {"25", 40, false}, {"10", 62, false}, {"15", 62, false}, {"16", 62, false}, {"17", 58, false},
        {"333", 2, false}, {"500", 2, false}, {"501", 2, true},  {"0", 2, true},    {"-5", 2, true},
        {"fast", 2, true},
    };
    for (const row& r : rows) {
        // A fresh capture for each row, so that one row's message can't count for the next.
        support::log_capture log;
        EXPECT_EQ(sequence(vfx::sequence_file(false, r.rate, {"a"})).period, r.period) << r.rate;
        EXPECT_EQ(log.has("!A"), r.reported) << r.rate;
    }
}

TEST(texture_sequence, frames_follow_the_rate_line)
{
    const textures::sequence_def cycled =
        sequence(vfx::sequence_file(true, "25", {"fx\\fire_0", "  fx\\fire_1\t", "", "fx\\fire_2"}));
    EXPECT_TRUE(cycled.cycled);
    ASSERT_EQ(cycled.frames.size(), 3u);
    EXPECT_STREQ(cycled.frames[1].c_str(), "fx\\fire_1");
    EXPECT_STREQ(cycled.frames[2].c_str(), "fx\\fire_2");

    const std::string text = "CYCLED\r\n12\r\nwater_a\r\nwater_b";
    const textures::sequence_def crlf = sequence(bytes(text.begin(), text.end()));
    EXPECT_TRUE(crlf.cycled);
    EXPECT_EQ(crlf.period, 62u);
    ASSERT_EQ(crlf.frames.size(), 2u);
    EXPECT_STREQ(crlf.frames[1].c_str(), "water_b");

    const textures::sequence_def empty = sequence({});
    EXPECT_FALSE(empty.cycled);
    EXPECT_EQ(empty.frames.size(), 0u);
}

bytes image(bool alpha, u8 fill)
{
    return bytes(textures::prefetch_image_size(alpha), fill);
}

TEST(level_textures, entries_in_chunk_order)
{
    const bytes file = vfx::level_textures_file(
        {{"rock", false, image(false, 1)}, {"glass", true, image(true, 2)}, {"walls\\brick", false, image(false, 3)}});
    textures::level_textures list;
    ASSERT_TRUE(textures::read_level_textures(vfs::reader_base(file.data(), s32(file.size())), list));
    EXPECT_EQ(list.count, 3u);
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_STREQ(list.entries[1].name.c_str(), "glass");
    EXPECT_TRUE(list.entries[1].alpha);
    EXPECT_EQ(list.entries[1].image[4095], 2);
    EXPECT_STREQ(list.entries[2].name.c_str(), "walls\\brick");
    EXPECT_EQ(list.entries[2].image[0], 3);
}

TEST(level_textures, damage_ends_the_list)
{
    const bytes good = vfx::level_textures_file({{"rock", false, image(false, 1)}, {"glass", true, image(true, 2)}});
    // 16 bytes lead up to the first entry's chunk; then come its 8-byte header, "rock" with its
    // NUL, the alpha byte and a 2048-byte image: 2078 in all. The size field lies 4 bytes into a
    // chunk header.
    const u32 second_chunk = 8 + 8 + 8 + 5 + 1 + 2048;

    // Every read below fills this same list, so a count of 1 also shows that a read drops the
    // entries of the one before.
    textures::level_textures list;
    support::log_capture log;
    // Version 1: nothing is read, and nothing is wrong.
    bytes later = vfx::level_textures_file({{"rock", false, image(false, 1)}}, 1);
    EXPECT_FALSE(textures::read_level_textures(vfs::reader_base(later.data(), s32(later.size())), list));
    EXPECT_EQ(list.entries.size(), 0u);
    EXPECT_FALSE(log.has_error());

    // The file is cut inside the second entry: its chunk no longer fits.
    bytes cut = vfx::truncated(good, good.size() - 10);
    textures::read_level_textures(vfs::reader_base(cut.data(), s32(cut.size())), list);
    EXPECT_EQ(list.entries.size(), 1u);
    EXPECT_TRUE(log.has_error());

    // The second entry's chunk claims less than its image.
    bytes short_chunk = good;
    // 107 bytes: "glass" with its NUL, the alpha byte and 100 bytes of an image that needs 4096.
    vfx::put_u32_at(short_chunk, second_chunk + 4, 6 + 1 + 100);
    log.clear();
    EXPECT_FALSE(
        textures::read_level_textures(vfs::reader_base(short_chunk.data(), s32(short_chunk.size())), list));
    EXPECT_EQ(list.entries.size(), 1u);
    EXPECT_TRUE(log.has_error("too short"));

    // A name without its NUL.
    bytes unterminated = vfx::level_textures_file({{"rock", false, {}}});
    unterminated.pop_back();  // the alpha byte
    unterminated.pop_back();  // the NUL
    // The chunk size must shrink to the 4 letters left, or the chunk would fail for not fitting
    // before its name is looked at.
    vfx::put_u32_at(unterminated, 16 + 4, 4);
    log.clear();
    EXPECT_FALSE(
        textures::read_level_textures(vfs::reader_base(unterminated.data(), s32(unterminated.size())), list));
    EXPECT_TRUE(log.has_error("terminated"));
}

} // namespace
