// The monster brain's orbit rules, which every brain update of every
// monster in a pack runs: update_orbit_preconds for 32 monsters at spread
// distances from their enemy, roles mixed, against a plain loop making the
// same three distance tests, the melee rule and the bit writes on plain
// structs. And the monster task's choice, which runs at every script's
// end: select_script then trans_script for 32 monsters in spread mental
// states and preconditions (no pack: the role synchronises to default),
// against a plain switch over the same ids and bits. And the ziruver
// female's cone shot, which runs per attack tag in fights: its receivers for
// 32 humans (the sound-path test against the range, the seen-within test and
// the hit record delivered) against a plain loop making the same distance
// and time tests and writing the same record. And the watchman pack's
// step, which the squad update runs often in fights: update1 of a pack of
// eight hunting watchmen after a death (the model, radius and phase handed
// to each), against a plain loop assigning the same model, radius, phase,
// bit and melee window to eight structs. The counter "ratio" is ours over
// the peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/plain_monsters.h"
#include "game/monsters/watchman/watchman_brain_unit.h"
#include "game/monsters/watchman/watchman_group_brain_unit.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/recording_sound.h"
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

// The task's rules for the default role, on plain values.
struct plain_chooser {
    u8 mental;
    u32 bits[5];
    bool enemy;
};

bool has(const plain_chooser& m, u32 bit)
{
    return (m.bits[bit >> 5] >> (bit & 31) & 1u) != 0;
}

u32 plain_choice(plain_chooser& m)
{
    m.bits[ai::precond_group_role_changed >> 5] &= ~(1u << (ai::precond_group_role_changed & 31));
    u32 id = ai::scr_idle_stand;
    switch (m.mental) {
    case ai::mental_alert:
    case ai::mental_40:
        if (has(m, ai::precond_enemy_disappeared) || has(m, ai::precond_enemy_dead) ||
            has(m, ai::precond_enemy_unreachable)) {
            m.bits[ai::precond_enemy_unreachable >> 5] &= ~(1u << (ai::precond_enemy_unreachable & 31));
            return ai::scr_monster_wander_medium;
        }
        id = ai::scr_alert_face_threat;
        break;
    case ai::mental_danger:
        if (has(m, ai::precond_enemy_disappeared) || has(m, ai::precond_enemy_unreachable))
            return ai::scr_monster_wander_medium;
        id = ai::scr_combat_face_wait;
        break;
    default:
        break;
    }
    switch (id) {
    case ai::scr_combat_face_wait:
        if (has(m, ai::precond_too_close_to_attack))
            return ai::scr_hold_aloof;
        if (has(m, ai::precond_can_melee_attack))
            return has(m, ai::precond_have_enemy_los) ? ai::scr_melee_attack : ai::scr_monster_get_los_to_enemy;
        return m.enemy ? ai::scr_monster_chase_enemy : ai::scr_combat_patrol;
    default:
        return id;
    }
}

void choose_script(benchmark::State& state)
{
    entities_core registry;
    g_entities = &registry;
    monster::static_params record;
    std::vector<gtl::intrusive_ptr<dark_body>> bodies;
    std::vector<monster_brain_unit*> brains;
    std::vector<plain_chooser> plain(pack_size);
    const u8 states[] = {ai::mental_free, ai::mental_alert, ai::mental_danger, ai::mental_danger};
    const ai::precond bits[] = {ai::precond_can_melee_attack, ai::precond_have_enemy_los,
                                ai::precond_too_close_to_attack, ai::precond_enemy_unreachable};
    for (u32 i = 0; i < pack_size; ++i) {
        bodies.emplace_back(new dark_body);
        bodies.back()->health = 100;
        bodies.back()->params = &record;
        bodies.back()->_construct();
        monster_brain_unit* brain = bodies.back()->base_brains()->is_monster_brains();
        brain->mental_state = states[i % 4];
        plain[i] = {states[i % 4], {}, false};
        for (u32 b = 0; b < 4; ++b)
            if ((i >> (b + 2)) & 1u) {
                brain->preconds.set(bits[b]);
                plain[i].bits[bits[b] >> 5] |= 1u << (bits[b] & 31);
            }
        brains.push_back(brain);
    }
    u64 sum = 0;
    bench::paired_times times;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (monster_brain_unit* brain : brains)
                    sum += brain->task().trans_script(brain->task().select_script());
        });
        const double theirs = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (plain_chooser& m : plain)
                    sum += plain_choice(m);
        });
        benchmark::DoNotOptimize(sum);
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
    for (auto& body : bodies)
        body->params = nullptr;
    bodies.clear();
    g_entities = nullptr;
}
BENCHMARK(choose_script)->Unit(benchmark::kMicrosecond);

// ---- the ziruver female's cone shot ----

// She saw everybody lately.
class seeing_female : public ziruver_female {
public:
    bool test_visible(const uobject*, u32) const override { return true; }
};

// A human that keeps the power of the hits it takes.
class struck_human : public human {
public:
    float taken = 0;
    u8 net_shots() const override { return 0; }
    void net_shots(u8) override {}
    u8 net_shots_delta(u8) const override { return 0; }
    u8 net_reloads() const override { return 0; }
    void net_reloads(u8) override {}
    bool hit(hit_info& h) override
    {
        taken += h.power;
        return true;
    }
};

