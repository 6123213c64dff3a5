// A sound index over a fuzzed package body: ropen and rbuffered of a file
// said to be packed, and of one said to be plain, must read or fail softly.
// The first four input bytes choose the unpacked size the index claims; the
// rest is the package file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "formats/package_writer.h"
#include "fuzz_target.h"

namespace {

// A folder of its own for one input, named by "@bundle/" and removed with
// the package in it when the input is done (libFuzzer may end the process
// without running exit handlers).
class content_folder {
public:
    content_folder()
    {
        std::strcpy(m_folder, "/tmp/vediroz_fuzz_packed_XXXXXX");
        if (!mkdtemp(m_folder))
            __builtin_trap();
        std::snprintf(m_package, sizeof m_package, "%s/content0", m_folder);
        vfs::set_bundle_folder(m_folder);
    }
    ~content_folder()
    {
        std::remove(m_package);
        std::remove(m_folder);
    }
    const char* package() const { return m_package; }

private:
    char m_folder[64];
    char m_package[80];
};

struct consumer {
    bool on_block(void*& block, unsigned long size)
    {
        if (size > vfs::block_size)
            __builtin_trap();
        // Touch every byte, so a block reaching outside its buffer shows.
        const u8* bytes = static_cast<const u8*>(block);
        for (unsigned long i = 0; i < size; ++i)
            sum += bytes[i];
        total += size;
        return true;
    }
    u64 sum = 0;
    u64 total = 0;
};

void read_both_ways(vfs::package_registry& registry, const char* name, u32 size)
{
    gtl::intrusive_ptr<vfs::ireader> whole = vfs::ropen_package(registry, name, false, nullptr);
    if (whole && u32(whole->size()) != size)
        __builtin_trap();
    consumer blocks;
    const bool complete = vfs::rbuffered_package(registry, name,
                                                 vfs::block_callback::bind<&consumer::on_block>(&blocks), false);
    if (blocks.total > size || (complete && blocks.total != size))
        __builtin_trap();
}

} // namespace

FUZZ_TARGET(packed_file)(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 20))
        return 0;
    u32 claimed;
    memcpy(&claimed, data, 4);
    claimed = claimed % (3 * vfs::block_size) + 1;
    const u32 body = u32(size - 4);

    const content_folder folder;
    std::FILE* file = std::fopen(folder.package(), "wb");
    if (!file)
        return 0;
    std::fwrite(data + 4, 1, body, file);
    std::fclose(file);

    vfx::index_layout layout;
    layout.packages = {{"content0", {}}};
    layout.files = {{"content\\packed", {0, 0, claimed, body}}, {"content\\plain", {0, 0, body, body}}};
    vfx::folder_set tree;
    std::vector<u8> index;
    std::string error;
    if (!vfx::build_index(layout, vfx::index_kind::base, tree, index, error))
        __builtin_trap();
    vfs::package_registry registry;
    if (!registry.load_index(vfs::package_registry::base_table, "@bundle/", index.data(), u32(index.size())))
        __builtin_trap();
    read_both_ways(registry, "content\\packed", claimed);
    read_both_ways(registry, "content\\plain", body);
    return 0;
}
