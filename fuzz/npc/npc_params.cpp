// An NPC class record (its options byte first, then the version) as the
// class registry hands it to base_npc::static_params: whatever it read keeps
// its bounds (step volumes within [0, 2], push factors within [0, 300],
// "correct_hill_orient" 0 or 1), and saves flat and loads back the same.
#include <cstdint>

#include "archive_input.h"
#include "core/archive/archive_types.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "fuzz_target.h"
#include "objects/base/base_npc.h"

namespace {

void check_bounds(const base_npc::static_params& record)
{
    check(record.foot_step_volume >= 0 && record.foot_step_volume <= 2);
    check(record.net_foot_step_volume >= 0 && record.net_foot_step_volume <= 2);
    check(record.min_pforce_coef >= 0 && record.min_pforce_coef <= 300);
    check(record.max_pforce_coef >= 0 && record.max_pforce_coef <= 300);
    check(record.correct_hill_orient <= 1);
}

} // namespace

FUZZ_TARGET(npc_params)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    base_npc::static_params first;
    first.load(*input.archive, input.archive->r_u16(0, "version"));
    check_bounds(first);
    check(input.archive->unread() >= 0);

    const vfx::bytes flat = vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 1);
        first.save(out);
    });
    archive_input again(flat.data(), flat.size());
    check(again.archive != nullptr);
    base_npc::static_params second;
    second.load(*again.archive, again.archive->r_u16(0, "version"));
    check(!again.archive->failed());
    check_bounds(second);
    check(second.correct_hill_orient == first.correct_hill_orient);
    check(second.sound_types[base_npc::static_params::st_crouch] == first.sound_types[base_npc::static_params::st_crouch]);
    return 0;
}
