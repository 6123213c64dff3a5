// Controllers in the working physics world: what a colliding capsule does
// on steps, ramps, walls, boxes and a stair; its requests reaching the
// kinematic body at the commits; creation and release through the
// manager; and the faults built soundly (torn centres, moves that are not
// finite, bodies that are not rigid dynamics).

#include <atomic>
#include <cmath>
#include <thread>

#include "core/threading/fastdelegate.h"
#include "physics/controllers/cct_scene.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using namespace cct_test;

// One move asks for 5 cm ahead and 5 cm down, the downward part keeping the capsule on the ground.
// The distances expected below follow from it: 100 moves ask for 5 m, 40 for 2 m.
const px::vec3 forward{0.05f, -0.05f, 0};

// The flags start at zero for each move and are joined with OR, so the result tells whether a side
// was touched in any of the moves, not just in the last.
u32 walk(Controller& c, const px::vec3& step, int moves)
{
    u32 all = 0;
    for (int i = 0; i < moves; ++i) {
        u32 flags = 0;
        c.move_mt_safe(step, active_groups, 1e-4f, flags, 1, nullptr);
        all |= flags;
    }
    return all;
}

using controller_scene = scene_fixture;

// The default step offset of 0.5 lies between the two heights. The low step leaves the capsule's
// bottom at 0.4 plus the 0.05 skin; each capsule has its own lane, so they don't meet.
TEST_F(controller_scene, climbs_a_step_of_04_and_stops_at_one_of_06)
{
    Controller* low = make_controller(new_owner(), 0, lane_z(lane_step_04));
    Controller* high = make_controller(new_owner(), 0, lane_z(lane_step_06));
    ASSERT_TRUE(low && high);
    walk(*low, forward, 100);
    const u32 flags = walk(*high, forward, 100);
    EXPECT_GT(low->get_position().x, 4.5f);
    EXPECT_NEAR(bottom(*low), 0.45f, 0.06f);
    EXPECT_LT(high->get_position().x, 1.8f);
    EXPECT_LT(bottom(*high), 0.15f);
    EXPECT_TRUE(flags & collision_sides);
    EXPECT_NEAR(high->get_position().z, lane_z(lane_step_06), 1e-3f) << "blocked head-on, it does not drift";
}

TEST_F(controller_scene, walks_up_40_degrees_and_slides_back_from_50)
{
    Controller* gentle = make_controller(new_owner(), 0, lane_z(lane_ramp_40));
    Controller* steep = make_controller(new_owner(), 0, lane_z(lane_ramp_50));
    // 90 moves ask for 4.5 m, so passing x = 4 means the gentle ramp cost almost nothing.
    walk(*gentle, forward, 90);
    walk(*steep, forward, 90);
    EXPECT_GT(gentle->get_position().x, 4);
    EXPECT_GT(bottom(*gentle), 1.2f);
    EXPECT_LT(steep->get_position().x, 2.6f);
    EXPECT_LT(bottom(*steep), 0.6f);

    // Set down on the steep ramp, it gains no height pushing uphill and
    // goes down where the slide takes it.
    const float on_ramp = 1 * std::tan(50 * 3.14159265f / 180);
    // on_ramp is 1 m of run times tan 50°, about 1.19, which puts the centre at about y = 2.39.
    // The 40 moves that follow ask for 0.8 m uphill, yet x must stay under 3.1.
    steep->set_position_mt_safe({3, on_ramp + 1.2f, lane_z(lane_ramp_50)});
    walk(*steep, {0.02f, -0.05f, 0}, 40);
    const px::vec3 held = steep->get_position();
    EXPECT_LT(held.x, 3.1f);
    EXPECT_LT(held.y, on_ramp + 1.2f);
    // 20 moves ask for 0.6 m back, over which a 50° slope falls about 0.72 m; a drop of more than
    // 0.4 is required.
    walk(*steep, {-0.03f, -0.05f, 0}, 20);
    EXPECT_LT(steep->get_position().y, held.y - 0.4f);
}

