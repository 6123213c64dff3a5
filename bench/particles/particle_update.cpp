// One frame of the demo's particle effects: 32 muzzle flashes, 32 muzzle
// smokes, 8 blasts (each fire particle's death starting its smoke and
// sparks) and 64 dust puffs of the bullets' materials, played from the
// demo's particles file as the game plays them: every system's update (its
// items' timetables, follow-up systems, render list) and one synchronous
// step of the particle library, with the mesh server's frame-end release of
// the models that died. A system that has ended is played again, so the
// mix stays as it is while the benchmark runs; the systems start on
// staggered frames.
//
// The peer is a plain loop over std::vectors of the same 96-byte particle
// records doing the same work from the same file records: the emission
// (rate, position and velocity from the same domains, size, colour, life),
// gravity and damping, the alpha fade of the same colour animation, the
// closing pass the draw reads (quantised sizes, the smokes' sprite frames,
// the turn, the move, the box), ageing and removal, the items' emission
// windows and time limits, and the follow-up systems the fire particles
// leave when they die.
//
// "ratio" is the least processor time of ours over the least of the
// peer's, the two frames run alternately. Aim 1.5x.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "core/math/coloranim.h"
#include "core/memory/u_memory.h"
#include "graphics/color_anim_writer.h"
#include "graphics/particle_writers.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/force_actions.h"
#include "particles/particle.h"
#include "particles/particle_library.h"
#include "particles/particle_step.h"
#include "thread_clock.h"
#include "uRender/front/crender.h"
#include "uRender/front/server.h"
#include "uRender/models/model_particles.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/coloranim_library.h"

namespace {

using upapi::particle_t;
using upapi::pVec;

constexpr u32 frame_ms = 33;
constexpr float frame_seconds = 0.033f;
// Frames over which the systems make their first start.
constexpr u32 stagger_frames = 120;

// The demo's colour animations ("demo_fade" thins the smokes and dust).
class demo_anims final : public coloranim_library {
public:
    demo_anims()
    {
        for (const vfx::color_anim_record& r : vfx::demo_color_anims()) {
            coloranim& made = m_anims.emplace_back();
            made.name = str_shared(r.name.c_str());
            made.length = r.length;
            made.smooth_type = r.smooth_type;
            u_vector16<coloranim::key> keys;
            for (const vfx::color_anim_key_record& k : r.keys)
                (void)keys.push_back({k.time, {k.value[0], k.value[1], k.value[2], k.value[3]}});
            (void)made.set_keys(keys);
        }
    }
    const coloranim* get_animation(const str_shared& name) const override
    {
        for (const coloranim& each : m_anims)
            if (each.name == name)
                return &each;
        return nullptr;
    }

private:
    std::deque<coloranim> m_anims;
};

// The systems of one frame and how many of each.
struct system_count {
    std::string name;
    u32 count;
};

std::vector<system_count> frame_mix(const vfx::particles_file_record& file)
{
    std::vector<system_count> mix = {{"demo\\muzzle_flash", 32}, {"demo\\muzzle_smoke", 32}, {"demo\\explosion", 8}};
    std::vector<std::string> dust;
    for (const vfx::particle_system_record& s : file.systems)
        if (s.name.rfind("bullet\\", 0) == 0)
            dust.push_back(s.name);
    for (u32 i = 0; i < 64; ++i)
        mix.push_back({dust[i % dust.size()], 1});
    return mix;
}

pVec placement(u32 n) { return {float(n % 12) * 3, 1, float(n / 12) * 3}; }

matrix_43T placed_at(const pVec& at)
{
    matrix_43T m = m43f_identity;
    m.m[0][3] = at.x;
    m.m[1][3] = at.y;
    m.m[2][3] = at.z;
    return m;
}

// ---- ours ----------------------------------------------------------------------------

struct our_system {
    gtl::intrusive_ptr<urender::model> model;
    urender::model_particle_system* system = nullptr;
    matrix_43T at = m43f_identity;
    u32 first_frame = 0;
};

struct our_world {
    explicit our_world(const vfx::particles_file_record& file)
    {
        memory();
        canim_lib = &anims;
        bytes = vfx::particles_file(file, false);
        const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
        upapi::particles_impl.load_file(*create_u_archive_stream(reader));
        g_particles = &upapi::particles_impl;
        // The follow-up systems are made through the render service.
        g_render = &rimpl;
        u32 n = 0;
        for (const system_count& each : frame_mix(file))
            for (u32 i = 0; i < each.count; ++i, ++n) {
                our_system& made = systems.emplace_back();
                made.model = rimpl.model_create_particles(str_shared(each.name.c_str()));
                made.system = static_cast<urender::model_particle_system*>(made.model->dcast_model_base());
                made.at = placed_at(placement(n));
                made.first_frame = (n * 7) % stagger_frames;
            }
    }

