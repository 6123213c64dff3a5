// The magazine weapon's fire step, a frame at a time.
//
// magazined_fire_frame: 1,000 magazine weapons under script fire, each
// firing one 8-pellet shot a frame (update_state: the state step, the shot
// timer against rpm, the scatter and spread draws, the dispersion growth,
// a bullet record each pellet into the level's bullet server), against a
// plain loop that makes the same draws (two of the game's generator for a
// scattered start, four of a normal generator for the spread), turns the
// direction by them and writes the same eight records a weapon into a
// preallocated array. Processor time; "ratio" is the least of ours over the least of
// the loop's. Aim: 1.5.
//
// golden_rifle_fire_frame: the same with 1,000 5.45 rifles loaded with
// golden cartridges (the shot reads the golden cartridge), against the same
// loop. Aim: 1.5.
//
// pneumo_leak_frame: 1,000 pneumatic rifles, over-pumped and at rest, each
// taking one pressure step a frame (update_pneumo: the hiss check, the
// leak toward "pressure_normal", the pressure handed to the view model's
// parameter), against a plain loop doing the same arithmetic (the hiss
// fraction, the leak and its floor) into a preallocated array. Aim: 1.5.
//
// gatling_spin_frame: 1,000 rotary guns without view models, triggers held,
// each a frame: the whole update (the state step, the pressure used by the
// turning barrels, the barrel speed under the pressure fraction, a shot
// started and fired at the interval, its bullet record into the level's
// bullet server), against a plain loop doing the same arithmetic (the
// pressure drop and floor, the speed's rise and clamp, the shot timer) and
// writing the same records into a preallocated array. Aim: 1.5.
//
// ubludok_heat_frame: 1,000 overheating rifles with view models, firing
// and steaming, each a frame: the heat step (heat or cool, the clamp, the
// heat factor, the steam volume, the jam check), the view model's steam
// level and its ten emitters moved to the valve transform and drawn into a
// render state, against a plain loop doing the same arithmetic and the
// same matrix copies into preallocated arrays. Aim: 1.5.
//
// duplet_double_frame: 1,000 NPC double-barrelled shotguns (no view model),
// each a frame: the aim key's press (the pause check, the next shot's time,
// the side marked fired) and a double shot of two 4-pellet cartridges, 8
// bullet records into the level's bullet server, against the same plain
// loop. Aim: 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_level.h"
#include "bench_particles.h"
#include "core/math/matrix4.h"
#include "core/math/urandom.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/weapons/pneumatic/weapon_gatling.h"
#include "game/weapons/pneumatic/weapon_tihar.h"
#include "game/weapons/rifles/weapon_5_45.h"
#include "game/weapons/special/weapon_duplet.h"
#include "game/weapons/special/weapon_ubludok.h"
#include "thread_clock.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 weapons_count = 1000;
constexpr u32 pellets = 8;
// One shot a frame: a frame as long as a shot.
constexpr u32 frame_ms = 100;
constexpr float seconds_per_shot = 0.1f;

template <class Base>
class bench_firearm final : public Base {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};
using bench_magazined = bench_firearm<weapon_magazined>;

// What the plain loop writes for each pellet: the bullet server's inputs.
struct plain_record {
    _vec3<float> pos, dir;
    float speed, power, impulse, dispersion;
    u32 cartridge, weapon;
};

// The 5.45 rifle's golden kind: loaded with golden cartridges, of the
// same pellets (its shots read the golden cartridge, its sound slot 2).
template <class Weapon>
void set_kind(Weapon&, typename Weapon::static_params&)
{
}
void set_kind(bench_firearm<weapon_5_45>& rifle, weapon_5_45::static_params& record)
{
    record.golden_cartridge = record.cartridge;
    record.golden_cartridge.ammo_class = 0x66;
    record.gold_ammo_class = 0x66;
    rifle.on_load_static_data();
    rifle.golden_ammo = weapon_5_45::ga_golden;
}

template <class Weapon>
struct fire_scene {
    fire_scene()
    {
        record.cartridge.buck_shot = pellets;
        record.cartridge.flags = weapon_magazined::no_spend_flag;
        record.mag_size = 30;
        record.max_bullets_in_burrel = 1;
        record.weapon.rpm = seconds_per_shot;
        record.weapon.bullet_start_disp = 0.05f;
        record.weapon.dispersion_base = 0.01f;
        record.weapon.dispersion_max = 0.1f;
        level.bullets = &server;
        g_level = &level;
        for (u32 i = 0; i < weapons_count; ++i) {
            gtl::intrusive_ptr<Weapon> w(new Weapon);
            w->params = &record;
            w->on_load_static_data();
            set_kind(*w, record);
            w->ammo_loaded(30);
            w->xform.c = {float(i), 0, 0, 1};
            w->do_hack_state(5);
            w->input_state(5, false);
            w->update_target_state();
            (void)w->vs_fire(nullptr, 1, 0);
            weapons.push_back(w);
        }
        records.resize(weapons_count * pellets);
    }
    ~fire_scene() { g_level = nullptr; }

