/*
 * Plays a staged cover fight between the demo soldier and the player, then a save and load while
 * he holds the cover, and judges both. The fight hands his brain an enemy and a cover, moves the
 * player about, and logs each change of cover script while frames run; the printing functions
 * alone decide from that log and the final state whether it went right. The save step assigns no
 * cover itself, so it relies on the fight having been run first. Both work through the brain's
 * current task, which is polled and never driven directly.
 */
#include "demo/npc/demo_cover_fight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ai/cover/ucover.h"
#include "ai/tasks/cover_task.h"
#include "demo/demo_frames.h"
#include "demo/npc/demo_soldiers.h"
#include "game/npc/human/human_brain_unit.h"
#include "level/demo/demo_open_fire.h"
#include "objects/base/human.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

struct script_name {
    u32 id;
    const char* name;
};
// Two ids share the name "goto_cover", one from cover combat and one from the cover task, so a
// printed list does not tell them apart; attacked() accepts only the combat one.
constexpr script_name names[] = {
    {ai::scr_combat_goto_cover, "goto_cover"}, {ai::scr_combat_walkto_cover, "walkto_cover"},
    {ai::scr_combat_change_cover_ex, "change_cover"}, {ai::scr_cover_goto_cover, "goto_cover"},
    {ai::scr_cover_enter_cover, "enter"}, {ai::scr_cover_enter_cover_reload, "enter_reload"},
    {ai::scr_cover_lookout, "lookout"}, {ai::scr_cover_attack, "attack"}, {ai::scr_cover_idle, "idle"},
    {ai::scr_cover_wait, "wait"}, {ai::scr_cover_wait_for_exit, "wait_for_exit"}, {ai::scr_cover_reload, "reload"},
    {ai::scr_cover_ambush, "ambush"}, {ai::scr_cover_exit_cover, "exit_cover"}, {ai::scr_cover_exit, "exit"},
};

// An id outside the table, scr_none included, gives "other", so the result is never null and can
// go straight to a %s.
const char* name_of(u32 id)
{
    for (const script_name& n : names)
        if (n.id == id)
            return n.name;
    return "other";
}

// The cover script the brain's current task plays, scr_none for another task.
u32 cover_script(human_brain_unit& brain)
{
    const base_task* current = brain.tasks.cur_task();
    if (current == brain.cover_task())
        return brain.cover_task()->current_scr();
    if (current == brain.cover_combat_task())
        return brain.cover_combat_task()->current_scr();
    // record() skips this value, so time spent in another task leaves no entry in the log.
    return ai::scr_none;
}

// The first scripts: the walk there, the entry and an attack.
bool attacked(const std::vector<u32>& scripts)
{
    // The size test comes first because it guards the three indexes. Only the start of the list is
    // compared, so once this is true it stays true as scripts are appended, and a list that began
    // with walkto_cover never passes.
    return scripts.size() >= 3 && scripts[0] == ai::scr_combat_goto_cover &&
           (scripts[1] == ai::scr_cover_enter_cover || scripts[1] == ai::scr_cover_enter_cover_reload) &&
           scripts[2] == ai::scr_cover_attack;
}

// Then, with the player away, the idle once the attacks and reloads his
// sight of the player kept up are over, a lookout, and once he is back an
// attack.
bool looked_out_and_attacked(const std::vector<u32>& scripts)
{
    // Besides its meaning, this guarantees the three entries that begin() + 3 below steps over.
    if (!attacked(scripts))
        return false;
    // Each search starts where the last one stopped, so order counts but gaps are allowed:
    // goto_cover, enter, attack, reload, attack, idle, lookout, attack passes. With no idle the
    // search for the lookout runs over an empty range and also gives end(), so the answer is
    // false.
    const auto idle = std::find(scripts.begin() + 3, scripts.end(), u32(ai::scr_cover_idle));
    const auto lookout = std::find(idle, scripts.end(), u32(ai::scr_cover_lookout));
    return lookout != scripts.end() && std::find(lookout, scripts.end(), u32(ai::scr_cover_attack)) != scripts.end();
}

// Looks the soldier up by name on every call and keeps no pointer, so it can be asked again after
// a load. Null when he is absent, dead or without a human brain.
human_brain_unit* soldier_brain()
{
    uobject* body = g_entities ? g_entities->e_find(str_shared("demo_soldier")).get() : nullptr;
    return body && body->is_alive() && body->base_brains() ? body->base_brains()->is_human_brains() : nullptr;
}

