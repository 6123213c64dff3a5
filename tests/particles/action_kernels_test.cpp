// The kernels of the source, the sinks and the force kinds on a tick's
// context of a few hand-made particles: emission counts with their carry,
// the aspect factor, lives of a spread, kills by position and velocity of
// alive particles only; the falloff group's reach, follow and gravitate,
// damping in the emitter's frame (and not at all in a frame of no inverse),
// speed limits, easing, the vortex's funnel, the jet; every change to `vel`
// also made to `vel0`. And the records the editing objects build.

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "particles/action_list.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/force_actions.h"
#include "particles/particle_step.h"
#include "particles/source_actions.h"

namespace {

using namespace upapi;

constexpr float dt = 0.033f;
const _matrix identity_m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
// The emitter rolled 90 degrees about Z: its X axis is world Y, its Y axis
// world -X.
const _matrix rolled = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// One action's packed list run on a context of the test's particles.
struct kernel_bench {
    explicit kernel_bench(ep_action* action, u32 room = 16) : buffer(room)
    {
        def.particles_life_time = 1000;
        def.particle_max_size = 1;
        inst.def = &def;
        inst.step_ticks = 1;
        list = build_action_list(&action, 1);
        delete action;
        ctx = {};
        ctx.inst = &inst;
        ctx.particles = buffer.data();
        ctx.capacity = room;
        ctx.lists[0] = {list.data, list.size, identity_m};
        ctx.list_count = 1;
        ctx.current_list = &ctx.lists[0];
        ctx.color = {1, 1, 1, 1};
        ctx.effect_rate_r = ctx.effect_rate_b = 1;
        ctx.aspect = -1;
        ctx.next_id = 0;
        ctx.last_frame = 65535;
    }
    ~kernel_bench() { free_action_list(list); }
    kernel_bench(const kernel_bench&) = delete;
    kernel_bench& operator=(const kernel_bench&) = delete;

    particle_t& add(pVec pos, pVec vel = {0, 0, 0}, u16 state = particle_t::state_alive, float spin = 0)
    {
        particle_t& p = buffer[ctx.count++];
        p.init(pos, {0, 0, 0}, vel, {0, 0, spin}, {0.5f, 0.5f}, 1, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 1000, 0, state);
        return p;
    }
    void run(const _matrix& m = identity_m)
    {
        ctx.lists[0].transform = m;
        execute_action(list.data, ctx);
    }
    const PActionBase& header() const { return *list.data; }

