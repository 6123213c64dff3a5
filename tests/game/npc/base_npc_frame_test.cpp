// The body's frame: the transform step runs the brain between the AI
// position steps only with time passed and a skeleton, smooths the height
// while the level settles or the body rides something, and turns a body
// that faces its enemy; the state step ends a death once; the script
// toggles switch the body's updates and stop its brain when off; the
// start-up call is queued where the level will run it.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

#include "objects/base/base_npc.h"
#include "objects/base/object_doubles.h"
#include "objects/base/parent_context.h"
#include "support/level_doubles.h"
#include "support/plain_game.h"
#include "support/npc/zombie_links.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace base_npc_frame_cases {

// A brain that counts what the body asks of it; its frame moves the body
// one metre up through ai_pos, as a motor does.
class counting_brain final : public ibrain_unit {
public:
    base_brain_unit* base_brain() override { return nullptr; }
    // The pointer does not own the body and stays null without an owner, which on_frame checks
    // before it moves anything.
    void construct(uobject* owner, ground::holder*) override { body = owner ? owner->dcast_base_npc() : nullptr; }
    void destroy() override {}
    void on_frame(u32) override
    {
        // Counted before the check, so a frame shows up even when the brain has no body or may not
        // move it.
        ++frames;
        if (body && moves) {
            const _vector at = body->xform.c;
            body->move({at.x, at.y + 1, at.z, 1}, 0);
        }
    }
    void commit_update_mem() override { ++commits; }
    u32 uprise_priority_ai(u32) override { return 0; }
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}
    bool faces_enemy(u32, float& rate) const override
    {
        // The rate is written even when the answer is no, so the caller never reads an unset
        // value.
        rate = turn_rate;
        return facing;
    }
    void on_body_deactivated() override { ++deactivations; }

    base_npc* body = nullptr;
    bool moves = false;
    bool facing = false;
    float turn_rate = 0;
    int frames = 0, commits = 0, deactivations = 0;
};

class frame_body final : public base_npc {
public:
    uobject* faced_object() const override { return faced; }
    // Smoothing is always allowed here, so the cases differ only in their own inputs.
    bool should_smooth_height() const override { return true; }
    void die_end() override
    {
        // Counts the call and then runs the real ending, so the state read afterwards is the base
        // class's own.
        ++die_ends;
        base_npc::die_end();
    }
    // A plain pointer: the target must stay alive for as long as the body may look at it.
    uobject* faced = nullptr;
    int die_ends = 0;
};

// The fields from dt to target are inputs, and the last three are what the step must leave behind.
struct frame_case {
    const char* what;
    u32 dt;
    bool skeleton;
    bool attached;
    bool facing;
    float turn_rate;
    _vec3<float> target;  // relative to the body
    int frames;           // brain frames run
    float height;         // the body's height after the step
    float yaw;            // the body's yaw after the step
};

// Reads the yaw back from the three axes; pitch and roll are computed too but dropped.
float yaw_of(const _matrix& m)
{
    float pitch = 0, yaw = 0, roll = 0;
    _matrix::get_angles_xyz(pitch, yaw, roll, m.i, m.j, m.k);
    return yaw;
}

