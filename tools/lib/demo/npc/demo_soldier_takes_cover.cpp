#include "demo/npc/demo_soldier_takes_cover.h"

#include <cmath>
#include <cstdio>

#include "ai/cover/ucover.h"
#include "ai/tasks/cover_task.h"
#include "demo/demo_player_walk.h"
#include "demo/npc/demo_soldiers.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "level/level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// The human brain's settings bit that allows it covers.
constexpr u8 covers_allowed = 1;
constexpr float in_cover_off = 0.5f;

_vec3<float> point(const float (&p)[3]) { return {p[0], p[1], p[2]}; }

// A hit of the player's rifle: a tenth of the soldier's health.
void hit_once(human& soldier, uobject& player)
{
    hit_info h;
    h.initiator = uobject::object_ref(&player);
    h.type = hit_info::type_bullet;
    h.power = soldier.health * 0.1f;
    soldier.ph_hit(h);
}

// Upright at `at`, facing `toward`.
void stand(human& soldier, const _vec3<float>& at, const _vec3<float>& toward)
{
    const float yaw = std::atan2(toward.x - at.x, toward.z - at.z);
    _matrix mark = soldier.xform;
    mark.i = {std::cos(yaw), 0, -std::sin(yaw), 0};
    mark.j = {0, 1, 0, 0};
    mark.k = {std::sin(yaw), 0, std::cos(yaw), 0};
    mark.c = {at.x, at.y, at.z, 1};
    soldier.force_transform(mark, 1);
}

// How near (m, flat) the brain's place of its enemy comes to the player
// once its sight placed him there, and the most frames the soldier is held
// looking for him.
constexpr float placed_near = 1;
constexpr int look_frames = 300;

// Whether the brain places its enemy where the player stands; false while
// a memory job of the brain is in flight (the place is the job's then).
bool placed_shooter(const human_brain_unit& brain, const _vec3<float>& shooter)
{
    if (brain.memory_job_in_flight())
        return false;
    const float dx = brain.enemy_pos.x - shooter.x, dz = brain.enemy_pos.z - shooter.z;
    return dx * dx + dz * dz < placed_near * placed_near;
}

// Frames with the soldier held at `at` facing the shooter, until its sight
// placed him: the frames it took (look_frames when it never did). The
// brain still places the player where it last saw him in the open combat,
// 11 to 26 m from `at` and up to some 60 degrees off him, and turns the
// body there within a few frames, while only its sight tells it better
// (the hit does not move that place). Turned there with the player past
// the edge of its view, it never saw him: it fought toward the old place,
// inside its open-combat range, until its memory let the player go some
// 30 s later, about as long as the step lasts. Placed facing him alone, a
// slow frame let it turn away before its sight's next look.
int look_at_shooter(void (*frame)(), human_brain_unit& brain, human& soldier, const _vec3<float>& at,
                    const _vec3<float>& shooter)
{
    int i = 0;
    for (; i < look_frames && !placed_shooter(brain, shooter); ++i) {
        stand(soldier, at, shooter);
        frame();
    }
    return i;
}

// The cover the brain's cover task holds with the soldier in it and
// within in_cover_off of it; null otherwise. `off` gets the distance.
const ucover::cover* cover_taken(human_brain_unit& brain, const human& soldier, float& off)
{
    cover_task* task = brain.cover_task();
    const ucover::cover* held = task ? task->held_cover().get() : nullptr;
    if (!held || brain.tasks.cur_task() != task || !(brain.state_bits & cover_task::mem_in_cover))
        return nullptr;
    const float dx = held->position.x - soldier.xform.c.x, dz = held->position.z - soldier.xform.c.z;
    off = std::sqrt(dx * dx + dz * dz);
    return off <= in_cover_off ? held : nullptr;
}

// The game time (ms) the step gives the soldier at least: a cover search
// that failed in the earlier steps keeps the brain from cover combat for
// human_brain_unit::cover_find_retry_ms, and the run to the cover follows.
// On a fast machine the frame limit alone ran out before that wait did.
constexpr u32 take_cover_ms = human_brain_unit::cover_find_retry_ms + 20000;
// The most frames, as a multiple of the limit, should the game time stand still.
constexpr int frame_cap_factor = 20;

// Frames while the step goes on: at least `frame_limit` and at least
// take_cover_ms of game time from `start`, within the cap.
bool step_goes_on(int i, int frame_limit, u32 start)
{
    const u32 elapsed = engine.timing().engine_time() - start;
    return i < frame_limit * frame_cap_factor && (i < frame_limit || elapsed < take_cover_ms);
}

