// The limb IK context on the demo body's legs (chains l_leg and r_leg,
// knees along +z), the owner at the origin: adding and ordering rules,
// goals relative to the owner reached by the solve, locks captured at a
// full lock weight, held, dropped after a gap, scaled when the lock falls,
// smoothing against the cached results, straight chains, ground goals with
// no ground under them, and the object filter of the ground rays.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/ik/ik_context.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/quat_math.h"
#include "models/skeleton_writer.h"
#include "core/math/object_math.h"
#include "objects/base/ik_ground_probe.h"
#include "objects/base/uobject.h"
#include "support/test_clock.h"

namespace {

using uskeleton::ik_rule;
// Indexes into the skeleton's ik_chains. The left leg is made of bones 3, 4 and 5, and the right
// one has its thigh and knee at 6 and 7.
constexpr u16 l_leg = 0, r_leg = 1;
constexpr u16 l_foot = 5;

// With the owner at the identity, positions relative to the owner equal world positions, so the
// tests compare the two directly.
const _matrix owner_matrix = object_math::identity_matrix;

// Records what the limb IK tells its owner.
class owner_body final : public uobject {
public:
    // The reports are kept in lists, so a test can check that a report was made once or not at
    // all, besides its values.
    void ik_ground_contact_info(float minimum, float maximum) override
    {
        contacts.push_back({minimum, maximum});
    }
    void ik_ground_orient_info(const _vector& n) override { orients.push_back(n); }
    void ik_ground_result_info(float distance, float) override { results.push_back(distance); }
    void has_active_ik(int on) override { active = on; }
    bool should_update_ik() const override { return true; }

    std::vector<std::pair<float, float>> contacts;
    std::vector<_vector> orients;
    std::vector<float> results;
    // -1 means that nothing was reported yet, which differs from a report of 0.
    int active = -1;
};

// An ik_context serves one update, while `targets` outlives it and carries the locks from one
// update to the next. Tests of held locks therefore open a second context over the same targets;
// tests that need a fresh start clear them.
class ik_context_test : public ::testing::Test {
protected:
    ik_context_test()
    {
        bool loaded = false;
        skeleton = animation_test::load_skeleton(vfx::skeleton_bytes(vfx::demo_body_skeleton()), loaded, "demo_body");
        EXPECT_TRUE(loaded);
        count = skeleton->bones.size();
        // parents, keys and the bone mask have room for 128 bones, so the demo body must not have
        // more.
        for (u32 b = 0; b < count; ++b) {
            parents[b] = u8(skeleton->bones[b].parent_id);
            all.set(b);
        }
        clock.advance(1000);
        pose();
    }

