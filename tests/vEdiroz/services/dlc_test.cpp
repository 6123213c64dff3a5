/*
 * Writes package descriptors into memory and feeds them to a dlc_server one at a time through
 * load_handle, with no package files involved. The server gathers what it reads across calls, so
 * the order of loading decides the order of levels and tokens and which of two equal achievements
 * is found. The descriptor writer takes the archive options as a parameter, and the main test
 * repeats with several of them. The remaining tests cover absent and truncated descriptors and a
 * catalogue with nothing in it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "vEdiroz/services/dlc.h"

namespace {

struct descriptor {
    std::vector<std::pair<const char*, const char*>> levels;
    std::vector<std::pair<const char*, u32>> achievements;
    u32 app_id = 0;
};

u32 key_crc(const char* text)
{
    return compression::crc32(text, strlen(text));
}

// Serialises the descriptor in field order: levels, achievements, application id, unlocked flag.
// Each array has its own scope so that it ends before the next field begins, and the archive is
// released before the bytes are copied.
std::vector<u8> write_descriptor(const descriptor& d, u8 options)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, options);
        u_archive::ptr info = out->do_w_section(0, "info", "section");
        {
            auto rows = info->w_array(0, "levels", "rec_%04d", u32(d.levels.size()));
            for (const auto& [desc, map] : d.levels) {
                u_archive& row = **rows->next();
                row.w_str(0, "desc", nullptr, str_shared(desc));
                row.w_str(0, "mapname", nullptr, str_shared(map));
            }
        }
        {
            auto rows = info->w_array(0, "achievements", "rec_%04d", u32(d.achievements.size()));
            for (const auto& [name, id] : d.achievements) {
                u_archive& row = **rows->next();
                // Only the checksum of the name is stored, so a lookup by name has to go through
                // the same CRC-32. The cast to signed keeps all 32 bits.
                row.w_s32(0, "key", nullptr, s32(key_crc(name)));
                row.w_u32(0, "id", nullptr, id);
            }
        }
        info->w_u32(0, "steam_appid", nullptr, d.app_id);
        info->w_bool(0, "unlocked", nullptr, false);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// Loads one package from descriptor bytes (empty: the descriptor is missing).
void load_bytes(dlc_server& server, const char* name, const std::vector<u8>& bytes, dlc_server::handle& out)
{
    // A null archive stands for a package without a descriptor, which still gets a handle.
    if (bytes.empty()) {
        server.load_handle(name, nullptr, out);
        return;
    }
    // The reader points into bytes, so the vector must live until load_handle returns. A temporary
    // in the caller's expression does.
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    server.load_handle(name, archive.get(), out);
}

class dlc_catalogue : public ::testing::TestWithParam<u8> {};

} // namespace

TEST_P(dlc_catalogue, levels_achievements_and_tokens)
{
    dlc_server server;
    descriptor first{{{"desc_a1", "map_a1"}, {"desc_a2", "map_a2"}}, {{"ach_one", 11}}, 1001};
    // "ach_one" is in both packages, with id 11 in the first and 33 in the second.
    descriptor second{{{"desc_b1", "map_b1"}}, {{"ach_two", 22}, {"ach_one", 33}}, 1002};
    dlc_server::handle out;
    load_bytes(server, "pack_a", write_descriptor(first, GetParam()), out);
    EXPECT_TRUE(out.available);
    EXPECT_EQ(out.app_id, 1001u);
    EXPECT_EQ(out.key, key_crc("pack_a"));
    load_bytes(server, "pack_b", write_descriptor(second, GetParam()), out);
    // The same handle held two levels after pack_a, so a size of 1 shows that loading replaces its
    // contents and does not append.
    EXPECT_EQ(out.levels.size(), 1u);

    u_vector<dlc_server::lvl> levels;
    server.levels(levels);
    ASSERT_EQ(levels.size(), 3u);
    const char* maps[] = {"map_a1", "map_a2", "map_b1"};
    for (u32 i = 0; i < 3; ++i)
        EXPECT_STREQ(levels[i].map_name.c_str(), maps[i]);
    EXPECT_STREQ(levels[0].desc.c_str(), "desc_a1");

    const dlc_server::achievement_entry* found = server.ach_find("ach_one");
    ASSERT_NE(found, nullptr);
    // The package loaded first wins, so the 33 from pack_b is not returned.
    EXPECT_EQ(found->id, 11u);
    EXPECT_EQ(server.ach_find("ach_two")->id, 22u);
    EXPECT_EQ(server.ach_find("ach_none"), nullptr);

    ASSERT_EQ(server.tokens().size(), 2u);
    EXPECT_STREQ(server.tokens()[0].name, "pack_a");
    EXPECT_EQ(server.tokens()[1].value, key_crc("pack_b"));

    // Loading a package again updates its handle and adds no token.
    load_bytes(server, "pack_a", {}, out);
    EXPECT_EQ(server.handles().size(), 2u);
    EXPECT_EQ(server.tokens().size(), 2u);
}

// The reading side is not told which options the bytes were written with, so all three runs must
// give the same catalogue.
INSTANTIATE_TEST_SUITE_P(options, dlc_catalogue, ::testing::Values(u8(0), u8(0x10), u8(0x30)));

TEST(dlc_catalogue_bad, missing_or_damaged_descriptor_is_not_available)
{
    dlc_server server;
    dlc_server::handle out;
    load_bytes(server, "missing", {}, out);
    EXPECT_FALSE(out.available);
    EXPECT_EQ(out.key, key_crc("missing"));

    std::vector<u8> bytes = write_descriptor({{{"d", "m"}}, {{"a", 1}}, 5}, 0);
    // Tries every proper prefix of a good descriptor. The count starts at 1 because load_bytes
    // takes an empty vector as a missing descriptor.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        std::vector<u8> part(bytes.begin(), bytes.begin() + cut);
        load_bytes(server, "damaged", part, out);
        // The whole descriptor has one level, so a cut one can give at most that, and nothing may
        // pile up in the reused handle.
        EXPECT_TRUE(out.levels.size() <= 1u);
    }
    u_vector<dlc_server::lvl> levels;
    server.levels(levels);
    // The last prefix is a single byte short, and even that leaves no level and no achievement in
    // the catalogue.
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(server.ach_find("a"), nullptr);
    // One token for "missing" and one for "damaged", however often the latter was loaded.
    EXPECT_EQ(server.tokens().size(), 2u);
}

TEST(dlc_catalogue_bad, no_descriptors_gives_no_tokens)
{
    dlc_server server;
    server.load();
    // With no package found, even the fixed "None" and "Unavailable" entries are left out.
    EXPECT_TRUE(server.tokens().empty());
    EXPECT_TRUE(server.handles().empty());
    u_vector<dlc_server::lvl> levels;
    server.levels(levels);
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(server.ach_find("x"), nullptr);
}
