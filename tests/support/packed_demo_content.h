#pragma once
// The demo content's tree written under a test's root and packed there, as
// the program is started on it.

#include <fstream>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "level/level_writer.h"
#include "formats/package_writer.h"

namespace support {

inline bool write_packed_demo_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    return vfx::write_demo_content(tree) && writer.write_folder(tree);
}

// The same with `extra` objects in the demo level after its own (a test's
// probes), and its player placed or left out: the level is written again
// over the plain one.
inline bool write_packed_demo_content_with(const std::string& root, const std::vector<vfx::entity_fields>& extra,
                                           vfx::demo_player player = vfx::demo_player::placed)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    return vfx::write_demo_content(tree) && vfx::write_demo_level(tree, extra, player) && writer.write_folder(tree);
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
