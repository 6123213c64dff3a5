// Strings read back from archives: every text, whatever its length and
// however many others share its first and last characters, comes back as
// its own interned handle, kept or borrowed.

#include <string>
#include <vector>

#include "archive_fixtures.h"

using namespace archive_test;
using namespace archive_def;

namespace {

// Texts of 1 to 40 characters, each in variants that differ only in one
// middle character (equal first and last eight characters), and more of
// them than an archive keeps as recent strings.
std::vector<str_shared> tricky_names()
{
    std::vector<str_shared> names;
    for (u32 length = 1; length <= 40; ++length)
        for (char middle : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}) {
            std::string text(length, 'n');
            text[length / 2] = middle;
            names.push_back(str_shared(text.c_str()));
        }
    return names;
}

} // namespace

TEST(archive_strings, every_name_reads_back_as_itself_kept_or_borrowed)
{
    const std::vector<str_shared> names = tricky_names();
    // Repeated in records, shuffled by a stride, so that recent strings are
    // both found again and replaced.
    const u32 count = u32(names.size()) * 3;
    auto name_of = [&](u32 i) { return names[(i * 37) % names.size()]; };
    // In place, and as section chunks, whose readers share their root's recent
    // strings.
    for (u8 options : {0x10, 0x14, 0x30, 0x34, 0x00, 0x20, 0x01}) {
        SCOPED_TRACE(int(options));
        reading in(write_archive(options, [&](u_archive& out) {
            auto rows = out.w_array(0, "rows", nullptr, count);
            for (u32 i = 0; i < count; ++i) {
                u_archive& row = **rows->next();
                row.w_str(0, "kept", "stringz", name_of(i));
                row.w_str(0, "borrowed", "stringz", name_of(i + 1));
            }
        }));
        auto rows = in->r_array(0, "rows", nullptr);
        ASSERT_TRUE(rows);
        u32 read = 0;
        for (auto* row = rows->next(); *row; row = rows->next(), ++read) {
            ASSERT_EQ((*row)->r_str(0, "kept"), name_of(read)) << read;
            ASSERT_EQ((*row)->r_str_borrowed(0, "borrowed"), name_of(read + 1)) << read;
        }
        EXPECT_EQ(read, count);
        EXPECT_FALSE(in->failed());
    }
}

TEST(archive_strings, a_text_read_again_under_another_type_stays_apart)
{
    // Short and long names, each read back again and again under two types.
    const std::vector<std::string> texts = {"a", "door", "door_01", "object_class", "object_class_long_name"};
    reading in(write_archive(0x10, [&](u_archive& out) {
        for (u32 round = 0; round < 4; ++round)
            for (const std::string& text : texts)
                out.w_str(0, "name", "stringz", str_shared(text.c_str()));
    }));
    for (u32 round = 0; round < 4; ++round)
        for (const std::string& text : texts) {
            const str_shared::str_type type = (round & 1) ? 4 : 0;
            const str_shared& name = in->r_str_borrowed(0, "name", type);
            EXPECT_EQ(name, str_shared(text.c_str(), u32(text.size()), type)) << text << " " << round;
            EXPECT_EQ(name.type(), type);
        }
    EXPECT_FALSE(in->failed());
}

TEST(archive_strings, borrowed_strings_in_every_form)
{
    const str_shared door("door");
    const str_shared typed_door("door", 4);
    for (u8 options : {0x10, 0x34, 0x11}) {
        SCOPED_TRACE(int(options));
        reading in(write_archive(options, [&](u_archive& out) {
            out.w_str(0, "plain", "stringz", door);
            out.w_str(0, "typed", "stringz", door);
            out.w_str(0, "empty", "stringz", str_shared(""));
            out.w_str(key_crc, "crc", "stringz", door);
        }));
        EXPECT_EQ(in->r_str_borrowed(0, "plain"), door);
        // Another type than the stored one is interned under that type.
        EXPECT_EQ(in->r_str_borrowed(0, "typed", 4), typed_door);
        EXPECT_EQ(in->r_str_borrowed(0, "empty"), str_shared(""));
        EXPECT_EQ(in->r_str_borrowed(key_crc, "crc"), door);
        // Past the end: the null handle, and the archive fails.
        {
            const log_capture log;
            EXPECT_EQ(in->r_str_borrowed(0, "missing"), str_shared());
        }
        EXPECT_TRUE(in->failed());
    }
}

TEST(archive_strings, a_borrowed_string_takes_no_count)
{
    const str_shared door("a door nobody else names");
    reading in(write_archive(0x10, [&](u_archive& out) {
        for (u32 i = 0; i < 4; ++i)
            out.w_str(0, "name", "stringz", door);
    }));
    // The first read interns the text into the archive's recent strings.
    EXPECT_EQ(in->r_str_borrowed(0, "name"), door);
    const s32 held = door.count();
    EXPECT_EQ(in->r_str_borrowed(0, "name"), door);
    EXPECT_EQ(door.count(), held);
    {
        const str_shared kept = in->r_str(0, "name");
        EXPECT_EQ(door.count(), held + 1);
    }
    EXPECT_EQ(door.count(), held);
}
