// The leans: the probe fans' wall distance and edge gap, the decision's
// geometry and factors (with the zero divisors of a width of 0, a largest
// head angle of 0 and two rays ending at one point), a side probe that
// searches a real wall for its edge, and the decision that follows with
// the body's lean blend (the demo body's "cc_lean" parameter).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "ai/ai_animation.h"
#include "animation/animation_fixtures.h"
#include "game/player/lean_doubles.h"
#include "game/player/sight/cplayer_crosshair.h"
#include "game/player/sight/cplayer_lean.h"
#include "game/player/sight/cplayer_pickup.h"
#include "objects/base/cplayer.h"
#include "support/box_world.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"

namespace player_lean_cases {

// Angles in the cases are in degrees while std::sin and std::cos take radians, so each angle is
// multiplied by this first: 30 * deg is about 0.5236.
constexpr float deg = 3.14159265f / 180.0f;

// A fan from the origin along +z whose five rays end on the plane z = `wall`
// (`free` marks rays that ran to the range instead).
lean_fan fan_at_wall(float a, float wall, float range, const bool free[5])
{
    float angles[5];
    lean_fan_angles(a, 0, angles);
    lean_fan fan;
    fan.range = range;
    for (u32 i = 0; i < 5; ++i) {
        const float t = angles[i] * deg;
        // The minus sign makes a positive angle point towards -x, the left of someone looking
        // along +z. This matches lean_view_turn, where a turn to the left is positive.
        const _vec3<float> dir = {-std::sin(t), 0, std::cos(t)};
        // A free ray is stored as a miss with the full range as its length, so its end point lies
        // on a circle of radius `range` and not on the wall.
        fan.hit[i] = !free[i];
        fan.distance[i] = free[i] ? range : wall / dir.z;
        fan.point[i] = {dir.x * fan.distance[i], 0, dir.z * fan.distance[i]};
    }
    return fan;
}

TEST(lean_geometry, the_wall_distance_is_the_eyes_distance_from_the_wall_line_and_never_nan)
{
    const bool none[5] = {false, false, false, false, false};
    // Index 4 is the fan's middle ray. With only that ray free, the answer must be its length of 5
    // and not the distance of 2 that the other four would give.
    const bool ahead_free[5] = {false, false, false, false, true};
    struct row {
        const char* name;
        lean_fan fan;
        // The inner rays' half angle, one degree less than the fan's: 9 for a fan of 10, 0 for a
        // fan of 1 and -0.5 for a fan of 0.5. At 0 the inner rays merge with the middle one, so a
        // line through their end points has no direction.
        float inner;
        float expected;
    };
    const row rows[] = {
        {"a wall 2 m ahead", fan_at_wall(10, 2, 5, none), 9, 2},
        {"a wall 2 m ahead seen by a wide fan", fan_at_wall(30, 2, 5, none), 29, 2},
        {"open ahead: the middle ray's length", fan_at_wall(10, 2, 5, ahead_free), 9, 5},
        // A fan narrowed by the search to a half angle of 1 degree: rays 3
        // and 4 are one ray and their end points one point.
        {"rays 3 and 4 end at one point", fan_at_wall(1, 2, 5, none), 0, 2},
        {"a fan narrowed past its middle", fan_at_wall(0.5f, 2, 5, none), -0.5f, 2},
    };
    for (const row& r : rows) {
        const float d = lean_wall_distance(r.fan, r.inner);
        EXPECT_FALSE(std::isnan(d)) << r.name;
        EXPECT_NEAR(d, r.expected, 1e-3f) << r.name;
    }
}

TEST(lean_geometry, the_open_gap_between_rays_one_degree_apart)
{
    // Two rays of length 1 that are one degree apart end a chord of 2 * sin(0.5 degrees) apart,
    // about 0.0175. For lengths 1 and 3 the cosine rule gives sqrt(10 - 6 * cos(1 degree)), about
    // 2.0002, which is why 2 passes within 0.001.
    EXPECT_NEAR(lean_open_gap(1, 1), 2 * std::sin(0.5f * deg), 1e-3f) << "both on the wall";
    EXPECT_NEAR(lean_open_gap(1, 3), 2, 1e-3f) << "the outer ray passes the edge";
    EXPECT_EQ(lean_open_gap(0, 0), 0);
}

TEST(lean_geometry, progress_and_head_factor)
{
    EXPECT_FLOAT_EQ(lean_progress(1, 0.25f, false), 0.75f);
    EXPECT_FLOAT_EQ(lean_progress(1, -0.25f, true), 0.9375f);
    struct row {
        const char* name;
        float turn;
        float max_angle;
        float expected;
    };
    // The factor is the turn over the largest angle, capped at 1: 10 / 40 is 0.25, and 90 / 40
    // would be 2.25 but gives 1. A largest angle of 0 counts as fully turned, so no infinity or
    // NaN gets out.
    const row rows[] = {
        {"the view of the edge", 0, 40, 0},
        {"turned a quarter of the way", 10, 40, 0.25f},
        {"turned past the largest angle", 90, 40, 1},
        {"a largest angle of 0", 10, 0, 1},
    };
    for (const row& r : rows) {
        // The view turns towards +x, to the right, and the factors expected are still positive:
        // the side of the turn does not show up as a sign here.
        const _vec3<float> view = {std::sin(r.turn * deg), 0, std::cos(r.turn * deg)};
        const float h = lean_head_factor({0, 0, 1}, view, r.max_angle);
        EXPECT_FALSE(std::isnan(h)) << r.name;
        EXPECT_NEAR(h, r.expected, 1e-4f) << r.name;
    }
    EXPECT_GT(lean_view_turn({0, 0, 1}, {-0.2f, 0, 1}), 0) << "a turn to the left is positive";
}

TEST(lean_geometry, the_corner_test_holds_near_an_edge_seen_along_the_wall)
{
    // The limits for a corner to count: at most 1 m along the wall from the edge, 1.5 m out from
    // the wall, and 30 degrees of turn either way. The rows change only the width, on a copy, so
    // the last call below still sees these values.
    lean_reach_limits limits;
    limits.width = 1;
    limits.height = 1.5f;
    limits.out_unlock = 30;
    limits.in_unlock = 30;
    // A wall along x at z = 1 whose edge is at x = 0.3.
    const _vec3<float> edge = {0.3f, 0, 1}, other = {-1, 0, 1}, eye = {0, 0, 0};
    struct row {
        const char* name;
        _vec3<float> edge;
        _vec3<float> eye;
        float turn;
        float width;
        bool holds;
    };
    // Each failing row breaks one limit. An eye at z = -1 is 2 m from the wall, over 1.5; an eye
    // at x = -1.5 is 1.8 m from the edge, over 1; a turn of 40 is over 30. In the last row both
    // wall points are the same, so there is no wall direction to normalize.
    const row rows[] = {
        {"beside the edge", edge, eye, 0, 1, true},
        {"too far from the wall", edge, {0, 0, -1}, 0, 1, false},
        {"too far along the wall", edge, {-1.5f, 0, 0}, 0, 1, false},
        {"the view turned past the unlock angle", edge, eye, 40, 1, false},
        {"a width from the corner of 0", edge, eye, 0, 0, false},
        {"an edge line of no length", other, eye, 0, 1, false},
    };
    for (const row& r : rows) {
        lean_reach_limits l = limits;
        l.width = r.width;
        const _vec3<float> view = {std::sin(r.turn * deg), 0, std::cos(r.turn * deg)};
        const lean_corner c = lean_corner_test(r.edge, other, r.eye, view, l);
        EXPECT_EQ(c.holds, r.holds) << r.name;
        // Even when the corner does not hold, the distances have to be real numbers, since a NaN
        // would slip through later comparisons without any sign.
        EXPECT_FALSE(std::isnan(c.along) || std::isnan(c.across)) << r.name;
    }
    const lean_corner c = lean_corner_test(edge, other, eye, {0, 0, 1}, limits);
    // The distance along the wall is signed and measured from the edge to the eye: 0 - 0.3 is
    // -0.3. The distance across it is the 1 m from the eye to the plane z = 1.
    EXPECT_NEAR(c.along, -0.3f, 1e-5f);
    EXPECT_NEAR(c.across, 1, 1e-5f);
    EXPECT_NEAR(c.wall_angle, 0, 1e-3f);
}

// ---- the player's probes and decision ----------------------------------------------------------

using lean_test::gun_hands;
using lean_test::gun_object;

// A player that carries its own test inventory and writes down what the lean code tells it, so a
// case can compare the notices as one string.
class leaning_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<gun_hands*>(&carried); }
    void notify_can_lean(u8 old_state, u8 new_state) override
    {
        // Old state first, then the new one, each as a number: a change from 0 to 1 is told as
        // "can 01 ". The trailing blank keeps several notices apart.
        told += "can " + std::to_string(old_state) + std::to_string(new_state) + ' ';
    }
    void notify_process_lean(u8, float value) override { progress = value; }
    gun_hands carried;
    std::string told;
    // Starts at -1, outside the range of the factors expected here, so a lean that was never
    // reported cannot pass for a real progress value.
    float progress = -1;
};

