#pragma once
// A particle library of its own for each test, loaded from bytes the
// particles writer made (plain or tagged).

#include <gtest/gtest.h>

#include "core/archive/u_archive.h"
#include "graphics/particle_writers.h"
#include "particles/particle_library.h"

namespace particle_test {

struct library_fixture : ::testing::Test {
    void load(const vfx::particles_file_record& file, bool tagged = false) { load_bytes(vfx::particles_file(file, tagged)); }
    void load_bytes(const vfx::bytes& data)
    {
        held = data;
        const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(held.data(), s32(held.size())));
        const u_archive_ptr in = create_u_archive_stream(reader);
        ASSERT_TRUE(in);
        library.load_file(*in);
    }
    // What save_file writes of the library.
    vfx::bytes saved(bool tagged = false) const
    {
        const u8 options = archive_def::inline_sections | (tagged ? archive_def::debug_info : 0);
        return vfx::archive_bytes(options, [&](u_archive& out) { library.save_file(out); });
    }

    vfx::bytes held;
    upapi::particle_library library;
};

// A file of `effects` effects, `modifs` modifiers and `systems` systems
// named "<kind>_<index>".
inline vfx::particles_file_record numbered_file(u32 effects, u32 modifs, u32 systems)
{
    vfx::particles_file_record file;
    for (u32 i = 0; i < effects; ++i)
        file.effects.push_back(vfx::particle_source_effect("effect_" + std::to_string(i), "noise"));
    for (u32 i = 0; i < modifs; ++i)
        file.modifs.push_back({"modif_" + std::to_string(i), {}, std::nullopt});
    for (u32 i = 0; i < systems; ++i)
        file.systems.push_back(vfx::particle_single_system("system_" + std::to_string(i)));
    return file;
}

} // namespace particle_test
