// Loading the typed-strings file from a buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/memory/u_memory.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_identifier.h"

namespace {

using vfx::typed_strings_file;

bool load(const std::vector<u8>& file) { return g_string_container->load_stable(file.data(), file.size()); }

const std::vector<vfx::typed_string> good = {
    {1, "cl_actor_stable"}, {2, "vs_block_stable"}, {4, "item_medkit_stable"}, {4, ""}};

} // namespace

TEST(typed_stable, a_sound_file_interns_every_name_with_its_type)
{
    memory();
    ASSERT_TRUE(load(typed_strings_file(good, 4)));
    ASSERT_EQ(typed_stable.size(), 4u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_STREQ(typed_stable[i].c_str(), good[i].name.c_str());
        EXPECT_EQ(typed_stable[i].type(), good[i].type);
    }
    EXPECT_EQ(typed_stable[3], str_shared(""));
    EXPECT_STREQ(u_identifier_typed<4>("item_medkit_stable").name().c_str(), "item_medkit_stable");
    EXPECT_STREQ(u_identifier_typed<1>("cl_actor_stable").name().c_str(), "cl_actor_stable");

    // A later file replaces the list; trailing bytes past the entries are not read.
    std::vector<u8> one = typed_strings_file({{2, "vs_only_one"}}, 1);
    one.push_back(0x7F);
    ASSERT_TRUE(load(one));
    ASSERT_EQ(typed_stable.size(), 1u);
    EXPECT_STREQ(typed_stable[0].c_str(), "vs_only_one");
}

TEST(typed_stable, bad_files_load_nothing)
{
    memory();
    ASSERT_TRUE(load(typed_strings_file({{1, "cl_before_bad"}}, 1)));

    std::vector<u8> cut_name = typed_strings_file(good, 4);
    cut_name.pop_back();
    std::vector<u8> cut_type = typed_strings_file({}, 1);
    cut_type.push_back(1);
    struct {
        const char* what;
        std::vector<u8> file;
    } cases[] = {
        {"empty", {}},
        {"header cut", {1, 2, 3, 4, 1, 0, 0}},
        {"more entries counted than present", typed_strings_file(good, 5)},
        {"last name without its NUL", cut_name},
        {"entry cut inside its type", cut_type},
        {"count beyond 65,535", typed_strings_file(good, 0x10000)},
        {"count of 0xFFFFFFFF", typed_strings_file(good, 0xFFFFFFFFu)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(load(c.file)) << c.what;
        ASSERT_EQ(typed_stable.size(), 1u) << c.what;
        EXPECT_STREQ(typed_stable[0].c_str(), "cl_before_bad") << c.what;
    }
    EXPECT_FALSE(g_string_container->load_stable(nullptr, 100));
}

TEST(typed_stable, an_empty_list_is_sound)
{
    memory();
    EXPECT_TRUE(load(typed_strings_file({}, 0)));
    EXPECT_EQ(typed_stable.size(), 0u);
}