TEST_F(controller_scene, stops_at_the_wall_with_collision_sides_and_reports_it)
{
    owner& who = new_owner();
    Controller* c = make_controller(who, 0, lane_z(lane_wall));
    const u32 flags = walk(*c, forward, 100);
    // The wall's face is at x = 3.8, and the centre stops a radius and a skin short of it, at
    // 3.45, well before the 5 m asked.
    EXPECT_NEAR(c->get_position().x, 3.8f - 0.3f - 0.05f, 0.02f);
    EXPECT_TRUE(flags & collision_sides);
    bool wall_seen = false;
    // The normal points back at the mover, against +x, which leaves out the floor's hits; the
    // contact point must also lie on the face itself.
    for (const NxControllerShapeHit& hit : who.shape_hits)
        wall_seen |= hit.world_normal.x < -0.99f && std::fabs(hit.world_pos.x - 3.8f) < 0.02f;
    EXPECT_TRUE(wall_seen);
}

TEST_F(controller_scene, pushes_the_light_box_and_collides_with_the_heavy_one)
{
    owner& light_owner = new_owner();
    Controller* to_light = make_controller(light_owner, 0, lane_z(lane_light_box));
    Controller* to_heavy = make_controller(new_owner(), 0, lane_z(lane_heavy_box));
    // No frame is stepped in this test, so the light box never moves away: passing x = 2.5, the
    // face the heavy box stops at, means the capsule went into the box instead of halting.
    walk(*to_light, forward, 60);
    const u32 flags = walk(*to_heavy, forward, 60);
    px::shape* light_shape = nullptr;
    light_box->shapes(&light_shape, 1);
    EXPECT_NE(std::find(light_owner.pushed.begin(), light_owner.pushed.end(), light_shape), light_owner.pushed.end());
    EXPECT_GT(to_light->get_position().x, 2.5f) << "a light body does not stop the capsule";
    // The heavy box's face at 2.5 less the radius and the skin gives 2.15, out of the 3 m asked.
    EXPECT_NEAR(to_heavy->get_position().x, 2.5f - 0.3f - 0.05f, 0.02f);
    EXPECT_TRUE(flags & collision_sides);
}

TEST_F(controller_scene, climbs_a_triangle_mesh_stair)
{
    // The 76 moves ask for 3.8 m, so x above 3.75 leaves no room for even one blocked move, while
    // the 100 moves used elsewhere would run past the end of the tread.
    Controller* c = make_controller(new_owner(), 0, lane_z(lane_stair));
    // The top tread ends at x = 4: stop on it.
    walk(*c, forward, 76);
    EXPECT_GT(c->get_position().x, 3.75f);
    EXPECT_NEAR(bottom(*c), 1.2f + 0.05f, 0.08f);
}

TEST_F(controller_scene, moves_on_pool_workers_reach_the_body_which_pushes_a_box)
{
    owner& who = new_owner();
    Controller* pusher = make_controller(who, 0, lane_z(lane_light_box));
    Controller* walker = make_controller(new_owner(), 0, lane_z(lane_step_04));
    // The pool's job holds only a pointer to its mover, so the array must stay alive and in place
    // until each semaphore has been waited for.
    struct mover {
        Controller* c;
        threading::semaphore done;
        void run()
        {
            walk(*c, {0.04f, -0.05f, 0}, 1);
            done.signal();
        }
    } moves[2] = {{pusher, {}}, {walker, {}}};
    const float box_start = light_box->global_pose().p.x;
    for (int frame = 0; frame < 90; ++frame) {
        for (mover& m : moves)
            engine.pool().add(fastdelegate::MakeDelegate<&mover::run>(&m));
        // Both moves are finished before the frame is stepped, so no move runs beside the world's
        // commit here. Each controller has its own owner, which keeps the two workers out of each
        // other's hit records.
        for (mover& m : moves)
            engine.pool().wait_signal(m.done);
        world->frame_step(1.0f / 60);
    }
    // One more frame without new moves lets the body arrive at the last committed target; a body
    // one move behind would be 0.04 off, far over the 1e-3 allowed.
    world->frame_step(1.0f / 60);
    world->lock_simulation();
    const px::vec3 body = pusher->get_actor()->global_pose().p;
    const float box_x = light_box->global_pose().p.x;
    world->unlock_simulation();
    EXPECT_NEAR(body.x, pusher->get_position().x, 1e-3f) << "the committed move reached the body";
    EXPECT_GT(box_x, box_start + 0.1f) << "the kinematic body pushed the box";
    EXPECT_GT(walker->get_position().x, 3);
}