// A player with a weapon in front of a wall that ends just to the right. The side probe has to
// find the edge first; leans_update then decides from what the probe left in pickup().lean.
class wall_edge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A wall 1 m ahead from x = -5 to its edge at x = 0.3.
        world.place(new uobject, {-2.35f, 0, 1.25f}, {2.65f, 5, 0.25f});
        engine.camera().position = {0, 0, 0, 1};
        engine.camera().far_distance = 100;
        player = new leaning_player;
        gun = new gun_object;
        player->carried.held = gun.get();
        // The lean settings are keyed parameters of the player, and the expected numbers below
        // follow from them: distances in metres, angles in degrees.
        player->lean[lean_key::height_to_wall] = 1.5f;
        player->lean[lean_key::width_from_corner] = 1;
        player->lean[lean_key::corner_fix_step] = 5;
        player->lean[lean_key::wall_out_unlock_angle] = 30;
        player->lean[lean_key::wall_in_unlock_angle] = 30;
        player->lean[lean_key::max_head_angle] = 40;
        // Turned 2 degrees to the right: the right-hand rays are the
        // longer ones.
        player->head = {0, 2 * deg, 0};
        // A global switch that some cases turn on. It is saved here and put back in TearDown so
        // the setting does not reach other tests.
        saved_auto = g_enable_auto_lins;
    }
    void TearDown() override
    {
        g_enable_auto_lins = saved_auto;
        // The weapon is declared after the player and is therefore released first, so the hands
        // let go of it before the members are destroyed.
        player->carried.held = nullptr;
    }
    // Side probes until the edge is found (at most `probes`).
    int probe_until_edge(int probes)
    {
        for (int i = 1; i <= probes; ++i) {
            player->side_leans_ray_pick();
            if (player->pickup().lean.side.corner_found)
                return i;
        }
        return 0;
    }

    support::box_world world;
    gtl::intrusive_ptr<leaning_player> player;
    gtl::intrusive_ptr<gun_object> gun;
    s32 saved_auto = 0;
};

