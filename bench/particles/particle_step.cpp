// The particle step and the domain kernels against plain loops.
//
// BM_step_vs_loop: one synchronous update of 256 playing instances of
// 1,000 particles each, with empty action lists (the buffer copy, the
// removal pass, the pre-pass and the closing pass with animated framed
// sprites), against a plain loop over std::vectors of the same 96-byte
// records doing the same arithmetic. Aim 1.3x.
//
// BM_forces_vs_loop: the same instances with 900 live particles each and
// a source emitting 100 more a tick, gravity and damping, against the plain
// loop doing the same emission (the life draw, a sphere's velocity, the
// new record) and the same arithmetic. Aim 1.3x.
//
// BM_generate_vs_loop: Generate of 100,000 points each from a sphere, a
// disc and a box through their bound kernels on a copied record, against
// a plain loop of the same formulas on the same shared random source.
// Aim 1.1x.
//
// Both pairs run alternately in one benchmark: "ratio" is the least
// processor time of ours over the least of the peer's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/memory/u_memory.h"
#include "graphics/particle_writers.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/p_domain.h"
#include "particles/particle_library.h"
#include "particles/particle_step.h"
#include "thread_clock.h"

namespace {

using namespace upapi;

constexpr u32 instance_count = 256;
constexpr u32 particle_count = 1000;

particle_t born(u32 i)
{
    particle_t p;
    p.init({float(i % 17), float(i % 5), float(i % 11)}, {0, 0, 0.1f * float(i % 7)},
           {0.5f, 1.0f + float(i % 3), -0.25f}, {0, 0, 2}, {0.4f, 0.6f}, 1, {1, 0.8f, 0.6f, 1}, {1, 0.8f, 0.6f, 1},
           0, 4000000, u16(i), particle_t::state_alive);
    return p;
}

// Instances of one effect over buffers of the benchmark's own, every
// particle born alive.
struct step_world {
    explicit step_world(const vfx::particle_effect_record& effect)
    {
        memory();
        vfx::particles_file_record file;
        file.effects.push_back(effect);
        bytes = vfx::particles_file(file, false);
        const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
        library.load_file(*create_u_archive_stream(reader));
        def = library.find_effect(str_shared(effect.name.c_str()));
        for (std::vector<particle_t>& b : buffers)
            b.resize(size_t(instance_count) * particle_count);
        for (u32 n = 0; n < instance_count; ++n) {
            effect_inst* inst = library.alloc_inst();
            inst->particles[0] = &buffers[0][size_t(n) * particle_count];
            inst->particles[1] = &buffers[1][size_t(n) * particle_count];
            inst->capacity = inst->count = particle_count;
            for (u32 i = 0; i < particle_count; ++i)
                inst->particles[0][i] = inst->particles[1][i] = born(i);
            inst->def = def;
            inst->playing = true;
            inst->simple_mode = true;
            inst->always_update = true;
            inst->time = library.time_global();
        }
        peer[0] = buffers[0];
        peer[1].resize(peer[0].size());
        library.update(view, {0, 0, 0, 1}, {0, 0, 1, 0}, 0, 0, 1);
    }
    ~step_world()
    {
        // The buffers are the benchmark's, not the renderer's.
        for (effect_inst* inst : library.instances())
            inst->particles[0] = inst->particles[1] = nullptr;
    }

