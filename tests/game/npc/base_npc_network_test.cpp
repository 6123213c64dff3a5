// A body's network snapshot: the heading of its transform, the wire form
// with the yaw and pitch codes, a cut or damaged state, and the blend that
// turns each angle the shorter way and never extrapolates the height.

#include <gtest/gtest.h>

#include <cmath>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "objects/base/base_npc.h"

namespace base_npc_network_cases {

// Sends a body's yaw, pitch and position through save_network and load_network, then blends pairs
// of the resulting snapshot type. The angle cases build a transform by hand, because the yaw to be
// sent is read from the transform's axes while the pitch is set through head_angles. Refused
// states are loaded into a snapshot that already holds a value, so a partial write would show. The
// blend test reuses one pair of samples throughout, and its later checks depend on the yaws left
// by the last table row.
class npc_body final : public base_npc {};

using snapshot = base_npc::network_params;

constexpr float pi = 3.1415927f;
// One code step of each angle on the wire.
constexpr float yaw_step = 6.2851853f / 255;
// About 0.0123 rad, half the yaw's 0.0246. Both steps serve as the tolerance of the round trip,
// since one byte cannot return an angle exactly.
constexpr float pitch_step = 3.1435928f / 255;

_matrix turned(_vector right, _vector up, _vector forward)
{
    _matrix m{};
    m.i = right;
    m.j = up;
    m.k = forward;
    m.c = {0, 0, 0, 1};
    return m;
}

// The last row has a forward axis with no horizontal part, so only the right axis can give the
// heading: right along -z must read as pi / 2.
TEST(base_npc_network, the_heading_comes_from_the_forward_axis_or_the_right_one_when_it_stands_up)
{
    const struct {
        const char* what;
        _matrix xform;
        float heading;
    } cases[] = {
        {"facing +z", turned({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), 0},
        {"facing -x", turned({0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}), -pi / 2},
        {"facing -z", turned({-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}), pi},
        {"forward straight up, right along -z", turned({0, 0, -1, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}), pi / 2},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(base_npc::heading(c.xform), c.heading, 1e-5f) << c.what;
}

TEST(base_npc_network, the_wire_form_carries_the_angles_in_one_byte_each)
{
    const struct {
        const char* what;
        float yaw, pitch;
        float expected_yaw, expected_pitch;
    } cases[] = {
        {"level and ahead", 0, 0, 0, 0},
        {"a quarter left, looking up", -pi / 2, 0.5f, -pi / 2, 0.5f},
        {"beyond the limits: clamped", 3.1414f, -2.0f, base_npc::net_yaw_limit, -base_npc::net_pitch_limit},
        {"no number is level", std::nanf(""), std::nanf(""), 0, 0},
    };
    for (const auto& c : cases) {
        npc_body body;
        // A yaw that is no number builds a level basis first; only its forward axis is spoiled
        // below, so the other axes stay valid.
        const float s = std::sin(std::isnan(c.yaw) ? 0 : c.yaw), co = std::cos(std::isnan(c.yaw) ? 0 : c.yaw);
        body.xform = turned({co, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, co, 0});
        body.xform.c = {1, 2, 3, 1};
        if (std::isnan(c.yaw))
            body.xform.k = {std::nanf(""), 0, std::nanf(""), 0};
        body.head_angles(c.pitch, 0, 0);
        gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
        body.save_network(out, {0, 0, 0});
        ASSERT_EQ(out->size(), 8) << c.what;
        snapshot read;
        gtl::intrusive_ptr<vfs::ireader> in(new vfs::ireader(out->begin(), out->size()));
        ASSERT_TRUE(body.load_network(in, {0, 0, 0}, 0, read)) << c.what;
        EXPECT_NEAR(read.yaw, c.expected_yaw, yaw_step) << c.what;
        EXPECT_NEAR(read.pitch, c.expected_pitch, pitch_step) << c.what;
        // No tolerance here: a clamped angle may come back a step short of the limit but never
        // past it.
        EXPECT_LE(std::fabs(read.yaw), base_npc::net_yaw_limit) << c.what;
        EXPECT_LE(std::fabs(read.pitch), base_npc::net_pitch_limit) << c.what;
        EXPECT_EQ(read.position.position.y, 2.0f) << c.what;
    }

    // A state cut short, or with a position that is no number, leaves the
    // snapshot as it was.
    npc_body body;
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
    body.save_network(out, {0, 0, 0});
    snapshot kept;
    kept.yaw = 1;
    // One byte short of the full state, so the read must fail at the very end.
    gtl::intrusive_ptr<vfs::ireader> cut(new vfs::ireader(out->begin(), out->size() - 1));
    EXPECT_FALSE(body.load_network(cut, {0, 0, 0}, 0, kept));
    // This state has its full eight bytes, so it is refused for its content and not for its
    // length.
    const u8 damaged[8] = {0x00, 0x7C, 0, 0, 0, 0, 128, 128};
    gtl::intrusive_ptr<vfs::ireader> bad(new vfs::ireader(damaged, sizeof damaged));
    EXPECT_FALSE(body.load_network(bad, {0, 0, 0}, 0, kept));
    EXPECT_EQ(kept.yaw, 1.0f);
}

// From 3 to -3 the short way is 2 * pi - 6 = 0.2832 rad across the back. A quarter of it gives
// 3.0708; three quarters give 3.2124, which wraps to -3.0708.
TEST(base_npc_network, the_blend_turns_the_shorter_way_and_keeps_the_height)
{
    snapshot a, b;
    a.position.position = {0, 1, 0, 0};
    b.position.position = {2, 3, 4, 0};
    const struct {
        const char* what;
        float a_yaw, b_yaw, f, yaw;
    } cases[] = {
        {"half way", 0, 1, 0.5f, 0.5f},
        {"across the back: the short way", 3.0f, -3.0f, 0.25f, 3.0f + 0.25f * (2 * pi - 6.0f)},
        {"past the back it wraps", 3.0f, -3.0f, 0.75f, 3.0f + 0.75f * (2 * pi - 6.0f) - 2 * pi},
        {"from the back forward", -3.0f, 3.0f, 0.25f, -3.0f - 0.25f * (2 * pi - 6.0f)},
        {"at the start", 1, 2, 0, 1},
    };
    for (const auto& c : cases) {
        a.yaw = c.a_yaw;
        b.yaw = c.b_yaw;
        snapshot out;
        ASSERT_EQ(out.interpolate(a, b, c.f, 0, 0, 0), 1) << c.what;
        EXPECT_NEAR(out.yaw, c.yaw, 2e-4f) << c.what;
        EXPECT_GE(out.yaw, -pi) << c.what;
        EXPECT_LT(out.yaw, pi) << c.what;
    }
    a.pitch = 0.2f;
    b.pitch = 0.4f;
    snapshot half;
    ASSERT_EQ(half.interpolate(a, b, 0.5f, 0, 0, 0), 1);
    EXPECT_NEAR(half.pitch, 0.3f, 2e-4f);
    EXPECT_EQ(half.position.position.y, 2.0f) << "the height is blended";

    snapshot ahead;
    // At 1.5 the x runs on to 0 + 1.5 * 2 = 3. The height would reach 4 and the yaw 2.5 if they
    // were extrapolated too; they stay at b's 3 and 2.
    ASSERT_EQ(ahead.extrapolate(a, b, 1.5f, 0, 0, 0), 1);
    EXPECT_EQ(ahead.position.position.x, 3.0f);
    EXPECT_EQ(ahead.position.position.y, 3.0f) << "the height is the newer sample's";
    EXPECT_EQ(ahead.yaw, b.yaw);
    EXPECT_EQ(ahead.pitch, b.pitch);
}

} // namespace base_npc_network_cases
