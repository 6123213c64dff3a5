// Motion decoding and loading.
//
// motion_decode: every knot of the packed-quaternion (encoding 5) and
// 16-bit vector (encoding 4) curves of 500 motions decoded by the curve's
// own extraction (s3_decompress_v four knots at a time, and
// curve_data_v3u16::extract_values), against a plain scalar loop of the same
// formulas one knot at a time, both in the same iteration. Aim: a ratio of
// 0.5.
//
// motion_evaluate: a million three-component samples (curve::evaluate_at3)
// spread over the 16-bit vector and packed-quaternion curves of the 500
// motions, at times across each curve, against a plain scalar loop of the
// same formulas (knot search, four-knot window padded at the ends, the
// degree-2 weights) one sample at a time. Aim: a ratio of 0.8.
//
// motion_cyclic_root: a million cyclic root samples
// (as::bone_motion_blend_movement, cyclic form) of a cyclic motion whose
// root rotation and position are float curves keyed every frame over two
// cycles, at times across and past the seam, against a plain scalar loop
// of the same formulas (frames, seam test, the two curves' degree-2
// splines with the rotation's hemisphere walk, the blend across the seam).
// Aim: a ratio of 1.0.
//
// motion_create: motion::create of 2,000 in-memory motion files (chunks
// read, the block copied, converted and checked) against a memcpy of the
// same bytes. Aim: a ratio of 4.
//
// "ratio" is our time over the peer's, both taken in the same iteration.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "animation/graph/as_blender_math.h"
#include "animation/motion/motion.h"
#include "animation/motion/motion_data.h"
#include "models/motion_writer.h"
#include "cyclic_root_motion.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr u32 decoded_motions = 500;
constexpr u32 created_motions = 2000;
constexpr u32 knots = 31;

// Six bones, each with a packed rotation and a 16-bit position of `knots`
// keys; the values vary with `seed`.
vfx::motion_file bench_motion(u32 seed)
{
    vfx::motion_file file;
    file.frames = knots;
    file.track_mask[0] = 0x3F;
    for (u32 bone = 0; bone < 6; ++bone) {
        vfx::motion_curve rotation;
        rotation.encoding = uskeleton::curve_quat48;
        rotation.components = 4;
        rotation.rotation = true;
        vfx::motion_curve position;
        position.encoding = uskeleton::curve_v3u16;
        for (u32 k = 0; k < knots; ++k) {
            const float angle = 0.01f * float(seed + bone * 7 + k);
            rotation.times.push_back(float(k) / 30);
            rotation.values.insert(rotation.values.end(), {std::sin(angle), 0.3f, 0, std::cos(angle)});
            position.times.push_back(float(k) / 30);
            position.values.insert(position.values.end(), {angle, 1 + angle, -angle});
        }
        vfx::motion_curve scale;
        scale.encoding = uskeleton::curve_identity;
        file.curves.insert(file.curves.end(), {rotation, position, scale});
    }
    return file;
}

const std::vector<vfx::bytes>& files()
{
    static const std::vector<vfx::bytes> all = [] {
        std::vector<vfx::bytes> out;
        for (u32 i = 0; i < created_motions; ++i)
            out.push_back(vfx::motion_file_bytes(bench_motion(i)));
        return out;
    }();
    return all;
}

struct loaded_motions {
    std::vector<uskeleton::motion*> motions;
    std::vector<const u8*> curves;  // encodings 4 and 5

    loaded_motions()
    {
        for (u32 i = 0; i < decoded_motions; ++i) {
            vfs::reader_base in(files()[i].data(), s32(files()[i].size()));
            uskeleton::motion* m = uskeleton::motion::create(in, "bench", nullptr, false);
            motions.push_back(m);
            for (u32 c = 0; c < 18; ++c) {
                u32 offset;
                memcpy(&offset, m->data + uskeleton::motion_header_size + 4 * c, 4);
                const u32 encoding = uskeleton::curve_data::encoding(*reinterpret_cast<const u32*>(m->data + offset));
                if (encoding == uskeleton::curve_quat48 || encoding == uskeleton::curve_v3u16)
                    curves.push_back(m->data + offset);
            }
        }
    }
    ~loaded_motions()
    {
        for (uskeleton::motion*& m : motions)
            uskeleton::motion::destroy(m);
    }
};

