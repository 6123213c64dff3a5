/*
 * Turns a cursor position into a picking ray by placing the cursor on the plane one unit ahead of
 * the camera and adding its offsets along the right and up axes.
 */
#include "menu/mouse_vs_screen.h"

#include <cmath>
#include <numbers>

namespace {

_vec3<float> cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

_vec3<float> along(const _vec3<float>& from, const _vec3<float>& axis, float amount)
{
    return {from.x + axis.x * amount, from.y + axis.y * amount, from.z + axis.z * amount};
}

} // namespace

namespace intersection {

void mouse_vs_screen(_vec3<float>& origin, _vec3<float>& direction, const _vec2<int>& mouse,
                     const screen_view& view)
{
    constexpr float design_width = 1024;
    constexpr float design_height = 768;
    const float half_height = std::tan(view.fov * 0.5f * std::numbers::pi_v<float> / 180.0f);
    const float half_width = half_height * view.width / view.height;
    // Across, 0 gives -half_width, 512 gives 0 and 1024 gives +half_width; the next line is
    // mirrored because the cursor's y runs down and the view's up.
    const float sx = (float(mouse.x) / design_width * 2 - 1) * half_width;
    const float sy = (1 - float(mouse.y) / design_height * 2) * half_height;
    const _vec3<float> right = cross(view.up, view.direction);
    const _vec3<float> ray = along(along(view.direction, right, sx), view.up, sy);
    const float length = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
    direction = {ray.x / length, ray.y / length, ray.z / length};
    // Uses the ray before normalising: it advances one unit along the view direction, so scaling
    // it by near_plane reaches the near plane off-centre too.
    origin = along(view.position, ray, view.near_plane);
}

} // namespace intersection
