// The bullet server's parameter record ("bullet_manager") over arbitrary
// bytes, tagged or plain (the archive's options byte says which): every
// float it keeps is finite, the whine sounds are at most the list's items,
// and what it kept saves and loads back without a failure.
#include <cmath>
#include <cstdint>

#include "archive_input.h"
#include "formats/content_writers.h"
#include "fuzz_check.h"
#include "game/throwables/bullets/bullet_server.h"
#include "fuzz_target.h"

namespace {

void holds(const bullet_server& server)
{
    const float fields[] = {server.gravity_const, server.cancel_on_death,      server.tracer_radius,
                            server.min_offset,    server.collision_energy_min, server.collision_energy_max};
    for (float value : fields)
        check(std::isfinite(value));
}

} // namespace

FUZZ_TARGET(bullet_params)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    bullet_server first;
    first.load(*input.archive);
    holds(first);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { first.save(out); });
    archive_input reread(again.data(), again.size());
    check(reread.archive != nullptr);
    bullet_server second;
    second.load(*reread.archive);
    check(!reread.archive->failed());
    holds(second);
    check(second.whine_count() == first.whine_count());
    return 0;
}