TEST(base_npc_frame, the_transform_step_by_case)
{
    // Half of pi. Yaw 0 faces along +z and a quarter turn faces +x, so a target at {1, 0, 0} asks
    // for this value and one at {0, 0, 1} for 0.
    constexpr float quarter = 1.5707964f;
    // No level runs here: every case is in the level's first frames, so a
    // move of the brain reaches the height smoothed 0.1 new to 0.9 old.
    const frame_case cases[] = {
        {"no time passed: only the entity's step", 0, true, false, true, 0, {1, 0, 0}, 0, 0, quarter},
        {"no skeleton: the brain stays idle", 33, false, false, false, 0, {0, 0, 1}, 0, 0, 0},
        {"the first five frames smooth the height", 33, true, false, false, 0, {0, 0, 1}, 1, 0.1f, 0},
        {"attached: the AI position is not applied", 33, true, true, false, 0, {0, 0, 1}, 1, 0, 0},
        {"a tiny turn rate snaps to the target", 33, true, false, true, 0.000009f, {1, 0, 0}, 1, 0.1f, quarter},
        {"a turn rate with no frame time keeps the yaw", 33, true, false, true, 1, {1, 0, 0}, 1, 0.1f, 0},
        {"the enemy straight above: yaw 0", 33, true, false, true, 0, {0, 5, 0}, 1, 0.1f, 0},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new body for each case, since the smoothing mixes in the old height and would carry
        // one case over into the next.
        gtl::intrusive_ptr<frame_body> body(new frame_body);
        body->health = 1;
        if (c.skeleton)
            body->model = new object_test::test_model(
                "body", std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"}));
        // Created outside the branch so that it lives until the body is detached at the end of the
        // case.
        gtl::intrusive_ptr<uobject> lift(new uobject);
        if (c.attached) {
            body->set_parent(uobject::object_ref(lift.get()), parent_context{});
            body->att_bone_id = 0;
        }
        gtl::intrusive_ptr<uobject> target(new uobject);
        target->xform.c = {c.target.x, c.target.y, c.target.z, 1};
        body->faced = target.get();
        auto brain = std::make_unique<counting_brain>();
        // Taken before the brain is moved into the body. It dangles once the brain is replaced, so
        // the checks on it must come before brain(nullptr).
        counting_brain& seen = *brain;
        brain->moves = true;
        brain->facing = c.facing;
        brain->turn_rate = c.turn_rate;
        body->brain(std::move(brain));
        // A quarter turn away from the case's answer, where it turns.
        if (c.facing && c.turn_rate == 0 && (c.yaw == 0 || c.dt == 0))
            body->xform.set_angles_xyz_preserve_pos_scale(0, quarter, 0);
        // The body's own transform is passed as the wanted one, so any change seen below was made
        // during the step.
        body->update_xform(c.dt, body->xform);
        EXPECT_EQ(seen.frames, c.frames);
        // The brain lifts the body from 0 to 1, which smoothed gives 0.1 * 1 + 0.9 * 0 = 0.1. The
        // attached body also gets its brain frame but stays at 0.
        EXPECT_NEAR(body->xform.c.y, c.height, 1e-5f);
        EXPECT_NEAR(yaw_of(body->xform), c.yaw, 1e-3f);
        // Locals are released in reverse order, the lift before the body, so the link between them
        // is undone first.
        body->set_parent(uobject::object_ref(), parent_context{});
        body->brain(nullptr);
    }
}

TEST(base_npc_frame, the_ai_position_and_yaw_wait_for_their_bits_and_clear_them)
{
    gtl::intrusive_ptr<frame_body> body(new frame_body);
    body->ai_pos = {1, 2, 3};
    // Three different angles, so the checks can tell that only the middle one is used: the yaw
    // becomes 0.5, and an up axis with y near 1 shows that 0.4 and 0.6 were left out.
    body->body_angles = {0.4f, 0.5f, 0.6f};
    body->apply_ai_pos_rot();
    EXPECT_EQ(body->xform.c.x, 0) << "no bit: nothing";
    body->npc_flags |= base_npc_flag::ai_pos_pending | base_npc_flag::yaw_pending;
    body->apply_ai_pos_rot();
    EXPECT_EQ(body->xform.c.x, 1);
    EXPECT_EQ(body->xform.c.z, 3);
    EXPECT_NEAR(yaw_of(body->xform), 0.5f, 1e-5f) << "upright, turned by the body yaw";
    EXPECT_NEAR(body->xform.j.y, 1, 1e-6f);
    // Both bits are used up by the call, so a position or yaw is applied once per request.
    EXPECT_EQ(body->npc_flags & (base_npc_flag::ai_pos_pending | base_npc_flag::yaw_pending), 0);
}

TEST(base_npc_frame, a_dead_body_ends_its_death_exactly_once_and_commits_its_brain)
{
    gtl::intrusive_ptr<frame_body> body(new frame_body);
    auto brain = std::make_unique<counting_brain>();
    counting_brain& seen = *brain;
    body->brain(std::move(brain));
    body->health = 1;
    body->update_state(33);
    EXPECT_EQ(body->die_ends, 0) << "alive";
    body->health = 0;
    // The link is set up before the dead body's first state step, which would otherwise be free to
    // end the death.
    support::hold_with_zombies(*body, 1);
    body->update_state(33);
    EXPECT_NE(body->dying_mask & 4u, 0u) << "a zombie link holds the dead body in its dying";
    EXPECT_EQ(body->die_ends, 0);
    support::hold_with_zombies(*body, 0);
    // Three steps rather than one, so an ending repeated on later frames would push the count past
    // 1.
    for (int frame = 0; frame < 3; ++frame)
        body->update_state(33);
    EXPECT_EQ(body->dying_mask & 4u, 0u);
    EXPECT_EQ(body->die_ends, 1);
    EXPECT_TRUE(body->fully_dead);
    body->update_end();
    // Five state steps have run by now, so a count of 1 shows that the commit belongs to
    // update_end alone.
    EXPECT_EQ(seen.commits, 1);
    body->brain(nullptr);
}

TEST(base_npc_frame, the_toggles_switch_the_body_and_stop_its_brain_when_off)
{
    gtl::intrusive_ptr<frame_body> body(new frame_body);
    body->health = 1;
    auto brain = std::make_unique<counting_brain>();
    counting_brain& seen = *brain;
    body->brain(std::move(brain));
    // Reads the flag anew at each call, so one lambda serves after every toggle.
    const auto off = [&] { return (body->object_flags & object_flag::scheduler_disabled) != 0; };
    // 1 switches off, 0 switches on and 2 flips the present state. The brain is told only when the
    // body goes off, so its count runs 1, 1, 2, 2 over the four toggles checked here.
    body->vs_action_toggle(1);
    EXPECT_TRUE(off());
    EXPECT_EQ(seen.deactivations, 1);
    body->vs_action_toggle(2);
    EXPECT_FALSE(off()) << "2 on a body switched off switches it on";
    EXPECT_EQ(seen.deactivations, 1);
    body->vs_action_toggle(2);
    EXPECT_TRUE(off()) << "and on a running body off";
    EXPECT_EQ(seen.deactivations, 2);
    body->vs_action_toggle(0);
    EXPECT_FALSE(off());
    EXPECT_EQ(seen.deactivations, 2);
    // Switching back on also leaves the body open to this query again, as it has health left.
    EXPECT_NE(body->type_flags.load() & query_flag::fast_explosion, 0) << "alive";
    body->vs_action_toggle(1);
    body->brain(nullptr);
}

TEST(base_npc_frame, the_startup_call_waits_for_the_level_start_or_the_next_frame_and_goes_with_the_body)
{
    support::plain_game game;
    support::frame_level level;
    g_game = &game;
    g_level = &level;
    gtl::intrusive_ptr<frame_body> body(new frame_body);
    // Copied while the body exists, because after its destruction there is nothing left to ask for
    // the callback to look up.
    const serializable_callback queued = body->gamestart_callback();
    // The frame count picks the queue: 0 means the level has not begun, and from 1 on the call
    // goes to the frame callbacks.
    level.frames = 0;
    body->play_startup_animation();
    EXPECT_TRUE(game.level_begin_callbacks.exist(queued)) << "before the first frame: at the level's start";
    EXPECT_FALSE(game.frame_callbacks.exist(queued));
    level.frames = 1;
    body->play_startup_animation();
    EXPECT_TRUE(game.frame_callbacks.exist(queued)) << "once the level runs: the next frame";
    // Drops the test's reference while the game and level globals are still set, so the queues are
    // there for the body to withdraw from.
    body = nullptr;
    EXPECT_FALSE(game.level_begin_callbacks.exist(queued)) << "a destroyed body withdraws its calls";
    EXPECT_FALSE(game.frame_callbacks.exist(queued));
    // Both globals point at locals of this test and must not outlive them.
    g_level = nullptr;
    g_game = nullptr;
}

TEST(base_npc_frame, angle_lerp_lands_on_the_target_within_reach_and_never_lags_past_its_bound)
{
    // The arguments are the present angle, the target, the speed, the allowed lag and the time
    // step. Here a step of 10 * 1 exceeds the 0.5 to go, so the result stops at the target.
    EXPECT_NEAR(angle_lerp(0, 0.5f, 10, 1000, 1), 0.5f, 1e-3f) << "within reach";
    EXPECT_NEAR(angle_lerp(0, 1.0f, 0.25f, 1000, 1), 0.25f, 1e-3f) << "a step of speed x dt";
    // The same step would reach only 0.25, but a lag bound of 0 pulls the result all the way to
    // 1.0.
    EXPECT_NEAR(angle_lerp(0, 1.0f, 0.25f, 0, 1), 1.0f, 1e-3f) << "no lag allowed: on the target";
    // Across the half turn the two angles are only about 0.283 apart, and the result comes back as
    // -3.0 rather than 3.283.
    EXPECT_NEAR(angle_lerp(3.0f, -3.0f, 10, 1000, 1), -3.0f, 1e-3f) << "the short way across the half turn";
}

} // namespace base_npc_frame_cases
