// The simulation step: which instances owe a tick at 60 and 20 frames per
// second, frozen ones, time limits, removal in and out of simple mode, the
// closing pass's motion and box, culling by the view, spawning (a full
// buffer, ids wrapping, the frame table), the sprite animation, the
// published buffer and the faults of long lives and frameless sheets.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "particle_fixture.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_step.h"

namespace {

using namespace upapi;

const _vector camera_at = {0, 0, 0, 1};
const _vector ahead = {0, 0, 1, 0};

// A library with one effect of no actions and one instance playing it
// over buffers of the test's own.
struct step_fixture : particle_test::library_fixture {
    void SetUp() override
    {
        vfx::particles_file_record file;
        vfx::particle_effect_record effect = vfx::particle_source_effect("fx", "noise");
        effect.actions.clear();
        effect.particle_max_size = 2;
        file.effects.push_back(effect);
        // A burst: 13 particles a tick, living 15 ticks.
        vfx::particle_effect_record burst = vfx::particle_source_effect("burst", "noise");
        burst.actions = {vfx::particle_source_action(400, vfx::particle_domain(0, {{0, 0, 2}}),
                                                     vfx::particle_domain(0, {{0, 1, 0}}),
                                                     vfx::particle_domain(0, {{0.1f, 0.1f, 0}}),
                                                     vfx::particle_domain(0, {{1, 1, 1}}))};
        file.effects.push_back(burst);
        load(file);
        def = library.find_effect(str_shared("fx"));
        ASSERT_NE(def, nullptr);
        inst = library.alloc_inst();
        buffers[0].resize(capacity);
        buffers[1].resize(capacity);
        inst->particles[0] = buffers[0].data();
        inst->particles[1] = buffers[1].data();
        inst->capacity = capacity;
        inst->def = def;
        inst->playing = true;
        inst->simple_mode = true;
        inst->start_time = inst->time = library.time_global();
        library.update(view, camera_at, ahead, 0, 0, 1);
    }
    void TearDown() override
    {
        // The buffers are the test's, not the renderer's.
        inst->particles[0] = inst->particles[1] = nullptr;
        library.free_inst(inst);
        library.update_clear();
    }
    particle_t& add(pVec pos, pVec vel, unsigned life_ms = 1000)
    {
        particle_t& p = inst->particles[inst->current][inst->count++];
        p.init(pos, {0, 0, 0}, vel, {0, 0, 0}, {0.5f, 0.5f}, 2, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, life_ms, 0, 1);
        inst->publish();
        return p;
    }
    const particle_t& shown(u32 i) const { return inst->particles[inst->current][i]; }
    // Steps of `ms` each; the ticks they gave.
    u32 steps(u32 count, u32 ms)
    {
        u32 ticks = 0;
        for (u32 i = 0; i < count; ++i) {
            const u16 before = inst->step;
            library.update(view, camera_at, ahead, ms, ms, 1);
            ticks += inst->step != before;
        }
        return ticks;
    }
    // A context over the instance's other buffer, as a tick builds it.
    execute_context context()
    {
        execute_context ctx = {};
        ctx.inst = inst;
        ctx.particles = inst->particles[inst->current ^ 1];
        ctx.capacity = inst->capacity;
        ctx.color = {1, 1, 1, 1};
        ctx.frames = def->frame_num.data();
        ctx.frame_table_size = def->frame_num.size();
        ctx.next_id = inst->next_id;
        ctx.last_frame = inst->last_frame;
        ctx.seed = inst->seed;
        return ctx;
    }

