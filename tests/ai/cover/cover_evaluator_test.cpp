// The cover evaluators' rates on single covers: the nearest kinds' terms,
// inradius's stop flag, nearenemy's window and facing, escape straight
// above, random's draw, hide's free distance across sectors, the kinds by
// name and the configured parameters through the archive.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/cover/cover_evaluator.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "objects/spawning/uobject_t.h"

namespace cover_evaluator_cases {

using body = uobject_t<uobject, 1, 25>;

// Rates hand-made covers one at a time, without a manager or a level, so that each evaluator's
// arithmetic can be checked against worked numbers. A case builds a cover here, gives the
// evaluator its point and distance window through init, and calls rate, which derives direction
// and distance as a search would. The value passed in is the best rate so far and comes back as
// the new rate when the cover is accepted, so cases reset it to the worst rate between unrelated
// covers. The multiplayer kinds are rated through calc_rate instead, from lists of friends and
// enemies.
ucover::cover cover_at(float x, float y, float z, _vec3<float> facing = {0, 0, 1})
{
    ucover::cover c;
    c.position = {x, y, z, 1};
    c.direction = compression::compress::normal(facing);
    c.cover_id = 7;
    return c;
}

// rate_it as a search calls it: direction and distance from the point.
bool rate(ai_cover_evaluator& e, ucover::cover& c, const _vector& point, float& value, int& stop)
{
    // Runs from the point to the cover, not the other way round; the sign matters to the terms
    // that compare it with the cover's facing.
    const _vector v = {c.position.x - point.x, c.position.y - point.y, c.position.z - point.z, 0};
    const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A cover exactly on the point gets a zero direction, which avoids dividing by a zero length.
    const _vector dir = d > 0 ? _vector{v.x / d, v.y / d, v.z / d, 0} : _vector{0, 0, 0, 0};
    // Cleared before the call, so a 1 afterwards was set by this cover and not by an earlier one.
    stop = 0;
    return e.rate_it(&c, dir, d, value, stop);
}

TEST(cover_evaluators, nearest_adds_its_direction_and_height_terms_only_for_a_point)
{
    ai_cover_evaluator_nearest nearest;
    ucover::cover c = cover_at(0, 0, 0);
    // Starting from the worst rate keeps the comparison with the best so far from turning down the
    // first cover.
    float value = ucover::manager::worst_rate;
    int stop = 0;
    // Point 5 m ahead of the cover's facing, window 0..10: D = 0.5, F = 1,
    // the same height: (0.5 + 1) x 10.
    nearest.init(nullptr, nullptr, {0, 0, 5, 1}, 0.0f, 10.0f, 0);
    ASSERT_TRUE(rate(nearest, c, {0, 0, 5, 1}, value, stop));
    EXPECT_FLOAT_EQ(value, 15.0f);
    // The zero point: no direction term and no height bonus.
    nearest.init(nullptr, nullptr, {0, 0, 0, 0}, 0.0f, 10.0f, 0);
    value = ucover::manager::worst_rate;
    // The cover is 5 m away in the window 0..10, which leaves the distance term alone: 0.5,
    // without the factor 10 of the case above.
    ucover::cover ahead = cover_at(0, 0, 5);
    ASSERT_TRUE(rate(nearest, ahead, {0, 0, 0, 0}, value, stop));
    EXPECT_FLOAT_EQ(value, 0.5f);
    // The value still holds 0.5 from the call before, and an equal rate does not replace it: a
    // cover has to be strictly better.
    EXPECT_FALSE(rate(nearest, ahead, {0, 0, 0, 0}, value, stop)) << "no better than the best so far";
    // An empty window rejects without dividing by zero.
    nearest.init(nullptr, nullptr, {0, 0, 0, 0}, 5.0f, 5.0f, 0);
    // The cover lies exactly 5 m away, on both ends of the window 5..5, so the window's zero width
    // would be the divisor.
    value = ucover::manager::worst_rate;
    EXPECT_FALSE(rate(nearest, ahead, {0, 0, 0, 0}, value, stop));
}

TEST(cover_evaluators, inradius_stops_on_the_first_cover_whose_radius_holds_the_point)
{
    ai_cover_evaluator_inradius inradius;
    inradius.init(nullptr, nullptr, {0, 0, 0, 0}, 0.0f, 20.0f, 0);
    EXPECT_EQ(inradius.direct_path_coef, 0.0f) << "no direct-path term";
    ucover::cover wide = cover_at(0, 0, 2), narrow = cover_at(0, 0, 2);
    // The radius is a byte that spans 0 to 10 m: 255 is the full 10 m, and 51 / 255 x 10 gives 2
    // m.
    wide.radius = 255;    // 10 m
    narrow.radius = 51;   // 2 m
    float value = ucover::manager::worst_rate;
    int stop = 0;
    ASSERT_TRUE(rate(inradius, wide, {0, 0, 0, 0}, value, stop));
    // The point is 2 m from the cover and its radius is 10 m, so the search may end here.
    EXPECT_EQ(stop, 1);
    inradius.set_params(1.0f, 1.0f, 1.0f);
    value = ucover::manager::worst_rate;
    // At 2.5 m the cover's own 2 m fall short, but 2 m plus the 1 m margin reach the point. The
    // cover is accepted without ending the search.
    narrow.position.z = 2.5f;
    ASSERT_TRUE(rate(inradius, narrow, {0, 0, 0, 0}, value, stop)) << "within radius + margin";
    EXPECT_EQ(stop, 0) << "its own radius does not reach: the rate is cut instead";
    inradius.height(-1.0f, 1.0f);
    ucover::cover low = cover_at(0, -3, 0);
    // The radius of 10 m would hold a point 3 m away, so the height window of -1..1 is the only
    // reason left to refuse.
    low.radius = 255;
    value = ucover::manager::worst_rate;
    EXPECT_FALSE(rate(inradius, low, {0, 0, 0, 0}, value, stop)) << "the point 3 m above: out of the height window";

    ai_cover_evaluator_inradius_historical recent;
    // The last three arguments are the recent cover ids. cover_at gives its covers id 7, so the
    // wide cover counts as recent.
    recent.set_params(1.0f, 1.0f, 0.0f, 7, 8, 9);
    recent.init(nullptr, nullptr, {0, 0, 0, 0}, 0.0f, 20.0f, 0);
    value = ucover::manager::worst_rate;
    ASSERT_TRUE(rate(recent, wide, {0, 0, 0, 0}, value, stop));
    EXPECT_EQ(stop, 0) << "a recent cover never ends the search";
    // 2 m in a window of 20 m leaves 1 - 2/20 = 0.9, and a recent cover keeps a tenth of it: 0.09.
    EXPECT_NEAR(value, 0.9f * 0.1f, 1e-6f);
}

TEST(cover_evaluators, nearenemy_keeps_to_its_window_and_prefers_covers_facing_the_target)
{
    gtl::intrusive_ptr<body> enemy(new body);
    enemy->xform.c = {0, 0, 10, 1};
    ai_cover_evaluator_nearenemy near;
    // This form of init takes no point; it reads the position from the target it is given.
    near.init(nullptr, enemy.get(), 2.0f, 20.0f, 0);
    EXPECT_EQ(near.point.z, 10.0f) << "the target's position is the point";
    // Both covers stand at the same place, 10 m from the enemy and inside the window 2..20, so any
    // difference in rate comes from their facing.
    ucover::cover facing = cover_at(0, 0, 0, {0, 0, 1}), away = cover_at(0, 0, 0, {0, 0, -1});
    // Each cover has its own best so far; with a shared one the second could be refused merely for
    // rating lower than the first.
    float a = ucover::manager::worst_rate, b = ucover::manager::worst_rate;
    int stop = 0;
    ASSERT_TRUE(rate(near, facing, near.point, a, stop));
    ASSERT_TRUE(rate(near, away, near.point, b, stop));
    EXPECT_GT(a, b);
    ucover::cover close = cover_at(0, 0, 9);
    float c = ucover::manager::worst_rate;
    EXPECT_FALSE(rate(near, close, near.point, c, stop)) << "nearer than the window's 2 m";
    // Left without init, so it has no target, and it must refuse a cover that the other evaluator
    // accepted.
    ai_cover_evaluator_nearenemy blind;
    float d = ucover::manager::worst_rate;
    EXPECT_FALSE(rate(blind, facing, near.point, d, stop)) << "no target";
}

TEST(cover_evaluators, escape_and_random_write_their_rate_without_comparing)
{
    gtl::intrusive_ptr<body> npc(new body);
    ai_cover_evaluator_escape escape;
    escape.init(npc.get(), nullptr, {0, 0, 0, 0}, 0.0f, 50.0f, 0);
    ucover::cover above = cover_at(0, 5, 0);
    // A best so far of 1000 would beat the rates expected here, so acceptance proves that the
    // evaluator does not compare.
    float value = 1000.0f;
    int stop = 0;
    ASSERT_TRUE(rate(escape, above, {0, 0, 0, 0}, value, stop));
    // The value is overwritten with 0, not kept at 1000: the rate replaces the best so far even
    // when it is lower.
    EXPECT_EQ(value, 0.0f) << "straight above the NPC";

    ai_cover_evaluator_random random;
    random.init(nullptr, nullptr, {0, 0, 0, 0}, 0.0f, 50.0f, 0);
    value = 1000.0f;
    ASSERT_TRUE(rate(random, above, {0, 0, 0, 0}, value, stop));
    EXPECT_GE(value, 0.0f);
    EXPECT_LE(value, 1.0f) << "a draw in 0..1 in place of the best so far";
}

TEST(cover_evaluators, hide_mixes_the_neighbour_sector_towards_the_sectors_edge)
{
    // 2 m towards +z (byte 51), 10 m towards +x (255), nothing behind.
    const u32 free = 51u | (255u << 8);
    using hide = ai_cover_evaluator_hide;
    // Each byte holds the free distance of one sector, on the same scale as a radius: byte 0 is +z
    // and byte 1 is +x. In the middle of a sector its neighbours add nothing.
    EXPECT_NEAR(hide::free_distance(free, 0, 1), 2.0f, 1e-3f) << "the middle of sector +z";
    EXPECT_NEAR(hide::free_distance(free, 1, 0), 10.0f, 1e-3f) << "the middle of sector +x";
    // The square root of one half is the direction midway between +z and +x. There both sectors
    // weigh the same: (2 + 10) / 2 = 6 m. The factors 0.999 and 1.001 put the direction just on
    // the +z side of the edge.
    const float edge = std::sqrt(0.5f);
    EXPECT_NEAR(hide::free_distance(free, edge * 0.999f, edge * 1.001f), 6.0f, 0.05f) << "half and half at the edge";

    ai_cover_evaluator_hide rate_hide;
    rate_hide.init(nullptr, nullptr, {0, 0, 5, 1}, 0.0f, 10.0f, 0);
    ucover::cover c = cover_at(0, 0, 0);
    c.dist_in_dir = free;
    float value = ucover::manager::worst_rate;
    int stop = 0;
    ASSERT_TRUE(rate(rate_hide, c, {0, 0, 5, 1}, value, stop));
    EXPECT_NEAR(value, 1.0f, 1e-3f) << "the window's middle and 2 m free: D 1, no room term";
    // The distance to the point is again 5 m, so only the side has changed: the cover now has to
    // hide towards its open +x sector.
    rate_hide.init(nullptr, nullptr, {5, 0, 0, 1}, 0.0f, 10.0f, 0);
    value = ucover::manager::worst_rate;
    EXPECT_FALSE(rate(rate_hide, c, {5, 0, 0, 1}, value, stop)) << "10 m free towards the point: no hiding";
}

TEST(cover_evaluators, the_multiplayer_kinds_rate_by_friends_and_enemies_and_cut_long_lists)
{
    // A hundred entries at one position, 10 m ahead of the cover, so the distance stays the same
    // however many of them are counted.
    std::vector<_vector> crowd(100, _vector{0, 0, 10, 1});
    ucover::cover c = cover_at(0, 0, 0);
    float rate = 0;

    ai_cover_evaluator_mp_near near;
    near.friend_bonus = 1, near.min_friend_dist = 0, near.max_friend_dist = 20;
    near.init(0, nullptr, {0, 0, 0, 1}, nullptr, 0, nullptr, 0);
    EXPECT_FALSE(near.calc_rate(c, rate)) << "no friends, no group term, no enemy: nothing rates";
    // The enemy count is 0 although the pointer is not null; the count decides, and the rate below
    // comes from the friends alone.
    near.init(0, nullptr, {0, 0, 0, 1}, crowd.data(), 100, crowd.data(), 0);
    EXPECT_EQ(near.friend_count, 32u) << "lists are cut to 32";
    ASSERT_TRUE(near.calc_rate(c, rate));
    EXPECT_FLOAT_EQ(rate, 0.5f) << "a friend 10 m away in a 20 m window";

    ai_cover_evaluator_mp_dm dm;
    dm.enemy_bonus = 2, dm.min_enemy_dist = 5, dm.max_enemy_dist = 25;
    dm.init(0, nullptr, {0, 0, 0, 1}, nullptr, 0, crowd.data(), 3);
    ASSERT_TRUE(dm.calc_rate(c, rate));
    // The enemies are 10 m away, 5 m into a window 20 m wide, hence 5/20. Three of them at one
    // place still give 1.5, so their rates are not added up.
    EXPECT_FLOAT_EQ(rate, 1.5f) << "(1 - 5/20) x 2";
    // Changed after init and effective at once, because the window is read when a cover is rated.
    dm.min_enemy_dist = 12;
    EXPECT_FALSE(dm.calc_rate(c, rate)) << "an enemy nearer than the minimum";
    float value = -1;
    EXPECT_TRUE(dm.forced_cover(c, value)) << "the first forced choice is taken";
    // The enemy is 2 m short of the minimum of 12 m, so the forced rate is -2/12, about -0.17. It
    // is negative, yet above the -1 that stood for no choice.
    EXPECT_FLOAT_EQ(value, (10.0f - 12.0f) / 12.0f);

    ai_cover_evaluator_mp_far far;
    // Both ends of the window are 7, so its width is zero.
    far.enemy_bonus = 1, far.min_enemy_dist = 7, far.max_enemy_dist = 7;
    far.init(0, nullptr, {0, 0, 0, 1}, nullptr, 0, crowd.data(), 2);
    EXPECT_FALSE(far.calc_rate(c, rate)) << "an empty window gives 0, not a division by zero";

    ai_cover_evaluator_mp_equidistant equal;
    equal.init(0, nullptr, {0, 0, 0, 1}, crowd.data(), 1, nullptr, 0);
    EXPECT_FALSE(equal.calc_rate(c, rate)) << "one position only";
    // The cover at the origin is 4 m from one position and 8 m from the other. Their mean is 6 m
    // and each is 2 m off it, which matches the two terms of 10 / 2 below.
    const _vector two[2] = {{0, 0, 4, 1}, {0, 0, -8, 1}};
    const _vector three[3] = {two[0], two[1], {0, 0, 6, 1}};
    equal.init(0, nullptr, {0, 0, 0, 1}, two, 2, nullptr, 0);
    ASSERT_TRUE(equal.calc_rate(c, rate));
    EXPECT_FLOAT_EQ(rate, 10.0f / 2 + 10.0f / 2);
    // The added enemy is 6 m away, exactly the mean of 4, 8 and 6, so its own deviation is zero;
    // the cover must still get a rate.
    equal.init(0, nullptr, {0, 0, 0, 1}, two, 2, three + 2, 1);
    ASSERT_TRUE(equal.calc_rate(c, rate));
    EXPECT_NE(equal.dcast_ai_cover_evaluator_mp(), nullptr);
    int stop = 0;
    EXPECT_FALSE(equal.rate_it(&c, {0, 0, 1, 0}, 1, rate, stop)) << "no search rating";
}

TEST(cover_evaluators, every_kind_is_made_by_its_debug_name_and_keeps_its_parameters_through_the_archive)
{
    const char* const names[] = {"nearest",   "nearest back dir", "inradius", "inradius_historical",
                                 "nearenemy", "nearplayer",       "around_self", "hide",
                                 "other floor", "dirrandom",      "random",   "escape",
                                 "mp_near",     "mp_far",         "mp_dm",    "mp_equidistant"};
    for (const char* name : names) {
        ai_cover_evaluator* made = make_cover_evaluator(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->debug_name(), name);
        // The factory returns a plain pointer and the caller owns it.
        delete made;
    }
    EXPECT_EQ(make_cover_evaluator("mp_none"), nullptr);

    ai_cover_evaluator_nearenemy saved;
    saved.set_params(0.5f, 2.0f, 3.0f);
    saved.fwd_coef = 4.0f;
    saved.check_enemy_accessibility = true;
    saved.enemy_dir_coef = 0.25f;
    // Only the saved parameters travel through these bytes; the evaluator that reads them back
    // starts from its defaults. The vector must outlive the reader made over its data.
    const std::vector<u8> bytes = vfx::archive_bytes(0, [&](u_archive& out) { saved.save_dynamic(out); });
    const u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
    ASSERT_TRUE(in);
    ai_cover_evaluator_nearenemy loaded;
    loaded.load_dynamic(*in);
    // The checks come after init because init writes the coefficients again from the stored
    // parameters. Parameters that were loaded but not kept for init would be lost here.
    loaded.init(nullptr, nullptr, 0.0f, 10.0f, 0);
    EXPECT_EQ(loaded.dist_coef, 0.5f) << "init re-applies the loaded parameters";
    EXPECT_EQ(loaded.back_coef, 3.0f);
    EXPECT_EQ(loaded.fwd_coef, 4.0f);
    EXPECT_TRUE(loaded.check_enemy_accessibility);
    EXPECT_EQ(loaded.enemy_dir_coef, 0.25f);
}

} // namespace cover_evaluator_cases
