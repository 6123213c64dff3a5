// File lists over the package tree (patched and not) and over OS folders:
// the walk's order, the switches, patterns and filter, sorting and
// duplicates, and the limits of the level stack and the path buffers.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/fs/file_list.h"
#include "core/fs/package_fixture.h"
#include "support/temp_folder.h"

using namespace package_test;

namespace {

using names = std::vector<std::string>;

names names_of(const u_vector<vfs::file>& list)
{
    names out;
    for (const vfs::file& file : list)
        out.push_back(file.name.c_str());
    return out;
}

// Every result of an iterator, in walk order.
template <class Iterator>
names walk(Iterator& iterator)
{
    names out;
    vfs::iterator_file found;
    // Each name is copied out before the next call refills found.
    while (iterator.next(found))
        out.push_back(found.name);
    return out;
}

// The size is what a listing reports, so different sizes show which version of a path was met.
vfx::index_file entry(const char* path, u32 size) { return {path, {0, 0, size, size}}; }

// A registry built from index images alone: listings never read packages.
class package_tree : public ::testing::Test {
protected:
    void load_base(std::vector<vfx::index_file> files, std::vector<std::string> folders = {})
    {
        vfx::index_layout layout;
        layout.packages = {{"content0", {}}};
        layout.files = std::move(files);
        layout.folders = std::move(folders);
        load(0, layout, vfx::index_kind::base);
    }
    // Table 0 is the base, so patches use numbers from 1 up, a higher number being newer.
    void load_patch(u32 table, std::vector<vfx::index_file> files)
    {
        vfx::index_layout layout;
        layout.packages = {{"patch" + std::to_string(table), {}}};
        layout.files = std::move(files);
        load(table, layout, vfx::index_kind::patch);
    }

    vfs::package_registry registry;

private:
    void load(u32 table, const vfx::index_layout& layout, vfx::index_kind kind)
    {
        std::vector<u8> image;
        std::string error;
        ASSERT_TRUE(vfx::build_index(layout, kind, m_tree, image, error)) << error;
        // The image is gone when this function returns, so the registry must not refer to it
        // afterwards.
        ASSERT_TRUE(registry.load_index(table, "@bundle/", image.data(), u32(image.size())));
    }

