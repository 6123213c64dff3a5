#pragma once
// The few vector steps of the missile's throw and flight, on _vector rows:
// points keep w = 1, directions w = 0. Pure functions, any thread.

#include "core/math/vector.h"

namespace missile_vectors {

inline _vector point(const _vector& v) { return {v.x, v.y, v.z, 1}; }
inline _vector plus(const _vector& a, const _vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
inline _vector minus(const _vector& a, const _vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
inline float dot3(const _vector& a, const _vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline _vector of(const _vec3<float>& v, float w) { return {v.x, v.y, v.z, w}; }
inline _vec3<float> vec3_of(const _vector& v) { return {v.x, v.y, v.z}; }

} // namespace missile_vectors