    effect_def def{str_shared("kernels")};
    effect_inst inst;
    std::vector<particle_t> buffer;
    action_list list;
    execute_context ctx;
};

::testing::AssertionResult near(const pVec& a, const pVec& b, float tolerance = 1e-5f)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Every particle's vel0 moved with its vel from the same start.
void expect_vel0_kept(const kernel_bench& b, const std::vector<pVec>& start)
{
    for (u32 i = 0; i < b.ctx.count; ++i)
        EXPECT_TRUE(near(b.buffer[i].vel0 - start[i], b.buffer[i].vel - start[i]));
}

template <class Kind>
Kind* made(std::initializer_list<float> values)
{
    Kind* kind = new Kind;
    float* at = reinterpret_cast<float*>(&kind->values);
    for (float v : values)
        *at++ = v;
    return kind;
}

epa_source* source_of(float rate, float limit = 1)
{
    epa_source* source = new epa_source;
    source->e_init_domains();
    source->particle_rate = rate;
    source->spawn_limit = limit;
    return source;
}

// ---- source ------------------------------------------------------------------

TEST(source_kernel, the_emission_count_carries_its_fraction_and_keeps_to_the_room)
{
    const struct {
        const char* name;
        float rate, limit, carry;
        u32 count, room;
        u32 emitted;
        float carried;
    } cases[] = {
        {"30 a second, first tick", 30, 1, 0, 0, 16, 0, 0.99f},
        {"30 a second, second tick", 30, 1, 0.99f, 0, 16, 1, 0.98f},
        {"spawn limit 0.5 of 5.5", 0, 0.5f, 5.5f, 0, 16, 2, 3.5f},
        {"two free of 7", 0, 1, 7, 14, 16, 2, 5},
        {"a rate that is not a number", NAN, 1, 0, 0, 16, 0, 0},
        {"a negative rate", -100, 1, 0, 0, 16, 0, 0},
        {"a spawn limit that is not a number", 30, NAN, 3, 0, 16, 0, 3.99f},
        {"a carry past the buffer", 0, 1, 1e9f, 0, 16, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kernel_bench b(source_of(c.rate, c.limit), c.room);
        for (u32 i = 0; i < c.count; ++i)
            b.add({0, 0, 0});
        b.ctx.emit_accumulator = c.carry;
        b.run();
        EXPECT_EQ(b.ctx.count - c.count, c.emitted);
        EXPECT_NEAR(b.ctx.emit_accumulator, c.carried, 1e-4f);
    }
}

TEST(source_kernel, a_stopping_instance_emits_nothing_and_keeps_its_carry)
{
    kernel_bench b(source_of(1000));
    b.inst.stopping = true;
    b.ctx.emit_accumulator = 2.5f;
    b.run();
    EXPECT_EQ(b.ctx.count, 0u);
    EXPECT_EQ(b.ctx.emit_accumulator, 2.5f);
}

TEST(source_kernel, new_particles_are_drawn_from_the_domains_in_the_emitters_frame)
{
    epa_source* source = source_of(0);
    static_cast<epd_point*>(source->domains[epa_source::d_position])->p0 = {1, 0, 0};
    static_cast<epd_point*>(source->domains[epa_source::d_velocity])->p0 = {0, 2, 0};
    static_cast<epd_point*>(source->domains[epa_source::d_size])->p0 = {0.4f, 0.2f, 0};
    static_cast<epd_point*>(source->domains[epa_source::d_color])->p0 = {1, 0.5f, 0};
    static_cast<epd_point*>(source->domains[epa_source::d_alpha])->p0 = {0.5f, 0, 0};
    kernel_bench b(source);
    b.ctx.emit_accumulator = 1;
    _matrix placed = rolled;
    placed.c = {5, 6, 7, 1};
    b.run(placed);
    ASSERT_EQ(b.ctx.count, 1u);
    const particle_t& p = b.buffer[0];
    EXPECT_TRUE(near(p.pos, {5, 7, 7}));
    EXPECT_TRUE(near(p.vel, {-2, 0, 0})) << "the velocity turns with the emitter but does not move";
    EXPECT_FLOAT_EQ(p.size_x, 0.4f);
    EXPECT_FLOAT_EQ(p.size_y, 0.2f);
    EXPECT_EQ(p.color, 0x7F007FFFu) << "red 1, green 0.5, blue 0, alpha 0.5";
    EXPECT_EQ(p.life, (1000 + 32) / 33);
}

TEST(source_kernel, the_aspect_factor_widens_sprites_for_views_wider_than_16_9)
{
    const struct {
        float aspect;
        bool adjust;
        float factor;
    } cases[] = {{2.3333333f, true, 1.3125f}, {4.0f / 3, true, 1}, {2.3333333f, false, 1}, {-1, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        kernel_bench b(source_of(0));
        b.def.flags = c.adjust ? effect_def::fl_adjust_by_aspect : 0;
        b.ctx.aspect = c.aspect;
        b.ctx.emit_accumulator = 1;
        b.run();
        ASSERT_EQ(b.ctx.count, 1u);
        EXPECT_NEAR(b.buffer[0].size_x, c.factor, 1e-4f);
    }
}

TEST(source_kernel, a_spread_beyond_the_life_skips_the_particles_it_gives_no_life)
{
    epa_source* source = source_of(0);
    source->life_time_sigma = 100;  // seconds, against a life of one
    kernel_bench b(source, 64);
    b.ctx.emit_accumulator = 64;
    b.run();
    EXPECT_LT(b.ctx.count, 60u) << "about half the draws give no life";
    EXPECT_GT(b.ctx.count, 4u);
    EXPECT_EQ(b.ctx.emit_accumulator, 0) << "the skipped ones count as emitted";
}

TEST(source_kernel, the_record_holds_its_fixed_fields_and_its_domains_in_order)
{
    const struct {
        float sigma;
        s32 spread_ms;
    } cases[] = {{0.25f, 250}, {NAN, 0}, {-1, 0}, {1e30f, INT_MAX}};
    for (const auto& c : cases) {
        epa_source* source = source_of(12, 0.5f);
        source->life_time_sigma = c.sigma;
        source->vel_ignore_parent_rot = true;
        kernel_bench b(source);
        PASource r;
        std::memcpy(&r, b.list.data, sizeof(r));
        EXPECT_EQ(r.header.type, at_source);
        EXPECT_EQ(r.header.flags, PActionBase::runs_with_physx);
        EXPECT_EQ(r.header.size, 36 + 8 * 16);
        EXPECT_EQ(r.particle_rate, 12);
        EXPECT_EQ(r.spawn_limit, 0.5f);
        EXPECT_EQ(r.life_sigma_ms, c.spread_ms) << c.sigma;
        EXPECT_EQ(r.vel_ignore_parent_rot, 1);
        const u16 order[] = {r.position, r.alpha, r.color, r.aux, r.rot_velocity, r.size, r.rotation, r.velocity};
        for (u32 i = 0; i < 8; ++i)
            EXPECT_EQ(order[i], 36 + 16 * i) << i;
    }
}

// ---- sinks -------------------------------------------------------------------

TEST(sink_kernels, only_alive_particles_die_by_their_position_or_velocity)
{
    epa_sink* sink = new epa_sink;
    sink->kill_inside = false;
    epd_sphere* ball = new epd_sphere(ep_domain::edit_vector);
    ball->outer_radius = 1;
    sink->domain = ball;
    kernel_bench by_place(sink);
    by_place.add({0.5f, 0, 0});
    by_place.add({3, 0, 0});
    by_place.add({3, 0, 0}, {}, particle_t::state_born);
    by_place.add({3, 0, 0}, {}, particle_t::state_dying);
    _matrix moved = identity_m;
    moved.c = {3, 0, 0, 1};
    by_place.run(moved);
    const u8 placed[] = {particle_t::state_dying, particle_t::state_alive, particle_t::state_born,
                         particle_t::state_dying};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(by_place.buffer[i].life_state(), placed[i]) << "the sphere moved to x = 3: " << i;

    epa_sink_velocity* fast = new epa_sink_velocity;
    fast->kill_inside = false;
    epd_sphere* speeds = new epd_sphere(ep_domain::edit_vector);
    speeds->outer_radius = 1;
    fast->domain = speeds;
    kernel_bench by_speed(fast);
    by_speed.add({9, 9, 9}, {0.5f, 0, 0});
    by_speed.add({0, 0, 0}, {0, 2, 0});
    by_speed.run(moved);
    EXPECT_EQ(by_speed.buffer[0].life_state(), particle_t::state_alive) << "the emitter's place does not count";
    EXPECT_EQ(by_speed.buffer[1].life_state(), particle_t::state_dying) << "faster than 1 unit a second";
}

// ---- forces ------------------------------------------------------------------

TEST(force_kernels, gravity_follows_the_emitters_rotation_unless_told_otherwise)
{
    const struct {
        const char* name;
        bool ignore_rotation;
        _matrix frame;
        pVec delta;
    } cases[] = {
        {"default", false, identity_m, {0, -dt, 0}},
        {"rolled", false, rolled, {dt, 0, 0}},
        {"rolled, world space", true, rolled, {0, -dt, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        epa_gravity* gravity = new epa_gravity;
        gravity->values.ignore_rotation = c.ignore_rotation;
        kernel_bench b(gravity);
        EXPECT_EQ(b.header().flags & PActionBase::runs_with_physx, 0) << "the physics brings its own";
        b.add({0, 0, 0}, {1, 2, 3});
        b.run(c.frame);
        EXPECT_TRUE(near(b.buffer[0].vel, pVec{1, 2, 3} + c.delta));
        EXPECT_TRUE(near(b.buffer[0].vel0, pVec{1, 2, 3} + c.delta));
    }
}

TEST(force_kernels, the_falloff_group_pulls_within_its_reach_and_scatter_pushes_alike)
{
    const struct {
        const char* name;
        float max_radius;
        pVec at;
        bool moved;
    } cases[] = {
        {"inside the reach", 10, {3, 4, 0}, true},
        {"beyond the reach", 10, {10.5f, 0, 0}, false},
        {"no reach", 1e9f, {1000, 0, 0}, true},
        {"at the centre", 10, {0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kernel_bench toward(made<epa_orbit_point>({0, 0, 0, 1, 0.1f, c.max_radius}));
        kernel_bench away(made<epa_scatter>({0, 0, 0, 1, 0.1f, c.max_radius}));
        toward.add(c.at);
        away.add(c.at);
        toward.run();
        away.run();
        const pVec pull = toward.buffer[0].vel, push = away.buffer[0].vel;
        EXPECT_TRUE(pull.finite());
        EXPECT_EQ(pull.length2() > 0, c.moved);
        EXPECT_TRUE(near(pull, push * -1.0f));
        EXPECT_TRUE(near(toward.buffer[0].vel0, pull));
        if (c.moved && c.at.length2() < 100) {
            const float s = c.at.length2() + 1e-7f;
            EXPECT_NEAR(pull.length(), dt / (s + 0.1f), 1e-6f) << "an inverse square softened by epsilon";
            EXPECT_LT(pull * c.at, 0) << "toward the centre";
        }
    }
}

TEST(force_kernels, orbit_line_pulls_toward_its_line_or_its_point_without_an_axis)
{
    const struct {
        pVec axis;
        pVec at;
        pVec direction;
    } cases[] = {{{0, 5, 0}, {2, 7, 0}, {-1, 0, 0}}, {{0, 0, 0}, {2, 7, 0}, {-2, -7, 0}}};
    for (const auto& c : cases) {
        kernel_bench b(made<epa_orbit_line>({0, 0, 0, c.axis.x, c.axis.y, c.axis.z, 1, 0.1f, 10}));
        b.add(c.at);
        b.run();
        const pVec v = b.buffer[0].vel;
        EXPECT_TRUE(near(v / v.length(), c.direction / c.direction.length()));
    }
}

TEST(force_kernels, follow_pulls_each_toward_the_next_and_gravitate_pairs_equal_and_opposite)
{
    kernel_bench one(made<epa_follow>({1, 0.1f, 10}));
    one.add({0, 0, 0});
    one.run();
    EXPECT_TRUE(near(one.buffer[0].vel, {0, 0, 0}));

    kernel_bench three(made<epa_follow>({1, 0.1f, 10}));
    three.add({0, 0, 0});
    three.add({1, 0, 0});
    three.add({1, 2, 0});
    three.run();
    EXPECT_GT(three.buffer[0].vel.x, 0);
    EXPECT_GT(three.buffer[1].vel.y, 0);
    EXPECT_TRUE(near(three.buffer[2].vel, {0, 0, 0})) << "the last is not pulled";

    kernel_bench pair(made<epa_gravitate>({1, 0.1f, 10}));
    pair.add({0, 0, 0}, {1, 0, 0});
    pair.add({2, 0, 0}, {0, 1, 0});
    pair.run();
    EXPECT_TRUE(near(pair.buffer[0].vel - pVec{1, 0, 0}, (pair.buffer[1].vel - pVec{0, 1, 0}) * -1.0f));
    EXPECT_GT(pair.buffer[0].vel.x, 1);
    expect_vel0_kept(pair, {{1, 0, 0}, {0, 1, 0}});
}

TEST(force_kernels, damping_works_in_the_emitters_frame_within_its_band)
{
    const struct {
        const char* name;
        pVec damping;
        _matrix frame;
        pVec vel, after;
    } cases[] = {
        {"all axes", {0, 0, 0}, identity_m, {3, 0, 4}, {3 * 0.967f, 0, 4 * 0.967f}},
        {"faster than vhigh", {0, 0, 0}, identity_m, {0, 0, 101}, {0, 0, 101}},
        // The emitter's X axis is world Y: only world Y is damped.
        {"local x of a rolled emitter", {0, 1, 1}, rolled, {1, 1, 1}, {1, 0.967f, 1}},
        {"a frame of scale 0", {0, 0, 0}, {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, {1, 1, 1}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kernel_bench b(made<epa_damping>({c.damping.x, c.damping.y, c.damping.z, 0, 100}));
        b.add({0, 0, 0}, c.vel);
        b.run(c.frame);
        EXPECT_TRUE(near(b.buffer[0].vel, c.after, 1e-4f));
        expect_vel0_kept(b, {c.vel});
    }
}

TEST(force_kernels, rotation_damping_and_target_rotation_velocity_ease_the_spin)
{
    for (float spin : {-3.0f, 3.0f}) {
        kernel_bench b(made<epa_rot_damping>({0, 0, 0, 0, two_pi}));
        b.add({0, 0, 0}, {}, particle_t::state_alive, spin);
        b.run();
        EXPECT_NEAR(decode_rot_vel(b.buffer[0].rot_vel), spin * 0.967f, 0.01f) << spin;
    }
    for (float scale : {3.0f, 100.0f}) {
        kernel_bench b(made<epa_target_rot_velocity>({0, 0, 10, scale}));
        b.add({0, 0, 0});
        b.run();
        EXPECT_NEAR(decode_rot_vel(b.buffer[0].rot_vel), 10 * std::min(dt * scale, 1.0f), 0.01f) << scale;
    }
}

TEST(force_kernels, the_speed_limit_raises_the_slow_first_and_lowers_the_fast)
{
    const struct {
        float low, high;
        pVec vel, after;
    } cases[] = {
        {2, 10, {1, 0, 0}, {2, 0, 0}},
        {2, 10, {0, 0, 0}, {0, 0, 0}},
        {0, 1, {0, 3, 4}, {0, 0.6f, 0.8f}},
        {5, 1, {0, 1, 0}, {0, 5, 0}},
    };
    for (const auto& c : cases) {
        kernel_bench b(made<epa_speed_limit>({c.low, c.high}));
        b.add({0, 0, 0}, c.vel);
        b.run();
        EXPECT_TRUE(near(b.buffer[0].vel, c.after, 1e-4f));
        expect_vel0_kept(b, {c.vel});
    }
}

TEST(force_kernels, the_target_velocity_eases_toward_its_aim_and_marks_the_velocity)
{
    const struct {
        float scale;
        pVec after;
    } cases[] = {{100, {0, 0, 5}}, {0, {1, 0, 0}}, {10, {1 - 0.33f, 0, 5 * 0.33f}}};
    for (const auto& c : cases) {
        kernel_bench b(made<epa_target_velocity>({0, 0, 5, c.scale}));
        b.add({0, 0, 0}, {1, 0, 0});
        b.run();
        EXPECT_TRUE(near(b.buffer[0].vel, c.after, 1e-4f));
        EXPECT_TRUE(b.buffer[0].flags & particle_t::fl_velocity_set) << c.scale;
    }
}

TEST(force_kernels, the_vortex_draws_in_outside_its_funnel_and_whirls_inside)
{
    const struct {
        const char* name;
        pVec axis;
        pVec at;
        int kind;  // 0 untouched, 1 drawn in, 2 replaced
    } cases[] = {
        {"no axis", {0, 0, 0}, {3, 5, 0}, 0},
        {"below the centre", {0, 10, 0}, {1, -1, 0}, 0},
        {"above the top", {0, 10, 0}, {1, 11, 0}, 0},
        {"outside the funnel at half height", {0, 10, 0}, {3, 5, 0}, 1},
        {"inside the funnel at half height", {0, 10, 0}, {2, 5, 0}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kernel_bench b(made<epa_vortex>({0, 0, 0, c.axis.x, c.axis.y, c.axis.z, 1.8f, 10, 10, 10, 50}));
        b.add(c.at, {0, 0, 1});
        b.run();
        const pVec v = b.buffer[0].vel;
        if (c.kind == 0)
            EXPECT_TRUE(near(v, {0, 0, 1}));
        else if (c.kind == 1)
            EXPECT_TRUE(near(v, pVec{-10 * dt, 0, 1}, 1e-4f));
        else
            EXPECT_TRUE(near(v, pVec{0, 10 * dt, 50 * dt}, 1e-4f)) << "up and around the axis, times dt";
        expect_vel0_kept(b, {{0, 0, 1}});
    }
}

TEST(force_kernels, the_jet_accelerates_the_particles_inside_its_region)
{
    epa_jet* jet = new epa_jet;
    jet->e_init_domains();
    static_cast<epd_point*>(jet->acc)->p0 = {0, 10, 0};
    kernel_bench b(jet);
    EXPECT_EQ(b.header().size, 8 + 40 + 16);
    b.add({0.5f, 0, 0});
    b.add({5, 0, 0});
    _matrix placed = rolled;
    placed.c = {0, 0, 0, 1};
    b.run(placed);
    EXPECT_TRUE(near(b.buffer[0].vel, {-10 * dt, 0, 0})) << "the acceleration turns with the emitter";
    EXPECT_TRUE(near(b.buffer[1].vel, {0, 0, 0}));
    expect_vel0_kept(b, {{0, 0, 0}, {0, 0, 0}});
}

TEST(force_kernels, the_records_keep_their_sizes_options_and_derived_values)
{
    epa_damping* damping = made<epa_damping>({0.5f, 0.5f, 0.5f, 2, 3});
    damping->values.ignore_rotation = true;
    kernel_bench d(damping);
    PADamping rd;
    std::memcpy(&rd, d.list.data, sizeof(rd));
    EXPECT_EQ(rd.header.size, 24);
    EXPECT_EQ(rd.header.flags, PActionBase::runs_with_physx | fl_ignore_rotation);
    EXPECT_EQ(rd.vlow_sq, 4);
    EXPECT_EQ(rd.vhigh_sq, 9);

    kernel_bench line(made<epa_orbit_line>({0, 0, 0, 0, 3, 4, 1, 0.1f, 10}));
    PAOrbitLine rl;
    std::memcpy(&rl, line.list.data, sizeof(rl));
    EXPECT_EQ(rl.header.size, 40);
    EXPECT_TRUE(near(rl.axis, {0, 0.6f, 0.8f}));
}

} // namespace
