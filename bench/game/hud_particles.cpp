// The HUD's particle list over one frame of 256 running effects, a third
// each fixed before the camera, placed in the world and following an owner:
// its frame step (`update`), its serial step (`on_serial`, which prunes
// under the lock and copies the list) and its drawing (`render`), against a
// plain loop over a std::vector doing the same work: the owner's facing
// transform and the system's update and alive query, a copy of the list,
// and the drawn transforms handed to the renderer, in the same run. The
// particle models are trivial (their calls do nothing) so that the figure
// is the list's own. The counter "ratio" is the ratio of the least
// processor times; the aim is 1.3 or less.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_particles.h"
#include "core/math/frustum.h"
#include "core/math/matrix4.h"
#include "core/math/object_math.h"
#include "game/hud/ext_particles.h"
#include "objects/base/uobject.h"
#include "particles/particle_effect.h"
#include "thread_clock.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/front/server.h"
#include "uRender/gather/gather_context.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u32 effect_count = 256;

using bench::still_effect;
using bench::still_model;

// Makes the models and counts what it is asked to draw.
class counting_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create_particles(const str_shared&) override { return new still_model; }
    void add_model(gather_context&, const matrix_43T* transform, const gtl::intrusive_ptr<urender::model>&, bool, bool,
                   renderable*) override
    {
        sum += transform->m[0][3];
    }
    float sum = 0;
};

class standing final : public uobject {
public:
    _vector center() const override { return {3, 1, 4, 1}; }
};

_matrix frame_of(const engine_camera& camera)
{
    _matrix m = object_math::identity_matrix;
    m.i = camera.right;
    m.j = camera.up;
    m.k = camera.direction;
    m.c = camera.position;
    return m;
}

// The plain loop's effect.
struct plain_effect {
    matrix_43T transform;
    _vec3<float> position;
    gtl::intrusive_ptr<urender::model> model;
    uobject* owner;
    bool camera_fixed;
};

void plain_frame(std::vector<plain_effect>& effects, std::vector<plain_effect>& copy, const engine_camera& camera,
                 gather_context& context)
{
    const _matrix frame = frame_of(camera);
    for (plain_effect& e : effects) {
        if (e.owner) {
            const _vector at = transform_point(_vector{e.position.x, e.position.y, e.position.z, 1}, frame);
            const _vector centre = e.owner->center();
            _matrix m = object_math::identity_matrix;
            m.k = object_math::unit_row({centre.x - camera.position.x, centre.y - camera.position.y,
                                         centre.z - camera.position.z, 0});
            m.i = object_math::unit_row(object_math::cross(camera.up, m.k));
            m.j = object_math::cross(m.k, m.i);
            m.c = at;
            e.transform = matrix4::to_43T(m);
        }
        rparticles::effect* control = e.model->p_control();
        control->update(0);
        benchmark::DoNotOptimize(control->playing());
    }
    copy = effects;
    for (plain_effect& e : copy) {
        if (e.camera_fixed && !e.owner) {
            _matrix placed = frame;
            placed.c = transform_point(_vector{e.position.x, e.position.y, e.position.z, 1}, frame);
            e.transform = matrix4::to_43T(placed);
        } else if (!e.camera_fixed) {
            e.model->p_control()->move(matrix4::to_43T(frame), {0, 0, 0}, {1, 1, 1});
        }
        g_render->add_model(context, &e.transform, e.model, true, true, nullptr);
    }
}

void particle_frame(benchmark::State& state)
{
    counting_render render;
    urender::server* const engine_render = g_render;
    g_render = &render;
    engine_camera& camera = engine.camera();
    camera.position = {1, 2, 3, 1};
    camera.view_matrix = matrix4::inverse(frame_of(camera));
    gtl::intrusive_ptr<standing> owner(new standing);
    u16 hint = 0;
    frustum view;
    {
        gather_context context(hint, gather_context::kind_main, nullptr, &view, urender::identity(), {0, 0, 0, 1}, 0,
                               0, {});
        ext_particles list(1);
        std::vector<plain_effect> plain, copy;
        const _vector point{4, 2, 8, 1};
        for (u32 i = 0; i < effect_count; ++i) {
            const u32 kind = i % 3;
            const gtl::weak_ptr<uobject> by = kind == 2 ? gtl::weak_ptr<uobject>(owner.get()) : gtl::weak_ptr<uobject>();
            list.play(str_shared("bench_particles"), 1, kind != 1, false, 0, kind == 1 ? &point : nullptr, by);
            plain.push_back({{}, {0, 0, 0.34f}, render.model_create_particles(str_shared()), kind == 2 ? owner.get() : nullptr,
                             kind != 1});
        }
        list.update(camera);
        list.on_serial();
        bench::paired_times times;
        for (auto _ : state) {
            const double ours = bench::thread_time([&] {
                list.update(camera);
                list.on_serial();
                list.render(context, camera);
            });
            const double loop = bench::thread_time([&] { plain_frame(plain, copy, camera, context); });
            times.add(ours, loop);
        }
        state.counters["ratio"] = times.ratio();
        benchmark::DoNotOptimize(render.sum);
    }
    g_render = engine_render;
}

BENCHMARK(particle_frame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
