// The sharing step of a 32-member squad over full lists (32 records in each
// of the six lists, every record perceived by one member) against a plain
// loop joining the same masks over the same records: ours withdraws the
// last step's shares and chains the members (1 m apart: one chain, no
// sound path asked), then spreads each record under its list's lock, the
// threats through the squad's uber rule; the peer does the same mask
// operations over bare arrays with no lock and the rule inline. Each
// iteration times both in the thread's processor time; the counter
// "ratio" is ours over the peer's least times (aim: 2).
//
// Then the danger penalty of 200 cover points against 16 danger locations
// (points 4 m wide, some fading, half of them concerning the asking
// member), asked for a move from one place: ours takes the location
// list's lock and asks each location its position; the peer runs the same
// distance, fade and heading tests over a bare array (aim: 1.5).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/memory/object_manager.h"
#include "ai/squads/agent_location.h"
#include "ai/squads/agent_memory.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;

constexpr u32 members = 32, records = 32;

template <class T>
void fill(memory_space::objects<T>& list, u32 now)
{
    for (u32 i = 0; i < records; ++i) {
        T& r = list.records[i];
        r.owner_mask = r.squad_mask = 1u << (i % members);
        r.first_time = r.level_time = now - 1000;
        r.valid_time = now + 100000;
    }
}

// The peer's record: the same masks, bare.
struct plain_record {
    u32 owner = 0, squad = 0, masks[4] = {0, 0, 0, 0};
    u32 first = 0;
};

// The squad knows no uber threats: the uber pass (uber) shares none.
bool plain_uber(const plain_record&)
{
    return false;
}

void plain_share(std::vector<plain_record>& list, u32 group, u32 time, u32 sense_masks, int threats, bool uber)
{
    for (plain_record& r : list) {
        if ((r.owner & group) == 0 || r.first > time || (threats && plain_uber(r) != uber))
            continue;
        r.squad |= group;
        for (u32 m = 0; m < sense_masks; ++m)
            if (group & r.owner & r.masks[m])
                r.masks[m] |= group;
    }
}

void plain_reset(std::vector<plain_record>& list, u32 sense_masks)
{
    for (plain_record& r : list) {
        r.squad &= r.owner;
        for (u32 m = 0; m < sense_masks; ++m)
            r.masks[m] &= r.owner;
    }
}

float never(const agent_manager_memory::share_member&, const agent_manager_memory::share_member&, float max)
{
    return max;
}

