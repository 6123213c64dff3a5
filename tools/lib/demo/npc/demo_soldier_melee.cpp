#include "demo/npc/demo_soldier_melee.h"

#include <cstdio>
#include <mutex>

#include "ai/ai_brain_unit.h"
#include "core/math/matrix.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace vfx {

namespace {

constexpr float stand_off = 1.1f;
// Long enough for a slow build's frames (the watch ends once all was seen).
constexpr u32 watch_ms = 20000;

// The graph's start and stop handlers, counted.
struct melee_hooks {
    void started() { ++run->starts; }
    void stopped(int interrupted)
    {
        ++run->stops;
        run->stop_argument = interrupted;
    }
    demo_soldier_melee_run* run;
};

// The player before the soldier, facing it.
void stand_before(cplayer& player, const uobject& soldier)
{
    const _matrix& x = soldier.xform;
    _matrix m = m4f_identity;
    m.k = {-x.k.x, 0, -x.k.z, 0};
    m.i = {-x.i.x, 0, -x.i.z, 0};
    m.c = {x.c.x + stand_off * x.k.x, x.c.y, x.c.z + stand_off * x.k.z, 1};
    player.force_transform(m, 0);
}

bool pick_met(const ai_brain_unit& brain, const uobject& player)
{
    for (const ai_brain_unit::melee_attack& r : brain.melee_attacks) {
        std::lock_guard<threading::spin_lock> hold(r.lock);
        if (r.mt_object.get() == &player && r.mt_enemy == &player)
            return true;
    }
    return false;
}

void watch(cplayer& player, ai_brain_unit& brain, void (*frame)(), demo_soldier_melee_run& run)
{
    const uobject& soldier = *brain.owner();
    const u32 start = engine.timing().engine_time();
    while (engine.timing().engine_time() - start < watch_ms && run.frames < 8000) {
        stand_before(player, soldier);
        frame();
        ++run.frames;
        run.picked_player = run.picked_player || pick_met(brain, player);
        run.attacked = run.attacked || brain.melee_attack_idx() >= 0;
        if (run.picked_player && run.attacked && run.starts > 0 && run.stops > 0)
            return;
    }
}

} // namespace

demo_soldier_melee_run run_demo_soldier_melee(cplayer& player, void (*frame)())
{
    demo_soldier_melee_run run;
    uobject* found = g_entities->e_find(str_shared("demo_soldier")).get();
    base_brain_unit* base = found && found->is_alive() ? found->base_brains() : nullptr;
    ai_brain_unit* brain = base ? base->is_ai_brains() : nullptr;
    vs::core* graph = found ? found->vs_vs(1) : nullptr;
    if (!brain || brain->melee_attacks.empty() || !graph) {
        run.missing = "no living 'demo_soldier' with a melee attack and a graph";
        return run;
    }
    melee_hooks hooks{&run};
    const vs::core::start_delegate on_start = fastdelegate::MakeDelegate<&melee_hooks::started>(&hooks);
    const vs::core::stop_delegate on_stop = fastdelegate::MakeDelegate<&melee_hooks::stopped>(&hooks);
    graph->set_on_start(on_start);
    graph->set_on_stop(on_stop);
    brain->melee_attacks[0].graph = graph;
    watch(player, *brain, frame, run);
    (void)brain->stop_melee_attack(1);
    brain->melee_attacks[0].graph = nullptr;
    graph->clear_on_start(on_start);
    graph->clear_on_stop(on_stop);
    return run;
}

bool print_demo_soldier_melee(const demo_soldier_melee_run& run)
{
    if (run.missing) {
        std::printf("demo_walk: soldier: %s\n", run.missing);
        return false;
    }
    const bool ok = run.picked_player && run.attacked && run.starts > 0 && run.stops > 0;
    if (ok)
        std::printf("demo_walk: soldier: melee attack\n");
    else
        std::printf("demo_walk: soldier: no melee attack on the player 1.1 m before it (box pick met the player: "
                    "%s, attack acted: %s, graph started %u, stopped %u times (last with %d), %u frames)\n",
                    run.picked_player ? "yes" : "no", run.attacked ? "yes" : "no", run.starts, run.stops,
                    run.stop_argument, run.frames);
    return ok;
}

} // namespace vfx
