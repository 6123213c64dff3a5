#include "demo/npc/demo_soldier_fight.h"

#include <cstdio>

#include "demo/demo_player_walk.h"
#include "demo/npc/demo_soldiers.h"
#include "game/npc/human_brain_unit.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// How far before the soldier the player stands (m): inside its view and
// beyond the cover rules' near distance.
constexpr float meet_distance = 6;

// Frames until `done` answers true while no memory job of the brain is in
// flight (its fields are the job's meanwhile); false after `limit` frames.
template <class Done>
bool frames_until(void (*frame)(), const human_brain_unit& brain, int limit, Done done)
{
    for (int i = 0; i < limit; ++i) {
        if (!brain.memory_job_in_flight() && done())
            return true;
        frame();
    }
    return false;
}

} // namespace

demo_soldier_fight meet_demo_soldier_b(void (*frame)(), int frame_limit)
{
    demo_soldier_fight fight;
    human* body = demo_soldier("demo_soldier_b");
    base_brain_unit* unit = body ? body->base_brains() : nullptr;
    human_brain_unit* brain = unit ? unit->is_human_brains() : nullptr;
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!brain || !player) {
        fight.missing = !body ? "human 'demo_soldier_b'" : !brain ? "human brain" : "player";
        return fight;
    }
    const _vec3<float> at = {body->xform.c.x, body->xform.c.y, body->xform.c.z};
    place_player(*player, {at.x + body->xform.k.x * meet_distance, at.y, at.z + body->xform.k.z * meet_distance},
                 at);
    fight.saw_player = frames_until(frame, *brain, frame_limit, [&] { return brain->enemy.get() == player; });
    if (!fight.saw_player)
        return fight;
    fight.danger = frames_until(frame, *brain, frame_limit,
                                [&] { return brain->mental_state == human_brain_unit::mental_danger; });
    return fight;
}

bool print_demo_soldier_fight(const demo_soldier_fight& fight)
{
    if (!fight.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", fight.missing.c_str());
        return false;
    }
    if (fight.danger) {
        std::printf("demo_combat: demo_soldier_b saw the player and came to danger\n");
        return true;
    }
    std::printf("demo_combat: demo_soldier_b: %s\n",
                fight.saw_player ? "held the player but never came to danger" : "never held the player as its enemy");
    return false;
}

} // namespace vfx
