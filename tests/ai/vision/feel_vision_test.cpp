// The vision's items and passes without a world: the state machine of the
// ray targets, the choice of the items a ray pass tests, the near touch,
// the results of blocked rays, the reconciliation with the candidates and
// the active data.

#include <gtest/gtest.h>

#include "ai/vision/feel_vision.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "core/threading/taskpool.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using feel::vision;

// Puts the object's origin at the given point, which is the middle of the box's base: the box is
// 0.6 wide and deep and rises 1.8 above it.
gtl::intrusive_ptr<uobject> body_at(float x, float y, float z)
{
    gtl::intrusive_ptr<uobject> object(new uobject);
    object->xform.c = {x, y, z, 1};
    object->bounding_box = {{-0.3f, 0, -0.3f, 1}, {0.3f, 1.8f, 0.3f, 1}};
    return object;
}

// Each step picks the next ray's target, answering 0 for the anchor and 1 for a probe, and each
// ray_result feeds the outcome back. The order of the calls matters, because a result is judged by
// the kind of target the last step chose.
TEST(vision_item, the_state_machine_anchors_probes_and_returns_to_the_anchor)
{
    urandom::simple random;
    vision::item it;
    _vec3<float> out;
    EXPECT_EQ(it.fsm_step(0, out, random), 0) << "no los: a new anchor";
    // Copied by value, so that later steps are compared with the first point and not with the
    // item's live field.
    const _vec3<float> anchor = it.spoint;
    EXPECT_EQ(out.x, anchor.x);
    it.ray_result(0, false, false, 10);
    EXPECT_TRUE(it.has(0, vision::los));
    EXPECT_FALSE(it.has(0, vision::visible));
    EXPECT_EQ(it.fsm_step(0, out, random), 0) << "los without sight: the anchor again";
    EXPECT_EQ(out.x, anchor.x);
    it.ray_result(0, false, true, 20);
    EXPECT_EQ(it.fsm_step(0, out, random), 1) << "visible: a probe";
    EXPECT_TRUE(it.has(0, vision::probing));
    // A blocked ray while probing says nothing about the anchor, so it clears only the probe's own
    // flag.
    it.ray_result(0, true, false, 30);
    EXPECT_TRUE(it.has(0, vision::los)) << "a blocked probe keeps los";
    EXPECT_FALSE(it.has(0, vision::probe_visible));
    EXPECT_EQ(it.time, 20u) << "a blocked ray keeps the time";
    EXPECT_EQ(it.fsm_step(0, out, random), 0) << "back to the anchor";
    EXPECT_EQ(out.x, anchor.x);
    EXPECT_FALSE(it.has(0, vision::probing));
    // The same blocked result as at time 30, but now the ray went to the anchor, and so los is
    // lost.
    it.ray_result(0, true, false, 40);
    EXPECT_FALSE(it.has(0, vision::los));
    EXPECT_EQ(it.bits(1), 0u) << "the alternative channel is apart";
}

TEST(vision_item, sphere_points_lie_on_the_unit_sphere)
{
    // The tolerance covers float rounding in the squared length.
    urandom::simple random;
    for (int i = 0; i < 100; ++i) {
        const _vec3<float> p = feel::sphere_point(random);
        EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-4f);
    }
}

// Five bodies stand in a row at x from -2 to 2, ten units in front of the viewer. The eye is
// declared last and so is destroyed before the bodies it watches.
struct vision_pass : testing::Test {
    level_test::manual_clock clock;
    gtl::intrusive_ptr<uobject> viewer = body_at(0, 0, 0);
    std::vector<gtl::intrusive_ptr<uobject>> seen;
    vision eye;

    void SetUp() override
    {
        // Rays then finish inside the pass, so a test can read the results as soon as the call
        // returns. The pool test turns this off.
        eye.serial = true;
        for (int i = 0; i < 5; ++i) {
            seen.push_back(body_at(float(i) - 2, 0, 10));
            ASSERT_TRUE(eye.add_candidate(*seen.back()));
        }
    }
    // extra is the number of rays granted beyond the items that the priority query forces.
    void pass(u32 extra, const vision::priority_query& priority = {})
    {
        eye.process_frustum(viewer.get(), {0, 1.6f, 0}, {0, 0, 1}, 0.5f, 0.5f, extra, 0, priority);
    }
    // Counts items with a nonzero time, over all passes so far and not just the last. A result
    // stamped 0 would look untested, so tests advance the clock before their first pass.
    u32 tested() const
    {
        u_vector<vision::item> items;
        eye.copy_items(items);
        u32 n = 0;
        for (const vision::item& it : items)
            n += it.time != 0 ? 1 : 0;
        return n;
    }
};

TEST_F(vision_pass, one_extra_ray_tests_one_of_five_and_the_others_priorities_grow_to_200)
{
    clock.advance(10);
    pass(1);
    EXPECT_EQ(eye.published(), 5u);
    EXPECT_EQ(tested(), 1u);
    // At one ray a pass, an even share of 300 passes is 60 for each of the five items, so a time
    // still at 0 would mean that an item is being starved.
    for (int i = 0; i < 300; ++i)
        pass(1);
    u_vector<vision::item> items;
    eye.copy_items(items);
    for (const vision::item& it : items) {
        EXPECT_NE(it.time, 0u) << "every item is reached in turn";
        EXPECT_LE(it.priority(), vision::max_priority);
    }
}

