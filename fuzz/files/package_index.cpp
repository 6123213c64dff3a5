// Arbitrary bytes as a package index: check_package, a base index and a
// patch over a small sound base must load or fail softly, and lookups and a
// walk over whatever loaded must stay inside the tables.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/fs/package_registry.h"
#include "formats/package_writer.h"
#include "fuzz_target.h"

namespace {

const std::vector<u8>& base_package_index()
{
    static const std::vector<u8> image = [] {
        vfx::index_layout layout;
        layout.packages = {{"content0", {"Oska\\000"}}};
        layout.files = {{"content\\a\\x", {0, 0, 10, 10}}, {"content\\b\\y", {0, 10, 10, 10}}};
        vfx::folder_set tree;
        std::vector<u8> out;
        std::string error;
        vfx::build_index(layout, vfx::index_kind::base, tree, out, error);
        return out;
    }();
    return image;
}

const char* const paths[] = {"content", "content\\a\\x", "content\\b\\y", "content\\a", "a\\b\\c", "", "\\"};

// Visits every entry reachable from `folder`, links included.
u32 walk_folder(vfs::package_registry& registry, u32 table, const vfs::package_registry::file& folder, u32 depth)
{
    if (depth > 64)
        return 0;
    u32 seen = 1;
    if (folder.follows_link())
        seen += walk_folder(registry, folder.link_table(), registry.entry(folder.link_table(), folder.link_index()),
                     depth + 1);
    const vfs::package_registry::children children = registry.children_of(table, folder);
    for (u32 i = 0; i < children.count; ++i)
        seen += children.first[i].is_folder() ? walk_folder(registry, table, children.first[i], depth + 1) : 1;
    return seen;
}

void look_up(vfs::package_registry& registry)
{
    for (const char* path : paths)
        registry.find(path, true);
    if (registry.root())
        walk_folder(registry, vfs::package_registry::base_table, *registry.root(), 0);
}

} // namespace

FUZZ_TARGET(package_index)(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // An exact-size copy, so any overrun lands outside an allocation.
    const std::vector<u8> image(data, data + size);
    vfs::check_package("content.vfx", image.data(), u32(image.size()));
    vfs::check_package("x.patch", image.data(), u32(image.size()));

    {
        vfs::package_registry registry;
        if (registry.load_index(vfs::package_registry::base_table, "", image.data(), u32(image.size())))
            look_up(registry);
    }
    vfs::package_registry patched;
    const std::vector<u8>& base = base_package_index();
    if (!patched.load_index(vfs::package_registry::base_table, "", base.data(), u32(base.size())))
        __builtin_trap();
    patched.load_index(1, "", image.data(), u32(image.size()));
    look_up(patched);
    return 0;
}
