// Locator accumulation.
//
// locator_accumulate: 10,000 locators, each of 2 to 8 base keys given in the
// frames of three references and one additive key, through
// scripted_control::accumulate_locator with the references' transforms
// (folded per reference, the additive key applied by the fifth-order
// rotation power, carried into model space, blended, stored), against a
// flat glm loop over the same keys presorted by reference: nlerp folds,
// the same power series, mat4 products, quat_cast and nlerp blends. Aim: a
// ratio of 1.3.
//
// "ratio" is our time over the peer's, both taken in the same iteration.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "animation/graph/as_locator_keys.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/cskeleton.h"
#include "bench_skeleton.h"
#include "core/math/quat_math.h"
#include "models/skeleton_writer.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr u32 locator_count = 10000;
constexpr u32 references = 3;

// The engine's call gets the base keys in this order, with their references interleaved; the peer
// reads a copy sorted by presorted().
struct locator_case {
    std::vector<as::locator_key> base;
    as::locator_key additive;
};

// The axis need not have unit length: the normalisation still gives a unit quaternion, but a
// longer axis turns further than `angle`. The axis must not be zero if a turn is wanted.
_quat turn_about(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return quat_normalised({x * s, y * s, z * s, std::cos(angle / 2)});
}

std::vector<locator_case> cases()
{
    std::vector<locator_case> out(locator_count);
    // The fixed seed gives the same sequence of numbers in each run. Dropping the low 8 bits
    // leaves 24, which a float holds exactly, so next() lies in [0, 1).
    u32 seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (u32 i = 0; i < locator_count; ++i) {
        locator_case& c = out[i];
        // Two to eight keys: i = 0 gives 2, i = 6 gives 8, i = 7 gives 2 again. The peer's entry
        // array relies on this maximum.
        const u32 keys = 2 + i % 7;
        for (u32 k = 0; k < keys; ++k) {
            as::locator_key key;
            key.key.rotation = turn_about(next(), next(), 1, next());
            key.key.position = {next(), next(), next(), 0};
            // The offset keeps weights at 0.1 or more, so the divisions by weights and their sums
            // have no zero divisor.
            key.weight = 0.1f + next();
            // Consecutive keys take consecutive references, so three or more keys touch all three.
            // With two keys one is left out: i = 14 uses 2 and 0, and its additive key, on
            // reference 1, finds no entry in the peer.
            key.reference = u16((i + k) % references);
            c.base.push_back(key);
        }
        c.additive.key.rotation = turn_about(1, 0, 0, 0.3f * next());
        c.additive.key.position = {0, 0.1f * next(), 0, 0};
        c.additive.weight = 0.5f;
        c.additive.reference = 1;
    }
    return out;
}

glm::quat glm_q(const _quat& q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}

glm::quat nlerp(const glm::quat& a, glm::quat b, float t)
{
    // q and -q are the same rotation; flipping b takes the shorter way and keeps the sum of two
    // unit quaternions away from zero.
    if (glm::dot(a, b) < 0)
        b = -b;
    return glm::normalize(a * (1 - t) + b * t);
}

// The peer's form of the keys: per locator, per reference (ascending) the
// keys heaviest first, then the additive key.
struct flat_key {
    glm::quat q;
    glm::vec3 t;
    float w;
    u16 reference;
};
struct flat_locator {
    std::vector<flat_key> keys;
    flat_key additive;
};

std::vector<flat_locator> presorted(const std::vector<locator_case>& all)
{
    std::vector<flat_locator> out;
    for (const locator_case& c : all) {
        flat_locator f;
        for (const as::locator_key& k : c.base)
            f.keys.push_back({glm_q(k.key.rotation), {k.key.position.x, k.key.position.y, k.key.position.z}, k.weight,
                              k.reference});
        // peer_locator merges a key only with the entry just before it, so keys of one reference
        // must be adjacent. Weight order matters too, since repeated nlerp depends on the order of
        // its inputs.
        std::stable_sort(f.keys.begin(), f.keys.end(), [](const flat_key& a, const flat_key& b) {
            return a.reference != b.reference ? a.reference < b.reference : a.w > b.w;
        });
        const as::locator_key& a = c.additive;
        f.additive = {glm_q(a.key.rotation), {a.key.position.x, a.key.position.y, a.key.position.z}, a.weight,
                      a.reference};
        out.push_back(f);
    }
    return out;
}

// q to the power r by the fifth-order series (as the engine applies
// additive keys).
glm::quat power(const glm::quat& q, float r)
{
    // o is the sine of the half angle. g expands sin(r * asin(o)) up to the fifth power of o; at r
    // = 1 the higher terms cancel and g is o again.
    const float o = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const float o3 = o * o * o, o5 = o3 * o * o, r3 = r * r * r, r5 = r3 * r * r;
    const float g = o * r + o3 * r / 6 + 3 * o5 * r / 40 - r3 * o5 / 12 + r5 * o5 / 120 - r3 * o3 / 6;
    // The small term avoids 0 / 0 for an identity rotation, where f becomes 0 and the result stays
    // the identity.
    const float f = g / (o + 1.1920929e-7f);
    const float s = std::sqrt(std::fabs(1 - g * g));
    return glm::quat(q.w < 0 ? -s : s, q.x * f, q.y * f, q.z * f);
}

