/*
 * Builds the frame's matrices in closed form, keeping no state between calls. Fitting a model
 * takes two steps: fit_into_rectangle measures the bounds after projection, then ui_projection
 * appends the resulting scale and move to the projection. Both steps need the same view_projection
 * and rectangle, or the measured centre and scale no longer match what is drawn.
 */
#include "uRender/front/frame_math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "uRender/backend/device/matrix4.h"

namespace urender {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

_vec2<float> project(const _matrix& m, float x, float y, float z)
{
    const float px = x * m.i.x + y * m.j.x + z * m.k.x + m.c.x;
    const float py = x * m.i.y + y * m.j.y + z * m.k.y + m.c.y;
    const float pw = x * m.i.w + y * m.j.w + z * m.k.w + m.c.w;
    // A w of 0 is replaced by 1 to keep the division finite.
    const float w = pw != 0 ? pw : 1.0f;
    return {px / w, py / w};
}

// rectangle size / projected size, or 1 where the projection is flat.
float axis_scale(float wanted, float projected) { return projected > 0 ? wanted / projected : 1.0f; }

} // namespace

_matrix perspective(float fov_degrees, float aspect, float near_plane, float far_plane)
{
    // Multiplying by pi / 360 halves the angle and converts it to radians: 90 degrees gives tan(45
    // degrees) = 1.
    const float t = std::tan(fov_degrees * pi / 360.0f);
    // The planes must differ. With near 1 and far 101, q is 1.01, and a point at z = 101 gets
    // depth (101 - 1) * 1.01 / 101 = 1.
    const float q = far_plane / (far_plane - near_plane);
    return {{1.0f / (t * aspect), 0, 0, 0}, {0, 1.0f / t, 0, 0}, {0, 0, q, 1}, {0, 0, -near_plane * q, 0}};
}

_matrix orthographic(float half_width, float near_plane, float far_plane)
{
    const float depth = far_plane - near_plane;
    return {{1.0f / half_width, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.0f / depth, 0}, {0, 0, -near_plane / depth, 1}};
}

_matrix pixel_to_clip(u32 width, u32 height)
{
    // A zero size counts as 1, so the divisions below stay finite.
    const float w = float(std::max(1u, width));
    const float h = float(std::max(1u, height));
    return {{2.0f / w, 0, 0, 0}, {0, -2.0f / h, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0, 1}};
}

ui_fit fit_into_rectangle(const _matrix& view_projection, const _aabb3& bounds, const _vec4<float>& rectangle)
{
    ui_fit fit;
    const _vector& lo = bounds.min;
    const _vector& hi = bounds.max;
    fit.centre = project(view_projection, (lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    float min_x = FLT_MAX, min_y = FLT_MAX, max_x = -FLT_MAX, max_y = -FLT_MAX;
    // Bits 0, 1 and 2 pick the high x, y and z: corner 5 is (hi.x, lo.y, hi.z).
    for (u32 corner = 0; corner < 8; ++corner) {
        const _vec2<float> p = project(view_projection, corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                                       corner & 4 ? hi.z : lo.z);
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    // Wanted 0.5 x 0.5 against projected 1 x 2 gives min(0.5, 0.25) = 0.25. A flat axis's 1 also
    // caps the result.
    fit.scale = std::min(axis_scale(rectangle.z, max_x - min_x), axis_scale(rectangle.w, max_y - min_y));
    return fit;
}

_matrix ui_projection(const _matrix& view_projection, const ui_fit& fit, const _vec4<float>& rectangle,
                      _vec2<float> offset, float multiplier)
{
    const float s = fit.scale;
    // The move sits in the last row, so it is multiplied by w and survives the perspective
    // division. With centre.x 0.2, s 0.5 and rectangle.x 0.3 it is 0.2, taking the centre to 0.2 *
    // 0.5 + 0.2 = 0.3.
    const _matrix place = {{s, 0, 0, 0},
                           {0, s, 0, 0},
                           {0, 0, 1, 0},
                           {rectangle.x - fit.centre.x * s + offset.x, -rectangle.y - fit.centre.y * s + offset.y, 0,
                            1}};
    _matrix m = mul(view_projection, place);
    // Because w is scaled too, a nonzero multiplier leaves the divided position unchanged.
    for (_vector* row : {&m.i, &m.j, &m.k, &m.c}) {
        row->x *= multiplier;
        row->y *= multiplier;
        row->z *= multiplier;
        row->w *= multiplier;
    }
    return m;
}

_matrix ui_model_frame(const _vector& position, const _vector& right, const _vector& up, const _vector& direction,
                       float scale, bool facing)
{
    // Only the axis is negated; the origin still moves forward by the unscaled direction.
    const float depth = facing ? scale : -scale;
    return {{right.x * scale, right.y * scale, right.z * scale, 0},
            {up.x * scale, up.y * scale, up.z * scale, 0},
            {direction.x * depth, direction.y * depth, direction.z * depth, 0},
            {position.x + direction.x, position.y + direction.y, position.z + direction.z, 1}};
}

int ui_lod_index(s32 setting, u32 lod_count)
{
    // Setting 2 with a single level falls through to -1, not to level 0.
    if (setting == 2 && lod_count >= 2)
        return 1;
    if (setting == 1 && lod_count >= 1)
        return 0;
    return -1;
}

} // namespace urender