    demo_anims anims;
    vfx::bytes bytes;
    std::vector<our_system> systems;
    frustum view{};
    u32 frames = 0;
};

void our_frame(our_world& w)
{
    engine.next_frame();
    const u32 frame = engine.frame();
    for (our_system& s : w.systems) {
        if (w.frames < s.first_frame)
            continue;
        if (!s.system->playing())
            s.system->play(s.at, {0, 0, 0}, 1, 1);
        s.system->update_in_frame(frame);
    }
    upapi::particles_impl.update(w.view, {0, 1.7f, 0, 1}, {0, 0, 1, 0}, frame_ms, frame_ms, 1);
    rimpl.meshes().destroy_all_dying();
    ++w.frames;
}

// ---- the peer ----------------------------------------------------------------------------

// A sphere domain (a point when both radii are 0).
struct sphere {
    pVec centre = {0, 0, 0};
    float inner = 0, outer = 0;

    pVec generate() const
    {
        const float z = 2 * upapi::random.unit() - 1;
        const float theta = upapi::two_pi * upapi::random.unit();
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        const float radius = inner + (outer - inner) * upapi::random.unit();
        return centre + pVec{r * std::cos(theta), r * std::sin(theta), z} * radius;
    }
};

sphere sphere_of(const vfx::particle_domain_record& d)
{
    sphere s;
    if (!d.vectors.empty())
        s.centre = {d.vectors[0][0], d.vectors[0][1], d.vectors[0][2]};
    if (d.type == 5 && d.floats.size() >= 2)
        s.inner = d.floats[0], s.outer = d.floats[1];
    return s;
}

struct effect_spec {
    std::string name;
    u32 max_particles = 1;
    u32 life_ms = 1000;
    float max_size = 1;
    float rate = 0;
    sphere position, velocity;
    _vec2<float> size = {1, 1};
    _vector colour = {1, 1, 1, 1};
    pVec gravity = {0, 0, 0};
    // The velocity's factor a frame; 1 without damping.
    float damping = 1;
    const coloranim* fade = nullptr;
    // The sprite sheet's animation: frames and their speed.
    bool animated = false;
    float frame_count = 1, frame_speed = 0;
};

struct system_spec;

struct item_spec {
    const effect_spec* effect = nullptr;
    float emitting = 0;
    const system_spec* on_death = nullptr;
};

struct system_spec {
    std::string name;
    float time_limit = 0;
    std::vector<item_spec> items;
};

effect_spec spec_of(const vfx::particle_effect_record& r)
{
    effect_spec e;
    e.name = r.name;
    e.max_particles = r.max_particles;
    e.life_ms = u32(r.particles_life_time * 1000);
    e.max_size = r.particle_max_size;
    e.animated = r.framed && r.animated && r.frame_count != 0;
    e.frame_count = float(r.frame_count);
    e.frame_speed = r.frame_speed;
    for (const vfx::particle_action_record& a : r.actions) {
        if (a.type == 22 && a.domains.size() >= 7) {
            e.rate = a.values.empty() ? 1 : a.values[0];
            e.position = sphere_of(a.domains[0]);
            e.colour = {a.domains[1].vectors[0][0], a.domains[1].vectors[0][1], a.domains[1].vectors[0][2], 1};
            e.size = {a.domains[3].vectors[0][0], a.domains[3].vectors[0][1]};
            e.velocity = sphere_of(a.domains[6]);
        } else if (a.type == 7 && a.values.size() >= 3) {
            e.gravity = {a.values[0], a.values[1], a.values[2]};
        } else if (a.type == 3 && !a.values.empty()) {
            e.damping = 1 - frame_seconds * (1 - a.values[0]);
        } else if (a.type == 53) {
            e.fade = canim_lib->get_animation(str_shared(a.animator.c_str()));
        }
    }
    return e;
}

struct peer_specs {
    explicit peer_specs(const vfx::particles_file_record& file)
    {
        for (const vfx::particle_effect_record& r : file.effects)
            effects.push_back(spec_of(r));
        for (const vfx::particle_system_record& r : file.systems)
            systems.push_back({r.name, r.time_limit, {}});
        for (size_t s = 0; s < file.systems.size(); ++s)
            for (const vfx::particle_item_record& item : file.systems[s].items)
                systems[s].items.push_back({effect(item.main_effect_name), item.timetable_2,
                                            item.on_death_effect_name.empty() ? nullptr
                                                                              : system(item.on_death_effect_name)});
    }
    const effect_spec* effect(const std::string& name) const
    {
        for (const effect_spec& each : effects)
            if (each.name == name)
                return &each;
        return nullptr;
    }
    const system_spec* system(const std::string& name) const
    {
        for (const system_spec& each : systems)
            if (each.name == name)
                return &each;
        return nullptr;
    }