const loaded_motions& decoded()
{
    static const loaded_motions all;
    return all;
}

float ours(const std::vector<const u8*>& curves, float* times, float* values)
{
    float sum = 0;
    for (const u8* data : curves) {
        const uskeleton::curve curve(data);
        curve.extract_values(0, curve.knots(), times, values);
        sum += values[4] + times[1];
    }
    return sum;
}

// The same formulas, one knot and one component at a time.
float plain(const std::vector<const u8*>& curves, float* times, float* values)
{
    const float unit = std::bit_cast<float>(0x37B507C7u);
    float sum = 0;
    for (const u8* data : curves) {
        u32 header;
        memcpy(&header, data, 4);
        const u32 n = header & 0xFFFF;
        float scale;
        memcpy(&scale, data + 4, 4);
        const bool packed = uskeleton::curve_data::encoding(header) == uskeleton::curve_quat48;
        const u8* ticks = data + (packed ? 8 : 32);
        const u8* words = ticks + 2 * n;
        for (u32 k = 0; k < n; ++k) {
            u16 tick;
            memcpy(&tick, ticks + 2 * k, 2);
            times[k] = float(tick) / scale;
            u16 w[3];
            memcpy(w, words + 6 * k, 6);
            if (packed) {
                const float a[3] = {float(s16(w[0])) * unit, float(s16(w[1])) * unit, float(s16(w[2])) * unit};
                const u32 omitted = (w[0] & 1u) << 1 | (w[1] & 1u);
                const float r = 1 - a[0] * a[0] - a[1] * a[1] - a[2] * a[2];
                const float v = (r > 0 ? std::sqrt(r) : 0.0f) * ((w[2] & 1u) ? -1.0f : 1.0f);
                for (u32 slot = 0, next = 0; slot < 4; ++slot)
                    values[4 * k + slot] = slot == omitted ? v : a[next++];
            } else {
                float s[3];
                float b[3];
                memcpy(s, data + 8, 12);
                memcpy(b, data + 20, 12);
                for (u32 c = 0; c < 3; ++c)
                    values[3 * k + c] = float(w[c]) * s[c] + b[c];
            }
        }
        sum += values[4] + times[1];
    }
    return sum;
}

// Runs ours() and peer() once each per iteration; the reported time is
// ours, the ratio ours over the peer's.
template <class Ours, class Peer>
void timed_against(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    double our_seconds = 0;
    double peer_seconds = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        ours();
        const auto middle = clock_type::now();
        peer();
        const auto end = clock_type::now();
        const double mine = std::chrono::duration<double>(middle - start).count();
        our_seconds += mine;
        peer_seconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(mine);
    }
    state.counters["ratio"] = our_seconds / peer_seconds;
}

void motion_decode(benchmark::State& state)
{
    const auto& curves = decoded().curves;
    std::vector<float> times(knots + 4);
    std::vector<float> values(4 * (knots + 4));
    timed_against(
        state, [&] { benchmark::DoNotOptimize(ours(curves, times.data(), values.data())); },
        [&] { benchmark::DoNotOptimize(plain(curves, times.data(), values.data())); });
    state.SetItemsProcessed(s64(state.iterations()) * s64(curves.size()) * knots);
}

constexpr u32 evaluated_samples = 1000000;

float ratio01(float a, float b)
{
    if (!(b > 0) || !(a > 0))
        return 0.0f;
    return a < b ? a / b : 1.0f;
}

// Key k of an encoding 4 or 5 curve, three components.
void plain_key(const u8* data, u32 header, u32 k, float* out)
{
    const u32 n = header & 0xFFFF;
    const bool packed = uskeleton::curve_data::encoding(header) == uskeleton::curve_quat48;
    const u8* words = data + (packed ? 8 : 32) + 2 * n + 6 * k;
    u16 w[3];
    memcpy(w, words, 6);
    if (!packed) {
        float s[3];
        float b[3];
        memcpy(s, data + 8, 12);
        memcpy(b, data + 20, 12);
        for (u32 c = 0; c < 3; ++c)
            out[c] = float(w[c]) * s[c] + b[c];
        return;
    }
    const float unit = std::bit_cast<float>(0x37B507C7u);
    const float a[3] = {float(s16(w[0])) * unit, float(s16(w[1])) * unit, float(s16(w[2])) * unit};
    const u32 omitted = (w[0] & 1u) << 1 | (w[1] & 1u);
    const float r = 1 - a[0] * a[0] - a[1] * a[1] - a[2] * a[2];
    const float v = (r > 0 ? std::sqrt(r) : 0.0f) * ((w[2] & 1u) ? -1.0f : 1.0f);
    for (u32 slot = 0, next = 0; slot < 3; ++slot)
        out[slot] = slot == omitted ? v : a[next++];
}

