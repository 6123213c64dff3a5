// One viewer's vision pass against the plain queries it stands on, in the
// same run: a frustum pass (the view volume's query and the reconciliation
// of the items) and two ray passes over 200 objects, 64 of them in the
// view, among 200 static boxes, against a plain loop calling q_frustum
// with the same volume and ray_test with as many rays, each past its
// target as the vision's filter lets them go. The rays run on
// the calling thread (serial). Each iteration times both in the thread's
// processor time; the counter "vs_plain" is the ratio of the least times
// (aim: 1.3).
//
// One frame's try_update of 200 NPCs, four of them due (one frustum pass
// and two ray passes start, the fourth waits in its queue; the passes run
// on the calling thread over an empty view), against a plain loop testing
// the same 200 pairs of due times; counter "ratio" (aim: 1.5).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/memory/vision_schedule.h"
#include "ai/vision/feel_vision.h"
#include "core/math/frustum.h"
#include "models/physics_writers.h"
#include "static_world.h"
#include "support/ai/owning_memory.h"
#include "vEdiroz/engine/cengine.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;

constexpr u32 objects = 200, in_view = 64, boxes = 200;
constexpr float range = 70, near = 10, fov = 2.0943952f;

nx_trimesh* box_mesh(float h)
{
    std::vector<px::vec3> v;
    for (int i = 0; i < 8; ++i)
        v.push_back({i & 1 ? h : -h, i & 2 ? 2 * h : 0, i & 4 ? h : -h});
    const std::vector<u32> idx = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
                                  2, 3, 6, 3, 7, 6, 0, 2, 4, 2, 6, 4, 1, 5, 3, 3, 5, 7};
    const vfx::bytes blob = vfx::cooked_triangle_mesh(v, idx, false);
    return nx_trimesh::create_from_data_buffer(blob.data(), u32(blob.size()), "bench", 0, 1);
}

gtl::intrusive_ptr<cnx_mesh_data> box_data(const char* name, float h)
{
    gtl::intrusive_ptr<cnx_mesh_data> data = new cnx_mesh_data(str_shared(name));
    (void)data->add_mesh(box_mesh(h));
    return data;
}

struct scene : bench::world_first {
    scene()
    {
        viewer = new uobject;
        const gtl::intrusive_ptr<cnx_mesh_data> target = box_data("bench_target", 0.4f), wall = box_data("bench_box", 0.5f);
        for (u32 i = 0; i < objects; ++i) {
            // The first 64 in a fan before the eye, the others behind the
            // volume's near face.
            const float a = (float(i % 16) / 15.0f - 0.5f) * 1.6f, d = 8 + float(i / 16) * 4;
            const px::vec3 at = i < in_view ? px::vec3{d * std::sin(a), 0, d * std::cos(a)}
                                            : px::vec3{float(i % 20) - 10, 0, -20 - float(i / 20)};
            gtl::intrusive_ptr<uobject> o = bench::static_prop(target, at, 0.8f);
            o->type_flags.store(0x80 | 0x300);
            o->bounding_box = {{-0.4f, 0, -0.4f, 1}, {0.4f, 0.8f, 0.4f, 1}};
            targets.push_back(o);
        }
        for (u32 i = 0; i < boxes; ++i) {
            const px::vec3 at{float(i % 20) * 3 - 30, 0, float(i / 20) * 6 + 5};
            walls.push_back(bench::static_prop(wall, at, 1.0f));
        }
        g_spatial_space->commit();
    }
    ~scene()
    {
        for (auto* list : {&targets, &walls})
            for (gtl::intrusive_ptr<uobject>& o : *list)
                bench::remove_static_prop(*o);
        g_spatial_space->commit();
    }
    gtl::intrusive_ptr<uobject> viewer;
    std::vector<gtl::intrusive_ptr<uobject>> targets, walls;
};

// The peer's volume: the same six planes the vision's query builds.
void volume_of(const _vec3<float>& eye, ::frustum& out)
{
    const _vec3<float> r = {1, 0, 0}, u = {0, 1, 0}, d = {0, 0, 1};
    auto at = [&](float along, float side, float sr, float su) {
        return _vec3<float>{eye.x + d.x * along + (r.x * sr + u.x * su) * side,
                            eye.y + d.y * along + (r.y * sr + u.y * su) * side,
                            eye.z + d.z * along + (r.z * sr + u.z * su) * side};
    };
    const float h = near * 0.5f, t = range * std::tan(fov * 0.5f);
    const _vec3<float> nlt = at(-near, h, -1, 1), nrt = at(-near, h, 1, 1), nlb = at(-near, h, -1, -1),
                       nrb = at(-near, h, 1, -1), flt = at(range, t, -1, 1), frt = at(range, t, 1, 1),
                       flb = at(range, t, -1, -1), frb = at(range, t, 1, -1);
    out._add(nlt, nrt, nlb);
    out._add(flt, nlt, flb);
    out._add(nrt, frt, nrb);
    out._add(nlt, flt, nrt);
    out._add(nrb, frb, nlb);
    out._add(frt, flt, frb);
    out._finalize();
}

