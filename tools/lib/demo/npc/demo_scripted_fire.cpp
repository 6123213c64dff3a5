/*
 * Drives soldier B's scripted fight with two level signals and measures it from two sides: a log
 * callback counts the graph's echoes, and the rifle's cartridge count and next-burst time are
 * polled frame by frame. The order is fixed: hear the reload, watch the bursts, then cease fire
 * and wait for the enemy. A step that runs out of frames doesn't stop the next one; it leaves its
 * mark in the result, which print_demo_scripted_fire judges.
 */
#include "demo/npc/demo_scripted_fire.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/brain/base_brain_unit.h"
#include "core/log/log.h"
#include "demo/demo_frames.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "level/demo/demo_open_fire.h"
#include "level/level_writer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// Atomic because the log callback may add to them on another thread while the game thread polls
// them between frames.
std::atomic<u32> s_reloaded{0}, s_crate_hits{0}, s_ammo_low{0}, s_enemy_set{0};

// Any thread.
void count_fire_lines(const char* line)
{
    if (std::strstr(line, demo_rifle_reloaded))
        ++s_reloaded;
    if (std::strstr(line, demo_crate_hit))
        ++s_crate_hits;
    if (std::strstr(line, demo_ammo_low))
        ++s_ammo_low;
    if (std::strstr(line, demo_enemy_set))
        ++s_enemy_set;
}

float off_mark(const uobject& soldier)
{
    // Elements 0 and 2 of the mark are its x and z; height is ignored.
    const float dx = soldier.xform.c.x - demo_gunner_mark[0], dz = soldier.xform.c.z - demo_gunner_mark[2];
    return std::sqrt(dx * dx + dz * dz);
}

// Frames until the soldier has fired the bursts, each burst's shots and
// the pause before the next taken as they come.
void watch_bursts(uobject& soldier, weapon_magazined& rifle, int limit, demo_scripted_fire& fire)
{
    // The rifle's present next-burst time is the baseline, so a value set before the watch began
    // isn't taken for the end of a burst. ended_at 0 means that no burst has ended yet.
    u32 burst_end = rifle.next_burst_time, loaded = rifle.ammo_loaded(), shots = 0, ended_at = 0;
    for (int i = 0; i < limit && fire.bursts < demo_scripted_fire_bursts; ++i) {
        // A condition that is never true with a limit of 1 runs a single frame.
        demo_frames_until([] { return false; }, 1);
        const u32 now = engine.timing().engine_time(), left = rifle.ammo_loaded();
        // Only a falling count means shots: 30 to 27 adds 3, while a reload raises the count and
        // adds none.
        if (left < loaded) {
            // The first shot after a burst closes the pause: a burst ended at 5000 ms and a shot
            // seen at 5600 give 600. Four bursts thus give three pauses, each timed to the frame.
            if (shots == 0 && ended_at != 0) {
                fire.pause_min = std::min(fire.pause_min, now - ended_at);
                fire.pause_max = std::max(fire.pause_max, now - ended_at);
            }
            shots += loaded - left;
        }
        loaded = left;
        // Checked after the shots are added, so a last shot in the same frame as the new time
        // still belongs to this burst. A new time without shots is no burst.
        if (rifle.next_burst_time != burst_end && shots > 0) {
            ++fire.bursts;
            fire.shots_min = std::min(fire.shots_min, shots);
            fire.shots_max = std::max(fire.shots_max, shots);
            shots = 0;
            ended_at = now;
        }
        // Taken every frame, also when no burst was counted, so one change of the time is looked
        // at only once.
        burst_end = rifle.next_burst_time;
    }
    fire.off_mark = off_mark(soldier);
}

void stop_and_set_enemy(uobject& soldier, int limit, demo_scripted_fire& fire)
{
    g_level->signal(str_shared(demo_cease_fire_signal), nullptr, 0);
    base_brain_unit* brain = soldier.base_brains();
    const uobject* player = g_level->player();
    demo_frames_until(
        [&] {
            // Both fields are refreshed at each check and must hold together to end the wait; on a
            // timeout they keep what the last check saw.
            fire.enemy_set = s_enemy_set.load() > 0;
            fire.player_enemy = brain && player && brain->enemy.get() == player;
            return fire.enemy_set && fire.player_enemy;
        },
        limit);
}

} // namespace

demo_scripted_fire run_demo_scripted_fire(int frame_limit)
{
    demo_scripted_fire fire;
    uobject* soldier = g_entities->e_find(demo_soldier_b_id).get();
    uobject* held = g_entities->e_find(demo_soldier_b_rifle_id).get();
    weapon_magazined* rifle = held ? held->dcast_weapon_magazined() : nullptr;
    if (!soldier || !soldier->dcast_human() || !rifle || !g_level || !g_level->player()) {
        fire.missing = "soldier B, his rifle or the player";
        return fire;
    }
    // Registered before the signal is raised, so that no echo it causes is missed.
    log_add_callback(count_fire_lines);
    g_level->signal(str_shared(demo_open_fire_signal), nullptr, 0);
    // Each of the three waits has its own frame_limit, so a run can take about three times that
    // many frames.
    demo_frames_until([] { return s_reloaded.load() > 0; }, frame_limit);
    fire.reloaded = s_reloaded.load() > 0;
    watch_bursts(*soldier, *rifle, frame_limit, fire);
    stop_and_set_enemy(*soldier, frame_limit, fire);
    // Read last, so hits and low-ammo echoes that came during the enemy wait are included.
    fire.crate_hits = s_crate_hits.load();
    fire.ammo_low = s_ammo_low.load();
    return fire;
}

bool print_demo_scripted_fire(const demo_scripted_fire& fire)
{
    if (!fire.missing.empty()) {
        std::printf("demo_ai: open fire: no %s\n", fire.missing.c_str());
        return false;
    }
    // The minimums start at 0xFFFFFFFF and are printed as 0 until they have a value: the shots
    // need one burst, the pause two.
    std::printf("demo_ai: open fire: bursts %u of %u-%u shots, pauses %u-%u ms, %u hits on demo_row_1 "
                "(reloaded %s, %.2f m off the mark)\n",
                fire.bursts, fire.bursts ? fire.shots_min : 0, fire.shots_max, fire.bursts > 1 ? fire.pause_min : 0,
                fire.pause_max, fire.crate_hits, fire.reloaded ? "yes" : "no", fire.off_mark);
    if (fire.ammo_low > 0)
        std::printf("demo_ai: the ammo-spend trigger echoed '%s' (%u times)\n", demo_ammo_low, fire.ammo_low);
    else
        std::printf("demo_ai: the ammo-spend trigger never echoed '%s'\n", demo_ammo_low);
    if (fire.enemy_set && fire.player_enemy)
        std::printf("demo_ai: the set-enemy block finished and demo_soldier_b holds the player as its enemy\n");
    else
        std::printf("demo_ai: set enemy: %s, the player %s demo_soldier_b's enemy\n",
                    fire.enemy_set ? "finished" : "silent", fire.player_enemy ? "is" : "is not");
    // Two bursts are enough although the watch tries for four; crate hits and the distance off the
    // mark are printed but don't decide.
    return fire.reloaded && fire.bursts >= 2 && fire.ammo_low > 0 && fire.enemy_set && fire.player_enemy;
}

} // namespace vfx
