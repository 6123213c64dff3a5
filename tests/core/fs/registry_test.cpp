/*
 * Tests the package registry, which finds content paths in a base index and its patches and picks
 * the package that holds each file. Tests on content_root write packages and indexes to disk with
 * writer, then call reload() for the registry behind the vfs:: functions or load() for one of
 * their own; the others build an index image in memory and pass it to load_index. Table 0 is the
 * base and table n + 1 the patch with digit n, and the base has to load first because patches
 * merge into its folders. A lookup with copy selection depends on the previous one, so the order
 * of find calls matters.
 */
#include "package_fixture.h"

#include <cstring>

#include "core/fs/compression.h"
#include "core/u_core.h"

using namespace package_test;
using vfx::content_file;
using vfx::content_package;

namespace {

// The last member is the packed flag, so these files are stored as they are. strlen leaves out the
// terminating zero: "config" becomes 6 bytes, which the file_size check relies on.
content_file text_file(const char* path, const char* text)
{
    return {path, bytes(text, text + strlen(text)), false};
}

// Reads through the registry that reload() put in place, so packages or patches written after the
// last reload() are not seen.
std::string read_text(const char* name)
{
    const bytes content = reader_bytes(vfs::ropen(name));
    return std::string(content.begin(), content.end());
}

// An index image from an explicit layout; the folders of its tree go to
// `tree`.
bytes index_image(const vfx::index_layout& layout, vfx::index_kind kind, vfx::folder_set& tree)
{
    // For a base index the builder fills tree with the folders it creates. For a patch, tree tells
    // the builder which folders exist already and are to be merged into; folders absent from it
    // are written as new ones.
    bytes image;
    std::string error;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed build is
    // recorded here and the caller goes on with whatever image holds.
    EXPECT_TRUE(vfx::build_index(layout, kind, tree, image, error)) << error;
    return image;
}

// memcpy allows unaligned offsets, such as 38 for the level count. The value is stored in the byte
// order of the host, and offset + 4 must not exceed the image size.
void put_u32(bytes& image, size_t offset, u32 value) { memcpy(&image[offset], &value, 4); }

} // namespace

// ---- lookups ------------------------------------------------------------------------

using registry_lookup = content_root;