TEST_F(controller_scene, a_free_mode_controller_is_reported_by_the_free_mode_overlap)
{
    owner& mover_owner = new_owner();
    Controller* mover = make_controller(mover_owner, 0, lane_z(lane_free));
    // The centres are 0.2 apart and the radii add up to 0.6, so the two overlap from the start.
    Controller* still = make_controller(new_owner(), 0.2f, lane_z(lane_free), mode_free, false);
    // An arbitrary non-zero value, so that a write of zero to the flags would show as well.
    u32 flags = 0xAB;
    still->move_mt_safe({0, 0, 0.001f}, active_groups, 1e-4f, flags, 1, nullptr);
    EXPECT_EQ(flags, 0xABu) << "mode_free leaves the flags alone";
    world->controller_manager()->commitControllersStateUnsafe();
    walk(*mover, {0.01f, -0.01f, 0}, 1);
    ASSERT_FALSE(mover_owner.cct_hits.empty());
    // The order is the reverse of a sweep's: the overlap names the free-mode controller first and
    // the mover as the other.
    EXPECT_EQ(mover_owner.cct_hits[0].controller, still);
    EXPECT_EQ(mover_owner.cct_hits[0].other, mover);
}

TEST_F(controller_scene, exclusion_and_the_filter_decide_which_controllers_a_move_meets)
{
    owner& mover_owner = new_owner();
    Controller* mover = make_controller(mover_owner, 0, lane_z(lane_free));
    Controller* other = make_controller(new_owner(), 1.5f, lane_z(lane_free));
    walk(*mover, forward, 40);
    // Two radii and one skin separate the centres: 1.5 - 0.6 - 0.05 = 0.85.
    EXPECT_NEAR(mover->get_position().x, 1.5f - 0.6f - 0.05f, 0.02f) << "controllers meet by default";
    ASSERT_FALSE(mover_owner.cct_hits.empty());
    EXPECT_EQ(mover_owner.cct_hits.back().controller, mover) << "a sweep reports the mover first";
    EXPECT_EQ(mover_owner.cct_hits.back().other, other);

    mover->set_position_mt_safe({0, 0.85f, lane_z(lane_free)});
    // Exclusion is set on the controller being met, not on the mover. The 40 moves ask for 2 m, so
    // passing 1.9 means nothing held it.
    other->set_interaction_mt_unsafe(interaction_exclude);
    walk(*mover, forward, 40);
    EXPECT_GT(mover->get_position().x, 1.9f) << "an excluded controller is passed through";

    mover->set_position_mt_safe({0, 0.85f, lane_z(lane_free)});
    // Including it again leaves the filter as the only reason to pass through. With
    // interaction_use_filter the mover's owner is asked, and its on_before_cct_hit returns false
    // for refused.
    other->set_interaction_mt_unsafe(interaction_include);
    mover->set_interaction_mt_unsafe(interaction_use_filter);
    mover_owner.refused = other;
    walk(*mover, forward, 40);
    EXPECT_GT(mover->get_position().x, 1.9f) << "the filter refused it";
}

