/*
 * Leads the lurker through hiding, sighting, lookout and chase, and records what its brain did at
 * each stage. Each stage sets the player's place or the lurker's ordered state, then runs frames
 * until a predicate over the brain's current script, part and distance to its lair holds. The
 * stages share one result, whose early flags decide whether the later stages run and which line is
 * printed. The lurker's allegiance and the player's brain binding are changed for the sighting and
 * put back at the end of the run, and the player's place and head angles after it.
 */
#include "demo/monsters/demo_lurker_chase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/scripts/ai_parts.h"
#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_scripts.h"
#include "ai/tasks/scripted_task.h"
#include "demo/demo_player_walk.h"
#include "demo/demo_sight.h"
#include "game/monsters/lurker/lurker.h"
#include "game/monsters/lurker/lurker_brain_unit.h"
#include "game/monsters/lurker/lurker_covers.h"
#include "game/monsters/lurker/lurker_scripted_task.h"
#include "level/demo/monsters/demo_lurker.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

using lurker_mind = lurker_brain_unit;

// Where the player stands: 3 m before the lair, in the open.
constexpr float lurker_player_spot[3] = {demo_lurker_position[0], 0.05f, demo_lurker_position[2] + 3};
// Within this of a lair (m) the lurker is in it (its brain's own measure).
constexpr float lair_reach = 1.0f;
// The largest finite float stands for "no lair": it fails each test for being within reach, and
// the chase leaves it out of its farthest distance.
constexpr float far_away = 3.4028235e38f;

// The predicate is called only while no memory job is in flight, so it can read the brain, or give
// it orders, between updates. It is tested before each frame: a condition that already holds costs
// no frame, and one that comes true in the last frame is not seen. Frames spent with a job in
// flight count towards the limit too. Some callers use the predicate to collect what they see, so
// it may have side effects.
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

// Sets the body even when it has no brain, so that the caller can tell which of the two is
// missing.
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
        return far_away;
    // Measured on the ground plane, height left out: offsets of 0.3 and 0.4 m give 0.5 m, within
    // reach, however far above or below the lair the body is.
    const float x = body.xform.c.x - lair->position.x, z = body.xform.c.z - lair->position.z;
    return std::sqrt(x * x + z * z);
}

// The script of the lurker's current task (its own, or the melee attack
// task's) and the part it stands at.
const scripted_task* current_task(const lurker_mind& brain)
{
    // Null both without a task and with one that is not scripted; the callers below read either as
    // "no script".
    const base_task* task = brain.tasks.cur_task();
    return task ? task->is_scripted_task() : nullptr;
}

ai::scripts current_script(const lurker_mind& brain)
{
    const scripted_task* task = current_task(brain);
    const ai_script* script = task ? task->script() : nullptr;
    return script ? ai::scripts(script->_id) : ai::scr_none;
}

ai::parts current_part(const lurker_mind& brain)
{
    const scripted_task* task = current_task(brain);
    const ai_script* script = task ? task->script() : nullptr;
    // The index can lie past the last part, so it is checked before the lookup; part 0 is then the
    // answer, as it is without a script.
    return script && task->part_index() < script->parts.size() ? script->parts[task->part_index()].code
                                                               : ai::parts(0);
}

// "scr_x at part_y".
std::string where_in_script(const lurker_mind& brain)
{
    std::string at = ai::script_tokens[current_script(brain)].name;
    const scripted_task* task = current_task(brain);
    const ai_script* script = task ? task->script() : nullptr;
    // The same check is repeated here so that the fallback part is not printed as if the lurker
    // stood at it.
    if (script && task->part_index() < script->parts.size())
        at += std::string(" at ") + ai::parts_names[current_part(brain)].name;
    return at;
}

bool hiding_in_lair(const lurker& body, const lurker_mind& brain)
{
    // Without a lair the distance is far_away, so the script alone does not count as hiding.
    return current_script(brain) == ai::scr_lurker_hiding && distance_to_lair(body, brain) <= lair_reach;
}

