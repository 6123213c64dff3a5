// The host's snapshots of one output step for 8 clients over 200 relevant
// entities: for each client the selection (distance and facing weights,
// sorted), the snapshot head with its player record, entity records until
// 128 bytes, and the priority reset of what went; against a plain loop
// that writes the same head and the same number of 16-byte entity records
// for each client into a buffer. The counter "ratio" is the least thread
// time of 20 steps, work over peer, the aim 1.5 or less.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/fs/storage.h"
#include "network/event_world.h"
#include "network/net_core.h"
#include "thread_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 clients = 8;
constexpr u32 entities = 200;
constexpr u32 steps_per_sample = 20;
constexpr u16 first_entity = 1000;

class replication_host final : public net_core {
public:
    replication_host()
    {
        host = offline_host;
        local_slot = 0;
        session = 1;
        (void)players.resize(clients + 1);
    }
    ~replication_host() override { host = nullptr; }
};

void host_snapshots(benchmark::State& state)
{
    engine.network_mode = 1;
    vfx::net::event_world world;
    replication_host host;
    for (u32 slot = 0; slot <= clients; ++slot) {
        host.players[slot].origin = {float(slot) * 3, 0, 0};
        host.players[slot].entity_id = u16(first_entity + slot);
    }
    for (u16 i = 0; i < entities; ++i) {
        const u16 id = u16(first_entity + i);
        world.add(id, {float(i % 20), 0, float(i / 20)});
        host.relevant_register(world.ref(id));
    }
    host.prepare_output();
    u32 records = 0;
    std::vector<u8> plain;
    plain.reserve(256);
    bench::paired_times times;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            for (u32 step = 0; step < steps_per_sample; ++step)
                for (u32 slot = 1; slot <= clients; ++slot) {
                    const gtl::intrusive_ptr<vfs::istorage> payload = host.host_snapshot(slot);
                    records = u32(payload->size() - 25) / 16;
                    benchmark::DoNotOptimize(payload->begin());
                }
        });
        const double peer = bench::thread_time([&] {
            for (u32 step = 0; step < steps_per_sample; ++step)
                for (u32 slot = 1; slot <= clients; ++slot) {
                    plain.clear();
                    const float origin[3] = {float(slot) * 3, 0, 0};
                    plain.insert(plain.end(), reinterpret_cast<const u8*>(origin),
                                 reinterpret_cast<const u8*>(origin) + 12);
                    plain.insert(plain.end(), 13, u8(slot));
                    for (u32 r = 0; r < records; ++r) {
                        u8 record[16] = {u8(first_entity + r), u8((first_entity + r) >> 8), 0, 12};
                        const float at[3] = {float(r % 20) - origin[0], 0, float(r / 20)};
                        std::memcpy(record + 4, at, 12);
                        plain.insert(plain.end(), record, record + 16);
                    }
                    benchmark::DoNotOptimize(plain.data());
                }
        });
        times.add(work, peer);
    }
    state.counters["records"] = double(records);
    state.counters["ratio"] = times.ratio();
    engine.network_mode = 0;
}
BENCHMARK(host_snapshots)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
