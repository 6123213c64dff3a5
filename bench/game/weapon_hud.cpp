// The view model's HUD frame: update_hud_state of 256 weapon view models,
// each on a real skeleton instance (cskeleton) with the fire and shell
// locators, whose two locator transforms are composed with the view
// model's world matrix, against a plain loop composing the same stored
// 4x3 locator matrices with the same world matrices, in the same run.
// "ratio" is the least processor time of ours over the loop's. Aim: 1.3.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "bench_skeleton.h"
#include "game/weapons/weapon_hud_item.h"
#include "thread_clock.h"
#include "uRender/backend/device/matrix4.h"
#include "game_data/weapon_data_writer.h"

namespace {

constexpr u32 view_models = 256;

// A view model whose control is its own skeleton instance.
class skeletal_view final : public urender::model {
public:
    explicit skeletal_view(const gtl::intrusive_ptr<uskeleton::model_value>& description)
    {
        m_control.model = description;
        m_control.construct();
    }
    const str_shared& name() const override { return str_shared::empty; }
    uskeleton::skeleton* control() override { return &m_control; }

private:
    cskeleton m_control;
};

_matrix world_of(u32 i)
{
    _matrix m = m4f_identity;
    m.c = {float(i % 16), 1.5f, float(i / 16), 1};
    return m;
}

void weapon_hud_update(benchmark::State& state)
{
    const vfx::skeleton_file file = vfx::weapon_skeleton({"fire", "shell"});
    gtl::intrusive_ptr<uskeleton::skeleton_value> definition = bench::skeleton_of(file, u32(file.bones.size()));
    if (!definition) {
        state.SkipWithError("the weapon skeleton did not load");
        return;
    }
    gtl::intrusive_ptr<uskeleton::model_value> description(new uskeleton::model_value);
    description->skeleton = definition;
    weapon_hud_item::static_params params;
    params.fire_bone = definition->attp_id(str_shared("fire"));
    params.shell_bone = definition->attp_id(str_shared("shell"));
    std::vector<gtl::intrusive_ptr<weapon_hud_item>> items;
    struct stored {
        matrix_43T fire, shell;
        _matrix world, fire_out, shell_out;
    };
    std::vector<stored> peers(view_models);
    for (u32 i = 0; i < view_models; ++i) {
        gtl::intrusive_ptr<urender::model> view(new skeletal_view(description));
        gtl::intrusive_ptr<weapon_hud_item> item(new weapon_hud_item(view));
        item->params = &params;
        item->transform = world_of(i);
        items.push_back(item);
        // The locators as the view model's frame leaves them (its shell
        // step brings the bones up to date first).
        item->update_hud_state();
        peers[i] = {view->control()->attp_transform(params.fire_bone, 0),
                    view->control()->attp_transform(params.shell_bone, 0), world_of(i), {}, {}};
    }
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = bench::thread_time([&] {
            for (const auto& item : items)
                item->update_hud_state();
        });
        const double loop = bench::thread_time([&] {
            for (stored& p : peers) {
                p.fire_out = urender::mul(urender::from_43T(p.fire), p.world);
                p.shell_out = urender::mul(urender::from_43T(p.shell), p.world);
            }
        });
        benchmark::DoNotOptimize(peers.data());
        times.add(ours, loop);
    }
    if (items[7]->fire_matrix.c.x != peers[7].fire_out.c.x || items[7]->shell_matrix.c.z != peers[7].shell_out.c.z)
        state.SkipWithError("the two do not compute the same matrices");
    state.counters["ratio"] = times.ratio();
}

} // namespace

BENCHMARK(weapon_hud_update)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
