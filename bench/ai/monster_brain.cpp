// The monster brain's orbit rules, which every brain update of every
// monster in a pack runs: update_orbit_preconds for 32 monsters at spread
// distances from their enemy, roles mixed, against a plain loop making the
// same three distance tests, the melee rule and the bit writes on plain
// structs. The counter "ratio" is ours over the peer's (least times of the
// runs).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/plain_monsters.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"

namespace {

using dark_body = uobject_t<dark, 0, 25>;
constexpr u32 pack_size = 32, rounds = 256;

struct plain_monster {
    float radius, epsilon;
    u32 role, overfight;
    u32 bits[5];
};

void plain_orbit(plain_monster& m, float dist, bool player, u32 now)
{
    auto set = [&](u32 bit, bool on) {
        const u32 mask = 1u << (bit & 31);
        m.bits[bit >> 5] = on ? m.bits[bit >> 5] | mask : m.bits[bit >> 5] & ~mask;
    };
    set(ai::precond_monster_in_group_far_from_enemy, false);
    set(ai::precond_monster_in_group_in_orbit, false);
    const bool far_enough = !player || dist > 1.5f;
    const bool overfought = m.role == 3 && now >= m.overfight;
    if (m.role == 1 || (far_enough && (m.role == 2 || overfought)))
        set(ai::precond_can_melee_attack, false);
    if (std::fabs(dist - m.radius) < m.epsilon)
        set(ai::precond_monster_in_group_in_orbit, true);
    else if (dist > m.radius + m.epsilon + 3.0f)
        set(ai::precond_monster_in_group_far_from_enemy, true);
    else if (dist < m.radius - m.epsilon)
        set(ai::precond_monster_in_group_near_enemy, true);
}

void update_preconds(benchmark::State& state)
{
    entities_core registry;
    g_entities = &registry;
    monster::static_params record;
    record.orbit_radius = 5;
    record.orbit_epsilon = 1;
    std::vector<gtl::intrusive_ptr<dark_body>> bodies;
    std::vector<monster_brain_unit*> brains;
    std::vector<plain_monster> plain(pack_size);
    std::vector<float> dists;
    for (u32 i = 0; i < pack_size; ++i) {
        bodies.emplace_back(new dark_body);
        bodies.back()->health = 100;
        bodies.back()->_construct();
        bodies.back()->params = &record;
        monster_brain_unit* brain = bodies.back()->base_brains()->is_monster_brains();
        brain->group_orbit_radius_value = 5;
        brain->role_value = i % 4;
        brain->overfight = 1000;
        brains.push_back(brain);
        plain[i] = {5, 1, i % 4, 1000, {}};
    }
    for (u32 i = 0; i < pack_size * rounds; ++i)
        dists.push_back(0.5f + float((i * 7919u) % 1200) / 100.0f);
    bench::paired_times times;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (u32 i = 0; i < pack_size; ++i)
                    brains[i]->update_orbit_preconds(dists[r * pack_size + i], (i & 1) != 0);
        });
        const double theirs = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (u32 i = 0; i < pack_size; ++i)
                    plain_orbit(plain[i], dists[r * pack_size + i], (i & 1) != 0, 0);
        });
        benchmark::DoNotOptimize(plain.data());
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
    for (auto& body : bodies)
        body->params = nullptr;
    bodies.clear();
    g_entities = nullptr;
}
BENCHMARK(update_preconds)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
