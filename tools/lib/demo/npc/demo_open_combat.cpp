/*
 * Puts the player in the open before soldier B, runs a given number of frames and records what the
 * soldier's common combat task did in them. fight_demo_soldier_b_in_the_open finds the soldier,
 * its brain and the player, then after each frame measures distances and, while the task is
 * active, lets script_watch tally new scripts into the same result struct; the end state is read
 * once the frames are over. print_demo_open_combat works from that struct alone, printing it and
 * giving the verdict.
 */
#include "demo/npc/demo_open_combat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/ai_animation.h"
#include "ai/scripts/ai_parts.h"
#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_scripts.h"
#include "ai/tasks/base_task_manager.h"
#include "demo/demo_player_walk.h"
#include "demo/npc/demo_soldiers.h"
#include "game/npc/human/human_brain_unit.h"
#include "level/level_render_writer.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// How far before the soldier the player stands (m), and how far inside the
// hall's walls.
constexpr float open_distance = 8;
constexpr float open_wall_margin = 2;

bool is_common_combat_script(ai::scripts id)
{
    // A range test on the enum's values: an id placed between these two counts as common combat,
    // so the enum's order matters here. The grenade throw is named on its own.
    return (id >= ai::scr_cc_move_around && id <= ai::scr_cc_ambush) || id == ai::scr_cc_throw_grenade;
}

// 8 m ahead of the soldier at `at` heading `heading`, or to a side or
// behind it when that would put the player into the hall's wall.
_vec3<float> open_point(const _vec3<float>& at, float heading)
{
    // One bound on |x| and |z| serves all four walls because the hall is taken as a square centred
    // on the origin.
    const float inside = demo_floor_size / 2 - open_wall_margin;
    _vec3<float> point = at;
    // Turns in radians, tried in order: straight ahead, about 46 degrees to either side, about 92,
    // then behind. Heading 0 looks along +z, so a soldier at the origin with heading 0 gets (0, y,
    // 8); a turn of 1.6 would give about (8, y, -0.2).
    for (const float turn : {0.0f, 0.8f, -0.8f, 1.6f, -1.6f, 3.1415927f}) {
        const float toward = heading + turn;
        point = {at.x + std::sin(toward) * open_distance, at.y, at.z + std::cos(toward) * open_distance};
        if (std::fabs(point.x) <= inside && std::fabs(point.z) <= inside)
            break;
    }
    return point;
}

_vec3<float> to_vec3(const _vector& v)
{
    return {v.x, v.y, v.z};
}

// Height is left out, so a change in the body's y alone doesn't count as movement.
float flat_distance(const _vector& a, const _vec3<float>& b)
{
    const float x = a.x - b.x, z = a.z - b.z;
    return std::sqrt(x * x + z * z);
}

// One frame's look at the task: a new script (a new selection or another
// id) that is a common-combat one counts.
struct script_watch {
    u32 selections = 0;
    ai::scripts current = ai::scr_none;

    void see(const common_combat_task& task, demo_open_combat& fight)
    {
        // Both are compared because the same script selected again changes only the selection
        // count, while a script that changes without a new selection shows only in the id.
        if (task.selections() == selections && task.current_scr() == current)
            return;
        // Stored before the filter below, so a script of another kind is remembered too and the
        // common-combat one that follows it counts as new.
        selections = task.selections();
        current = task.current_scr();
        if (!is_common_combat_script(current))
            return;
        // Repeats count here but not in the names: move_around, ambush, move_around gives 3
        // scripts and 2 names.
        ++fight.scripts;
        const std::string name = ai::script_tokens[current].name;
        if (std::find(fight.names.begin(), fight.names.end(), name) == fight.names.end())
            fight.names.push_back(name);
    }
};

} // namespace

