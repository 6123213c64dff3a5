// Arbitrary bytes as the game material library ("materials.bin"), plain or
// tagged as the first byte (the archive's options) says. The library must
// stay inside the bytes and stay consistent: material i has id i, every
// name of the map answers a material of that name, the pair table and the
// collections are sized to the materials. What it writes loads back to the
// same counts.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/world/materials/game_material_manager.h"
#include "fuzz_target.h"

namespace {

using game_material::manager;

void check_consistent(const manager& library)
{
    const u16 count = library.material_count(false);
    check(library.pairs().material_count() == count);
    for (u16 id = 0; id < count; ++id) {
        const game_material::material* record = library.record(id);
        check(record && record->id == id);
        const u16 found = library.material_index(record->name);
        check(found < count && library.record(found)->name == record->name);
        check(library.pair(id, u16(count - 1 - id)) != nullptr);
    }
    check(library.record(count) == nullptr && library.pair(0, count) == nullptr);
    for (u32 c = 0; c < library.steps().size(); ++c)
        check(library.steps()[c].descs.size() == count || library.steps()[c].descs.size() == 0);
    for (u32 c = 0; c < library.bullets().size(); ++c)
        check(library.bullets()[c].descs.size() == count || library.bullets()[c].descs.size() == 0);
}

u32 named_collections(const manager& library)
{
    u32 named = 0;
    for (u32 c = 0; c < library.melees().size(); ++c)
        named += library.melees()[c].name.size() != 0;
    return named;
}

} // namespace

FUZZ_TARGET(game_materials)(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    manager library;
    (void)library.load_internal(*input.archive);
    check_consistent(library);

    const vfx::bytes written =
        vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) { library.save_internal(out); });
    archive_input again_input(written.data(), written.size());
    check(again_input.archive != nullptr);
    manager again;
    (void)again.load_internal(*again_input.archive);
    check_consistent(again);
    check(again.material_count(false) == library.material_count(true));
    check(named_collections(again) == named_collections(library));
    return 0;
}
