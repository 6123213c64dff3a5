/*
 * Builds by hand the matrix that hangs the stroke model from one point down to another, and hands
 * both to the environment, whose answer it returns.
 */
#include "demo/demo_effects.h"

#include <cmath>

#include "uRender/effects/env_lightning.h"
#include "uRender/front/server.h"
#include "vEdiroz/game/environment.h"

namespace vfx {

bool strike_demo_lightning(const _vector& top, const _vector& lower, float seconds)
{
    if (!g_environment || !g_render)
        return false;
    const gtl::intrusive_ptr<urender::model> model = g_render->model_create(str_shared("demo\\stroke"), nullptr, 1);
    const float height = lightning_model_height(model.get());
    const _vector up = {top.x - lower.x, top.y - lower.y, top.z - lower.z, 0};
    const float length = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    // Both are divisors below; coinciding points give length 0 and stop here.
    if (!(height > 0) || !(length > 0))
        return false;
    // The bolt runs down its -y row; any axes across it.
    const _vector j = {up.x / height, up.y / height, up.z / height, 0};
    // A helper parallel to the bolt would make the cross product, and so n, zero: for up = (0, 25,
    // 0) the x axis is taken.
    const _vector helper = std::fabs(up.y) < 0.9f * length ? _vector{0, 1, 0, 0} : _vector{1, 0, 0, 0};
    _vector i = {helper.y * up.z - helper.z * up.y, helper.z * up.x - helper.x * up.z,
                 helper.x * up.y - helper.y * up.x, 0};
    const float n = std::sqrt(i.x * i.x + i.y * i.y + i.z * i.z);
    i = {i.x / n, i.y / n, i.z / n, 0};
    const _vector k = {(i.y * up.z - i.z * up.y) / length, (i.z * up.x - i.x * up.z) / length,
                       (i.x * up.y - i.y * up.x) / length, 0};
    // Only j is scaled: a model 10 high over a length of 25 gets a j of 2.5, its width unchanged.
    const _matrix xform = {i, j, k, {top.x, top.y, top.z, 1}};
    return g_environment->stroke_lightning(model, nullptr, xform, seconds);
}

} // namespace vfx