    // The bind pose with the knees bent a little forward, so no leg is
    // straight, the pelvis moved `forward` along z.
    void pose(float forward = 0)
    {
        // Each key is rewritten from the bind pose, since the solve changes keys in place and its
        // result must not leak into the next update.
        for (u32 b = 0; b < count; ++b)
            keys[b] = {skeleton->bones[b].q, skeleton->bones[b].t, {0, 0, 0, 0}};
        keys[0].position.z += forward;
        const float a = 0.3f;
        // Half angles again: the thigh turns by -0.3 rad about x and the knee by 0.6, which leaves
        // the shin at +0.3. Thigh and shin lean opposite ways, and the bend gives the solve a
        // plane to work in.
        keys[3].rotation = keys[6].rotation = {-std::sin(a / 2), 0, 0, std::cos(a / 2)};
        keys[4].rotation = keys[7].rotation = {std::sin(a), 0, 0, std::cos(a)};
        // Has to come after the keys are changed, so that no matrix from the former pose is used
        // with the new ones.
        holder.reset(owner_matrix, all, parents, count);
    }
    // The world matrix of one bone from the current keys. After a solve the holder must be reset
    // first, or the result may still show the pose before it.
    _matrix* world(u16 bone)
    {
        return holder.calc_matrix(nullptr, reinterpret_cast<u8*>(keys), sizeof(uskeleton::motion_key), count, bone,
                                  bone);
    }
    // The weight a rule acts with is weight x factor, so with the default factor of 1 it is the
    // weight itself.
    ik_rule rule(u16 chain, u32 type, float weight, float factor = 1, float lock = 0)
    {
        ik_rule r;
        r.chain = r.target = chain;
        r.type = type;
        r.weight = weight;
        r.factor = factor;
        r.lock_weight = lock;
        return r;
    }
    // Opens the context of one update at time `now`. Gaps between updates are measured from the
    // values passed here, independent of the engine clock. The false says that this is not a
    // network client, which would get no locks.
    ik_context begin(u32 now)
    {
        ik_context c(targets);
        c.init(*skeleton, now, false);
        return c;
    }
    // One update without ground rays: the goals, then the solve.
    void update(ik_context& c, float forward = 0)
    {
        // The order counts: the goals are taken from the animated pose, then the solve bends the
        // keys toward them. calculate_locks is left out, because without ground in the scene its
        // rays would set the weights of ground goals to 0.
        pose(forward);
        c.update_targets(keys, count, holder);
        c.solve_dependencies(keys, count, holder, owner_matrix, &body);
    }

