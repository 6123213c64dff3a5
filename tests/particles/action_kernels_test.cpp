// The kernels of the source, the sinks and the force kinds on a tick's
// context of a few hand-made particles: emission counts with their carry,
// the aspect factor, lives of a spread, kills by position and velocity of
// alive particles only; the falloff group's reach, follow and gravitate,
// damping in the emitter's frame (and not at all in a frame of no inverse),
// speed limits, easing, the vortex's funnel, the jet; every change to `vel`
// also made to `vel0`. The appearance kinds: the targets' pull by the
// birth value and the age, the animations' sampling times (looped, across
// the life, of length 0, of life 0), each building on what an earlier
// action of the tick set, the velocity animation in the emitter's frame.
// And the records the editing objects build.

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/math/coloranim.h"

#include <gtest/gtest.h>

#include "particles/action_list.h"
#include "particles/appearance_actions.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/force_actions.h"
#include "particles/particle_step.h"
#include "particles/source_actions.h"

namespace {

using namespace upapi;

// One tick in seconds. The literals below are derived from it: 0.99 is 30 * dt, 0.967 is 1 - dt,
// 0.67 is 1 - 10 * dt and the sampling times step by 33 ms. Changing it means changing them too.
constexpr float dt = 0.033f;
const _matrix identity_m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
// The emitter rolled 90 degrees about Z: its X axis is world Y, its Y axis
// world -X.
const _matrix rolled = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// One action's packed list run on a context of the test's particles.
struct kernel_bench {
    // Takes ownership of the action: it is packed into the list and then deleted, so a test must
    // finish editing the action before building the bench and must not touch it afterwards. The
    // buffer gets its full size here and is not resized later.
    explicit kernel_bench(ep_action* action, u32 room = 16) : buffer(room)
    {
        // The life is in milliseconds and the largest size is the scale for quantised sizes. Tests
        // that need other values change `def` after construction and before run().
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
        // This points into the context itself, so run() can change the frame through lists[0] and
        // the kernels see it.
        ctx.current_list = &ctx.lists[0];
        ctx.color = {1, 1, 1, 1};
        ctx.effect_rate_r = ctx.effect_rate_b = 1;
        // A negative aspect leaves sprite sizes unscaled, so tests that do not concern the aspect
        // can read sizes directly.
        ctx.aspect = -1;
        ctx.next_id = 0;
        ctx.last_frame = 65535;
    }
    ~kernel_bench() { free_action_list(list); }
    // A copy would free the packed list twice, and its context would still point at the first
    // bench's particles and list.
    kernel_bench(const kernel_bench&) = delete;
    kernel_bench& operator=(const kernel_bench&) = delete;