TEST_F(wall_edge, the_side_probe_widens_its_fan_until_it_finds_the_edge)
{
    const int probes = probe_until_edge(12);
    // The edge is seen at atan(0.3 / 1), about 16.7 degrees right of +z, so about 14.7 degrees
    // from a view already turned by 2. The fan has to open that far before a ray can pass it,
    // which takes more than one probe.
    ASSERT_GT(probes, 1) << "the first fan lies on the wall";
    const player_lean& lean = player->pickup().lean;
    EXPECT_NEAR(lean.wall_distance, 1, 0.02f);
    EXPECT_TRUE(lean.wall_hit);
    // An edge on the +x side gives lean_left as the target. The cases below count on this value
    // after a successful search.
    EXPECT_EQ(player->target_lean_state, lean_left);
    EXPECT_NEAR(lean.side.edge_b.z, 1, 1e-3f) << "the open side's inner ray ends on the wall";
    EXPECT_LT(lean.side.edge_b.x, 0.3f);
    EXPECT_GT(lean.side.edge_b.x, 0.2f) << "next to the edge";
    EXPECT_EQ(lean.side.offset, 0) << "the fan is narrowed again";
    const float edge_x = lean.side.edge_b.x;
    player->head = {0, -20 * deg, 0};
    player->side_leans_ray_pick();
    // Compared exactly: the head is now turned 22 degrees away from where the search was made, so
    // any new measurement would move the point at least slightly.
    EXPECT_EQ(lean.side.edge_b.x, edge_x) << "a found edge is kept until the decision leaves it";
}

TEST_F(wall_edge, the_probe_needs_a_weapon_in_the_hands)
{
    player->carried.held = nullptr;
    EXPECT_EQ(probe_until_edge(12), 0);
    // FLT_MAX is the distance while no wall has been measured. Without a weapon the twelve probes
    // leave it untouched.
    EXPECT_EQ(player->pickup().lean.wall_distance, FLT_MAX);
}

