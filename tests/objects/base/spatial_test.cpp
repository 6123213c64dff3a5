// The world object's sphere, the still count, sectors and force_transform.

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <thread>
#include <vector>

#include "core/math/constants.h"
#include "object_doubles.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/physics_world.h"
#include "spatial/spatial_entity.h"
#include "support/held_claim.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using object_test::counting_database;
using object_test::model_server;
using object_test::test_model;

using thing = uobject_t<uobject, 1, 25>;
using thing_ptr = gtl::intrusive_ptr<thing>;

class spatial : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_database = g_spatial_space;
        previous_render = g_render;
        g_spatial_space = &database;
        g_render = &render;
    }
    void TearDown() override
    {
        g_spatial_space = previous_database;
        g_render = previous_render;
        g_entity_scheduler.destroy();
    }
    thing_ptr make(float x = 0)
    {
        thing_ptr t(new thing);
        t->xform.c = {x, 0, 0, 1};
        return t;
    }
    void move_x(uobject& o, float dx) { o.xform.c.x += dx; }

    counting_database database;
    model_server render;
    uSpatialDB* previous_database = nullptr;
    urender::server* previous_render = nullptr;
};

TEST_F(spatial, an_object_without_model_is_a_half_metre_sphere_at_its_position)
{
    thing_ptr t = make(3);
    EXPECT_EQ(t->radius(), 0.5f);
    EXPECT_EQ(t->center().x, 3);
    _aabb3 box;
    EXPECT_FALSE(t->spatial_bounding_box(box));
    t->spatial_register();
    EXPECT_EQ(t->entry().radius, 0.5f);
    EXPECT_EQ(t->entry().center.x, 3);
    EXPECT_NE(t->query_flags() & query_flag::sector_dirty, 0);
    EXPECT_EQ(database.inserts, 1);
    t->spatial_unregister(0);
    EXPECT_EQ(database.removes, 1);
    EXPECT_EQ(database.commits, 1);
}

TEST_F(spatial, a_model_gives_the_sphere_and_the_world_box)
{
    thing_ptr t = make(10);
    t->model = new test_model("m", nullptr, 2);
    t->model->bounding_sphere.c = {1, 0, 0};
    t->scale = {2, 2, 2};
    t->xform.i = {2, 0, 0, 0};
    EXPECT_EQ(t->center().x, 11);  // rotation rows normalised for a scaled object
    EXPECT_EQ(t->radius(), 2);
    _aabb3 box;
    ASSERT_TRUE(t->spatial_bounding_box(box));
    EXPECT_EQ(box.min.x, 8);
    EXPECT_EQ(box.max.x, 12);
}

// The test models have a 0.5 m bounding sphere and a box of half-side 0.5:
// their sphere's radius is the bodiless object's, so no update notices the
// change, while the entry's sphere goes round the box's corners. A ray 0.6
// m above the middle passes the old entry and meets the new one.
TEST_F(spatial, a_new_model_gives_the_entry_its_sphere_at_once)
{
    const float corner = std::sqrt(3.0f) * 0.5f;
    const _vec3<float> origin = {-5, 0.6f, 0}, along_x = {1, 0, 0};
    for (const bool swap : {false, true}) {
        counting_database db;
        g_spatial_space = &db;
        thing_ptr t = make();
        t->spatial_register();
        t->spatial_update(0.1f, 0.5f);
        ASSERT_EQ(t->entry().placed().radius, 0.5f);
        if (swap)
            t->swap_model(str_shared("body"));
        else
            t->replace_model(str_shared("body"));
        EXPECT_NEAR(t->entry().placed().radius, corner, 1e-5f) << swap;
        t->spatial_update(0.1f, 0.5f);
        db.commit();
        EXPECT_NEAR(t->entry().placed().radius, corner, 1e-5f) << swap;
        bool met = false;
        struct meet {
            bool* met;
            bool take(uspatial::entity*) { return *met = true; }
        } seen{&met};
        db.q_ray(fastdelegate::MakeDelegate<&meet::take>(&seen), 0, 0, origin, along_x, 10);
        EXPECT_TRUE(met) << (swap ? "swap_model" : "replace_model");
        t->spatial_unregister(0);
        g_spatial_space = &database;
    }
}

