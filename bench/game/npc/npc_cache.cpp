// The eyes of 256 NPC bodies in one engine frame: each body's eye_position
// and fwd_dir (the first read refreshes the body's view cache, the second
// answers from it), the bodies' skeletons carrying "loc_head" and
// "loc_forward"; beside it, in the same run, a plain loop computing the
// same head position and forward direction from the skeletons' attach
// points and the bodies' transforms. The counter "ratio" is the bodies'
// time over the plain loop's, by the thread's processor time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "thread_clock.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/matrix4.h"
#include "core/math/object_math.h"
#include "objects/base/base_npc.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 body_count = 256;

// Attach points 0 ("loc_forward") and 1 ("loc_head") at fixed model-space
// transforms, as the last bone pass left them.
class head_skeleton final : public uskeleton::skeleton {
public:
    head_skeleton()
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        uskeleton::skeleton_value& data = *model->skeleton;
        const char* names[] = {"loc_forward", "loc_head"};
        for (u16 id = 0; id < 2; ++id) {
            uskeleton::locator_def point;
            point.name = str_shared(names[id]);
            point.id = id;
            (void)data.locators.push_back(point);
            (void)data.locator_index.push_back({point.name, id});
        }
        std::sort(data.locator_index.begin(), data.locator_index.end(), uskeleton::pred_sort_nb());
    }
    bool attp_transform_nodeadlock(u16 id, matrix_43T& out) override { return attp_transform_nocalc(id, out); }
    bool attp_transform_nocalc(u16 id, matrix_43T& out) const override
    {
        out = id == 1 ? head : forward;
        return id < 2;
    }

    matrix_43T head = {{{1, 0, 0, 0}, {0, 1, 0, 1.6f}, {0, 0, 1, 0.1f}}};
    matrix_43T forward = {{{1, 0, 0, 0}, {0, 1, 0, 1.0f}, {0, 0, 1, 0}}};
};

class body_model final : public urender::model {
public:
    body_model() : m_skeleton(std::make_unique<head_skeleton>()) {}
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return m_skeleton.get(); }

private:
    str_shared m_name{"bench_body"};
    std::unique_ptr<head_skeleton> m_skeleton;
};

class bench_body final : public base_npc {};

std::vector<gtl::intrusive_ptr<bench_body>> make_bodies()
{
    std::vector<gtl::intrusive_ptr<bench_body>> bodies;
    for (u32 i = 0; i < body_count; ++i) {
        gtl::intrusive_ptr<bench_body> body(new bench_body);
        body->health = 1;
        body->model = new body_model;
        body->on_create_model();
        body->xform.set_angles_xyz_preserve_pos_scale(0, float(i) * 0.01f, 0);
        body->xform.c = {float(i), 0, 20, 1};
        bodies.push_back(body);
    }
    return bodies;
}

// The plain computation: the head frame, the head locator's axes turned by
// the body's rotation and its origin carried by the body's transform, and
// the body's forward axis.
_matrix plain_head(const base_npc& body, _vector& forward)
{
    matrix_43T local;
    body.skeleton()->attp_transform_nocalc(body.head_attp, local);
    const _matrix m = matrix4::from_43T(local);
    const _matrix& x = body.xform;
    const _matrix turned = matrix4::mul(m, {x.i, x.j, x.k, {0, 0, 0, 1}});
    forward = x.k;
    return {turned.i, turned.j, turned.k, object_math::transform_point(x, m.c.x, m.c.y, m.c.z, 1)};
}

void BM_npc_eyes_vs_plain_head(benchmark::State& state)
{
    std::vector<gtl::intrusive_ptr<bench_body>> bodies = make_bodies();
    const double clock_cost = bench::thread_clock_cost();
    double cached_time = 0, plain_time = 0;
    for (auto _ : state) {
        engine.next_frame();
        cached_time += bench::thread_time([&] {
            for (const auto& body : bodies) {
                benchmark::DoNotOptimize(body->eye_position());
                benchmark::DoNotOptimize(body->fwd_dir());
            }
        });
        plain_time += bench::thread_time([&] {
            for (const auto& body : bodies) {
                _vector forward;
                benchmark::DoNotOptimize(plain_head(*body, forward));
                benchmark::DoNotOptimize(forward);
            }
        });
    }
    const double clocks = clock_cost * double(state.iterations());
    cached_time = std::max(0.0, cached_time - clocks);
    plain_time = std::max(0.0, plain_time - clocks);
    state.counters["ratio"] = plain_time > 0 ? cached_time / plain_time : 0;
}

} // namespace

BENCHMARK(BM_npc_eyes_vs_plain_head);
BENCHMARK_MAIN();