TEST_F(controller_scene, a_fall_never_ends_below_what_it_asked_and_lands_a_skin_above_the_floor)
{
    Controller* c = make_controller(new_owner(), 5.9f, lane_z(lane_step_04));
    // The centre is lifted by the step's 0.4 so that the capsule starts on its top, near the far
    // end, and walks off it.
    c->set_position_mt_safe({5.9f, 0.4f + 0.85f, lane_z(lane_step_04)});
    float last = c->get_position().y;
    for (int i = 0; i < 30; ++i) {
        walk(*c, forward, 1);
        const float y = c->get_position().y;
        // Each move asks for 0.05 down, so no single move may drop further than that, apart from
        // rounding. This catches a fall that also takes the step offset down with it.
        EXPECT_GE(y, last - 0.05f - 1e-5f) << "move " << i;
        last = y;
    }
    EXPECT_NEAR(bottom(*c), 0.05f, 0.01f) << "off the step, down on the floor";

    // A purely vertical fall takes back the step offset it rose by.
    c->set_position_mt_safe({8, 0.85f + 0.2f, lane_z(lane_step_04)});
    u32 flags = 0;
    // It starts 0.2 above its resting height and asks for 0.3, so the floor ends the fall after
    // 0.2. The exact comparison of the flags below also rules out a side or upward contact.
    c->move_mt_safe({0, -0.3f, 0}, active_groups, 1e-4f, flags, 1, nullptr);
    EXPECT_NEAR(bottom(*c), 0.05f, 0.01f);
    EXPECT_EQ(flags, collision_down);
}

TEST_F(controller_scene, a_capsule_falling_onto_another_does_not_stay_on_its_head)
{
    Controller* below = make_controller(new_owner(), 0, lane_z(lane_free));
    Controller* above = make_controller(new_owner(), 0.1f, lane_z(lane_free));
    // A capsule is 1.6 tall in all, so 1.7 leaves a gap of 0.1 between them. The 0.1 offset in x
    // keeps the fall from being exactly head on.
    above->set_position_mt_safe({0.1f, 0.85f + 1.7f, lane_z(lane_free)});
    walk(*above, {0, -0.1f, 0}, 30);
    const px::vec3 p = above->get_position();
    EXPECT_LT(bottom(*above), 0.2f) << "it did not stay on the other's head";
    // The radii add up to 0.6; 0.55 allows a little tolerance while still requiring the two to
    // stand side by side.
    EXPECT_GT(std::hypot(p.x - below->get_position().x, p.z - below->get_position().z), 0.55f);
}

// ---- the manager and the requests ----