TEST_F(wall_edge, a_found_edge_starts_the_lean_only_when_allowed)
{
    struct row {
        const char* name;
        s32 auto_lean;
        u8 allowed;
        const char* calls;
        u8 lean_state;
        const char* told;
    };
    // The notice comes in all three rows, since it depends on the edge alone. The weapon call and
    // the new lean state need either auto-lean or the allowed side as well.
    const row rows[] = {
        {"neither auto-lean nor the scripts' leave", 0, lean_none, "", lean_none, "can 01 "},
        {"the scripts allow the left lean", 0, lean_left, "left_attack ", lean_left, "can 01 "},
        {"auto-lean", 1, lean_none, "left_attack ", lean_left, "can 01 "},
    };
    for (const row& r : rows) {
        // Every row starts from a cleared lean, because an edge kept from the row before would end
        // the search at its first probe.
        player->pickup().lean = {};
        player->lean_state = lean_none;
        player->allowed_lean_state = r.allowed;
        g_enable_auto_lins = r.auto_lean;
        ASSERT_GT(probe_until_edge(12), 0) << r.name;
        gun->state(0);
        // Cleared after the probes, so the strings compared below hold only what leans_update
        // itself caused.
        gun->calls.clear();
        player->told.clear();
        player->leans_update();
        EXPECT_EQ(gun->calls, r.calls) << r.name;
        EXPECT_EQ(player->lean_state, r.lean_state) << r.name;
        EXPECT_EQ(player->told, r.told) << r.name;
        // The weapon and the player's notice get the same factor, even in the row where no lean
        // starts.
        EXPECT_NEAR(gun->factor, player->progress, 1e-5f) << r.name;
        EXPECT_GT(gun->factor, 0.2f) << r.name << ": the eye stands 0.3 m from the edge";
        EXPECT_LT(gun->factor, 0.4f) << r.name;
    }
}

TEST_F(wall_edge, a_width_from_the_corner_of_0_leaves_the_lean_without_nan)
{
    g_enable_auto_lins = 1;
    ASSERT_GT(probe_until_edge(12), 0);
    player->lean_state = lean_left;
    // Set only after the edge was found, so the decision meets a valid corner with a divisor of 0.
    player->lean[lean_key::width_from_corner] = 0;
    player->lean[lean_key::add_width_from_corner] = 2;
    gun->state(24);
    player->leans_update();
    EXPECT_EQ(gun->calls, "left_idle ");
    // The equality also rules out NaN, which compares equal to nothing, so the -1 shows that the
    // weapon's factor was left alone.
    EXPECT_EQ(gun->factor, -1) << "no lean factor is given";
    EXPECT_EQ(player->lean_state, lean_none);
    EXPECT_EQ(player->told, "can 10 ");
    // Leaving the lean drops the edge, so the next probe starts a new search.
    EXPECT_FALSE(player->pickup().lean.side.corner_found);
}

TEST_F(wall_edge, without_a_corner_the_weapon_idles_by_the_wall_or_leaves_the_lean)
{
    player_lean& lean = player->pickup().lean;
    struct row {
        const char* name;
        float wall;
        bool hit;
        u8 target;
        const char* calls;
    };
    const row rows[] = {
        {"a wall near on the left", 1, true, lean_left, "left_idle "},
        {"a wall near on the right", 1, true, lean_right, "right_idle "},
        {"a wall near without a side", 1, true, lean_up, ""},
        {"no wall", FLT_MAX, false, lean_left, "idle "},
    };
    // No probe runs here: the row writes the distance, the hit flag and the side itself, which
    // tests the decision apart from the search.
    for (const row& r : rows) {
        lean.wall_distance = r.wall;
        lean.wall_hit = r.hit;
        player->target_lean_state = r.target;
        gun->calls.clear();
        player->leans_update();
        EXPECT_EQ(gun->calls, r.calls) << r.name;
    }
}

