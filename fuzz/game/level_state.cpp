// The level's own records in level data and saved games. The first byte
// picks the reader (low two bits): the "startup" record of a spawn file,
// the stand-alone parameter record, the input state, or the saved
// long-lived effects; the rest is the archive. Readers must stay inside
// the bytes and keep their lists within what the data holds; what the
// parameters' own save writes must load again. An environment of two
// presets ("day" and "night\dark") reads the environment's record at the
// head of the "startup" record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/package_registry.h"
#include "core/fs/storage.h"
#include "level/environment_writers.h"
#include "game/world/environment/environment.h"
#include "formats/package_writer.h"
#include "entity_fuzz.h"
#include "fuzz_check.h"
#include "game/level/level_params.h"
#include "game/level/level_particles.h"
#include "saved_again.h"
#include "fuzz_target.h"

namespace {

void check_saved_again(const level_params& params)
{
    saved_again([&](u_archive& out) { params.save(out); },
                [&](const u_archive_ptr& in) {
                    level_params again;
                    again.load(*in);
                    check(again.items.size() == params.items.size());
                    check(std::strcmp(again.color_cube.c_str(), params.color_cube.c_str()) == 0);
                });
}

// The two presets, packed into a temporary content root, and the
// environment that reads them.
void mount_environment()
{
    static char folder[] = "/tmp/fuzz_level_state_XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    vfx::content_package package;
    package.name = "content0";
    package.files = {
        {"content\\environments\\day.bin", vfx::environment_preset_file(vfx::demo_evening_preset()), false},
        {"content\\environments\\night\\dark.bin", vfx::environment_preset_file(vfx::demo_night_preset()), false},
    };
    vfx::package_writer writer(folder);
    if (!writer.write_base({package}))
        std::abort();
    vfs::set_bundle_folder(folder);
    vfs::registry();
    static cenvironment environment;
    environment.load();
    g_environment = &environment;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

} // namespace

FUZZ_INITIALIZE(level_state)(int*, char***)
{
    mount_environment();
    return 0;
}

FUZZ_TARGET(level_state)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const u8 control = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    entity_fuzz::session session;
    // Every input starts from the first preset shown whole.
    static const str_shared day("day");
    g_environment->set_desc(day, 0, true, serializable_callback());
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    // Each stored link or binding takes at least two bytes.
    const u32 most = u32(bytes.size() / 2);
    switch (control & 3) {
    case 0: {
        level_params params;
        params.load_startup(*in);
        check(params.items.size() <= most);
        break;
    }
    case 1: {
        level_params params;
        params.load(*in);
        check(params.items.size() <= most);
        check_saved_again(params);
        break;
    }
    case 2: {
        int state = 0;
        u_vector<int> bindings;
        load_input_state(*in, 30, state, bindings);
        check(bindings.size() <= most);
        break;
    }
    case 3: {
        level_particles particles;
        particles.load_long_particles(*in);
        break;
    }
    }
    return 0;
}