    // Appends a particle of size 0.5 by 0.5 and white colour, the birth values the appearance
    // tests compute from. There is no check against the room, so a test must not add more than
    // that. The returned reference stays valid because the buffer does not grow.
    particle_t& add(pVec pos, pVec vel = {0, 0, 0}, u16 state = particle_t::state_alive, float spin = 0)
    {
        particle_t& p = buffer[ctx.count++];
        p.init(pos, {0, 0, 0}, vel, {0, 0, spin}, {0.5f, 0.5f}, 1, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 1000, 0, state);
        return p;
    }
    // Runs the list once, as one tick, in the given frame. Particle flags are not reset between
    // calls, so a second run sees what the first marked as set this tick.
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
    // The tolerance holds for each axis, not for the distance. A component that is not a number
    // fails its comparison, so such a vector is reported as not near.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Every particle's vel0 moved with its vel from the same start.
void expect_vel0_kept(const kernel_bench& b, const std::vector<pVec>& start)
{
    // Changes are compared rather than values, so the check also holds for particles that start
    // with different velocities. `start` needs one entry for each particle, in the order they were
    // added.
    for (u32 i = 0; i < b.ctx.count; ++i)
        EXPECT_TRUE(near(b.buffer[i].vel0 - start[i], b.buffer[i].vel - start[i]));
}

// Fills the parameters by position: the floats are written over `values` from its first member, so
// the list must follow the declaration order and must not be longer than the run of floats.
// Members past the list, such as ignore_rotation, keep their defaults. The caller owns the result,
// normally by handing it to a kernel_bench.
template <class Kind>
Kind* made(std::initializer_list<float> values)
{
    Kind* kind = new Kind;
    float* at = reinterpret_cast<float*>(&kind->values);
    for (float v : values)
        *at++ = v;
    return kind;
}

// The domains must exist before a test can replace their points. With a rate of 0 the emission
// comes from the carry alone, so a test picks the exact number of particles through
// emit_accumulator.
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
    // What is due is the carry plus rate * dt. At 30 a second the first tick has 0.99 and emits
    // none; the next has 1.98, emits one and carries 0.98. A limit of 0.5 lets two of 5.5 out and
    // carries 3.5. With 14 of 16 places taken, two of 7 come out and 5 wait.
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
    // The odd inputs have fixed outcomes: a rate that is negative or not a number adds nothing,
    // and a limit that is not a number emits nothing while the carry still grows from 3 to 3.99. A
    // carry of 1e9 fills the 16 places and is then dropped to 0, so no endless backlog remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kernel_bench b(source_of(c.rate, c.limit), c.room);
        // These particles occupy places beforehand, so the free room is c.room - c.count.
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
    b.inst.ticked = true;  // the first tick after a play still emits
    b.ctx.emit_accumulator = 2.5f;
    b.run();
    EXPECT_EQ(b.ctx.count, 0u);
    // The rate would have added 33 in this tick; an unchanged carry shows that a stopping instance
    // does not accumulate either.
    EXPECT_EQ(b.ctx.emit_accumulator, 2.5f);
}

TEST(source_kernel, new_particles_are_drawn_from_the_domains_in_the_emitters_frame)
{
    epa_source* source = source_of(0);
    // The initial domains are points, which the casts rely on. A point draws the same value each
    // time, so the results below are exact despite the random draws.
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
    // The local point (1, 0, 0) lies on the emitter's X axis, which is world Y, so it becomes (0,
    // 1, 0) and then moves by (5, 6, 7).
    EXPECT_TRUE(near(p.pos, {5, 7, 7}));
    EXPECT_TRUE(near(p.vel, {-2, 0, 0})) << "the velocity turns with the emitter but does not move";
    EXPECT_FLOAT_EQ(p.size_x, 0.4f);
    EXPECT_FLOAT_EQ(p.size_y, 0.2f);
    // Red is the lowest byte and alpha the highest. 0.5 * 255 = 127.5 is cut to 127, which is
    // 0x7F.
    EXPECT_EQ(p.color, 0x7F007FFFu) << "red 1, green 0.5, blue 0, alpha 0.5";
    // Life is kept in ticks of 33 ms, rounded up: 1000 ms gives 1032 / 33 = 31 ticks.
    EXPECT_EQ(p.life, (1000 + 32) / 33);
}

TEST(source_kernel, the_aspect_factor_widens_sprites_for_views_wider_than_16_9)
{
    // The factor is the aspect divided by 16/9: 2.3333 / 1.7778 = 1.3125. Narrower views are not
    // shrunk, so 4:3 gives 1 and not 0.75. The source's default size is 1, which lets size_x be
    // read as the factor.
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
    // The lives are random, so the bounds are wide around the expected 32 or so of 64. They rule
    // out that no particle was skipped or that nearly all were.
    EXPECT_LT(b.ctx.count, 60u) << "about half the draws give no life";
    EXPECT_GT(b.ctx.count, 4u);
    EXPECT_EQ(b.ctx.emit_accumulator, 0) << "the skipped ones count as emitted";
}

TEST(source_kernel, the_record_holds_its_fixed_fields_and_its_domains_in_order)
{
    // The spread is given in seconds and stored in whole milliseconds. A value that is negative or
    // not a number becomes 0, and one too large for the integer is held at INT_MAX instead of
    // overflowing.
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
        // The list is packed bytes, so the record is copied into a properly typed and aligned
        // object before its fields are read.
        std::memcpy(&r, b.list.data, sizeof(r));
        EXPECT_EQ(r.header.type, at_source);
        EXPECT_EQ(r.header.flags, PActionBase::runs_with_physx);
        EXPECT_EQ(r.header.size, 36 + 8 * 16);
        EXPECT_EQ(r.particle_rate, 12);
        EXPECT_EQ(r.spawn_limit, 0.5f);
        EXPECT_EQ(r.life_sigma_ms, c.spread_ms) << c.sigma;
        EXPECT_EQ(r.vel_ignore_parent_rot, 1);
        // Each field holds its domain's offset from the start of the record. The fixed part takes
        // 36 bytes and a point domain 16, so position is at 36, alpha at 52 and velocity, the
        // last, at 148.
        const u16 order[] = {r.position, r.alpha, r.color, r.aux, r.rot_velocity, r.size, r.rotation, r.velocity};
        for (u32 i = 0; i < 8; ++i)
            EXPECT_EQ(order[i], 36 + 16 * i) << i;
    }
}

