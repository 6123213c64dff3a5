#include "demo/monsters/demo_lurker_chase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/scripts/ai_parts.h"
#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_scripts.h"
#include "demo/demo_player_walk.h"
#include "demo/demo_sight.h"
#include "game/monsters/lurker/lurker.h"
#include "game/monsters/lurker/lurker_brain_unit.h"
#include "game/monsters/lurker/lurker_scripted_task.h"
#include "level/demo/monsters/demo_lurker.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

using lurker_mind = lurker_brain_unit;

// Where the player stands: 3 m before the lair, in the open.
constexpr float lurker_player_spot[3] = {-16, 0.05f, -14};
// Within this of a lair (m) the lurker is in it (its brain's own measure).
constexpr float lair_reach = 1.0f;

template <class Done>
bool lurker_frames_until(void (*frame)(), const lurker_mind& brain, int limit, Done done)
{
    for (int i = 0; i < limit; ++i) {
        if (!brain.memory_job_in_flight() && done())
            return true;
        frame();
    }
    return false;
}

lurker_mind* find_lurker(lurker*& body)
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(demo_lurker_name)).get() : nullptr;
    body = found ? found->dcast_lurker() : nullptr;
    return body ? body->lurker_brain() : nullptr;
}

float distance_to_lair(const lurker& body, const lurker_mind& brain)
{
    const ucover::cover* lair = brain.lair.get();
    if (!lair)
        return 3.4028235e38f;
    const float x = body.xform.c.x - lair->position.x, z = body.xform.c.z - lair->position.z;
    return std::sqrt(x * x + z * z);
}

ai::scripts lurker_script(const lurker_mind& brain)
{
    const lurker_scripted_task* task = brain.lurker_task();
    return task ? task->current_scr() : ai::scr_none;
}

// "scr_x at part_y".
std::string where_in_script(const lurker_mind& brain)
{
    std::string at = ai::script_tokens[lurker_script(brain)].name;
    const lurker_scripted_task* task = brain.lurker_task();
    const ai_script* script = task ? task->script() : nullptr;
    if (script && task->part_index() < script->parts.size())
        at += std::string(" at ") + ai::parts_names[script->parts[task->part_index()].code].name;
    return at;
}

bool hiding_in_lair(const lurker& body, const lurker_mind& brain)
{
    return lurker_script(brain) == ai::scr_lurker_hiding && distance_to_lair(body, brain) <= lair_reach;
}

// One frame's look: a new script is logged, the way out and back
// measured, and whether it holds the player as its enemy.
void watch_lurker(const lurker& body, const lurker_mind& brain, const cplayer& player, ai::scripts& last,
                  demo_lurker_chase& out)
{
    const ai::scripts now = lurker_script(brain);
    if (now != last && now != ai::scr_none)
        out.scripts.push_back(ai::script_tokens[now].name);
    last = now;
    out.saw_player = out.saw_player || brain.enemy.get() == &player;
    const float away = distance_to_lair(body, brain);
    if (brain.has_lair() && away < 3.4028235e38f)
        out.farthest = std::max(out.farthest, away);
    out.back_in_lair = out.farthest > 2 * lair_reach && away <= lair_reach;
}

// The player stands before the lair, his brain on the map; the squad turns
// aggressive, as the level's lurker-state action would turn it.
void run_chase(void (*frame)(), lurker& body, lurker_mind& brain, cplayer& player, int limit, demo_lurker_chase& out)
{
    out.hid = lurker_frames_until(frame, brain, limit, [&] { return hiding_in_lair(body, brain); });
    if (!out.hid) {
        out.waited_in = where_in_script(brain);
        out.had_lair = brain.has_lair();
        return;
    }
    body.friend_type = demo_enemy_friend_type;
    place_player(player, {lurker_player_spot[0], lurker_player_spot[1], lurker_player_spot[2]},
                 {body.xform.c.x, body.xform.c.y, body.xform.c.z});
    bind_player_brain(player, brain.ground_holder());
    const u32 bites = brain.bites.load();
    // Between frames: the brain's update is not running now.
    brain.vs_state(lurker::aggressive, 1);
    ai::scripts last = ai::scr_none;
    (void)lurker_frames_until(frame, brain, limit, [&] {
        watch_lurker(body, brain, player, last, out);
        return out.back_in_lair;
    });
    out.bites = brain.bites.load() - bites;
    body.friend_type = demo_lurker_neutral;
    lurker_frames_until(frame, brain, limit, [&] {
        brain.vs_state(lurker::hidden, 0);
        return true;
    });
    bind_player_brain(player, nullptr);
}

bool ran(const demo_lurker_chase& chase, const char* name)
{
    return std::find(chase.scripts.begin(), chase.scripts.end(), name) != chase.scripts.end();
}

} // namespace

demo_lurker_chase chase_with_demo_lurker(void (*frame)(), int frame_limit)
{
    demo_lurker_chase chase;
    lurker* body = nullptr;
    lurker_mind* brain = find_lurker(body);
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!brain || !player) {
        chase.missing = !body ? "lurker 'demo_lurker'" : !brain ? "lurker brain" : "player";
        return chase;
    }
    const _matrix start = player->xform;
    const _vec3<float> head = player->head;
    run_chase(frame, *body, *brain, *player, frame_limit, chase);
    player->force_transform(start, 0);
    player->head_angles(head.x, head.y, head.z);
    return chase;
}

bool print_demo_lurker_chase(const demo_lurker_chase& chase)
{
    if (!chase.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", chase.missing.c_str());
        return false;
    }
    if (!chase.hid) {
        std::printf("demo_combat: the lurker never hid in a lair: it ran %s, %s\n", chase.waited_in.c_str(),
                    chase.had_lair ? "a lair taken" : "no lair taken");
        return false;
    }
    if (chase.saw_player && ran(chase, "scr_lurker_chase_enemy") && chase.back_in_lair) {
        std::printf("demo_combat: the lurker hid in its lair, climbed out to chase the player and went back\n");
        return true;
    }
    std::string went;
    for (const std::string& name : chase.scripts)
        went += (went.empty() ? "" : ", ") + name;
    const char* out = ran(chase, "scr_lurker_lair_to_lair") ? "scr_lurker_lair_to_lair"
                      : ran(chase, "scr_lurker_chase_enemy") ? "scr_lurker_chase_enemy"
                                                              : nullptr;
    if (out && chase.back_in_lair)
        std::printf("demo_combat: the lurker hid in its lair, climbed out (%s, %.1f m) and went back to its lair; "
                    "%s, bit %u times (%s)\n",
                    out, chase.farthest, chase.saw_player ? "it held the player" : "it never held the player",
                    chase.bites, went.c_str());
    else
        std::printf("demo_combat: the lurker hid in its lair, then ran %s, went %.1f m from it and %s\n",
                    went.empty() ? "no script" : went.c_str(), chase.farthest,
                    chase.back_in_lair ? "went back" : "did not go back");
    return out && chase.back_in_lair;
}

} // namespace vfx