void fight_from_cover(void (*frame)(), int frame_limit, human_brain_unit& brain, human& soldier,
                      weapon_magazined& rifle, demo_take_cover& run)
{
    u32 burst_end = rifle.next_burst_time;
    const u32 start = engine.timing().engine_time();
    for (int i = 0; step_goes_on(i, frame_limit, start) && soldier.is_alive() && run.bursts == 0; ++i) {
        frame();
        const bool fighting = brain.tasks.cur_task() == brain.cover_combat_task();
        run.cover_combat_frames += fighting ? 1 : 0;
        const ucover::cover* chosen = brain.cover().get();
        if (fighting && chosen && brain.animation.committed_cover.get() == chosen)
            run.committed = chosen->cover_id;
        float off = -1;
        const ucover::cover* held = cover_taken(brain, soldier, off);
        if (held) {
            run.cover = held->cover_id;
            run.off = off;
        }
        if (rifle.next_burst_time != burst_end) {
            burst_end = rifle.next_burst_time;
            run.bursts += held ? 1 : 0;
        }
    }
}

} // namespace

demo_take_cover demo_soldier_b_takes_cover(void (*frame)(), int frame_limit)
{
    demo_take_cover run;
    human* soldier = demo_soldier("demo_soldier_b");
    base_brain_unit* unit = soldier && soldier->is_alive() ? soldier->base_brains() : nullptr;
    human_brain_unit* brain = unit ? unit->is_human_brains() : nullptr;
    uobject* held = g_entities ? g_entities->e_find(demo_soldier_b_rifle_id).get() : nullptr;
    weapon_magazined* rifle = held ? held->dcast_weapon_magazined() : nullptr;
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!brain || !rifle || !player) {
        run.missing = !soldier  ? "human 'demo_soldier_b'"
                      : !brain  ? "living soldier B with a human brain"
                      : !rifle  ? "rifle 'demo_soldier_b_ak74'"
                                : "player";
        return run;
    }
    stand(*soldier, point(demo_take_cover_soldier), point(demo_take_cover_player));
    place_player(*player, point(demo_take_cover_player), point(demo_take_cover_soldier));
    const u8 flags = brain->common_flags;
    brain->common_flags = u8(flags | covers_allowed);
    const float health = soldier->health;
    hit_once(*soldier, *player);
    // The shooter is its enemy again, however long ago it last saw him.
    brain->set_enemy(gtl::weak_ptr<uobject>(player), player);
    run.look_frames = look_at_shooter(frame, *brain, *soldier, point(demo_take_cover_soldier),
                                      point(demo_take_cover_player));
    fight_from_cover(frame, frame_limit, *brain, *soldier, *rifle, run);
    run.hit = soldier->health < health;
    run.mental_state = brain->mental_state;
    const _vec3<float> at = {soldier->xform.c.x, soldier->xform.c.y, soldier->xform.c.z};
    const auto apart = [&at](const _vec3<float>& p) {
        return std::sqrt((p.x - at.x) * (p.x - at.x) + (p.z - at.z) * (p.z - at.z));
    };
    run.to_enemy_pos = apart(brain->enemy_pos);
    run.to_player = apart({player->xform.c.x, player->xform.c.y, player->xform.c.z});
    run.combat_cover = brain->preconds.test(ai::precond_combat_cover);
    const base_task* current = brain->tasks.cur_task();
    run.task_at_end = current ? current->debug_info() : "none";
    brain->common_flags = flags;
    (void)brain->clear_cover(0);
    return run;
}

bool print_demo_take_cover(const demo_take_cover& run)
{
    if (!run.missing.empty()) {
        std::printf("demo_combat: the level has no %s to take cover\n", run.missing.c_str());
        return false;
    }
    if (run.hit && run.cover != 0xFFFF && run.bursts > 0) {
        std::printf("demo_combat: demo_soldier_b took cover %u and fired from it\n", unsigned(run.cover));
        return true;
    }
    if (run.hit && run.committed != 0xFFFF) {
        std::printf("demo_combat: demo_soldier_b, hit beyond its open-combat range, went to cover combat, whose "
                    "search part committed cover %u, but did not fire from it (cover %u, %.2f m off, %u bursts)\n",
                    unsigned(run.committed), unsigned(run.cover), double(run.off), run.bursts);
        return false;
    }
    std::printf("demo_combat: demo_soldier_b did not fight from a cover: %s, cover %u (%.2f m off), %u bursts from "
                "it, cover combat current %u frames, mental state %u, the task at the end '%s', covers %s; %.1f m "
                "from where its brain placed the enemy, %.1f m from the player (held facing him %d frames%s)\n",
                run.hit ? "hit" : "not hit", unsigned(run.cover), double(run.off), run.bursts, run.cover_combat_frames,
                run.mental_state, run.task_at_end.c_str(), run.combat_cover ? "chosen" : "not chosen",
                double(run.to_enemy_pos), double(run.to_player), run.look_frames,
                run.look_frames < look_frames ? ", when its sight placed him" : ", its sight never placed him");
    return false;
}

} // namespace vfx
