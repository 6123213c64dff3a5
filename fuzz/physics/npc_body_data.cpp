// Arbitrary bytes as an NPC physics body's data: the first byte picks the
// reader (the static parameters with the movement record, the level
// placement, or the saved active data), the rest is the archive. Readers
// must stay inside the bytes, keep every value finite, leave a living body
// without a ragdoll, and save what they loaded.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "objects/base/base_npc.h"
#include "objects/motion/npc_physics.h"
#include "fuzz_target.h"

namespace {

void check_params(const npc_physics::static_params& params)
{
    check(std::isfinite(params.airr_ang_factor) && std::isfinite(params.airr_lin_factor) &&
          std::isfinite(params.hinger_factor1) && std::isfinite(params.fatal_impulse_factor) &&
          std::isfinite(params.shot_up_factor) && std::isfinite(params.after_death_velocity_factor) &&
          std::isfinite(params.jump_speed) && std::isfinite(params.mass));
    check_saves([&](u_archive& out) { params.save(out); });
}

} // namespace

FUZZ_TARGET(npc_body_data)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    const u_archive_ptr& in = input.archive;
    if (data[0] % 3 == 0) {
        npc_physics::static_params params;
        params.load(*in, 1);
        check_params(params);
    } else {
        // No physics world: no control is built and no ragdoll is made.
        gtl::intrusive_ptr<base_npc> npc(new base_npc);
        npc->health = 100;
        npc_physics& body = *npc->physics_body();
        if (data[0] % 3 == 1)
            body.load_dynamic(*in, 1);
        else
            body.load_active(*in, 1);
        check(npc->physics_shell == nullptr);
        check_saves([&](u_archive& out) {
            body.save_dynamic(out);
            body.save_active(out);
        });
    }
    check(in->unread() >= 0 && in->unread() <= in->lane().size());
    return 0;
}
