// The level's object chunks come from saved games. The input is the u32
// size of the dynamic part, the dynamic part ("sub_chunk_dynamic" chunks of
// full and skip records), then the active part ("sub_chunk_active" chunks);
// a size beyond the input takes all of it. Both parts are loaded into a
// fresh registry with the engine's classes against a small patch base, as
// a saved game is, and the objects made are saved again.
#include <cstdint>
#include <cstring>

#include "entity_fuzz.h"
#include "game/level/clevel.h"
#include "game/level/level_patcher.h"
#include "game_data/save_chunk_writer.h"
#include "fuzz_target.h"

namespace {

void fill_patch_base()
{
    if (patcher.patched() != 0)
        return;
    for (const vfx::sample_patch_entry& entry : vfx::sample_patch_base())
        patcher.initialize(entry.key, entry.dynamic.data(), u32(entry.dynamic.size()), entry.active.data(),
                           u32(entry.active.size()));
}

} // namespace

FUZZ_TARGET(save_chunks)(const uint8_t* data, size_t size)
{
    fill_patch_base();
    entity_fuzz::session session;
    u32 dynamic_size = 0;
    if (size >= sizeof(dynamic_size))
        std::memcpy(&dynamic_size, data, sizeof(dynamic_size));
    const size_t rest = size >= sizeof(dynamic_size) ? size - sizeof(dynamic_size) : 0;
    const u8* dynamic = data + (size - rest);
    if (dynamic_size > rest)
        dynamic_size = u32(rest);
    clevel level;
    gtl::intrusive_ptr<vfs::ireader> dynamic_part(new vfs::ireader(dynamic, s32(dynamic_size)));
    level.load_spawns_bin_dynamic(nullptr, *dynamic_part);
    session.registry.e_perform_deff_actions();
    gtl::intrusive_ptr<vfs::ireader> active_part(new vfs::ireader(dynamic + dynamic_size, s32(rest - dynamic_size)));
    level.load_spawns_bin_active(*active_part, entities_core::list_version);
    u_vector<task_result> results;
    level.save_spawns_active_bin(nullptr, results);
    return 0;
}
