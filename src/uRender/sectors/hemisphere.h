#pragma once
// hemisphere: three fixed geodesic meshes of the upper hemisphere (Y up,
// every vertex at y >= 0), built from an icosahedron with its top vertex
// at (0, 1, 0) cut at the equator.
//
//   level 1: 26 unit vectors, 120 indices (the faces split once)
//   level 2: 91 unit vectors, 480 indices (level 1's edges split again);
//            the sky dome draws it
//   level 3: 196 vectors of length 0.5 (level 1's edges split in three and
//            a point inside each face), no indices
//
// Triangles are wound so that (b - a) x (c - a) points toward the centre.
// The tables are made on first use and never change; any thread.

#include "core/math/vector.h"
#include "core/types.h"

namespace hemisphere {

// The level's vertex count and table (pointer left as it is, count 0, for
// a level other than 1, 2 or 3).
u32 vertices(u32 level, const _vec3<float>*& out);
// The level's index count and table (levels 1 and 2 only; otherwise 0 and
// the pointer left as it is).
u32 indices(u32 level, const u16*& out);

} // namespace hemisphere
