// Conversions between angle triples, matrices and quaternions.
//
// Saved games, network state and animation data were produced with these
// exact roundings, so sums and differences of elements stay in single
// precision while the trigonometry and the roots run in double on the
// single-precision inputs. Keep the evaluation order as written.

#include <cmath>

#include "core/math/quat.h"

namespace {

// Below this the forward axis is taken as vertical: the turn about the
// vertical can no longer be told apart from the roll (2^-19).
constexpr float vertical_epsilon = 1.9073486e-6f;

// Squared axis lengths within this of 1 count as unit axes.
constexpr float unit_tolerance = 0.01f;

constexpr float euler_pole = 0.499f;
constexpr float half_pi = 1.5707964f;

float atan2d(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float squared_length3(const _vector& v)
{
    return (v.x * v.x + v.y * v.y) + v.z * v.z;
}

void scale_axis(_vector& axis, float scale)
{
    axis.x *= scale;
    axis.y *= scale;
    axis.z *= scale;
}

// sqrt(max(value + scale, 0)) in double on a single-precision value.
double root_of(float value, double scale)
{
    double sum = static_cast<double>(value) + scale;
    return std::sqrt(sum > 0.0 ? sum : 0.0);
}

float times(float value, double k)
{
    return static_cast<float>(static_cast<double>(value) * k);
}

enum axis_t { axis_x, axis_y, axis_z };

// The quaternion when the rotation is dominated by `axis`, r being that
// axis's root.
template <class Q>
void quat_from_axis(Q& q, const _matrix& m, axis_t axis, double r)
{
    double k = 0.5 / r;
    float half_r = static_cast<float>(0.5 * r);
    switch (axis) {
    case axis_x:
        q.x = half_r;
        q.w = times(m.k.y - m.j.z, k);
        q.y = times(m.i.y + m.j.x, k);
        q.z = times(m.i.z + m.k.x, k);
        break;
    case axis_y:
        q.y = half_r;
        q.w = times(m.i.z - m.k.x, k);
        q.z = times(m.j.z + m.k.y, k);
        q.x = times(m.j.x + m.i.y, k);
        break;
    case axis_z:
        q.z = half_r;
        q.w = times(m.j.x - m.i.y, k);
        q.x = times(m.k.x + m.i.z, k);
        q.y = times(m.k.y + m.j.z, k);
        break;
    }
}

// The axis tried first: z when m22 > m00, else the larger of x and y.
axis_t preferred_axis(const _matrix& m)
{
    if (m.k.z > m.i.x)
        return axis_z;
    return m.i.x > m.j.y ? axis_x : axis_y;
}

// The order in which the axes are tried, by preferred axis.
constexpr axis_t axis_order[3][3] = {
    {axis_x, axis_z, axis_y},
    {axis_y, axis_z, axis_x},
    {axis_z, axis_x, axis_y},
};

} // namespace

void _matrix::get_angles_xyz(float& x, float& y, float& z,
                             const _vector& i, const _vector& j, const _vector& k)
{
    float h = std::sqrt(i.y * i.y + j.y * j.y);
    x = atan2d(-k.y, h);
    if (h > vertical_epsilon) {
        y = atan2d(k.x, k.z);
        z = atan2d(i.y, j.y);
    } else {
        y = atan2d(-i.z, i.x);
        z = 0.0f;
    }
}

_matrix& _matrix::set_angles_xyz_preserve_pos_scale(float x, float y, float z)
{
    float len[3] = {squared_length3(i), squared_length3(j), squared_length3(k)};
    bool unit = true;
    for (float l : len)
        unit = unit && std::fabs(l - 1.0f) <= unit_tolerance;

    float sx = std::sin(x), cx = std::cos(x);
    float sy = std::sin(y), cy = std::cos(y);
    float sz = std::sin(z), cz = std::cos(z);
    i = {cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz, 0.0f};
    j = {sx * sy * cz - cy * sz, cx * cz, sy * sz + sx * cy * cz, 0.0f};
    k = {cx * sy, -sx, cx * cy, 0.0f};

    // Each axis keeps its own length: scaling row r by the length measured
    // on row r keeps a non-uniform scale attached to the axis it belongs to.
    if (!unit) {
        scale_axis(i, std::sqrt(len[0]));
        scale_axis(j, std::sqrt(len[1]));
        scale_axis(k, std::sqrt(len[2]));
    }
    return *this;
}

template <class Q>
void _quat::build_exp(Q& q, const _matrix& m, double threshold, double scale)
{
    float trace = (m.i.x + m.j.y) + m.k.z;
    if (trace > 0.0f) {
        double r = root_of(trace, scale);
        // r is 0 or NaN only for a negative or NaN scale (a mirrored
        // matrix's cube root); dividing by it would fill q with NaN.
        if (!(r > 0.0))
            return;
        double k = 0.5 / r;
        q.w = static_cast<float>(0.5 * r);
        q.x = times(m.k.y - m.j.z, k);
        q.y = times(m.i.z - m.k.x, k);
        q.z = times(m.j.x - m.i.y, k);
        return;
    }

    double roots[3] = {
        root_of(m.i.x - (m.j.y + m.k.z), scale),
        root_of(m.j.y - (m.k.z + m.i.x), scale),
        root_of(m.k.z - (m.i.x + m.j.y), scale),
    };
    for (axis_t axis : axis_order[preferred_axis(m)]) {
        if (roots[axis] > threshold) {
            quat_from_axis(q, m, axis, roots[axis]);
            return;
        }
    }
}

template void _quat::build_exp<_quat>(_quat&, const _matrix&, double, double);

void _quat::get_euler(_vec3<float>& angles) const
{
    float sqx = x * x, sqy = y * y, sqz = z * z, sqw = w * w;
    float unit = ((sqx + sqy) + sqz) + sqw;
    float test = w * z + x * y;
    if (!(unit > 0.0f)) {
        angles = {0.0f, 0.0f, 0.0f};
    } else if (test > euler_pole * unit) {
        angles = {0.0f, static_cast<float>(-2.0 * std::atan2(double(x), double(w))), -half_pi};
    } else if (test < -euler_pole * unit) {
        angles = {0.0f, static_cast<float>(2.0 * std::atan2(double(x), double(w))), half_pi};
    } else {
        angles.x = -atan2d(2.0f * x * w - 2.0f * y * z, sqy - sqx - sqz + sqw);
        angles.y = -atan2d(2.0f * y * w - 2.0f * x * z, sqx - sqy - sqz + sqw);
        angles.z = static_cast<float>(-std::asin(static_cast<double>(2.0f * test / unit)));
    }
}
