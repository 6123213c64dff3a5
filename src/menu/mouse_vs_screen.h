#pragma once
// The ray under the menu cursor: what the in-level menus use to pick an
// object of the scene with the mouse.

#include "core/math/vector.h"

namespace intersection {

// The view a pick looks through: the camera's position, its unit view
// direction and up axis, the viewport in pixels (only its aspect is used),
// the vertical field of view in degrees and the near plane's distance.
struct screen_view {
    _vec3<float> position;
    _vec3<float> direction;
    _vec3<float> up;
    float width;
    float height;
    float fov;
    float near_plane;
};

// The ray through the cursor at `mouse` in the 1024 x 768 design space:
// `origin` on the near plane, `direction` of unit length. The right axis is
// up x direction (x right, y up, z forward).
void mouse_vs_screen(_vec3<float>& origin, _vec3<float>& direction, const _vec2<int>& mouse,
                     const screen_view& view);

} // namespace intersection
