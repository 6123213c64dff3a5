// The explosion manager over a small physics world: registration and the
// queue, the stage budgets, and blasts run to their hits against breakable
// crates (which record the hits they are given) and a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/throwables/explosion_manager.h"
#include "game/throwables/grenades/dynamite.h"
#include "objects/base/uobject.h"
#include "objects/kinds/uobject_static_breakable.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/box_world.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using blast_level = support::frame_level;

// A breakable crate that records the hits queued on it.
class crate final : public uobject_static_breakable {
public:
    void ph_hit(const hit_info& h) override { hits.push_back(h); }
    std::vector<hit_info> hits;
};

// A plain static wall: it stops rays and is never a candidate.
class wall final : public uobject {};

wave_data blast_wave(u8 type = 0)
{
    wave_data wave;
    wave.blast_radius_min = 2;
    wave.blast_radius_max = 6;
    wave.blast_hit_min = 10;
    wave.blast_hit_max = 100;
    wave.blast_hit_impulse_factor = 4;
    wave.blast_hit_type = 7;
    wave.blast_raycast_type = type;
    return wave;
}

explosion_data blast_at(const _vec3<float>& at, const wave_data& wave, u32 key = 1)
{
    explosion_data data;
    data.position = {at.x, at.y, at.z, 1};
    data.xform.c = data.position;
    data.box_extent = {0.1f, 0.1f, 0.1f, 0};
    data.wave = wave;
    data.key = key;
    data.weapon_clsid = 77;
    return data;
}

class explosions : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        clock.advance(10);
    }
    void TearDown() override
    {
        drain();
        g_level = nullptr;
    }
    crate& add_crate(const px::vec3& at, float half = 0.25f) { return world.place(new crate, at, {half, half, half}); }
    void add_wall(const px::vec3& at, const px::vec3& half) { world.place(new wall, at, half); }
    void drain()
    {
        threading::taskpool& pool = engine.pool();
        while (!pool.idle())
            pool.help();
    }
    void frame()
    {
        clock.advance(16);
        manager.process();
        drain();
    }
    // Frames until no blast is left (at most `limit`); the frames run.
    u32 run_out(u32 limit = 100)
    {
        u32 frames = 0;
        while (frames < limit && (!manager.active().empty() || !manager.prepared().empty() || frames == 0)) {
            frame();
            ++frames;
        }
        return frames;
    }
    void blast(const explosion_data& data, int apply_hits = 1)
    {
        explosion_data copy = data;
        manager.register_explosive(copy, apply_hits);
    }

    support::box_world world;
    level_test::manual_clock clock;
    blast_level level;
    explosion_manager manager;
};

// ---- registration ---------------------------------------------------------------------------

TEST_F(explosions, a_blast_under_a_tenth_of_a_metre_is_dropped_and_one_just_over_is_queued)
{
    add_crate({0, 0, 0});
    struct radius_case {
        float min, max;
        bool queued;
    };
    const radius_case cases[] = {{0, 0.05f, false}, {0.1f, 0, true}};
    for (const radius_case& c : cases) {
        wave_data wave = blast_wave();
        wave.blast_radius_min = c.min;
        wave.blast_radius_max = c.max;
        explosion_data data = blast_at({0, 0, 0}, wave);
        manager.register_explosive(data, 1);
        // Taken over: the caller keeps an empty record.
        EXPECT_EQ(data.key, c.queued ? 0u : 1u);
        frame();
        EXPECT_EQ(manager.active().size(), c.queued ? 1u : 0u) << c.max;
        run_out();
    }
}

TEST_F(explosions, a_raycast_type_past_two_is_read_as_ordinary_with_one_line)
{
    add_crate({0, 0, 1});
    support::log_capture log;
    wave_data wave = blast_wave(9);
    blast(blast_at({0, 0, 0}, wave));
    frame();
    ASSERT_EQ(manager.active().size(), 1u);
    EXPECT_EQ(manager.active()[0]->data.wave.blast_raycast_type, 0);
    EXPECT_TRUE(log.has("!G explosions: blast_raycast_type 9"));
}

TEST_F(explosions, a_full_queue_refuses_with_one_line_and_keeps_the_last_blast)
{
    support::log_capture log;
    for (u32 i = 0; i < explosion_manager::queue_limit; ++i)
        blast(blast_at({0, 0, 0}, blast_wave(), i));
    explosion_data extra = blast_at({0, 0, 0}, blast_wave(), 0xABCD0000);
    manager.register_explosive(extra, 1);
    EXPECT_EQ(extra.key, 0xABCD0000u) << "refused: the caller keeps its record";
    frame();
    EXPECT_TRUE(log.has("! explosions: the queue is full: 1 blasts refused"));
    // One ordinary blast advances a frame: the first found nothing and ended.
    ASSERT_EQ(manager.active().size(), explosion_manager::queue_limit - 1);
    EXPECT_EQ(manager.active().back()->data.key, explosion_manager::queue_limit - 1);
}