// ---- sinks -------------------------------------------------------------------

TEST(sink_kernels, only_alive_particles_die_by_their_position_or_velocity)
{
    epa_sink* sink = new epa_sink;
    // With kill_inside off, the particles outside the domain die.
    sink->kill_inside = false;
    epd_sphere* ball = new epd_sphere(ep_domain::edit_vector);
    ball->outer_radius = 1;
    sink->domain = ball;
    kernel_bench by_place(sink);
    by_place.add({0.5f, 0, 0});
    by_place.add({3, 0, 0});
    by_place.add({3, 0, 0}, {}, particle_t::state_born);
    by_place.add({3, 0, 0}, {}, particle_t::state_dying);
    // The move carries the sphere to x = 3. The first particle, at 0.5, is now 2.5 from its centre
    // and dies, while the second sits at the centre and lives.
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
    // The velocity is tested as if it were a point in the domain. Were the frame's translation
    // applied, the velocity (0.5, 0, 0) would lie 2.5 from the sphere's centre and its particle
    // would die.
    by_speed.run(moved);
    EXPECT_EQ(by_speed.buffer[0].life_state(), particle_t::state_alive) << "the emitter's place does not count";
    EXPECT_EQ(by_speed.buffer[1].life_state(), particle_t::state_dying) << "faster than 1 unit a second";
}

// ---- forces ------------------------------------------------------------------

TEST(force_kernels, gravity_follows_the_emitters_rotation_unless_told_otherwise)
{
    // The default pull is one unit a second squared along local -Y. In the rolled frame local Y is
    // world -X, so the pull turns to world +X unless rotation is ignored.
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
        // The values are the centre, the strength 1, the softening epsilon 0.1 and the reach. Both
        // kinds get the same ones, so their results must mirror each other.
        kernel_bench toward(made<epa_orbit_point>({0, 0, 0, 1, 0.1f, c.max_radius}));
        kernel_bench away(made<epa_scatter>({0, 0, 0, 1, 0.1f, c.max_radius}));
        toward.add(c.at);
        away.add(c.at);
        toward.run();
        away.run();
        const pVec pull = toward.buffer[0].vel, push = away.buffer[0].vel;
        // At the centre there is no direction to pull in; the result must be a zero change and not
        // a division by zero.
        EXPECT_TRUE(pull.finite());
        EXPECT_EQ(pull.length2() > 0, c.moved);
        EXPECT_TRUE(near(pull, push * -1.0f));
        EXPECT_TRUE(near(toward.buffer[0].vel0, pull));
        // The particle at 1000 is left out because its change, about 3e-8, is far below the
        // tolerance; for it the test above that it moved at all is enough. At (3, 4, 0) the
        // squared distance is 25 and the change is 0.033 / 25.1, about 0.0013.
        if (c.moved && c.at.length2() < 100) {
            const float s = c.at.length2() + 1e-7f;
            EXPECT_NEAR(pull.length(), dt / (s + 0.1f), 1e-6f) << "an inverse square softened by epsilon";
            // The product of two vectors is their dot product; a negative one means the change
            // points against the offset from the centre.
            EXPECT_LT(pull * c.at, 0) << "toward the centre";
        }
    }
}

