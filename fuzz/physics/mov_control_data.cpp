// Arbitrary bytes as a movement control's data: the first byte picks the
// reader (the static parameters with their force-field records, or the
// saved active data), the rest is the archive. Readers must stay inside
// the bytes, keep every value finite and the force-field list within its
// count, stage only what a control can hold, and save what they loaded.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "u_character/mov_control_nx.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

bool finite(const _vec3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void check_params(const mov_control::static_params& params)
{
    for (u32 i = 0; i < 3; ++i)
        check(finite(params.box_center[i]) && finite(params.box_size[i]));
    check(std::isfinite(params.crash_vel_min) && std::isfinite(params.crash_vel_max) &&
          std::isfinite(params.mass) && std::isfinite(params.air_control));
    for (const mov_control::static_params::ff_params& ff : params.force_fields)
        check(ff.flags <= 3 && std::isfinite(ff.radius) && finite(ff.offset));
    check_saves([&](u_archive& out) { params.save(out); });
}

} // namespace

FUZZ_TARGET(mov_control_data)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    archive_input input(data + 1, size - 1);
    if (!input.archive)
        return 0;
    const u_archive_ptr& in = input.archive;
    if (data[0] % 2 == 0) {
        mov_control::static_params params;
        params.load(*in, 1);
        check_params(params);
    } else {
        // No world: the staged data stays staged, and saves as it stands.
        gtl::intrusive_ptr<mov_control> control(mov_control::create(0, {}));
        control->load_active(*in, 1);
        check(control->cur_box() <= mov_control::box_third);
        check_saves([&](u_archive& out) { control->save_active(out); });
    }
    check(in->unread() >= 0 && in->unread() <= in->lane().size());
    return 0;
}