TEST_F(explosions, clear_discards_the_lists_and_the_registrations_of_the_same_frame)
{
    add_crate({0, 0, 1});
    blast(blast_at({0, 0, 0}, blast_wave()));
    frame();
    ASSERT_EQ(manager.active().size(), 1u);
    manager.clear();
    blast(blast_at({0, 0, 0}, blast_wave(), 2));
    frame();
    EXPECT_TRUE(manager.active().empty());
    frame();
    EXPECT_TRUE(manager.active().empty());
}

// A level loaded while game time stands still runs no process() between
// the old level's clear and the new level's first blast: that blast, made
// at a later time, is kept; what was queued before the clear is not.
TEST_F(explosions, a_registration_later_than_a_pending_clear_is_kept_and_the_earlier_ones_are_not)
{
    add_crate({0, 0, 1});
    blast(blast_at({0, 0, 0}, blast_wave()));
    frame();
    ASSERT_EQ(manager.active().size(), 1u);
    blast(blast_at({0, 0, 0}, blast_wave(), 2));
    manager.clear();
    blast(blast_at({0, 0, 0}, blast_wave(), 3));
    clock.advance(16);
    blast(blast_at({0, 0, 0}, blast_wave(), 4));
    blast(blast_at({0, 0, 0}, blast_wave(), 5));
    frame();
    std::vector<u32> keys;
    for (const explosion_manager::workdata* w : manager.active())
        keys.push_back(w->data.key);
    EXPECT_EQ(keys, (std::vector<u32>{4, 5})) << "the lists and the blasts queued up to the clear went";
    run_out();
}

TEST_F(explosions, one_ordinary_blast_advances_a_frame_and_the_prepared_list_waits)
{
    add_crate({0, 0, 1});
    for (u32 key = 1; key <= 3; ++key)
        blast(blast_at({0, 0, 0}, blast_wave(), key));
    blast(blast_at({0, 0, 0}, blast_wave(), 9), 0);
    frame();
    ASSERT_EQ(manager.active().size(), 3u);
    ASSERT_EQ(manager.prepared().size(), 1u);
    EXPECT_EQ(manager.active()[0]->stage, 1);
    EXPECT_EQ(manager.active()[1]->stage, 0);
    EXPECT_EQ(manager.active()[2]->stage, 0);
    EXPECT_EQ(manager.prepared()[0]->stage, 0);
    // Announced again with hits: it moves to the active list, keeping its stage.
    blast(blast_at({0, 0, 0}, blast_wave(), 9), 1);
    frame();
    EXPECT_EQ(manager.prepared().size(), 0u);
    ASSERT_EQ(manager.active().size(), 4u);
    EXPECT_EQ(manager.active()[3]->data.key, 9u);
}

// A set-off blast delivers hits from its registration until its last
// stage; a prepared one, waiting for its set-off, does not.
TEST_F(explosions, a_blast_is_delivering_hits_from_its_registration_to_its_end)
{
    crate& reached = add_crate({0, 0, 1});
    blast(blast_at({0, 0, 0}, blast_wave(), 9), 0);
    frame();
    EXPECT_FALSE(manager.delivering_hits()) << "prepared";
    blast(blast_at({0, 0, 0}, blast_wave(), 9), 1);
    EXPECT_TRUE(manager.delivering_hits()) << "queued with its hits";
    frame();
    EXPECT_TRUE(manager.delivering_hits()) << "under way";
    (void)run_out();
    EXPECT_FALSE(manager.delivering_hits()) << "every hit delivered";
    EXPECT_EQ(reached.hits.size(), 1u);
}

TEST_F(explosions, a_blast_with_nothing_in_reach_ends_after_its_gather_stage)
{
    add_crate({20, 0, 0});
    blast(blast_at({0, 0, 0}, blast_wave()));
    frame();
    EXPECT_TRUE(manager.active().empty());
}

// ---- blasts run to their hits ------------------------------------------------------------------

