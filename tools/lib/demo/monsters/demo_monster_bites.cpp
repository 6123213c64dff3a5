/*
 * Waits while a named monster bites the player, then reports how the wait went. The wait finds the
 * monster's brain and the player, runs the caller's frames and compares the bite count, health and
 * hit markers from frame to frame, then takes a snapshot of both sides. The first printer turns
 * that result into lines and a verdict. The summary printer instead reads the brains' own counters
 * afresh, so it needs the monsters still findable by name.
 */
#include "demo/monsters/demo_monster_bites.h"

#include <cmath>
#include <cstdio>

#include "ai/ground/ground_graph.h"
#include "ai/memory/memory_managers.h"
#include "ai/scripts/ai_script.h"
#include "game/hud/chudmanager.h"
#include "game/monsters/monster.h"
#include "game/monsters/monster_brain_unit.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

float flat_distance(const _vector& a, const _vector& b)
{
    // Height is left out: (3, 5, 4) is 5 m from the origin here, not about 7.07.
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Null passes through each step, so callers may hand in a failed lookup and test only the brain.
monster_brain_unit* monster_brain(monster* body)
{
    base_brain_unit* unit = body ? body->base_brains() : nullptr;
    return unit ? unit->is_monster_brains() : nullptr;
}

monster* find_monster(const char* name)
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
    return found ? found->dcast_monster() : nullptr;
}

u32 hit_markers()
{
    chudmanager* hud = game_hud();
    return hud ? hud->hitmarker().count() : 0;
}

// Why the brain holds the player as no enemy: what its vision and its
// enemy memory's test say of the player now.
void note_unheld_player(monster_brain_unit& brain, const cplayer& player, demo_monster_bites& result)
{
    // The answers describe this moment, so they are asked for once the wait is over.
    const base_visual_memory_manager* visual = brain.visual_memory();
    result.sees_player = visual && visual->visible(&player);
    const base_enemy_memory_manager* enemies = brain.memory.enemy();
    // The text stands when there is no enemy memory; otherwise the call's reason replaces it, and
    // a true answer clears it, so an empty reason means the player would be held.
    const char* reason = "no enemy memory";
    if (enemies && enemies->useful_reason(gtl::weak_ptr<uobject>(const_cast<cplayer*>(&player)),
                                          memory_space::memory_info{}, 0, reason))
        reason = "";
    result.unheld_reason = reason ? reason : "no reason given";
    if (!result.unheld_reason.empty()) {
        const uobject* self = brain.owner();
        // The last number is -1 when the brain has no owner to ask, which keeps that case apart
        // from a plain 0 for no enemy.
        char relation[160];
        std::snprintf(relation, sizeof relation, " (the player alive %d, in safety %d, its enemy by kind %d)",
                      int(player.is_alive()), int(player.in_safety()), self ? int(self->is_enemy(&player)) : -1);
        result.unheld_reason += relation;
    }
}

} // namespace