void BM_squad_share(benchmark::State& state)
{
    const u32 now = 100000;
    plain_squad_memory pool;
    fill(pool.visible_objects, now);
    fill(pool.sound_objects, now);
    fill(pool.hit_objects, now);
    fill(pool.visible_threats, now);
    fill(pool.sound_threats, now);
    fill(pool.hit_threats, now);
    // Visible lists carry three sense masks, sound lists four, hit lists none.
    const u32 senses[6] = {3, 4, 0, 3, 4, 0};
    std::vector<plain_record> plain[6];
    for (u32 l = 0; l < 6; ++l) {
        plain[l].resize(records);
        for (u32 i = 0; i < records; ++i) {
            plain[l][i].owner = plain[l][i].squad = 1u << (i % members);
            plain[l][i].first = now - 1000;
        }
    }
    agent_manager_memory::share_member chain[members];
    const agent_manager_memory::share_ranges ranges{30, 30, 30};
    bench::paired_times times;
    for (auto _ : state) {
        for (u32 i = 0; i < members; ++i) {
            chain[i] = {};
            chain[i].bit = 1u << i;
            chain[i].position = {float(i) * 0.5f, 0, 0};
        }
        const double ours = thread_time([&] {
            pool.reset_squad_flags();
            pool.share_among(chain, members, ranges, &never, now);
        });
        const double peer = thread_time([&] {
            u32 group = 0;
            for (u32 i = 0; i < members; ++i)
                group |= 1u << i;
            for (u32 l = 0; l < 6; ++l)
                plain_reset(plain[l], senses[l]);
            for (u32 l = 0; l < 3; ++l)
                plain_share(plain[l], group, now, senses[l], 0, false);
            for (bool uber : {true, false})
                for (u32 l = 3; l < 6; ++l)
                    plain_share(plain[l], group, now, senses[l], 1, uber);
        });
        benchmark::DoNotOptimize(plain[0].data());
        times.add(ours, peer);
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["shared"] = double(pool.visible_objects.records[0].squad_mask == 0xFFFFFFFF);
}

// The peer's danger: the same fields, bare.
struct plain_danger {
    _vec3<float> at;
    u32 time, duration;
    float radius, weight;
    u32 mask, fade;
};

float plain_heading(float x, float z)
{
    constexpr float pi = 3.14159265f, turn = 6.2831853f;
    float yaw = x == 0 && z == 0 ? 0.0f : std::atan2(x, z);
    yaw = float(u16(s32(yaw * 10430.378f))) * 9.58738e-5f;
    while (yaw > pi)
        yaw -= turn;
    while (yaw <= -pi)
        yaw += turn;
    return yaw;
}

float plain_penalty(const std::vector<plain_danger>& dangers, const _vec3<float>& to, const _vec3<float>& from,
                    u32 mask, u32 now)
{
    constexpr float pi = 3.14159265f, turn = 6.2831853f;
    float sum = 0;
    for (const plain_danger& d : dangers) {
        if (!(d.mask & mask) || std::fabs(d.weight) < 1e-7f || u64(now) > u64(d.time) + d.duration)
            continue;
        const float dx = d.at.x - to.x, dy = d.at.y - to.y, dz = d.at.z - to.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 >= d.radius * d.radius)
            continue;
        const float dist = std::sqrt(d2);
        float fade = d.fade ? float(now - d.time) / float(d.duration) : 0;
        fade = fade < 0 ? 0 : (fade > 1 ? 1 : fade);
        float bonus = 0;
        const float mx = to.x - from.x, my = to.y - from.y, mz = to.z - from.z;
        if (mx * mx + my * my + mz * mz > 0.1f && dist > 1) {
            float diff = plain_heading(mx, mz) - plain_heading(d.at.x - from.x, d.at.z - from.z);
            while (diff > pi)
                diff -= turn;
            while (diff <= -pi)
                diff += turn;
            if (std::fabs(diff) < 1.5707964f)
                bonus = 10 * d.weight;
        }
        sum += d.weight * ((d.radius - dist) / d.radius) * (1 - fade) + bonus;
    }
    return sum;
}

void BM_danger_penalty(benchmark::State& state)
{
    constexpr u32 covers = 200, dangers = 16;
    // Both ask at the engine's time, 1 s into the locations' 10 s.
    const u32 now = memory_now(), start = now - 1000;
    agent_manager_location places;
    std::vector<plain_danger> plain;
    for (u32 i = 0; i < dangers; ++i) {
        const _vec3<float> at = {float(i % 4) * 6, 0, float(i / 4) * 6};
        const u32 mask = i % 2 ? 1u : 2u, fade = i % 3 == 0;
        places.add(gtl::intrusive_ptr<danger_location>(new danger_point_location(start, 10000, 4, 50, mask, fade, at)));
        plain.push_back({at, start, 10000, 4, 50, mask, fade});
    }
    std::vector<_vector> points(covers);
    for (u32 i = 0; i < covers; ++i)
        points[i] = {float(i % 20) * 1.1f, 0, float(i / 20) * 2.2f, 1};
    const _vector from = {9, 0, 9, 1};
    const _vec3<float> from3 = {9, 0, 9};
    bench::paired_times times;
    float ours_sum = 0, peer_sum = 0;
    for (auto _ : state) {
        const double ours = thread_time([&] {
            ours_sum = 0;
            for (const _vector& p : points)
                ours_sum += places.penalty(p, from, 1);
        });
        const double peer = thread_time([&] {
            peer_sum = 0;
            for (const _vector& p : points)
                peer_sum += plain_penalty(plain, {p.x, p.y, p.z}, from3, 1, now);
        });
        benchmark::DoNotOptimize(ours_sum);
        benchmark::DoNotOptimize(peer_sum);
        times.add(ours, peer);
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["same"] = double(std::fabs(ours_sum - peer_sum) < 1e-2f * (1 + std::fabs(peer_sum)));
}

} // namespace

BENCHMARK(BM_squad_share)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_danger_penalty)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

BENCHMARK_MAIN();