    // Handed to each build_index call of a test, from the base on to its patches. The tests
    // therefore load the base first and then the patches by rising table number.
    vfx::folder_set m_tree;
};

// Spellings such as LEVEL and B.KEY show that package listings give lower-case names and that
// patterns match in either case.
const std::vector<vfx::index_file> base_files = {
    entry("content\\maps\\Oska\\000\\LEVEL", 10),
    entry("content\\maps\\Oska\\000\\level.geom", 11),
    entry("content\\maps\\Oska\\001\\level", 12),
    entry("content\\maps\\redux\\010\\level", 13),
    entry("content\\maps\\level", 14),
    entry("content\\dlc\\a.key", 20),
    entry("content\\dlc\\B.KEY", 21),
    entry("content\\dlc\\readme.txt", 22),
    entry("content\\dlc\\sub\\c.key", 23),
    entry("content\\config.bin", 30),
};

// ---- package walks ---------------------------------------------------------

TEST_F(package_tree, LevelsAreFoundBelowTheListedFolder)
{
    load_base(base_files);
    u_vector<vfs::file> levels;
    // The four switches ask for files, for folders, for names without their extension and for this
    // folder alone. Names are relative to the listed folder, so "*\\level" needs a folder in
    // front: content\maps\level is left out, and so is level.geom, which has more after the match.
    EXPECT_EQ(vfs::file_list(levels, "content\\maps\\", "*\\level", 1, 0, 1, 0, {}, &registry), 3u);
    EXPECT_EQ(names_of(levels), (names{"oska\\000\\level", "oska\\001\\level", "redux\\010\\level"}));
}

TEST_F(package_tree, FlatListingsIgnoreSubFolders)
{
    load_base(base_files);
    u_vector<vfs::file> keys;
    EXPECT_EQ(vfs::file_list(keys, "content\\dlc\\", "*.key", 1, 0, 1, 1, {}, &registry), 2u);
    EXPECT_EQ(names_of(keys), (names{"a", "b"}));
    EXPECT_EQ(keys[0].size, 20u);
    // Package entries carry no time or attributes, unlike files from the OS.
    EXPECT_EQ(keys[0].time, 0u);
    EXPECT_EQ(keys[0].attributes, 0u);

    u_vector<vfs::file> deep;
    // A comma separates patterns. The star also spans backslashes, so "*.key" finds sub\c.key.
    vfs::file_list(deep, "content\\dlc\\", "*.key,*.txt", 1, 0, 0, 0, {}, &registry);
    EXPECT_EQ(names_of(deep), (names{"a.key", "b.key", "readme.txt", "sub\\c.key"}));
}

TEST_F(package_tree, WalkIsDepthFirstInTreeOrder)
{
    load_base(base_files);
    // A null pattern lets everything through.
    vfs::file_list_iterator_package_impl iterator("content\\maps\\", nullptr, true, true, false, false);
    ASSERT_TRUE(iterator.init(&registry));
    // Children come in index order (the writer sorts them bytewise: "Oska",
    // "level", "redux"); a sub-folder's contents follow it at once.
    EXPECT_EQ(walk(iterator), (names{"oska\\", "oska\\000\\", "oska\\000\\level", "oska\\000\\level.geom",
                                     "oska\\001\\", "oska\\001\\level", "level", "redux\\", "redux\\010\\",
                                     "redux\\010\\level"}));

    vfs::file_list_iterator_package_impl folders("content\\", nullptr, false, true, false, false);
    ASSERT_TRUE(folders.init(&registry));
    vfs::iterator_file found;
    ASSERT_TRUE(folders.next(found));
    EXPECT_STREQ(found.name, "dlc\\");
    EXPECT_TRUE(found.is_folder());
    // The children are a.key, B.KEY, readme.txt and sub; what lies below sub is not counted.
    EXPECT_EQ(found.size, 4u) << "a folder's size is its number of children";
}

TEST_F(package_tree, PatchedFoldersAreListedOnce)
{
    load_base(base_files);
    // Table 1 replaces a.key and adds d.key, table 2 adds e.key and a new level folder.
    load_patch(1, {entry("content\\dlc\\a.key", 40), entry("content\\dlc\\d.key", 41)});
    load_patch(2, {entry("content\\dlc\\e.key", 42), entry("content\\maps\\new\\000\\level", 43)});

    // Walked directly, the folder's patch versions come first, the newest
    // first, then the base folder's own entries.
    vfs::file_list_iterator_package_impl iterator("content\\dlc\\", "*.key", true, true, true, true);
    ASSERT_TRUE(iterator.init(&registry));
    vfs::iterator_file found;
    names order;
    std::vector<u64> sizes;
    while (iterator.next(found)) {
        order.push_back(found.name);
        sizes.push_back(found.size);
    }
    // Table 2 gives e, table 1 gives a and d, and the base gives the rest. In the base b comes
    // before a, because the index is ordered by the original spelling and "B" sorts before "a".
    // The pattern holds for files only: sub is reported without matching it.
    EXPECT_EQ(order, (names{"e", "a", "d", "b", "a", "sub\\"}))
        << "no folder is reported as a sub-folder of itself";
    EXPECT_EQ(sizes[1], 40u) << "the patch's entry is met before the replaced one";
    EXPECT_EQ(sizes[4], 20u);

    u_vector<vfs::file> keys;
    // The walk above gave six results; without the folder and the second a, four are left.
    EXPECT_EQ(vfs::file_list(keys, "content\\dlc\\", "*.key", 1, 0, 1, 1, {}, &registry), 4u);
    EXPECT_EQ(names_of(keys), (names{"a", "b", "d", "e"}));

    u_vector<vfs::file> levels;
    vfs::file_list(levels, "content\\maps\\", "*\\level", 1, 0, 1, 0, {}, &registry);
    EXPECT_EQ(names_of(levels),
              (names{"new\\000\\level", "oska\\000\\level", "oska\\001\\level", "redux\\010\\level"}));
}

TEST_F(package_tree, FolderNewInAPatchIsListed)
{
    load_base(base_files);
    // The base has no such folder, so the listing must find it through the patch alone.
    load_patch(1, {entry("content\\extra\\x.bin", 50)});
    u_vector<vfs::file> list;
    EXPECT_EQ(vfs::file_list(list, "content\\extra\\", "*.bin", 1, 0, 0, 0, {}, &registry), 1u);
    EXPECT_EQ(names_of(list), (names{"x.bin"}));
}

TEST_F(package_tree, FiltersDecideLast)
{
    load_base(base_files);
    u_vector<vfs::file> none;
    // A filter that returns 0 drops the result.
    const auto reject = [](vfs::iterator_file&) { return 0; };
    // The plus turns the lambda into a plain function pointer.
    EXPECT_EQ(vfs::file_list(none, "content\\dlc\\", "*.key", 1, 0, 1, 1, +reject, &registry), 0u);
    EXPECT_TRUE(none.empty());

    // A filter sees the finished result and may change it.
    const auto shout = [](vfs::iterator_file& file) {
        // The name arrives in lower case and already without its extension, and it is changed in
        // place, so the list receives "A".
        for (char* c = file.name; *c; ++c)
            *c = char(*c >= 'a' && *c <= 'z' ? *c - 32 : *c);
        // B.KEY is the entry of size 21, so it is the one dropped.
        return int(file.size != 21);
    };
    u_vector<vfs::file> some;
    vfs::file_list(some, "content\\dlc\\", "*.key", 1, 0, 1, 1, +shout, &registry);
    EXPECT_EQ(names_of(some), (names{"A"}));
}

TEST_F(package_tree, ResultsAreSortedAndUnique)
{
    load_base(base_files);
    u_vector<vfs::file> list;
    list.emplace_back()->name = "b";
    list.emplace_back()->name = "zz";
    // The list is not emptied first: its old entries are sorted in with the new ones, and b, found
    // again, is kept once. The returned 3 is the size of the whole list, not the number added.
    EXPECT_EQ(vfs::file_list(list, "content\\dlc\\", "*.key", 1, 0, 1, 1, {}, &registry), 3u);
    EXPECT_EQ(names_of(list), (names{"a", "b", "zz"}));

    u_vector<vfs::file> everything;
    // The short form lists the files of the whole tree with their full paths.
    EXPECT_EQ(vfs::file_list(everything, &registry), 10u);
    EXPECT_EQ(everything[0].name, "content\\config.bin");
    EXPECT_EQ(everything[9].name, "content\\maps\\redux\\010\\level");
}

TEST_F(package_tree, MissingFoldersListNothing)
{
    u_vector<vfs::file> list;
    EXPECT_EQ(vfs::file_list(list, "content\\maps\\", "*", 1, 1, 0, 0, {}, &registry), 0u) << "an empty registry";
    load_base(base_files);
    // A missing folder, a file used as a folder, forward slashes and a capital C all fail:
    // although patterns ignore case, the folder to list has to be spelled exactly.
    for (const char* folder : {"content\\nothing\\", "content\\config.bin\\", "content/maps/", "Content\\maps\\"}) {
        vfs::file_list_iterator_package_impl iterator(folder, nullptr, true, true, false, false);
        EXPECT_FALSE(iterator.init(&registry)) << folder;
        vfs::iterator_file found;
        // After a failed init, next must still be callable and give nothing.
        EXPECT_FALSE(iterator.next(found)) << folder;
    }
}

TEST_F(package_tree, DeepTreesStopAtSixteenLevels)
{
    std::string path = "content";
    // This makes 18 folders below content, so deep.bin lies beyond the sixteen levels the walk can
    // hold. The file in d0 must still be found, and the cut must be logged.
    for (int i = 0; i < 18; ++i)
        path += "\\d" + std::to_string(i);
    load_base({entry((path + "\\deep.bin").c_str(), 1), entry("content\\d0\\shallow.bin", 2)});
    log_capture log;
    u_vector<vfs::file> list;
    EXPECT_EQ(vfs::file_list(list, "content\\", "*.bin", 1, 0, 0, 0, {}, &registry), 1u);
    EXPECT_EQ(names_of(list), (names{"d0\\shallow.bin"}));
    EXPECT_TRUE(log.has_error("levels below"));
}

// The default registry is the one made from the content root.
using default_registry = content_root;

TEST_F(default_registry, ListingsUseTheContentRoot)
{
    ASSERT_TRUE(writer.write_base({{"content0",
                                    {},
                                    {{"content\\dlc\\pack.key", {'k'}, false},
                                     {"content\\dlc\\other.key", {'k'}, false}}}}))
        << writer.error();
    u_vector<vfs::file> keys;
    // No registry is passed here. The names come back sorted although pack.key was packed first.
    EXPECT_EQ(vfs::file_list(keys, "content\\dlc\\", "*.key", 1, 0, 1, 0, {}), 2u);
    EXPECT_EQ(names_of(keys), (names{"other", "pack"}));
}

// ---- OS walks ----------------------------------------------------------------

class os_tree : public ::testing::Test {
protected:
    // A test may point "@bundle/" into the tree; the next test in the
    // process finds it where it was.
    ~os_tree() override { vfs::set_bundle_folder(saved_bundle.c_str()); }

