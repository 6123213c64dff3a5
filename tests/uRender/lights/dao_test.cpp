// Dynamic ambient occlusion: the occlusion word's update when an object is
// drawn, the queue of four requests a frame and the ray computation.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "objects/base/uobject.h"
#include "spatial/spatial_db.h"
#include "uRender/lights/light_server.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using urender::light_server;

constexpr _vec3<float> origin{0, 0, 0};
constexpr u64 current_of(u64 word) { return (word & renderable::dao_current_bits) >> renderable::dao_current_shift; }
constexpr u64 target_of(u64 word) { return (word & renderable::dao_target_bits) >> renderable::dao_target_shift; }

// A drawn object whose stored value is `target`, dynamic or not, asking
// for its computation as a level load leaves it.
gtl::intrusive_ptr<uobject> object_with(u64 target, bool dynamic)
{
    gtl::intrusive_ptr<uobject> object(new uobject);
    u64 word = (object->render_word0 & ~(renderable::dao_target_bits | renderable::dao_dynamic | renderable::dao_ready |
                                         renderable::dao_stamp_bits)) |
               (target << renderable::dao_target_shift) | renderable::dao_request | 0xFF;
    if (dynamic)
        word |= renderable::dao_dynamic;
    object->render_word0 = word;
    // Drawn at the origin: the commit left its first transform.
    object->do_create_renderstate();
    object->render_state()->current[0] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    return object;
}

struct dao_test : ::testing::Test {
    void SetUp() override
    {
        saved_space = g_spatial_space;
        g_spatial_space = &space;
    }
    void TearDown() override { g_spatial_space = saved_space; }

    uSpatialDB space;
    uSpatialDB* saved_space = nullptr;
    light_server lights;
};

TEST(dao_values, the_target_runs_from_all_rays_blocked_to_all_free_and_saturates)
{
    EXPECT_EQ(light_server::dao_target_of(26, 0.5f), 0xFFFFu) << "1.3125, saturated";
    EXPECT_EQ(light_server::dao_target_of(0, 0.5f), 28671u) << "0.4375";
    EXPECT_EQ(light_server::dao_target_of(0, 0), 0u);
    EXPECT_EQ(light_server::dao_target_of(0, -4), 0u) << "below 0 saturates too";
}

TEST_F(dao_test, the_first_draw_takes_the_stored_value_and_queues_the_computation_once_a_frame)
{
    gtl::intrusive_ptr<uobject> object = object_with(0x4000, true);
    lights.dao_update(object.get());
    const u64 word = object->render_word0;
    EXPECT_EQ(current_of(word), 0x4000u) << "the value in use starts at the stored one";
    EXPECT_TRUE(word & renderable::dao_ready);
    EXPECT_EQ(lights.dao_count(), 1u);
    lights.dao_update(object.get());
    EXPECT_EQ(lights.dao_count(), 1u) << "drawn twice in a frame, updated once";
    EXPECT_EQ(object->render_word0, word);
}

// The update and its job work from where the object was drawn: the owner's
// own transform is the game's update workers' to move while the frame
// draws. An object whose state holds no drawn transform yet is neither
// updated nor queued.
TEST_F(dao_test, the_computation_starts_from_the_drawn_transform_and_waits_for_one)
{
    gtl::intrusive_ptr<uobject> undrawn = object_with(0x4000, true);
    undrawn->render_state()->current[0].m[0][0] = std::numeric_limits<float>::max();
    const u64 before = undrawn->render_word0;
    lights.dao_update(undrawn.get());
    EXPECT_EQ(undrawn->render_word0, before);
    EXPECT_EQ(lights.dao_count(), 0u);

    // Drawn once, it is queued with where it was drawn, and its job computes
    // from there however its owner moves meanwhile.
    undrawn->render_state()->current[0] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    lights.dao_update(undrawn.get());
    ASSERT_EQ(lights.dao_count(), 1u);
    undrawn->xform.c = {500, 500, 500, 1};
    lights.dao_mt(0);
    EXPECT_EQ(target_of(undrawn->render_word0), 0xFFFFu) << "nothing around it: all 26 rays escape";
}

TEST_F(dao_test, four_requests_are_queued_a_frame_and_the_update_empties_the_queue)
{
    std::vector<gtl::intrusive_ptr<uobject>> objects;
    for (int i = 0; i < 5; ++i) {
        objects.push_back(object_with(0, true));
        lights.dao_update(objects.back().get());
    }
    EXPECT_EQ(lights.dao_count(), light_server::dao_slots) << "the fifth asks again when next drawn";
    EXPECT_TRUE(objects[4]->render_word0 & renderable::dao_request);
    lights.update();
    EXPECT_EQ(lights.dao_count(), 0u);
}

TEST_F(dao_test, the_computation_with_every_ray_free_stores_the_full_value_and_clears_the_request)
{
    gtl::intrusive_ptr<uobject> object = object_with(0x1000, true);
    lights.dao_calculate(object.get(), origin);
    EXPECT_EQ(target_of(object->render_word0), 0xFFFFu) << "nothing around it: all 26 rays escape";
    EXPECT_FALSE(object->render_word0 & renderable::dao_request);
    lights.dao_calculate(object.get(), origin);
    EXPECT_EQ(target_of(object->render_word0), 0xFFFFu) << "without a new request nothing is cast";
}

TEST_F(dao_test, objects_not_marked_dynamic_or_with_the_computation_off_keep_their_stored_value)
{
    gtl::intrusive_ptr<uobject> fixed = object_with(0x1000, false);
    lights.dao_calculate(fixed.get(), origin);
    EXPECT_EQ(target_of(fixed->render_word0), 0x1000u);
    EXPECT_TRUE(fixed->render_word0 & renderable::dao_request);

    gtl::intrusive_ptr<uobject> dynamic = object_with(0x1000, true);
    urender::r_dao_enable = 0;
    lights.dao_calculate(dynamic.get(), origin);
    urender::r_dao_enable = 1;
    EXPECT_EQ(target_of(dynamic->render_word0), 0x1000u);
    lights.dao_calculate(nullptr, origin);
}

