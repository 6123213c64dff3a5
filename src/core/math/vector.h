#pragma once
// Small math records shared by every subsystem.
//
//   _vec2<T>   two components x, y
//   _vec3<T>   three components x, y, z (angle triples, directions, points)
//   _vec4<T>   four components x, y, z, w, unaligned
//   _vector    four floats x, y, z, w, 16-byte aligned (matrix rows, planes)
//   _plane     unit normal n and offset d; a point p lies outside (on the
//              side the normal points to) when n.p + d > 0
//   _sphere    centre c and radius r
//   _aabb3     axis-aligned box, minimum and maximum corner; w is unused
//
// Plain values: no state, safe on any thread.


template <class T>
struct _vec2 {
    T x, y;
};

template <class T>
struct _vec3 {
    T x, y, z;
};

template <class T>
struct _vec4 {
    T x, y, z, w;
};

struct alignas(16) _vector {
    float x, y, z, w;
};

struct alignas(16) _plane {
    _vec3<float> n;
    float d;
};

struct alignas(16) _sphere {
    _vec3<float> c;
    float r;
};

struct _aabb3 {
    _vector min;
    _vector max;
};