TEST_F(controller_scene, created_controllers_join_at_the_commit_and_released_ones_go_there)
{
    CharacterControllerManager& manager = *world->controller_manager();
    // Its controller field stays null on purpose: the test releases the controller itself, and
    // TearDown would otherwise release it again.
    owner& who = new_owner();
    NxControllerDesc desc;
    desc.setToDefault();
    desc.radius = 0.3f, desc.height = 1;
    desc.callback = &who;
    Controller* c = manager.createController(world->main_scene(), desc, true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(manager.getNbControllersUnsafe(), 0u) << "not seen before the commit";
    // The body is made at once by createController; only the joining of the manager's list waits
    // for the commit.
    EXPECT_EQ(who.creates, 1);
    manager.releaseController(*c);
    manager.commitControllersCreationUnsafe();
    EXPECT_EQ(manager.getNbControllersUnsafe(), 0u);
    EXPECT_EQ(who.releases, 1) << "created and released before a commit: gone in that commit";

    desc.skin_width = -0.1f;
    EXPECT_EQ(manager.createController(world->main_scene(), desc, true), nullptr);
    // The skin is made valid again so that the null callback is the only reason left for the
    // refusal.
    desc.skin_width = 0;
    desc.callback = nullptr;
    EXPECT_EQ(manager.createController(world->main_scene(), desc, true), nullptr);
}

// A death job on a pool worker releases a body's controller, and a game
// thread makes one, while the physics thread's creation commit runs: each
// request lands in one commit, so every controller joins once and goes
// once (the commit read the queues as the requests grew them).
TEST_F(controller_scene, requests_queued_while_the_creation_commit_runs_each_land_in_one_commit)
{
    CharacterControllerManager& manager = *world->controller_manager();
    owner& who = new_owner();
    NxControllerDesc desc;
    desc.setToDefault();
    desc.radius = 0.3f, desc.height = 1;
    desc.position = {0, 0.85f, lane_z(lane_free)};
    desc.mode = mode_free;
    desc.callback = &who;
    constexpr int rounds = 300;
    std::atomic<bool> done{false};
    std::thread requests([&] {
        for (int i = 0; i < rounds; ++i)
            if (Controller* c = manager.createController(world->main_scene(), desc, false))
                manager.releaseController(*c);
        done = true;
    });
    int commits = 0;
    // This thread commits without pause while the other queues, so requests arrive during commits
    // as well as between them.
    while (!done) {
        manager.commitControllersCreationUnsafe();
        ++commits;
    }
    requests.join();
    // Requests queued after the loop's last commit are still waiting, so one more commit is needed
    // before the counts can be final. The join above comes first, so that the thread is no longer
    // changing them.
    manager.commitControllersCreationUnsafe();
    EXPECT_EQ(manager.getNbControllersUnsafe(), 0u);
    EXPECT_EQ(who.creates, rounds);
    EXPECT_EQ(who.releases, rounds) << commits << " commits ran beside the requests";
}

TEST(controller_desc, is_valid_unless_skin_or_step_is_negative)
{
    struct row {
        float skin, step;
        bool valid;
    };
    // Zero is the boundary and is accepted for both values; each refused row makes just one of
    // them negative.
    for (const row& r : {row{0.1f, 0.5f, true}, row{0, 0, true}, row{-0.01f, 0.5f, false}, row{0.1f, -1, false}}) {
        NxControllerDesc desc;
        desc.setToDefault();
        desc.skin_width = r.skin, desc.step_offset = r.step;
        EXPECT_EQ(desc.isValid(), r.valid) << r.skin << " " << r.step;
    }
    NxControllerDesc defaults;
    defaults.setToDefault();
    EXPECT_EQ(defaults.up_axis, 1u);
    EXPECT_FLOAT_EQ(defaults.skin_width, 0.1f);
    EXPECT_FLOAT_EQ(defaults.step_offset, 0.5f);
    EXPECT_EQ(defaults.mode, mode_collide);
}

TEST_F(controller_scene, a_later_request_replaces_an_earlier_one_and_the_commit_applies_it)
{
    Controller* c = make_controller(new_owner(), 0, lane_z(lane_free));
    c->set_position_mt_safe({1, 2, lane_z(lane_free)});
    EXPECT_TRUE(c->already_setpos());
    u32 flags = 0;
    // Free mode lets the move go through without a sweep, so the resulting centre is exact.
    c->set_mode(mode_free);
    c->move_mt_safe({0.5f, 0, 0}, active_groups, 1e-4f, flags, 1, nullptr);
    EXPECT_FALSE(c->already_setpos());
    // The move replaces the pending set-position, but the centre it set is kept as the starting
    // point: 1 + 0.5 gives the x of 1.5 in the target below.
    EXPECT_EQ(c->pending_op(), Controller::op_move);
    // Only the last radius counts at the commit, 0.4. The height of 1.2 reaches the shape as a
    // half height of 0.6.
    c->set_radius_mt_safe(0.2f);
    c->set_radius_mt_safe(0.4f);
    c->set_height_mt_safe(1.2f);
    world->controller_manager()->commitControllersStateUnsafe();
    EXPECT_EQ(c->pending_op(), Controller::op_none);
    px::transform target;
    ASSERT_TRUE(c->get_actor()->kinematic_target(target));
    EXPECT_EQ(target.p, (px::vec3{1.5f, 2, lane_z(lane_free)}));
    px::shape* shape = nullptr;
    c->get_actor()->shapes(&shape, 1);
    EXPECT_FLOAT_EQ(shape->geometry().capsule().radius, 0.4f);
    EXPECT_FLOAT_EQ(shape->geometry().capsule().half_height, 0.6f);
    NxExtendedBounds3 box;
    c->getWorldBox(box);
    // The box spans the height plus two radii, 1.2 + 0.8 = 2.0, and is two radii wide; the skin
    // isn't part of it.
    EXPECT_NEAR(box.max.y - box.min.y, 1.2f + 0.8f, 1e-5f);
    EXPECT_NEAR(box.max.x - box.min.x, 0.8f, 1e-5f);
}

TEST_F(controller_scene, a_move_that_is_not_finite_is_no_move)
{
    Controller* c = make_controller(new_owner(), 0, lane_z(lane_free));
    const px::vec3 before = c->get_position();
    u32 flags = 0;
    // Each value is tried as a colliding move, a free move and a set position. Collide mode is
    // restored at the end so that the next value starts with a sweep again.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        c->move_mt_safe({bad, 0, 0}, active_groups, 1e-4f, flags, 1, nullptr);
        c->set_mode(mode_free);
        c->move_mt_safe({0, bad, 0}, active_groups, 1e-4f, flags, 1, nullptr);
        c->set_position_mt_safe({bad, 0, 0});
        c->set_mode(mode_collide);
    }
    EXPECT_EQ(c->get_position(), before);
    // A refused request queues nothing, so there is nothing for a commit to pass to the body.
    EXPECT_EQ(c->pending_op(), Controller::op_none);
}

