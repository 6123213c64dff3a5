/*
 * Drives the harpy through a flight and a death, and measures both from outside its code. It
 * changes the map, waits for the level to run, commits the hide script and counts changes of the
 * brain's current cover. It then hits the harpy until it dies and compares its height with the one
 * it had before the first hit. The raw body and brain pointers outlive many frames here, so a weak
 * pointer to the body is tested before they are used again.
 */
#include "demo/monsters/demo_harpy_flight.h"

#include <cstdio>

#include "ai/body_graph.h"
#include "ai/scripts/ai_scripts.h"
#include "demo/demo_frames.h"
#include "game/monsters/harpy/harpy.h"
#include "game/monsters/harpy/harpy_brain_unit.h"
#include "game/monsters/harpy/harpy_scripted_task.h"
#include "level/demo/demo_harpy.h"
#include "level/level_writer.h"
#include "objects/entities/entities_core.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// A dead harpy that came down this far fell.
constexpr float fell_drop = 0.5f;

bool in_yard()
{
    // The level must have run for more than 30 frames, so one that has just come up does not pass
    // yet.
    return g_level && g_level->name() == demo_yard_level_name && engine.state() == cengine::state_running &&
           g_level->frames > 30;
}

harpy* yard_harpy()
{
    uobject* found = g_entities ? g_entities->e_find(demo_harpy_id).get() : nullptr;
    return found ? found->dcast_harpy() : nullptr;
}

// Hits until it dies (a few frames between, as shots would come).
bool kill(void (*frame)(), harpy& body)
{
    const gtl::weak_ptr<uobject> alive(&body);
    // Each hit carries a quarter of the health, so four suffice if they land in full; twenty leave
    // room for weaker ones.
    for (int shot = 0; shot < 20 && alive.get() && body.is_alive(); ++shot) {
        hit_info h;
        h.initiator = gtl::weak_ptr<uobject>(g_level->player());
        h.power = demo_harpy_health / 4;
        h.type = hit_info::type_bullet;
        h.flags = hit_info::forced;
        (void)body.hit(h);
        for (int i = 0; i < 5; ++i)
            frame();
    }
    // A body that has been destroyed gives false, since its state can no longer be read.
    return alive.get() && !body.is_alive();
}

} // namespace

demo_harpy_flight fly_demo_harpy(void (*frame)(), u32 leaps_wanted, int frame_limit)
{
    demo_harpy_flight flight;
    console()->execute("change_map %s", demo_yard_level_name);
    if (!demo_frames_until(in_yard, 20000)) {
        flight.missing = std::string("level '") + demo_yard_level_name + "'";
        return flight;
    }
    harpy* body = yard_harpy();
    harpy_brain_unit* brain = body ? body->brains() : nullptr;
    // The graph is started only once a brain is found, so a brain present in this branch means
    // that the graph failed.
    if (!brain || !run_skeleton_graph(*body)) {
        flight.missing = brain ? "graph for the harpy's skeleton" : std::string("harpy '") + demo_harpy_name + "'";
        return flight;
    }
    const gtl::weak_ptr<uobject> alive(body);
    brain->task().commit_scr(ai::scr_harpy_hide);
    const ucover::cover* perch = brain->cur_cover.get();
    (void)demo_frames_until(
        [&] {
            const ucover::cover* now_at = alive.get() ? brain->cur_cover.get() : nullptr;
            // Moments without a cover are skipped and the last perch is kept: A, none, B is one
            // leap, and A, none, A is no leap. The first cover found after starting with none is
            // not counted either.
            if (now_at && now_at != perch) {
                if (perch)
                    ++flight.leaps;
                perch = now_at;
            }
            return !alive.get() || flight.leaps >= leaps_wanted;
        },
        frame_limit);
    if (!alive.get())
        return flight;
    // Taken before the hits, because the harpy may already be falling in the frames that run
    // between them.
    const float before = body->xform.c.y;
    flight.killed = kill(frame, *body);
    (void)demo_frames_until([&] { return !alive.get() || before - body->xform.c.y >= fell_drop; }, 300);
    flight.drop = alive.get() ? before - body->xform.c.y : 0;
    return flight;
}

bool print_demo_harpy_flight(const demo_harpy_flight& flight)
{
    if (!flight.missing.empty()) {
        std::printf("demo_combat: the yard has no %s\n", flight.missing.c_str());
        return false;
    }
    // The verdict rests on the death and the drop; the leaps are just printed.
    if (flight.killed && flight.drop >= fell_drop) {
        std::printf("demo_combat: the harpy leapt between covers %u times and fell when killed\n", flight.leaps);
        return true;
    }
    std::printf("demo_combat: the harpy leapt between covers %u times, %s, and came down %.2f m\n", flight.leaps,
                flight.killed ? "died" : "lived", double(flight.drop));
    return false;
}

} // namespace vfx
