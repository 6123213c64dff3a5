/*
 * Puts the player before the monster, waits until its brain takes him as its enemy, then has its
 * task run two scripts one after the other. Both kinds of wait go through one frame loop that
 * looks at the brain only between its memory jobs. Each stage starts only if the one before it
 * succeeded, and the result records how far it got for the printer.
 */
#include "demo/monsters/demo_monster_wake.h"

#include <cstdio>

#include "demo/demo_player_walk.h"
#include "game/monsters/monster.h"
#include "game/monsters/monster_brain_unit.h"
#include "level/demo/demo_monster.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// How far before the monster the player stands (m).
constexpr float wake_distance = 6;

// Frames until `done` answers true while no memory job of the brain is in
// flight (its fields are the job's meanwhile); false after `limit` frames.
template <class Done>
bool frames_until(void (*frame)(), const monster_brain_unit& brain, int limit, Done done)
{
    for (int i = 0; i < limit; ++i) {
        // The test comes before the frame, so a condition that already holds costs none. The job
        // check must stay first: it keeps the condition from reading fields the job is working on.
        if (!brain.memory_job_in_flight() && done())
            return true;
        frame();
    }
    return false;
}

// Runs `id` on the monster's scripted task until the task has let it go.
bool run_script(void (*frame)(), monster_brain_unit& brain, ai::scripts id, int limit, demo_monster_wake& wake)
{
    monster_scripted_task& task = brain.task();
    task.select_scr(id);
    const ai_script* script = task.script();
    // The task may not have taken the script; waiting for its end would then watch some other
    // script.
    if (!script || script->_id != u32(id))
        return false;
    // The end shows as the task holding a different script, so the pointer from the start is kept
    // for comparison and for the name below.
    const bool ended = frames_until(frame, brain, limit, [&] { return task.script() != script; });
    if (!ended)
        return false;
    wake.ran.emplace_back(script->_name.c_str());
    if (task.state() == scripted_task::part_failed && task.fail_reason())
        wake.failed = task.fail_reason();
    return true;
}

} // namespace

demo_monster_wake wake_demo_monster(void (*frame)(), int frame_limit)
{
    demo_monster_wake wake;
    uobject* found = g_entities ? g_entities->e_find(str_shared(demo_monster_name)).get() : nullptr;
    monster* body = found ? found->dcast_monster() : nullptr;
    base_brain_unit* unit = body ? body->base_brains() : nullptr;
    monster_brain_unit* brain = unit ? unit->is_monster_brains() : nullptr;
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!brain || !player) {
        wake.missing = !body ? "monster 'demo_dark'" : !brain ? "monster brain" : "player";
        return wake;
    }
    const _vec3<float> at = {body->xform.c.x, body->xform.c.y, body->xform.c.z};
    // The offset follows the monster's forward axis at its own height: facing (0.6, 0, 0.8), the
    // player lands 3.6 m along x and 4.8 m along z from it.
    place_player(*player, {at.x + body->xform.k.x * wake_distance, at.y, at.z + body->xform.k.z * wake_distance}, at);
    wake.saw_player = frames_until(frame, *brain, frame_limit, [&] { return brain->enemy.get() == player; });
    if (!wake.saw_player)
        return wake;
    // A script that ended by failing still returns true, so the chase follows it; one that never
    // began or outlasted its frames stops here. Each wait gets the full frame limit anew.
    if (run_script(frame, *brain, ai::scr_monster_wake_angry, frame_limit, wake))
        (void)run_script(frame, *brain, ai::scr_monster_chase_enemy, frame_limit, wake);
    return wake;
}

bool print_demo_monster_wake(const demo_monster_wake& wake)
{
    if (!wake.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", wake.missing.c_str());
        return false;
    }
    if (!wake.saw_player) {
        std::printf("demo_combat: the monster never held the player as its enemy\n");
        return false;
    }
    std::string names;
    for (const std::string& name : wake.ran)
        names += (names.empty() ? "" : ", ") + name;
    std::printf("demo_combat: the monster ran %s\n", names.empty() ? "no script" : names.c_str());
    if (!wake.failed.empty())
        std::printf("demo_combat: the monster's last script ended failing: %s\n", wake.failed.c_str());
    // Two names mean both scripts came to an end, failed or not.
    return wake.ran.size() == 2;
}

} // namespace vfx