    void our_frame()
    {
        for (const auto& w : weapons)
            w->update_state(frame_ms);
    }

    void plain_frame()
    {
        plain_record* out = records.data();
        for (u32 i = 0; i < weapons_count; ++i) {
            const float rate = record.weapon.rpm;
            timers[i % 64] += rate;
            dispersion[i % 64] = std::fmin(dispersion[i % 64] + 0.001f, record.weapon.dispersion_max);
            const _vec3<float> from = {float(i), 0, 0};
            for (u32 p = 0; p < pellets; ++p) {
                // The start scattered by two game draws (not the first).
                float a = 0, b = 0;
                if (p > 0) {
                    a = float(urandom::game.draw()) / 32767.0f * 0.05f - 0.025f;
                    b = float(urandom::game.draw()) / 32767.0f * 0.05f - 0.025f;
                }
                // The spread: four draws of the same normal generator.
                const float u = spread_draws.f(), d = spread_draws.f(), r = spread_draws.f(), l = spread_draws.f();
                const float spread = p == 0 ? 0.0f : dispersion[i % 64];
                _vec3<float> dir = {(r - l) * spread, (u - d) * spread, 1};
                const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
                dir = {dir.x / length, dir.y / length, dir.z / length};
                *out++ = {{from.x + b, from.y + a, from.z}, dir, 300, 1, 1, spread, i, p};
            }
        }
        benchmark::DoNotOptimize(records.data());
    }

    typename Weapon::static_params record;
    bench::bench_level level;
    bullet_server server;
    std::vector<gtl::intrusive_ptr<Weapon>> weapons;
    std::vector<plain_record> records;
    float timers[64] = {};
    urandom::normal spread_draws;
    float dispersion[64] = {};
};

// The frames of a scene that fires into the level's bullet server, each
// timed against the plain loop's; the most bullets one frame queued.
template <class Scene>
u32 fire_frames(benchmark::State& state, Scene& scene)
{
    bench::paired_times times;
    u32 fired = 0;
    for (auto _ : state) {
        // Emptied as the game's frame empties it: the storage stays.
        scene.server.clear_pending();
        const double ours = bench::thread_time([&] { scene.our_frame(); });
        fired = std::max(fired, scene.server.pending_count());
        const double plain = bench::thread_time([&] { scene.plain_frame(); });
        times.add(ours, plain);
    }
    state.counters["bullets"] = fired;
    state.counters["ratio"] = times.ratio();
    return fired;
}

void magazined_fire_frame(benchmark::State& state)
{
    fire_scene<bench_magazined> scene;
    if (fire_frames(state, scene) == 0)
        state.SkipWithError("no weapon fired");
}

