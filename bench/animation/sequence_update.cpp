// Sequence players updating their blends.
//
// sequence_update: 100 sequence players, each with 3 blends of sequences
// whose grids run over two parameters (2 x 2 keys, 12 motions in all); per
// frame every player's update_state with parameter values that move
// (the direct player advanced, the blends' amounts, each grid evaluated,
// the corners' weights and shared-cycle speeds set), against the direct
// player alone advancing the same 12 motions plus a plain loop evaluating
// the three grids at the same values, each from its own sequence's keys
// (the looped "direction" wrapped into the skeleton's range before a grid
// is read, as every grid evaluation does), and setting the corners'
// weights, both in the same iteration.
// Aim: a ratio of 1.3.
//
// That peer sets weights only. "ratio_synced" is the same work against a
// peer with direct players of its own that also does what every sequence
// player must beside the weights: each blend's amount faded in (its state
// kept: fading in until the amount reaches 1) and weighed with the blend's
// own weight, the phase of the grid's cycle (its first motion's, the next
// one's while that is 0) and its end flags (whether its last motion runs
// and whether it has reached its length: what reports a sequence's end),
// and the four motions' speeds set so that they share one cycle (the
// lengths weighed by the corners, divided once per motion).
//
// "ratio" is our least processor time of an iteration over the peer's
// (bench::paired_times): on a shared machine the wall clock of a tenth of
// a millisecond mostly measures the other programs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "animation/player/direct_player.h"
#include "animation/player/skeleton_sequence.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "engine_clock.h"
#include "sequence_fixture.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 player_count = 100;
using bench::motion_count;
using bench::bench_model;
using bench::bench_sequences;
constexpr u32 frame_ms = 16;

struct sequenced {
    std::unique_ptr<cskeleton> instance{new cskeleton};
    std::unique_ptr<skeleton_sequence> player;
};

// The peer's direct player and its 12 motions, four per grid; the synced
// peer's blends too: amounts, states, weights, phases and end flags.
struct alone {
    std::unique_ptr<cskeleton> instance{new cskeleton};
    uskeleton::blend* motions[motion_count] = {};
    float amounts[3] = {};
    bool faded_in[3] = {};
    float weights[3] = {1, 1, 1};
    float phases[3] = {};
    bool running[3] = {};
    bool reached[3] = {};
};

// Each grid's keys as its sequence defines them, "speed" then
// "direction", copied from the description: each grid is evaluated from its
// own keys, as three grids of different sequences are.
struct grid_keys {
    float keys[2][2] = {};
};

float grid_fraction(float x, const float (&keys)[2])
{
    const float t = (x - keys[0]) / (keys[1] - keys[0]);
    return t < 0 ? 0 : t > 1 ? 1 : t;
}

// "direction" loops over 360 degrees (-180..180): the value wrapped into
// that range, as the sequence player reads a looped parameter.
float wrapped_direction(float direction)
{
    constexpr float loop = 360, h = loop / 2;
    float f = (direction + h) / loop;
    if (f < 0 || f > 1) {
        f -= std::trunc(f);
        if (f < 0)
            f += 1;
        direction = f * loop - h;
    }
    return direction;
}

// Bilinear weights of each 2 x 2 grid over "speed" (0..5) and "direction"
// (-90..90).
void set_grid_weights(alone& peer, const grid_keys* grids, float speed, float direction)
{
    direction = wrapped_direction(direction);
    for (u32 g = 0; g < 3; ++g) {
        const float s = grid_fraction(speed, grids[g].keys[0]);
        const float d = grid_fraction(direction, grids[g].keys[1]);
        uskeleton::blend** corner = &peer.motions[g * 4];
        const float weights[4] = {(1 - s) * (1 - d), s * (1 - d), (1 - s) * d, s * d};
        for (u32 k = 0; k < 4; ++k)
            if (corner[k])
                corner[k]->weight = weights[k];
    }
}

// A motion's phase in its cycle: its time less its whole lengths, over
// its length.
float phase_in_cycle(const uskeleton::blend& m)
{
    return m.length > 0 ? (m.time - std::trunc(m.time / m.length) * m.length) / m.length : 0.0f;
}

// A grid's phase (that of its first motion, the next one's while that is
// 0) and its end flags (those of its last motion: it runs, it has reached
// its length).
void note_grid(alone& peer, u32 g)
{
    uskeleton::blend** corner = &peer.motions[g * 4];
    float phase = 0;
    bool running = false, reached = false;
    for (u32 k = 0; k < 4; ++k)
        if (corner[k]) {
            running = (corner[k]->flags & uskeleton::blend::flag_time_runs) != 0;
            reached = !running || corner[k]->time >= corner[k]->length;
            if (phase < 1e-7f)
                phase = phase_in_cycle(*corner[k]);
        }
    peer.phases[g] = phase;
    peer.running[g] = running;
    peer.reached[g] = reached;
}