// An animated body's box follows its pose. Before its first pose this one
// reaches from 0.5 to 1.1 m, after it from 0 to 1.78 m: the sphere grows
// by 0.28 m while its middle rises 0.09 m, within both of the update's
// thresholds as the record measures them. A ray at 1.65 m passes the first
// sphere and meets the second; once moved the body rests again, its sector
// and centre's record kept.
TEST_F(spatial, a_body_whose_box_grew_moves_its_entry_once)
{
    counting_database db;
    g_spatial_space = &db;
    thing_ptr t = make();
    test_model* body = new test_model("body");
    t->model = body;
    const auto pose = [body](const _vec3<float>& lo, const _vec3<float>& hi) {
        body->bounding_box = {{lo.x, lo.y, lo.z, 0}, {hi.x, hi.y, hi.z, 0}};
        const _vec3<float> half = {(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
        body->bounding_sphere = {{lo.x + half.x, lo.y + half.y, lo.z + half.z},
                                 std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z)};
    };
    const auto head_height_ray_meets = [&db] {
        db.commit();
        bool met = false;
        struct meet {
            bool* met;
            bool take(uspatial::entity*) { return *met = true; }
        } seen{&met};
        db.q_ray(fastdelegate::MakeDelegate<&meet::take>(&seen), 0, 0, {-5, 1.65f, 0}, {1, 0, 0}, 10);
        return met;
    };
    pose({-0.45f, 0.5f, -0.45f}, {0.45f, 1.1f, 0.45f});
    t->spatial_register();
    t->spatial_update(0.1f, 0.5f);
    ASSERT_FALSE(head_height_ray_meets());
    // A known, clean sector: the short move keeps it and the centre's record.
    t->sector = 7;
    t->type_flags.fetch_and(u16(~query_flag::sector_dirty));
    pose({-0.3f, 0, -0.3f}, {0.3f, 1.78f, 0.3f});
    t->spatial_update(0.1f, 0.5f);
    EXPECT_EQ(t->still_count(), 0u);
    EXPECT_TRUE(head_height_ray_meets());
    for (u32 n = 1; n <= 6; ++n)
        t->spatial_update(0.1f, 0.5f);
    EXPECT_TRUE(t->sleeping());
    t->spatial_unregister(0);
    g_spatial_space = &database;
}

TEST_F(spatial, six_still_updates_make_an_object_sleep_and_movement_wakes_it)
{
    thing_ptr t = make();
    t->spatial_register();
    t->spatial_update(0.1f, 0.5f);  // the invalid record counts as a move
    EXPECT_EQ(t->still_count(), 0u);
    for (u32 n = 1; n <= 8; ++n) {
        t->spatial_update(0.1f, 0.5f);
        EXPECT_EQ(t->still_count(), std::min<u32>(n, 7)) << n;
        EXPECT_EQ(t->sleeping(), n >= 6) << n;
    }
    t->object_flags |= object_flag::never_sleeps;
    EXPECT_FALSE(t->sleeping());
    t->object_flags &= ~object_flag::never_sleeps;
    move_x(*t, 1);
    t->spatial_update(0.1f, 0.5f);
    EXPECT_EQ(t->still_count(), 0u);
    EXPECT_FALSE(t->sleeping());
}

TEST_F(spatial, a_small_move_keeps_a_known_sector_and_the_record)
{
    thing_ptr t = make();
    t->spatial_register();
    t->spatial_update(0.1f, 0.5f);
    t->sector = 7;
    t->type_flags.fetch_and(u16(~query_flag::sector_dirty));
    const u32 saved_time = t->saved_time;
    t->saved_time = saved_time + 1;
    // Within the distance threshold but past the radius threshold: a move.
    t->saved_radius = 0;
    move_x(*t, 0.05f);
    t->spatial_update(0.1f, 0.5f);
    EXPECT_EQ(t->query_flags() & query_flag::sector_dirty, 0);
    EXPECT_EQ(t->saved_time, saved_time + 1);
    EXPECT_EQ(t->saved_center.x, 0);
    move_x(*t, 1);
    t->spatial_update(0.1f, 0.5f);
    EXPECT_EQ(t->saved_center.x, 1.05f);
}

TEST_F(spatial, a_child_moves_no_entry_but_makes_its_parent_move)
{
    thing_ptr parent = make(), child = make();
    parent->model = new test_model("p", std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"}));
    parent->attach(child.get(), str_shared("root"), m43f_identity, 0, 0, 0);
    parent->spatial_register();
    move_x(*child, 1);
    child->spatial_update(0.1f, 0.5f);
    EXPECT_EQ(child->still_count(), 0u);
    EXPECT_FALSE(child->registered());
    EXPECT_EQ(database.moves, 0);
    move_x(*child, -1);
    parent->spatial_update(0.1f, 0.5f);
    parent->spatial_update(0.1f, 0.5f);
    ASSERT_EQ(parent->still_count(), 1u);
    child->spatial_update(0.1f, 0.5f);
    move_x(*child, 2);
    parent->spatial_update(0.1f, 0.5f);
    EXPECT_EQ(parent->still_count(), 0u);
    // The attached child's box widens the parent's sphere.
    EXPECT_GT(parent->entry().radius, parent->radius());
}

TEST_F(spatial, a_frozen_known_sector_keeps_the_entry_in_place)
{
    thing_ptr t = make();
    t->spatial_register();
    t->sector = 4;
    t->freeze_sector(true);
    move_x(*t, 50);
    t->spatial_move();
    EXPECT_EQ(t->entry().center.x, 50);
    EXPECT_EQ(database.moves, 0);
    EXPECT_EQ(t->query_flags() & query_flag::sector_dirty, 0);
    t->freeze_sector(false);
    t->spatial_move();
    EXPECT_EQ(database.moves, 1);
    EXPECT_NE(t->query_flags() & query_flag::sector_dirty, 0);
}

TEST_F(spatial, the_sector_comes_from_the_renderer_when_marked)
{
    thing_ptr t = make();
    t->spatial_register();
    render.sector = 12;
    EXPECT_EQ(t->calc_spatial_sector(), 12);
    EXPECT_EQ(t->calc_spatial_sector(), 12);
    EXPECT_EQ(render.sector_queries, 1);
    // An unknown answer keeps the sector and clears the mark all the same.
    render.sector = 0xFFFF;
    t->spatial_move();
    move_x(*t, 10);
    t->spatial_move();
    EXPECT_EQ(t->calc_spatial_sector(), 12);
    EXPECT_EQ(t->query_flags() & query_flag::sector_dirty, 0);
}

// An object that moved in view queues its sector job; when it goes before
// the job ran, the job goes with it (and gives back its share of the
// registry's claim) instead of running on a dead object.
TEST_F(spatial, an_object_that_goes_takes_its_queued_sector_job_with_it)
{
    entities_core registry;
    g_entities = &registry;
    thing_ptr t = make();
    t->spatial_register();
    move_x(*t, 10);
    t->spatial_update(0.1f, 0.5f);
    ASSERT_EQ(registry.ser_jobs.load(), 1) << "no sector job was queued";
    t.reset();
    while (engine.pool().execute_nrm()) {
    }
    EXPECT_EQ(registry.ser_jobs.load(), 0);
    EXPECT_EQ(render.sector_queries, 0);
    g_entities = nullptr;
}

// A sector job queued while the death job holds the registry's claim alone
// takes its share after the claim ends: counted into the -1, it would leave
// the claim looking free while the job still reads the object.
TEST_F(spatial, a_sector_job_waits_out_the_claim_held_alone)
{
    entities_core registry;
    g_entities = &registry;
    thing_ptr t = make();
    t->spatial_register();
    move_x(*t, 10);
    {
        support::held_claim claim(registry);
        t->spatial_update(0.1f, 0.5f);
        EXPECT_TRUE(claim.released()) << "the share was taken while the claim was held alone";
        EXPECT_EQ(claim.seen(), -1);
        while (engine.pool().execute_nrm()) {
        }
    }
    EXPECT_EQ(registry.ser_jobs.load(), 0);
    g_entities = nullptr;
}

// Gatherers and a light's level-of-detail job may meet a stale sector at
// once: one of them takes the mark and looks the sector up, the others
// read the sector as it is. Four threads take the mark of each of 500
// moves; exactly one wins each. The waits between rounds yield: five
// threads spinning on two processors would wait out a time slice a round.
TEST_F(spatial, one_of_the_threads_meeting_a_stale_sector_takes_it)
{
    spatial_entity entity;
    constexpr int moves = 500;
    constexpr int threads = 4;
    std::atomic<int> round{-1};
    std::atomic<int> arrived{0};
    std::vector<std::atomic<int>> winners(moves);
    std::vector<std::thread> takers;
    for (int t = 0; t < threads; ++t)
        takers.emplace_back([&] {
            for (int r = 0; r < moves; ++r) {
                while (round.load(std::memory_order_acquire) < r)
                    std::this_thread::yield();
                if (take_stale_sector(entity))
                    winners[r].fetch_add(1, std::memory_order_relaxed);
                arrived.fetch_add(1, std::memory_order_acq_rel);
            }
        });
    for (int r = 0; r < moves; ++r) {
        entity.type_flags.fetch_or(spatial_entity::sector_dirty);
        round.store(r, std::memory_order_release);
        while (arrived.load(std::memory_order_acquire) < threads * (r + 1))
            std::this_thread::yield();
    }
    for (std::thread& t : takers)
        t.join();
    for (int r = 0; r < moves; ++r)
        ASSERT_EQ(winners[r].load(), 1) << "move " << r;
    EXPECT_FALSE(take_stale_sector(entity)) << "taken";
}

TEST_F(spatial, force_transform_keeps_the_scale_of_a_scaled_object)
{
    const struct {
        float row_length;
        float scale_before;
        float scale_after;
    } cases[] = {
        {1, 2, 2},     // unit rows on a scaled object: the scale stays
        {1, 1, 1},     // unit rows, unscaled: unscaled
        {3, 1, 3},     // scaled rows: their lengths
    };
    for (const auto& c : cases) {
        thing_ptr t = make();
        t->scale = {c.scale_before, c.scale_before, c.scale_before};
        t->do_create_renderstate();
        t->render_state()->previous[0].m[0][0] = 1;
        EXPECT_FALSE(t->take_motion_reset());
        _matrix m = m4f_identity;
        m.i.x = m.j.y = m.k.z = c.row_length;
        t->force_transform(m, 0);
        EXPECT_NEAR(t->scale.x, c.scale_after, 1e-5f) << c.scale_before;
        EXPECT_NEAR(t->xform.i.x, c.row_length * (c.scale_before != 1 ? c.scale_after : 1), 1e-5f);
        // The state is the commit's; the next commit is asked to show no
        // motion, once.
        EXPECT_EQ(t->render_state()->previous[0].m[0][0], 1);
        EXPECT_TRUE(t->take_motion_reset());
        EXPECT_FALSE(t->take_motion_reset());
    }
}

} // namespace