TEST_F(explosions, hits_fall_off_from_the_inner_to_the_outer_radius)
{
    crate& near = add_crate({1.9f, 0, 0});
    crate& middle = add_crate({0, 0, 4});
    crate& outside = add_crate({0, 0, -5.9f}, 0.05f);
    blast(blast_at({0, 0, 0}, blast_wave()));
    run_out();
    ASSERT_EQ(near.hits.size(), 1u);
    ASSERT_EQ(middle.hits.size(), 1u);
    EXPECT_FLOAT_EQ(near.hits[0].power, 100);
    EXPECT_NEAR(middle.hits[0].power, 55, 1e-3f);
    EXPECT_NEAR(middle.hits[0].impulse, 2, 1e-4f);
    const hit_info& h = near.hits[0];
    EXPECT_EQ(h.type, 7u);
    EXPECT_EQ(h.weapon_class, 77u);
    EXPECT_EQ(h.explosion_radius, 600);
    EXPECT_EQ(h.fraction, 65535);
    EXPECT_TRUE(h.has(hit_info::explosion));
    EXPECT_TRUE(h.has(hit_info::no_parent));
    // Near the outer radius the power is almost the minimum.
    if (!outside.hits.empty()) {
        EXPECT_LT(outside.hits[0].power, 12.5f);
    }
}

TEST_F(explosions, a_wall_stops_ordinary_rays_but_not_a_propagated_blast)
{
    struct type_case {
        u8 type;
        size_t hits;
    };
    const type_case cases[] = {{0, 0}, {2, 1}};
    float x = 0;
    for (const type_case& c : cases) {
        add_wall({x, 0, 1.5f}, {3, 3, 0.1f});
        crate& hidden = add_crate({x, 0, 3});
        crate& open = add_crate({x, 0, -3});
        blast(blast_at({x, 0, 0}, blast_wave(c.type)));
        run_out();
        EXPECT_EQ(hidden.hits.size(), c.hits) << "type " << int(c.type);
        EXPECT_EQ(open.hits.size(), 1u) << "type " << int(c.type);
        x += 40;
    }
}

// A probe starts anywhere in the blast's box and ends on the unit sphere
// around the box's centre, so from a corner of a metre box it reaches
// further than a metre: over a floor no probe may end under it, or the
// blast's rays that start there pass under walls. Three blasts of twenty
// probes each: about a quarter of them cross the floor past their first
// metre.
TEST_F(explosions, no_probe_of_a_blast_in_a_metre_box_over_a_floor_ends_under_the_floor)
{
    for (u32 round = 0; round < 3; ++round) {
        const float x = 40.0f * float(round);
        add_wall({x, -0.5f, 0}, {3, 0.5f, 3});
        add_crate({x + 2, 0.5f, 0});
        explosion_data data = blast_at({x, 0.5f, 0}, blast_wave(), round + 1);
        data.box_extent = {0.5f, 0.5f, 0.5f, 0};
        blast(data);
        const explosion_manager::workdata* w = nullptr;
        for (u32 f = 0; f < 20 && !w; ++f) {
            frame();
            for (const explosion_manager::work_list* list : {&manager.active(), &manager.prepared()})
                for (const explosion_manager::workdata* candidate : *list)
                    if (candidate->data.key == round + 1 && candidate->stage >= explosion_manager::stage_rays)
                        w = candidate;
        }
        ASSERT_NE(w, nullptr) << "the blast's probes ran";
        ASSERT_EQ(w->spheres.size(), 20u);
        for (const explosion_manager::spheredata& probe : w->spheres)
            EXPECT_GE(probe.end.y, -1e-4f) << "blast " << round << ": a probe ends under the floor";
        run_out();
    }
}

TEST_F(explosions, thirty_reached_crates_take_twenty_hits_in_one_frame_and_ten_in_the_next)
{
    std::vector<crate*> crates;
    for (u32 i = 0; i < 30; ++i) {
        const float a = float(i) * 6.2831853f / 30;
        crates.push_back(&add_crate({3 * std::cos(a), 0, 3 * std::sin(a)}, 0.1f));
    }
    blast(blast_at({0, 0, 0}, blast_wave(2)));
    std::vector<size_t> per_frame;
    size_t total = 0;
    for (u32 f = 0; f < 20 && total < 30; ++f) {
        frame();
        size_t now = 0;
        for (const crate* c : crates)
            now += c->hits.size();
        if (now != total)
            per_frame.push_back(now - total);
        total = now;
    }
    EXPECT_EQ(per_frame, (std::vector<size_t>{20, 10}));
}