TEST_F(registry_lookup, names_are_separated_by_backslashes_and_compared_exactly)
{
    ASSERT_TRUE(writer.write_base({{"content0",
                                    {},
                                    {text_file("content\\maps\\Oska\\000\\level", "level"),
                                     text_file("content\\config.bin", "config")}}}))
        << writer.error();
    reload();
    // A path matches name by name, with case and separator exact. The trailing backslash after
    // "level" fails for the same reason as "config.bin\more": something is asked for below an
    // entry that is a file.
    const struct {
        const char* path;
        bool found;
    } cases[] = {
        {"content\\maps\\Oska\\000\\level", true},
        {"content\\maps\\Oska\\000", true},  // folders are found too
        {"content", true},
        {"content/maps/Oska/000/level", false},
        {"content\\maps/Oska\\000\\level", false},
        {"content\\maps\\oska\\000\\level", false},
        {"Content\\config.bin", false},
        {"content\\config.bin\\more", false},  // a file where a folder is needed
        {"content\\maps\\Oska\\000\\level\\", false},
        {"content\\missing", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vfs::exists(c.path), c.found) << c.path;
    EXPECT_EQ(vfs::file_size("content\\config.bin"), 6u);
    // A folder and a missing path both report size 0, so the size cannot show whether a path
    // exists; exists() does that.
    EXPECT_EQ(vfs::file_size("content\\maps"), 0u);
    EXPECT_EQ(vfs::file_size("content\\none"), 0u);
}

TEST_F(registry_lookup, without_content_index_the_registry_is_empty)
{
    // Capturing has to start before reload(), since the error about the missing index is logged
    // while the registry loads.
    log_capture log;
    vfs::package_registry& registry = reload();
    // The registry object is there even when loading found nothing, so callers can query it and
    // get "not found"; loaded() is what tells the two states apart.
    EXPECT_TRUE(vfs::registry_exists());
    EXPECT_FALSE(registry.loaded());
    EXPECT_EQ(registry.root(), nullptr);
    EXPECT_FALSE(vfs::exists("content"));
    EXPECT_FALSE(vfs::ropen("content\\config.bin"));
    EXPECT_TRUE(log.has_error("content.vfx"));
}

TEST_F(registry_lookup, a_patch_without_base_index_is_not_read)
{
    ASSERT_TRUE(writer.write_base({{"content0", {}, {text_file("content\\a\\x", "base")}}}));
    ASSERT_TRUE(writer.write_patch(0, {"patch0", {}, {text_file("content\\a\\y", "patch")}}));
    // The base is removed only after the patch is written, because the writer builds a patch
    // against the folders of the base it wrote before.
    ASSERT_EQ(std::remove(at("content.vfx").c_str()), 0);
    EXPECT_FALSE(load()->loaded());
    // Table 1 belongs to the patch with digit 0. Its file is still on disk, so a size of 0 shows
    // that loading stopped at the missing base.
    EXPECT_EQ(load()->table_size(1), 0u);
}

TEST_F(registry_lookup, an_index_without_entries_leaves_the_tree_empty_and_reads_no_patch)
{
    // A header alone: 36 bytes with version 1 in the first byte and the package, entry and copy
    // counts at 24, 28 and 32 left at 0. It counts as not loaded, since without a root entry there
    // is no tree.
    bytes header(36, 0);
    header[0] = 1;
    write_os_file(at("content.vfx"), header);
    vfx::index_layout layout;
    layout.packages = {{"patch0", {}}};
    layout.files = {{"content\\x", {0, 0, 1, 1}}};
    // Names "content" as an existing folder, so the patch is a well-formed one that would merge
    // into it. Its absence from table 1 then comes from the empty base and not from a fault in the
    // patch.
    vfx::folder_set tree = {"", "content"};
    write_os_file(at("patch.vfx0"), index_image(layout, vfx::index_kind::patch, tree));
    auto registry = load();
    EXPECT_FALSE(registry->loaded());
    EXPECT_EQ(registry->table_size(1), 0u);
    EXPECT_EQ(registry->package_count(), 0u);
    EXPECT_EQ(registry->find("content\\x", false), nullptr);
}

// ---- patches ---------------------------------------------------------------------

using registry_patches = content_root;

// Digits 2 and 5 leave gaps on purpose: loading must go on past digits that have no patch file.
// For a path held by several tables the highest digit wins, and paths a patch does not mention
// keep their older entry.
TEST_F(registry_patches, newer_patches_replace_and_add_files)
{
    ASSERT_TRUE(writer.write_base({{"content0",
                                    {},
                                    {text_file("content\\a\\x", "base x"), text_file("content\\a\\y", "base y"),
                                     text_file("content\\b\\z", "base z")}}}));
    ASSERT_TRUE(writer.write_patch(2, {"patch2", {}, {text_file("content\\a\\x", "patch 2 x"),
                                                      text_file("content\\a\\w", "patch 2 w")}}))
        << writer.error();
    reload();
    EXPECT_EQ(read_text("content\\a\\x"), "patch 2 x");
    EXPECT_EQ(read_text("content\\a\\w"), "patch 2 w");
    EXPECT_EQ(read_text("content\\a\\y"), "base y");
    EXPECT_EQ(read_text("content\\b\\z"), "base z");

    ASSERT_TRUE(writer.write_patch(5, {"patch5", {}, {text_file("content\\a\\x", "patch 5 x")}}));
    // The registry loaded earlier knows nothing of patch 5, so it has to be loaded anew before the
    // reads below.
    vfs::package_registry& registry = reload();
    EXPECT_EQ(read_text("content\\a\\x"), "patch 5 x");
    EXPECT_EQ(read_text("content\\a\\w"), "patch 2 w");
    EXPECT_EQ(read_text("content\\a\\y"), "base y");

    // A start value that no table here has, so the first check fails if find() does not store the
    // table number.
    u32 table = 99;
    ASSERT_NE(registry.find("content\\a\\x", false, &table), nullptr);
    EXPECT_EQ(table, 6u);  // the patch with digit 5
    ASSERT_NE(registry.find("content\\a\\w", false, &table), nullptr);
    // "w" was last written by patch 2, hence table 2 + 1 = 3, even though patch 5 also merged into
    // its folder.
    EXPECT_EQ(table, 3u);
    ASSERT_NE(registry.find("content\\a\\y", false, &table), nullptr);
    EXPECT_EQ(table, 0u);
    // One package from the base and one from each of the two patches; packages of replaced files
    // stay registered.
    EXPECT_EQ(registry.package_count(), 3u);
}

// Patch 1 creates "new", which the base lacks, and patch 3 adds to it. The lookup must join both:
// "p" comes from 3, "q" from 1 and "r" from 3, and the same has to hold one level down in "deep".
TEST_F(registry_patches, a_folder_new_in_one_patch_is_merged_by_a_later_one)
{
    ASSERT_TRUE(writer.write_base({{"content0", {}, {text_file("content\\a\\x", "base x")}}}));
    ASSERT_TRUE(writer.write_patch(1, {"patch1", {}, {text_file("content\\new\\p", "1 p"),
                                                      text_file("content\\new\\q", "1 q"),
                                                      text_file("content\\new\\deep\\d", "1 d")}}));
    ASSERT_TRUE(writer.write_patch(3, {"patch3", {}, {text_file("content\\new\\p", "3 p"),
                                                      text_file("content\\new\\r", "3 r"),
                                                      text_file("content\\new\\deep\\e", "3 e")}}))
        << writer.error();
    vfs::package_registry& registry = reload();
    EXPECT_EQ(read_text("content\\new\\p"), "3 p");
    EXPECT_EQ(read_text("content\\new\\q"), "1 q");
    EXPECT_EQ(read_text("content\\new\\r"), "3 r");
    EXPECT_EQ(read_text("content\\new\\deep\\d"), "1 d");
    EXPECT_EQ(read_text("content\\new\\deep\\e"), "3 e");
    EXPECT_EQ(read_text("content\\a\\x"), "base x");

    // Before patch 3 merged into it, patch 1's new folder led nowhere.
    u32 table = 0;
    const vfs::package_registry::file* folder = registry.find("content\\new", false, &table);
    ASSERT_NE(folder, nullptr);
    // The entry found is still the one in patch 1's table, 1 + 1 = 2. Its link leads on to patch
    // 3's table, 3 + 1 = 4, which is how "r" and the newer "p" are reached.
    EXPECT_EQ(table, 2u);
    EXPECT_TRUE(folder->follows_link());
    EXPECT_EQ(folder->link_table(), 4u);
}

// The files of one folder looked up together are the entries each path
// finds alone, and read together they are the bytes each reads alone:
// through patches that replace, add and merge folders, for names missing,
// repeated or holding a separator, and for packed files read in one block.
TEST_F(registry_patches, files_of_one_folder_found_and_read_together_are_those_found_and_read_alone)
{
    ASSERT_TRUE(writer.write_base({{"content0",
                                    {},
                                    {text_file("content\\a\\x", "base x"), text_file("content\\a\\y", "base y"),
                                     text_file("content\\a\\sub\\y", "base sub y"),
                                     {"content\\m\\one", text_bytes(70000, 1), true},
                                     {"content\\m\\two", text_bytes(300, 2), true},
                                     text_file("content\\m\\three", "plain three")}}}));
    ASSERT_TRUE(writer.write_patch(1, {"patch1", {}, {text_file("content\\new\\p", "1 p"),
                                                      text_file("content\\new\\q", "1 q")}}));
    ASSERT_TRUE(writer.write_patch(2, {"patch2", {}, {text_file("content\\a\\x", "patch 2 x"),
                                                      text_file("content\\a\\w", "patch 2 w")}}));
    ASSERT_TRUE(writer.write_patch(3, {"patch3", {}, {text_file("content\\new\\p", "3 p"),
                                                      text_file("content\\new\\r", "3 r")}}))
        << writer.error();
    vfs::package_registry& registry = reload();
    // The first row mixes a replaced, an added and an untouched file with a missing name, a
    // repeat, a path into a subfolder, a folder and an empty name. Results are matched by
    // position, so a repeated name must fill both of its slots.
    const struct {
        const char* folder;
        std::vector<const char*> names;
    } cases[] = {
        {"content\\a", {"x", "w", "y", "missing", "x", "sub\\y", "sub", ""}},
        {"content\\new", {"q", "p", "r", "s"}},  // a folder continued by a newer patch
        {"content\\m", {"two", "one", "three", "one"}},
        {"content\\none", {"x"}},
        {"content\\a\\x", {"x"}},  // a file where the folder is named
    };
    for (const auto& c : cases) {
        const u32 count = u32(c.names.size());
        std::vector<const vfs::package_registry::file*> found(count);
        // Both calls write count results into arrays that the caller provides, one slot for each
        // name and in the order of the names, whatever order the files have in their package.
        registry.find_files(c.folder, c.names.data(), count, found.data());
        std::vector<vfs::raw_file> together(count);
        vfs::ropen_raw_files(c.folder, c.names.data(), count, together.data());
        for (u32 i = 0; i < count; ++i) {
            const std::string path = std::string(c.folder) + "\\" + c.names[i];
            // This index has no copies, so the last read position that copy selection keeps cannot
            // make the two lookups differ. The pointers are compared, so both must give the very
            // same entry or both null.
            EXPECT_EQ(found[i], registry.find(path.c_str(), true)) << path;
            const vfs::raw_file alone = vfs::ropen_raw(path.c_str());
            EXPECT_EQ(reader_bytes(together[i].reader), reader_bytes(alone.reader)) << path;
            // A raw read does not unpack: the reader holds the stored bytes, and unpacked_size
            // says how large the buffer for unpacking has to be.
            EXPECT_EQ(together[i].unpacked_size, alone.unpacked_size) << path;
        }
    }
    // The packed files of one package read together unpack to their bytes.
    const char* packed[] = {"one", "two"};
    vfs::raw_file read[2];
    vfs::ropen_raw_files("content\\m", packed, 2, read);
    for (u32 i = 0; i < 2; ++i) {
        ASSERT_TRUE(read[i].reader) << packed[i];
        // text_bytes gives the same bytes for the same size and second argument, so (70000, 1) and
        // (300, 2) repeat what was written for "one" and "two".
        const bytes expected = text_bytes(i == 0 ? 70000 : 300, i + 1);
        ASSERT_EQ(read[i].unpacked_size, expected.size()) << packed[i];
        bytes unpacked(expected.size());
        // The result is compared with the packed size, not with the 70000 or 300 unpacked bytes,
        // so the stream must use up exactly the bytes the reader holds. A reader reaching into its
        // neighbour in a shared block would show here.
        EXPECT_EQ(compression::decompress::lz4_stream(read[i].reader->data(), unpacked.data(),
                                                      u32(read[i].reader->size()), u32(unpacked.size())),
                  u32(read[i].reader->size()));
        EXPECT_EQ(unpacked, expected) << packed[i];
    }
}

TEST_F(registry_patches, a_merge_into_a_missing_folder_hides_only_that_folder)
{
    ASSERT_TRUE(writer.write_base({{"content0", {}, {text_file("content\\a\\x", "base x")}}}));
    auto registry = load();
    // A patch built for a tree that also had "content\ghost".
    vfx::folder_set tree = writer.folders();
    // With "ghost" in the tree the builder writes the folder as one to merge into, not as a new
    // one, and the base has no such folder to take it.
    tree.insert("content\\ghost");
    vfx::index_layout layout;
    layout.packages = {{"patch0", {}}};
    layout.files = {{"content\\ghost\\g", {0, 0, 1, 1}}, {"content\\a\\n", {0, 1, 1, 1}}};
    const bytes patch = index_image(layout, vfx::index_kind::patch, tree);
    log_capture log;
    // Loading still succeeds: the failed merge is logged and costs "ghost" alone, while "n" from
    // the same patch is added and "x" from the base stays.
    EXPECT_TRUE(registry->load_index(1, "@bundle/", patch.data(), u32(patch.size())));
    EXPECT_TRUE(log.has_error("content\\ghost"));
    EXPECT_EQ(registry->find("content\\ghost\\g", false), nullptr);
    EXPECT_NE(registry->find("content\\a\\n", false), nullptr);
    EXPECT_NE(registry->find("content\\a\\x", false), nullptr);
}

TEST_F(registry_patches, a_patch_whose_package_was_dropped_names_no_package)
{
    vfx::index_layout base;
    // 127 packages use up the limit, so the patch's single package is the one that finds no room.
    for (u32 i = 0; i < 127; ++i)
        base.packages.push_back({"content" + std::to_string(i), {}});
    base.files = {{"content\\a\\x", {0, 0, 1, 1}}};
    vfx::folder_set tree;
    // Has to be built before the patch image: this call fills tree with "content\a", which makes
    // the patch merge into that folder instead of creating it anew.
    const bytes base_image = index_image(base, vfx::index_kind::base, tree);
    vfx::index_layout patch;
    patch.packages = {{"patch0", {}}};
    patch.files = {{"content\\a\\y", {0, 0, 1, 1}}};
    const bytes patch_image = index_image(patch, vfx::index_kind::patch, tree);

    vfs::package_registry registry;
    ASSERT_TRUE(registry.load_index(0, "@bundle/", base_image.data(), u32(base_image.size())));
    log_capture log;
    ASSERT_TRUE(registry.load_index(1, "@bundle/", patch_image.data(), u32(patch_image.size())));
    EXPECT_TRUE(log.has_error("more than 127 packages"));
    const vfs::package_registry::file* added = registry.find("content\\a\\y", false);
    // The entry itself stays in the tree, so a lookup can succeed while opening fails. Code that
    // takes a package from an entry must expect get_package() to return null.
    ASSERT_NE(added, nullptr);
    // Not the base's last package, which holds other files.
    EXPECT_EQ(registry.get_package(added->package), nullptr);
    EXPECT_FALSE(vfs::ropen_package(registry, "content\\a\\y", false, nullptr));
}

// ---- copies ------------------------------------------------------------------------

TEST(registry_copies, the_copy_nearest_to_the_last_read_is_chosen)
{
    vfx::index_layout layout;
    layout.packages = {{"content0", {}}, {"content1", {}}};
    layout.files = {
        {"content\\f", {0, 0, 10, 10}},
        {"content\\before_500", {0, 400, 90, 90}},  // ends at 490
        {"content\\before_tie", {0, 250, 50, 50}},  // ends at 300: 200 from both 100 and 500
        {"content\\other", {1, 0, 10, 10}},
    };
    layout.copies = {{"content\\f", {0, 100, 10, 10}}, {"content\\f", {0, 500, 10, 10}}};
    vfx::folder_set tree;
    const bytes image = index_image(layout, vfx::index_kind::base, tree);
    vfs::package_registry registry;
    ASSERT_TRUE(registry.load_index(0, "", image.data(), u32(image.size())));

    const struct {
        const char* previous;
        u32 chosen_offset;
    } cases[] = {
        {"content\\before_500", 500},
        {"content\\before_tie", 500},  // ties go to the first in the chain: the newest copy
        {"content\\other", 0},         // no copy in that package: the file entry itself
        {"content\\f", 0},             // after the entry at 0 (ending at 10) the entry again
    };
    // The cases share one registry, and each first find sets the position that the second is
    // judged by. In the last case the first lookup chooses offset 0 and ends at 10, so the second
    // finds 0 at distance 10 and 100 at distance 90.
    for (const auto& c : cases) {
        ASSERT_NE(registry.find(c.previous, true), nullptr);
        const vfs::package_registry::file* chosen = registry.find("content\\f", true);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->offset(), c.chosen_offset) << "after " << c.previous;
    }
    // Without copy selection: the entry, and the state stays.
    ASSERT_NE(registry.find("content\\before_500", true), nullptr);
    // If this lookup moved the position to 10, the end of the entry it returns, the next one would
    // choose offset 0 and not 500.
    EXPECT_EQ(registry.find("content\\f", false)->offset(), 0u);
    EXPECT_EQ(registry.find("content\\f", true)->offset(), 500u);
}

