// The particle effect model (kind 11) over a manager that hands out plain
// instances: compile's buffers and its one line for a shader that was never
// made, play on a model without a definition, the box from the instance's
// box (empty, scaled), soft and hard stops against a test fluid, playing
// again, and draw's step blend factor, constants and batches as the
// recorder's device sees them.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/particle_manager.h"
#include "particles/particle_render.h"
#include "support/log_capture.h"
#include "uRender/backend/device/device_double.h"
#include "uRender/front/crender.h"
#include "uRender/front/world_queries.h"
#include "uRender/models/model_particles.h"

namespace {

using upapi::effect_def;
using upapi::effect_inst;
using upapi::particle_t;
using urender::model_particle_effect;

// Tests the particle effect model against a small manager, a fluid that only counts, and a device
// that records its calls as text. The fixture puts its manager into g_particles before a model is
// allocated, and compile then gives the model an instance with two particle buffers. Tests play
// the model, write particles straight into the current buffer and publish them, and then look at
// the bounds, the life states or the recorded draws. The model goes back before the old manager is
// restored.
class plain_instances final : public upapi::particle_manager {
public:
    effect_inst* alloc_inst() override { return new effect_inst; }
    void free_inst(effect_inst*& inst) override
    {
        // The buffers are freed first, since their pointers are lost with the instance.
        for (particle_t* buffer : inst->particles)
            g_particles_render->free_shared_memory(buffer);
        delete inst;
        inst = nullptr;
    }
    // The two clocks return different values so that a test can tell which one a start time came
    // from.
    u32 time_global() const override { return 5000; }
    u32 time_async() const override { return 7000; }
};

// Gives each added particle the next slot and counts the removals.
class test_fluid final : public uphysics::i_ph_peffect {
public:
    void add_particle(particle_t& p) override { p.set_slot(next++); }
    void rem_particle(particle_t& p) override
    {
        // Only a particle that holds a slot counts as removed, and it loses the slot here, so
        // removing it twice counts once.
        if (p.slot() != particle_t::slot_none)
            ++removed;
        p.set_slot(particle_t::slot_none);
    }
    void extract_data(particle_t*, u32, u32) override { ++extracted; }
    u32 next = 0, removed = 0, extracted = 0;
};

class fluid_world final : public urender::iworld_queries {
public:
    bool particle_physics_variants() override { return true; }
    // Each request gets the same fluid, which lets the test read its counters.
    gtl::intrusive_ptr<uphysics::i_ph_peffect> add_peffect(u8) override { return fluid; }
    gtl::intrusive_ptr<test_fluid> fluid{new test_fluid};
};

class particle_model : public ::testing::Test {
protected:
    particle_model() : m_previous(std::exchange(g_particles, &m_instances)) { def.max_particles = 8; }
    ~particle_model() override
    {
        // The model's instance came from m_instances, so it must be given back while g_particles
        // still points there.
        if (model)
            model->mem_deallocate();
        g_particles = m_previous;
    }
    void make()
    {
        model = model_particle_effect::mem_allocate();
        ASSERT_NE(model, nullptr);
        model->compile(&def);
    }
    matrix_43T placed_at(float x, float y, float z) const
    {
        matrix_43T m = m43f_identity;
        // The translation is the fourth column of each row.
        m.m[0][3] = x, m.m[1][3] = y, m.m[2][3] = z;
        return m;
    }
    effect_inst& inst() { return *model->instance_of(); }
    // `count` particles of the current buffer, the first `dying` of them
    // dying, published as a tick would.
    void fill(u32 count, u32 dying = 0)
    {
        effect_inst& i = inst();
        // The count is not checked here: it must not exceed the max_particles the model was
        // compiled with, or the loop writes past the buffer.
        for (u32 n = 0; n < count; ++n)
            i.particles[i.current][n].init({float(n), 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1}, 1,
                                           {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 1000, u16(n),
                                           n < dying ? particle_t::state_dying : particle_t::state_alive);
        i.count = count;
        // Drawing reads the published state, so the count has to be set before this.
        i.publish();
    }

    effect_def def{str_shared("test\\effect")};
    model_particle_effect* model = nullptr;

private:
    plain_instances m_instances;
    upapi::particle_manager* m_previous;
};

TEST_F(particle_model, compile_takes_buffers_of_the_capacity_and_names_a_shader_never_made_once)
{
    def.shader_name = str_shared("particles");
    def.texture_name = str_shared("missing");
    support::log_capture log;
    make();
    EXPECT_EQ(inst().capacity, 8u);
    EXPECT_NE(inst().particles[0], nullptr);
    EXPECT_NE(inst().particles[1], inst().particles[0]);
    EXPECT_STREQ(model->name().c_str(), "test\\effect");
    EXPECT_EQ(model->shader(), nullptr);
    const particle_t* kept = inst().particles[0];
    model->compile(&def);
    EXPECT_EQ(inst().particles[0], kept) << "the same capacity keeps the buffers";
    int named = 0;
    for (const std::string& line : log.copy())
        named += line.rfind("! particles:", 0) == 0 && line.find("test\\effect") != std::string::npos;
    // The model was compiled twice, yet the line may appear only once.
    EXPECT_EQ(named, 1);
}

TEST_F(particle_model, a_model_without_a_definition_stays_idle_and_draws_nothing)
{
    model = model_particle_effect::mem_allocate();
    model->compile(nullptr);
    model->play(m43f_identity, {0, 0, 0}, 0, 1);
    EXPECT_FALSE(model->playing());
    test_backend::recorder_on_double on;
    model->draw();
    // The recorded commands reach the test device here, so its calls can be checked only
    // afterwards.
    backend_mt.kickoff(false);
    EXPECT_TRUE(on.device.calls.empty());
}

TEST_F(particle_model, the_box_follows_the_instance_box_scaled_or_a_speck_round_the_effect)
{
    make();
    model->play(placed_at(1, 2, 3), {0, 0, 0}, 0, 1);
    EXPECT_TRUE(model->playing());
    // A minimum above the maximum is an empty box. The bounds then become a cube reaching 0.001 to
    // each side of the effect: x starts at 1 - 0.001 = 0.999, and the radius is 0.001 * sqrt(3),
    // about 0.0017.
    inst().bbox_min = {FLT_MAX, FLT_MAX, FLT_MAX, 0};
    inst().bbox_max = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0};
    model->update(0);
    urender::model_base::bounds b = model->read_bounds();
    EXPECT_NEAR(b.box.min.x, 0.999f, 1e-6f);
    EXPECT_NEAR(b.box.max.z, 3.001f, 1e-6f);
    EXPECT_NEAR(b.sphere.r, 0.0017f, 1e-4f);

