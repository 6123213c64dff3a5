/*
 * Plays a staged fight between three named watchmen and the player one frame at a time, and turns
 * the outcome into printed lines with a pass or fail result. Each step looks the watchmen up again
 * into a pack_view of raw pointers, so what passes between steps is the state of the entities
 * themselves. Waits poll the brains through frames_until and give up after a number of frames, so
 * a stalled pack ends in a report. The hunt shoots members 0 and 1 and leaves member 2 for the
 * grenade step, so the blast belongs after the hunt. Results go into plain records that the print
 * functions judge without touching the pack.
 */
#include "demo/monsters/demo_watchman_pack.h"

#include <cstdio>
#include <vector>

#include "ai/ground/ground_graph.h"
#include "ai/scripts/ai_script.h"
#include "demo/demo_player_walk.h"
#include "demo/demo_sight.h"
#include "demo/throwables/demo_blast.h"
#include "demo/monsters/demo_monster_fight.h"
#include "game/monsters/watchman/watchman.h"
#include "game/monsters/watchman/watchman_brain_unit.h"
#include "game/monsters/watchman/watchman_group_brain_unit.h"
#include "level/demo/monsters/demo_watchmen.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
// Named, not anonymous: the tools build in unity files beside the other
// hunts' steps.
namespace watchman_steps {

constexpr u32 shot_limit = 40;

// Borrowed pointers, indexed in the order of demo_watchman_names. A body or brain that was not
// found stays null, and a null body implies a null brain.
struct pack_view {
    watchman* bodies[3] = {};
    watchman_brain_unit* brains[3] = {};
    watchman_group_brain_unit* pack = nullptr;
};

pack_view find_pack()
{
    pack_view view;
    for (u32 i = 0; i < 3; ++i) {
        uobject* found = g_entities ? g_entities->e_find(str_shared(demo_watchman_names[i])).get() : nullptr;
        view.bodies[i] = found ? found->dcast_watchman() : nullptr;
        view.brains[i] = view.bodies[i] ? view.bodies[i]->watchman_brains() : nullptr;
    }
    // The pack is reached through member 0 alone, so it is null whenever that brain is missing,
    // even if the other two were found.
    view.pack = view.brains[0] ? view.brains[0]->pack() : nullptr;
    return view;
}

bool alive(const watchman* body)
{
    return body && body->health > 0;
}

// Frames until `done` holds while no living member's memory job is in
// flight (their enemy is the job's meanwhile); false after `limit` frames.
template <class Done>
bool frames_until(void (*frame)(), const pack_view& view, int limit, Done done)
{
    // The test comes before each frame: a condition that already holds costs no frame, and one
    // that comes true only during the last allowed frame still counts as a timeout.
    for (int i = 0; i < limit; ++i) {
        // Brains of living members are dereferenced unchecked, so callers must have a brain for
        // each of them.
        bool settled = true;
        for (u32 m = 0; m < 3; ++m)
            if (alive(view.bodies[m]) && view.brains[m]->memory_job_in_flight())
                settled = false;
        // The order matters: done() reads brain fields, so it must not run while a memory job is
        // in flight.
        if (settled && done())
            return true;
        frame();
    }
    return false;
}

bool circling(const pack_view& view, const uobject* player, u32& aggressors)
{
    // Recounted on each call. An early return leaves a partial count: if member 0 is aggressive
    // and member 1 has another enemy, the caller sees 1 and false.
    aggressors = 0;
    for (u32 m = 0; m < 3; ++m) {
        const watchman_brain_unit* brain = view.brains[m];
        if (brain->enemy.get() != player || brain->group_model() != watchman_group_brain_unit::model_single)
            return false;
        aggressors += brain->role_value == monster_brain_unit::role_aggressive ? 1 : 0;
    }
    return aggressors == 1;
}

bool shoot(void (*frame)(), const pack_view& view, u32 target, int frame_limit)
{
    // Both other members go on the list, including one that has already fallen.
    std::vector<const uobject*> spared;
    for (u32 m = 0; m < 3; ++m)
        if (m != target)
            spared.push_back(view.bodies[m]);
    return shoot_monster(frame, demo_watchman_names[target], shot_limit, frame_limit, {}, spared).fell;
}

// Needs all three bodies and brains, the pack and the player to be non-null;
// hunt_with_demo_watchmen checks this first.
void run_hunt(void (*frame)(), const pack_view& view, cplayer& player, int frame_limit, demo_watchman_hunt& out)
{
    for (watchman* body : view.bodies)
        body->friend_type = demo_enemy_friend_type;
    // Height is taken as 0. With a spawn at x 10, z 4 the player stands at (18, 0, 4) and looks
    // back at (10, 0, 4).
    const _vec3<float> centre = {demo_watchmen_position[0], 0, demo_watchmen_position[2]};
    place_player(player, {centre.x + 8, 0, centre.z}, centre);
    out.circled = frames_until(frame, view, frame_limit, [&] { return circling(view, &player, out.aggressors); });
    out.first_model = view.pack->pack_model();
    // Recorded before the check on circled, so that a failed wait can still be explained member by
    // member.
    for (u32 m = 0; m < 3; ++m) {
        out.held[m] = view.brains[m]->enemy.get() == &player;
        out.models[m] = u8(view.brains[m]->group_model());
        out.roles[m] = view.brains[m]->role_value;
        out.scripts[m] = view.brains[m]->running_script();
    }
    if (!out.circled)
        return;
    // The target is fixed at member 0, whichever one is the aggressor. A shot that fails to fell
    // it does not stop the hunt; it only leaves fallen lower.
    out.fallen += shoot(frame, view, 0, frame_limit) ? 1 : 0;
    (void)frames_until(frame, view, frame_limit, [&] { return view.pack->pack_model() == 2; });
    // Read whether or not the wait succeeded, so a timeout shows the model the pack was really in.
    out.after_first = view.pack->pack_model();
    // The survivors' roar arms the fear timer; a death counts for the fear
    // once the timer has run out.
    out.fear_armed = frames_until(frame, view, frame_limit, [&] {
        // Zero means not armed; otherwise it is a point in engine time. With a timer of 12000, the
        // wait goes on at 11990 and ends at 12000.
        const u32 armed = view.pack->fear_timer();
        return armed != 0 && engine.timing().engine_time() >= armed;
    });
    out.fallen += shoot(frame, view, 1, frame_limit) ? 1 : 0;
    (void)frames_until(frame, view, frame_limit, [&] { return view.pack->pack_model() == 3; });
    out.after_second = view.pack->pack_model();
    (void)frames_until(frame, view, frame_limit / 4, [&] { return view.brains[2]->group_model() == 3; });
    // Read after a wait of a quarter of the limit, for example 150 frames of 600, whether or not
    // the survivor reached model 3.
    out.survivor_model = u8(view.brains[2]->group_model());
    out.survivor_radius = view.brains[2]->group_orbit_radius();
}

// The body's settling after its death: a death motion, then lying still.
constexpr int settle_frames = 90;
// A body this far under the navigation ground has sunk into it.
constexpr float sunk_below = 0.05f;

void set_off_grenade_at(uobject& grenade, const watchman& body)
{
    // A copy of the grenade's own transform keeps its orientation; only the position is replaced,
    // half a metre above the body's origin. The move must come before vs_explode so that the blast
    // happens there.
    _matrix at = grenade.xform;
    at.c = {body.xform.c.x, body.xform.c.y + 0.5f, body.xform.c.z, 1};
    grenade.force_transform(at, 0);
    const explode_action action(g_level ? g_level->player() : nullptr);
    grenade.vs_explode(&action, {});
}

} // namespace watchman_steps

