#pragma once
// Ray-cast shapes: copies of a physics shape's world pose and geometry that
// forms and elements keep so that they answer rays without the scene lock,
// and the ray test against one copy.
//
// raycast_shape reports through the delegate (when set) where the ray
// enters a shape and, unless the ray's query flags ask for the entry only
// (1, 2 or 4), where it leaves it; a ray starting inside reports only where
// it leaves (nothing when one-sided). Any thread: it touches only its
// arguments.

#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "physics/px/px.h"
#include "physics/world/ray_query.h"

class icform;
namespace vformat {
struct v_soft_vertex;
}

struct NX_RAYCAST_SHAPE {
    px::transform pose;
    px::geometry_holder geometry;
};
static_assert(sizeof(NX_RAYCAST_SHAPE) == 76 && alignof(NX_RAYCAST_SHAPE) == 4);

using rq_receiver = fastdelegate::FastDelegate<void(uspatial::rq_result&)>;

// Fills the result's distance, normal and barycentric coordinates for each
// reported hit; true when the ray hits the shape.
bool raycast_shape(const NX_RAYCAST_SHAPE& shape, const uspatial::ray_defs& ray, uspatial::rq_result& result,
                   const rq_receiver& receiver);

// A ray-cast copy of a shape as it stands now; the caller holds the scene
// lock.
NX_RAYCAST_SHAPE nx_raycast_copy(const px::shape& shape);

// A result for a hit on a soft-model vertex: its normal, its texture
// coordinates as the barycentric pair, the soft model's engine material.
void setup_r(const vformat::v_soft_vertex& vertex, icform* form, float distance, u16 material,
             uspatial::rq_result& result, u16 index);