// A snapshot by value, so the states before and after the load can be compared once the objects
// they came from are gone. Without a cover task it keeps its defaults, which holds_demo_cover()
// rejects.
demo_cover_hold hold_now()
{
    demo_cover_hold hold;
    human_brain_unit* brain = soldier_brain();
    const cover_task* task = brain ? brain->cover_task() : nullptr;
    if (!task)
        return hold;
    hold.found = true;
    hold.current = brain->tasks.cur_task() == task;
    hold.in_cover = (brain->state_bits & cover_task::mem_in_cover) != 0;
    const ucover::cover* held = task->held_cover().get();
    const ucover::human_combat_cover* record = nullptr;
    if (held) {
        hold.cover = held->cover_id;
        // The lookup fills record before the right side reads it. The match is by address: the
        // task must point at the manager's own record, not at an equal copy.
        hold.hc_matches = ucover_manager->find_corresponding_hcc(*held, record) && record == task->hc_cover();
    }
    hold.pose = task->selected_pose;
    hold.script = task->current_scr();
    hold.part = task->part_index();
    return hold;
}

// Soldier B ends his scripted fire with the player as his enemy and walks
// up to him, where he stands in the line from the cover to the player:
// while the cover fight plays he waits on the gunner's mark, out of the
// scheduler, and takes up his own fight again after it.
class soldier_b_set_aside {
public:
    // Does its work by scope: the constructor moves him and takes him out of the scheduler, the
    // destructor puts him back in on whichever path the fight returns. He is not moved back from
    // the mark.
    soldier_b_set_aside() : m_body(demo_soldier("demo_soldier_b"))
    {
        uobject* body = m_body.get();
        if (!body)
            return;
        // Starting from his own transform keeps his rotation; only the position is replaced.
        _matrix mark = body->xform;
        mark.c = {demo_gunner_mark[0], demo_gunner_mark[1], demo_gunner_mark[2], 1};
        body->force_transform(mark, 1);
        body->register_scheduler(false);
    }
    ~soldier_b_set_aside()
    {
        // The weak pointer is asked again, since the body may have gone while the fight ran.
        if (uobject* body = m_body.get())
            body->register_scheduler(true);
    }
    // A copy's destructor would put him back into the scheduler while the fight still plays.
    soldier_b_set_aside(const soldier_b_set_aside&) = delete;
    soldier_b_set_aside& operator=(const soldier_b_set_aside&) = delete;

private:
    gtl::weak_ptr<uobject> m_body;
};

} // namespace

bool demo_cover_hold::holds_demo_cover() const
{
    return found && current && in_cover && cover == demo_cover_fight_cover && hc_matches;
}

demo_cover_save run_demo_cover_save(int frame_limit)
{
    demo_cover_save run;
    // Waits for the hold first, so that the save catches him inside the cover task.
    if (!demo_frames_until([] { return hold_now().holds_demo_cover(); }, frame_limit)) {
        run.failed = "the soldier did not hold the demo cover in his cover task";
        return run;
    }
    run.failed = demo_save_and_load(
        "demo_cover", frame_limit * 20, [&] { run.saved = hold_now(); }, [&] { run.loaded = hold_now(); });
    return run;
}

bool print_demo_cover_save(const demo_cover_save& run)
{
    if (run.failed) {
        std::printf("demo_ai: cover: the save in cover failed: %s\n", run.failed);
        return false;
    }
    const auto told = [](const demo_cover_hold& h) {
        char line[160];
        std::snprintf(line, sizeof(line), "%s cover %u (pose %u, %s at part %u)%s",
                      h.holds_demo_cover() ? "holding" : "not holding", unsigned(h.cover), h.pose, name_of(h.script),
                      h.part, h.current && h.in_cover ? "" : ", not in the cover task");
        return std::string(line);
    };
    // Equality covers every field, pose, script and part included, so a task restored one part
    // further on fails. Asking that the saved state held the cover keeps two empty snapshots from
    // passing as the same.
    const bool same = run.saved.holds_demo_cover() && run.loaded == run.saved;
    if (same)
        std::printf("demo_ai: cover: saved %s and loaded back holding it the same\n", told(run.saved).c_str());
    else
        std::printf("demo_ai: cover: saved %s, loaded %s\n", told(run.saved).c_str(), told(run.loaded).c_str());
    return same;
}

