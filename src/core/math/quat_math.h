#pragma once
// Quaternion arithmetic on _quat (x, y, z, w) for root motion and ideal
// moves.
//
// Two ways of turning a vector appear in the animation code, and both are
// here: quat_rotate(q, v) is q * (v, 0) * conj(q); turned_by(v, q) is the row
// vector v times the rotation matrix of q (rotation_rows), which equals
// quat_rotate(conj(q), v). "X followed by Y" in row-vector terms is the
// product X * Y.
//
// Normalisation uses the reciprocal square root estimate refined by one
// Newton step. A quaternion of zero (or not finite) length normalises to the
// identity: a degenerate key must not fill a transform with NaN.
//
// Plain inline functions on values: no state, any thread.

#include <cmath>
#include <xmmintrin.h>

#include "core/math/quat.h"
#include "core/math/vector.h"

// 1/sqrt(x): the hardware estimate refined by one Newton step. Cheaper than a
// division and a square root, accurate to a few units in the last place.
inline float rsqrt_refined(float x)
{
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return r * (3.0f - x * (r * r)) * 0.5f;
}

inline constexpr _quat quat_identity = {0, 0, 0, 1};

inline _quat quat_mul(const _quat& a, const _quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline _quat quat_conj(const _quat& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

inline float quat_dot(const _quat& a, const _quat& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// a * wa + b * wb, component by component.
inline _quat quat_blend(const _quat& a, float wa, const _quat& b, float wb)
{
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// q at unit length; the identity for a zero, tiny or not finite q.
inline _quat quat_normalised(const _quat& q)
{
    const float d = quat_dot(q, q);
    if (!(d > 1e-30f) || !std::isfinite(d))
        return quat_identity;
    const float r = rsqrt_refined(d);
    return {q.x * r, q.y * r, q.z * r, q.w * r};
}

// q * (v, 0) * conj(q); v.w is kept.
inline _vector quat_rotate(const _quat& q, const _vector& v)
{
    const _quat t = quat_mul(quat_mul(q, {v.x, v.y, v.z, 0}), quat_conj(q));
    return {t.x, t.y, t.z, v.w};
}

// The three axis rows of q's rotation matrix (fourth components 0); for a
// unit q a pure rotation.
inline void rotation_rows(const _quat& q, _vector& i, _vector& j, _vector& k)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    i = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0};
    j = {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0};
    k = {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0};
}

// The row vector v times q's rotation matrix; v.w is kept.
inline _vector turned_by(const _vector& v, const _quat& q)
{
    _vector i, j, k;
    rotation_rows(q, i, j, k);
    return {v.x * i.x + v.y * j.x + v.z * k.x, v.x * i.y + v.y * j.y + v.z * k.y, v.x * i.z + v.y * j.z + v.z * k.z,
            v.w};
}

// The shortest-arc blend of a toward b by t: normalise((1 - t) a + s t b),
// s = -1 when a . b is negative, else 1 (also when the dot product is not a
// number).
inline _quat quat_nlerp(const _quat& a, const _quat& b, float t)
{
    const float s = quat_dot(a, b) < 0.0f ? -t : t;
    return quat_normalised(quat_blend(a, 1.0f - t, b, s));
}

// The rotation q turned w times its angle, a slerp from the identity by w:
// the vector part scaled by the fifth-order series of sin(w asin |v|) over
// |v|, the scalar part the square root of what is left, keeping q.w's sign.
// Cheap (no trigonometry) and accurate for the weights 0 to 1 of blending.
inline _quat quat_wrot(const _quat& q, float w)
{
    const float o = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const float o3 = o * o * o;
    const float o5 = o3 * o * o;
    const float w3 = w * w * w;
    const float w5 = w3 * w * w;
    const float g = o * w + o3 * w / 6.0f + 3.0f * o5 * w / 40.0f - w3 * o5 / 12.0f + w5 * o5 / 120.0f -
                    w3 * o3 / 6.0f;
    const float f = g / (o + 1.1920929e-7f);
    const float s = std::sqrt(std::fabs(1.0f - g * g));
    return {q.x * f, q.y * f, q.z * f, q.w < 0.0f ? -s : s};
}