TEST_F(registry_lookup, copies_written_by_the_writer_read_the_same_bytes)
{
    const bytes data = text_bytes(300000);
    // The second list names a file and the package that gets another copy of it: one in content1,
    // and one more in content0 besides the file's own entry.
    ASSERT_TRUE(writer.write_base(
        {{"content0", {}, {{"content\\f", data, true}, {"content\\g", text_bytes(1000, 2), false}}},
         {"content1", {}, {{"content\\h", text_bytes(10, 3), false}}}},
        {{"content\\f", 1}, {"content\\f", 0}}))
        << writer.error();
    vfs::package_registry& registry = reload();
    EXPECT_EQ(registry.table_size(vfs::package_registry::copy_table), 2u);
    // After "h" in content1 the copy there is read; after "g" the copy behind it.
    ASSERT_TRUE(vfs::ropen("content\\h"));
    // Without copy selection the answer is the file's own entry in content0, although the last
    // read was in content1; asking this way also leaves that read in force for the next line.
    EXPECT_EQ(registry.find("content\\f", false)->package, 0u);
    EXPECT_EQ(reader_bytes(vfs::ropen("content\\f")), data);
    ASSERT_TRUE(vfs::ropen("content\\g"));
    EXPECT_EQ(reader_bytes(vfs::ropen("content\\f")), data);
}

