// The body's view cache: one refresh an engine frame whoever asks first,
// the head from "loc_head" (else "loc_eyes", else the body's transform at
// its standing eye point), the aim from the body's axes unless the body
// was drawn in the last frame and has "loc_forward", and readers on four
// threads at once seeing one refresh.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "objects/base/base_npc.h"
#include "objects/base/object_doubles.h"
#include "vEdiroz/engine/cengine.h"

namespace npc_cache_test {

// The view tests set up a body, call engine.next_frame() to open a new frame, place the transform
// or locators, and then read the cached eye, head direction or aim. That order matters, because
// whatever moves after a frame's first read stays unseen until the next frame. body_with builds a
// body with a test skeleton, bones_of reaches that skeleton so a test can place its locators, and
// expect_point compares what comes back. The last test covers the visibility queries instead.
class cached_body final : public base_npc {};

// A locator's model-space transform: turned by `yaw` about the vertical,
// its origin at (x, y, z).
matrix_43T locator_at(float x, float y, float z, float yaw)
{
    const float s = std::sin(yaw), c = std::cos(yaw);
    // The fourth column holds the origin and the third the forward axis: a yaw of a quarter turn
    // gives s = 1 and c = 0, so forward becomes (1, 0, 0).
    return {{{c, 0, s, x}, {0, 1, 0, y}, {-s, 0, c, z}}};
}

// A body standing at (10, 0, 0) with a skeleton of one bone and `locators`.
gtl::intrusive_ptr<cached_body> body_with(std::initializer_list<const char*> locators)
{
    gtl::intrusive_ptr<cached_body> body(new cached_body);
    // Standing off the origin shows that a locator's model-space point is carried into the world:
    // x 0 must come out as 10.
    body->xform.c = {10, 0, 0, 1};
    body->bounding_box = {{-0.3f, 0, -0.3f, 1}, {0.3f, 1.8f, 0.3f, 1}};
    body->model = new object_test::test_model(
        "body", std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"}, locators));
    // The attach points are looked up by name in the model, so the model has to be set before this
    // call.
    body->on_create_model();
    return body;
}

object_test::test_skeleton& bones_of(cached_body& body)
{
    // Valid only while the body holds the test_model that body_with gave it; the cast is
    // unchecked.
    return *static_cast<object_test::test_model*>(body.model.get())->bones();
}

void expect_point(const _vector& got, float x, float y, float z, const char* what = "")
{
    SCOPED_TRACE(what);
    // The tolerance absorbs float rounding, such as the cosine of a quarter turn not being exactly
    // 0.
    EXPECT_NEAR(got.x, x, 1e-5f);
    EXPECT_NEAR(got.y, y, 1e-5f);
    EXPECT_NEAR(got.z, z, 1e-5f);
}

TEST(npc_cache, the_head_comes_from_loc_head_else_loc_eyes_else_the_standing_eye)
{
    struct head_case {
        const char* what;
        std::initializer_list<const char*> locators;
        bool head_point;  // the skeleton carries a head locator with a transform
    };
    const head_case cases[] = {
        {"loc_head", {"loc_head"}, true},
        {"loc_eyes when loc_head is missing", {"loc_eyes"}, true},
        {"loc_head before loc_eyes", {"loc_eyes", "loc_head"}, true},
        {"neither", {"loc_eye_left"}, false},
    };
    for (const head_case& c : cases) {
        SCOPED_TRACE(c.what);
        gtl::intrusive_ptr<cached_body> body = body_with(c.locators);
        engine.next_frame();
        if (c.head_point) {
            ASSERT_NE(body->head_attp, 0xFFFF);
            bones_of(*body).points[body->head_attp] = locator_at(0, 1.6f, 0.1f, 0);
            expect_point(body->eye_position(), 10, 1.6f, 0.1f);
        } else {
            // An eye locator for one side does not stand in for the head, so the id stays at the
            // "none" value.
            EXPECT_EQ(body->head_attp, 0xFFFF);
            expect_point(body->eye_position(), 10, 1.8f, 0, "the top of the standing box");
        }
        expect_point(body->head_direction(), 0, 0, 1);
        body->model = nullptr;
    }
}

TEST(npc_cache, two_reads_in_one_frame_give_the_first_refresh)
{
    gtl::intrusive_ptr<cached_body> body(new cached_body);
    body->bounding_box = {{-0.3f, 0, -0.3f, 1}, {0.3f, 1.8f, 0.3f, 1}};
    engine.next_frame();
    expect_point(body->eye_position(), 0, 1.8f, 0);
    // Moved after the first read, so the cached eye must still show x 0.
    body->xform.c = {5, 0, 0, 1};
    expect_point(body->eye_position(), 0, 1.8f, 0, "within the frame the cache stays");
    engine.next_frame();
    expect_point(body->eye_position(), 5, 1.8f, 0, "the next frame refreshes it");
    expect_point(body->fwd_dir(), 0, 0, 1);
}

TEST(npc_cache, the_aim_follows_loc_forward_only_for_a_body_drawn_in_the_last_frame)
{
    gtl::intrusive_ptr<cached_body> body = body_with({"loc_forward", "loc_head"});
    ASSERT_NE(body->forward_attp, 0xFFFF);
    constexpr float quarter = 1.5707964f;
    bones_of(*body).points[body->forward_attp] = locator_at(0, 1, 0, quarter);
    engine.next_frame();
    expect_point(body->fwd_dir(), 0, 0, 1, "not drawn: the body's own axes");
    // Stamped before the frame moves on, so that at the next read this frame is the last one.
    body->cur_vis_frame = engine.frame();
    engine.next_frame();
    expect_point(body->fwd_dir(), 1, 0, 0);
    EXPECT_NEAR(body->cached_angles().y, quarter, 1e-5f);
    body->model = nullptr;
}

TEST(npc_cache, readers_on_four_threads_see_one_refresh)
{
    gtl::intrusive_ptr<cached_body> body = body_with({"loc_head"});
    bones_of(*body).points[body->head_attp] = locator_at(0, 1.6f, 0, 0);
    for (int round = 0; round < 20; ++round) {
        engine.next_frame();
        // Written before any reader starts, and different each round, so a view left from the
        // round before would show: in round 3 an x of 2 counts as wrong.
        body->xform.c = {float(round), 0, 0, 1};
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&] {
                // The four threads compete for the round's first read, then go on reading the
                // cached view. Exact comparison works because the locator adds 0 to a small whole
                // number.
                for (int i = 0; i < 200; ++i)
                    if (body->eye_position().x != float(round) || body->fwd_dir().z != 1)
                        ++wrong;
            });
        // Every reader must finish before the count is checked and the next round moves the body.
        for (std::thread& each : readers)
            each.join();
        EXPECT_EQ(wrong.load(), 0) << round;
    }
    body->model = nullptr;
}

TEST(npc_cache, a_body_without_a_brain_or_health_sees_nothing)
{
    gtl::intrusive_ptr<cached_body> body(new cached_body);
    gtl::intrusive_ptr<cached_body> other(new cached_body);
    // Health above 0 leaves the missing brain to account for the refusal.
    body->health = 1;
    EXPECT_FALSE(body->test_visible(other.get(), 1000)) << "no brain";
    body->health = 0;
    EXPECT_FALSE(body->test_visible_strict(other.get(), 0)) << "health 0";
}

} // namespace npc_cache_test
