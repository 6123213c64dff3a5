#pragma once
// The small math of the physics layer: vectors, rotations, rigid poses and
// boxes in single precision, as the layer's interface passes them.
//
// px::transform is a rotation quaternion (x, y, z, w) followed by a
// position, 28 bytes, applied rotation first. Plain values: any thread.

#include <bit>
#include <cmath>

#include "core/types.h"

namespace px {

struct vec3 {
    float x = 0, y = 0, z = 0;

    constexpr vec3() = default;
    constexpr vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    constexpr vec3 operator+(const vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr vec3 operator-(const vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr vec3 operator-() const { return {-x, -y, -z}; }
    constexpr vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    vec3& operator+=(const vec3& o) { return *this = *this + o; }
    vec3& operator-=(const vec3& o) { return *this = *this - o; }
    constexpr float operator[](u32 i) const { return i == 0 ? x : i == 1 ? y : z; }
    constexpr bool operator==(const vec3&) const = default;
};

constexpr float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr vec3 cross(const vec3& a, const vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr vec3 mul(const vec3& a, const vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float length(const vec3& a) { return std::sqrt(dot(a, a)); }
// The unit vector along `a`; `a` itself when it has no length.
inline vec3 normalized(const vec3& a)
{
    float l = length(a);
    return l > 0 ? a * (1.0f / l) : a;
}

struct quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr bool operator==(const quat&) const = default;
};

constexpr quat operator*(const quat& a, const quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
constexpr quat conjugate(const quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
// The unit quaternion of `q`; `q` itself when its length is 0.
inline quat normalized(const quat& q)
{
    float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return l > 0 ? quat{q.x / l, q.y / l, q.z / l, q.w / l} : q;
}
constexpr vec3 rotate(const quat& q, const vec3& v)
{
    vec3 u{q.x, q.y, q.z};
    vec3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}
constexpr vec3 rotate_inv(const quat& q, const vec3& v) { return rotate(conjugate(q), v); }
// Rotation by `angle` radians about the unit `axis`.
inline quat axis_angle(const vec3& axis, float angle)
{
    float s = std::sin(angle * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

struct transform {
    quat q;
    vec3 p;

    constexpr vec3 apply(const vec3& v) const { return rotate(q, v) + p; }
    constexpr vec3 apply_inv(const vec3& v) const { return rotate_inv(q, v - p); }
    constexpr transform operator*(const transform& local) const { return {q * local.q, apply(local.p)}; }
    constexpr transform inverse() const { return {conjugate(q), rotate_inv(q, -p)}; }
    constexpr bool operator==(const transform&) const = default;
};
static_assert(sizeof(transform) == 28);

// Whether the pose is the identity, as `pose == transform{}` answers: the
// identity's own bits are compared first (a few instructions where seven
// float compares were), and any other bits (a signed zero) by value. The
// pose's own words are tested against constants: a comparison with an
// identity built on the stack (or with a copy of the pose there) reads it
// back across its stores, which stalls each load until they retire.
inline bool identity_pose(const transform& pose)
{
    const auto bits = [](float v) { return std::bit_cast<u32>(v); };
    const u32 zeros =
        bits(pose.q.x) | bits(pose.q.y) | bits(pose.q.z) | bits(pose.p.x) | bits(pose.p.y) | bits(pose.p.z);
    constexpr u32 one = 0x3F800000; // 1.0f
    return (zeros == 0 && bits(pose.q.w) == one) || pose == transform{};
}

struct bounds3 {
    vec3 min{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    vec3 max{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};

    bool empty() const { return min.x > max.x; }
    // Plain compares, which GCC inlines (it calls fmin and fmax). A NaN
    // coordinate leaves the box alone, as fmin and fmax did.
    void include(const vec3& v)
    {
        min = {v.x < min.x ? v.x : min.x, v.y < min.y ? v.y : min.y, v.z < min.z ? v.z : min.z};
        max = {v.x > max.x ? v.x : max.x, v.y > max.y ? v.y : max.y, v.z > max.z ? v.z : max.z};
    }
    void include(const bounds3& b)
    {
        if (!b.empty())
            include(b.min), include(b.max);
    }
    // Scales the box about its centre.
    void inflate(float factor)
    {
        vec3 c = (min + max) * 0.5f, h = (max - min) * (0.5f * factor);
        min = c - h, max = c + h;
    }
    bool overlaps(const bounds3& b) const
    {
        return min.x <= b.max.x && b.min.x <= max.x && min.y <= b.max.y && b.min.y <= max.y && min.z <= b.max.z &&
               b.min.z <= max.z;
    }
};

} // namespace px