    inst().bbox_min = {1, 2, 3, 0};
    inst().bbox_max = {2, 4, 6, 0};
    // Scaling y by -1 turns 2 to 4 into -4 to -2 with centre -3, and z ends at 6 * 2 = 12. The
    // effect's position is not added, as the instance's box is already placed.
    model->move(placed_at(1, 2, 3), {0, 0, 0}, {1, -1, 2});
    model->update(0);
    b = model->read_bounds();
    EXPECT_EQ(b.box.min.x, 1);
    EXPECT_EQ(b.box.min.y, -4) << "a negative scale swaps the axis";
    EXPECT_EQ(b.box.max.y, -2);
    EXPECT_EQ(b.box.max.z, 12);
    EXPECT_FLOAT_EQ(b.sphere.c.y, -3);
}

TEST_F(particle_model, a_soft_stop_keeps_the_fluids_particles_and_a_hard_one_removes_them)
{
    fluid_world world;
    // Set before the model is made and played, and cleared at the end because the world is a local
    // variable.
    urender::install_world_queries(&world);
    def.flags |= effect_def::fl_physx_enabled;
    make();
    model->play(m43f_identity, {0, 0, 0}, 0, 1);
    EXPECT_FALSE(model->simple_mode()) << "the physics simulates it";
    fill(3);
    model_particle_effect::physx_update(3, inst().particles[inst().current], world.fluid);
    EXPECT_EQ(world.fluid->extracted, 1u);
    model->stop(1);
    EXPECT_EQ(world.fluid->removed, 0u);
    EXPECT_EQ(inst().drawn().count, 3u) << "a soft stop lets them live out";
    EXPECT_TRUE(inst().stopping);
    // Born ones join the fluid, dying ones leave it.
    particle_t* p = inst().particles[inst().current];
    p[0].set_life_state(particle_t::state_born);
    p[1].set_life_state(particle_t::state_dying);
    p[1].set_slot(7);
    model_particle_effect::physx_update(3, p, world.fluid);
    EXPECT_EQ(p[0].life_state(), particle_t::state_alive);
    EXPECT_NE(p[0].slot(), particle_t::slot_none);
    EXPECT_EQ(p[1].life_state(), particle_t::state_dead);
    EXPECT_EQ(world.fluid->removed, 1u);
    p[2].set_slot(9);
    model->stop(0);
    // p[0] got its slot from the fluid and p[2] got 9 above, so the hard stop adds two removals to
    // the first one. p[1] gave up its slot earlier and is not counted again.
    EXPECT_EQ(world.fluid->removed, 3u);
    EXPECT_EQ(p[2].life_state(), particle_t::state_dead);
    EXPECT_EQ(inst().drawn().count, 0u);
    EXPECT_FALSE(model->playing());
    urender::install_world_queries(nullptr);
}

TEST_F(particle_model, playing_again_without_a_hard_stop_keeps_the_particles)
{
    make();
    model->play(m43f_identity, {0, 0, 0}, 0, 1);
    fill(5);
    model->play(placed_at(4, 0, 0), {0, 0, 0}, 0, 1);
    EXPECT_EQ(inst().drawn().count, 5u);
    EXPECT_EQ(inst().start_time, 5000u);
    // A last argument of 1 takes the start time from time_global, and 0 takes it from time_async.
    model->play(m43f_identity, {0, 0, 0}, 0, 0);
    EXPECT_EQ(inst().start_time, 7000u) << "the real-time clock";
}

TEST(particle_step_blend, is_how_far_the_real_time_has_come_into_the_step)
{
    const struct {
        u32 elapsed, step, ticks;
        float blend;
    } cases[] = {{66, 3, 1, 0}, {99, 3, 1, 1}, {500, 3, 1, 1}, {77, 3, 1, 1.0f / 3}, {0, 0, 1, 1}, {33, 2, 2, 0.5f}};
    for (const auto& c : cases)
        EXPECT_NEAR(urender::particle_step_blend(c.elapsed, c.step, c.ticks), c.blend, 1e-6f) << c.elapsed;
}

TEST_F(particle_model, draw_records_the_constants_then_batches_of_4096_of_the_live_particles)
{
    // Room for 4100 particles, the largest count among the cases.
    def.max_particles = 4097 + 3;
    def.particle_max_size = 2.5f;
    // Frames of 1/8 by 1/2 make 8 columns and 2 rows, so 16 frames in all.
    def.frame_size = {0.125f, 0.5f};
    def.flags |= effect_def::fl_uv_flip_v;
    def.ext_shader_param = 7;
    make();
    model->play(m43f_identity, {0, 0, 0}, 0, 1);
    const struct {
        const char* name;
        u32 count, dying;
        std::vector<std::string> draws;
    } cases[] = {
        {"none", 0, 0, {}},
        {"one", 1, 0, {"draw_instanced 4 0 4 0 2 1 0 64 0"}},
        {"4097", 4097, 0, {"draw_instanced 4 0 4 0 2 4096 0 64 0", "draw_instanced 4 0 4 0 2 1 262144 64 0"}},
        {"the first batch all dying", 4100, 4096, {"draw_instanced 4 0 4 0 2 4 262144 64 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.count, c.dying);
        // A new recorder for each case, so the calls of the one before are not seen.
        test_backend::recorder_on_double on;
        model->draw();
        backend_mt.kickoff(false);
        std::vector<std::string> draws, constants;
        for (const std::string& call : on.device.calls) {
            if (call.rfind("draw_instanced", 0) == 0)
                draws.push_back(call);
            if (call.rfind("cvar_set_vector", 0) == 0)
                constants.push_back(call.substr(16, 2));
        }
        EXPECT_EQ(draws, c.draws);
        if (c.count == 0) {
            EXPECT_TRUE(on.device.calls.empty()) << "not even the constants";
            // With no particles there are no constants either, so the checks below would fail.
            continue;
        }
        // The order of the calls is checked too, and 53 comes third.
        EXPECT_EQ(constants, (std::vector<std::string>{"54", "55", "53", "56", "57", "58", "59"}));
        for (const std::string& call : on.device.calls) {
            if (call.rfind("cvar_set_vector 53", 0) == 0) {
                EXPECT_EQ(call.substr(call.size() - 4), " 2.5") << "the largest size";
            }
            if (call.rfind("cvar_set_vector 56", 0) == 0) {
                EXPECT_EQ(call, "cvar_set_vector 56 0.125 -0.5 8 16") << "a flipped v, 8 columns, 16 frames";
            }
            if (call.rfind("cvar_set_vector 59", 0) == 0) {
                // The call is compared as text, so even the sign of the negative zero has to
                // match.
                EXPECT_EQ(call, "cvar_set_vector 59 0 -0 1 7") << "the still direction and the shader value";
            }
        }
    }
}

} // namespace
