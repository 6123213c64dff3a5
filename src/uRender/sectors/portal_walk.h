#pragma once
// The frustum through a portal, for the portal walk (r_sector::traverse)
// and its tests. Plain functions on the caller's values; any thread.

#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

// The frustum from `eye` through the clipped portal polygon (its edges;
// a polygon of 7 points or more first becomes its bounding rectangle),
// closed by the far plane of `view_projection`. False for a degenerate
// polygon. The polygon is reordered (or replaced) in place.
bool create_from_portal(frustum& out, frustum_base::polygon& poly, const _vector& eye, const _matrix& view_projection);
// Replaces the polygon by the four corners of its bounding rectangle in its
// plane, so that a frustum through it has at most 4 edge planes.
void simplify_poly_aabb(frustum_base::polygon& poly, const _plane& plane);