    level_test::manual_clock clock;
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton;
    u32 count = 0;
    u8 parents[128] = {};
    sbitarray<128> all;
    uskeleton::motion_key keys[128];
    matrices_holder holder;
    // The state that lasts between updates: goals, captured locks and their offsets, indexed by
    // chain.
    ik_targets targets;
    owner_body body;
};

TEST_F(ik_context_test, rules_are_added_replaced_and_ignored_by_their_weight)
{
    ik_context c = begin(1000);
    c.add_dependency(rule(l_leg, ik_rule::type_ground, 0.5f));
    c.add_dependency(rule(l_leg, ik_rule::type_ground, 0.0005f));
    EXPECT_EQ(c.rules(l_leg).size(), 1u) << "weight x factor below 0.001 is ignored";
    c.add_dependency(rule(l_leg, ik_rule::type_release_kept, 1));
    EXPECT_EQ(c.rules(l_leg).size(), 2u) << "a full type 6 rule keeps the others";
    c.add_dependency(rule(l_leg, ik_rule::type_ground, 1));
    EXPECT_EQ(c.rules(l_leg).size(), 1u) << "a full rule replaces the chain's rules";
    c.add_dependency(rule(l_leg, ik_rule::type_release, 1));
    EXPECT_EQ(c.rules(l_leg).size(), 0u) << "a full release only clears";
    c.add_dependency(rule(7, ik_rule::type_ground, 1));
    // The unknown chain number is dropped and does not end up with another chain.
    EXPECT_EQ(c.rules(r_leg).size(), 0u) << "a chain the skeleton lacks";
}

TEST_F(ik_context_test, the_heavier_rule_sets_the_goal_and_the_lighter_blends_in)
{
    ik_context c = begin(1000);
    // The factors bring the weights to 0.2 x 0.5 = 0.1 and 0.8 x 0.5 = 0.4. The light rule is
    // added first, so the result depends on the weight and not on the order of adding.
    ik_rule light = rule(l_leg, ik_rule::type_ground, 0.2f, 0.5f);
    light.goal_position = {0, 1, 0, 0};
    ik_rule heavy = rule(l_leg, ik_rule::type_ground, 0.8f, 0.5f);
    heavy.goal_position = {0, 0, 0, 0};
    c.add_dependency(light);
    c.add_dependency(heavy);
    pose();
    c.update_targets(keys, count, holder);
    ASSERT_GT(targets.size(), l_leg);
    EXPECT_NEAR(targets[l_leg].position.y, 0.1f, 1e-6f) << "0 set by the heavier, blended 10 % toward 1";
    // The weights of both rules add up, 0.4 + 0.1, although the goal is mostly that of the
    // heavier.
    EXPECT_NEAR(targets[l_leg].weight, 0.4f + 0.1f, 1e-6f);
}

TEST_F(ik_context_test, a_goal_relative_to_the_owner_is_reached_by_the_solve)
{
    ik_context c = begin(1000);
    pose();
    // Copies the position out, because the matrix belongs to the holder and the update below
    // resets it.
    const _vector foot = {world(l_foot)->c.x, world(l_foot)->c.y, world(l_foot)->c.z, 0};
    ik_rule r = rule(l_leg, ik_rule::type_relative, 1);
    // 10 cm up and 5 cm forward of the animated foot. This brings the foot nearer to the hip, so
    // the goal stays within the leg's reach.
    r.goal_position = {foot.x, foot.y + 0.1f, foot.z + 0.05f, 0};
    // -1 makes the goal relative to the owner and not to a bone.
    r.reference_bone = -1;
    c.add_dependency(r);
    update(c);
    EXPECT_EQ(body.active, 1);
    ASSERT_EQ(body.results.size(), 1u);
    EXPECT_NEAR(body.results[0], std::sqrt(0.1f * 0.1f + 0.05f * 0.05f), 1e-4f) << "the distance before the solve";
    // The solve changed the keys, so the matrices are computed anew before the foot is read.
    holder.reset(owner_matrix, all, parents, count);
    const _matrix* solved = world(l_foot);
    EXPECT_NEAR(solved->c.x, r.goal_position.x, 1e-4f);
    EXPECT_NEAR(solved->c.y, r.goal_position.y, 1e-4f);
    EXPECT_NEAR(solved->c.z, r.goal_position.z, 1e-4f);
}

TEST_F(ik_context_test, a_straight_leg_without_knee_direction_is_not_solved)
{
    // A straight leg has no bend of its own to show the plane of the knee. Without this direction
    // nothing else gives one, so the solve has to leave the chain alone.
    skeleton->ik_chains[l_leg].knee_dir = {0, 0, 0, 0};
    ik_context c = begin(1000);
    ik_rule r = rule(l_leg, ik_rule::type_relative, 1);
    r.goal_position = {0.1f, 0.3f, 0.1f, 0};
    c.add_dependency(r);
    // The steps of update() are written out here, because its pose() would bend the leg again.
    pose();
    keys[3].rotation = keys[4].rotation = quat_identity;  // straight
    holder.reset(owner_matrix, all, parents, count);
    const uskeleton::motion_key before = keys[4];
    c.update_targets(keys, count, holder);
    c.solve_dependencies(keys, count, holder, owner_matrix, &body);
    EXPECT_NEAR(keys[4].rotation.x, before.rotation.x, 1e-6f);
    EXPECT_NEAR(keys[4].rotation.w, before.rotation.w, 1e-6f);
    EXPECT_NEAR(keys[3].rotation.x, 0, 1e-6f);
}

TEST_F(ik_context_test, a_full_lock_weight_captures_the_lock)
{
    for (float lock : {0.99f, 0.989f}) {
        // The first pass captures a lock. Without the clear it could carry over, and the second
        // pass would not show whether 0.989 captures by itself.
        targets.clear();
        ik_context c = begin(1000);
        c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, lock));
        update(c);
        ASSERT_GT(targets.size(), l_leg);
        EXPECT_EQ(targets[l_leg].captured, lock >= 0.99f) << lock;
    }
}

TEST_F(ik_context_test, a_network_client_locks_nothing)
{
    ik_context c(targets);
    c.init(*skeleton, 1000, true);
    c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, 1));
    update(c);
    // The rule asks for a full lock weight of 1, so both values show that the client setting
    // overrides the rule.
    EXPECT_FALSE(targets[l_leg].captured);
    EXPECT_EQ(targets[l_leg].lock_weight, 0);
}