TEST_F(controller_scene, a_body_that_is_not_a_rigid_dynamic_leaves_the_controller_without_one)
{
    owner& who = new_owner();
    who.make_static = true;
    Controller* c = make_controller(who, 0, lane_z(lane_free));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_actor(), nullptr);
    EXPECT_EQ(who.releases, 1) << "the refused body is let go";
    // Requests are still taken without a body, and the commit must clear them without having an
    // actor to apply them to.
    c->set_position_mt_safe({1, 1, 1});
    c->set_radius_mt_safe(0.5f);
    world->controller_manager()->commitControllersStateUnsafe();
    EXPECT_EQ(c->pending_op(), Controller::op_none);
}

TEST_F(controller_scene, releasing_an_actor_empties_every_geometry_cache_at_the_next_state_commit)
{
    Controller* c = make_controller(new_owner(), 0, lane_z(lane_wall));
    // Two moves are enough to fill the geometry cache, which the next line confirms; otherwise the
    // emptying would prove nothing.
    walk(*c, forward, 2);
    EXPECT_FALSE(c->sweep_test().cache_box.empty());
    px::rigid_actor* doomed = add_box(NX_ACTOR_DESC::type_static, {0, 5, 60}, {1, 1, 1});
    // Taken off the fixture's list first, since TearDown releases whatever is still on it.
    std::erase(actors, doomed);
    world->actor_release(doomed);
    // The release alone leaves the cache as it was; it is emptied at the state commit.
    EXPECT_FALSE(c->sweep_test().cache_box.empty());
    world->controller_manager()->commitControllersStateUnsafe();
    EXPECT_TRUE(c->sweep_test().cache_box.empty());
    EXPECT_EQ(c->sweep_test().geom_stream.size(), 0u);
}

// Readers of a moving controller's centre see one whole centre, old or
// new, never a mix of both.
TEST_F(controller_scene, a_centre_read_while_it_moves_is_never_torn)
{
    Controller* c = make_controller(new_owner(), 0, lane_z(lane_free), mode_free, false);
    // The starting centre has unequal components, which the reader would count as torn, so an
    // all-equal one is set before the writer starts.
    c->set_position_mt_safe({0, 0, 0});
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            // The centres alternate between all zeros and all ones, so any mix of two writes has
            // components that differ.
            const float v = float(i % 2);
            c->set_position_mt_safe({v, v, v});
        }
        stop = true;
    });
    int torn = 0;
    while (!stop) {
        const px::vec3 p = c->get_position();
        torn += p.x != p.y || p.y != p.z;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
