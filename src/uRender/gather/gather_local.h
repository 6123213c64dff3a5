#pragma once
// The geometry the gathering's steps share (gather folder only): where a
// part's sphere lies, how large it is towards a point, the part's axes.

#include <cmath>

#include "core/math/frustum.h"
#include "uRender/gather/gather_context.h"
#include "uRender/models/model_base.h"

namespace gather_local {

// The sphere's centre carried by the insert context's axes and origin, or
// the centre itself for world-space parts.
inline _vec3<float> placed_centre(const gather_context::insert_context& c, const _vec3<float>& m)
{
    if (!c.xform)
        return m;
    return {c.origin.x + m.x * c.axis_x.x + m.y * c.axis_y.x + m.z * c.axis_z.x,
            c.origin.y + m.x * c.axis_x.y + m.y * c.axis_y.y + m.z * c.axis_z.y,
            c.origin.z + m.x * c.axis_x.z + m.y * c.axis_y.z + m.z * c.axis_z.z};
}

// |point - centre|^2 + 0.00001: never 0.
inline float distance_term(const _vec3<float>& centre, const _vector& point)
{
    const float dx = point.x - centre.x, dy = point.y - centre.y, dz = point.z - centre.z;
    return dx * dx + dy * dy + dz * dz + 0.00001f;
}

// The part's size on screen seen from `point`: vis_scale x r / distance term.
inline float size_weight(const gather_context::insert_context& c, const urender::model_base& model,
                         const _vector& point)
{
    const _sphere sphere = model.read_bounds().sphere;
    const _vec3<float> centre = placed_centre(c, sphere.c);
    return model.vis_scale * sphere.r / distance_term(centre, point);
}

inline u32 all_planes(const frustum& f) { return (1u << f.count) - 1; }

inline urender::model_base* base_of(const gtl::intrusive_ptr<urender::model>& model)
{
    return model ? model->dcast_model_base() : nullptr;
}

} // namespace gather_local
