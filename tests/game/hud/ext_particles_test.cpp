// The HUD's particle list over particle models that record what is asked
// of them: the delayed start, names without a system, stops by name and for
// every effect, an owner that dies, the placement before the camera and the
// drawing, and plays from another thread while the serial step prunes. The
// stops by type and the wipe need the game's HUD particle types and run in
// the demo engine's test (engine/hud_engine_test.cpp).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "core/math/matrix4.h"
#include "game/hud/ext_particles.h"
#include "objects/base/uobject.h"
#include "support/particle_effects.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// An owner whose centre and life a test sets by hand. The list gets a weak pointer to it, so the
// test must hold its own strong one for as long as the owner should exist.
class watched_object final : public uobject {
public:
    _vector center() const override { return at; }
    bool is_alive() const override { return alive; }
    _vector at{0, 0, 0, 1};
    bool alive = true;
};

class hud_particles : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = g_render;
        // The effects' models come from whatever server g_render points to, so the recording one
        // goes in before the first step and the previous one is put back in TearDown.
        g_render = &server;
        server.logs.reserve(64);
        // The camera belongs to the global engine and keeps what the last test left in it. At the
        // origin, looking along z with an identity view, view space and world space coincide, and
        // expected positions can be read off directly.
        camera().position = {0, 0, 0, 1};
        camera().direction = {0, 0, 1, 0};
        camera().up = {0, 1, 0, 0};
        camera().right = {1, 0, 0, 0};
        camera().view_matrix = matrix4::identity();
    }
    void TearDown() override
    {
        // Emptied while the recording server is still installed, so no effect made by it is left
        // in the list when g_render changes back.
        list.clear();
        g_render = previous;
        camera().view_matrix = matrix4::identity();
    }
    static engine_camera& camera() { return engine.camera(); }
    // One game frame. The order matters: update carries out starts and stops and marks what has
    // finished, then on_serial removes the finished ones, so an effect that finishes in update is
    // gone by the end of the same step.
    void step()
    {
        list.update(camera());
        list.on_serial();
    }
    ext_particles::item only()
    {
        u_vector<ext_particles::item> effects = list.effects();
        EXPECT_EQ(effects.size(), 1u);
        // EXPECT_EQ does not leave the function, so an empty list needs the default item here to
        // avoid reading past the end.
        return effects.empty() ? ext_particles::item{} : effects[0];
    }

    level_test::manual_clock clock;
    support::particle_server server;
    // Declared after the server and therefore destroyed before it.
    ext_particles list{1};
    urender::server* previous = nullptr;
};

} // namespace

TEST_F(hud_particles, a_delayed_effect_starts_when_its_time_comes_and_a_name_without_a_system_goes)
{
    // In the order of the arguments as the tests use them: true fixes the effect to the camera,
    // the next false leaves it rotated with the view, 500 is the delay in milliseconds, then come
    // an optional point and an optional owner.
    list.play(str_shared("blood"), 1, true, false, 500, nullptr, {});
    step();
    EXPECT_TRUE(server.logs.empty()) << "no model before 500 ms";
    EXPECT_EQ(only().state, ext_particles::waiting);
    clock.advance(200);
    clock.advance(200);
    step();
    EXPECT_TRUE(server.logs.empty());
    // 200 + 200 left it waiting at 400 ms. This brings the clock to exactly 500, and reaching the
    // delay is enough: the effect need not be past it.
    clock.advance(100);
    step();
    ASSERT_EQ(server.logs.size(), 1u);
    EXPECT_EQ(server.logs[0].plays, 1);
    EXPECT_EQ(server.logs[0].local, 1) << "camera-fixed";
    EXPECT_EQ(server.logs[0].hud_flag, 1) << "the list's HUD flag";
    EXPECT_EQ(only().state, ext_particles::running);

    list.play(str_shared("missing_splash"), 1, true, false, 0, nullptr, {});
    // The two halves of step() run apart here to show that update leaves the finished effect in
    // the list (count 2) and that on_serial is what takes it out (count 1).
    list.update(camera());
    EXPECT_EQ(list.count(), 2u);
    list.on_serial();
    EXPECT_EQ(list.count(), 1u) << "finished on its first step, gone in the next serial step";
    EXPECT_EQ(list.render_copy().size(), 1u);
}

TEST_F(hud_particles, stops_by_name_and_for_all_let_the_systems_end_and_then_the_effects_go)
{
    list.play(str_shared("rain"), 0, true, false, 0, nullptr, {});
    list.play(str_shared("dust"), 0, false, false, 0, nullptr, {});
    step();
    ASSERT_EQ(server.logs.size(), 2u);
    EXPECT_EQ(server.logs[1].local, 0) << "world-placed";

    list.stop(str_shared("nothing"), true);
    // A stop shows in the model's log after the next step, so the check comes after one, even
    // where nothing should happen.
    step();
    EXPECT_EQ(server.logs[0].stops + server.logs[1].stops, 0) << "a name no effect has changes nothing";

    list.stop(str_shared("dust"), true);
    step();
    EXPECT_EQ(server.logs[1].stops, 1);
    EXPECT_EQ(server.logs[1].keep, 0) << "at once";
    EXPECT_EQ(list.count(), 2u) << "stopped, it ends with its system";
    // The first step passed the stop to the system. This one finds the system ended and prunes the
    // effect.
    step();
    EXPECT_EQ(list.count(), 1u);

    // Dust is gone by now, so this reaches rain alone. The false lets living particles finish,
    // where true above cut them off.
    list.stop(ext_particles::all_groups, false);
    step();
    EXPECT_EQ(server.logs[0].stops, 1);
    EXPECT_EQ(server.logs[0].keep, 1) << "its particles finish";
    step();
    EXPECT_EQ(list.count(), 0u);
}