    vfx::bytes bytes;
    particle_library library;
    effect_def* def = nullptr;
    std::vector<particle_t> buffers[2];
    std::vector<particle_t> peer[2];
    u32 peer_current = 0;
    frustum view{};
};

vfx::particle_effect_record sprites_effect()
{
    vfx::particle_effect_record effect = vfx::particle_source_effect("bench\\sprites", "noise");
    effect.actions.clear();
    effect.framed = effect.animated = true;
    return effect;
}

step_world& world()
{
    static step_world made(sprites_effect());
    return made;
}

void our_step(step_world& w) { w.library.update(w.view, {0, 0, 0, 1}, {0, 0, 1, 0}, 33, 33, 1); }

// The removal test and the pre-pass of one instance's particles as a plain
// loop.
void peer_prepass(const effect_def& def, particle_t* to, u32 count)
{
    for (u32 i = count; i-- > 0;)
        if ((to[i].state & 3) == 1 && to[i].age >= to[i].life)
            to[i].state = u8((to[i].state & ~3u) | 2);
    for (u32 i = 0; i < count; ++i) {
        particle_t& p = to[i];
        p.color_prev = p.color;
        p.size_x_q = quantise16(p.size_x / def.particle_max_size);
        p.size_y_q = quantise16(p.size_y / def.particle_max_size);
        p.flags &= 0xF0;
    }
}

// The closing pass of one instance's particles as a plain loop; the sprite
// animation when `animated`.
void peer_close(const effect_def& def, particle_t* to, u32 count, bool animated = true)
{
    const float n = float(def.frame_count), whole = 4 * n;
    const float dt = 0.033f;
    const float advance = dt * def.frame_speed;
    pVec lo = {FLT_MAX, FLT_MAX, FLT_MAX}, hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (u32 i = 0; i < count; ++i) {
        particle_t& p = to[i];
        if (animated) {
            p.frame_prev = p.frame;
            float at = float(p.frame) * whole / 65535 + advance;
            if (at >= 2 * n) {
                at -= n;
                p.frame_prev = quantise16((float(p.frame) * whole / 65535 - n) / whole);
            }
            p.frame = quantise16(std::clamp(at, 0.0f, whole) / whole);
        }
        p.age = u16(std::min<u32>(p.age + 1u, 65535));
        const float delta = (float(p.rot_vel) * 256 / 65534 - 128) * dt;
        float angle = std::fmod(float(p.angle) * two_pi / 65535 + delta, two_pi);
        if (angle < 0)
            angle += two_pi;
        p.angle = quantise16(angle / two_pi);
        p.angle_delta = quantise((4 * pi - std::clamp(delta, -4 * pi, 4 * pi)) / (8 * pi), 65534);
        p.pos += p.vel * dt;
        p.motion[0] = quantise_motion(-p.vel.x * dt);
        p.motion[1] = quantise_motion(-p.vel.y * dt);
        p.motion[2] = quantise_motion(-p.vel.z * dt);
        const float half = std::max(p.size_x, p.size_y) / 2;
        const pVec back = p.pos + pVec{motion_value(p.motion[0]), motion_value(p.motion[1]),
                                       motion_value(p.motion[2])};
        for (const pVec& q : {p.pos, back}) {
            lo = {std::min(lo.x, q.x - half), std::min(lo.y, q.y - half), std::min(lo.z, q.z - half)};
            hi = {std::max(hi.x, q.x + half), std::max(hi.y, q.y + half), std::max(hi.z, q.z + half)};
        }
        p.color = p.color0;
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
}

// The same arithmetic as a plain loop: copy, removal test, pre-pass,
// closing pass.
void peer_step(step_world& w)
{
    for (u32 k = 0; k < instance_count; ++k) {
        particle_t* from = &w.peer[w.peer_current][size_t(k) * particle_count];
        particle_t* to = &w.peer[w.peer_current ^ 1][size_t(k) * particle_count];
        std::memcpy(static_cast<void*>(to), from, sizeof(particle_t) * particle_count);
        peer_prepass(*w.def, to, particle_count);
        peer_close(*w.def, to, particle_count);
    }
    w.peer_current ^= 1;
}

void BM_step(benchmark::State& state)
{
    step_world& w = world();
    for (auto _ : state)
        our_step(w);
}

void BM_step_loop(benchmark::State& state)
{
    step_world& w = world();
    for (auto _ : state)
        peer_step(w);
}

void BM_step_vs_loop(benchmark::State& state)
{
    step_world& w = world();
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] { our_step(w); });
        const double peer = bench::thread_time([&] { peer_step(w); });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
}

// ---- a source, gravity and damping -------------------------------------------

// 900 live particles an instance before each step, a source emitting 100
// more a tick from a point with velocities from a sphere, gravity and
// damping of 0.5.
constexpr u32 live_before = 900, emitted = 100;
constexpr float emission_rate = 3031;  // a little over 100 a tick
constexpr float damping_factor = 1 - 0.033f * (1 - 0.5f);

vfx::particle_effect_record forces_effect()
{
    vfx::particle_effect_record effect = vfx::particle_source_effect("bench\\forces", "noise");
    effect.particles_life_time = 4000;
    effect.particle_max_size = 1;
    effect.actions = {vfx::particle_source_action(emission_rate, vfx::particle_domain(0, {{0, 0, 0}}),
                                                  vfx::particle_domain(5, {{0, 1, 0}}, {0, 1}),
                                                  vfx::particle_domain(0, {{0.4f, 0.6f, 0}}),
                                                  vfx::particle_domain(0, {{1, 0.8f, 0.6f}})),
                      vfx::particle_force_action(7), vfx::particle_force_action(3, {0.5f, 0.5f, 0.5f})};
    return effect;
}

step_world& forces()
{
    static step_world made(forces_effect());
    return made;
}

// Each instance back to its 900 live particles, nothing carried.
void refill(step_world& w)
{
    for (effect_inst* inst : w.library.instances()) {
        inst->count = live_before;
        inst->emit_accumulator = 0;
        inst->publish();
    }
}