// The player before the lair, facing `toward`.
void stand_player(cplayer& player, const _vec3<float>& toward)
{
    place_player(player, {lurker_player_spot[0], lurker_player_spot[1], lurker_player_spot[2]}, toward);
}

void wait_for_sight(void (*frame)(), lurker& body, lurker_mind& brain, cplayer& player, int limit,
                    demo_lurker_chase& out)
{
    // Stays hostile through the lookout and the chase; run_chase makes it neutral again.
    body.friend_type = demo_enemy_friend_type;
    stand_player(player, {body.xform.c.x, body.xform.c.y, body.xform.c.z});
    bind_player_brain(player, brain.ground_holder());
    // Both must hold at the same look: an enemy noticed after the lurker has left its lair does
    // not count.
    out.saw_from_lair = lurker_frames_until(
        frame, brain, limit, [&] { return brain.enemy.get() == &player && hiding_in_lair(body, brain); });
}

// Alerted, the player looking away: the lookout's wait runs and the
// lookout script gives way to the next, the lurker in its lair throughout.
void look_out(void (*frame)(), lurker& body, lurker_mind& brain, cplayer& player, int limit, demo_lurker_chase& out)
{
    gtl::weak_ptr<ucover::cover> lookout, back;
    // The first search fills `lookout`, which the second starts from, so their order matters: lair
    // to lookout, then lookout back to lair.
    out.lookout_anim = find_anim(brain.lair, ucover::e_cover_type(lurker_covers::lookout), lookout).c_str();
    out.lair_anim = find_anim(lookout, ucover::e_cover_type(lurker_covers::lair), back).c_str();
    // The point faced is 3 m beyond the player's spot, on the side away from the lurker's place,
    // which turns his back to it.
    stand_player(player, {lurker_player_spot[0], lurker_player_spot[1], lurker_player_spot[2] + 3});
    // Between frames: the brain's update is not running now.
    brain.vs_state(lurker::alerted, 0);
    // Both flags latch: `waited` stays true once the lookout part has been seen, and `stayed`
    // stays false after one look beyond the lair's reach.
    bool waited = false, stayed = true;
    out.looked_out = lurker_frames_until(frame, brain, limit, [&] {
        stayed = stayed && distance_to_lair(body, brain) <= lair_reach;
        const bool looking = current_script(brain) == ai::scr_lurker_lookout;
        waited = waited || (looking && current_part(brain) == ai::part_lurker_lookout);
        // Leaving the lookout script counts only after its waiting part was seen; a script broken
        // off earlier keeps the wait going. `stayed` is read after the loop has ended, so it
        // covers every look.
        return waited && !looking;
    }) && stayed;
}

// One frame's look at the chase: a new script is logged, the way out and
// back measured.
void watch_chase(const lurker& body, const lurker_mind& brain, ai::scripts& last, demo_lurker_chase& out)
{
    const ai::scripts now = current_script(brain);
    // Idle and empty gaps are not logged but still become `last`, so a script that resumes after
    // one is logged again: chase, none, chase gives two entries.
    if (now != last && now != ai::scr_none && now != ai::scr_idle_stand)
        out.scripts.push_back(ai::script_tokens[now].name);
    last = now;
    const float away = distance_to_lair(body, brain);
    // Without this test a moment with no lair would leave the farthest distance at far_away, and
    // the lurker would seem to have gone out.
    if (away < far_away)
        out.farthest = std::max(out.farthest, away);
    const bool escaped = std::find(out.scripts.begin(), out.scripts.end(), "scr_lurker_escape") != out.scripts.end();
    // The lurker starts inside its lair, so being there proves nothing by itself. It must have run
    // the escape script and been more than 2 m away: farthest 3.5 m and now 0.8 m counts, farthest
    // 1.5 m does not.
    out.back_in_lair = escaped && out.farthest > 2 * lair_reach && away <= lair_reach;
}

