/*
 * Checks the package writer from both ends: the packets and index it builds in memory, and whole
 * folders written to disk and read back through the registry. The packing test walks the packets
 * one by one and then unpacks them as a stream. The folder tests share a fixture that lays out a
 * small source tree; they write it into packages, reload the registry and compare each file with
 * the original bytes.
 */
#include "package_fixture.h"

#include <filesystem>

#include "core/fs/compression.h"

using namespace package_test;

TEST(package_writer, lz4_packets_hold_whole_blocks_and_unpack_as_one_stream)
{
    // The sizes sit around the block limit: 196,608 bytes still fit one packet, and one byte more
    // starts a second.
    const struct {
        size_t size;
        u32 packets;
    } cases[] = {{1, 1}, {196607, 1}, {196608, 1}, {196609, 2}, {500000, 3}};
    for (const auto& c : cases) {
        const bytes data = text_bytes(c.size, u32(c.size));
        const bytes stored = vfx::pack_lz4(data.data(), data.size());
        u32 packets = 0;
        for (size_t at = 0; at < stored.size(); ++packets) {
            // What is left of the content, at most one block. For 500,000 bytes the third packet
            // expects 500,000 - 393,216 = 106,784.
            const u32 expected = u32(std::min<size_t>(c.size - packets * 196608u, 196608u));
            EXPECT_EQ(u32(compression::decompress::lz4_dst_packet_size(&stored[at])), expected);
            // Steps by the packed size in the packet's header, so the loop ends at stored.size()
            // only if the packets lie end to end.
            at += u32(compression::decompress::lz4_src_packet_size(&stored[at]));
        }
        EXPECT_EQ(packets, c.packets) << c.size;
        bytes unpacked(c.size);
        // The result counts the stored bytes consumed, not the bytes produced, so it is compared
        // with the packed size.
        EXPECT_EQ(compression::decompress::lz4_stream(stored.data(), unpacked.data(), u32(stored.size()),
                                                      u32(unpacked.size())),
                  stored.size());
        EXPECT_EQ(unpacked, data) << c.size;
    }
    EXPECT_TRUE(vfx::pack_lz4(nullptr, 0).empty());
}

TEST(package_writer, layouts_the_format_cannot_express_are_refused)
{
    const std::string long_name(255, 'n');
    // Each row is refused as a whole. The patch rows depend on the folder set below, which knows
    // only the root and "content": "fresh" is therefore a new folder at the root, while
    // "content\\x" alone has a known parent.
    const struct {
        const char* what;
        vfx::index_kind kind;
        std::vector<vfx::index_file> files;
        std::vector<vfx::index_file> copies;
    } cases[] = {
        {"a patch file at the root", vfx::index_kind::patch, {{"loose", {}}}, {}},
        {"a patch folder at the root", vfx::index_kind::patch, {{"fresh\\x", {}}}, {}},
        {"a copy in a patch", vfx::index_kind::patch, {{"content\\x", {}}}, {{"content\\x", {}}}},
        {"a copy of nothing", vfx::index_kind::base, {{"content\\x", {}}}, {{"content\\y", {}}}},
        {"a name too long", vfx::index_kind::base, {{"content\\" + long_name, {}}}, {}},
        {"the same path twice", vfx::index_kind::base, {{"content\\x", {}}, {"content\\x", {}}}, {}},
        {"a file and a folder", vfx::index_kind::base, {{"content\\x", {}}, {"content\\x\\y", {}}}, {}},
        {"an empty name", vfx::index_kind::base, {{"content\\", {}}}, {}},
    };
    for (const auto& c : cases) {
        // Layout, folder set, image and error are made anew for each row, so a non-empty error can
        // only come from this call.
        vfx::index_layout layout;
        layout.files = c.files;
        layout.copies = c.copies;
        vfx::folder_set tree = {"", "content"};
        bytes image;
        std::string error;
        EXPECT_FALSE(vfx::build_index(layout, c.kind, tree, image, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

class folder_packing : public content_root {
protected:
    // Runs after the base class and `files` have been initialized, so both at() and the list can
    // be used here.
    folder_packing()
    {
        const std::string source = at("source/");
        for (const auto& [path, data] : files) {
            // Opening a file for writing does not create its folders, so the parents must exist
            // first.
            std::filesystem::create_directories(std::filesystem::path(source + path).parent_path());
            write_os_file(source + path, data);
        }
    }

    // Three map folders hold a file named "level" and Tuvo/shared holds none, which lets a test
    // tell levels from plain folders. The 300,000-byte file is larger than one packing block.
    const std::vector<std::pair<std::string, bytes>> files = {
        {"content/config.bin", text_bytes(5000, 1)},
        {"content/maps/Oska/000/level", text_bytes(300000, 2)},
        {"content/maps/Oska/000/sub/geometry", text_bytes(20000, 3)},
        {"content/maps/Tuvo/001/level", text_bytes(1000, 4)},
        {"content/maps/l02_yard/level", text_bytes(1000, 6)},
        {"content/maps/Tuvo/shared/textures", text_bytes(1000, 7)},
        {"content/noise.bin", bytes(3000, 0x5A)},
    };
};

TEST_F(folder_packing, every_file_of_a_tree_reads_back_by_its_content_path)
{
    ASSERT_TRUE(writer.write_folder(at("source"))) << writer.error();
    // The registry has to be reloaded after the write to see the new packages.
    vfs::package_registry& registry = reload();
    for (const auto& [path, data] : files) {
        // The source tree uses '/', while the registry is asked for names with '\\'.
        std::string name = path;
        std::replace(name.begin(), name.end(), '/', '\\');
        EXPECT_EQ(reader_bytes(vfs::ropen(name.c_str())), data) << name;
    }
    EXPECT_TRUE(registry.level_downloaded("Oska\\000"));
    EXPECT_TRUE(registry.level_downloaded("Tuvo\\001"));
    // A level of one folder, as "change_map" names one, is listed by its
    // description too; a folder without one is no level.
    EXPECT_TRUE(registry.level_downloaded("l02_yard"));
    EXPECT_FALSE(registry.level_listed("Tuvo\\shared"));
    EXPECT_FALSE(registry.level_downloaded("Oska"));
    // Text packs; the stored size says so.
    EXPECT_TRUE(registry.find("content\\maps\\Oska\\000\\level", false)->packed());
}

TEST_F(folder_packing, large_trees_are_split_into_several_packages)
{
    // The tree holds 331,000 bytes before packing, against a limit of 10,000. Reading each file
    // back shows that the split loses nothing.
    ASSERT_TRUE(writer.write_folder(at("source"), 10000)) << writer.error();
    vfs::package_registry& registry = reload();
    EXPECT_GT(registry.package_count(), 2u);
    for (const auto& [path, data] : files) {
        std::string name = path;
        std::replace(name.begin(), name.end(), '/', '\\');
        EXPECT_EQ(reader_bytes(vfs::ropen(name.c_str())), data) << name;
    }
}
