#pragma once
// _matrix: the engine's 4x4 transform, four 16-byte-aligned rows.
//
// Rows i, j and k are the images of the x, y and z axes (k is the forward
// direction), row c is the position. Points are row vectors transformed as
// p * M, so clip coordinates are the dot products of (x, y, z, 1) with the
// columns. m[r][col] below means component col of row r.
//
// An angle triple (x, y, z) in radians applies z first, then x, then y; with
// Sx = sin x, Cx = cos x and so on its rotation is
//
//   i = (Cy*Cz + Sx*Sy*Sz,  Cx*Sz,  Sx*Cy*Sz - Sy*Cz)
//   j = (Sx*Sy*Cz - Cy*Sz,  Cx*Cz,  Sy*Sz + Sx*Cy*Cz)
//   k = (Cx*Sy,             -Sx,    Cx*Cy)
//
// so a positive y turns the forward direction towards +x and a positive x
// tilts it towards -y. Every subsystem reads angle triples this way.
//
// The helpers are plain functions on caller-owned values: no allocation, no
// state, safe on any thread.

#include "core/math/vector.h"

// A transform stored as three rows of four floats: the transposed upper
// 4x3 of a _matrix, as render states and some files keep it.
struct matrix_43T {
    float m[3][4];
};

struct alignas(16) _matrix {
    _vector i;
    _vector j;
    _vector k;
    _vector c;

    // The angles of the rotation whose axes are i, j and k (normally rows
    // 0 to 2 of one matrix). For a rotation built from angles with
    // |x| < pi/2 the triple comes back unchanged, y and z in (-pi, pi].
    // With the forward axis straight up or down z is 0 and the whole turn
    // about the vertical is reported in y.
    static void get_angles_xyz(float& x, float& y, float& z,
                               const _vector& i, const _vector& j, const _vector& k);

    // Replaces the rotation by the one of the angle triple, keeping the
    // position (row c) and the length of each axis row. Axes whose squared
    // lengths are all within 0.01 of 1 count as unit axes, so a matrix that
    // has drifted a little is cleaned back to a pure rotation. The fourth
    // component of rows i, j and k becomes 0.
    _matrix& set_angles_xyz_preserve_pos_scale(float x, float y, float z);

    // The fixed matrix whose rows are (0,1,0,0), (0,0,1,0), (1,0,0,0),
    // (0,0,0,1): x2z() * M has M's rows j, k, i, c.
    static constexpr _matrix x2z() { return {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}; }
};

// Row vectors times a matrix. A point takes the translation (row c), a
// direction only the 3 x 3 part; neither reads the fourth column, so the
// _vector forms give w = 1 for a point and 0 for a direction.
inline _vec3<float> transform_point(const _vec3<float>& p, const _matrix& m)
{
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + m.c.z};
}

inline _vec3<float> transform_direction(const _vec3<float>& d, const _matrix& m)
{
    return {d.x * m.i.x + d.y * m.j.x + d.z * m.k.x, d.x * m.i.y + d.y * m.j.y + d.z * m.k.y,
            d.x * m.i.z + d.y * m.j.z + d.z * m.k.z};
}

inline _vector transform_point(const _vector& p, const _matrix& m)
{
    const _vec3<float> r = transform_point(_vec3<float>{p.x, p.y, p.z}, m);
    return {r.x, r.y, r.z, 1};
}

inline _vector transform_direction(const _vector& d, const _matrix& m)
{
    const _vec3<float> r = transform_direction(_vec3<float>{d.x, d.y, d.z}, m);
    return {r.x, r.y, r.z, 0};
}

// All four components through the whole matrix, as projections need.
inline _vector transform4(const _vector& p, const _matrix& m)
{
    return {p.x * m.i.x + p.y * m.j.x + p.z * m.k.x + p.w * m.c.x, p.x * m.i.y + p.y * m.j.y + p.z * m.k.y + p.w * m.c.y,
            p.x * m.i.z + p.y * m.j.z + p.z * m.k.z + p.w * m.c.z, p.x * m.i.w + p.y * m.j.w + p.z * m.k.w + p.w * m.c.w};
}
