/*
 * Has the second soldier's brain look for a cover against the player, and checks that the answer
 * came through the queue and ended in a locked cover. The same schedule call both starts the
 * search and collects its result, so it is repeated over frames until it stops answering -1.
 */
#include "demo/npc/demo_cover_search.h"

#include <cstdio>

#include "ai/cover/ucover.h"
#include "demo/demo_frames.h"
#include "demo/npc/demo_soldiers.h"
#include "game/npc/human/human_brain_unit.h"
#include "objects/base/human.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

demo_cover_search run_demo_cover_search(int frame_limit)
{
    demo_cover_search run;
    human* body = demo_soldier("demo_soldier_b");
    base_brain_unit* base = body ? body->base_brains() : nullptr;
    human_brain_unit* brain = base ? base->is_human_brains() : nullptr;
    uobject* player = g_level ? g_level->player() : nullptr;
    if (!brain || !player) {
        run.missing = !body ? "human 'demo_soldier_b'" : !brain ? "human brain of demo_soldier_b" : "player";
        return run;
    }
    // Enemy and position are set before the first call, so the search is scheduled with the player
    // as its target.
    brain->enemy = gtl::weak_ptr<uobject>(player);
    brain->enemy_pos = {player->xform.c.x, player->xform.c.y, player->xform.c.z};
    run.first = brain->schedule_find_set_lock_cover(1, 0, run.verdict);
    run.last = run.first;
    (void)demo_frames_until(
        [&] {
            // If the first call was already answered, no second one is made and frames stays 0.
            if (run.last != -1)
                return true;
            ++run.frames;
            run.last = brain->schedule_find_set_lock_cover(1, 0, run.verdict);
            return run.last != -1;
        },
        frame_limit);
    if (const ucover::cover* held = brain->cover().get()) {
        run.cover = held->cover_id;
        // Holding a cover and owning its lock are checked apart; the owner must be this very body.
        run.locked = held->owner.get() == body;
    }
    return run;
}

bool print_demo_cover_search(const demo_cover_search& run)
{
    if (run.missing) {
        std::printf("demo_ai: the cover search: the level has no %s\n", run.missing);
        return false;
    }
    // The first answer must be -1: a cover committed at once, with first and last both 1, fails
    // even when locked, because it did not show the queued path.
    const bool whole = run.first == -1 && run.last == 1 && run.cover != 0xFFFF && run.locked;
    if (whole)
        std::printf("demo_ai: demo_soldier_b's cover search ran on the task pool and committed cover %u\n", run.cover);
    else
        std::printf("demo_ai: demo_soldier_b's cover search: first %d, last %d after %u frames ('%s'), cover %u, "
                    "locked %d\n",
                    run.first, run.last, run.frames, run.verdict, run.cover, run.locked ? 1 : 0);
    return whole;
}

} // namespace vfx