// A carrier is struck without rays, so its probe stage finds nothing
// pending and makes no probes; announced again once the carrier is counted
// afresh, the rays have no probe to start from: they start at the blast.
TEST_F(explosions, rays_wanted_after_a_probe_stage_that_made_no_probes_start_at_the_blast)
{
    crate& carrier = add_crate({0, 0, 2});
    gtl::intrusive_ptr<uobject> bomb(new uobject);
    bomb->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(&carrier));
    explosion_data data = blast_at({0, 0, 0}, blast_wave());
    data.source = gtl::weak_ptr<uobject>(bomb.get());
    blast(data, 0);
    frame();
    frame();
    ASSERT_EQ(manager.prepared().size(), 1u);
    const explosion_manager::workdata& w = *manager.prepared()[0];
    ASSERT_EQ(w.stage, explosion_manager::stage_rays);
    ASSERT_TRUE(w.spheres.empty()) << "nothing was pending at the probe stage";
    // The carrier's centre lies 2 m from where it was struck (the blast),
    // so the announcement counts it afresh and its rays are wanted.
    blast(data, 1);
    run_out();
    ASSERT_EQ(carrier.hits.size(), 1u) << "a ray from the blast reached the carrier";
    EXPECT_FLOAT_EQ(carrier.hits[0].power, 100) << "the carrier's full hit";
}

// A hand grenade's blast tells the grenade at each hit stage; the grenade's
// screen particles are the game thread's, so the call waits for the next
// commit of the game-thread work, and a grenade gone by then hears nothing.
TEST_F(explosions, a_grenade_hears_of_its_hit_stage_at_the_next_game_thread_commit)
{
    using grenade = uobject_t<dynamite, 1, 25>;
    dynamite::static_params record;
    // No cooldown: every call shows the particles again.
    record.explosion_particles_cooldown = 0;
    add_crate({1, 0, 0});
    for (const bool gone_before_commit : {false, true}) {
        gtl::intrusive_ptr<grenade> bomb(new grenade);
        bomb->uobject::params = &record;
        bomb->last_part_time = 0;
        explosion_data data = blast_at({0, 0, 0}, blast_wave(2));
        data.source = gtl::weak_ptr<uobject>(static_cast<uobject*>(bomb.get()));
        const u32 hits_before = manager.hits_delivered();
        manager.register_explosive(data, 1);
        for (u32 f = 0; f < 20 && manager.hits_delivered() == hits_before; ++f)
            frame();
        ASSERT_GT(manager.hits_delivered(), hits_before) << "the crate was struck";
        EXPECT_EQ(bomb->last_part_time, 0u) << "not called from the stage";
        if (gone_before_commit)
            bomb.reset();
        manager.commit_game_work();
        if (!gone_before_commit) {
            EXPECT_EQ(bomb->last_part_time, engine.timing().engine_time()) << "called at the commit";
        }
        manager.commit_game_work();
        run_out();
    }
}

// ---- explosive bullets -------------------------------------------------------------------------

TEST(bullet_explosion, needs_both_references_and_scales_the_wave)
{
    gtl::intrusive_ptr<uobject> shooter = new uobject;
    gtl::intrusive_ptr<uobject> gun = new uobject;
    const gtl::weak_ptr<uobject> who(shooter.get()), with(gun.get());
    explosion_data data;
    EXPECT_FALSE(explosion_data::create_bullet_explosion(data, 5, {1, 2, 3, 1}, blast_wave(), 2, 3, {}, with, 9));
    EXPECT_FALSE(explosion_data::create_bullet_explosion(data, 5, {1, 2, 3, 1}, blast_wave(), 2, 3, who, {}, 9));
    EXPECT_EQ(data.key, 0u) << "untouched";
    ASSERT_TRUE(explosion_data::create_bullet_explosion(data, 5, {1, 2, 3, 1}, blast_wave(), 2, 3, who, with, 9));
    EXPECT_EQ(data.key, 5u);
    EXPECT_FLOAT_EQ(data.wave.blast_hit_min, 20);
    EXPECT_FLOAT_EQ(data.wave.blast_hit_max, 200);
    EXPECT_FLOAT_EQ(data.wave.blast_hit_impulse_factor, 12);
    EXPECT_EQ(data.source.get(), shooter.get());
    EXPECT_FLOAT_EQ(data.xform.c.y, 2);
    EXPECT_FLOAT_EQ(data.box_extent.x, 0.1f);
    EXPECT_EQ(data.weapon_clsid, 9u);
    EXPECT_EQ(data.sector, explosion_data::no_sector);
    // No class given: the weapon's (none here: invalid).
    ASSERT_TRUE(explosion_data::create_bullet_explosion(data, 6, {0, 0, 0, 1}, blast_wave(), 1, 1, who, with, 0));
    EXPECT_EQ(data.weapon_clsid, explosion_data::invalid_clsid);
}

} // namespace