demo_cover_fight run_demo_cover_fight(int frame_limit)
{
    demo_cover_fight run;
    uobject* body = g_entities->e_find(str_shared("demo_soldier")).get();
    human_brain_unit* brain = body && body->is_alive() && body->base_brains() ? body->base_brains()->is_human_brains()
                                                                             : nullptr;
    uobject* player = g_level ? g_level->player() : nullptr;
    if (!brain || !brain->cover_task() || !player) {
        run.missing = "no living 'demo_soldier' with a human brain, or no player";
        return run;
    }
    const gtl::weak_ptr<ucover::cover> wanted = ucover_manager->find(demo_cover_fight_cover);
    const ucover::human_combat_cover* hc = nullptr;
    if (!wanted.get() || !ucover_manager->find_corresponding_hcc(*wanted.get(), hc)) {
        run.missing = "the demo's human combat cover is missing";
        return run;
    }
    // Made only after the checks above, so a run that reports something missing has moved nobody.
    // It lives until the function returns.
    const soldier_b_set_aside aside;
    const _matrix own_place = player->xform;
    _matrix front = own_place;
    front.c = {demo_cover_fight_front[0], demo_cover_fight_front[1], demo_cover_fight_front[2], 1};
    player->force_transform(front, 1);
    brain->set_enemy(gtl::weak_ptr<uobject>(player), player);
    brain->cover(wanted, hc, 1.0f, 0);
    brain->force_cover = wanted;
    const auto record = [&] {
        const u32 now = cover_script(*brain);
        // Called every frame but logs only changes: attack, attack, reload, attack becomes attack,
        // reload, attack.
        if (now != ai::scr_none && (run.scripts.empty() || run.scripts.back() != now))
            run.scripts.push_back(now);
        return now;
    };
    (void)demo_frames_until(
        [&] {
            const u32 now = record();
            const cover_task& task = *brain->cover_task();
            if (now == ai::scr_cover_enter_cover || now == ai::scr_cover_enter_cover_reload) {
                // Rewritten on each polled frame of the entry, so the values of the last such
                // frame stand. If no entry is seen, the defaults remain and the verdict fails.
                run.enter_time_set = task.enter_time != 0;
                run.pose = task.selected_pose;
                run.holds_cover = task.held_cover().get() == wanted.get() && task.hc_cover() == hc;
            }
            // Latched, because the brain's wish to fire may be gone again by the frame that is
            // polled next.
            run.fired = run.fired || (now == ai::scr_cover_attack && brain->weapon.values[0] != 0);
            // The attack script alone does not end the wait; he must also have wished to fire
            // during it.
            return attacked(run.scripts) && run.fired;
        },
        frame_limit);
    // The player steps far out of sight: the soldier's fire ends, he idles
    // behind the cover and, once his memory lets the player go, looks out;
    // then the player comes back and is attacked.
    const _matrix back = player->xform;
    // Without the opening attack the player stays, and the log goes to the printer as it is.
    if (attacked(run.scripts)) {
        _matrix away = back;
        away.c = {demo_cover_fight_away[0], demo_cover_fight_away[1], demo_cover_fight_away[2], 1};
        player->force_transform(away, 1);
        (void)demo_frames_until([&] { return record() == ai::scr_cover_lookout; }, frame_limit * 3);
        player->force_transform(back, 1);
        // back() is valid here, as attacked() has proved at least three entries. If the lookout
        // never came, waiting for the attack after it would only use up frames.
        if (run.scripts.back() == ai::scr_cover_lookout)
            (void)demo_frames_until([&] { return record() == ai::scr_cover_attack; }, frame_limit);
    }
    // Done whether or not the fight succeeded, so the player ends where he stood before it.
    player->force_transform(own_place, 1);
    const float dx = wanted.get()->position.x - body->xform.c.x, dz = wanted.get()->position.z - body->xform.c.z;
    // Height is left out. Offsets of 0.3 m and 0.3 m give about 0.42 m, within the 0.5 m that the
    // verdict allows.
    run.off = std::sqrt(dx * dx + dz * dz);
    return run;
}

bool print_demo_cover_fight(const demo_cover_fight& run)
{
    if (run.missing) {
        std::printf("demo_ai: cover: %s\n", run.missing);
        return false;
    }
    // Pose 6 is the field's initial value, so a pose below 6 means that one was taken.
    if (looked_out_and_attacked(run.scripts) && run.enter_time_set && run.holds_cover && run.pose < 6 &&
        run.off <= 0.5f) {
        // Only the first two names come from the log; the rest is fixed text, so repeated attacks
        // and reloads before the idle are not shown.
        std::printf("demo_ai: cover: %s, %s, attack, idle, lookout, attack\n", name_of(run.scripts[0]),
                    name_of(run.scripts[1]));
        return true;
    }
    std::string seen;
    for (u32 id : run.scripts)
        seen += std::string(seen.empty() ? "" : ", ") + name_of(id);
    std::printf("demo_ai: cover: ran %s; entered with enter_time %s, pose %u, %s the cover; %.2f m from it; "
                "%s in the attack\n",
                seen.empty() ? "no cover script" : seen.c_str(), run.enter_time_set ? "set" : "unset", run.pose,
                run.holds_cover ? "holding" : "not holding", double(run.off), run.fired ? "fired" : "did not fire");
    return false;
}

} // namespace vfx