// Aggressive, the player facing it: it climbs out, chases and bites him,
// and escapes back.
void chase(void (*frame)(), lurker& body, lurker_mind& brain, cplayer& player, int limit, demo_lurker_chase& out)
{
    stand_player(player, {body.xform.c.x, body.xform.c.y, body.xform.c.z});
    // The brain's counter is not reset here, so the chase's own bites are the difference: 3 before
    // and 5 after give 2.
    const u32 bites = brain.bites.load();
    brain.vs_state(lurker::aggressive, 1);
    // Starting from no script, the first look also logs a script that was already running when the
    // order was given.
    ai::scripts last = ai::scr_none;
    (void)lurker_frames_until(frame, brain, limit, [&] {
        watch_chase(body, brain, last, out);
        return out.back_in_lair;
    });
    out.bites = brain.bites.load() - bites;
}

void run_chase(void (*frame)(), lurker& body, lurker_mind& brain, cplayer& player, int limit, demo_lurker_chase& out)
{
    out.hid = lurker_frames_until(frame, brain, limit, [&] { return hiding_in_lair(body, brain); });
    // Nothing has been changed yet at this point, so there is nothing to put back; the script and
    // lair are noted now for the printed line.
    if (!out.hid) {
        out.waited_in = where_in_script(brain);
        out.had_lair = brain.has_lair();
        return;
    }
    wait_for_sight(frame, body, brain, player, limit, out);
    // The chase depends on the sighting alone, so it runs even when the lookout failed and both
    // get their own line.
    if (out.saw_from_lair)
        look_out(frame, body, brain, player, limit, out);
    if (out.saw_from_lair)
        chase(frame, body, brain, player, limit, out);
    body.friend_type = demo_lurker_neutral;
    // The order is given inside the predicate so that it falls between brain updates; returning
    // true makes it a single order.
    lurker_frames_until(frame, brain, limit, [&] {
        brain.vs_state(lurker::hidden, 0);
        return true;
    });
    // Undoes the binding made in wait_for_sight, and has no effect on the run's result if the
    // sighting failed.
    bind_player_brain(player, nullptr);
}

bool ran(const demo_lurker_chase& chase, const char* name)
{
    return std::find(chase.scripts.begin(), chase.scripts.end(), name) != chase.scripts.end();
}

std::string joined(const std::vector<std::string>& names)
{
    std::string all;
    for (const std::string& name : names)
        all += (all.empty() ? "" : ", ") + name;
    return all.empty() ? "no script" : all;
}

bool print_lookout(const demo_lurker_chase& chase)
{
    if (chase.looked_out)
        std::printf("demo_combat: the lurker looked out from its lair (anims %s, %s) and went back in\n",
                    chase.lookout_anim.c_str(), chase.lair_anim.c_str());
    else
        std::printf("demo_combat: the lurker did not look out from its lair and go back in (anims '%s', '%s')\n",
                    chase.lookout_anim.c_str(), chase.lair_anim.c_str());
    return chase.looked_out;
}

bool print_chase(const demo_lurker_chase& chase)
{
    // The escape script is not named here because back_in_lair already requires it.
    const bool chased = ran(chase, "scr_lurker_chase_enemy") && ran(chase, "scr_melee_attack") &&
                        chase.bites > 0 && chase.back_in_lair;
    if (chased)
        std::printf("demo_combat: the lurker climbed out to chase the player, bit him %u times and went back to "
                    "its lair (%s)\n",
                    chase.bites, joined(chase.scripts).c_str());
    else
        std::printf("demo_combat: the lurker did not chase the player out of its lair and go back: it ran %s, "
                    "went %.1f m from it, bit %u times and %s\n",
                    joined(chase.scripts).c_str(), chase.farthest, chase.bites,
                    chase.back_in_lair ? "went back" : "did not go back");
    return chased;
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
    // Copied before the run, which moves the player and turns his head; both are restored
    // whichever stage the run ended at.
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
    if (!chase.saw_from_lair) {
        std::printf("demo_combat: the lurker hid in its lair but never held the player as its enemy from it\n");
        return false;
    }
    std::printf("demo_combat: the lurker hid in its lair and held the player as its enemy from it\n");
    const bool looked = print_lookout(chase);
    // print_chase stands on the left so that its line is printed even when the lookout failed; the
    // other way round, && would skip it.
    return print_chase(chase) && looked;
}

} // namespace vfx
