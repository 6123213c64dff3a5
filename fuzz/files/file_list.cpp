// Arbitrary bytes as a base index, and as a patch over a small sound base:
// file lists over whatever loaded must stay inside the tables, the level
// stack and the path buffers, and end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/fs/file_list.h"
#include "formats/package_writer.h"
#include "fuzz_target.h"

namespace {

const std::vector<u8>& base_index()
{
    static const std::vector<u8> image = [] {
        vfx::index_layout layout;
        layout.packages = {{"content0", {}}};
        layout.files = {{"content\\maps\\a\\level", {0, 0, 10, 10}},
                        {"content\\dlc\\x.key", {0, 10, 10, 10}},
                        {"content\\dlc\\sub\\y.key", {0, 20, 10, 10}}};
        vfx::folder_set tree;
        std::vector<u8> out;
        std::string error;
        vfx::build_index(layout, vfx::index_kind::base, tree, out, error);
        return out;
    }();
    return image;
}

void list_everything(vfs::package_registry& registry)
{
    static const char* const folders[] = {"", "content\\", "content\\maps\\", "content\\dlc\\", "content"};
    for (const char* folder : folders)
        for (int flat = 0; flat < 2; ++flat) {
            u_vector<vfs::file> out;
            vfs::file_list(out, folder, "*\\level,*.key,*", 1, 1, 1, flat, {}, &registry);
        }
    u_vector<vfs::file> all;
    vfs::file_list(all, &registry);
}

} // namespace

FUZZ_TARGET(file_list)(const uint8_t* data, size_t size)
{
    {
        vfs::package_registry registry;
        if (registry.load_index(0, "@bundle/", data, u32(size)))
            list_everything(registry);
    }
    {
        vfs::package_registry registry;
        const std::vector<u8>& base = base_index();
        if (registry.load_index(0, "@bundle/", base.data(), u32(base.size()))) {
            registry.load_index(1, "@bundle/", data, u32(size));
            list_everything(registry);
        }
    }
    return 0;
}