TEST_F(wall_edge, with_leaning_on_probe_and_crosshair_frames_alternate_and_crouched_the_probes_too)
{
    const s32 saved_lins = g_enable_lins;
    g_enable_lins = 1;
    player_lean& lean = player->pickup().lean;
    // The two kinds of frame take turns, with the crosshair first: this call moves the crosshair
    // point onto the wall at z = 1 and leaves the wall distance unmeasured, and the next call does
    // the reverse.
    player->crosshair_update();
    EXPECT_EQ(engine.crosshair_factor, 1) << "no pull-in while leaning is on";
    EXPECT_NEAR(player->pickup().crosshair_point.z, 1, 1e-3f) << "a crosshair frame";
    EXPECT_EQ(lean.wall_distance, FLT_MAX) << "no probe yet";
    player->crosshair_update();
    EXPECT_NEAR(lean.wall_distance, 1, 0.02f) << "a probe frame";
    EXPECT_EQ(lean.up.step, 0) << "standing, the side probe";
    player->state_real |= player_state::crouch;
    // Four frames hold two probe frames, and crouched one of those two looks up. The 5 expected
    // below is the corner_fix_step from SetUp, where standing left it at 0.
    for (int frame = 0; frame < 4; ++frame)
        player->crosshair_update();
    EXPECT_EQ(lean.up.step, 5) << "crouched, every other probe looks up";
    g_enable_lins = saved_lins;
}

TEST_F(wall_edge, the_lean_sets_where_the_bodys_blend_goes_and_leaving_it_brings_it_back)
{
    struct row {
        const char* name;
        u8 target;
        const char* call;
        float blend;
    };
    const row rows[] = {
        {"left", lean_left, "left_attack ", -1},
        {"right", lean_right, "right_attack ", 1},
        {"up", lean_up, "up_attack ", 0},
    };
    g_enable_auto_lins = 1;
    for (const row& r : rows) {
        player->pickup().lean = {};
        player->lean_state = lean_none;
        ASSERT_GT(probe_until_edge(12), 0) << r.name;
        // Written after the search because the probe sets the target side itself and would
        // overwrite a value given earlier.
        player->target_lean_state = r.target;
        gun->state(0);
        gun->calls.clear();
        player->leans_update();
        EXPECT_EQ(gun->calls, r.call) << r.name;
        EXPECT_EQ(player->pickup().lean.blend_target, r.blend) << r.name;
    }
    gun->state(8);
    player->lean_state = lean_left;
    player->leans_update();
    EXPECT_EQ(player->pickup().lean.blend_target, 0) << "state 8 brings the body upright";
}

TEST(lean_blend, the_demo_bodys_lean_parameter_approaches_its_target_step_by_step)
{
    bool loaded = false;
    const animation_test::skeleton_ptr demo =
        animation_test::load_skeleton(vfx::skeleton_bytes(vfx::demo_body_skeleton()), loaded, "demo_body");
    ASSERT_TRUE(loaded);
    scripted_control::params values;
    ASSERT_TRUE(values.resize(demo->params.size()));
    // Every parameter starts at the number 0, the value from which the first row below sets out.
    for (auto& v : values)
        v = uskeleton::variant_t<6>::number(0);
    anim_params body(demo.get(), values);
    const u32 lean = body.param_index(anim_params::lean_param());
    ASSERT_NE(lean, anim_params::no_param) << "the demo body's graph has the parameter";
    // A fraction of the way each call: out by the first rate, back by the
    // second, each held to 0.001..1; nothing within 0.001 of the target.
    struct row {
        float target, rate_out, rate_in, after;
        bool moved;
    };
    // Each row goes on from the value the last one left, so their order matters. From -0.25
    // towards -1 at 0.5 gives -0.625; a target of -5 is held to -1; a rate of -1 is held to 0.001,
    // so 0.5 becomes 0.4995. The rate that should not apply is mostly 9: held to 1, it would jump
    // straight to the target and show up.
    for (const row r : {row{-1, 0.25f, 9, -0.25f, true}, row{-1, 0.5f, 9, -0.625f, true},
                        row{-5, 1, 9, -1, true}, row{1, 0.5f, 9, 0, true}, row{0.5f, 2, 9, 0.5f, true},
                        row{0, 9, -1, 0.4995f, true}, row{0, 9, 0.5f, 0.24975f, true},
                        row{0.2502f, 9, 9, 0.24975f, false}, row{NAN, 1, 1, 0.24975f, false}}) {
        EXPECT_EQ(body.lean_approach(r.target, r.rate_out, r.rate_in), r.moved) << r.target;
        EXPECT_FLOAT_EQ(body.param(lean, 9), r.after) << r.target << " by " << r.rate_out << ", " << r.rate_in;
    }
    scripted_control::params none;
    anim_params bare(nullptr, none);
    EXPECT_FALSE(bare.lean_approach(1, 1, 1)) << "a body without the parameter changes nothing";
}

} // namespace player_lean_cases
