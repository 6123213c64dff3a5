#include <cmath>

#include "uRender/front/crender.h"
#include "uRender/models/model_base.h"

namespace urender {

namespace {

// The model box turned by the transform's unit axes and moved by its
// translation: the turned minimum corner, extended along each turned edge
// on the side its sign points to. The transform is stored transposed, so
// axis r of the model is column r of the three stored rows.
_aabb3 placed_box(const _aabb3& box, const matrix_43T& m)
{
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    float start[3] = {m.m[0][3], m.m[1][3], m.m[2][3]};
    float low[3] = {0, 0, 0};
    float high[3] = {0, 0, 0};
    for (u32 axis = 0; axis < 3; ++axis) {
        const float ax = m.m[0][axis], ay = m.m[1][axis], az = m.m[2][axis];
        const float length = std::sqrt(ax * ax + ay * ay + az * az);
        const float unit = length > 0 ? 1 / length : 0;
        const float dir[3] = {ax * unit, ay * unit, az * unit};
        for (u32 out = 0; out < 3; ++out) {
            start[out] += lo[axis] * dir[out];
            const float edge = (hi[axis] - lo[axis]) * dir[out];
            (edge < 0 ? low : high)[out] += edge;
        }
    }
    return {{start[0] + low[0], start[1] + low[1], start[2] + low[2], 0},
            {start[0] + high[0], start[1] + high[1], start[2] + high[2], 0}};
}

} // namespace

void crender::rsg_gen_volume_desc(u_vector<_aabb3>& out, const r_item_list& items, bool no_reserve)
{
    if (!no_reserve && out.capacity() < items.size())
        out.reserve(items.size());
    for (const r_item_std& item : items) {
        if (item.processed)
            continue;
        const _aabb3 local = item.model->read_bounds().box;
        const _aabb3 box = item.xform ? placed_box(local, *item.xform) : local;
        if (!grown(out.push_back(box), "sun caster boxes"))
            return;
    }
}

} // namespace urender