TEST_F(ik_context_test, a_held_lock_keeps_its_place_while_the_animation_moves_on)
{
    {
        ik_context c = begin(1000);
        c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, 1));
        update(c);
    }
    // Copied before the second update, which writes to the same target.
    const _vector held = targets[l_leg].captured_world_position;
    // The animation moves the body, and the foot with it, 10 cm forward.
    ik_context c = begin(1033);
    c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, 1));
    // Opened 33 ms after the first, within the time a lock is held. The foot moves 0.1 m with the
    // body, but the goal stays at the captured place.
    update(c, 0.1f);
    EXPECT_TRUE(targets[l_leg].captured);
    EXPECT_NEAR(targets[l_leg].world_position.x, held.x, 1e-4f);
    EXPECT_NEAR(targets[l_leg].world_position.z, held.z, 1e-4f);
    // Compared without its sign, since the test is about the size of the offset: the 0.1 m between
    // the animated foot and the lock.
    EXPECT_NEAR(std::fabs(targets[l_leg].offset_world_position.z), 0.1f, 1e-3f) << "the offset carries the lock";
}

TEST_F(ik_context_test, a_gap_of_100_ms_drops_the_lock_and_99_keeps_it)
{
    for (u32 gap : {99u, 100u}) {
        targets.clear();
        {
            ik_context c = begin(1000);
            c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, 1));
            update(c);
        }
        ik_context c = begin(1000 + gap);
        // A lock weight of 0.5 is too low to capture anew, so `captured` can be true here only if
        // the first lock was kept.
        c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, 0.5f));
        pose();
        c.update_targets(keys, count, holder);
        EXPECT_EQ(targets[l_leg].captured, gap == 99u) << gap;
    }
}

TEST_F(ik_context_test, a_falling_lock_weight_scales_the_offsets)
{
    {
        ik_context c = begin(1000);
        c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, 1));
        update(c);
    }
    {
        ik_context c = begin(1033);
        c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, 1));
        // The second update moves the body by 0.2 m under a full lock, which builds up the offset
        // that the third then scales.
        update(c, 0.2f);
    }
    const _vector offset = targets[l_leg].offset_world_position;
    const _quat turn = targets[l_leg].offset_world_rotation;
    ik_context c = begin(1066);
    c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, 0.5f));
    // The same pose as in the update before, so the falling lock weight is the one cause of a
    // change in the offset.
    pose(0.2f);
    c.update_targets(keys, count, holder);
    // The lock falls from 1 to 0.5, so the offset shrinks by 0.5 / 1. The rotation offset is
    // scaled in the same way, by halving its turn.
    EXPECT_NEAR(targets[l_leg].offset_world_position.z, offset.z * 0.5f, 1e-5f);
    const _quat expected = quat_wrot(turn, 0.5f);
    EXPECT_NEAR(targets[l_leg].offset_world_rotation.w, expected.w, 1e-6f);
}

