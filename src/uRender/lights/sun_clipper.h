#pragma once
// sun_clipper: the clipped projection of boxes, for fitting the far sun
// cascade to what the camera really sees.
//
// The primary view's analysis hands it every receiver of the far range; the
// clipper holds the planes of that range (world space, normals out, as
// frustum), and clipped_aabb grows a bounds box, in the space of a matrix
// (the far cascade's), by the projection of the part of each box that lies
// inside the planes. A box wholly inside adds its 8 projected corners; a
// box crossing the planes adds the clipped ends of the segments between
// every two of its corners (edges and diagonals alike), which covers the
// part inside; a box outside adds nothing.
//
// A box in model space comes with its transform into the world: its corners
// are carried into world space before they are tested and clipped, since
// the planes are world planes.
//
// Plain values: build on one thread, then use from any; nothing allocates.

#include "core/math/frustum.h"
#include "core/math/matrix.h"

namespace urender {

struct sun_clipper : frustum {
    // `box` in world space; m maps world points to the bounds' space (w is
    // divided out). bounds is extended over all four components.
    void clipped_aabb(_aabb3& bounds, const _aabb3& box, const _matrix& m) const;
    // `box` in model space, placed by to_world.
    void clipped_aabb(_aabb3& bounds, const _aabb3& box, const _matrix& to_world, const _matrix& m) const;

private:
    void add_inside(_aabb3& bounds, const _vector (&corners)[8], const _matrix& m) const;
    void add_clipped(_aabb3& bounds, const _vector (&corners)[8], const _matrix& m) const;
};

} // namespace urender