struct collector {
    std::vector<uobject*>* found;
    void call(uspatial::entity** entities, unsigned int count)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (uobject* o = static_cast<spatial_entity*>(entities[i])->dcast_uobject())
                found->push_back(o);
    }
};

void BM_vision_pass(benchmark::State& state)
{
    scene world;
    const _vec3<float> eye = {0, 1.6f, 0}, dir = {0, 0, 1};
    const float cone = std::cos(fov * 0.5f);
    feel::vision vision;
    vision.serial = true;
    ::frustum volume;
    volume_of(eye, volume);
    std::vector<uobject*> found;
    found.reserve(objects);
    bench::paired_times times;
    u32 seen = 0;
    for (auto _ : state) {
        const double ours = thread_time([&] {
            (void)vision.frustum(world.viewer.get(), eye, dir, range, near, fov);
            vision.process_frustum(world.viewer.get(), eye, dir, 0.5f, cone, 4, 0);
            vision.do_raycasts(world.viewer.get(), eye, dir, 0.5f, cone, 4, 0);
            vision.do_raycasts(world.viewer.get(), eye, dir, 0.5f, cone, 4, 0);
        });
        seen = vision.published();
        const double plain = thread_time([&] {
            found.clear();
            collector c{&found};
            g_spatial_space->q_frustum(uspatial::dbase::batch_receiver::bind<&collector::call>(&c), 8, 0x300,
                                       &volume, nullptr, 0, 3.4e38f);
            uspatial::ray_cache caches[12] = {};
            for (u32 i = 0; i < 12 && i < found.size(); ++i) {
                const _vector c = found[i]->center();
                const _vec3<float> to = {c.x - eye.x, c.y - eye.y, c.z - eye.z};
                const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
                uspatial::ray_defs ray;
                ray.origin = eye;
                ray.dir = {to.x / d, to.y / d, to.z / d};
                ray.range = d;
                ray.options = feel::ray_mask;
                ray.query_flags = 2;
                // Past the target itself, as the vision's filter lets its rays go.
                benchmark::DoNotOptimize(uspatial::ray_test(ray, &caches[i], gtl::weak_ptr<uobject>(found[i])));
            }
        });
        times.add(ours, plain);
        state.SetIterationTime(ours);
    }
    state.counters["vs_plain"] = times.ratio();
    state.counters["items"] = seen;
    state.counters["found"] = double(found.size());
}

constexpr u32 scheduled_npcs = 200;

void BM_vision_try_update(benchmark::State& state)
{
    std::vector<gtl::intrusive_ptr<uobject>> bodies;
    std::vector<std::unique_ptr<memory_test::owning_memory>> memories;
    for (u32 i = 0; i < scheduled_npcs; ++i) {
        bodies.push_back(new uobject);
        memories.push_back(std::make_unique<memory_test::owning_memory>());
        memories.back()->construct(bodies.back().get());
        memories.back()->visual.vision.serial = true;
    }
    const u32 now = memory_now();
    // Due: one frustum pass (NPC 0), three ray passes (NPCs 50, 100, 150).
    auto schedule = [&] {
        vision_schedule::reset();
        engine.next_frame();
        for (u32 i = 0; i < scheduled_npcs; ++i) {
            visual_memory_manager& v = memories[i]->visual;
            v.next_frustum_time = i == 0 ? now : now + 1000 + i;
            v.next_raycast_time = i != 0 && i % 50 == 0 ? now : now + 2000 + i;
        }
    };
    bench::paired_times times;
    u32 due = 0, frustum_passes = 0, ray_passes = 0;
    for (auto _ : state) {
        schedule();
        const double ours = thread_time([&] {
            for (std::unique_ptr<memory_test::owning_memory>& m : memories)
                m->visual.try_update();
        });
        const vision_schedule::pass_counts started = vision_schedule::passes();
        frustum_passes = started.frustum;
        ray_passes = started.ray;
        schedule();
        const double plain = thread_time([&] {
            due = 0;
            for (std::unique_ptr<memory_test::owning_memory>& m : memories)
                due += (m->visual.next_frustum_time <= now || m->visual.next_raycast_time <= now) ? 1 : 0;
            benchmark::DoNotOptimize(due);
        });
        times.add(ours, plain);
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["frustum"] = frustum_passes;
    state.counters["ray"] = ray_passes;
    state.counters["due"] = due;
    vision_schedule::reset();
}

} // namespace

BENCHMARK(BM_vision_try_update)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_vision_pass)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

BENCHMARK_MAIN();
