// The body's orientation and teleports: body and head angles are wrapped
// into [-pi, pi) (7 rad is 0.7168, +-pi is -pi), movement angles are kept as
// given, a new body yaw waits for apply_ai_pos_rot unless the body rides a
// parent, and a soft placement of a few centimetres is no teleport while a
// hard one takes the transform's angles and drops the pending AI steps.

#include <gtest/gtest.h>

#include <cmath>

#include "objects/base/base_npc.h"
#include "animation/skeleton/ground_pos.h"
#include "objects/base/parent_context.h"

namespace base_npc_placement_cases {

constexpr float pi = 3.1415927f;

class placed_body final : public base_npc {};

bool yaw_waits(const base_npc& body)
{
    return (body.npc_flags & base_npc_flag::yaw_pending) != 0;
}

TEST(base_npc_placement, angles_by_case)
{
    struct angle_case {
        const char* what;
        float given;
        float body;  // the body's (and head's) angle after setting `given`
    };
    const angle_case cases[] = {
        {"7 rad", 7, 0.7168147f},
        {"-7 rad", -7, -0.7168147f},
        {"pi wraps to -pi", pi, -pi},
        {"-pi stays", -pi, -pi},
        {"just below pi stays", 3.14f, 3.14f},
        {"0", 0, 0},
    };
    for (const angle_case& c : cases) {
        SCOPED_TRACE(c.what);
        gtl::intrusive_ptr<placed_body> body(new placed_body);
        body->set_body_angles(c.given, c.given, c.given);
        EXPECT_NEAR(body->body_angles.x, c.body, 1e-4f);
        EXPECT_NEAR(body->body_angles.y, c.body, 1e-4f);
        EXPECT_EQ(body->body_angles_unaffected.z, body->body_angles.z);
        EXPECT_TRUE(yaw_waits(*body));
        body->head_angles(c.given, c.given, c.given);
        EXPECT_NEAR(body->head.x, c.body, 1e-4f);
        body->set_move_angles(c.given, c.given, c.given);
        EXPECT_EQ(body->move_angles.x, c.given) << "movement angles are kept as given";
    }
}

TEST(base_npc_placement, the_ai_yaw_turns_the_transform_at_the_next_application_and_not_while_riding)
{
    gtl::intrusive_ptr<placed_body> body(new placed_body);
    body->set_body_angles(0.25f, 0, -0.5f);
    body->ai_set_yaw(pi / 2);
    EXPECT_EQ(body->body_angles.x, 0.25f) << "pitch and roll stay";
    EXPECT_EQ(body->body_angles.z, -0.5f);
    body->apply_ai_pos_rot();
    EXPECT_NEAR(base_npc::heading(body->xform), pi / 2, 1e-5f);
    EXPECT_FALSE(yaw_waits(*body));

    gtl::intrusive_ptr<uobject> lift(new uobject);
    body->set_parent(uobject::object_ref(lift.get()), parent_context{});
    body->att_bone_id = 0;
    body->ai_set_yaw(0);
    EXPECT_FALSE(yaw_waits(*body)) << "a body riding a parent keeps the parent's turn";
    body->set_parent(uobject::object_ref(), parent_context{});
}

TEST(base_npc_placement, the_matrix_angles_reach_the_head_unless_body_only)
{
    gtl::intrusive_ptr<placed_body> body(new placed_body);
    _matrix turned = body->xform;
    turned.set_angles_xyz_preserve_pos_scale(0, 1, 0);
    body->head_angles(0.5f, 0.5f, 0);
    body->set_angles_from_matrix(turned, true);
    EXPECT_NEAR(body->body_angles.y, 1, 1e-5f);
    EXPECT_EQ(body->head.y, 0.5f) << "body only";
    body->set_angles_from_matrix(turned, false);
    EXPECT_NEAR(body->head.y, 1, 1e-5f);
    EXPECT_NEAR(body->head.x, 0, 1e-5f);
}

TEST(base_npc_placement, teleports_soft_and_hard)
{
    struct teleport_case {
        const char* what;
        float distance;
        int mode;
        bool teleported;
    };
    const teleport_case cases[] = {
        {"soft, 3 cm: the transform only", 0.03f, 0, false},
        {"soft, 4 cm: a teleport", 0.04f, 0, true},
        {"hard, in place: a teleport", 0, 1, true},
    };
    for (const teleport_case& c : cases) {
        SCOPED_TRACE(c.what);
        gtl::intrusive_ptr<placed_body> body(new placed_body);
        body->head_angles(0.3f, 0.3f, 0);
        body->ai_pos = {9, 9, 9};
        body->npc_flags |= base_npc_flag::ai_pos_pending;
        _matrix placed = body->xform;
        placed.set_angles_xyz_preserve_pos_scale(0, 2, 0);
        placed.c = {c.distance, 0, 0, 1};
        body->force_transform(placed, c.mode);
        EXPECT_EQ(body->xform.c.x, c.distance) << "the transform is always placed";
        if (c.teleported) {
            EXPECT_NEAR(body->head.y, 2, 1e-5f);
            EXPECT_NEAR(body->body_angles.y, 2, 1e-5f);
            EXPECT_EQ(body->ai_pos.x, c.distance);
            EXPECT_EQ(body->npc_flags & (base_npc_flag::ai_pos_pending | base_npc_flag::yaw_pending), 0);
        } else {
            EXPECT_EQ(body->head.y, 0.3f);
            EXPECT_EQ(body->ai_pos.x, 9.0f);
            EXPECT_NE(body->npc_flags & base_npc_flag::ai_pos_pending, 0);
        }
    }
}

TEST(base_npc_placement, bodies_scale_within_fifteen_percent)
{
    gtl::intrusive_ptr<placed_body> body(new placed_body);
    float low = 0, high = 0;
    body->scale_limits(low, high);
    EXPECT_EQ(low, 0.85f);
    EXPECT_EQ(high, 1.15f);
    EXPECT_TRUE(body->scale_allowed());
}

// The ride on an attach point: the first transform after an attach is the
// hand-over (the capsule's teleport), later ones move it; the body takes
// the parent's angles and the head keeps its turn from the body.
TEST(base_npc_placement, the_first_attached_transform_hands_over_and_the_head_keeps_its_turn)
{
    gtl::intrusive_ptr<placed_body> body(new placed_body);
    body->health = 1;
    gtl::intrusive_ptr<uobject> lift(new uobject);
    body->set_body_angles(0, 0.5f, 0);
    body->head_angles(0.1f, 0.75f, 0);
    body->on_after_attach(uobject::object_ref(lift.get()), parent_context{});
    EXPECT_EQ(body->npc_flags & base_npc_flag::attach_handed_over, 0) << "an attach starts the hand-over anew";
    _matrix ride = body->xform;
    ride.set_angles_xyz_preserve_pos_scale(0, 3, 0);
    ride.c = {2, 1, 0, 1};
    body->process_attached_xform(ride, 16);
    EXPECT_NE(body->npc_flags & base_npc_flag::attach_handed_over, 0);
    EXPECT_NEAR(body->body_angles.y, 3, 1e-5f);
    EXPECT_NEAR(body->head.y, 3.25f - 2 * pi, 1e-4f) << "0.25 rad past the body, wrapped";
    EXPECT_NEAR(body->head.x, 0.1f, 1e-5f);
    body->process_attached_xform(ride, 16);
    EXPECT_NE(body->npc_flags & base_npc_flag::attach_handed_over, 0) << "later calls only move";

    body->health = 0;
    ride.set_angles_xyz_preserve_pos_scale(0, 1, 0);
    body->attached_xform(ride, 16);
    EXPECT_NEAR(body->body_angles.y, 3, 1e-5f) << "a dead body does not ride";

    body->npc_flags |= base_npc_flag::ai_pos_pending | base_npc_flag::yaw_pending;
    body->on_after_detach(uobject::object_ref(lift.get()), parent_context{});
    EXPECT_EQ(body->npc_flags & (base_npc_flag::attach_handed_over | base_npc_flag::ai_pos_pending |
                                 base_npc_flag::yaw_pending),
              0);
}

// Without a brain a body answers no ground query; a position on no cell has
// no world point.
TEST(base_npc_placement, ground_queries_without_a_brain_answer_no)
{
    gtl::intrusive_ptr<placed_body> body(new placed_body);
    _vector out = {7, 7, 7, 1};
    EXPECT_FALSE(body->ground_position(ground::pos::invalid(), out));
    EXPECT_FALSE(body->ground_position({1000, 1000, 3}, out));
    EXPECT_EQ(out.x, 7.0f) << "untouched";
    EXPECT_FALSE(body->accessible(ground::pos{1, 1, 1}));
    ground::pos end;
    EXPECT_FALSE(body->check_direction(_vector{1, 0, 0, 1}, end, 1));
}

// After a physics step a free body stays where its AI put it (the
// controller is told to stand there); a body riding a living parent takes
// the simulated point as its next AI position.
TEST(base_npc_placement, after_a_physics_step_the_ai_position_rules_a_free_body_only)
{
    const _vec3<float> simulated{4, 1, -2};
    gtl::intrusive_ptr<placed_body> free_body(new placed_body);
    free_body->ai_pos = {1, 0, 1};
    _vec3<float> point = simulated;
    EXPECT_FALSE(free_body->on_after_simulation(point, simulated, {0, 0, 0}));
    EXPECT_EQ(point.x, 1);
    EXPECT_EQ(point.z, 1);
    EXPECT_EQ(free_body->npc_flags & base_npc_flag::ai_pos_pending, 0);

    gtl::intrusive_ptr<placed_body> rider(new placed_body);
    gtl::intrusive_ptr<placed_body> lift(new placed_body);
    lift->health = 1;
    rider->set_parent(uobject::object_ref(lift.get()), parent_context{});
    rider->att_bone_id = 0;
    point = simulated;
    EXPECT_TRUE(rider->on_after_simulation(point, simulated, {0, 0, 0}));
    EXPECT_EQ(point.x, 4) << "the simulated point is kept";
    EXPECT_EQ(rider->ai_pos.x, 4);
    EXPECT_EQ(rider->ai_pos.z, -2);
    EXPECT_NE(rider->npc_flags & base_npc_flag::ai_pos_pending, 0);

    // Its parent dead, the rider is free again.
    lift->health = 0;
    rider->ai_pos = {0, 0, 0};
    point = simulated;
    EXPECT_FALSE(rider->on_after_simulation(point, simulated, {0, 0, 0}));
    EXPECT_EQ(point.x, 0);
    rider->set_parent(uobject::object_ref(), parent_context{});
}

} // namespace base_npc_placement_cases
