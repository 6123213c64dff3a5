// A frame of 64 hits through net_core::send_hit on the host: each is
// packed, checked against a log of 256 pending hits (its target, bones,
// friendliness, the newest id a player was sent) and merged into the
// pending hit of its initiator, target and bone, as a host's frame under
// fire does; against a plain loop writing the same 14-byte records into a
// vector. The counter "ratio" is the least thread time of 20 frames, work
// over peer, the aim 2 or less.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "network/event_world.h"
#include "network/net_console.h"
#include "network/net_core.h"
#include "physics/world/hit_info.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 hits_per_frame = 64;
constexpr u32 frames_per_sample = 20;
constexpr u32 pending_hits = 256;
constexpr u16 first_target = 1000;
constexpr u16 first_initiator = 2000;

class bench_host final : public net_core {
public:
    bench_host()
    {
        host = offline_host;
        local_slot = 0;
        session = 1;
        (void)players.resize(2);
    }
    ~bench_host() override { host = nullptr; }
};

// The record a hit carries, as the peer writes it.
struct wire_hit {
    u8 bytes[14];
};

void send_hits(benchmark::State& state)
{
    net_console::register_commands();
    engine.network_mode = 1;
    vfx::net::event_world world;
    for (u16 i = 0; i < pending_hits; ++i) {
        world.add(u16(first_target + i), {float(i), 0, 0});
        world.add(u16(first_initiator + i), {float(i), 0, 5});
    }
    bench_host host;
    std::vector<hit_info> hits(pending_hits);
    for (u32 i = 0; i < pending_hits; ++i) {
        hits[i].initiator = world.ref(u16(first_initiator + i));
        hits[i].power = 0.5f;
        hits[i].bone = 4;
        hits[i].type = hit_info::type_bullet;
        (void)host.send_hit(world.ref(u16(first_target + i)), hits[i], 0);
    }
    // Nobody was sent them yet: each new hit merges into its pending one.
    host.players[1].next_event = host.events[0].id;
    std::vector<wire_hit> plain;
    plain.reserve(hits_per_frame);
    bench::paired_times times;
    u32 frame = 0;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (u32 f = 0; f < frames_per_sample; ++f, ++frame)
                for (u32 i = 0; i < hits_per_frame; ++i) {
                    const u32 which = (frame * hits_per_frame + i) % pending_hits;
                    (void)host.send_hit(world.ref(u16(first_target + which)), hits[which], 0);
                }
        });
        const double peer = bench::thread_time([&] {
            for (u32 f = 0; f < frames_per_sample; ++f) {
                plain.clear();
                for (u32 i = 0; i < hits_per_frame; ++i) {
                    wire_hit record;
                    const u64 word = u64(first_initiator + i) | (u64(first_target + i) << 16);
                    const u32 power = 327 + i;
                    std::memcpy(record.bytes, "\x01\x20", 2);
                    std::memcpy(record.bytes + 2, &word, 8);
                    std::memcpy(record.bytes + 10, &power, 4);
                    plain.push_back(record);
                }
                benchmark::DoNotOptimize(plain.data());
            }
        });
        times.add(work, peer);
    }
    state.counters["queued"] = double(host.events.size());
    state.counters["ratio"] = times.ratio();
    engine.network_mode = 0;
}
BENCHMARK(send_hits)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