TEST_F(vision_pass, ray_jobs_on_the_pool_publish_once_the_last_ends_and_no_pass_starts_meanwhile)
{
    clock.advance(10);
    eye.serial = false;
    pass(4);
    EXPECT_EQ(eye.running(), 4u);
    EXPECT_EQ(eye.published(), 0u) << "published by the last job";
    // Makes a second pass visible if it did start: with no candidates it would leave no items,
    // while the wait below must end with the first pass's 5.
    eye.clear_candidates();
    pass(4);
    EXPECT_EQ(eye.running(), 4u) << "the second pass waits for the first";
    // This thread runs queued jobs itself until the last one has ended and published.
    while (eye.running() != 0)
        engine.pool().help();
    EXPECT_EQ(eye.published(), 5u);
    EXPECT_EQ(tested(), 4u);
    pass(4);
    eye.withdraw();
    EXPECT_EQ(eye.running(), 0u) << "withdrawn: blanked or waited for";
}

// Answering true forces the item into the pass; the u32 is left as it came. The query is bound to
// this object's address, so the object must outlive the passes that use it.
struct forcing {
    const uobject* wanted;
    bool call(const uobject& object, u32&) { return &object == wanted; }
};

TEST_F(vision_pass, a_forced_item_is_always_tested)
{
    clock.advance(10);
    forcing force{seen[3].get()};
    const vision::priority_query priority = vision::priority_query::bind<&forcing::call>(&force);
    for (int round = 0; round < 4; ++round) {
        pass(0, priority);
        u_vector<vision::item> items;
        eye.copy_items(items);
        u32 hits = 0;
        for (const vision::item& it : items)
            if (it.object.get() == seen[3].get())
                hits += it.time != 0;
        EXPECT_EQ(hits, 1u);
        EXPECT_EQ(tested(), 1u) << "no extra rays: only the forced one";
    }
}

TEST_F(vision_pass, a_target_within_the_near_distance_is_visible_without_a_ray)
{
    clock.advance(10);
    eye.clear_candidates();
    // The view point (0, 1, 0) lies inside this body's box, which spans z from -0.1 to 0.5.
    gtl::intrusive_ptr<uobject> touching = body_at(0, 0, 0.2f);
    ASSERT_TRUE(eye.add_candidate(*touching));
    eye.process_frustum(viewer.get(), {0, 1, 0}, {0, 0, 1}, 5.0f, 0.99f, 1, 0);
    u_vector<vision::item> items;
    eye.copy_items(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].has(0, vision::los));
    EXPECT_TRUE(items[0].has(0, vision::visible));
}

TEST_F(vision_pass, items_leave_with_their_candidates_and_dead_objects)
{
    clock.advance(10);
    pass(4);
    EXPECT_EQ(eye.published(), 5u);
    eye.clear_candidates();
    // Bodies 2, 3 and 4 are not added again, so their items go with the next pass.
    ASSERT_TRUE(eye.add_candidate(*seen[0]));
    ASSERT_TRUE(eye.add_candidate(*seen[1]));
    // Drops the test's reference after the body became a candidate. The eye does not keep it
    // alive, so of the two candidates only body 0 is left.
    seen[1].reset();
    pass(4);
    EXPECT_EQ(eye.published(), 1u);
}

TEST_F(vision_pass, active_data_keeps_items_flags_and_ages_and_a_damaged_count_loads_none)
{
    clock.advance(100);
    clock.advance(100);
    // Four rays for five items leave one with time 0, so both branches of the time check below are
    // met.
    pass(4);
    eye.alt_on(seen[0].get());
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { eye.save_active(out, 1000); });
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
    vision back;
    back.load_active(*in, 3000);
    EXPECT_EQ(back.published(), 5u);
    // The seed is carried over, so the random points go on from where the saved eye stopped.
    EXPECT_EQ(back.random.seed, eye.random.seed);
    u_vector<vision::item> a, b;
    eye.copy_items(a);
    back.copy_items(b);
    ASSERT_EQ(a.size(), b.size());
    for (u32 i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].flags, b[i].flags);
        // Times are shifted by the gap between saving at 1000 and loading at 3000. A stamp of 200
        // becomes 2200 and is 800 old on both sides; 0 means never tested and must not be shifted.
        EXPECT_EQ(b[i].time, a[i].time ? a[i].time + 2000 : 0) << "the same age, 0 stays 0";
        EXPECT_EQ(b[i].cache.corners[0].x, 0) << "caches start empty";
    }

    const struct {
        u32 count;
    } damaged[] = {{6}, {70000}};
    for (const auto& c : damaged) {
        // The archive ends right after the count, so none of the promised items follow. Loading
        // has to give up with a log line and keep nothing, for a small count as well as a huge
        // one.
        vfx::bytes bad = vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_s32(0, "random", "s32", 5);
            out.w_u32(0, "_outer", "u32", c.count);
        });
        u_archive_ptr bad_in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bad.data(), s32(bad.size()))));
        support::log_capture log;
        vision none;
        none.load_active(*bad_in, 3000);
        EXPECT_EQ(none.published(), 0u) << c.count;
        EXPECT_TRUE(log.has("! vision")) << c.count;
    }
}

} // namespace
