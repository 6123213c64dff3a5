#pragma once
// The particle library's vector of three floats and its shared random
// source.
//
// `random` is one 32-bit state for the whole library, 1 at start, stepped
// as s * 214013 + 2531011; a draw is ((s >> 16) & 0x7FFF), 0 to 32767.
// Every draw steps the state by one relaxed atomic read-modify-write: the
// step's jobs draw from it on several threads at once without a lock, and
// which job receives which number is not fixed.

#include <atomic>
#include <cmath>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

namespace upapi {

inline constexpr float pi = 3.14159265f;
inline constexpr float two_pi = 2 * pi;

struct pVec {
    float x, y, z;

    pVec operator+(const pVec& b) const { return {x + b.x, y + b.y, z + b.z}; }
    pVec operator-(const pVec& b) const { return {x - b.x, y - b.y, z - b.z}; }
    pVec operator*(float s) const { return {x * s, y * s, z * s}; }
    pVec operator/(float s) const { return {x / s, y / s, z / s}; }
    pVec& operator+=(const pVec& b) { return *this = *this + b; }
    bool operator==(const pVec& b) const { return x == b.x && y == b.y && z == b.z; }
    // The dot product.
    float operator*(const pVec& b) const { return x * b.x + y * b.y + z * b.z; }
    float length2() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(length2()); }
    bool finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

inline pVec cross(const pVec& a, const pVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline pVec to_pvec(const _vec3<float>& v) { return {v.x, v.y, v.z}; }

// A direction and a point of a transform's space in the space the
// transform maps to (rows: the axes, then the position).
inline pVec map_vector(const pVec& q, const _matrix& m)
{
    return {q.x * m.i.x + q.y * m.j.x + q.z * m.k.x, q.x * m.i.y + q.y * m.j.y + q.z * m.k.y,
            q.x * m.i.z + q.y * m.j.z + q.z * m.k.z};
}
inline pVec map_point(const pVec& q, const _matrix& m) { return map_vector(q, m) + pVec{m.c.x, m.c.y, m.c.z}; }

class random_source {
public:
    static constexpr u32 multiplier = 214013;
    static constexpr u32 increment = 2531011;

    // One step: the draw of the new state, 0 to 32767.
    u32 draw() { return (step() >> 16) & 0x7FFF; }
    // A draw as a float in [0, 1], both ends possible.
    float unit() { return float(draw()) / 32767.0f; }
    // The new state itself (the sprite frame choice reads its bits).
    u32 step()
    {
        u32 old = m_state.load(std::memory_order_relaxed);
        while (!m_state.compare_exchange_weak(old, old * multiplier + increment, std::memory_order_relaxed))
            ;
        return old * multiplier + increment;
    }
    u32 state() const { return m_state.load(std::memory_order_relaxed); }
    void seed(u32 state) { m_state.store(state, std::memory_order_relaxed); }

private:
    std::atomic<u32> m_state{1};
};

extern random_source random;

// Three independent normal deviates of deviation `sd` (the polar method on
// `random`).
pVec pNRandVec(float sd);

} // namespace upapi