TEST_F(ik_context_test, smoothing_follows_the_frame_time_and_the_height_gap)
{
    ik_cache cache;
    // One smoothed update. The height is written over the goal after update_targets, so the input
    // to the smoothing is exactly known; the cache lives outside and hands the result of one call
    // to the next.
    auto smooth_once = [&](float height, u32 type) {
        ik_context c = begin(1000);
        ik_rule r = rule(l_leg, type, 1);
        c.add_dependency(r);
        pose();
        c.update_targets(keys, count, holder);
        targets[l_leg].world_position.y = height;
        c.smooth_results(cache);
        return targets[l_leg].world_position.y;
    };
    // The shares below belong to a frame of 33 ms, since the smoothing depends on the frame time.
    clock.advance(33);
    EXPECT_EQ(smooth_once(0, ik_rule::type_ground), 0) << "a reset entry is taken as it is";
    // From 0 toward 0.2 by 20 %, which leaves 0.04 in the cache as the base for the next call.
    EXPECT_NEAR(smooth_once(0.2f, ik_rule::type_ground), 0.2f * 0.2f, 1e-6f) << "a jump of 0.2 m: 20 %";
    const float from = cache[l_leg].position.y;
    // From 0.04 toward 0.09: a tenth of the gap of 0.05 is 0.005. The smaller gap is closed by a
    // smaller share.
    EXPECT_NEAR(smooth_once(from + 0.05f, ik_rule::type_ground), from + 0.005f, 1e-6f) << "0.05 m: 10 %";
    const float at = cache[l_leg].position.y;
    // The same gap of 0.2 as in the first jump, so the larger share comes from the type alone.
    EXPECT_NEAR(smooth_once(at + 0.2f, ik_rule::type_ground_soft), at + 0.1f, 1e-6f) << "type 8: 50 %";
    // A chain without a goal in an update starts unsmoothed when it returns.
    ik_context idle = begin(1000);
    pose();
    // This context has no rules, so the chain gets no goal and smooth_results marks its entry as
    // reset.
    idle.update_targets(keys, count, holder);
    idle.smooth_results(cache);
    EXPECT_TRUE(cache[l_leg].reset);
}

TEST_F(ik_context_test, ground_goals_without_ground_drop_their_lock_and_report_level_ground)
{
    ik_context c = begin(1000);
    c.add_dependency(rule(l_leg, ik_rule::type_ground_lock, 1, 1, 1));
    c.add_dependency(rule(r_leg, ik_rule::type_ground, 1));
    pose();
    c.update_targets(keys, count, holder);
    // The scene holds no ground, so the rays find nothing: both goals lose their weight, and the
    // first loses the lock it asked for as well.
    c.calculate_locks(owner_matrix, &body);
    EXPECT_EQ(targets[l_leg].weight, 0);
    EXPECT_EQ(targets[l_leg].lock_weight, 0);
    EXPECT_EQ(targets[r_leg].weight, 0);
    EXPECT_TRUE(body.contacts.empty());
    // One report for the owner, not one per leg, with a normal pointing straight up. No contact is
    // reported, since there is no height to give.
    ASSERT_EQ(body.orients.size(), 1u);
    EXPECT_EQ(body.orients[0].y, 1);
}

TEST_F(ik_context_test, a_goal_normal_keeps_the_forward_row_level)
{
    ik_target t;
    t.normal({0, 1, 0, 0});
    EXPECT_NEAR(t.world_rotation.w, 1, 1e-6f) << "a floor gives the rotation whose up row is its normal";
    // A unit normal leaning 45 degrees toward +x.
    const float s = std::sqrt(0.5f);
    t.normal({s, s, 0, 0});
    _vector x, y, z;
    // The up row takes the normal. As the normal has no z part, the tilt is a turn about z and the
    // forward row stays at (0, 0, 1).
    rotation_rows(t.world_rotation, x, y, z);
    EXPECT_NEAR(y.x, s, 1e-5f);
    EXPECT_NEAR(y.y, s, 1e-5f);
    EXPECT_NEAR(z.z, 1, 1e-5f);
}

TEST_F(ik_context_test, ground_rays_skip_nothing_but_the_owner)
{
    owner_body other;
    ray_pick_tester tester{&body};
    const uspatial::ray_defs ray;
    // The answer is true for an object the ray should test; a null object is refused just as the
    // owner is.
    EXPECT_FALSE(tester.call(ray, nullptr));
    EXPECT_FALSE(tester.call(ray, &body));
    EXPECT_TRUE(tester.call(ray, &other));
}

// A motion of 31 frames for the rules below, not cyclic.
struct rule_motion {
    // Owns the motion and destroys it at the end of the test. Pass it by reference, as offered()
    // does, so that it is destroyed once.
    rule_motion() : m(uskeleton::motion::create(vfx::demo_body_crc, vfx::demo_body_bones))
    {
        m->frames = 31;
    }
    ~rule_motion() { uskeleton::motion::destroy(m); }
    uskeleton::motion* m;
};