float plain_sample(const u8* data, float x)
{
    u32 header;
    memcpy(&header, data, 4);
    const s32 n = s32(header & 0xFFFF);
    float scale;
    memcpy(&scale, data + 4, 4);
    const bool packed = uskeleton::curve_data::encoding(header) == uskeleton::curve_quat48;
    const u8* ticks = data + (packed ? 8 : 32);
    const float scaled = std::floor(x * scale);
    const u32 key = scaled >= 0 ? u32(scaled) : 0xFFFFFFFFu;
    s32 k = 0;
    while (k < n) {
        u16 tick;
        memcpy(&tick, ticks + 2 * k, 2);
        if (tick > key)
            break;
        ++k;
    }
    k = k < n - 1 ? k : n - 1;
    float t[4];
    float v[3][3];
    for (s32 slot = 0; slot < 4; ++slot) {
        const s32 i = std::clamp(k - 2 + slot, 0, n - 1);
        u16 tick;
        memcpy(&tick, ticks + 2 * i, 2);
        t[slot] = float(tick) * (1.0f / scale);
        if (slot < 3)
            plain_key(data, header, u32(i), v[slot]);
    }
    const float l = ratio01(x - t[1], t[2] - t[1]);
    const float h = ratio01(x - t[0], t[2] - t[0]);
    const float c2 = l * ratio01(x - t[1], t[3] - t[1]);
    const float c0 = (1 - h) * (1 - l);
    const float c1 = h + l - h * l - c2;
    return c0 * v[0][0] + c1 * v[1][0] + c2 * v[2][0] + c0 * v[0][2] + c1 * v[1][2] + c2 * v[2][2];
}