// The synced peer: set_grid_weights at the blend's weight and amount, the
// grid's phase and end flags, and speeds that share one cycle.
void set_synced_grids(alone& peer, const grid_keys* grids, float speed, float direction, float seconds)
{
    direction = wrapped_direction(direction);
    for (u32 g = 0; g < 3; ++g) {
        const float s = grid_fraction(speed, grids[g].keys[0]);
        const float d = grid_fraction(direction, grids[g].keys[1]);
        uskeleton::blend** corner = &peer.motions[g * 4];
        peer.amounts[g] = std::fmin(1.0f, peer.amounts[g] + 5 * seconds);
        peer.faded_in[g] = peer.amounts[g] >= 1;
        const float w = uskeleton::smoothstep(peer.amounts[g]) * peer.weights[g];
        const float weights[4] = {(1 - s) * (1 - d), s * (1 - d), (1 - s) * d, s * d};
        note_grid(peer, g);
        float total_weight = 0, total_length = 0;
        for (u32 k = 0; k < 4; ++k)
            if (corner[k]) {
                corner[k]->weight = weights[k] * w;
                total_weight += weights[k];
                total_length += weights[k] * corner[k]->length;
            }
        if (total_weight == 0)
            continue;
        const float cycle = total_length / total_weight;
        for (u32 k = 0; k < 4; ++k)
            if (corner[k])
                corner[k]->speed = std::clamp(corner[k]->length / cycle, 0.001f, 4.0f);
    }
}

// A peer's direct player playing the 12 motions.
void play_alone(alone& peer, const gtl::intrusive_ptr<uskeleton::model_value>& model)
{
    peer.instance->model = model;
    peer.instance->construct();
    peer.instance->create_animated(nullptr);
    direct_player& peer_motions = *static_cast<direct_player*>(peer.instance->is_animated());
    for (u32 m = 0; m < motion_count; ++m)
        peer.motions[m] = peer_motions.i_play_motion(100 + m, 0, uskeleton::motion_id(m), 1000, 1000, 1, 1, 0, 0, {},
                                                nullptr, 1, 1, 0);
}

void sequence_update(benchmark::State& state)
{
    bench::engine_clock clock;
    const gtl::intrusive_ptr<uskeleton::model_value> model = bench_model();
    const gtl::intrusive_ptr<skeleton_sequence_value> value = model ? bench_sequences(model) : nullptr;
    if (!value) {
        state.SkipWithError("the bench model or sequences did not load");
        return;
    }
    std::vector<sequenced> players(player_count);
    std::vector<alone> peers(player_count);
    u32 index = 0;
    for (sequenced& p : players) {
        p.instance->model = model;
        p.instance->construct();
        p.instance->create_animated(nullptr);
        direct_player& motions = *static_cast<direct_player*>(p.instance->is_animated());
        p.player.reset(new skeleton_sequence(*p.instance, motions, value));
        p.player->construct();
        for (u32 s = 0; s < 3; ++s)
            p.player->blend_play(s, s, {}, 1.0f, -1.0f);
        play_alone(peers[index++], model);
    }
    // A set of its own, made after the others (whose layout stays), so
    // that it is as far from the cache as the plain peer's when it runs.
    std::vector<alone> synced_peers(player_count);
    for (alone& peer : synced_peers)
        play_alone(peer, model);
    grid_keys grids[3];
    for (u32 g = 0; g < 3; ++g)
        for (u32 j = 0; j < 2; ++j)
            for (u32 k = 0; k < 2; ++k)
                grids[g].keys[j][k] = value->sequences[g].params[j].keys[k];
    uskeleton::param_values values;
    (void)values.resize(2);
    bench::paired_times times, synced_times;
    u32 frame = 0;
    for (auto _ : state) {
        clock.advance(frame_ms);
        values[0] = uskeleton::variant::number(2.5f + 2.5f * std::sin(0.01f * float(frame)));
        values[1] = uskeleton::variant::number(80.0f * std::cos(0.013f * float(frame++)));
        const double ours = bench::thread_time([&] {
            for (sequenced& p : players)
                p.player->update_state(values);
        });
        const double peer = bench::thread_time([&] {
            for (alone& each : peers) {
                set_grid_weights(each, grids, values[0].fp32(), values[1].fp32());
                static_cast<direct_player*>(each.instance->is_animated())->i_update_tracks(float(frame_ms) / 1000.0f);
            }
        });
        times.add(ours, peer);
        const double synced = bench::thread_time([&] {
            for (alone& each : synced_peers) {
                set_synced_grids(each, grids, values[0].fp32(), values[1].fp32(), float(frame_ms) / 1000.0f);
                static_cast<direct_player*>(each.instance->is_animated())->i_update_tracks(float(frame_ms) / 1000.0f);
            }
        });
        synced_times.add(ours, synced);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["ratio_synced"] = synced_times.ratio();
    players.clear();
    peers.clear();
    synced_peers.clear();
}
BENCHMARK(sequence_update)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