// The request a rule of the motion offers at `progress` (local time 0).
bool offered(const uskeleton::skeleton_value& skeleton, const rule_motion& motion, const uskeleton::motion_ik_rule& rule,
             const sbitarray<128>& mask, float progress, ik_rule& out)
{
    // `out` is handed on as it stands. A kind that needs no target leaves the goal in it
    // unchanged, so a test that reuses a request sees the former goal.
    return uskeleton::try_init_rule(skeleton, nullptr, *motion.m, rule, mask, progress, 0, 1, 0, out, "test");
}

TEST_F(ik_context_test, rules_from_motion_rules_ramp_through_their_window)
{
    rule_motion motion;
    uskeleton::motion_ik_rule m;
    m.chain = str_shared("r_leg");
    m.kind = ik_rule::type_ground_lock;
    m.locator = str_shared("loc_weapon");
    // The weight rises from start to peak, stays full up to tail and falls until end.
    m.start = 0.2f;
    m.peak = 0.4f;
    m.tail = 0.6f;
    m.end = 0.8f;
    ik_rule r;
    // Takes the rule by reference, so the change of chain further down is seen by the same call.
    const auto offer = [&](float progress) { return offered(*skeleton, motion, m, all, progress, r); };
    EXPECT_FALSE(offer(0.1f)) << "before the window";
    ASSERT_TRUE(offer(0.3f));
    EXPECT_EQ(r.chain, r_leg);
    // Halfway up the rise: (0.3 - 0.2) / (0.4 - 0.2).
    EXPECT_NEAR(r.weight, 0.5f, 1e-6f);
    // Neither the height nor the radius is set above, so these are the values a request gets when
    // the rule leaves them alone.
    EXPECT_EQ(r.ray_height, 1.125f);
    EXPECT_EQ(r.radius, 0.156f);
    const uskeleton::locator_def& weapon = skeleton->locators[1];
    EXPECT_EQ(r.goal_position.x, weapon.t.x) << "the locator's bind key: the motion does not animate it";
    ASSERT_TRUE(offer(0.5f));
    EXPECT_EQ(r.weight, 1);
    EXPECT_EQ(r.lock_weight, 1);
    EXPECT_EQ(r.release_progress, 0);
    ASSERT_TRUE(offer(0.7f));
    // The release runs from tail to end: (0.7 - 0.6) / (0.8 - 0.6).
    EXPECT_NEAR(r.release_progress, 0.5f, 1e-6f);
    m.chain = str_shared("tail");
    // Progress 0.5 was accepted above, so the unknown chain name is what refuses the rule.
    EXPECT_FALSE(offer(0.5f));
}