using namespace watchman_steps;

void hold_demo_watchmen(bool held)
{
    // Static: the tasks refer to it for as long as they run it.
    static ai_script wait;
    // The part is added once, on the first call, and reused later. If adding fails, no task is
    // touched.
    if (wait.parts.size() == 0 && !wait.parts.add(ai::part_wait_indefinite))
        return;
    const pack_view view = find_pack();
    for (watchman_brain_unit* brain : view.brains)
        if (brain)
            brain->watchman_task().cur_scr(held ? &wait : nullptr);
}

demo_watchman_hunt hunt_with_demo_watchmen(void (*frame)(), int frame_limit)
{
    // Released before anything is checked, so the watchmen stay free even when the hunt returns
    // early.
    hold_demo_watchmen(false);
    demo_watchman_hunt result;
    const pack_view view = find_pack();
    // With several absent, the last one in the list is the one named.
    for (u32 m = 0; m < 3; ++m)
        if (!view.brains[m])
            result.missing = demo_watchman_names[m];
    if (result.missing.empty() && !view.pack)
        result.missing = "watchman pack";
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (result.missing.empty() && !player)
        result.missing = "player";
    if (!result.missing.empty())
        return result;
    // Copied by value because run_hunt moves and turns the player; both are put back even when the
    // pack never circled.
    const _matrix start = player->xform;
    const _vec3<float> head = player->head;
    run_hunt(frame, view, *player, frame_limit, result);
    player->force_transform(start, 0);
    player->head_angles(head.x, head.y, head.z);
    return result;
}

