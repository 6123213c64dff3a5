// The gathering of a view against plain peers, each as the ratio of the
// least times over the iterations (counter "ratio", work / reference;
// "share" its inverse):
// - 20,000 spatial entities gathered into a main view through the entity
//   processor's chunk jobs on six workers, against one thread running the
//   same sphere, weight and distance tests into a std::vector (wall time;
//   aim 0.4; also "work_us", "peer_us" and both item counts). About 6 in
//   the release build once the shader served far parts and the view kept
//   its count hint, as in a game; about 1.2 since the query hands raw
//   batches, the buffer's slots are filled again as the jobs take them,
//   each entity's records are prefetched ahead, items reach the lists in
//   blocks copied outside the lock and the weight sort is a radix sort.
//   What stays: the walk and the sort of 16,000 items on one thread.
// - icleanrange of 5,120 items against std::sort plus std::unique (thread
//   time; aim 1.2). Shell-sorting the 40-byte items themselves gave 1.3;
//   sorting 8-byte keys and then moving each item once gives 1.0 in the
//   release build, radix-sorting the keys 0.42.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/threading/taskpool.h"
#include "spatial/spatial_db.h"
#include "thread_clock.h"
#include "uRender/backend/matrix4.h"
#include "uRender/backend/rshader.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/renderable.h"
#include "uRender/gather/gather_context.h"
#include "uRender/models/model_base.h"
#include "vEdiroz/engine/cengine.h"

namespace {

class part final : public urender::model_base {
public:
    explicit part(const gtl::intrusive_ptr<rshader>& shader)
    {
        bounding_sphere = {{0, 0, 0}, 0.5f};
        bounding_box = {{-0.5f, -0.5f, -0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}};
        m_shader = shader;
    }
    void mem_deallocate() override { delete this; }
};

class prop final : public uspatial::entity, public renderable {
public:
    prop(uSpatialDB& db, const gtl::intrusive_ptr<rshader>& shader, const _vec3<float>& at) : uspatial::entity(&db)
    {
        do_create_renderstate();
        render_state()->models[0] = gtl::intrusive_ptr<urender::model>(new part(shader));
        render_state()->current[0] = {{{1, 0, 0, at.x}, {0, 1, 0, at.y}, {0, 0, 1, at.z}}};
        render_state()->slots = 1;
        center = at;
        radius = 0.5f;
        type_flags.store(0x3);
        spatial_register();
    }
    renderable* dcast_renderable() override { return this; }
};

struct scene {
    uSpatialDB db;
    gtl::intrusive_ptr<rshader> shader{new rshader(str_shared("bench"))};
    std::vector<std::unique_ptr<prop>> props;

    scene()
    {
        // As a loaded shader: one "normal" technique, which also serves far
        // parts in place of the missing "simple" one.
        utechnique normal;
        normal.name_crc = 1;
        normal.name = str_shared("normal");
        (void)shader->techniques.push_back(normal);
        shader->find_technique_indices();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-40, 40), depth(2, 90);
        for (u32 i = 0; i < 20000; ++i)
            props.emplace_back(new prop(db, shader, {spread(random), spread(random) * 0.3f, depth(random)}));
        db.commit();
    }
};

frustum camera_frustum()
{
    frustum f;
    f.do_construct_from_matrix44(urender::perspective(90.0f, 1.0f, 0.1f, 100.0f), 0x1F);
    f._finalize();
    return f;
}

// What one thread does without the processor: the same tests, each passing
// entity's part as an item in a std::vector, reserved for the previous
// count as the view's lists are pre-sized from their owner's hint.
size_t single_thread_gather(const scene& s, const frustum& f, size_t previous)
{
    std::vector<r_item_std> items;
    items.reserve(previous);
    for (const auto& p : s.props) {
        const uspatial::entity::sphere sphere = p->placed();
        if (!f.overlap_sphere({sphere.center, sphere.radius}))
            continue;
        const float d2 = sphere.center.x * sphere.center.x + sphere.center.y * sphere.center.y +
                         sphere.center.z * sphere.center.z;
        if (sphere.radius / (d2 + 0.00001f) < 0 || std::sqrt(d2) - sphere.radius > 100)
            continue;
        r_item_std item;
        item.model = p->render_state()->models[0]->dcast_model_base();
        item.xform = &p->render_state()->current[0];
        item.weight = sphere.radius / (d2 + 0.00001f);
        items.push_back(item);
    }
    return items.size();
}

void gather_vs_single_thread(benchmark::State& state)
{
    static scene s;
    uSpatialDB* saved = g_spatial_space;
    g_spatial_space = &s.db;
    const float discard = ::rt_ssa_discard;
    ::rt_ssa_discard = 0;
    engine.pool().spawnworkers(10);
    const frustum f = camera_frustum();
    bench::paired_times times;
    size_t gathered_items = 0, peer_items = 0;
    // The owner's count of the previous gathering, as a view keeps it from
    // frame to frame.
    u16 hint = 0;
    for (auto _ : state) {
        size_t gathered = 0;
        const double work = bench::wall_time([&] {
            gather_context context(hint, gather_context::kind_main, nullptr, &f, urender::identity(), {0, 0, 0, 1},
                                   gather_context::flag_entities, 0x10001, {});
            context.fetch();
            gathered = context.items_normal.size();
        });
        size_t single = 0;
        const double reference = bench::wall_time([&] { single = single_thread_gather(s, f, peer_items); });
        benchmark::DoNotOptimize(gathered + single);
        gathered_items = gathered;
        peer_items = single;
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    engine.pool().exitworkers();
    ::rt_ssa_discard = discard;
    g_spatial_space = saved;
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
    state.counters["work_us"] = times.work * 1e6;
    state.counters["peer_us"] = times.reference * 1e6;
    state.counters["items"] = double(gathered_items);
    state.counters["peer_items"] = double(peer_items);
}

void icleanrange_vs_sort_unique(benchmark::State& state)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> weights(0, 1);
    std::vector<std::unique_ptr<part>> models;
    const gtl::intrusive_ptr<rshader> shader(new rshader(str_shared("bench")));
    for (u32 i = 0; i < 4000; ++i)
        models.emplace_back(new part(shader));
    std::vector<r_item_std> source(5120);
    for (r_item_std& item : source) {
        item.model = models[random() % models.size()].get();
        item.weight = weights(random);
    }
    bench::paired_times times;
    for (auto _ : state) {
        std::vector<r_item_std> a = source, b = source;
        const double work = bench::thread_time([&] { benchmark::DoNotOptimize(icleanrange(a.data(), a.data() + a.size())); });
        const double reference = bench::thread_time([&] {
            std::sort(b.begin(), b.end(), [](const r_item_std& x, const r_item_std& y) { return x.weight > y.weight; });
            benchmark::DoNotOptimize(std::unique(b.begin(), b.end(), [](const r_item_std& x, const r_item_std& y) {
                return x.model == y.model;
            }));
        });
        times.add(work, reference);
        state.SetIterationTime(work);
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
}

} // namespace

BENCHMARK(gather_vs_single_thread)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(icleanrange_vs_sort_unique)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_MAIN();
