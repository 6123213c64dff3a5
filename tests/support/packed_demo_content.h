#pragma once
// The demo content's tree written under a test's root and packed there, as
// the program is started on it.
//
// Writing the tree costs seconds of processor time in the sanitized build
// (its textures are compressed), and some forty engine suites start on it:
// the first process writes it once into a folder beside the library that
// holds the writer, keyed by that library's size and time, and every
// process copies that tree into its own root, where it may change it. A
// process run alone, or the first of a build, writes the tree itself.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "formats/content_writers.h"
#include "level/level_writer.h"
#include "formats/package_writer.h"

namespace support {

namespace demo_tree_cache {

// The folder of shared trees beside the file that holds the writer's code
// (in the build's own tree, not a folder of the machine's that another user
// could have made first), and the name its current build gives the shared
// tree; false when the writer's file cannot be told.
inline bool writer_key(std::string& slot, std::string& key)
{
    Dl_info info{};
    struct stat status {};
    if (!dladdr(reinterpret_cast<const void*>(&vfx::write_demo_content), &info) || !info.dli_fname ||
        stat(info.dli_fname, &status) != 0)
        return false;
    const std::filesystem::path file = std::filesystem::weakly_canonical(info.dli_fname);
    slot = (file.parent_path() / ("demo_tree_cache_" + file.filename().string())).string();
    key = std::to_string(status.st_size) + "_" + std::to_string(status.st_mtim.tv_sec) + "_" +
          std::to_string(status.st_mtim.tv_nsec) + "_" + std::to_string(status.st_ino);
    return true;
}

// Trees of earlier builds of the same writer go when a new one is in place;
// trees still being written (by other processes) stay.
inline void remove_other_trees(const std::filesystem::path& slot, const std::string& key)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(slot, error)) {
        const std::string name = entry.path().filename().string();
        if (name != key && name.rfind("writing_", 0) != 0)
            std::filesystem::remove_all(entry.path(), error);
    }
}

// The shared tree of this build, written now when no process has; empty
// when it can be neither found nor written.
inline std::filesystem::path shared_tree()
{
    std::string slot, key;
    if (!writer_key(slot, key))
        return {};
    const std::filesystem::path done = std::filesystem::path(slot) / key;
    std::error_code error;
    if (std::filesystem::is_directory(done / "tree", error))
        return done / "tree";
    std::filesystem::create_directories(slot, error);
    std::string pattern = slot + "/writing_XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    const std::filesystem::path writing(pattern);
    if (!vfx::write_demo_content((writing / "tree").string())) {
        std::filesystem::remove_all(writing, error);
        return {};
    }
    // Another process may have put its tree in place meanwhile: the same
    // bytes, so this one goes.
    if (std::rename(writing.c_str(), done.c_str()) != 0)
        std::filesystem::remove_all(writing, error);
    else
        remove_other_trees(slot, key);
    return std::filesystem::is_directory(done / "tree", error) ? done / "tree" : std::filesystem::path{};
}

} // namespace demo_tree_cache

// The demo content's tree in `tree`, as vfx::write_demo_content writes it:
// copied from the shared tree, or written there when that cannot be had.
inline bool write_demo_tree(const std::string& tree)
{
    const std::filesystem::path shared = demo_tree_cache::shared_tree();
    if (shared.empty())
        return vfx::write_demo_content(tree);
    std::error_code error;
    std::filesystem::copy(shared, tree, std::filesystem::copy_options::recursive, error);
    return !error;
}

inline bool write_packed_demo_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    return write_demo_tree(tree) && writer.write_folder(tree);
}

// The same with `extra` objects in the demo level after its own (a test's
// probes), and its player placed or left out: the level is written again
// over the plain one.
inline bool write_packed_demo_content_with(const std::string& root, const std::vector<vfx::entity_fields>& extra,
                                           vfx::demo_player player = vfx::demo_player::placed)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    return write_demo_tree(tree) && vfx::write_demo_level(tree, extra, player) && writer.write_folder(tree);
}

// A suite's own records joined to the end of the demo tree's config.bin
// (a run of chunks) under `root` + "tree", then the tree packed there.
inline bool pack_demo_tree_with_records(const std::string& root, const vfx::chunk_file& records)
{
    const std::string tree = root + "tree";
    std::ofstream config(tree + "/content/config.bin", std::ios::binary | std::ios::app);
    config.write(reinterpret_cast<const char*>(records.get().data()), std::streamsize(records.get().size()));
    config.close();
    vfx::package_writer writer(root);
    return config.good() && writer.write_folder(tree);
}

} // namespace support