struct plain_target {
    float x, y, z;
    u32 seen;
    float taken;
};

void plain_receiver(plain_target& t, const _vector& eye, float range, u32 now, u32 window, float power)
{
    const float dx = t.x - eye.x, dy = t.y - eye.y, dz = t.z - eye.z;
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < range) || now - t.seen > window)
        return;
    hit_info h;
    h.power = power;
    h.type = 101;
    t.taken += h.power;
}

void cone_shot(benchmark::State& state)
{
    entities_core registry;
    g_entities = &registry;
    support::recording_sound sound;
    usound::manager* before = g_sound;
    g_sound = &sound;
    ziruver_female::static_params record;
    record.attack_range = 12;
    record.attack_power = 0.1f;
    record.attack_hit_type = 101;
    gtl::intrusive_ptr<uobject_t<seeing_female, 0, 25>> female(new uobject_t<seeing_female, 0, 25>);
    female->params = &record;
    female->health = 100;
    female->_construct();
    std::vector<gtl::intrusive_ptr<uobject_t<struck_human, 0, 25>>> humans;
    std::vector<plain_target> plain;
    const _vector eye = female->eye_position();
    for (u32 i = 0; i < pack_size; ++i) {
        humans.emplace_back(new uobject_t<struck_human, 0, 25>);
        const float z = 2.0f + float(i % 16);
        humans.back()->xform.c = {float(i % 5) - 2.0f, 0, z, 1};
        const _vector c = humans.back()->center();
        plain.push_back({c.x, c.y, c.z, 0, 0});
    }
    // As in a level, where the registry and the brains keep weak references
    // to her, and as her shot holds one across its receivers.
    const gtl::weak_ptr<uobject> held(female.get());
    bench::paired_times times;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (auto& h : humans)
                    female->attack_receiver(h.get());
        });
        const double theirs = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (plain_target& t : plain)
                    plain_receiver(t, eye, record.attack_range, 100, 350, record.attack_power);
        });
        benchmark::DoNotOptimize(plain.data());
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
    female->params = nullptr;
    g_sound = before;
    g_entities = nullptr;
}
BENCHMARK(cone_shot)->Unit(benchmark::kMicrosecond);

// One pack member as plain values, reached as the squad's table reaches
// its members: through a weak reference to its body.
struct plain_member {
    gtl::weak_ptr<uobject> body;
    bool hunting;
    u8 model;
    float radius, phase;
    u32 bits[5];
    u32 melee_until;
};

void plain_hand_out(plain_member* members, u32 n, u8 model, float radius, u32 now)
{
    const float step = 100.0f / float(n);
    float phase = step / 2;
    for (u32 i = 0; i < n; ++i, phase += step) {
        plain_member& m = members[i];
        uobject* body = m.body.get();
        if (!body || !body->dcast_watchman() || !m.hunting)
            continue;
        m.phase = phase;
        m.radius = radius;
        m.model = model;
        m.bits[ai::precond_group_state_changed >> 5] |= 1u << (ai::precond_group_state_changed & 31);
        m.melee_until = ai::deadline(now, 700);
    }
}

void pack_update1(benchmark::State& state)
{
    using watchman_body = uobject_t<watchman, 0, 25>;
    constexpr u32 members = 8;
    entities_core registry;
    g_entities = &registry;
    watchman::static_params record;
    record.aggressive_orbit_radius = 6;
    record.group_model_updated_time = 700;
    gtl::intrusive_ptr<dark_body> foe{new dark_body};
    foe->health = 100;
    gtl::intrusive_ptr<watchman_group_brain_unit> pack(new watchman_group_brain_unit(str_shared("pack")));
    pack->construct();
    std::vector<gtl::intrusive_ptr<watchman_body>> bodies;
    for (u32 i = 0; i < members; ++i) {
        bodies.emplace_back(new watchman_body);
        bodies.back()->health = 100;
        bodies.back()->params = &record;
        bodies.back()->_construct();
        watchman_brain_unit* brain = bodies.back()->watchman_brains();
        (void)pack->members().add(bodies.back().get(), brain);
        brain->group = pack;
        brain->enemy = gtl::weak_ptr<uobject>(foe.get());
    }
    plain_member plain[members] = {};
    for (u32 i = 0; i < members; ++i)
        plain[i] = {gtl::weak_ptr<uobject>(bodies[i].get()), true, 0, 0, 0, {}, 0};
    float sum = 0;
    bench::paired_times times;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r) {
                pack->set_state({.flags = watchman_group_brain_unit::flag_died});
                pack->update1();
            }
        });
        const double theirs = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r) {
                plain_hand_out(plain, members, 2, 6.0f, r);
                benchmark::ClobberMemory();
            }
        });
        for (const plain_member& m : plain)
            sum += m.phase;
        benchmark::DoNotOptimize(sum);
        times.add(mine, theirs);
    }
    state.counters["ratio"] = times.ratio();
    for (auto& body : bodies) {
        body->watchman_brains()->group = nullptr;
        body->params = nullptr;
    }
    bodies.clear();
    g_entities = nullptr;
}
BENCHMARK(pack_update1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