    std::deque<effect_spec> effects;
    std::deque<system_spec> systems;
};

struct peer_effect {
    std::vector<particle_t> particles;
    float carried = 0;
    bool emitting = true;
    // The live particles' box, which the draw culls by.
    pVec lo = {0, 0, 0}, hi = {0, 0, 0};
};

struct peer_system {
    const system_spec* spec = nullptr;
    pVec at = {0, 0, 0};
    float age = 0;
    bool playing = false;
    bool stopping = false;
    std::vector<peer_effect> effects;
    std::vector<peer_system> follow_ups;
    u32 first_frame = 0;
};

void start(peer_system& s, const pVec& at)
{
    s.at = at;
    s.age = 0;
    s.playing = true;
    s.stopping = false;
    s.effects.resize(s.spec->items.size());
    for (size_t i = 0; i < s.effects.size(); ++i) {
        peer_effect& e = s.effects[i];
        e.particles.clear();
        if (const effect_spec* spec = s.spec->items[i].effect)
            e.particles.reserve(spec->max_particles);
        e.carried = 0;
        e.emitting = true;
    }
    s.follow_ups.clear();
}

void emit(const effect_spec& spec, const pVec& at, peer_effect& e)
{
    e.carried += spec.rate * frame_seconds;
    const u32 wanted = u32(e.carried);
    e.carried -= float(wanted);
    const u32 room = spec.max_particles - u32(e.particles.size());
    for (u32 i = 0; i < std::min(wanted, room); ++i) {
        particle_t& p = e.particles.emplace_back();
        p.init(at + spec.position.generate(), {0, 0, 0}, spec.velocity.generate(), {0, 0, 0}, spec.size,
               spec.max_size, spec.colour, spec.colour, 0, spec.life_ms, u16(i), particle_t::state_alive);
    }
}

// What the draw reads of a particle: the last step's colour and sizes
// against the effect's largest, the sprite frame, the turn, the move.
void close_particle(const effect_spec& spec, particle_t& p, peer_effect& e)
{
    p.color_prev = p.color;
    p.size_x_q = upapi::quantise16(p.size_x / spec.max_size);
    p.size_y_q = upapi::quantise16(p.size_y / spec.max_size);
    if (spec.animated) {
        const float whole = 4 * spec.frame_count;
        p.frame_prev = p.frame;
        float at = float(p.frame) * whole / 65535 + frame_seconds * spec.frame_speed;
        if (at >= 2 * spec.frame_count) {
            at -= spec.frame_count;
            p.frame_prev = upapi::quantise16((float(p.frame) * whole / 65535 - spec.frame_count) / whole);
        }
        p.frame = upapi::quantise16(std::clamp(at, 0.0f, whole) / whole);
    }
    const float delta = upapi::decode_rot_vel(p.rot_vel) * frame_seconds;
    float angle = std::fmod(float(p.angle) * upapi::two_pi / 65535 + delta, upapi::two_pi);
    if (angle < 0)
        angle += upapi::two_pi;
    p.angle = upapi::quantise16(angle / upapi::two_pi);
    p.angle_delta = upapi::quantise((4 * upapi::pi - std::clamp(delta, -4 * upapi::pi, 4 * upapi::pi)) /
                                        (8 * upapi::pi),
                                    65534);
    p.pos += p.vel * frame_seconds;
    for (int axis = 0; axis < 3; ++axis)
        p.motion[axis] = upapi::quantise_motion(-(&p.vel.x)[axis] * frame_seconds);
    const float half = std::max(p.size_x, p.size_y) / 2;
    const pVec back = p.pos + pVec{upapi::motion_value(p.motion[0]), upapi::motion_value(p.motion[1]),
                                   upapi::motion_value(p.motion[2])};
    for (const pVec& q : {p.pos, back}) {
        e.lo = {std::min(e.lo.x, q.x - half), std::min(e.lo.y, q.y - half), std::min(e.lo.z, q.z - half)};
        e.hi = {std::max(e.hi.x, q.x + half), std::max(e.hi.y, q.y + half), std::max(e.hi.z, q.z + half)};
    }
    p.age = u16(std::min<u32>(p.age + 1u, 65535));
}

// Forces, fade, the closing pass and age; the dead removed, the places
// where they died kept for the follow-ups.
void step_particles(const effect_spec& spec, peer_effect& e, std::vector<pVec>& deaths)
{
    const pVec fall = spec.gravity * frame_seconds;
    e.lo = {FLT_MAX, FLT_MAX, FLT_MAX};
    e.hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (size_t i = 0; i < e.particles.size();) {
        particle_t& p = e.particles[i];
        if (p.age >= p.life) {
            deaths.push_back(p.pos);
            p = e.particles.back();
            e.particles.pop_back();
            continue;
        }
        p.vel += fall;
        if (spec.damping != 1 && p.vel.length2() <= 10000)
            p.vel = p.vel * spec.damping;
        if (spec.fade) {
            const float t = float(p.age) * float(frame_ms) / float(std::max(spec.life_ms, 1u));
            const _vec4<float> c = coloranim_calculate(t * float(spec.fade->length), spec.fade->length,
                                                       spec.fade->keys.data(),
                                                       spec.fade->keys.data() + spec.fade->keys.size(),
                                                       spec.fade->smooth_type);
            p.color = upapi::pack_color({spec.colour.x * c.x, spec.colour.y * c.y, spec.colour.z * c.z, c.w});
        }
        close_particle(spec, p, e);
        ++i;
    }
}

// Whether anything of the system is left.
bool step_system(peer_system& s, std::vector<pVec>& deaths)
{
    s.age += frame_seconds;
    if (s.spec->time_limit != 0 && s.age > s.spec->time_limit)
        s.stopping = true;
    bool alive = false;
    for (size_t i = 0; i < s.effects.size(); ++i) {
        const item_spec& item = s.spec->items[i];
        peer_effect& e = s.effects[i];
        if (!item.effect)
            continue;
        if (s.stopping || s.age > item.emitting)
            e.emitting = false;
        if (e.emitting)
            emit(*item.effect, s.at, e);
        deaths.clear();
        step_particles(*item.effect, e, deaths);
        if (item.on_death)
            for (const pVec& at : deaths) {
                peer_system& next = s.follow_ups.emplace_back();
                next.spec = item.on_death;
                start(next, at);
            }
        alive |= e.emitting || !e.particles.empty();
    }
    for (size_t i = 0; i < s.follow_ups.size();) {
        if (step_system(s.follow_ups[i], deaths)) {
            alive = true;
            ++i;
            continue;
        }
        s.follow_ups[i] = std::move(s.follow_ups.back());
        s.follow_ups.pop_back();
    }
    if (s.stopping && !alive)
        s.playing = false;
    return alive || !s.stopping;
}

struct peer_world {
    explicit peer_world(const vfx::particles_file_record& file) : specs(file)
    {
        u32 n = 0;
        for (const system_count& each : frame_mix(file))
            for (u32 i = 0; i < each.count; ++i, ++n) {
                peer_system& made = systems.emplace_back();
                made.spec = specs.system(each.name);
                made.at = placement(n);
                made.first_frame = (n * 7) % stagger_frames;
            }
    }

