// The catalogue and the string table read from packed content.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "formats/package_writer.h"
#include "support/temp_folder.h"
#include "vEdiroz/services/dlc.h"
#include "vEdiroz/services/stable.h"

namespace {

// Builds a package descriptor in memory with one level and no achievements. The outer scope
// releases the archive before the bytes are copied out of the storage.
std::vector<u8> key_file(const char* map, u32 app_id)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        u_archive::ptr info = out->do_w_section(0, "info", "section");
        {
            // The scope ends the levels array before the achievements array is opened in the same
            // section.
            auto rows = info->w_array(0, "levels", "rec_%04d", 1);
            u_archive& row = **rows->next();
            row.w_str(0, "desc", nullptr, str_shared("desc"));
            row.w_str(0, "mapname", nullptr, str_shared(map));
        }
        info->w_array(0, "achievements", "rec_%04d", 0);
        info->w_u32(0, "steam_appid", nullptr, app_id);
        info->w_bool(0, "unlocked", nullptr, true);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// A hand-written language file with one entry, which the string table test looks up as "key" and
// expects to read "OK".
std::vector<u8> lng_file()
{
    const u8 bytes[] = {0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0,                 // chunk 0
                        1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 'O', 0, 'K', 0,        // chunk 1: the map
                        2, 0, 0, 0, 7, 0, 0, 0, 'k', 'e', 'y', 0, 1, 2, 0};  // chunk 2
    return std::vector<u8>(bytes, bytes + sizeof(bytes));
}

// The bundle folder and the package registry belong to the whole process, so each test points the
// folder at its own temporary one and starts and ends without a registry.
class packed_content : public ::testing::Test {
protected:
    packed_content()
    {
        vfs::set_bundle_folder(m_path.c_str());
        if (vfs::registry_exists())
            vfs::registry_destroy();
    }
    ~packed_content() override
    {
        // This body runs before the members are destroyed, so the registry is gone before m_folder
        // is.
        if (vfs::registry_exists())
            vfs::registry_destroy();
    }

    // Puts all the files into one package, "content0". A test calls it before the first load,
    // since that is when the content is looked up.
    bool write(const std::vector<vfx::content_file>& files)
    {
        vfx::package_writer writer(m_path);
        return writer.write_base({{"content0", {}, files}});
    }

    // Must stay above m_path, which is initialised from it.
    support::temp_folder m_folder;
    const std::string m_path = m_folder.path();
};

u32 crc_of(const char* text)
{
    // strlen leaves the closing zero out of the checksum, and the token values are compared with
    // exactly this form.
    return compression::crc32(text, strlen(text));
}

} // namespace

TEST_F(packed_content, catalogue_in_file_list_order)
{
    // The files are given as pack_b, pack_a, broken, yet the catalogue is expected in name order,
    // so the order of writing must not matter.
    ASSERT_TRUE(write({{"content\\dlc\\pack_b.key", key_file("map_b", 2), false},
                       {"content\\dlc\\pack_a.key", key_file("map_a", 1), true},
                       {"content\\dlc\\broken.key", {1, 2, 3}, false}}));
    dlc_server server;
    server.load();
    const u_vector<u_token>& tokens = server.tokens();
    // Six entries are two fixed ones, three packages and a closing entry whose null name marks the
    // end.
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_STREQ(tokens[0].name, "None");
    EXPECT_EQ(tokens[0].value, 0u);
    EXPECT_STREQ(tokens[1].name, "Unavailable");
    EXPECT_EQ(tokens[1].value, u32(-1));
    const char* order[] = {"broken", "pack_a", "pack_b"};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_STREQ(tokens[2 + i].name, order[i]);
        EXPECT_EQ(tokens[2 + i].value, crc_of(order[i]));
    }
    EXPECT_EQ(tokens[5].name, nullptr);

    ASSERT_EQ(server.handles().size(), 3u);
    // The handles have no fixed entries, so handle 0 belongs to token 2, the broken package. It
    // stays listed but is not available.
    EXPECT_FALSE(server.handles()[0].available);
    EXPECT_EQ(server.handles()[1].app_id, 1u);
    u_vector<dlc_server::lvl> levels;
    server.levels(levels);
    // The broken package adds no level, which leaves one from each of the others.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_STREQ(levels[0].map_name.c_str(), "map_a");
    EXPECT_STREQ(levels[1].map_name.c_str(), "map_b");
}

TEST_F(packed_content, string_table_by_language)
{
    ASSERT_TRUE(write({{"content\\localization\\stable_eng.lng", lng_file(), false}}));
    localization::stable table;
    ASSERT_TRUE(table.load("eng"));
    int found = 0;
    wchar_t out[8];
    table.decode(table.translate(str_shared("key"), &found), out, 8);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(out, L"OK");
    // A failed load must leave the current language as it was.
    EXPECT_FALSE(table.load("missing"));
    EXPECT_STREQ(table.language().c_str(), "eng");
}