// ---- packages ----------------------------------------------------------------------

TEST(registry_packages, a_128th_package_record_is_dropped)
{
    // Indexes run from 0 to 127, so the last record that fits is 126. The image still loads, and a
    // file of the dropped package fails only when it is opened.
    vfx::index_layout layout;
    for (u32 i = 0; i < 128; ++i)
        layout.packages.push_back({"content" + std::to_string(i), {"level" + std::to_string(i)}});
    layout.files = {{"content\\in_126", {126, 0, 1, 1}}, {"content\\in_127", {127, 0, 1, 1}}};
    vfx::folder_set tree;
    const bytes image = index_image(layout, vfx::index_kind::base, tree);
    vfs::package_registry registry;
    log_capture log;
    ASSERT_TRUE(registry.load_index(0, "@bundle/", image.data(), u32(image.size())));
    EXPECT_EQ(registry.package_count(), 127u);
    EXPECT_STREQ(registry.get_package(126)->name.c_str(), "content126");
    EXPECT_STREQ(registry.get_package(126)->path.c_str(), "@bundle/content126");
    EXPECT_EQ(registry.get_package(126)->chunk, 126u);
    EXPECT_EQ(registry.get_package(127), nullptr);
    EXPECT_TRUE(log.has_error("more than 127 packages"));
    // Clears the message about the limit so that the next check sees what opening the file logs.
    log.clear();
    EXPECT_FALSE(vfs::ropen_package(registry, "content\\in_127", false, nullptr));
    EXPECT_TRUE(log.has_error("does not exist"));
}

