// The human brain's combat decisions of a frame in combat, which every
// armed human runs: 64 soldiers with one enemy at spread distances each
// run the combat check (the five combat preconditions cleared, the rules to
// the one raised), the precondition carry-over of a script change and the
// fire queue's choice by range; against a plain loop doing the same
// precondition bit updates and distance tests on plain structs. The
// counter "ratio" is ours over the peer's (least times of the runs).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "thread_clock.h"

namespace {

using body_type = uobject_t<net_human, 0, 25>;
// One timed pass makes 64 * 256 = 16,384 decisions.
constexpr u32 soldier_count = 64, rounds = 256;

// The five words hold 160 precondition bits. Both queues and chosen keep the order least size,
// greatest size, least interval, greatest interval.
struct plain_soldier {
    u32 bits[5];
    float pos[3], enemy[3];
    float cover_min_dist, common_max_dist, close_distance;
    u32 queue[4], close_queue[4], chosen[4];
    u8 common_flags;
};

// The upper part of the number picks the word and the low five bits the place in it: bit 37 is bit
// 5 of word 1.
void set_bit(u32* bits, u32 bit) { bits[bit >> 5] |= 1u << (bit & 31); }
bool test_bit(const u32* bits, u32 bit) { return (bits[bit >> 5] >> (bit & 31)) & 1; }

float distance(const float* a, const float* b)
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

// Both sides clear this list before deciding, and the plain loop also carries over just these
// bits.
constexpr ai::precond modes[] = {ai::precond_combat_static, ai::precond_combat_static_obligatory,
                                 ai::precond_combat_cover, ai::precond_combat_cover_restricted,
                                 ai::precond_combat_common};

// Leaves exactly one mode raised, which the next call on the same soldier reads as its previous
// state.
u32 plain_frame(plain_soldier& s)
{
    // Must be read before the clearing loop, or the middle range below would forget that the
    // soldier was in cover.
    const bool was_cover = test_bit(s.bits, ai::precond_combat_cover);
    for (u32 bit : modes)
        s.bits[bit >> 5] &= ~(1u << (bit & 31));
    const float d = distance(s.pos, s.enemy);
    // Without flag bit 0 the mode is common at any distance. With it, under 3 m gives common and
    // over 25 m gives cover; between them the earlier choice stays, so a soldier at 10 m remains
    // in cover only if already there.
    if (!(s.common_flags & 1))
        set_bit(s.bits, ai::precond_combat_common);
    else if (d < s.cover_min_dist)
        set_bit(s.bits, ai::precond_combat_common);
    else if (d > s.common_max_dist)
        set_bit(s.bits, ai::precond_combat_cover);
    else
        set_bit(s.bits, was_cover ? ai::precond_combat_cover : ai::precond_combat_common);
    u32 carried[5] = {};
    for (u32 bit : modes)
        if (test_bit(s.bits, bit))
            set_bit(carried, bit);
    // The limit is inclusive: at exactly 6 m the close queue is taken.
    const bool close = d <= s.close_distance;
    for (u32 i = 0; i < 4; ++i)
        s.chosen[i] = close ? s.close_queue[i] : s.queue[i];
    // Returning parts of both results lets the caller's sum depend on them, so the work is not
    // optimized away.
    return carried[1] + s.chosen[0];
}

void combat_frames(benchmark::State& state)
{
    // Holds the references that keep the bodies alive while brains points into them with raw
    // pointers.
    std::vector<gtl::intrusive_ptr<body_type>> bodies;
    std::vector<human_brain_unit*> brains;
    std::vector<plain_soldier> plain(soldier_count);
    // The brains get only weak pointers to the enemy, so this reference must last for the whole
    // run.
    gtl::intrusive_ptr<body_type> enemy{new body_type};
    enemy->health = 100;
    for (u32 i = 0; i < soldier_count; ++i) {
        gtl::intrusive_ptr<body_type> body{new body_type};
        body->health = 100;
        body->_construct();
        human_brain_unit& brain = *body->base_brains()->is_human_brains();
        brain.enemy = gtl::weak_ptr<uobject>(enemy.get());
        // Sets the flag for 22 of the 64 soldiers (0, 3, ... 63); the plain loop keeps the other
        // 42 in common mode at every distance.
        brain.common_flags = u8(i % 3 == 0 ? 1 : 0);
        // These limits and the queue values below must match the numbers given to plain[i], or the
        // two sides would decide different cases.
        brain.cover_min_dist = 3, brain.common_max_dist = 25, brain.close_distance = 6;
        brain.min_cover_weight = -1;
        brain.min_queue_size = 3, brain.max_queue_size = 5, brain.min_queue_interval = 600;
        brain.max_queue_interval = 1200, brain.close_min_queue_size = 5, brain.close_max_queue_size = 8;
        brain.close_min_queue_interval = 200, brain.close_max_queue_interval = 400;
        brain.mental_state = human_brain_unit::mental_danger;
        // Filled by position, so the values must follow the member order of plain_soldier.
        plain[i] = {{}, {0, 0, 0}, {0, 0, 0}, 3, 25, 6, {3, 5, 600, 1200}, {5, 8, 200, 400}, {}, brain.common_flags};
        brains.push_back(&brain);
        bodies.push_back(body);
    }
    std::vector<float> dists;
    // Spreads distances from 0.5 to 30.49 m, which reach both sides of the 3, 6 and 25 m limits: i
    // = 1 gives 7919 % 3000 = 1919, so 19.69 m. They are made ahead so that this is not timed.
    for (u32 i = 0; i < soldier_count * rounds; ++i)
        dists.push_back(0.5f + float((i * 7919u) % 3000) / 100.0f);
    bench::paired_times times;
    u32 sum = 0;
    for (auto _ : state) {
        const double mine = bench::thread_time([&] {
            // With the rounds outside, a soldier meets a new distance in each round and carries
            // its mode from one to the next.
            for (u32 r = 0; r < rounds; ++r)
                for (u32 i = 0; i < soldier_count; ++i) {
                    human_brain_unit& brain = *brains[i];
                    brain.enemy_pos = {0, 0, dists[r * soldier_count + i]};
                    const char* verdict = "nothing";
                    u32 delay = 0;
                    // Both old states are taken before the reset below, since the rules receive
                    // them as arguments.
                    const bool was_static = brain.preconds.test(ai::precond_combat_static);
                    const bool was_cover = brain.preconds.test(ai::precond_combat_cover);
                    for (ai::precond mode : modes)
                        brain.preconds.reset(mode);
                    sum += u32(brain.check_combat_rules(verdict, delay, was_static, was_cover));
                    ai::preconds carried = {};
                    human_brain_unit::preserve_combat_preconds(brain.preconds, carried);
                    brain.weapon_state(1, 0, 0, 0, 0, false);
                    sum += carried.words[1] + brain.weapon.values[1];
                }
        });
        const double peer = bench::thread_time([&] {
            for (u32 r = 0; r < rounds; ++r)
                for (u32 i = 0; i < soldier_count; ++i) {
                    // The soldier stands at the origin and only z changes, so the distance
                    // computed is the table's value, the same one the brain got.
                    plain[i].enemy[2] = dists[r * soldier_count + i];
                    sum += plain_frame(plain[i]);
                }
        });
        // Makes the shared sum observable, which keeps the results of both loops in use.
        benchmark::DoNotOptimize(sum);
        times.add(mine, peer);
    }
    state.counters["ratio"] = times.ratio();
}
BENCHMARK(combat_frames)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