demo_open_combat fight_demo_soldier_b_in_the_open(void (*frame)(), int frames)
{
    demo_open_combat fight;
    human* body = demo_soldier("demo_soldier_b");
    base_brain_unit* unit = body ? body->base_brains() : nullptr;
    human_brain_unit* brain = unit ? unit->is_human_brains() : nullptr;
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    common_combat_task* task = brain ? brain->common_combat_task() : nullptr;
    // One test covers the whole chain above, since a null body or brain leaves the task null as
    // well; is_alive() is therefore reached only with a body. The message names the first link
    // that is absent.
    if (!task || !player || !body->is_alive()) {
        fight.missing = !body    ? "human 'demo_soldier_b'"
                        : !task  ? "human brain with a common combat task"
                        : !player ? "player"
                                  : "living soldier B";
        return fight;
    }
    // Copied before any frame runs, because body->xform changes as the soldier moves and `went` is
    // measured from this starting place.
    const _vec3<float> at = {body->xform.c.x, body->xform.c.y, body->xform.c.z};
    place_player(*player, open_point(at, base_npc::heading(body->xform)), at);
    script_watch watch;
    // Starts at the placed distance, so a soldier that never comes closer reports 8.
    fight.nearest = open_distance;
    for (int i = 0; i < frames; ++i) {
        frame();
        // Distances are taken after every frame, also when the task isn't active; active_frames
        // and the scripts leave those frames out.
        fight.went = std::max(fight.went, flat_distance(body->xform.c, at));
        fight.nearest = std::min(fight.nearest, flat_distance(body->xform.c, to_vec3(player->xform.c)));
        if (!task->is_active())
            continue;
        ++fight.active_frames;
        watch.see(*task, fight);
    }
    // A snapshot after the last frame: an enemy held earlier and dropped since shows as not held.
    fight.held = brain->enemy.get() == player;
    fight.mental_state = u32(brain->mental_state);
    const base_task* current = brain->tasks.cur_task();
    fight.task_at_end = current ? current->debug_info() : "none";
    fight.lean_param = task->lean_param;
    fight.kneel_yaw_param = task->kneel_yaw_param;
    fight.move_yaw_param = task->move_yaw_param;
    fight.goal_kind = u32(brain->animation.path_manager.goaltype_value);
    fight.waypoints = brain->animation.path_manager.waypoints.size();
    if (const ai_script* script = task->script()) {
        fight.script_at_end = script->_name.c_str();
        fight.part_index = task->part_index();
        // The index is reported as it stands, but one at or past the end of the parts has no name,
        // and part_at_end stays empty.
        if (fight.part_index < script->parts.size())
            fight.part_at_end = ai::parts_names[script->parts[fight.part_index].code].name;
    }
    return fight;
}

bool print_demo_open_combat(const demo_open_combat& fight)
{
    if (!fight.missing.empty()) {
        std::printf("demo_combat: the level has no %s for open combat\n", fight.missing.c_str());
        return false;
    }
    if (fight.scripts == 0) {
        std::printf("demo_combat: open combat ran no scripts (the task current %u frames; the player %s, mental "
                    "state %u, the task at the end '%s')\n",
                    fight.active_frames, fight.held ? "held" : "not held", fight.mental_state,
                    fight.task_at_end.c_str());
        return false;
    }
    std::string names;
    for (const std::string& name : fight.names)
        names += (names.empty() ? "" : ", ") + name;
    std::printf("demo_combat: open combat ran %u scripts (%s)\n", fight.scripts, names.c_str());
    std::printf("demo_combat: open combat took soldier B %.1f m from its place, to %.1f m from the player; it ended "
                "on %s at part %u (%s), its goal of kind %u with %u waypoints\n",
                double(fight.went), double(fight.nearest),
                fight.script_at_end.empty() ? "no script" : fight.script_at_end.c_str(), fight.part_index,
                fight.part_at_end.c_str(), fight.goal_kind, fight.waypoints);
    constexpr u16 none = 0xFFFF;
    // 0xFFFF is also these fields' default, so one parameter left unset is enough to fail the
    // check. Scripts did run if this point is reached, so the result rests on the three parameters
    // alone.
    const bool found = fight.lean_param != none && fight.kneel_yaw_param != none && fight.move_yaw_param != none;
    std::printf("demo_combat: open combat %s soldier B's parameters cc_lean %u, cc_kneel_yaw %u and move_yaw %u by "
                "name\n",
                found ? "found" : "did not find all of", fight.lean_param, fight.kneel_yaw_param, fight.move_yaw_param);
    return found;
}

} // namespace vfx