TEST(force_kernels, orbit_line_pulls_toward_its_line_or_its_point_without_an_axis)
{
    // From (2, 7, 0) the nearest point of the line along Y is (0, 7, 0), so the pull is straight
    // along -X. A zero axis defines no line, and the pull goes to the point at the origin instead.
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
    // The first is drawn along X to the second, and the second along Y to the third. The order in
    // the buffer decides who follows whom.
    EXPECT_GT(three.buffer[0].vel.x, 0);
    EXPECT_GT(three.buffer[1].vel.y, 0);
    EXPECT_TRUE(near(three.buffer[2].vel, {0, 0, 0})) << "the last is not pulled";

    kernel_bench pair(made<epa_gravitate>({1, 0.1f, 10}));
    pair.add({0, 0, 0}, {1, 0, 0});
    pair.add({2, 0, 0}, {0, 1, 0});
    pair.run();
    // The two start with different velocities, so the changes are compared after taking the start
    // away.
    EXPECT_TRUE(near(pair.buffer[0].vel - pVec{1, 0, 0}, (pair.buffer[1].vel - pVec{0, 1, 0}) * -1.0f));
    EXPECT_GT(pair.buffer[0].vel.x, 1);
    expect_vel0_kept(pair, {{1, 0, 0}, {0, 1, 0}});
}

TEST(force_kernels, damping_works_in_the_emitters_frame_within_its_band)
{
    // An axis keeps 1 - (1 - damping) * dt of its speed in a tick: damping 0 leaves 0.967 and
    // damping 1 leaves it whole. The band here is 0 to 100, so a speed of 101 is not damped. A
    // frame of scale 0 cannot be inverted to reach the local axes, and the velocity stays as it
    // was.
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
    // Both signs are tried because the band applies to the speed of the spin, not to its signed
    // value. The spin is stored encoded, hence the decoding and the wider tolerance.
    for (float spin : {-3.0f, 3.0f}) {
        kernel_bench b(made<epa_rot_damping>({0, 0, 0, 0, two_pi}));
        b.add({0, 0, 0}, {}, particle_t::state_alive, spin);
        b.run();
        EXPECT_NEAR(decode_rot_vel(b.buffer[0].rot_vel), spin * 0.967f, 0.01f) << spin;
    }
    // The share covered in a tick is dt * scale, held at 1. A scale of 3 gives 0.099 and a spin of
    // 0.99; a scale of 100 would give 3.3, but the spin stops at 10 and does not overshoot.
    for (float scale : {3.0f, 100.0f}) {
        kernel_bench b(made<epa_target_rot_velocity>({0, 0, 10, scale}));
        b.add({0, 0, 0});
        b.run();
        EXPECT_NEAR(decode_rot_vel(b.buffer[0].rot_vel), 10 * std::min(dt * scale, 1.0f), 0.01f) << scale;
    }
}

TEST(force_kernels, the_speed_limit_raises_the_slow_first_and_lowers_the_fast)
{
    // A limit rescales the velocity and keeps its direction: (0, 3, 4) has speed 5, and a limit of
    // 1 multiplies it by 0.2. A particle at rest has no direction and stays at rest. In the last
    // case low is above high: the speed 1 is raised to 5 and is not lowered again in the same
    // tick.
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
    // The share covered is dt * scale, held at 1: 100 lands on the aim at once, 0 leaves the
    // velocity, and 10 covers 0.33, which gives (0.67, 0, 1.65).
    const struct {
        float scale;
        pVec after;
    } cases[] = {{100, {0, 0, 5}}, {0, {1, 0, 0}}, {10, {1 - 0.33f, 0, 5 * 0.33f}}};
    for (const auto& c : cases) {
        kernel_bench b(made<epa_target_velocity>({0, 0, 5, c.scale}));
        b.add({0, 0, 0}, {1, 0, 0});
        b.run();
        EXPECT_TRUE(near(b.buffer[0].vel, c.after, 1e-4f));
        // The mark is set even for a scale of 0, where the velocity itself does not change.
        EXPECT_TRUE(b.buffer[0].flags & particle_t::fl_velocity_set) << c.scale;
    }
}

