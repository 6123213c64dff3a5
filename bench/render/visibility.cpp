// The software visibility against plain peers, each as the ratio of the
// least thread times over the iterations (counter "ratio", work /
// reference; "share" its inverse):
// - 10,000 box tests against a 120 x 67 depth image, against a plain loop
//   scanning the same rectangles with float compares (aim 1.2); the
//   rectangles are projected before the timing, so the peer leaves out
//   the test's main cost, the 8 corners through the matrix: a second
//   counter, "ratio_projecting", compares with a plain loop that projects
//   each box (transform4, divisions) before its scan;
// - the depth copy of a frame (rows reversed) against one memcpy of the
//   image (aim 1.1).

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "thread_clock.h"
#include "uRender/front/frame_math.h"
#include "uRender/sectors/visibility_context.h"

namespace {

constexpr s32 width = 120, height = 67;
const _matrix camera = urender::perspective(90.0f, 16.0f / 9.0f, 0.1f, 100.0f);

struct rect {
    s32 r0, r1, c0, c1;
    float z;
};

// Boxes in front of the camera, and a wall at 20 m with a few holes.
struct scene {
    std::vector<float> image = std::vector<float>(size_t(width) * height, 0.9f);
    std::vector<_aabb3> boxes;
    std::vector<rect> rects;

    scene()
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> across(-20, 20), depth(25, 60), size(0.2f, 2.0f);
        for (int hole = 0; hole < 12; ++hole)
            image[random() % image.size()] = 1.0f;
        for (int i = 0; i < 10000; ++i) {
            const float x = across(random), y = across(random) * 0.4f, z = depth(random), h = size(random);
            boxes.push_back({{x - h, y - h, z - h, 0}, {x + h, y + h, z + h, 0}});
        }
        rects = rectangles();
    }

    // The reference's input: each box's clamped rectangle and nearest depth.
    std::vector<rect> rectangles() const
    {
        std::vector<rect> out;
        for (const _aabb3& b : boxes)
            out.push_back(rectangle_of(b));
        return out;
    }

    // A box's rectangle from its 8 corners taken through the whole matrix,
    // as the box test does.
    static rect rectangle_of(const _aabb3& b)
    {
        float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f, lo_z = 1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            const _vector clip = transform4({corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                                             corner & 4 ? b.max.z : b.min.z, 1},
                                            camera);
            lo_x = std::min(lo_x, clip.x / clip.w), hi_x = std::max(hi_x, clip.x / clip.w);
            lo_y = std::min(lo_y, clip.y / clip.w), hi_y = std::max(hi_y, clip.y / clip.w);
            lo_z = std::min(lo_z, clip.z / clip.w);
        }
        const auto clamp = [](float v, s32 n) { return std::clamp(s32(v), 0, n - 1); };
        return {clamp((-0.5f * hi_y + 0.5f) * height, height), clamp((-0.5f * lo_y + 0.5f) * height, height),
                clamp((0.5f * lo_x + 0.5f) * width, width), clamp((0.5f * hi_x + 0.5f) * width, width), lo_z};
    }
};

bool seen_in(const scene& s, const rect& r)
{
    for (s32 row = r.r0; row <= r.r1; ++row)
        for (s32 column = r.c0; column <= r.c1; ++column)
            if (s.image[size_t(row * width + column)] > r.z)
                return true;
    return false;
}

int scan(const scene& s)
{
    int seen = 0;
    for (const rect& r : s.rects)
        seen += seen_in(s, r);
    return seen;
}

// The second peer: the same scan with each rectangle projected first.
int project_and_scan(const scene& s)
{
    int seen = 0;
    for (const _aabb3& box : s.boxes)
        seen += seen_in(s, scene::rectangle_of(box));
    return seen;
}

void box_tests_vs_plain_scan(benchmark::State& state)
{
    static const scene s;
    visibility_context context;
    context.set_view_projection(camera);
    context.use_image(s.image.data(), width, height, width);
    bench::paired_times times, projecting;
    for (auto _ : state) {
        int seen = 0, reference_seen = 0, projected_seen = 0;
        const double work = bench::thread_time([&] {
            for (const _aabb3& box : s.boxes)
                seen += context.visible(box, camera);
        });
        const double reference = bench::thread_time([&] { reference_seen = scan(s); });
        const double projected = bench::thread_time([&] { projected_seen = project_and_scan(s); });
        benchmark::DoNotOptimize(seen + reference_seen + projected_seen);
        times.add(work, reference);
        projecting.add(work, projected);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
    state.counters["ratio_projecting"] = projecting.ratio();
}

void depth_copy_vs_memcpy(benchmark::State& state)
{
    std::vector<float> rows(size_t(width) * height, 0.5f), image(rows.size()), plain(rows.size());
    bench::paired_times times;
    for (auto _ : state) {
        const double work = bench::thread_time([&] {
            copy_rows_reversed(image.data(), width, height, reinterpret_cast<const u8*>(rows.data()), width, height,
                               width * sizeof(float));
        });
        const double reference =
            bench::thread_time([&] { std::memcpy(plain.data(), rows.data(), rows.size() * sizeof(float)); });
        benchmark::DoNotOptimize(image.data());
        benchmark::DoNotOptimize(plain.data());
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
}

} // namespace

BENCHMARK(box_tests_vs_plain_scan)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(depth_copy_vs_memcpy)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
