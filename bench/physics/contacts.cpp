// Contact processing: 20,000 recorded contacts of 200 bodies against 200
// touched objects (8 materials) through process_contacts, against a raw
// baseline over the same records: std::sort by target and material, then
// one merge loop that sums each run and hands it to the same callback. The
// counter "vs_sort_merge" is our time / the baseline's, the least of each
// over the iterations (aim: 1.25 or below).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/fs/compression.h"
#include "objects/base/uobject.h"
#include "physics/world/nx_world.h"

namespace {

// Spread over 200 targets and 8 materials, that is 1,600 possible groups, about 12 records in
// each.
constexpr u32 record_count = 20000;
constexpr u32 body_count = 200;
constexpr u32 material_count = 8;

u64 s_calls = 0;

// Both sides end in this callback. It does next to nothing, so the times are those of the grouping
// and summing.
void count_call(float, u16, u16, const _vector&, const _vector&)
{
    ++s_calls;
}

struct raw_record {
    const void* target;
    u16 material;
    _vec3<float> point;
    u16 normal;
    float speed;
};

// Needs at least body_count bodies, since the indices below run up to 199. The seed is fixed, so
// every run of the program draws the same sequence.
std::vector<contact_desc> make_records(const std::vector<gtl::intrusive_ptr<uobject>>& bodies)
{
    std::vector<contact_desc> records;
    const u16 up = compression::compress::normal({0, 1, 0});
    u32 seed = 12345;
    for (u32 i = 0; i < record_count; ++i) {
        // The product wraps in 32 bits, as unsigned arithmetic does. The low bits of such a
        // generator repeat quickly, so the picks below take the bits from 8, 16 and 24 upwards.
        seed = seed * 1664525u + 1013904223u;
        contact_desc record;
        record.hit.initiator = bodies[(seed >> 8) % body_count].get();
        record.target = bodies[(seed >> 16) % body_count].get();
        record.hit.point = {float(i % 17), 0, float(i % 5)};
        record.hit.second_direction = up;
        record.speed = 1;
        record.material0 = 1;
        // Only this material varies, from 0 to 7; material0 stays 1, which is the constant
        // raw_round passes to the callback.
        record.material1 = u16((seed >> 24) % material_count);
        records.push_back(record);
    }
    return records;
}

double raw_round(const std::vector<contact_desc>& records)
{
    // The clock starts before the records are copied, so the baseline pays for its allocation and
    // copying as well as for the sort.
    const auto start = std::chrono::steady_clock::now();
    std::vector<raw_record> raw;
    raw.reserve(records.size());
    for (const contact_desc& r : records)
        raw.push_back({r.target.shared_part(), r.material1, r.hit.point, r.hit.second_direction, r.speed});
    // Brings records of one target and material next to each other, which the merge loop relies
    // on. Order within a run is left open, as the loop only sums.
    std::sort(raw.begin(), raw.end(), [](const raw_record& a, const raw_record& b) {
        return a.target != b.target ? a.target < b.target : a.material < b.material;
    });
    for (size_t i = 0; i < raw.size();) {
        size_t j = i;
        _vec3<float> normal{0, 0, 0}, point{0, 0, 0};
        float speed = 0;
        // j starts at i, so a run holds at least one record and the division below never meets
        // zero.
        for (; j < raw.size() && raw[j].target == raw[i].target && raw[j].material == raw[i].material; ++j) {
            const _vec3<float> n = compression::decompress::normal(raw[j].normal);
            normal = {normal.x + n.x, normal.y + n.y, normal.z + n.z};
            point = {point.x + raw[j].point.x, point.y + raw[j].point.y, point.z + raw[j].point.z};
            speed += raw[j].speed;
        }
        // Only the point is averaged; speed and normal are passed as sums. A run of 4 gives k =
        // 0.25, a speed of 4 and an up normal about 4 long.
        const float k = 1.0f / float(j - i);
        count_call(speed, raw[i].material, 1, _vector{point.x * k, point.y * k, point.z * k, 1},
                   _vector{normal.x, normal.y, normal.z, 0});
        i = j;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void process_contacts_vs_sort_merge(benchmark::State& state)
{
    physics_world_create();
    cnxph_world* world = physics_world();
    physics_world_load_cur_scene();
    world->set_static_callback(count_call);
    std::vector<gtl::intrusive_ptr<uobject>> bodies;
    for (u32 i = 0; i < body_count; ++i)
        bodies.emplace_back(new uobject);
    const std::vector<contact_desc> records = make_records(bodies);
    // Far above any real round in seconds, so the first iteration replaces both.
    double best_ours = 1e9, best_raw = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from an empty queue and the same records, and the refill stays
        // outside both clocks.
        world->clear_contacts();
        for (const contact_desc& record : records) {
            // push_contact is given an rvalue, so it gets a copy; records must stay whole for
            // raw_round and the next iteration.
            contact_desc copy = record;
            world->push_contact(std::move(copy));
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        world->process_contacts();
        best_ours = std::min(best_ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        // Runs while the framework's timing is paused, so the reported time is for
        // process_contacts and the baseline shows only in the counter.
        best_raw = std::min(best_raw, raw_round(records));
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(s_calls);
    state.counters["vs_sort_merge"] = best_ours / best_raw;
    bodies.clear();
    physics_world_cleanup(true);
    physics_world_destroy();
}

} // namespace

BENCHMARK(process_contacts_vs_sort_merge)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK_MAIN();
