// The player's input paths against plain loops doing the same work.
//
// player_keys: 100,000 recorded presses and releases of the six movement
// actions replayed through netinput_dispatch into a player (every gate of
// the press and release on the way: the loading screen, the HUD, the
// level's connection point, the devices, the random controls), against a
// plain switch on the action id setting and clearing the same command bits
// over the same records. Aim: at most 3 times the switch.
//
// player_look: mouse_inert_update of 64 players (no camera set: the
// inertia blend, the factor ramp, the smoothed time, the lock test and the
// angles) against the same arithmetic in a flat loop. Aim: at most 1.5
// times the loop.
//
// "ratio" is our least time over the peer's, taken alternately in one run
// (thread_clock.h).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "objects/base/cplayer.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

class bench_player final : public cplayer {
public:
    bench_player() { health = 1; }
};

constexpr u32 record_count = 100000;
constexpr u32 player_count = 64;

std::vector<cnet_input::input_record> recorded_keys()
{
    constexpr u32 actions[6] = {1, 2, 3, 4, 11, 12};
    std::vector<cnet_input::input_record> out;
    out.reserve(record_count);
    for (u32 i = 0; i < record_count; ++i) {
        const u32 action = actions[(i / 2) % 6];
        out.push_back({action, 17, 0, 0, i % 2 == 0 ? u32(cnet_input::kind_press) : u32(cnet_input::kind_release)});
    }
    return out;
}

u32 peer_switch(const std::vector<cnet_input::input_record>& records)
{
    u32 word = 0;
    for (const cnet_input::input_record& r : records) {
        u32 bit = 0;
        switch (r.action) {
        case 1: bit = 0x1; break;
        case 2: bit = 0x2; break;
        case 3: bit = 0x4; break;
        case 4: bit = 0x8; break;
        case 11: bit = 0x40; break;
        case 12: bit = 0x10; break;
        default: break;
        }
        word = r.kind == cnet_input::kind_press ? word | bit : word & ~bit;
        benchmark::DoNotOptimize(word);
    }
    return word;
}

void player_keys_ratio(benchmark::State& state)
{
    engine.timing().initialize();
    const std::vector<cnet_input::input_record> records = recorded_keys();
    bench_player player;
    bench::paired_times times;
    for (auto _ : state) {
        // Staging is set-up, not replay: stage, then time the dispatch.
        for (u32 start = 0; start < records.size(); start += cnet_input::max_staged) {
            const u32 end = std::min<u32>(u32(records.size()), start + cnet_input::max_staged);
            for (u32 i = start; i < end; ++i)
                player.netinput_stage(records[i]);
            player.netinput_export(0);
        }
        const double ours = bench::thread_time([&] {
            player.netinput_dispatch(0);
            benchmark::DoNotOptimize(player.state_target);
        });
        const double peer = bench::thread_time([&] { benchmark::DoNotOptimize(peer_switch(records)); });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
}

struct peer_look {
    float smooth = 0.05f, inert = 0.5f, target = 0.9f, blend = 2, factor = 0, pitch = 0, yaw = 0, move_x = 0,
          move_y = 0, body_yaw = 0;
    bool alive = true;
};

void peer_update(peer_look& p, float dt)
{
    if (std::fabs(dt) < 1e-7f || !p.alive)
        return;
    p.smooth = 0.1f * dt + 0.9f * p.smooth;
    if (p.blend >= 1e-7f) {
        const float gap = p.target - p.inert;
        if (std::fabs(gap) < 0.001f || p.blend * dt >= 1) {
            p.inert = p.target;
        } else {
            const float step = p.blend * gap * dt;
            p.inert = std::fabs(step) < 1e-7f ? p.target : p.inert + step;
        }
    }
    if (p.factor < 1)
        p.factor = std::clamp(p.factor + 0.5f * p.smooth, 0.0f, 1.0f);
    p.body_yaw = p.yaw;
}

void player_look_ratio(benchmark::State& state)
{
    engine.timing().initialize();
    std::vector<std::unique_ptr<bench_player>> players;
    std::vector<peer_look> peers(player_count);
    for (u32 i = 0; i < player_count; ++i) {
        players.push_back(std::make_unique<bench_player>());
        players.back()->mouse_inert_blend = 2;
        players.back()->mouse_inert_tgt = 0.9f;
    }
    bench::paired_times times;
    for (auto _ : state) {
        for (u32 i = 0; i < player_count; ++i) {
            players[i]->mouse_inert = 0.5f, players[i]->mouse_inertion_factor = 0;
            peers[i].inert = 0.5f, peers[i].factor = 0;
        }
        const double ours = bench::thread_time([&] {
            for (int frame = 0; frame < 100; ++frame)
                for (const auto& p : players)
                    p->mouse_inert_update(0.016f);
            benchmark::DoNotOptimize(players.front()->mouse_inert);
        });
        const double peer = bench::thread_time([&] {
            for (int frame = 0; frame < 100; ++frame)
                for (peer_look& p : peers)
                    peer_update(p, 0.016f);
            benchmark::DoNotOptimize(peers.front().inert);
        });
        times.add(ours, peer);
    }
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(player_keys_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK(player_look_ratio)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