TEST_F(hud_particles, an_effect_follows_its_owner_and_stops_when_the_owner_dies)
{
    gtl::intrusive_ptr<watched_object> owner(new watched_object);
    // Seen from the origin, the centre (1, 0, 1) lies in the direction (0.7071, 0, 0.7071), which
    // is where the two square roots below come from.
    owner->at = {1, 0, 1, 1};
    list.play(str_shared("breath"), 0, true, false, 0, nullptr, gtl::weak_ptr<uobject>(owner.get()));
    EXPECT_TRUE(only().has_owner);
    step();
    step();
    const matrix_43T facing = only().transform;
    const _matrix m = matrix4::from_43T(facing);
    EXPECT_NEAR(m.k.x, std::sqrt(0.5f), 1e-5f) << "faces from the camera toward the owner's centre";
    EXPECT_NEAR(m.k.z, std::sqrt(0.5f), 1e-5f);
    // The owner turns the effect but does not move it: pushed 0.34 along the facing instead, it
    // would have z 0.34 * 0.7071 = 0.24.
    EXPECT_NEAR(m.c.z, 0.34f, 1e-5f) << "at its place before the camera";

    // The object still exists, because the test holds it, and the weak pointer stays valid. It is
    // is_alive turning false that must stop the effect.
    owner->alive = false;
    step();
    ASSERT_EQ(server.logs.size(), 1u);
    EXPECT_EQ(server.logs[0].stops, 1);
    EXPECT_EQ(server.logs[0].keep, 1) << "orphaned: its particles finish";
    step();
    EXPECT_EQ(list.count(), 0u);
}

TEST_F(hud_particles, effects_stand_before_the_camera_or_beyond_their_point_and_draw_in_its_frame)
{
    const _vector ahead{0, 0, 2, 1};
    const _vector at_camera{0, 0, 0, 1};
    list.play(str_shared("point"), 0, true, false, 0, &ahead, {});
    list.play(str_shared("at_camera"), 0, true, false, 0, &at_camera, {});
    list.play(str_shared("unrotated"), 0, true, true, 0, nullptr, {});
    list.play(str_shared("world"), 0, false, false, 0, nullptr, {});
    // Read before any step: play itself works out the positions, using the point it was given.
    u_vector<ext_particles::item> effects = list.effects();
    ASSERT_EQ(effects.size(), 4u);
    EXPECT_NEAR(effects[0].position.z, 2.34f, 1e-5f) << "pushed 0.34 m beyond the point";
    EXPECT_NEAR(effects[1].position.z, 0.34f, 1e-5f) << "a point at the camera plays straight ahead";
    // The direction to a point at the camera has zero length. Normalising it blindly would give
    // NaN, which fails this comparison.
    EXPECT_EQ(effects[1].position.x, 0.0f);

    step();
    // The camera turned a quarter to the right and moved.
    camera().position = {5, 0, 0, 1};
    // There is no update after the turn, so whatever moves now is moved by the camera handed to
    // render_single. The point at view z 2.34 lands at 5 + 2.34 * 1 = 7.34 on the world's x axis.
    camera().direction = {1, 0, 0, 0};
    camera().right = {0, 0, -1, 0};
    u32 count = 0;
    EXPECT_TRUE(list.render_single(camera(), count));
    EXPECT_EQ(count, 4u);
    ASSERT_EQ(server.drawn.size(), 4u);
    const _matrix point = matrix4::from_43T(server.drawn[0].transform);
    EXPECT_NEAR(point.c.x, 5 + 2.34f, 1e-5f) << "the view-space point carried by the camera's frame";
    EXPECT_NEAR(point.k.x, 1, 1e-5f);
    // The camera's turn must not reach this one: carried by the camera's frame, both its c.z and
    // its k.z would be 0.
    const _matrix unrotated = matrix4::from_43T(server.drawn[2].transform);
    EXPECT_NEAR(unrotated.c.z, 0.34f, 1e-5f) << "identity rows: straight along z";
    EXPECT_NEAR(unrotated.k.z, 1, 1e-5f);
    EXPECT_EQ(server.logs[3].moves, 1) << "a world effect is placed at the camera's frame each drawing";
    const _matrix world = matrix4::from_43T(server.drawn[3].transform);
    EXPECT_EQ(world.c.x, 0.0f) << "and drawn with its own transform";

    // Both the list and the copy kept for drawing must be empty at once, with no step in between.
    list.on_map();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_TRUE(list.render_copy().empty());
}

TEST_F(hud_particles, plays_from_another_thread_meet_the_frame_and_serial_steps)
{
    std::atomic<bool> done{false};
    std::thread player([&] {
        // No system exists for either name, so an effect needs just one step to finish, and the
        // list is filled and pruned at the same time.
        for (int i = 0; i < 2000; ++i)
            list.play(str_shared(i % 2 ? "missing_a" : "missing_b"), 0, true, false, 0, nullptr, {});
        done = true;
    });
    while (!done) {
        list.stop(str_shared("missing_a"), false);
        step();
    }
    // Plays may still arrive after the loop's last step. Once the thread has been joined no more
    // can come, so a single step is enough to finish and remove the rest.
    player.join();
    step();
    EXPECT_EQ(list.count(), 0u) << "every effect finished and was pruned";
}