    peer_specs specs;
    std::vector<peer_system> systems;
    std::vector<pVec> deaths;
    u32 frames = 0;
};

// The live particles of a system and its follow-ups.
u32 live_particles(const peer_system& s)
{
    u32 n = 0;
    for (const peer_effect& e : s.effects)
        n += u32(e.particles.size());
    for (const peer_system& next : s.follow_ups)
        n += live_particles(next);
    return n;
}

void peer_frame(peer_world& w)
{
    for (peer_system& s : w.systems) {
        if (w.frames < s.first_frame)
            continue;
        if (!s.playing)
            start(s, s.at);
        (void)step_system(s, w.deaths);
    }
    ++w.frames;
}

// ---- the worlds ------------------------------------------------------------------------------

struct worlds {
    worlds() : file(vfx::demo_particles()), ours(file), peer(file)
    {
        // Every system started and the blasts' follow-ups under way.
        for (u32 i = 0; i < stagger_frames + 60; ++i) {
            our_frame(ours);
            peer_frame(peer);
        }
    }

    vfx::particles_file_record file;
    our_world ours;
    peer_world peer;
};

// Made once and never destroyed: its models and instances belong to the
// renderer's and the particle library's globals, whose destruction at exit
// runs in no order the benchmark could rely on.
worlds& demo()
{
    static worlds* made = new worlds;
    return *made;
}

void BM_demo_frame(benchmark::State& state)
{
    worlds& w = demo();
    for (auto _ : state)
        our_frame(w.ours);
}

void BM_demo_frame_loop(benchmark::State& state)
{
    worlds& w = demo();
    for (auto _ : state)
        peer_frame(w.peer);
}

void BM_demo_frame_vs_loop(benchmark::State& state)
{
    worlds& w = demo();
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] { our_frame(w.ours); });
        const double peer = bench::thread_time([&] { peer_frame(w.peer); });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
    const upapi::particle_manager::playing_counts playing = upapi::particles_impl.playing();
    state.counters["effects"] = double(playing.effects);
    state.counters["particles"] = double(playing.particles);
    u32 peer_particles = 0;
    for (const peer_system& s : w.peer.systems)
        peer_particles += live_particles(s);
    state.counters["peer_particles"] = double(peer_particles);
}

} // namespace

BENCHMARK(BM_demo_frame);
BENCHMARK(BM_demo_frame_loop);
BENCHMARK(BM_demo_frame_vs_loop);
BENCHMARK_MAIN();