// Phases that wrap past the motion's end, the long ground rules before
// their start, kinds that need no target, and the refusals.
TEST_F(ik_context_test, rule_weights_follow_their_phases_across_the_motions_end)
{
    rule_motion motion;
    uskeleton::motion_ik_rule wrap;
    wrap.chain = str_shared("l_leg");
    wrap.kind = ik_rule::type_relative;
    wrap.locator = str_shared("loc_weapon");
    // Peak and tail lie on either side of the motion's end, so the full phase runs from 0.9 to 1
    // and on to 0.1.
    wrap.start = 0.8f;
    wrap.peak = 0.9f;
    wrap.tail = 0.1f;
    wrap.end = 0.2f;
    u32 frame = 0;
    float fraction = 0;
    struct row {
        float progress, weight;
    };
    // Past the end a progress counts as one more cycle: 0.05 stands for 1.05, between 0.9 and 1.1,
    // so the weight is full. 0.85 is halfway up from 0.8 to 0.9 and 0.15 halfway down from 0.1 to
    // 0.2; 0.5 lies outside the window.
    for (const row& c : {row{0.95f, 1}, row{0.05f, 1}, row{0.85f, 0.5f}, row{0.15f, 0.5f}, row{0.5f, 0}}) {
        EXPECT_NEAR(uskeleton::ik_weight(wrap, *motion.m, c.progress, frame, fraction), c.weight, 1e-5f)
            << c.progress;
        ik_rule r;
        const bool offers = offered(*skeleton, motion, wrap, all, c.progress, r);
        // A weight of 0 gives no request at all, not a request of weight 0.
        EXPECT_EQ(offers, c.weight > 0) << c.progress;
        if (offers) {
            EXPECT_NEAR(r.weight, c.weight, 1e-5f) << c.progress;
        }
    }
    // The rule's frame: its base frame on by the progress past its start
    // (0.05 + 1 - 0.8 = 0.25) times N - 1 (N = 30 for 31 frames, not
    // cyclic): 4 + 7.25.
    wrap.tag = 4;
    uskeleton::ik_weight(wrap, *motion.m, 0.05f, frame, fraction);
    EXPECT_EQ(frame, 11u);
    EXPECT_NEAR(fraction, 0.25f, 1e-3f);

    // A ground lock over more than 0.75 of the motion, before its start:
    // a request of weight 0.001 at its end; a short one: none.
    uskeleton::motion_ik_rule lock;
    lock.chain = str_shared("l_leg");
    lock.kind = ik_rule::type_ground_lock;
    lock.locator = str_shared("loc_weapon");
    // From 0.1 to 0.9 the rule covers 0.8 of the motion, more than the 0.75 needed. Progress 0.05
    // lies before its start.
    lock.start = 0.1f;
    lock.peak = 0.2f;
    lock.tail = 0.8f;
    lock.end = 0.9f;
    ik_rule r;
    ASSERT_TRUE(offered(*skeleton, motion, lock, all, 0.05f, r));
    EXPECT_FLOAT_EQ(r.weight, 0.001f);
    // The request is built as if the progress were 0.899, just short of the end: 0.099 / 0.1 =
    // 0.99.
    EXPECT_NEAR(r.release_progress, (0.899f - 0.8f) / 0.1f, 1e-4f) << "at its end";
    // Now the window covers 0.6 of the motion, so nothing is offered before it starts.
    lock.start = 0.3f;
    EXPECT_FALSE(offered(*skeleton, motion, lock, all, 0.05f, r));

    // A release needs no target: the request keeps the one it held. Zero
    // phases switch at once; kinds past 8, a chain bone outside the mask
    // and a target locator the skeleton lacks give none.
    uskeleton::motion_ik_rule release = wrap;
    release.kind = ik_rule::type_release;
    release.locator = str_shared("no_such_locator");
    // Start equals peak and tail equals end, so a ramp would divide by a length of 0; the weight
    // has to switch without one.
    release.start = release.peak = 0.2f;
    release.tail = release.end = 0.6f;
    // A mark to show whether the call writes the goal.
    r.goal_position = {7, 7, 7, 0};
    ASSERT_TRUE(offered(*skeleton, motion, release, all, 0.2f, r));
    EXPECT_EQ(r.weight, 1) << "no rise: full at its start";
    EXPECT_EQ(r.goal_position.x, 7);
    release.kind = 9;
    // Progress 0.3 lies in the full phase from 0.2 to 0.6, so the kind alone is the reason for the
    // refusal.
    EXPECT_FALSE(offered(*skeleton, motion, release, all, 0.3f, r));
    sbitarray<128> no_foot = all;
    // Bone 5 is the left foot, part of the chain that `wrap` names. At 0.95 that rule was offered
    // above with the full mask.
    no_foot.reset(5);
    EXPECT_FALSE(offered(*skeleton, motion, wrap, no_foot, 0.95f, r));
    wrap.locator = str_shared("no_such_locator");
    EXPECT_FALSE(offered(*skeleton, motion, wrap, all, 0.95f, r));
}

} // namespace