bool print_demo_watchman_hunt(const demo_watchman_hunt& hunt)
{
    if (!hunt.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", hunt.missing.c_str());
        return false;
    }
    if (!hunt.circled) {
        std::printf("demo_combat: the watchmen did not circle the player with one attacker (%u aggressors, pack model "
                    "%u)\n",
                    hunt.aggressors, hunt.first_model);
        for (u32 m = 0; m < 3; ++m)
            std::printf("demo_combat: %s %s the player, model %u, role %u, script %u\n", demo_watchman_names[m],
                        hunt.held[m] ? "held" : "did not hold", hunt.models[m], hunt.roles[m], hunt.scripts[m]);
        return false;
    }
    // Fear armed and the number fallen do not enter the verdict; they are only printed to explain
    // a failure.
    const bool feared = hunt.after_first == 2 && hunt.after_second == 3 && hunt.survivor_model == 3;
    if (!feared) {
        std::printf("demo_combat: the watchman pack went from model 1 to %u after the first death and %u after the "
                    "second (%u fell, fear %s, the survivor in model %u)\n",
                    hunt.after_first, hunt.after_second, hunt.fallen, hunt.fear_armed ? "armed" : "not armed",
                    hunt.survivor_model);
        return false;
    }
    std::printf("demo_combat: the watchman pack went from model 1 to fear (3)\n");
    std::printf("demo_combat: the surviving watchman backed off to %.0f m\n", double(hunt.survivor_radius));
    return true;
}

demo_watchman_blast blast_demo_watchman(void (*frame)(), int frame_limit)
{
    demo_watchman_blast result;
    const pack_view view = find_pack();
    watchman* survivor = view.bodies[2];
    uobject* grenade = g_entities ? g_entities->e_find(str_shared(demo_watchman_grenade_name)).get() : nullptr;
    // Covers both a survivor that was not found and one already dead, so the pointer can be used
    // freely below.
    if (!alive(survivor))
        result.missing = std::string("living ") + demo_watchman_names[2];
    else if (!grenade)
        result.missing = demo_watchman_grenade_name;
    if (!result.missing.empty())
        return result;
    set_off_grenade_at(*grenade, *survivor);
    for (int i = 0; i < frame_limit && alive(survivor); ++i)
        frame();
    result.died = !alive(survivor);
    // These frames run in addition to frame_limit, so the height and ragdoll are read from a body
    // at rest.
    for (int i = 0; i < settle_frames; ++i)
        frame();
    result.death = survivor->last_death().size() != 0 ? survivor->last_death().c_str() : "";

    result.ragdoll = survivor->slow_physics_shell() != nullptr;
    result.height = survivor->xform.c.y;
    base_brain_unit* brain = survivor->base_brains();
    // ground is filled in only when this holds; otherwise it stays 0 and is no measurement.
    result.on_map = brain && brain->graph() && brain->ground_position().valid();
    if (result.on_map)
        result.ground = brain->graph()->position(brain->ground_position()).y;
    return result;
}

bool print_demo_watchman_blast(const demo_watchman_blast& blast)
{
    if (!blast.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", blast.missing.c_str());
        return false;
    }
    if (!blast.died) {
        std::printf("demo_combat: the watchman outlived the grenade\n");
        return false;
    }
    std::printf("demo_combat: the watchman died (%s)\n", blast.death.c_str());
    // A ragdoll passes at once, without any comparison of heights.
    if (blast.ragdoll) {
        std::printf("demo_combat: the dead watchman lies as a ragdoll\n");
        return true;
    }
    if (!blast.on_map) {
        std::printf("demo_combat: the dead watchman lies off the navigation map\n");
        return false;
    }
    // Only a gap downward counts. With ground at 1.00, a body at 0.96 passes and one at 0.94 is
    // reported as 0.06 m under.
    if (blast.height < blast.ground - sunk_below) {
        std::printf("demo_combat: the dead watchman lies %.2f m under the ground\n", double(blast.ground - blast.height));
        return false;
    }
    std::printf("demo_combat: the dead watchman lies on the ground\n");
    return true;
}

} // namespace vfx
