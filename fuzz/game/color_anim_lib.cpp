// Arbitrary bytes as the colour-animation library file: every animation
// read keeps its keys sorted within 0..length, and evaluates at hostile
// times to finite colours wherever its keys are finite.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "archive_input.h"
#include "fuzz_check.h"
#include "game/player/ccoloranim_library.h"
#include "fuzz_target.h"

namespace {

constexpr float hostile_anim_times[] = {0, -1, 0.5f, 999.99f, 1e9f, -1e9f, 1e30f,
                                   std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN()};

bool finite(const _vec4<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

} // namespace

FUZZ_TARGET(color_anim_lib)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    ccoloranim_library library;
    library.load(*input.archive);
    for (u32 i = 0; i < library.count(); ++i) {
        const coloranim& animation = *library[i];
        bool keys_finite = true;
        for (u32 k = 0; k < animation.keys.size(); ++k) {
            check(animation.keys[k].time >= 0 && u32(animation.keys[k].time) <= animation.length);
            check(k == 0 || animation.keys[k - 1].time <= animation.keys[k].time);
            keys_finite = keys_finite && finite(animation.keys[k].value);
        }
        for (float t : hostile_anim_times) {
            const _vec4<float> c = coloranim_calculate(t, animation.length, animation.keys.begin(),
                                                       animation.keys.end(), animation.smooth_type);
            // Blends of finite keys stay finite (Hermite tangents of huge
            // values may overflow).
            if (keys_finite && animation.smooth_type != coloranim::interp_cubic)
                check(finite(c));
        }
        if (!animation.keys.empty())
            check(animation.find_key(animation.keys[0].time) != animation.keys.end());
    }
    return 0;
}