    void file(const std::string& path, const char* text = "x")
    {
        size_t slash = 0;
        // mkdir makes one level at a time, so the parents are made from the front. It fails for a
        // folder that is already there, and ignoring that lets several files share one.
        while ((slash = path.find('/', slash + 1)) != std::string::npos)
            mkdir((root + path.substr(0, slash)).c_str(), 0700);
        write_os_file(root + path, bytes(text, text + strlen(text)));
    }

    support::temp_folder folder;
    // Has to follow folder, whose path it reads while the fixture is built.
    const std::string root = folder.path();
    // Taken while the fixture is built, thus before a test body can change the setting.
    const std::string saved_bundle = vfs::bundle_folder();
};

TEST_F(os_tree, ListsFilesAndFoldersAsSpelled)
{
    file("a.key");
    file("B.Key");
    file("sub/c.key", "three");
    file("sub/deep/level");
    file(".hidden/x.key");
    file(".dot.key");

    u_vector<vfs::file> flat;
    // On the OS side the pattern respects case, so B.Key does not match "*.key". The last switch
    // leaves out sub/c.key.
    EXPECT_EQ(vfs::file_list_os(flat, root.c_str(), "*.key", 1, 0, 1, 1, {}), 1u);
    EXPECT_EQ(names_of(flat), (names{"a"})) << "names keep their case; hidden files are left out";

    u_vector<vfs::file> deep;
    vfs::file_list_os(deep, root.c_str(), nullptr, 1, 1, 0, 0, {});
    // Capitals sort before small letters, so B.Key comes first. Folders end in '/' and stand
    // before their contents, and a hidden folder is left out with all it holds.
    EXPECT_EQ(names_of(deep), (names{"B.Key", "a.key", "sub/", "sub/c.key", "sub/deep/", "sub/deep/level"}));
    // Entry 3 is sub/c.key, which holds the five letters of "three"; entry 2 is its folder.
    EXPECT_EQ(deep[3].size, 5u);
    EXPECT_NE(deep[3].time, 0u);
    EXPECT_EQ(deep[2].attributes, vfs::attribute_folder);

    u_vector<vfs::file> levels;
    // Patterns for OS folders separate with '/', where package patterns use a backslash.
    vfs::file_list_os(levels, (root + "sub").c_str(), "*/level", 1, 0, 0, 0, {});
    EXPECT_EQ(names_of(levels), (names{"deep/level"})) << "a folder given without its '/'";
}

TEST_F(os_tree, BundlePathsAndMissingFolders)
{
    file("content/dlc/pack.key");
    vfs::set_bundle_folder(root.c_str());
    u_vector<vfs::file> keys;
    // The "@bundle/" prefix is replaced by the folder set above, so the listing reads the test's
    // own tree.
    EXPECT_EQ(vfs::file_list_os(keys, "@bundle/content/dlc/", "*.key", 1, 0, 1, 1, {}), 1u);
    EXPECT_EQ(names_of(keys), (names{"pack"}));

    u_vector<vfs::file> none;
    // A folder that does not exist gives an empty list, like one missing from the packages.
    EXPECT_EQ(vfs::file_list_os(none, (root + "absent/").c_str(), "*", 1, 1, 0, 0, {}), 0u);
}

TEST_F(os_tree, DeepFoldersStopAtSixteenLevels)
{
    std::string path;
    for (int i = 0; i < 18; ++i) {
        path += "d";
        path += std::to_string(i);
        path += "/";
    }
    // Creates all 18 nested folders on the way. The shape matches the package test, so both walks
    // are held to the same depth and the same message.
    file(path + "deep.bin");
    file("d0/shallow.bin");
    log_capture log;
    u_vector<vfs::file> list;
    EXPECT_EQ(vfs::file_list_os(list, root.c_str(), "*.bin", 1, 0, 0, 0, {}), 1u);
    EXPECT_EQ(names_of(list), (names{"d0/shallow.bin"}));
    EXPECT_TRUE(log.has_error("levels below"));
}

} // namespace