    static constexpr u32 capacity = 64;
    frustum view{};
    effect_def* def = nullptr;
    effect_inst* inst = nullptr;
    std::vector<particle_t> buffers[2];
};

TEST_F(step_fixture, one_tick_a_step_at_most_every_33_ms)
{
    const struct {
        u32 frame_ms;
        u32 frames;
        u32 ticks;
    } cases[] = {
        {16, 60, 30},  // about every second frame
        {50, 20, 20},  // every frame, falling behind real time
    };
    for (const auto& c : cases) {
        inst->time = library.time_global();
        const u32 begun = inst->time;
        EXPECT_EQ(steps(c.frames, c.frame_ms), c.ticks) << c.frame_ms;
        EXPECT_EQ(inst->time, begun + c.ticks * 33);
        if (c.frame_ms == 50) {
            EXPECT_LT(inst->time, library.time_global() - 300);
        }
    }
}

// Its owner stops an effect by the clock, which slow frames (or the game
// thread running before the step's job) can take past the stop before the
// effect had a tick: the first tick emits all the same, later ones not.
TEST_F(step_fixture, a_soft_stop_before_the_first_tick_still_lets_that_tick_emit)
{
    inst->def = library.find_effect(str_shared("burst"));
    ASSERT_NE(inst->def, nullptr);
    inst->start_time = inst->time = library.time_global();
    inst->stopping = true;
    EXPECT_EQ(steps(1, 300), 1u);
    const u32 born = inst->count;
    EXPECT_GT(born, 0u) << "the first tick emits";
    EXPECT_TRUE(inst->playing);
    steps(1, 300);
    EXPECT_LE(inst->count, born) << "no tick after the first emits";
    EXPECT_TRUE(inst->playing) << "its particles live out";
    steps(40, 300);
    EXPECT_EQ(inst->count, 0u);
    EXPECT_FALSE(inst->playing) << "it ends once they are gone";
}

TEST_F(step_fixture, particles_age_and_move_by_their_velocity_each_tick)
{
    add({1, 2, 3}, {10, 0, -20});
    steps(1, 33);
    const particle_t& p = shown(0);
    EXPECT_EQ(p.age, 1);
    EXPECT_NEAR(p.pos.x, 1 + 10 * 0.033f, 1e-5f);
    EXPECT_NEAR(p.pos.z, 3 - 20 * 0.033f, 1e-5f);
    EXPECT_EQ(p.motion[0], quantise_motion(-0.33f));
    EXPECT_EQ(p.motion[1], 32767);
    EXPECT_NEAR(motion_value(p.motion[2]), 0.66f, 1e-3f);
    EXPECT_EQ(p.color, 0xFFFFFFFFu);
    // The box holds the particle now and where it began the tick.
    EXPECT_NEAR(inst->bbox_min.x, 1 - 0.25f, 1e-4f);
    EXPECT_NEAR(inst->bbox_max.x, 1.33f + 0.25f, 1e-4f);
    EXPECT_NEAR(inst->bbox_min.z, 2.34f - 0.25f, 1e-4f);
    const effect_inst::shown_buffer drawn = inst->drawn();
    EXPECT_EQ(drawn.particles, inst->particles[inst->current]);
    EXPECT_EQ(drawn.count, 1u);
    // The record past the last is marked dead.
    EXPECT_EQ(shown(1).life_state(), particle_t::state_dead);
}

TEST_F(step_fixture, a_frozen_instance_keeps_its_particles_and_pushes_its_time_limit_back)
{
    def->time_limit = 100;
    add({0, 0, 0}, {1, 0, 0});
    inst->frozen = true;
    steps(4, 33);
    EXPECT_EQ(inst->frozen_time, 4 * 33.0f);
    EXPECT_EQ(shown(0).age, 0);
    EXPECT_EQ(shown(0).pos.x, 0);
    inst->frozen = false;
    steps(3, 33);
    EXPECT_FALSE(inst->stopping) << "the frozen time counts out of the limit";
    steps(2, 33);
    EXPECT_TRUE(inst->stopping);
    def->time_limit = 0;
}

TEST_F(step_fixture, removal_follows_simple_mode)
{
    // Simple mode: removed in the tick after its age reaches its life.
    add({0, 0, 0}, {0, 0, 0}, 3 * 33 - 32);
    EXPECT_EQ(shown(0).life, 3);
    steps(3, 33);
    EXPECT_EQ(inst->count, 1u);
    EXPECT_EQ(shown(0).age, 3);
    steps(1, 33);
    EXPECT_EQ(inst->count, 0u);

    // Otherwise: alive past its life it is dying and stays; dead it goes.
    inst->simple_mode = false;
    add({0, 0, 0}, {0, 0, 0}, 1).age = 5;
    particle_t& dead = add({1, 0, 0}, {0, 0, 0});
    dead.set_life_state(particle_t::state_dead);
    steps(1, 33);
    ASSERT_EQ(inst->count, 1u);
    EXPECT_EQ(shown(0).life_state(), particle_t::state_dying);
    steps(1, 33);
    EXPECT_EQ(inst->count, 1u) << "the system model marks it dead";
}

TEST_F(step_fixture, an_instance_out_of_view_is_stepped_only_without_a_box)
{
    // A plane that has everything outside.
    view._add(_plane{{0, 0, -1}, 1e9f});
    add({0, 0, 0}, {1, 0, 0});
    steps(1, 33);
    EXPECT_EQ(shown(0).age, 1) << "the first box is made by a tick";
    steps(1, 33);
    EXPECT_EQ(shown(0).age, 1) << "culled: its particles stay";
    inst->always_update = true;
    steps(1, 33);
    EXPECT_EQ(shown(0).age, 2);
    inst->always_update = false;
    inst->bbox_min = {1, 1, 1, 0};
    inst->bbox_max = {0, 0, 0, 0};
    steps(1, 33);
    EXPECT_EQ(shown(0).age, 3) << "min above max: no culling";
    view = frustum{};
}

TEST_F(step_fixture, spawning_fills_the_buffer_and_wraps_ids)
{
    execute_context ctx = context();
    ctx.next_id = 16383;
    particle_t* a = ctx.spawn({1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1}, {1, 0.5f, 0, 1}, 2, 100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->slot(), 16383u);
    EXPECT_EQ(ctx.next_id, 0);
    EXPECT_EQ(a->life_state(), particle_t::state_alive);
    EXPECT_EQ(a->color, 0xFF007FFFu);
    EXPECT_EQ(a->aux, 255);
    EXPECT_EQ(a->life, 4);
    EXPECT_EQ(a->size_x_q, 32768);
    ctx.count = ctx.capacity;
    const particle_t before = ctx.particles[0];
    EXPECT_EQ(ctx.spawn({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1}, {1, 1, 1, 1}, 0, 100), nullptr);
    EXPECT_EQ(ctx.count, ctx.capacity);
    EXPECT_EQ(ctx.next_id, 0);
    EXPECT_EQ(std::memcmp(&before, &ctx.particles[0], sizeof(before)), 0);
}

TEST_F(step_fixture, a_life_past_65535_ticks_is_clamped_and_age_stops_there)
{
    particle_t p;
    p.init({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1}, 1, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 4000000000u, 0, 1);
    EXPECT_EQ(p.life, 65535);
    add({0, 0, 0}, {0, 0, 0}, 4000000000u).age = 65534;
    steps(1, 33);
    ASSERT_EQ(inst->count, 1u);
    EXPECT_EQ(shown(0).age, 65535);
    steps(1, 33);
    EXPECT_EQ(inst->count, 0u) << "its age reached its life";
    // A dying particle ages on until the system model lets it go.
    inst->simple_mode = false;
    add({0, 0, 0}, {0, 0, 0}, 1000).age = 65535;
    steps(2, 33);
    ASSERT_EQ(inst->count, 1u);
    EXPECT_EQ(shown(0).life_state(), particle_t::state_dying);
    EXPECT_EQ(shown(0).age, 65535);
}

TEST_F(step_fixture, random_frames_from_one_or_two_entries)
{
    def->frame_flags = effect_def::fl_framed | effect_def::fl_random_frame;
    def->frame_count = 16;
    def->frame_wcount_p2 = 2;
    const struct {
        std::vector<u16> table;
        std::vector<u8> frames;
    } cases[] = {
        {{0x0102}, {6, 6, 6, 6}},  // row 1 of 4 frames, column 2
        {{0x0001, 0x0003}, {}},
    };
    for (const auto& c : cases) {
        def->frame_num.clear();
        for (u16 entry : c.table)
            (void)def->frame_num.push_back(entry);
        // Across ticks too: each tick starts from the instance's last choice.
        std::vector<u8> got;
        for (u32 tick = 0; tick < 2; ++tick) {
            execute_context ctx = context();
            for (u32 i = 0; i < 2; ++i)
                got.push_back(ctx.spawn({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1}, {1, 1, 1, 1}, 0, 100)
                                  ->base_frame);
            inst->last_frame = ctx.last_frame;
            inst->seed = ctx.seed;
        }
        if (c.table.size() == 1) {
            EXPECT_EQ(got, c.frames);
        } else {
            for (u32 i = 0; i + 1 < got.size(); ++i)
                EXPECT_NE(got[i], got[i + 1]) << i;
        }
    }
    def->frame_flags = 0;
    def->frame_num.clear();
}

TEST_F(step_fixture, the_sprite_animation_wraps_its_position_back_by_a_sheet)
{
    def->frame_count = 16;
    execute_context ctx = context();
    particle_t p;
    p.frame = quantise16(31.5f / 64);
    calculate_frame(ctx, p, 1);
    EXPECT_NEAR(float(p.frame) * 64 / 65535, 16.5f, 0.002f);
    EXPECT_NEAR(float(p.frame_prev) * 64 / 65535, 15.5f, 0.002f);
    p.frame = quantise16(0.25f / 64);
    p.flags = particle_t::fl_backwards;
    calculate_frame(ctx, p, 1);
    EXPECT_NEAR(float(p.frame) * 64 / 65535, 15.25f, 0.002f);
}

TEST_F(step_fixture, a_sheet_of_no_frames_spawns_frame_0_and_does_not_animate)
{
    for (u8 p2 : {3, 16}) {
        def->frame_flags = effect_def::fl_framed | effect_def::fl_animated | effect_def::fl_random_frame;
        def->frame_count = p2 == 3 ? 0 : 16;
        def->frame_wcount_p2 = p2;
        (void)def->frame_num.push_back(0xFFFF);
        inst->count = 0;
        execute_context ctx = context();
        particle_t* p = ctx.spawn({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1}, {1, 1, 1, 1}, 0, 1000);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->frame, 0);
        EXPECT_EQ(p->base_frame, 0);
        add({0, 0, 0}, {0, 0, 0});
        steps(2, 33);
        EXPECT_EQ(shown(0).frame, 0);
        def->frame_num.clear();
    }
    def->frame_flags = 0;
    def->frame_count = 16;
    def->frame_wcount_p2 = 3;
}

TEST_F(step_fixture, a_fixed_box_replaces_the_particles_box)
{
    def->flags |= effect_def::fl_force_aabb;
    def->force_aabb_min = {0, 0, 0, 0};
    def->force_aabb_max = {1, 2, 3, 0};
    inst->transform = {{{0, -1, 0, 5}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
    add({100, 100, 100}, {0, 0, 0});
    steps(1, 33);
    EXPECT_NEAR(inst->bbox_min.x, 3, 1e-5f);
    EXPECT_NEAR(inst->bbox_max.x, 5, 1e-5f);
    EXPECT_NEAR(inst->bbox_max.y, 1, 1e-5f);
    EXPECT_NEAR(inst->bbox_max.z, 3, 1e-5f);
    def->flags &= ~effect_def::fl_force_aabb;
}

} // namespace