demo_monster_bites await_monster_bites(void (*frame)(), const char* name, u32 bites_wanted, int frame_limit)
{
    demo_monster_bites result;
    monster* body = find_monster(name);
    monster_brain_unit* brain = monster_brain(body);
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!brain || !player) {
        // Tested in the order of the lookups, so the first one that failed is named: without a
        // body there is no brain either, and the body is what gets reported.
        result.missing = !body ? std::string("monster '") + name + "'" : !brain ? "monster brain" : "player";
        return result;
    }
    result.on_mesh = brain->graph() && brain->graph()->mesh;
    result.player_health = player->health;
    // The brain's counter runs on from earlier bites, so this wait's share is the difference: 3
    // before and 5 now give 2.
    const u32 bites_before = brain->bites.load();
    const float start = flat_distance(body->xform.c, player->xform.c);
    float nearest = start, health = player->health;
    u32 markers = hit_markers();
    // A dead player ends the wait too; one dead from the start gets no frame at all.
    for (int i = 0; i < frame_limit && player->health > 0; ++i) {
        result.bites = brain->bites.load() - bites_before;
        if (result.bites >= bites_wanted && result.health_falls >= bites_wanted)
            break;
        frame();
        // Compared with the frame before, not with the start, so health that recovers between
        // bites doesn't hide the next fall: 1.0, 0.8, 0.9, 0.7 counts two falls. Two bites within
        // one frame make a single fall.
        if (player->health < health)
            ++result.health_falls;
        health = player->health;
        const u32 now = hit_markers();
        // Only rises are added, because the unsigned difference would wrap if the count dropped.
        // Counts of 2, 3, 1, 2 give two marks.
        if (now > markers)
            result.marks += now - markers;
        markers = now;
        nearest = std::fmin(nearest, flat_distance(body->xform.c, player->xform.c));
    }
    // Taken from the closest point reached, so backing off afterwards doesn't reduce it, and it is
    // never negative: a start of 12 m and a nearest of 1.5 m give 10.5 even if the monster ends 4
    // m away.
    result.approached = start - nearest;
    result.end_distance = flat_distance(body->xform.c, player->xform.c);
    const ai_script* script = brain->task().script();
    result.script = script ? script->_name.c_str() : "no script";
    result.goal_kind = brain->animation.path_manager.goaltype_value;
    result.waypoints = brain->animation.path_manager.waypoints.size();
    result.end_health = player->health;
    result.monster_health = body->health;
    result.mental_state = u32(brain->mental_state);
    const uobject* foe = brain->enemy.get();
    result.enemy = foe ? foe->name().c_str() : "none";
    // The vision and enemy memory are questioned only while no memory job is running on them.
    if (!foe && !brain->memory_job_in_flight())
        note_unheld_player(*brain, *player, result);
    return result;
}

bool print_demo_monster_bites(const char* name, const demo_monster_bites& bites)
{
    if (!bites.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", bites.missing.c_str());
        return false;
    }
    // One of each is enough here; the number of bites the caller asked for is not checked again.
    const bool ok = bites.bites > 0 && bites.health_falls > 0 && bites.marks > 0;
    if (!bites.on_mesh)
        std::printf("demo_combat: %s walks no navigation mesh\n", name);
    if (!ok)
        std::printf("demo_combat: %s ran %s at the end, %.2f m from the player, its goal of kind %u with %u waypoints, "
                    "mental state %u, its enemy %s, the player's health %.2f, its own %.2f\n",
                    name, bites.script.c_str(), double(bites.end_distance), bites.goal_kind, bites.waypoints,
                    bites.mental_state,
                    bites.enemy.c_str(), double(bites.end_health), double(bites.monster_health));
    if (!ok && bites.enemy == "none")
        std::printf("demo_combat: %s %s the player; its enemy memory %s\n", name,
                    bites.sees_player ? "sees" : "does not see",
                    bites.unheld_reason.empty() ? "would hold it" : ("says: " + bites.unheld_reason).c_str());
    if (bites.player_health <= 0)
        std::printf("demo_combat: the player was dead before %s came\n", name);
    // Printed on success and failure alike, after any lines that explain a failure.
    std::printf("demo_combat: %s came %.1f m and bit the player %u times (health fell %u times, %u hit markers)\n",
                name, double(bites.approached), bites.bites, bites.health_falls, bites.marks);
    return ok;
}

bool print_demo_bites_summary(const char* const* names)
{
    u32 monsters = 0, bites = 0;
    for (; *names; ++names) {
        monster* body = find_monster(*names);
        const monster_brain_unit* brain = monster_brain(body);
        // This is the brain's whole count, not one wait's share, so bites landed between waits are
        // included.
        const u32 landed = brain ? brain->bites.load() : 0;
        // A nonzero count needs a brain, and a brain needs a body, so the body can be used here
        // without a null test; the test below relies on the same order. Names with 2 bites and
        // dead, 1 bite and alive, and 0 bites sum up to 1 monster and 2 bites.
        if (landed != 0 && body->is_alive())
            std::printf("demo_combat: %s bit the player %u times and lives\n", *names, landed);
        if (landed == 0 || body->is_alive())
            continue;
        ++monsters;
        bites += landed;
    }
    std::printf("demo_combat: %u monsters bit the player %u times and died\n", monsters, bites);
    return monsters > 0 && bites > 0;
}

} // namespace vfx
