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

#include "animation/motion/motion.h"
#include "animation/motion/motion_data.h"
#include "motion_writer.h"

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
BENCHMARK(motion_create)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
