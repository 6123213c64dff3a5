// A playing motion's run-time record.
//
// motion_runtime: 10,000 records of a looped 30-frame motion with four
// time tags and a moving root, each advanced by as::motion_runtime_data::
// update (time, tag firing into an event set, fades) and its root movement
// taken by do_calculate_movement, in 16 ms steps; against a plain loop over
// a struct array doing the same time, tag and fade arithmetic and taking
// the relative root key with glm from the same root keys (linear between
// frames), in the same iteration. Aim: a ratio of 1.3.
//
// "ratio" is our time over the peer's, both taken in the same iteration.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animation/graph/motions/as_motion_runtime.h"
#include "animation/motion/motion.h"
#include "animation/motion/motion_data.h"
#include "models/motion_writer.h"
#include "cyclic_root_motion.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr u32 records = 10000;
constexpr u32 step_ms = 16;
constexpr u32 key_count = 61;
constexpr float tag_times[4] = {0.1f, 0.35f, 0.6f, 0.85f};

// The bench motion's root keys (cyclic_root_motion.h).
float root_angle(u32 k)
{
    return 0.01f * float(k);
}

float root_z(u32 k)
{
    return 0.05f * float(k);
}

// The cyclic root motion with four time tags.
vfx::motion_file striding_motion()
{
    vfx::motion_file file = cyclic_root_motion();
    file.tags = std::vector<vfx::motion_tag>{};
    for (const float t : tag_times)
        file.tags->push_back({t, "tag", 0});
    return file;
}

// The plain loop's record.
struct plain_record {
    float time, previous, fire_at, amount, speed;
    u32 next_tag;
    glm::quat reference_rotation;
    glm::vec3 reference_position;
    glm::quat moved_rotation;
    glm::vec3 moved_position;
};

struct plain_keys {
    glm::quat rotation[key_count];
    glm::vec3 position[key_count];
};

void sample(const plain_keys& keys, float time, glm::quat& rotation, glm::vec3& position)
{
    const float frame = time * 30.0f;
    const u32 k = std::min(u32(frame), key_count - 2);
    const float f = frame - float(k);
    rotation = glm::normalize(glm::mix(keys.rotation[k], keys.rotation[k + 1], f));
    position = glm::mix(keys.position[k], keys.position[k + 1], f);
}

u32 plain_step(std::vector<plain_record>& items, const plain_keys& keys, float dt, float length, float accrue)
{
    u32 fired = 0;
    for (plain_record& r : items) {
        r.previous = r.time;
        r.time += r.speed * dt;
        while (r.time >= r.fire_at) {
            ++fired;
            const u32 next = (r.next_tag + 1) % 4;
            const float gap = tag_times[next] - tag_times[r.next_tag];
            r.fire_at += gap < 0.0f ? gap + length : gap;
            r.next_tag = next;
        }
        r.amount = std::min(1.0f, r.amount + dt * accrue);
        // The root across the seam: the previous cycle's keys run on.
        const float local = r.time - std::floor(r.time / length) * length;
        const float before = r.previous - std::floor(r.time / length) * length;
        glm::quat rotation;
        glm::vec3 position;
        sample(keys, local, rotation, position);
        if (before < 0.0f) {
            glm::quat start;
            glm::vec3 at;
            sample(keys, before + length, start, at);
            r.reference_rotation = glm::inverse(start);
            r.reference_position = -at;
            sample(keys, local + length, rotation, position);
        }
        r.moved_rotation = rotation * r.reference_rotation;
        r.moved_position = glm::inverse(r.reference_rotation) * (position + r.reference_position);
        r.reference_rotation = glm::inverse(rotation);
        r.reference_position = -position;
        if (r.time > 4.0f * length) {
            const float shift = std::floor(r.time / length) * length;
            r.time -= shift;
            r.fire_at -= shift;
        }
    }
    return fired;
}

void motion_runtime(benchmark::State& state)
{
    const vfx::motion_file file = striding_motion();
    uskeleton::motion* m = load_bench_motion(file);
    if (!m) {
        state.SkipWithError("the bench motion did not load");
        return;
    }
    m->accrue = 5.0f;
    m->falloff = 5.0f;
    const float length = as::motion_runtime_data::length_of(*m);

    std::vector<as::motion_runtime_data> ours(records);
    std::vector<plain_record> plain(records);
    plain_keys keys;
    for (u32 k = 0; k < key_count; ++k) {
        keys.rotation[k] = glm::quat(std::cos(root_angle(k)), 0, std::sin(root_angle(k)), 0);
        keys.position[k] = glm::vec3(0, 0, root_z(k));
    }
    for (u32 i = 0; i < records; ++i) {
        as::motion_runtime_data::start_settings s;
        s.looped = true;
        s.speed = 0.8f + 0.4f * float(i % 7) / 7.0f;
        s.start_time = length * float(i % 13) / 13.0f;
        s.end_time = length;
        ours[i].start(*m, s, 0);
        const glm::quat identity(1, 0, 0, 0);
        plain[i] = {s.start_time, s.start_time, tag_times[0], 1e-7f, s.speed, 0, identity, glm::vec3(0),
                    identity, glm::vec3(0)};
    }

    as::arena_state arena;
    as::update_context context(arena);
    as::anim_event_set events;
    context.events = &events;
    u32 now = 0;
    double our_seconds = 0;
    double peer_seconds = 0;
    for (auto _ : state) {
        now += step_ms;
        events.clear();
        const auto start = clock_type::now();
        float moved = 0;
        for (as::motion_runtime_data& r : ours) {
            (void)r.update(now - step_ms, now, context, nullptr);
            uskeleton::motion_key key;
            bool absolute = false;
            (void)as::motion_runtime_data::do_calculate_movement(r, key, absolute);
            moved += key.position.z;
        }
        benchmark::DoNotOptimize(moved);
        const auto middle = clock_type::now();
        benchmark::DoNotOptimize(plain_step(plain, keys, float(step_ms) / 1000.0f, length, 5.0f));
        const auto end = clock_type::now();
        const double mine = std::chrono::duration<double>(middle - start).count();
        our_seconds += mine;
        peer_seconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(mine);
    }
    state.counters["ratio"] = our_seconds / peer_seconds;
    state.counters["events"] = double(events.size());
    state.SetItemsProcessed(s64(state.iterations()) * records);
    uskeleton::motion::destroy(m);
}

BENCHMARK(motion_runtime)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
