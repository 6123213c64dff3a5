// Arbitrary bytes as the saved state of a body's camera shot effector: the
// load stays inside the bytes, the effector turns any direction (NaNs
// included) without trapping, and what it read saves again.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "game/player/shot_effector.h"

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
    check_saves([&](u_archive& out) { effector.save_active(out); });
    return 0;
}