TEST_F(dao_test, a_queued_object_that_died_is_skipped_by_its_job)
{
    gtl::intrusive_ptr<uobject> object = object_with(0, true);
    lights.dao_update(object.get());
    ASSERT_EQ(lights.dao_count(), 1u);
    object.reset();
    lights.dao_mt(0);
    lights.dao_mt(1);
}

// The engine time, moved by hand.
class hand_clock final : public timing_host {
public:
    u64 counter() override { return ticks; }
    u64 frequency() override { return 1000; }
    u64 ticks = 0;
};

// Draws the object once in each of `frames` frames of 16 ms: the word's
// frame stamp is moved off the engine's so that each draw updates it.
void draw_frames(light_server& lights, hand_clock& clock, uobject& object, int frames)
{
    for (int i = 0; i < frames; ++i) {
        clock.ticks += 16;
        engine.timing().update();
        const u64 other_stamp = (engine.frame() + 1) & 0xFF;
        object.render_word0 = (object.render_word0 & ~renderable::dao_stamp_bits) | other_stamp;
        lights.dao_update(&object);
    }
}

TEST_F(dao_test, the_value_in_use_reaches_its_target_exactly_from_below_and_from_above)
{
    hand_clock clock;
    engine.timing().set_host(&clock);
    engine.timing().initialize();
    engine.timing().update();
    for (const auto& [start, target] : {std::pair<u64, u64>{0x1000, 0x9000}, {0x9000, 0x1000}}) {
        gtl::intrusive_ptr<uobject> object = object_with(start, false);
        draw_frames(lights, clock, *object, 1);
        ASSERT_EQ(current_of(object->render_word0), start);
        object->render_word0 = (object->render_word0 & ~renderable::dao_target_bits) |
                               (target << renderable::dao_target_shift);
        draw_frames(lights, clock, *object, 5);
        const u64 early = current_of(object->render_word0);
        EXPECT_TRUE(early > std::min(start, target) && early < std::max(start, target))
            << "on its way after five frames: " << early;
        draw_frames(lights, clock, *object, 2000);
        EXPECT_EQ(current_of(object->render_word0), target) << start << " -> " << target;
        lights.update();
    }
    engine.timing().set_host(nullptr);
}

// A child taking its parent's value while a job writes the child's target
// and request: every job write survives (each update is one exchange).
TEST_F(dao_test, a_child_taking_its_parents_value_never_loses_a_jobs_write)
{
    gtl::intrusive_ptr<uobject> parent = object_with(0x2000, false), child = object_with(0, false);
    constexpr u64 job_bit = u64(1) << 44; // a bit no dao update touches
    std::atomic<bool> stop{false};
    u64 flips = 0;
    std::thread job([&] {
        while (!stop.load()) {
            child->change_word0([&](u64 word) { return word ^ job_bit; });
            ++flips;
        }
    });
    for (int i = 0; i < 200000; ++i)
        child->inherit_dao(*parent);
    stop = true;
    job.join();
    EXPECT_EQ((child->render_word0 & job_bit) != 0, (flips & 1) != 0) << flips << " flips";
    EXPECT_EQ(target_of(child->render_word0), 0x2000u);
}

// An object whose computation job runs while it is destroyed, as a pool
// thread's may once the last reference went after the request was queued.
struct computed_while_dying : uobject {
    ~computed_while_dying() override
    {
        lights->dao_mt(0);
        *untouched = (render_word0 & renderable::dao_request) && target_of(render_word0) == 0;
    }
    light_server* lights = nullptr;
    bool* untouched = nullptr;
};

TEST_F(dao_test, a_queued_object_in_its_destructor_is_skipped_by_its_job)
{
    bool untouched = false;
    computed_while_dying* dying = new computed_while_dying;
    dying->lights = &lights;
    dying->untouched = &untouched;
    gtl::intrusive_ptr<uobject> object(dying);
    object->render_word0 = object_with(0, true)->render_word0.load();
    object->do_create_renderstate();
    object->render_state()->current[0] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    lights.dao_update(object.get());
    ASSERT_EQ(lights.dao_count(), 1u);
    object.reset();
    EXPECT_TRUE(untouched) << "no rays cast for a dying object, no reference raised on it";
}

TEST_F(dao_test, a_server_destroyed_with_jobs_queued_takes_them_back_so_none_runs_after_it)
{
    gtl::intrusive_ptr<uobject> object = object_with(0, true);
    {
        light_server doomed;
        doomed.dao_update(object.get());
        doomed.dao_update_queue();
    }
    while (engine.pool().help()) {
    }
    EXPECT_TRUE(object->render_word0 & renderable::dao_request) << "never computed";
}

TEST_F(dao_test, a_cancelled_job_never_runs_and_one_left_queued_runs_on_the_pool)
{
    gtl::intrusive_ptr<uobject> taken_back = object_with(0, true), computed = object_with(0, true);
    lights.dao_update(taken_back.get());
    lights.dao_update_queue();
    lights.dao_cancel();
    EXPECT_TRUE(taken_back->render_word0 & renderable::dao_request) << "taken back before it ran";
    lights.update();
    lights.dao_update(computed.get());
    lights.dao_update_queue();
    while (engine.pool().help()) {
    }
    EXPECT_FALSE(computed->render_word0 & renderable::dao_request);
    EXPECT_EQ(target_of(computed->render_word0), 0xFFFFu) << "every ray free";
}

} // namespace