TEST(force_kernels, the_vortex_draws_in_outside_its_funnel_and_whirls_inside)
{
    // The axis runs from the origin up to y = 10, and heights outside it are untouched. At half
    // height the funnel's edge lies between 2 and 3 from the axis, so the last two cases stand on
    // either side of it.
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
        // The starting velocity (0, 0, 1) tells the outcomes apart. Drawing in adds to it, so z
        // stays 1. Inside the funnel the velocity is replaced, so z becomes 50 * dt = 1.65 and not
        // 2.65.
        if (c.kind == 0)
            EXPECT_TRUE(near(v, {0, 0, 1}));
        else if (c.kind == 1)
            EXPECT_TRUE(near(v, pVec{-10 * dt, 0, 1}, 1e-4f));
        else
            EXPECT_TRUE(near(v, pVec{0, 10 * dt, 50 * dt}, 1e-4f)) << "up and around the axis, times dt";
        // Even when the velocity is replaced, vel0 receives the same difference and is not simply
        // overwritten.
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
    // Local Y is world -X in this frame, so 10 along local Y becomes -0.33 along world X after one
    // tick. The second particle, at x = 5, lies outside the default region.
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
    // The record holds the squares of the band's limits, 2 and 3, so they compare with a squared
    // speed and not with the speed itself.
    EXPECT_EQ(rd.vlow_sq, 4);
    EXPECT_EQ(rd.vhigh_sq, 9);

    kernel_bench line(made<epa_orbit_line>({0, 0, 0, 0, 3, 4, 1, 0.1f, 10}));
    PAOrbitLine rl;
    std::memcpy(&rl, line.list.data, sizeof(rl));
    EXPECT_EQ(rl.header.size, 40);
    // The axis is normalised when the record is built: (0, 3, 4) has length 5.
    EXPECT_TRUE(near(rl.axis, {0, 0.6f, 0.8f}));
}

// ---- appearance ----------------------------------------------------------------

// An animation of one key: the same value all along its length.
coloranim steady(const _vec4<float>& value, u32 length = 1000)
{
    coloranim made;
    made.length = length;
    u_vector16<coloranim::key> keys;
    (void)keys.push_back({0, value});
    EXPECT_TRUE(made.set_keys(keys));
    return made;
}

// The action keeps the address of the animation, not a copy, so the animation has to outlive every
// bench that runs the action.
template <class Kind>
Kind* animating(const coloranim* animation, bool looped = false)
{
    Kind* kind = new Kind;
    kind->animation = animation;
    kind->looped = looped;
    return kind;
}

// Channels 0 to 3 are red, green, blue and alpha, counted from the lowest byte.
u8 channel_of(u32 packed, u32 index) { return u8(packed >> (index * 8)); }

TEST(appearance_kernels, the_target_colour_pulls_from_the_birth_colour_by_its_age)
{
    // Birth colour white, tint (1, 1, 0.5, 1), target (0, 0.2, 1, 0).
    const struct {
        // The share left is (1 - dt * scale) to the power of the age, with the base held at 0 or
        // more. Scale 10 at age 2 leaves 0.67 * 0.67 = 0.4489. Scale 40 would give a base of
        // -0.32, so from age 1 on nothing is left, while age 0 still shows the full birth colour.
        float scale;
        u16 age;
        float k;  // the share of the birth colour left
    } cases[] = {{0, 5, 1}, {40, 0, 1}, {40, 1, 0}, {40, 9, 0}, {10, 2, 0.67f * 0.67f}};
    for (const auto& c : cases) {
        epa_target_color* kind = new epa_target_color;
        kind->color = {0, 0.2f, 1, 0};
        kind->scale = c.scale;
        kernel_bench b(kind);
        b.ctx.color = {1, 1, 0.5f, 1};
        particle_t& p = b.add({0, 0, 0});
        p.age = c.age;
        // What the particle showed before does not enter.
        p.color = 0x12345678;
        b.run();
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " age " + std::to_string(c.age));
        // Each channel is (birth - target) * k + target, and the tint multiplies the result
        // afterwards, which halves blue. For k = 0.4489 green is 0.8 * 0.4489 + 0.2 = 0.559, or
        // about 143 of 255. The tolerance allows one step of rounding.
        const float want[4] = {c.k, (1 - 0.2f) * c.k + 0.2f, ((1 - 1) * c.k + 1) * 0.5f, c.k};
        for (u32 i = 0; i < 4; ++i)
            EXPECT_NEAR(channel_of(p.color, i), want[i] * 255, 1.01f) << "channel " << i;
        EXPECT_TRUE(p.flags & particle_t::fl_color_set);
    }
}

TEST(appearance_kernels, the_target_size_pulls_each_axis_by_its_own_scale)
{
    epa_target_size* kind = new epa_target_size;
    kind->size = {2, 3};
    kind->scale = {10, 0};
    kernel_bench b(kind);
    particle_t& p = b.add({0, 0, 0});
    p.age = 2;
    b.run();
    // 0.4489 is 0.67 squared, for scale 10 at age 2, so the width goes from 0.5 to about 1.327 on
    // its way to 2.
    EXPECT_NEAR(p.size_x, 2 + (0.5f - 2) * 0.4489f, 1e-4f);
    EXPECT_FLOAT_EQ(p.size_y, 0.5f) << "a scale of 0 keeps the birth height";
    EXPECT_TRUE(p.flags & particle_t::fl_size_set);
}

