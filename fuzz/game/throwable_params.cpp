// A hand grenade kind's parameter record (the weapon, thrown-object and
// explosive parts, then the grenade's own keys) over arbitrary bytes,
// after its "version": at least one direction set is kept, every sector
// finds a set however few were read, the blast keeps its limits, and what
// was kept saves and loads back with as many sets and no failure. The
// three grenade kinds share this record.
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "core/math/matrix4.h"
#include "fuzz_check.h"
#include "game/throwables/grenades/dynamite_params.h"

namespace {

void holds(const dynamite_static_params& params)
{
    check(!params.explosion_dir_sets.empty());
    check(params.explosive.frags_num <= explosive_data::max_frags);
    check(params.explosive.flame_interval >= explosive_data::flame_interval_min);
    const _matrix identity = matrix4::identity();
    for (const auto& sector : dynamite_static_params::hit_sectors) {
        _vector point;
        (void)params.explosion_dir_set(sector.bound, identity, 0.1f, point);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    const u16 version = input.archive->r_u16(0, "version");
    dynamite_static_params first;
    first.load(*input.archive, version);
    holds(first);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { first.save(out); });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    dynamite_static_params second;
    second.load(*reread.archive, version);
    check(!reread.archive->failed());
    holds(second);
    check(second.explosion_dir_sets.size() == first.explosion_dir_sets.size());
    return 0;
}