using registry_downloads = content_root;

TEST_F(registry_downloads, levels_and_downloadable_content_are_present_when_their_package_opens)
{
    ASSERT_TRUE(writer.write_base({{"content0", {"Oska\\000"}, {text_file("content\\a", "a")}},
                                   {"content1", {"dlc_1\\000", "Tuvo\\001"}, {text_file("content\\b", "b")}},
                                   {"content2", {"dlc_2"}, {text_file("content\\c", "c")}}}));
    const bytes dlc_package = read_os_file(at("content2"));
    {
        // Kept in a block so that this registry is gone before content2 is deleted below.
        auto registry = load();
        EXPECT_TRUE(registry->level_downloaded("Oska\\000"));
        EXPECT_TRUE(registry->level_downloaded("Tuvo\\001"));
        EXPECT_TRUE(registry->dlc_downloaded());
    }
    ASSERT_EQ(std::remove(at("content2").c_str()), 0);
    auto registry = load();
    // Given a value other than 0 before each failing query, so that the reset to 0 by
    // level_downloaded() can be seen.
    core.download_progress = 55;
    EXPECT_FALSE(registry->level_downloaded("dlc_2"));
    EXPECT_EQ(core.download_progress, 0u);
    core.download_progress = 55;
    EXPECT_FALSE(registry->level_downloaded("Oska"));  // names match exactly
    EXPECT_EQ(core.download_progress, 0u);
    EXPECT_TRUE(registry->level_downloaded("Oska\\000"));
    // content1 with "dlc_1\000" is present, but content2 is not: one missing downloadable package
    // is enough for false.
    EXPECT_FALSE(registry->dlc_downloaded());

    // Once every downloadable package was there, the answer stays.
    write_os_file(at("content2"), dlc_package);
    // The same registry finds the package once its file is back, so a failed query is not
    // remembered.
    EXPECT_TRUE(registry->level_downloaded("dlc_2"));
    EXPECT_TRUE(registry->dlc_downloaded());
    // Closed before the file is deleted, since an open handle could keep the package usable
    // without its name on disk. Afterwards dlc_downloaded() keeps its earlier true, while
    // level_downloaded() looks again and fails.
    registry->get_package(2)->handle.close();
    ASSERT_EQ(std::remove(at("content2").c_str()), 0);
    EXPECT_TRUE(registry->dlc_downloaded());
    EXPECT_FALSE(registry->level_downloaded("dlc_2"));
}