TEST(appearance_kernels, the_sampling_time_spans_the_life_or_loops_by_the_age)
{
    const coloranim second = steady({1, 1, 1, 1}, 1000), none = steady({1, 1, 1, 1}, 0);
    // Without looping the time is (age + 1) / life of the length less one: age 14 of 30 gives 15 /
    // 30 * 999 = 499.5, and the last tick lands on 999. With looping it is (age + 1) * 33 ms
    // whatever the life, so age 2 gives 99 even for a life of 3. A length of 0 gives time 0.
    const struct {
        const coloranim* animation;
        bool looped;
        u16 age, life;
        float t;
    } cases[] = {
        {&second, false, 29, 30, 999},  {&second, false, 14, 30, 499.5f}, {&second, true, 0, 30, 33},
        {&second, true, 1, 30, 66},     {&second, true, 2, 3, 99},        {&none, false, 5, 30, 0},
        {&second, false, 0, 0, 999},  // a life of 0 counts as one tick
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(anim_sample_time(*c.animation, c.looped, c.age, c.life), c.t)
            << "age " << c.age << " life " << c.life << (c.looped ? " looped" : "");
}

TEST(appearance_kernels, the_colour_animation_builds_on_a_colour_set_this_tick_and_fills_the_previous_at_birth)
{
    const coloranim half = steady({0.5f, 1, 0.25f, 1});
    for (bool after_target : {false, true}) {
        SCOPED_TRACE(after_target ? "after a target colour" : "alone");
        kernel_bench b(animating<epa_anim_color>(&half));
        b.ctx.color = {1, 0.5f, 1, 1};
        particle_t& born = b.add({0, 0, 0});
        particle_t& older = b.add({0, 0, 0});
        older.age = 4;
        const u32 before = older.color_prev;
        if (after_target) {
            // A target colour earlier in the tick left (0.8, 0.8, 0.8, 1).
            for (particle_t* p : {&born, &older}) {
                p->color = pack_color({0.8f, 0.8f, 0.8f, 1});
                p->flags |= particle_t::fl_color_set;
            }
        }
        b.run();
        // Alone, the base is the white birth colour times the tint, so green starts at 0.5. After
        // a target colour the base is the colour already set, and the tint is not applied again:
        // green stays at 0.8, not 0.4.
        const float base[3] = {after_target ? 0.8f : 1, after_target ? 0.8f : 0.5f, after_target ? 0.8f : 1};
        const float by[3] = {0.5f, 1, 0.25f};
        for (u32 i = 0; i < 3; ++i)
            EXPECT_NEAR(channel_of(older.color, i), base[i] * by[i] * 255, 1.01f) << "channel " << i;
        EXPECT_EQ(born.color_prev, born.color) << "a new particle blends from its own colour";
        EXPECT_EQ(older.color_prev, before) << "an older one keeps the step's previous colour";
    }
}

TEST(appearance_kernels, the_size_and_auxiliary_animations_scale_their_base)
{
    const coloranim shape = steady({2, 0.5f, 1, 1});
    kernel_bench b(animating<epa_anim_size>(&shape));
    // With a largest size of 2, the width 0.5 * 2 = 1 is quantised as 0.5 and the height 0.5 * 0.5
    // = 0.25 as 0.125.
    b.def.particle_max_size = 2;
    particle_t& born = b.add({0, 0, 0});
    particle_t& set = b.add({0, 0, 0});
    set.age = 3;
    set.size_x = set.size_y = 0.2f;
    set.flags |= particle_t::fl_size_set;
    // The older particle's quantised size must survive the run, since it is written at age 0.
    const u16 kept_q = set.size_x_q;
    b.run();
    EXPECT_FLOAT_EQ(born.size_x, 1);
    EXPECT_FLOAT_EQ(born.size_y, 0.25f);
    EXPECT_EQ(born.size_x_q, quantise16(0.5f)) << "quantised against the largest size at birth";
    EXPECT_EQ(born.size_y_q, quantise16(0.125f));
    EXPECT_FLOAT_EQ(set.size_x, 0.4f) << "a size set this tick is the base";
    EXPECT_EQ(set.size_x_q, kept_q);

    const coloranim fade = steady({0.5f, 1, 1, 1});
    kernel_bench a(animating<epa_anim_aux>(&fade));
    particle_t& p = a.add({0, 0, 0});
    p.aux0 = 200;
    p.aux = 10;
    a.run();
    EXPECT_EQ(p.aux, 100) << "the birth value, halved";
    EXPECT_TRUE(p.flags & particle_t::fl_aux_set);
    // The flag from the first run is still set, so this run starts from 100. The first started
    // from the birth value 200 and ignored the 10 in `aux`.
    a.run();
    EXPECT_EQ(p.aux, 50) << "the value set this tick, halved again";
}

TEST(appearance_kernels, the_velocity_animation_scales_the_birth_velocity_along_the_emitters_axes)
{
    const coloranim no_x = steady({0, 1, 1, 1});
    const struct {
        bool ignore_rotation;
        _matrix frame;
        pVec after;
    } cases[] = {
        {true, rolled, {0, 2, 3}},         // world axes: world X goes
        {false, identity_m, {0, 2, 3}},    // the emitter's axes are the world's
        {false, rolled, {1, 0, 3}},        // the emitter's X is world Y
    };
    for (const auto& c : cases) {
        epa_anim_vel* kind = animating<epa_anim_vel>(&no_x);
        kind->ignore_rotation = c.ignore_rotation;
        kernel_bench b(kind);
        particle_t& p = b.add({0, 0, 0}, {1, 2, 3});
        p.vel = {9, 9, 9};  // not the base: no velocity was set this tick
        b.run(c.frame);
        EXPECT_TRUE(near(p.vel, c.after, 1e-5f));
        // Unlike the forces, the animation writes `vel` and leaves `vel0` alone. It scales from
        // the birth velocity, so the factor does not compound from tick to tick.
        EXPECT_TRUE(near(p.vel0, {1, 2, 3})) << "the birth velocity stays";
        EXPECT_TRUE(p.flags & particle_t::fl_velocity_set);
    }
    // A frame of no inverse leaves the particles alone.
    kernel_bench flat(animating<epa_anim_vel>(&no_x));
    particle_t& p = flat.add({0, 0, 0}, {1, 2, 3});
    flat.run({{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    EXPECT_TRUE(near(p.vel, {1, 2, 3}));
}

TEST(appearance_kernels, the_records_and_the_editing_rules)
{
    const coloranim pulse = steady({1, 1, 1, 1});
    epa_anim_vel* vel = animating<epa_anim_vel>(&pulse, true);
    vel->ignore_rotation = true;
    kernel_bench v(vel);
    PAAnim record;
    std::memcpy(&record, v.list.data, sizeof(record));
    EXPECT_EQ(record.header.size, 24);
    EXPECT_EQ(record.header.flags, PActionBase::runs_with_physx | PAAnim::fl_ignore_rotation);
    // The record refers to the caller's animation by address, which is why `pulse` is declared
    // before the bench and outlives it.
    EXPECT_EQ(record.animation(), &pulse);
    EXPECT_EQ(record.looped, 1);

    // These are plain locals and are not given to a bench, which would delete them.
    epa_target_color target_color;
    epa_target_size target_size;
    epa_anim_color anim_color;
    epa_anim_size anim_size;
    epa_anim_aux anim_aux;
    // The rule is not symmetric: a target colour refuses a colour animation, while the animation
    // accepts the target colour. Kinds that set different attributes, such as colour and size, go
    // together.
    EXPECT_FALSE(target_color.compatible(&anim_color));
    EXPECT_TRUE(target_color.compatible(&anim_size));
    EXPECT_FALSE(target_size.compatible(&anim_size));
    EXPECT_TRUE(target_size.compatible(&anim_color));
    EXPECT_TRUE(anim_color.compatible(&target_color));
    EXPECT_TRUE(target_color.valid());
    EXPECT_FALSE(anim_aux.valid()) << "no animation";
    anim_aux.animation = &pulse;
    EXPECT_TRUE(anim_aux.valid());
    EXPECT_TRUE(anim_aux.need_restart());
}

} // namespace