void motion_evaluate(benchmark::State& state)
{
    const auto& curves = decoded().curves;
    const float span = float(knots - 1) / 30;
    const auto time_of = [&](u32 i) { return span * float(i % 97) / 96.0f; };
    timed_against(
        state,
        [&] {
            float sum = 0;
            _vector out;
            for (u32 i = 0; i < evaluated_samples; ++i) {
                uskeleton::curve(curves[i % curves.size()]).evaluate_at3(time_of(i), out, uskeleton::curve_ident_pos);
                sum += out.x + out.z;
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            float sum = 0;
            for (u32 i = 0; i < evaluated_samples; ++i)
                sum += plain_sample(curves[i % curves.size()], time_of(i));
            benchmark::DoNotOptimize(sum);
        });
    state.SetItemsProcessed(s64(state.iterations()) * evaluated_samples);
}

// The degree-2 spline of a float curve (times, values of `k` components)
// at `u`, as plain code; rotations walked into one hemisphere and
// normalised.
void plain_spline(const vfx::motion_curve& c, float u, float* out)
{
    const s32 n = s32(c.times.size());
    const u32 k = c.components;
    s32 found = 0;
    while (found < n && c.times[u32(found)] <= u)
        ++found;
    found = found < n - 1 ? found : n - 1;
    float t[4];
    float v[3][4] = {};
    for (s32 slot = 0; slot < 4; ++slot) {
        const u32 i = u32(std::clamp(found - 2 + slot, 0, n - 1));
        t[slot] = c.times[i];
        for (u32 j = 0; slot < 3 && j < k; ++j)
            v[slot][j] = c.values[i * k + j];
    }
    if (c.rotation)
        for (u32 i = 1; i < 3; ++i)
            if (v[i][0] * v[i - 1][0] + v[i][1] * v[i - 1][1] + v[i][2] * v[i - 1][2] + v[i][3] * v[i - 1][3] < 0)
                for (float& x : v[i])
                    x = -x;
    const float l = ratio01(u - t[1], t[2] - t[1]);
    const float h = ratio01(u - t[0], t[2] - t[0]);
    const float c2 = l * ratio01(u - t[1], t[3] - t[1]);
    const float c0 = (1 - h) * (1 - l);
    const float c1 = 1 - c0 - c2;
    for (u32 j = 0; j < 4; ++j)
        out[j] = c0 * v[0][j] + c1 * v[1][j] + c2 * v[2][j];
    if (c.rotation) {
        const float r = 1 / std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
        for (u32 j = 0; j < 4; ++j)
            out[j] *= r;
    }
}

// One cyclic root sample as plain code: the sum of its rotation's w and
// its position's z.
float plain_cyclic(const vfx::motion_file& f, float time, int wrap)
{
    const float x = time * 30;
    const float whole = std::floor(x);
    const u32 h = u32(whole) % f.frames;
    const u32 n = (u32(whole) + 1) % f.frames;
    const float frac = std::clamp(x - whole, 0.0f, 1.0f);
    float q[4], p[4];
    if (h < n && !wrap) {
        plain_spline(f.curves[0], (float(h) + frac) / 30, q);
        plain_spline(f.curves[1], (float(h) + frac) / 30, p);
        return q[3] + p[2];
    }
    const u32 first = h < n ? h + f.frames : h;
    const u32 second = f.frames + n;
    float q2[4], p2[4];
    plain_spline(f.curves[0], float(first) / 30, q);
    plain_spline(f.curves[1], float(first) / 30, p);
    plain_spline(f.curves[0], float(second) / 30, q2);
    plain_spline(f.curves[1], float(second) / 30, p2);
    float mixed[4];
    for (u32 j = 0; j < 4; ++j)
        mixed[j] = q[j] * (1 - frac) + q2[j] * frac;
    const float r = 1 / std::sqrt(mixed[0] * mixed[0] + mixed[1] * mixed[1] + mixed[2] * mixed[2] + mixed[3] * mixed[3]);
    return mixed[3] * r + p[2] + frac * (p2[2] - p[2]);
}

void motion_cyclic_root(benchmark::State& state)
{
    const vfx::motion_file file = cyclic_root_motion();
    uskeleton::motion* m = load_bench_motion(file);
    if (!m) {
        state.SkipWithError("the bench motion did not load");
        return;
    }
    // Times across the whole cycle, a tenth of them near the seam, half of
    // those moved into the next cycle.
    const auto time_of = [](u32 i) { return i % 10 == 0 ? 0.97f + 0.0003f * float(i % 97) : float(i % 89) / 90.0f; };
    const auto wrap_of = [](u32 i) { return i % 20 == 0 ? 1 : 0; };
    timed_against(
        state,
        [&] {
            float sum = 0;
            _quat q;
            _vector t;
            for (u32 i = 0; i < evaluated_samples; ++i) {
                as::bone_motion_blend_movement(q, t, time_of(i), wrap_of(i), *m);
                sum += q.w + t.z;
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            float sum = 0;
            for (u32 i = 0; i < evaluated_samples; ++i)
                sum += plain_cyclic(file, time_of(i), wrap_of(i));
            benchmark::DoNotOptimize(sum);
        });
    state.SetItemsProcessed(s64(state.iterations()) * evaluated_samples);
    uskeleton::motion::destroy(m);
}

void motion_create(benchmark::State& state)
{
    const auto& all = files();
    std::vector<vfx::bytes> copies(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        copies[i].resize(all[i].size());
    timed_against(
        state,
        [&] {
            for (const vfx::bytes& file : all) {
                vfs::reader_base in(file.data(), s32(file.size()));
                uskeleton::motion* m = uskeleton::motion::create(in, "bench", nullptr, false);
                benchmark::DoNotOptimize(m);
                uskeleton::motion::destroy(m);
            }
        },
        [&] {
            for (size_t i = 0; i < all.size(); ++i)
                memcpy(copies[i].data(), all[i].data(), all[i].size());
            benchmark::ClobberMemory();
        });
    state.SetItemsProcessed(s64(state.iterations()) * s64(all.size()));
}

} // namespace

BENCHMARK(motion_decode)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(motion_evaluate)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(motion_cyclic_root)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(motion_create)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
