// A body's step beside another body: whole when it ends outside the two
// radii or does not close in, on the rim when it would cross into them (so
// a body walking past slides round the other), no closer when it already
// stands inside; bodies on different floors never meet.

#include <gtest/gtest.h>

#include <cmath>

#include "game/npc/body_room.h"

namespace body_room_cases {

float planar(const _vec3<float>& a, const _vec3<float>& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

TEST(body_room, a_step_ends_no_nearer_than_the_two_radii_or_than_it_stood)
{
    const _vec3<float> other = {0, 0, 0};
    constexpr float reach = 0.8f;
    struct step_case {
        const char* what;
        _vec3<float> from, to;
        _vec3<float> expected;
    };
    const step_case cases[] = {
        {"far from the other: whole", {5, 0, 0}, {4, 0, 0}, {4, 0, 0}},
        {"ends on the rim: whole", {2, 0, 0}, {0.8f, 0, 0}, {0.8f, 0, 0}},
        {"straight at the other: stops on the rim", {1, 0, 0}, {0.5f, 0, 0}, {0.8f, 0, 0}},
        {"through the other and out beyond: stops where it meets him", {1, 0, 0}, {-1, 0, 0}, {0.8f, 0, 0}},
        {"a long step beside the other: whole", {2, 0, 1}, {-2, 0, 1}, {-2, 0, 1}},
        {"onto the other's middle: stays", {1, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        {"past the other's side: slides round the rim", {1, 0, -0.5f}, {0.3f, 0, 0.2f},
         {0.8f * 0.3f / std::hypot(0.3f, 0.2f), 0, 0.8f * 0.2f / std::hypot(0.3f, 0.2f)}},
        {"inside already, stepping out: whole", {0.3f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}},
        {"inside already, stepping in: no closer", {0.4f, 0, 0}, {0.2f, 0, 0}, {0.4f, 0, 0}},
        {"the height goes with the step", {1, 0, 0}, {0.5f, 0.3f, 0}, {0.8f, 0.3f, 0}},
    };
    for (const step_case& c : cases) {
        const _vec3<float> got = body_room::keep_clear(c.from, c.to, other, reach);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f) << c.what;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f) << c.what;
        EXPECT_GE(planar(got, other) + 1e-5f, std::fmin(reach, planar(c.from, other))) << c.what;
    }
    // No room asked for (a body without a size): every step goes whole.
    const _vec3<float> got = body_room::keep_clear({1, 0, 0}, {0, 0, 0}, other, 0);
    EXPECT_EQ(got.x, 0);
}

TEST(body_room, bodies_meet_only_where_their_heights_overlap)
{
    const body_room::body player = {{0, 0.9f, 0}, 0.4f, 1.8f};
    struct height_case {
        const char* what;
        float middle;
        bool meet;
    };
    const height_case cases[] = {
        {"on the same floor", 0.9f, true},
        {"a step up", 1.3f, true},
        {"on the floor above", 4.0f, false},
        {"on the floor below", -2.9f, false},
    };
    for (const height_case& c : cases)
        EXPECT_EQ(body_room::overlap_in_height({{1, c.middle, 0}, 0.4f, 1.8f}, player), c.meet) << c.what;
}

} // namespace body_room_cases
