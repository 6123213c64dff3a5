#include "demo/npc/demo_soldier_melee.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "ai/ai_brain_unit.h"
#include "core/math/matrix.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "physics/world/ray_front.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace vfx {

namespace {

constexpr float stand_off = 1.1f;
// The sides round the soldier the player may stand on.
constexpr u32 sides = 16;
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

// Whether nothing of the level lies between the soldier's centre and a
// player standing stand_off along `dir` (x, z): at its knees and at its
// chest, as a strike toward the player's centre and the rays of its box
// pass there.
bool clear_toward(const uobject& soldier, float dx, float dz)
{
    const _vector c = soldier.center();
    const _vector& at = soldier.xform.c;
    for (float height : {0.3f, 0.9f}) {
        const _vec3<float> to = {at.x + stand_off * dx, at.y + height, at.z + stand_off * dz};
        const _vec3<float> d = {to.x - c.x, to.y - c.y, to.z - c.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        uspatial::ray_defs ray;
        ray.origin = {c.x, c.y, c.z};
        ray.dir = {d.x / length, d.y / length, d.z / length};
        // A little past the player's place: its capsule's far side.
        ray.range = length + 0.4f;
        ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
        ray.query_flags = uspatial::ray_defs::flag_first_hit;
        if (uspatial::ray_test(ray, nullptr, gtl::weak_ptr<uobject>(const_cast<uobject*>(&soldier))))
            return false;
    }
    return true;
}

// The player before the soldier, facing it: ahead of it when nothing lies
// between them, else on the first clear side round it (a soldier that
// fought its way beside a crate or a wall would strike the crate). The
// side kept while it stays clear, in `side` (x, z).
void stand_before(cplayer& player, const uobject& soldier, float (&side)[2])
{
    const _matrix& x = soldier.xform;
    if (!clear_toward(soldier, side[0], side[1])) {
        const float fl = std::sqrt(x.k.x * x.k.x + x.k.z * x.k.z);
        const float fx = fl > 0 ? x.k.x / fl : 0, fz = fl > 0 ? x.k.z / fl : 1;
        for (u32 step = 0; step < sides; ++step) {
            const float a = 6.2831853f * float(step) / float(sides);
            const float dx = fx * std::cos(a) + fz * std::sin(a), dz = fz * std::cos(a) - fx * std::sin(a);
            if (clear_toward(soldier, dx, dz)) {
                side[0] = dx, side[1] = dz;
                break;
            }
        }
    }
    _matrix m = m4f_identity;
    m.k = {-side[0], 0, -side[1], 0};
    m.i = {-side[1], 0, side[0], 0};
    m.c = {x.c.x + stand_off * side[0], x.c.y, x.c.z + stand_off * side[1], 1};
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
    float side[2] = {soldier.xform.k.x, soldier.xform.k.z};
    const float fl = std::sqrt(side[0] * side[0] + side[1] * side[1]);
    side[0] = fl > 0 ? side[0] / fl : 0, side[1] = fl > 0 ? side[1] / fl : 1;
    while (engine.timing().engine_time() - start < watch_ms && run.frames < 8000) {
        stand_before(player, soldier, side);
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