BENCHMARK(magazined_fire_frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void golden_rifle_fire_frame(benchmark::State& state)
{
    fire_scene<bench_firearm<weapon_5_45>> scene;
    if (fire_frames(state, scene) == 0 || !scene.weapons[0]->golden_in_use())
        state.SkipWithError("no golden rifle fired");
}

BENCHMARK(golden_rifle_fire_frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The double shot: two cartridges of half the pellets each.
struct duplet_scene : fire_scene<bench_firearm<weapon_duplet>> {
    duplet_scene()
    {
        record.cartridge.buck_shot = pellets / 2;
        record.mag_size = 2;
        record.max_bullets_in_burrel = 0;
        for (const auto& w : weapons) {
            // The cartridge is taken from the record again.
            w->on_load_static_data();
            (void)w->vs_fire(nullptr, 0, 0);
            w->ammo_loaded(2);
            w->do_hack_state(0);
            w->fire_state = duplet_data::fire_double;
            w->pause_min = w->pause_max = 0;
        }
    }
    void our_frame()
    {
        for (const auto& w : weapons) {
            w->next_shot_time = 0;
            w->doubletap(1);
        }
    }
};

void duplet_double_frame(benchmark::State& state)
{
    duplet_scene scene;
    if (fire_frames(state, scene) != weapons_count * pellets)
        state.SkipWithError("not every shotgun fired its double shot");
}

BENCHMARK(duplet_double_frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class bench_tihar final : public weapon_tihar {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};

struct leak_scene {
    leak_scene()
    {
        record.pressure_normal = 2;
        record.pressure_max = 3;
        record.pressure_overpump_drop = 0.5f;
        record.snd_ssss_max_volume = 1;
        (void)record.sounds.resize(pneumo_data::sound_count);
        for (u32 i = 0; i < weapons_count; ++i) {
            gtl::intrusive_ptr<bench_tihar> w(new bench_tihar);
            w->params = &record;
            w->on_load_static_data();
            (void)w->sounds.resize(pneumo_data::sound_count);
            w->do_hack_state(0);
            weapons.push_back(w);
        }
        pressures.resize(weapons_count);
        volumes.resize(weapons_count);
        refill();
    }
    // Over-pumped again, so that every frame leaks.
    void refill()
    {
        for (u32 i = 0; i < weapons_count; ++i) {
            weapons[i]->pressure = 2.9f;
            pressures[i] = 2.9f;
        }
    }
    void our_frame()
    {
        for (const auto& w : weapons)
            w->update_pneumo(dts);
    }
    void plain_frame()
    {
        const float span = record.pressure_max - record.pressure_normal;
        for (u32 i = 0; i < weapons_count; ++i) {
            float p = pressures[i];
            volumes[i] = (p - record.pressure_normal) / span * record.snd_ssss_max_volume;
            if (p > record.pressure_normal) {
                p -= record.pressure_overpump_drop * dts;
                pressures[i] = p < record.pressure_normal ? record.pressure_normal : p;
            }
        }
        benchmark::DoNotOptimize(pressures.data());
        benchmark::DoNotOptimize(volumes.data());
    }

    static constexpr float dts = 0.016f;
    weapon_tihar::static_params record;
    std::vector<gtl::intrusive_ptr<bench_tihar>> weapons;
    std::vector<float> pressures, volumes;
};

void pneumo_leak_frame(benchmark::State& state)
{
    leak_scene scene;
    bench::paired_times times;
    for (auto _ : state) {
        scene.refill();
        const double ours = bench::thread_time([&] { scene.our_frame(); });
        const double plain = bench::thread_time([&] { scene.plain_frame(); });
        times.add(ours, plain);
    }
    if (!(scene.weapons[0]->pressure < 2.9f))
        state.SkipWithError("no rifle leaked");
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(pneumo_leak_frame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

class bench_gatling final : public weapon_gatling {
public:
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
};

struct spin_scene {
    spin_scene()
    {
        record.cartridge.buck_shot = 1;
        record.cartridge.flags = weapon_magazined::no_spend_flag;
        record.mag_size = 100;
        record.weapon.rpm = seconds_per_shot;
        record.pressure_max = 3;
        record.pressure_normal = 2;
        record.pressure_shot_drop = 0.0001f;
        record.pressure_rotation_drop = 0.0001f;
        record.acceleration = 1;
        record.deceleration = 2;
        record.rpm_fire = 800;
        (void)record.sounds.resize(pneumo_data::sound_count);
        level.bullets = &server;
        g_level = &level;
        for (u32 i = 0; i < weapons_count; ++i) {
            gtl::intrusive_ptr<bench_gatling> w(new bench_gatling);
            w->params = &record;
            w->on_load_static_data();
            (void)w->sounds.resize(pneumo_data::sound_count);
            w->ammo_loaded(100);
            w->pressure = 3;
            w->xform.c = {float(i), 0, 0, 1};
            w->do_hack_state(gatling_data::turning_state);
            (void)w->action(29, 1, 0);
            weapons.push_back(w);
        }
        records.resize(weapons_count);
        speeds.resize(weapons_count);
        pressures.resize(weapons_count, 3);
        timers.resize(weapons_count);
    }
    ~spin_scene() { g_level = nullptr; }

    void our_frame()
    {
        for (const auto& w : weapons) {
            w->pressure = 3;
            w->update_fsm();
            w->update_state(frame_ms);
        }
    }
    void plain_frame()
    {
        plain_record* out = records.data();
        for (u32 i = 0; i < weapons_count; ++i) {
            float p = 3 - record.pressure_rotation_drop * float(frame_ms) / 1000.0f;
            p = p < 0 ? 0 : p;
            const float fraction = p * 1000.0f / record.pressure_max;
            float speed = speeds[i] + record.acceleration * float(frame_ms);
            speeds[i] = std::fmax(std::fmin(speed, fraction), 0.0f);
            timers[i] -= float(frame_ms) / 1000.0f;
            if (timers[i] <= 0) {
                timers[i] += record.weapon.rpm;
                p -= record.pressure_shot_drop;
                *out++ = {{float(i), 0, 0}, {0, 0, 1}, 300, 1, 1, 0, i, 0};
            }
            pressures[i] = p;
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(pressures.data());
    }

    weapon_gatling::static_params record;
    bench::bench_level level;
    bullet_server server;
    std::vector<gtl::intrusive_ptr<bench_gatling>> weapons;
    std::vector<plain_record> records;
    std::vector<float> speeds, pressures, timers;
};

void gatling_spin_frame(benchmark::State& state)
{
    spin_scene scene;
    // Spun up and into the fire cycle before the frames measured.
    for (u32 frame = 0; frame < 12; ++frame)
        scene.our_frame();
    if (fire_frames(state, scene) == 0)
        state.SkipWithError("no gun fired");
}

BENCHMARK(gatling_spin_frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class bench_ubludok final : public weapon_ubludok {
public:
    chud_item* do_create_hud_item() override { return view.get(); }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
    gtl::intrusive_ptr<weapon_ubludok_hud_item> view{new weapon_ubludok_hud_item(nullptr)};
};

class steam_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create_particles(const str_shared&) override
    {
        return new bench::still_model;
    }
};

struct heat_scene {
    heat_scene()
    {
        record.min_heating = 20;
        record.max_heating = 100;
        record.heating_speed = 40;
        record.cooling_speed = 10;
        record.snd_steam_max_volume = 1;
        record.mag_size = 30;
        (void)record.sounds.resize(ubludok_data::sound_count);
        previous = g_render;
        g_render = &render;
        for (u32 i = 0; i < weapons_count; ++i) {
            gtl::intrusive_ptr<bench_ubludok> w(new bench_ubludok);
            w->params = &record;
            w->on_load_static_data();
            w->ammo_loaded(30);
            (void)w->create_hud_item(0);
            w->view->on_steam_init(str_shared("steam"));
            w->do_hack_state(5);
            weapons.push_back(w);
        }
        temperatures.resize(weapons_count);
        levels.resize(weapons_count);
        placed.resize(weapons_count * ubludok_data::steam_emitters);
        reset();
    }
    ~heat_scene() { g_render = previous; }
    // Half-way warm and heating: every frame raises the heat.
    void reset()
    {
        for (u32 i = 0; i < weapons_count; ++i) {
            weapons[i]->temperature = weapons[i]->temperature_old = 60;
            weapons[i]->view->last_frame = engine.frame() + 1;
            temperatures[i] = 60;
        }
    }
    void our_frame()
    {
        for (const auto& w : weapons) {
            w->temperature_processing(frame_ms);
            w->view->last_frame = engine.frame() + 1;
            w->view->update_steams();
            hud_renderstate state;
            w->view->hud_render(state);
            benchmark::DoNotOptimize(state.model_count);
        }
    }
    void plain_frame()
    {
        const float dts = float(frame_ms) / 1000.0f;
        for (u32 i = 0; i < weapons_count; ++i) {
            float t = temperatures[i] + dts * record.heating_speed;
            t = t > record.max_heating ? record.max_heating : t;
            temperatures[i] = t;
            const float h = std::fmin(std::fmax((t - 20) / 80, 0.0f), 1.0f);
            volumes = h * record.snd_steam_max_volume;
            levels[i] = u32(std::floor(h / 0.1f));
            const _matrix valve = matrix4::mul(m4f_identity, matrix4::mul(m4f_identity, m4f_identity));
            const matrix_43T at = matrix4::to_43T(valve);
            for (u32 e = 0; e < levels[i]; ++e)
                placed[i * ubludok_data::steam_emitters + e] = at;
        }
        benchmark::DoNotOptimize(placed.data());
        benchmark::DoNotOptimize(volumes);
    }

    weapon_ubludok::static_params record;
    steam_render render;
    urender::server* previous = nullptr;
    std::vector<gtl::intrusive_ptr<bench_ubludok>> weapons;
    std::vector<float> temperatures;
    std::vector<u32> levels;
    std::vector<matrix_43T> placed;
    float volumes = 0;
};

void ubludok_heat_frame(benchmark::State& state)
{
    heat_scene scene;
    bench::paired_times times;
    for (auto _ : state) {
        scene.reset();
        const double ours = bench::thread_time([&] { scene.our_frame(); });
        const double plain = bench::thread_time([&] { scene.plain_frame(); });
        times.add(ours, plain);
    }
    if (!(scene.weapons[0]->temperature > 60) || scene.weapons[0]->view->started == 0)
        state.SkipWithError("no rifle heated or steamed");
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(ubludok_heat_frame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
