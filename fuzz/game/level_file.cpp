// Level files come from the content packages. The first input byte chooses
// what the rest is: 0, a "levl" spawn file, unpacked as the game reads it
// and loaded by a level into a fresh registry with the engine's classes (the
// level's "startup" record, then its spawn list), which is saved again; 1, a
// level description, whose occlusion stamp (chunk 11) is read; 2, an
// archive of additional records (parameters, then records back to back)
// spawned until its data ends.
#include <cstdint>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "entity_fuzz.h"
#include "game/level/clevel.h"
#include "game/saves/level_file.h"
#include "fuzz_target.h"

namespace {

void load_spawn_file(const uint8_t* data, size_t size, bool additional)
{
    entity_fuzz::session session;
    clevel level;
    {
        gtl::intrusive_ptr<vfs::ireader> file(new vfs::ireader(data, s32(size)));
        if (additional) {
            if (u_archive_ptr in = create_u_archive_stream(file))
                level.load_add_dynamic(*in, 0);
        } else {
            gtl::intrusive_ptr<vfs::ireader> body =
                level_file::data_of(level_file::levl_magic, file, nullptr, "fuzz");
            u_archive_ptr in = body ? create_u_archive_stream(body) : nullptr;
            level.load_dynamic_bin(in.get(), nullptr);
        }
    }
    session.registry.e_perform_deff_actions();
    gtl::intrusive_ptr<vfs::istorage> main(new vfs::istorage), add(new vfs::istorage);
    u_archive_ptr main_out = create_u_archive_stream(main, 0x10);
    u_archive_ptr add_out = create_u_archive_stream(add, 0x10);
    if (main_out && add_out)
        level.save_dynamic_bin(*main_out, *add_out);
}

} // namespace

FUZZ_TARGET(level_file)(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] != 1) {
        load_spawn_file(data + 1, size - 1, data[0] == 2);
    } else {
        vfs::ireader description(data + 1, s32(size - 1));
        (void)igame_level::occlusion_stamp_of(description);
    }
    return 0;
}
