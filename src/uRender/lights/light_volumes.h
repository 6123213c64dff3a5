#pragma once
// The closed meshes that light volumes are drawn with, in unit size: a light
// draws its type's mesh through its box transform (rlight::xform). Every
// vertex lies on the shape's surface and every triangle (a, b, c) is wound
// so that (b - a) x (c - a) points out of the volume.
//
//   sphere       radius 1, an icosahedron with poles on y, each face cut in
//                three rows: 92 vertices, 180 triangles
//   sphere part  the part of the ball of radius 0.5 seen from its centre
//                through the 90-degree square window around +z, closed at
//                the centre: 82 vertices, 160 triangles
//   cone         apex at the origin, rim of radius 0.5 at z = 1 (16
//                vertices from +x counter-clockwise), base centre last:
//                18 vertices, 32 triangles
//   half sphere  radius 1, z >= 0, four octahedron faces cut in five rows,
//                closed at the origin: 62 vertices, 120 triangles
//   box          corners at +-0.5: 8 vertices, 12 triangles
//
// Threads: built once on first use (any thread), read-only afterwards.

#include "core/math/vector.h"
#include "core/types.h"

namespace urender {

enum class light_volume_kind : u8 { sphere, sphere_part, cone, half_sphere, box };

struct light_volume {
    const _vec3<float>* vertices;
    u32 vertex_count;
    // Three 16-bit indices a triangle.
    const u16* indices;
    u32 triangle_count;
};

const light_volume& light_volume_of(light_volume_kind kind);
// The mesh a light type is drawn with; false for type 0, which draws none.
bool light_volume_of_type(u32 type, light_volume_kind& kind);

} // namespace urender
