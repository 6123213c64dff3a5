/*
 * Checks the conversions between three angles, an axis matrix and a quaternion, mostly by going
 * out and back. Angles become a matrix and are read back with get_angles_xyz; build_exp makes
 * quaternions from matrices, which return as a matrix through matrix_of or as angles through
 * get_euler. A double-precision table and fixed cases stand beside the round trips, since two
 * conversions with matching errors would still agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/quat.h"

namespace {

constexpr float half_pi = 1.5707964f;
constexpr double threshold = double(0.1f);

_matrix rotation_identity()
{
    return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
}

_matrix rotation(float x, float y, float z)
{
    _matrix m = rotation_identity();
    return m.set_angles_xyz_preserve_pos_scale(x, y, z);
}

// The rotation table evaluated in double precision, apart from the code
// under test.
_matrix reference_rotation(double x, double y, double z)
{
    double sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y);
    double sz = std::sin(z), cz = std::cos(z);
    auto row = [](double a, double b, double c) {
        return _vector{float(a), float(b), float(c), 0.0f};
    };
    // The y column is (cx * sz, cx * cz, -sx): its first two entries give z, its last gives x, and
    // the k row's x and z give y. This holds only while cx is positive, so angles read back match
    // the input just for x between minus and plus half pi.
    return {row(cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz),
            row(sx * sy * cz - cy * sz, cx * cz, sy * sz + sx * cy * cz),
            row(cx * sy, -sx, cx * cy),
            {0, 0, 0, 1}};
}

_vec3<float> angles_of(const _matrix& m)
{
    _vec3<float> a;
    _matrix::get_angles_xyz(a.x, a.y, a.z, m.i, m.j, m.k);
    return a;
}

float length3(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void expect_vector_near(const _vector& a, const _vector& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

void expect_axes_near(const _matrix& a, const _matrix& b, float tolerance)
{
    expect_vector_near(a.i, b.i, tolerance);
    expect_vector_near(a.j, b.j, tolerance);
    expect_vector_near(a.k, b.k, tolerance);
}

double determinant3(const _matrix& m)
{
    return double(m.i.x) * (double(m.j.y) * m.k.z - double(m.j.z) * m.k.y) -
           double(m.i.y) * (double(m.j.x) * m.k.z - double(m.j.z) * m.k.x) +
           double(m.i.z) * (double(m.j.x) * m.k.y - double(m.j.y) * m.k.x);
}

// What every caller passes as scale: the cube root of the determinant.
_quat quat_of(const _matrix& m)
{
    // A q that build_exp leaves at zeros has squared length 0, which the length checks in the
    // tests catch. The matrix must not be mirrored: std::pow gives NaN for a negative determinant
    // with the exponent 1/3.
    _quat q = {0, 0, 0, 0};
    _quat::build_exp(q, m, threshold, std::pow(determinant3(m), 1.0 / 3.0));
    return q;
}

// The usual quaternion-to-matrix formulas, for a unit quaternion.
_matrix matrix_of(const _quat& q)
{
    // With x = y = 0 the i row's y entry is -2 * z * w, while rotation(0, 0, angle) puts
    // sin(angle) there. With a positive w, a small positive angle about z therefore has a negative
    // q.z.
    float x = q.x, y = q.y, z = q.z, w = q.w;
    return {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0},
            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0},
            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0},
            {0, 0, 0, 1}};
}

float squared_length(const _quat& q)
{
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}

} // namespace

TEST(matrix_angles, identity_axes_give_zero_angles)
{
    _vec3<float> a = angles_of(rotation_identity());
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.z, 0.0f);
}

TEST(matrix_angles, built_rotation_follows_the_table_and_comes_back)
{
    _matrix m = rotation(0.3f, -0.7f, 1.1f);
    expect_axes_near(m, reference_rotation(0.3f, -0.7f, 1.1f), 1e-6f);
    _vec3<float> a = angles_of(m);
    EXPECT_NEAR(a.x, 0.3f, 1e-6f);
    EXPECT_NEAR(a.y, -0.7f, 1e-6f);
    EXPECT_NEAR(a.z, 1.1f, 1e-6f);

    // A positive y turns forward towards +x; a positive x tilts it to -y.
    EXPECT_GT(rotation(0, 0.5f, 0).k.x, 0.0f);
    EXPECT_LT(rotation(0.5f, 0, 0).k.y, 0.0f);
}

TEST(matrix_angles, round_trip_over_a_grid_with_x_inside_plus_minus_half_pi)
{
    // x ends at 1.5, short of half pi, and y and z end at 3.0, short of pi, so no angle can come
    // back as a different description of the same rotation.
    for (int xi = -15; xi <= 15; ++xi) {
        for (int yi = -12; yi <= 12; ++yi) {
            for (int zi = -12; zi <= 12; ++zi) {
                float x = xi * 0.1f, y = yi * 0.25f, z = zi * 0.25f;
                _vec3<float> a = angles_of(rotation(x, y, z));
                ASSERT_NEAR(a.x, x, 1e-5f) << x << ' ' << y << ' ' << z;
                ASSERT_NEAR(a.y, y, 1e-5f) << x << ' ' << y << ' ' << z;
                ASSERT_NEAR(a.z, z, 1e-5f) << x << ' ' << y << ' ' << z;
            }
        }
    }
}

// With x at half pi, cx is 0 and the i row becomes (cos(y - z), 0, -sin(y - z)), so only the
// difference can be recovered: 0.4 - 0.3 = 0.1. At minus half pi it is the sum, 0.7. By convention
// z is then exactly 0 and y holds the whole turn.
TEST(matrix_angles, forward_axis_straight_up_or_down_puts_the_turn_into_y)
{
    struct {
        float x;
        float expected_y;
    } cases[] = {
        {half_pi, 0.4f - 0.3f},
        {-half_pi, 0.4f + 0.3f},
    };
    for (auto& c : cases) {
        _vec3<float> a = angles_of(rotation(c.x, 0.4f, 0.3f));
        EXPECT_NEAR(a.x, c.x, 1e-6f);
        EXPECT_NEAR(a.y, c.expected_y, 1e-6f);
        EXPECT_EQ(a.z, 0.0f);
    }
}

TEST(matrix_angles, vertical_test_is_strictly_above_two_to_minus_nineteen)
{
    // The limit, about 1.907e-6, applies to the combined length of i.y and j.y. Two entries of
    // 1.3e-6 give 1.84e-6, still vertical; two of 1.4e-6 give 1.98e-6, no longer vertical.
    const float limit = std::ldexp(1.0f, -19);
    struct {
        float iy, jy;
        bool vertical;
    } cases[] = {
        {limit, 0.0f, true},
        {0.0f, limit, true},
        {1.3e-6f, 1.3e-6f, true},
        {std::nextafter(limit, 1.0f), 0.0f, false},
        {1.4e-6f, 1.4e-6f, false},
    };
    for (auto& c : cases) {
        // These rows are not a true rotation: k stays fixed along -y and only the y entries of i
        // and j vary, so the outcome depends on the limit alone.
        _vector i = {0.6f, c.iy, 0.8f, 0}, j = {0, c.jy, 0, 0}, k = {0, -1, 0, 0};
        float x, y, z;
        _matrix::get_angles_xyz(x, y, z, i, j, k);
        EXPECT_NEAR(x, half_pi, 1e-5f);
        if (c.vertical) {
            EXPECT_EQ(z, 0.0f);
            EXPECT_FLOAT_EQ(y, float(std::atan2(-0.8, 0.6)));
        } else {
            EXPECT_FLOAT_EQ(z, float(std::atan2(double(c.iy), double(c.jy))));
        }
    }
}

TEST(matrix_set_angles, keeps_position_and_each_axis_length)
{
    struct {
        float lengths[3];
        float expected[3];
    } cases[] = {
        {{1, 1, 1}, {1, 1, 1}},
        {{1.004f, 1.004f, 1.004f}, {1, 1, 1}},  // drift within 0.01: cleaned to unit
        {{2, 2, 2}, {2, 2, 2}},
        {{1, 2, 3}, {1, 2, 3}},
        // One axis out of tolerance: every axis keeps its measured length.
        {{1.004f, 2, 1}, {1.004f, 2, 1}},
    };
    const _matrix unit = rotation(0.3f, -0.7f, 1.1f);
    for (auto& c : cases) {
        const float* l = c.lengths;
        // The 9s in the w column must be cleared to 0, while the position row, w included, must
        // come through as it was.
        _matrix m = {{l[0], 0, 0, 9}, {0, l[1], 0, 9}, {0, 0, l[2], 9}, {5, 6, 7, 1}};
        m.set_angles_xyz_preserve_pos_scale(0.3f, -0.7f, 1.1f);

        const _vector* rows[3] = {&m.i, &m.j, &m.k};
        const _vector* unit_rows[3] = {&unit.i, &unit.j, &unit.k};
        for (int r = 0; r < 3; ++r) {
            float s = c.expected[r];
            EXPECT_NEAR(length3(*rows[r]), s, 1e-5f);
            expect_vector_near(*rows[r], {unit_rows[r]->x * s, unit_rows[r]->y * s, unit_rows[r]->z * s, 0},
                               1e-5f);
            EXPECT_EQ(rows[r]->w, 0.0f);
        }
        EXPECT_EQ(m.c.x, 5.0f);
        EXPECT_EQ(m.c.y, 6.0f);
        EXPECT_EQ(m.c.z, 7.0f);
        EXPECT_EQ(m.c.w, 1.0f);
    }
}

TEST(quat_build_exp, fixed_cases)
{
    // The 7s show that each component is written. The identity's trace of 3 plus the scale of 1
    // has the root 2, and half of that is w = 1.
    _quat q = {7, 7, 7, 7};
    _quat::build_exp(q, rotation_identity(), threshold, 1.0);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    // Half a turn about y has trace -1 and takes the y branch.
    _matrix half_turn_y = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    q = {7, 7, 7, 7};
    _quat::build_exp(q, half_turn_y, threshold, 1.0);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 1.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 0.0f);
}

TEST(quat_build_exp, leaves_q_unchanged_when_no_root_is_usable)
{
    const _matrix zero = {};
    const _matrix turn = rotation(0.2f, 0.3f, 0.1f);  // trace > 0
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No signed sum of a rotation's diagonal entries exceeds 3, so adding a scale of -5 leaves a
    // negative number under the root. The zero matrix with scale 0 has roots of 0, below the
    // threshold.
    struct {
        const _matrix* m;
        double scale;
    } cases[] = {
        {&zero, 0.0},
        {&turn, -5.0},  // a mirrored matrix's cube root
        {&turn, nan},
        {&zero, nan},
    };
    for (auto& c : cases) {
        // Four different start values reveal a partial write or a swap as well as a full
        // overwrite.
        _quat q = {1, 2, 3, 4};
        _quat::build_exp(q, *c.m, threshold, c.scale);
        EXPECT_EQ(q.x, 1.0f);
        EXPECT_EQ(q.y, 2.0f);
        EXPECT_EQ(q.z, 3.0f);
        EXPECT_EQ(q.w, 4.0f);
    }
}

TEST(quat_build_exp, reproduces_the_rotation_in_every_branch)
{
    // Half turns and wide turns about each axis reach the x, y and z
    // branches; the grid covers the positive-trace branch.
    const _vec3<float> wide[] = {{0, 3.0f, 0}, {0, -2.5f, 0}, {1.5f, 3.1f, 0}, {0, 0, 3.0f},
                                 {0, 0, -2.2f}, {0, 3.0f, 3.0f}, {0, half_pi, 0}};
    // q and -q describe the same rotation, so matrices are compared rather than components, whose
    // signs may depend on the branch taken.
    for (auto& a : wide) {
        _matrix m = rotation(a.x, a.y, a.z);
        _quat q = quat_of(m);
        EXPECT_NEAR(squared_length(q), 1.0f, 1e-5f);
        expect_axes_near(matrix_of(q), m, 1e-5f);
    }
    for (float x = -1.5f; x <= 1.5f; x += 0.5f) {
        for (float y = -3.0f; y <= 3.0f; y += 0.5f) {
            for (float z = -3.0f; z <= 3.0f; z += 0.5f) {
                _matrix m = rotation(x, y, z);
                _quat q = quat_of(m);
                ASSERT_NEAR(squared_length(q), 1.0f, 1e-5f);
                expect_axes_near(matrix_of(q), m, 2e-5f);
            }
        }
    }
}

TEST(quat_build_exp, scaled_rotation_gives_squared_length_of_scale)
{
    _matrix m = rotation(0.4f, -1.0f, 2.0f);
    // The unit quaternion must be taken before the loop below scales m in place.
    _quat unit = quat_of(m);
    for (_vector* row : {&m.i, &m.j, &m.k})
        *row = {row->x * 2, row->y * 2, row->z * 2, 0};
    _quat q = {0, 0, 0, 0};
    _quat::build_exp(q, m, threshold, 2.0);
    // Trace and scale both double, so each root grows by sqrt(2), and with it the whole
    // quaternion; its squared length is then the scale itself.
    EXPECT_NEAR(squared_length(q), 2.0f, 1e-5f);
    const float root2 = std::sqrt(2.0f);
    EXPECT_NEAR(q.x, unit.x * root2, 1e-5f);
    EXPECT_NEAR(q.y, unit.y * root2, 1e-5f);
    EXPECT_NEAR(q.z, unit.z * root2, 1e-5f);
    EXPECT_NEAR(q.w, unit.w * root2, 1e-5f);
}

TEST(quat_build_exp, tries_axes_in_order_not_by_root_size)
{
    // z is preferred (m22 > m00) although y has the largest root.
    const _matrix m = {{-0.8f, 0, 0, 0}, {0, 0.4f, 0, 0}, {0, 0, -0.5f, 0}, {0, 0, 0, 1}};
    // The root for z is sqrt(0.9), about 0.949, for y sqrt(2.7), about 1.643, and for x sqrt(0.3),
    // about 0.548. A threshold of 0.5 accepts z at once; at 1.0 both z and x fail, leaving y with
    // q.y about 0.822.
    const double rz = std::sqrt(double(-0.5f - (-0.8f + 0.4f)) + 1.0);
    const double ry = std::sqrt(double(0.4f - (-0.5f + -0.8f)) + 1.0);

    _quat q = {0, 0, 0, 0};
    _quat::build_exp(q, m, 0.5, 1.0);
    EXPECT_FLOAT_EQ(q.z, float(0.5 * rz));
    EXPECT_EQ(q.y, 0.0f);

    // With z's root below the threshold, x is tried before y.
    q = {0, 0, 0, 0};
    _quat::build_exp(q, m, 1.0, 1.0);
    EXPECT_FLOAT_EQ(q.y, float(0.5 * ry));
    EXPECT_EQ(q.z, 0.0f);
}

// The poles of get_euler lie in z, where those of get_angles_xyz lie in x. At a pole z is half_pi
// with the sign opposite to w * z + x * y, x is 0 and y takes the turn: -2 * atan2(0.5, 0.5) = -pi
// / 2 in the third case.
TEST(quat_get_euler, poles_report_the_turn_in_y)
{
    struct {
        _quat q;
        _vec3<float> expected;
    } cases[] = {
        {{0, 0, 0.7071068f, 0.7071068f}, {0, 0, -half_pi}},
        {{0, 0, -0.7071068f, 0.7071068f}, {0, 0, half_pi}},
        // (x, y, z, w) with x = y = 0.5: test = w*z + x*y = 0.5 at unit 1.
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0, float(-2.0 * std::atan2(0.5, 0.5)), -half_pi}},
        {{0.5f, -0.5f, -0.5f, 0.5f}, {0, float(2.0 * std::atan2(0.5, 0.5)), half_pi}},
    };
    for (auto& c : cases) {
        _vec3<float> a;
        c.q.get_euler(a);
        EXPECT_EQ(a.x, c.expected.x);
        EXPECT_EQ(a.y, c.expected.y);
        EXPECT_EQ(a.z, c.expected.z);
    }
}

TEST(quat_get_euler, single_axis_turn_matches_the_matrix_convention)
{
    const float angles[] = {-2.5f, -1.2f, -0.3f, 0.4f, 1.4f, 2.9f};
    for (float angle : angles) {
        // x may pass half pi here, as 2.9 does, because get_euler limits z instead. For z the
        // angles -2.5 and 2.9 are skipped and the other four are checked.
        for (int axis = 0; axis < 3; ++axis) {
            // About z the pole branch takes over beyond |z| ~ 1.507.
            if (axis == 2 && std::fabs(angle) > 1.5f)
                continue;
            float in[3] = {0, 0, 0};
            in[axis] = angle;
            _vec3<float> a;
            quat_of(rotation(in[0], in[1], in[2])).get_euler(a);
            EXPECT_NEAR(a.x, in[0], 1e-5f) << axis << ' ' << angle;
            EXPECT_NEAR(a.y, in[1], 1e-5f) << axis << ' ' << angle;
            EXPECT_NEAR(a.z, in[2], 1e-5f) << axis << ' ' << angle;
        }
    }
}

TEST(quat_get_euler, zero_quaternion_gives_zero_angles)
{
    // The 5s show that the output is overwritten even when the quaternion has no length.
    _vec3<float> a = {5, 5, 5};
    _quat{0, 0, 0, 0}.get_euler(a);
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.z, 0.0f);
}
