#pragma once
// sun_renderer: the sun's three shadow cascades, a member of crender.
//
// Cascade 0 (near) and cascade 1 (mid) are square orthographic maps around
// and ahead of the camera, r_sun_near_range and r_sun_mid_range metres in
// radius; cascade 2 (far) covers the rest of the view (the trapezoidal far
// cascade). All three share the sun depth atlas "$smd", 1024 texels each.
//
// What is here so far is the placement of cascades 0 and 1
// (sun_cascade_view): the light view, a size that depends only on the range
// and the field of view (rounded up to 1/32 m, so it does not change when
// the camera turns), the centre ahead of the camera, and the snapping of
// the world origin to a texel corner, so shadows do not shimmer as the
// camera moves. The far cascade's caster volume is dumb_convex_volume
// (sun_caster_volume.h) and the receivers' clipping sun_clipper
// (sun_clipper.h). Spawning the cascades' gathering and drawing them come
// with the sun shadow pass.
//
// Threads: main thread. The placement functions are pure and run anywhere.

#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/types.h"

namespace urender {

// Console variables of the sun shadows ("r_gi", which also makes cascade 1
// a reflective map, is the render targets', crt_server.h).
extern float r_sun_near_range;          // 1..20, 6
extern float r_sun_mid_range;           // 2..50, 16
extern float r_sun_ortho_offcenter;     // 0..3, 2: centre ahead, in radii
extern float r_sun_cop_initial_offs;    // 100..3000, 1000 (saved)
extern float r_sun_ortho_initial_offs;  // 100..3000, 750 (saved)
extern s32 r_sun_intracull;             // 0..1, 1

// What a near or mid cascade is placed from.
struct sun_view_input {
    // The sun light's direction of travel (any length) and position.
    _vec3<float> direction;
    _vec3<float> position;
    _vec3<float> camera_position;
    _vec3<float> camera_forward;
    // Vertical, in degrees.
    float fov_degrees;
    float aspect;
};

struct sun_cascade {
    // World to the cascade's clip space: x and y in [-1, 1], depth in
    // [0, 1].
    _matrix matrix;
    // The matrix's first five clip planes (no near plane: casters toward
    // the sun are kept).
    frustum planes;
};

// The light view: depth along the normalised direction d, the second axis
// the world's up made orthogonal to d (the world's z axis for a sun within
// about 8 degrees of vertical, where up would degenerate), the first axis
// their cross product; the origin is at `position`.
_matrix sun_light_view(const _vec3<float>& direction, const _vec3<float>& position);
// Half the side of a cascade of radius `range`: the diagonal of the view at
// that distance, rounded up to 1/32 m.
float sun_cascade_size(float fov_degrees, float aspect, float range);
// Cascade 0 or 1 of radius `range`.
sun_cascade sun_cascade_view(const sun_view_input& in, float range);

class sun_renderer {};

} // namespace urender
