// The pose comparison of pose-matching transitions (the authoring step that
// computes their points) against a peer in the same run; the ratio of the
// least processor times of the two is the counter "ratio".
//
//   anim_dg  create_dg over 120 source and 120 target clouds of 64 bones
//            (four samples each, 256 weighted points, a quarter of the
//            bones without weight), against the same weighted mean squared
//            distances through Eigen (3.4, column-wise squared norms of
//            4 x 256 float matrices laid out beforehand); the two grids
//            must agree to 1e-5 relative; aim 1.2 or less

#include <benchmark/benchmark.h>

#include <Eigen/Core>

#include <cmath>
#include <vector>

#include "animation/graph/transitions/as_dg.h"
#include "thread_clock.h"

namespace {

constexpr u32 clouds = 120;
constexpr u32 bones = 64;
constexpr u32 points = 4 * bones;

// Bone n's weight: every fourth bone has none, the others rise to 1.
float weight_of(u32 bone)
{
    return bone % 4 == 3 ? 0.0f : float(bone + 1) / float(bones);
}

// A moving body: `phase` shifts one motion from the other, so the grid has
// valleys where the two poses meet.
dg::cloud_list make_clouds(float phase)
{
    dg::cloud_list out;
    (void)out.resize(clouds);
    for (u32 f = 0; f < clouds; ++f)
        for (u32 l = 0; l < 4; ++l)
            for (u32 n = 0; n < bones; ++n) {
                const float t = (float(f) + 0.25f * float(l)) / 30.0f + phase;
                const float reach = 0.1f + 0.01f * float(n);
                (void)out[f].points.push_back({reach * std::sin(6.0f * t + float(n)), 0.02f * float(n),
                                               reach * std::cos(4.0f * t + float(n)), 0.0f});
                (void)out[f].weights.push_back(weight_of(n));
            }
    return out;
}

using eigen_cloud = Eigen::Matrix<float, 4, points>;
using eigen_weights = Eigen::Array<float, 1, points>;

std::vector<eigen_cloud, Eigen::aligned_allocator<eigen_cloud>> eigen_clouds(const dg::cloud_list& from)
{
    std::vector<eigen_cloud, Eigen::aligned_allocator<eigen_cloud>> out(from.size());
    for (u32 f = 0; f < from.size(); ++f)
        for (u32 k = 0; k < points; ++k)
            out[f].col(k) << from[f].points[k].x, from[f].points[k].y, from[f].points[k].z, from[f].points[k].w;
    return out;
}

void anim_dg(benchmark::State& state)
{
    const dg::cloud_list sources = make_clouds(0.0f), targets = make_clouds(0.4f);
    const auto eigen_sources = eigen_clouds(sources), eigen_targets = eigen_clouds(targets);
    eigen_weights weights;
    for (u32 k = 0; k < points; ++k)
        weights[k] = weight_of(k % bones);
    const float weight_sum = weights.sum();
    std::vector<float> peer(clouds * clouds);
    dg::distance_grid grid;
    bench::paired_times times;
    for (auto _ : state) {
        const double work = bench::thread_time([&] { benchmark::DoNotOptimize(dg::create_dg(grid, sources, targets)); });
        const double reference = bench::thread_time([&] {
            for (u32 i = 0; i < clouds; ++i)
                for (u32 j = 0; j < clouds; ++j)
                    peer[i * clouds + j] =
                        ((eigen_sources[i] - eigen_targets[j]).colwise().squaredNorm().array() * weights).sum() /
                        weight_sum * 0.25f;
            benchmark::ClobberMemory();
        });
        times.add(work, reference);
    }
    for (u32 c = 0; c < clouds * clouds; ++c)
        if (!(std::fabs(grid.values[c] - peer[c]) <= 1e-5f * std::fabs(peer[c]) + 1e-12f)) {
            state.SkipWithError("the grid and its peer differ");
            return;
        }
    state.counters["cells"] = double(clouds) * double(clouds);
    state.counters["ratio"] = times.ratio();
}

BENCHMARK(anim_dg)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
