// Script actions: an action's target walk against a plain loop.
//
// The action's "target" output is linked to 64 entity reference blocks,
// one of which names a group holder of 16 members: 79 objects in all. Each
// activation step (on_activate) counts the targets afresh, resolves every
// reference through the entity registry, expands the holder and calls the
// object's vs_action_toggle on each. The peer calls vs_action_toggle on
// the same 79 objects from a vector of pointers. "walk_over_loop" is the
// walk's least processor time over the loop's (aim: at most 1.5), the two
// timed alternately in the same process (bench::paired_times).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "objects/entities/entities_server.h"
#include "thread_clock.h"
#include "objects/spawning/uobject_t.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/refs/target_ref.h"

namespace {

constexpr u32 references = 64;
constexpr u32 members = 16;

class counted : public uobject {
public:
    void vs_action_toggle(int mode) override { hits += u64(mode); }
    u64 hits = 0;
};

class flip_action final : public vs::action {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override
    {
        if (uobject* found = object.get())
            found->vs_action_toggle(2);
    }
};

struct world {
    world()
    {
        previous = g_entities;
        g_entities = &registry;
        gtl::intrusive_ptr<uobject_t<uobject_proxy, 1, 25>> holder(new uobject_t<uobject_proxy, 1, 25>);
        (void)registry.e_register(holder.get(), 256);
        kept.push_back(holder);
        for (u32 i = 0; i < members; ++i)
            holder->add_entity(uobject::object_ref(made(u16(1000 + i))));
        for (u32 i = 0; i < references; ++i) {
            refs.push_back(std::make_unique<vs::entity_ref>());
            refs.back()->e_set_target(i == references / 2 ? u16(256) : u16(300 + i));
            if (i != references / 2)
                (void)made(u16(300 + i));
            vs::input_pins pins;
            vs::collect_inputs(*refs.back(), pins);
            (void)action.target.link(pins[0]);
        }
    }
    ~world()
    {
        refs.clear();
        g_entities = previous;
    }
    world(const world&) = delete;
    world& operator=(const world&) = delete;

    uobject* made(u16 id)
    {
        gtl::intrusive_ptr<counted> object(new counted);
        (void)registry.e_register(object.get(), id);
        kept.push_back(object);
        leaves.push_back(object.get());
        return object.get();
    }

    entities_core* previous = nullptr;
    entities_server registry;
    std::vector<gtl::intrusive_ptr<uobject>> kept;
    std::vector<uobject*> leaves;
    std::vector<std::unique_ptr<vs::entity_ref>> refs;
    flip_action action;
};

void action_target_walk(benchmark::State& state)
{
    world w;
    if (vs::target_ref::get_targets_count(w.action.target, 0) != int(references)) {
        state.SkipWithError("the references were not linked");
        return;
    }
    constexpr int rounds = 200;
    bench::paired_times times;
    for (auto _ : state) {
        const double walk = bench::thread_time([&] {
            for (int i = 0; i < rounds; ++i)
                w.action.on_activate();
        });
        const double loop = bench::thread_time([&] {
            for (int i = 0; i < rounds; ++i)
                for (uobject* each : w.leaves)
                    each->vs_action_toggle(2);
        });
        times.add(walk, loop);
    }
    state.counters["objects"] = double(w.leaves.size());
    state.counters["walk_over_loop"] = times.ratio();
}
BENCHMARK(action_target_walk)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
