// The host's snapshots of one output step for 8 clients over 200 relevant
// entities: for each client the selection (distance and facing weights
// accumulated, sorted), the snapshot head with its player record, entity
// records until 128 bytes, and the priority reset of what went; against a
// plain loop doing the same: it reads the same world's positions, weighs
// every entity into a flat table of priorities, sorts, writes the same head
// and 16-byte records until 128 bytes and resets what it wrote. The
// counter "ratio" is the least thread time of 20 steps, work over peer,
// the aim 1.5 or less.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

struct weighed {
    float priority;
    u16 index;
    _vec3<float> at;
};

// The peer's snapshot for a client at (3 * slot, 0, 0) looking along +z.
void plain_snapshot(const vfx::net::event_world& world, u32 slot, std::vector<float>& priorities,
                    std::vector<weighed>& order, std::vector<u8>& out)
{
    constexpr u32 budget = 128;
    const _vec3<float> origin{float(slot) * 3, 0, 0};
    order.clear();
    for (u16 i = 0; i < entities; ++i) {
        const gtl::weak_ptr<uobject> object = world.ref(u16(first_entity + i));
        _vec3<float> at;
        if (!world.alive(object) || !world.position(object, at))
            continue;
        const _vec3<float> d{at.x - origin.x, at.y - origin.y, at.z - origin.z};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float facing = distance > 0.0f ? std::clamp(d.z / distance, 0.0f, 1.0f) : 0.0f;
        priorities[i] += std::sqrt(1.0f / (distance + 1.0f)) * (0.5f + 0.5f * facing);
        order.push_back({priorities[i], i, d});
    }
    std::sort(order.begin(), order.end(), [](const weighed& a, const weighed& b) { return a.priority > b.priority; });
    out.clear();
    out.insert(out.end(), reinterpret_cast<const u8*>(&origin), reinterpret_cast<const u8*>(&origin) + 12);
    out.insert(out.end(), 13, u8(slot));
    for (const weighed& w : order) {
        if (out.size() + 16 > budget)
            break;
        const u16 id = u16(first_entity + w.index);
        u8 record[16] = {u8(id), u8(id >> 8), 0, 12};
        std::memcpy(record + 4, &w.at, 12);
        out.insert(out.end(), record, record + 16);
        priorities[w.index] = 0;
    }
    benchmark::DoNotOptimize(out.data());
}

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
    std::vector<std::vector<float>> plain_priorities(clients + 1, std::vector<float>(entities, 0.0f));
    std::vector<weighed> order;
    order.reserve(entities);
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
                for (u32 slot = 1; slot <= clients; ++slot)
                    plain_snapshot(world, slot, plain_priorities[slot], order, plain);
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