glm::mat4 peer_locator(const flat_locator& f, const glm::mat4* frames)
{
    flat_key entries[8];
    u32 count = 0;
    for (const flat_key& k : f.keys) {
        if (count && entries[count - 1].reference == k.reference) {
            flat_key& e = entries[count - 1];
            const float sum = e.w + k.w;
            // A running weighted mean: weights 0.6 then 0.3 give t = 0.3 / 0.9, a third of the way
            // to the new key, and the entry goes on with weight 0.9.
            const float t = k.w / sum;
            e.q = nlerp(e.q, k.q, t);
            e.t = e.t + t * (k.t - e.t);
            e.w = sum;
        } else {
            entries[count++] = k;
        }
    }
    for (u32 i = 0; i < count; ++i)
        if (entries[i].reference == f.additive.reference) {
            // The additive key counts in proportion to the entry's folded weight, capped at its
            // full effect: 0.5 against 2.0 gives r = 0.25, against 0.4 gives 1.
            const float r = std::min(1.0f, f.additive.w / entries[i].w);
            entries[i].q = glm::normalize(power(f.additive.q, r) * entries[i].q);
            entries[i].t += r * f.additive.t;
            break;
        }
    glm::quat q(1, 0, 0, 0);
    glm::vec3 t(0);
    float sum = 0;
    for (u32 i = 0; i < count; ++i) {
        glm::mat4 local = glm::mat4_cast(entries[i].q);
        local[3] = glm::vec4(entries[i].t, 1);
        const glm::mat4 model = frames[entries[i].reference] * local;
        const glm::quat mq = glm::normalize(glm::quat_cast(glm::mat3(model)));
        const glm::vec3 mt = glm::vec3(model[3]);
        sum += entries[i].w;
        // The first entry is taken whole, so the identity that q starts with never enters the
        // blend.
        if (i == 0) {
            q = mq;
            t = mt;
            continue;
        }
        // sum already includes this entry: weights 0.9 then 0.6 give the second a share of 0.6 /
        // 1.5 = 0.4.
        const float share = entries[i].w / sum;
        q = nlerp(q, mq, share);
        t = t + share * (mt - t);
    }
    glm::mat4 out = glm::mat4_cast(q);
    out[3] = glm::vec4(t, 1);
    return out;
}

void locator_accumulate(benchmark::State& state)
{
    vfx::skeleton_file file;
    file.crc = 0x10CA;
    file.bones = vfx::bone_chain(references);
    file.locators = {{"loc", "b1", {0, 0, 0, 1}, {0.1f, 0, 0}, 0, 0}};
    const gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton = bench::skeleton_of(file, references);
    if (!skeleton) {
        state.SkipWithError("the bench skeleton did not load");
        return;
    }
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->name = "bench";
    model->skeleton = skeleton;
    cskeleton instance;
    instance.model = model;
    instance.construct();
    const uskeleton::locator_def& def = skeleton->locators[0];

    u_svector<_matrix, 128> frames;
    glm::mat4 glm_frames[references];
    for (u32 r = 0; r < references; ++r) {
        _matrix m = {};
        m.i = {1, 0, 0, 0};
        // The rows are orthonormal (0.8 squared plus 0.6 squared is 1), so the frames carry no
        // scale and the peer's quat_cast gets a pure rotation.
        m.j = {0, 0.8f, 0.6f, 0};
        m.k = {0, -0.6f, 0.8f, 0};
        m.c = {float(r), 1, 0, 1};
        (void)frames.push_back(m);
        // The same transform for column vectors: the rows become columns.
        glm_frames[r] = glm::mat4(glm::vec4(m.i.x, m.i.y, m.i.z, 0), glm::vec4(m.j.x, m.j.y, m.j.z, 0),
                                  glm::vec4(m.k.x, m.k.y, m.k.z, 0), glm::vec4(m.c.x, m.c.y, m.c.z, 1));
    }
    // Both key sets are built before the loop, so neither generating nor sorting them is timed.
    const std::vector<locator_case> all = cases();
    const std::vector<flat_locator> flat = presorted(all);
    std::vector<glm::mat4> peer_out(locator_count);

    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        const auto a = clock_type::now();
        for (const locator_case& c : all) {
            // Filling the two lists lies inside the timed span and counts towards our time.
            as::locator_key_list base;
            as::locator_key_list additive;
            for (const as::locator_key& k : c.base)
                (void)base.push_back(k);
            (void)additive.push_back(c.additive);
            scripted_control::accumulate_locator(instance, &frames, def, 0, base, additive);
            benchmark::DoNotOptimize(instance.locators()[0].transform);
        }
        const auto b = clock_type::now();
        for (u32 i = 0; i < locator_count; ++i)
            peer_out[i] = peer_locator(flat[i], glm_frames);
        benchmark::DoNotOptimize(peer_out.data());
        const auto c = clock_type::now();
        const double mine = std::chrono::duration<double>(b - a).count();
        ours += mine;
        peer += std::chrono::duration<double>(c - b).count();
        // Only our span is reported as the iteration's time; the peer's shows up in the ratio
        // alone. This needs UseManualTime at the registration.
        state.SetIterationTime(mine);
    }
    // A ratio of the times summed over all iterations, not of the least ones.
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.SetItemsProcessed(s64(state.iterations()) * locator_count);
}

} // namespace

BENCHMARK(locator_accumulate)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
