#pragma once
// _quat: a rotation as a quaternion, stored x, y, z, w; the identity is
// (0, 0, 0, 1).
//
// Skeletons, root motion and inverse kinematics keep orientations this way
// and convert from matrices and to angle triples with the helpers below.
// They are plain functions on caller-owned values: no allocation, no state,
// safe on any thread.

#include "core/math/matrix.h"

struct alignas(16) _quat {
    float x, y, z, w;

    // The quaternion of m's rotation part when that part is a rotation
    // multiplied by the uniform factor `scale`; the result then has squared
    // length `scale`. Callers pass threshold 0.1 and scale = cbrt(det) of
    // m's 3x3 part. When no usable root exceeds the threshold (a singular
    // or badly skewed matrix, or a negative or NaN scale) q is left as it
    // was.
    template <class Q>
    static void build_exp(Q& q, const _matrix& m, double threshold, double scale);

    // Euler angles of this quaternion. A rotation about one axis only comes
    // back with its angle in that axis's place, signed as for
    // _matrix::set_angles_xyz_preserve_pos_scale; combined rotations follow
    // a different convention. Near the poles (|test| > 0.499) the turn is
    // reported in y and z is -+pi/2. A zero quaternion gives (0, 0, 0).
    void get_euler(_vec3<float>& angles) const;
};
