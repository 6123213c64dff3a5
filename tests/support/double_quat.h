#pragma once
// Quaternions in double precision, apart from the engine's float math: the
// independent reference the pose and locator tests compare against.
// Hamilton products; (x, y, z) the vector part.

#include <algorithm>
#include <cmath>

namespace support {

struct dquat {
    double x, y, z, w;
};

inline dquat dmul(const dquat& a, const dquat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline dquat dnorm(const dquat& q)
{
    const double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / l, q.y / l, q.z / l, q.w / l};
}

// a toward b by t along the short arc, normalised.
inline dquat dnlerp(const dquat& a, const dquat& b, double t)
{
    const double s = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -t : t;
    return dnorm({a.x * (1 - t) + b.x * s, a.y * (1 - t) + b.y * s, a.z * (1 - t) + b.z * s, a.w * (1 - t) + b.w * s});
}

// q turned w times its angle: the slerp from the identity, by the angle.
inline dquat dpow(const dquat& q, double w)
{
    const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (s < 1e-12)
        return {0, 0, 0, q.w < 0 ? -1.0 : 1.0};
    const double half = std::asin(std::min(s, 1.0));
    const double f = std::sin(w * half) / s;
    const double c = std::cos(w * half);
    return {q.x * f, q.y * f, q.z * f, q.w < 0 ? -c : c};
}

} // namespace support