TEST_F(registry_downloads, waiting_for_a_present_package_returns_at_once)
{
    ASSERT_TRUE(writer.write_base({{"content0", {}, {text_file("content\\a", "a")}}}));
    auto registry = load();
    // wait_downloaded() is called with the registry lock held. With the package file present it
    // must open the handle without counting an attempt.
    threading::scoped_lock<threading::mutex> guard(vfs::lock());
    registry->get_package(0)->wait_downloaded();
    EXPECT_TRUE(registry->get_package(0)->handle.is_open());
    EXPECT_EQ(registry->get_package(0)->attempts, 0u);
}

// ---- checking indexes ----------------------------------------------------------------

TEST(registry_check, check_package_reports_the_header_value_of_a_sound_index)
{
    vfx::index_layout layout;
    layout.header_value = 0xC0FFEE;
    layout.packages = {{"content0", {"Oska\\000"}}};
    layout.files = {{"content\\a", {0, 0, 1, 1}}};
    vfx::folder_set tree;
    const bytes image = index_image(layout, vfx::index_kind::base, tree);
    // Accepted are the extension ".vfx" and extensions that begin with ".patc", both in any case.
    // For other names the result is 0 though the image is sound, so 0 means "not an index" as well
    // as "damaged".
    const struct {
        const char* name;
        u32 expected;
    } cases[] = {
        {"content.vfx", 0xC0FFEE}, {"CONTENT.VFX", 0xC0FFEE}, {"x.patch3", 0xC0FFEE},
        {"x.PATCH", 0xC0FFEE},     {"x.patc", 0xC0FFEE},      {"patch.vfx0", 0},
        {"content.bin", 0},        {"content", 0},            {"x.pat", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vfs::check_package(c.name, image.data(), u32(image.size())), c.expected) << c.name;
    EXPECT_EQ(vfs::package_version(), 1u);

    // The first byte is the version: 2 is refused even with the rest intact. An image one byte
    // short is refused too.
    bytes version_2 = image;
    version_2[0] = 2;
    EXPECT_EQ(vfs::check_package("content.vfx", version_2.data(), u32(version_2.size())), 0u);
    EXPECT_EQ(vfs::check_package("content.vfx", image.data(), u32(image.size() - 1)), 0u);
}

TEST_F(registry_lookup, check_package_reads_the_file_when_given_no_data)
{
    ASSERT_TRUE(writer.write_base({{"content0", {}, {text_file("content\\a", "a")}}}));
    // With null data the name is used to read the index, found by its bare name in the content
    // folder or by a full path. A file that cannot be read gives 0, like a damaged one.
    EXPECT_EQ(vfs::check_package("content.vfx", nullptr, 0), 1u);
    EXPECT_EQ(vfs::check_package(at("content.vfx").c_str(), nullptr, 0), 1u);
    EXPECT_EQ(vfs::check_package("missing.vfx", nullptr, 0), 0u);
}

// ---- damaged indexes -------------------------------------------------------------------

class registry_damage : public ::testing::Test {
protected:
    // One package "p" without levels: the header is 36 bytes and the package
    // record 10, so the root entry starts at 46.
    static constexpr size_t root_entry = 46;

    registry_damage()
    {
        vfx::index_layout layout;
        layout.packages = {{"p", {}}};
        layout.files = {{"content\\a\\x", {0, 0, 5, 5}}, {"content\\a\\y", {0, 5, 5, 5}}, {"content\\b", {0, 10, 5, 5}}};
        layout.copies = {{"content\\b", {0, 15, 5, 5}}};
        vfx::folder_set tree;
        image = index_image(layout, vfx::index_kind::base, tree);
    }

    // Uses a new registry for each call, so nothing from an earlier image can make a damaged one
    // look loaded.
    bool loads(const bytes& data)
    {
        vfs::package_registry registry;
        const bool loaded = registry.load_index(0, "@bundle/", data.data(), u32(data.size()));
        // A damaged base index leaves nothing behind.
        EXPECT_EQ(loaded, registry.loaded());
        if (!loaded) {
            EXPECT_EQ(registry.package_count(), 0u);
        }
        return loaded;
    }

    bytes image;
};

TEST_F(registry_damage, every_truncation_fails_cleanly)
{
    // The whole image has to load first; otherwise the failures below would prove nothing about
    // the cut.
    ASSERT_TRUE(loads(image));
    log_capture log;
    for (size_t length = 0; length < image.size(); ++length) {
        EXPECT_FALSE(loads(bytes(image.begin(), image.begin() + length))) << length;
        EXPECT_EQ(vfs::check_package("content.vfx", image.data(), u32(length)), 0u);
    }
    EXPECT_TRUE(log.has_error("damaged index"));
}

TEST_F(registry_damage, counts_indexes_and_names_that_do_not_fit_fail)
{
    // The offsets hold for the fixture's image alone: a longer package name or an added level
    // would move them. whole_word replaces four bytes, otherwise one byte changes and its
    // neighbours keep their values.
    const struct {
        const char* what;
        size_t offset;
        u32 value;
        bool whole_word;
    } cases[] = {
        {"package count beyond the data", 24, 0x10000000, true},
        {"entry count beyond the data", 28, 0xFFFFFFFF, true},
        {"copy count beyond the data", 32, 1000, true},
        {"level count beyond the data", 38, 0x7FFFFFFF, true},
        {"root is a file", root_entry, 0, false},
        {"first child beyond the table", root_entry + 4, 1000, true},
        {"root is its own child", root_entry + 4, 0, true},
        {"children run past the table", root_entry + 2, 200, false},
        {"name length 0", root_entry + 20, 0, false},
    };
    log_capture log;
    for (const auto& c : cases) {
        bytes damaged = image;
        if (c.whole_word)
            put_u32(damaged, c.offset, c.value);
        else
            damaged[c.offset] = u8(c.value);
        EXPECT_FALSE(loads(damaged)) << c.what;
    }
    EXPECT_TRUE(log.has_error("damaged index"));
}

TEST_F(registry_damage, a_copy_of_a_folder_fails)
{
    bytes damaged = image;
    // The image ends with its single copy record, whose last word is the index of the entry it
    // copies. Entry 0 is the root, a folder, and 1000 lies beyond the table.
    put_u32(damaged, damaged.size() - 4, 0);  // the copy's target: the root
    EXPECT_FALSE(loads(damaged));
    put_u32(damaged, damaged.size() - 4, 1000);
    EXPECT_FALSE(loads(damaged));
}

TEST_F(registry_damage, any_single_damaged_byte_loads_or_fails_without_harm)
{
    for (size_t at = 0; at < image.size(); ++at)
        for (u8 flip : {u8(0x01), u8(0x80), u8(0xFF)}) {
            bytes damaged = image;
            damaged[at] ^= flip;
            vfs::package_registry registry;
            if (registry.load_index(0, "@bundle/", damaged.data(), u32(damaged.size()))) {
                registry.find("content\\a\\x", true);
                registry.find("content\\b", true);
            }
        }
}
