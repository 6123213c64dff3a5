// Arbitrary bytes as the saved state of a body's cameras: the shot
// effector's, then a camera's. The loads stay inside the bytes, the
// effector turns any direction (NaNs included) and the camera updates its
// angles and frame from whatever it read without trapping, and what they
// read saves again.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "game/player/ccamera_base.h"
#include "game/player/shot_effector.h"

namespace {

ccamera_base::static_params limited_class()
{
    ccamera_base::static_params p;
    p.lim_yaw = {-1, 1};
    p.lim_pitch = {-0.5f, 0.5f};
    p.lim_roll = {-0.1f, 0.1f};
    p.yaw_limited = p.pitch_limited = p.roll_limited = true;
    p.limit_factor = 2;
    return p;
}

void turn_camera(ccamera_base& camera)
{
    float pitch = 0.4f, yaw = -2, roll = 0, pending = 0.3f;
    camera.update_pitch(pitch, pending, 0, 0.25f);
    camera.update_yaw(yaw, pending, 1, 0.25f);
    camera.update_roll(roll, pending, 0, 0.25f);
    camera.update({pitch, yaw, roll}, {1, 2, 3}, {0.1f, 0.2f, 0.3f});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    ccamera_shot_effector effector;
    effector.load_active(*input.archive, 1);
    const _vec3<float> directions[] = {{0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 2, 3}};
    for (_vec3<float> d : directions)
        check(effector.process(0, d, 0));
    float pitch = 0, yaw = 0;
    effector.apply_delta_angles(&pitch, &yaw);
    effector.apply_last_angles(&pitch, &yaw);

    static const ccamera_base::static_params params = limited_class();
    ccamera_base camera{gtl::weak_ptr<uobject>()};
    camera.params = &params;
    camera.on_load_static_data();
    camera.load_active(*input.archive, 1);
    turn_camera(camera);
    check_saves([&](u_archive& out) {
        effector.save_active(out);
        camera.save_active(out);
    });
    return 0;
}