void peer_emit(const effect_def& def, particle_t* to, u32 count)
{
    for (u32 i = 0; i < emitted; ++i) {
        const float u = 2 * upapi::random.unit() - 1;
        const unsigned life = unsigned(s64(def.particles_life_time) + s64(std::trunc(u * 0.0f)));
        const float z = 2 * upapi::random.unit() - 1;
        const float theta = two_pi * upapi::random.unit();
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        const float radius = upapi::random.unit();
        const pVec v = pVec{0, 1, 0} + pVec{r * std::cos(theta), r * std::sin(theta), z} * radius;
        to[count + i].init({0, 0, 0}, {0, 0, 0}, v, {0, 0, 0}, {0.4f, 0.6f}, 1, {1, 0.8f, 0.6f, 1},
                           {1, 0.8f, 0.6f, 1}, 0, life, u16(i), particle_t::state_alive);
    }
}

void peer_forces(particle_t* to, u32 count)
{
    const pVec fall = {0, -0.033f, 0};
    for (u32 i = 0; i < count; ++i) {
        to[i].vel += fall;
        to[i].vel0 += fall;
    }
    for (u32 i = 0; i < count; ++i) {
        particle_t& p = to[i];
        const float s = p.vel.length2() + 1e-7f;
        if (s > 10000)
            continue;
        const pVec v = p.vel * damping_factor;
        p.vel0 += v - p.vel;
        p.vel = v;
    }
}

void peer_forces_step(step_world& w)
{
    for (u32 k = 0; k < instance_count; ++k) {
        particle_t* from = &w.peer[w.peer_current][size_t(k) * particle_count];
        particle_t* to = &w.peer[w.peer_current ^ 1][size_t(k) * particle_count];
        std::memcpy(static_cast<void*>(to), from, sizeof(particle_t) * live_before);
        peer_prepass(*w.def, to, live_before);
        peer_emit(*w.def, to, live_before);
        peer_forces(to, particle_count);
        peer_close(*w.def, to, particle_count, false);
    }
    w.peer_current ^= 1;
}

void BM_forces_vs_loop(benchmark::State& state)
{
    step_world& w = forces();
    bench::paired_times times;
    for (auto _ : state) {
        refill(w);
        const double ours = bench::thread_time([&] { w.library.update(w.view, {0, 0, 0, 1}, {0, 0, 1, 0}, 33, 33, 1); });
        const double peer = bench::thread_time([&] { peer_forces_step(w); });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
}

// ---- Generate --------------------------------------------------------------

constexpr u32 point_count = 100000;

struct shapes {
    PDSphere sphere = make_sphere({1, 2, 3}, 2, 0.5f);
    PDDisc disc{{0, 1, 0}, {0, 1, 0}, 0.5f, 3};
    PDBox box = make_box({-1, -2, -3}, {4, 5, 6});
    std::vector<pVec> out = std::vector<pVec>(point_count);
};

shapes& shape_world()
{
    static shapes made;
    return made;
}

void our_points(shapes& s)
{
    for (const pDomain* d : {static_cast<const pDomain*>(&s.sphere), static_cast<const pDomain*>(&s.disc),
                             static_cast<const pDomain*>(&s.box)}) {
        unsigned int local[max_domain_words];
        const domain_ops ops = d->copy(local);
        for (pVec& p : s.out)
            p = ops.Generate();
        benchmark::DoNotOptimize(s.out.data());
    }
}

void peer_points(shapes& s)
{
    const PDSphere& sp = s.sphere;
    for (pVec& p : s.out) {
        const float z = 2 * upapi::random.unit() - 1;
        const float theta = two_pi * upapi::random.unit();
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        const float radius = sp.rad_in + sp.rad_dif * upapi::random.unit();
        p = sp.center + pVec{r * std::cos(theta), r * std::sin(theta), z} * radius;
    }
    benchmark::DoNotOptimize(s.out.data());
    const PDDisc& d = s.disc;
    for (pVec& p : s.out) {
        const float theta = two_pi * upapi::random.unit();
        const float rho = d.rad_in + d.rad_dif * upapi::random.unit();
        p = d.center + d.u * (rho * std::cos(theta)) + d.v * (rho * std::sin(theta));
    }
    benchmark::DoNotOptimize(s.out.data());
    const PDBox& b = s.box;
    for (pVec& p : s.out) {
        const float u1 = upapi::random.unit(), u2 = upapi::random.unit(), u3 = upapi::random.unit();
        p = b.min + pVec{b.dif.x * u1, b.dif.y * u2, b.dif.z * u3};
    }
    benchmark::DoNotOptimize(s.out.data());
}

void BM_generate_vs_loop(benchmark::State& state)
{
    shapes& s = shape_world();
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] { our_points(s); });
        const double peer = bench::thread_time([&] { peer_points(s); });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(BM_step);
BENCHMARK(BM_step_loop);
BENCHMARK(BM_step_vs_loop);
BENCHMARK(BM_forces_vs_loop);
BENCHMARK(BM_generate_vs_loop);
BENCHMARK_MAIN();
