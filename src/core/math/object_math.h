#pragma once
// Small vector and matrix helpers on the engine's row vectors and transforms,
// shared by the world objects, the animation and the physics shells.
// Row-vector convention (matrix.h): a point p becomes p x M.

#include <cmath>

#include "core/math/matrix.h"
#include "core/math/quat_math.h"
#include "core/types.h"

namespace object_math {

inline const _matrix identity_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// The lengths of the three axis rows: the scale the matrix carries.
inline _vec3<float> axis_lengths(const _matrix& m);

// The angle (radians) wrapped into -pi..pi as std::remainder by 2 pi wraps
// it; an angle already in the range (the common case) is returned as it is,
// without the library call.
inline float wrapped_angle(float angle)
{
    constexpr float half_turn = 3.14159265f;
    if (angle >= -half_turn && angle <= half_turn)
        return angle;
    return std::remainder(angle, 2 * half_turn);
}

inline float length3(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline float length_of(const _vec3<float>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline float length2(const _vector& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

inline _vector scaled(const _vector& v, float f)
{
    return {v.x * f, v.y * f, v.z * f, v.w};
}

inline _vector unit_row(const _vector& v)
{
    const float length = length3(v);
    return length > 0 ? scaled(v, 1.0f / length) : v;
}

// Point (x, y, z) times the matrix; the result's w is `w`.
inline _vector transform_point(const _matrix& m, float x, float y, float z, float w)
{
    return {x * m.i.x + y * m.j.x + z * m.k.x + m.c.x, x * m.i.y + y * m.j.y + z * m.k.y + m.c.y,
            x * m.i.z + y * m.j.z + z * m.k.z + m.c.z, w};
}

// Each axis row's squared length within 0.01 of 1.
inline bool unit_axes(const _matrix& m)
{
    return std::fabs(length2(m.i) - 1.0f) <= 0.01f && std::fabs(length2(m.j) - 1.0f) <= 0.01f &&
           std::fabs(length2(m.k) - 1.0f) <= 0.01f;
}

// The matrix with unit axis rows and its position kept.
inline _matrix unit_axes_of(const _matrix& m)
{
    return {unit_row(m.i), unit_row(m.j), unit_row(m.k), m.c};
}

inline _vector cross(const _vector& a, const _vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// The determinant of the three axis rows.
inline float determinant3(const _matrix& m)
{
    const _vector c = cross(m.j, m.k);
    return m.i.x * c.x + m.i.y * c.y + m.i.z * c.z;
}

// Every x, y and z of the four rows is a number.
inline bool finite_pose(const _matrix& m)
{
    const _vector* rows[4] = {&m.i, &m.j, &m.k, &m.c};
    for (const _vector* row : rows)
        if (!std::isfinite(row->x) || !std::isfinite(row->y) || !std::isfinite(row->z))
            return false;
    return true;
}

// The axis-aligned box of `local` carried by the rows of `m` (axes, then
// origin). The bounds are summed in locals and the box made at the end:
// sums stored one float at a time into the box, which the caller then
// reads whole, stalled its loads.
inline _aabb3 carried_box(const _matrix& m, const _aabb3& local)
{
    const _vector p = transform_point(m, local.min.x, local.min.y, local.min.z, 1.0f);
    float low[3] = {p.x, p.y, p.z};
    float high[3] = {p.x, p.y, p.z};
    const float size[3] = {local.max.x - local.min.x, local.max.y - local.min.y, local.max.z - local.min.z};
    const _vector* rows[3] = {&m.i, &m.j, &m.k};
    for (u32 axis = 0; axis < 3; ++axis) {
        const float d[3] = {size[axis] * rows[axis]->x, size[axis] * rows[axis]->y, size[axis] * rows[axis]->z};
        for (u32 k = 0; k < 3; ++k) {
            if (d[k] > 0)
                high[k] += d[k];
            else
                low[k] += d[k];
        }
    }
    return {{low[0], low[1], low[2], p.w}, {high[0], high[1], high[2], p.w}};
}

// `box` grown to hold `other`.
inline void merge_box(_aabb3& box, const _aabb3& other)
{
    box.min = {std::fmin(box.min.x, other.min.x), std::fmin(box.min.y, other.min.y), std::fmin(box.min.z, other.min.z),
               box.min.w};
    box.max = {std::fmax(box.max.x, other.max.x), std::fmax(box.max.y, other.max.y), std::fmax(box.max.z, other.max.z),
               box.max.w};
}

inline _vec3<float> axis_lengths(const _matrix& m)
{
    return {length3(m.i), length3(m.j), length3(m.k)};
}

// `box` grown by `other`, or `other` itself while `has_box` is false.
inline void add_box(_aabb3& box, bool& has_box, const _aabb3& other)
{
    if (has_box)
        merge_box(box, other);
    else
        box = other;
    has_box = true;
}

inline bool finite3(const _vec3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The transform of a movement key: the rotation rows of its normalised
// rotation, then its position.
inline _matrix key_matrix(const _quat& rotation, const _vector& position)
{
    _matrix r;
    rotation_rows(quat_normalised(rotation), r.i, r.j, r.k);
    r.c = {position.x, position.y, position.z, 1};
    return r;
}

// Each row of a combines the rows of b: the row-vector product a x b.
inline _matrix product(const _matrix& a, const _matrix& b)
{
    const auto row = [&b](const _vector& r) {
        return _vector{r.x * b.i.x + r.y * b.j.x + r.z * b.k.x + r.w * b.c.x,
                       r.x * b.i.y + r.y * b.j.y + r.z * b.k.y + r.w * b.c.y,
                       r.x * b.i.z + r.y * b.j.z + r.z * b.k.z + r.w * b.c.z,
                       r.x * b.i.w + r.y * b.j.w + r.z * b.k.w + r.w * b.c.w};
    };
    return {row(a.i), row(a.j), row(a.k), row(a.c)};
}

// The approaches move a value toward a target without overshooting it; a
// value within 0.001 of its target snaps to it.
//
// A fraction `rate` of the remaining difference per call (rate 1 and above
// reach the target at once).
inline float param_approach(float value, float target, float rate)
{
    const float d = target - value;
    const float step = rate * d;
    if (d > -0.001f && d < 0.001f)
        return target;
    return value + ((d < 0 ? -d : d) < (step < 0 ? -step : step) ? d : step);
}

// At most `speed` x `dt` per call: a constant speed.
inline float param_approach(float value, float target, float speed, float dt)
{
    const float d = target - value;
    const float step = speed * dt;
    if (d > -0.001f && d < 0.001f)
        return target;
    if ((d < 0 ? -d : d) < step)
        return target;
    return value + (d < 0 ? -step : step);
}

} // namespace object_math
