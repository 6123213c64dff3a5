#include "demo/npc/demo_squad_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover_writer.h"
#include "ai/memory/object_manager.h"
#include "ai/tasks/search_task.h"
#include "core/log/log.h"
#include "demo/demo_frames.h"
#include "demo/npc/demo_soldiers.h"
#include "game/npc/human/human_brain_unit.h"
#include "level/demo/demo_squad.h"
#include "objects/base/human.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

// How near the leader comes to each cover: it sets out 1.6 m from the
// start cover and walks into the end cover.
constexpr float start_reach = 2.5f, end_reach = 1.0f;
// A demo frame lasts at least 20 ms (demo_frame), and a running game's
// clock moves with the frame: a bound in game time is reached within this
// many frames per second of it unless the game stands paused.
constexpr u32 most_frames_per_second = 50;

u32 game_ms() { return engine.timing().engine_time(); }

std::atomic<int> s_begins{0}, s_ends{0};

void count_search_lines(const char* line)
{
    if (std::strstr(line, demo_search_begins))
        ++s_begins;
    if (std::strstr(line, demo_search_ends))
        ++s_ends;
}

struct searcher {
    human* body = nullptr;
    human_brain_unit* brain = nullptr;
    search_task* task = nullptr;
};

searcher searcher_named(const char* name)
{
    searcher s;
    s.body = demo_soldier(name);
    base_brain_unit* base = s.body ? s.body->base_brains() : nullptr;
    s.brain = base ? base->is_human_brains() : nullptr;
    s.task = s.brain ? s.brain->human_search_task() : nullptr;
    return s;
}

float distance_to(const uobject& object, const float (&at)[3])
{
    const float x = object.xform.c.x - at[0], z = object.xform.c.z - at[2];
    return std::sqrt(x * x + z * z);
}

float distance_between(const uobject& a, const uobject& b)
{
    const float x = a.xform.c.x - b.xform.c.x, z = a.xform.c.z - b.xform.c.z;
    return std::sqrt(x * x + z * z);
}

// The player's shot as the first searcher's hearing hands it on: from the
// room's far corner, beside the end cover.
void hear_the_shot(const searcher& first, uobject& player)
{
    const float* end = cover_files::demo_side_room_covers[1];
    const _vec3<float> at = {end[0] - 0.5f, end[1], end[2]};
    constexpr u32 shot_type = 3, heard_ms = 2000;
    constexpr float shot_power = 0.7f;
    first.brain->on_sound(&player, nullptr, at, 0, memory_now() + heard_ms, shot_type, shot_power);
}

// Where a searcher comes back to: an armed human's combat scripts store
// the place they fight from, and the search starts only from there; these
// unarmed searchers never fought, so the demo stores where they stand.
void keep_post(human_brain_unit& brain, const uobject& body)
{
    brain.last_position = {body.xform.c.x, body.xform.c.y, body.xform.c.z};
    brain.refresh_ground();
    brain.last_node = brain.ground_position();
}

// One frame's look at the search: who leads, how near each searcher is.
void watch(demo_squad_search& run, const searcher (&squad)[2])
{
    for (int i = 0; i < 2; ++i) {
        const u32 role = squad[i].task->role();
        if (!search_task::leader_role(role) || !squad[i].task->is_active())
            continue;
        const searcher& other = squad[1 - i];
        run.leader = i;
        run.leader_role = role;
        run.leader_script = u32(squad[i].task->current_scr());
        run.leader_part = squad[i].task->part_index();
        run.follower_role = std::max(run.follower_role, other.task->role());
        run.start_gap = std::min(run.start_gap, distance_to(*squad[i].body, cover_files::demo_side_room_covers[0]));
        run.end_gap = std::min(run.end_gap, distance_to(*squad[i].body, cover_files::demo_side_room_covers[1]));
        if (other.task->is_active()) {
            run.follower_gap = std::max(run.follower_gap, distance_between(*squad[i].body, *other.body));
            run.trailed = run.trailed || other.task->follower_near_leader(nullptr, true);
        }
    }
}

} // namespace

demo_squad_search run_demo_squad_search(u32 game_ms_limit)
{
    demo_squad_search run;
    const searcher squad[2] = {searcher_named(demo_searcher_a_name), searcher_named(demo_searcher_b_name)};
    uobject* player = g_level ? g_level->player() : nullptr;
    if (!squad[0].task || !squad[1].task || !player) {
        run.missing = !player ? "player" : "searcher with a human brain's search task";
        return run;
    }
    log_add_callback(count_search_lines);
    g_level->signal(str_shared(demo_search_signal), nullptr, 0);
    demo_frames_until([] { return false; }, 5);
    for (const searcher& s : squad)
        keep_post(*s.brain, *s.body);
    hear_the_shot(squad[0], *player);
    // The search takes its time in game time (the squad's waits, the
    // leader's slow walk), which a slow machine spreads over fewer, longer
    // frames or a fast one over more: the bound is the game's clock.
    const u32 start = game_ms();
    const int frame_guard = int(game_ms_limit / 1000 * most_frames_per_second);
    (void)demo_frames_until(
        [&] {
            watch(run, squad);
            ++run.frames;
            run.waited_ms = game_ms() - start;
            return s_ends.load() > 0 || run.waited_ms >= game_ms_limit;
        },
        frame_guard);
    run.begins = s_begins.load();
    run.ends = s_ends.load();
    return run;
}

bool print_demo_squad_search(const demo_squad_search& run)
{
    if (run.missing) {
        std::printf("demo_ai: search: the level has no %s\n", run.missing);
        return false;
    }
    const char* names[2] = {demo_searcher_a_name, demo_searcher_b_name};
    // The leader starts beside the start cover and ends in the end cover;
    // its follower has a follower's role (4 to 10) and was near it.
    const bool led = run.leader >= 0 && run.start_gap < start_reach && run.end_gap < end_reach;
    const bool followed = run.follower_role >= 4 && run.follower_role <= 10 && run.trailed;
    if (led && followed)
        std::printf("demo_ai: search: %s led from the start cover to the end cover, %s trailed it as its follower\n",
                    names[run.leader], names[1 - run.leader]);
    else
        std::printf("demo_ai: search: leader %s (role %u), %.2f m from the start cover and %.2f m from the end cover "
                    "at the nearest; follower role %u, near it %d, at most %.2f m away\n",
                    run.leader >= 0 ? names[run.leader] : "none", run.leader_role, run.start_gap, run.end_gap,
                    run.follower_role, run.trailed ? 1 : 0, run.follower_gap);
    std::printf("demo_ai: search: the graph echoed \"%s\" %d time(s), \"%s\" %d time(s)\n", demo_search_begins,
                run.begins, demo_search_ends, run.ends);
    if (run.ends == 0)
        std::printf("demo_ai: search: no end in %.1f s of game time (%d frames); the leader was last at part %u of "
                    "script %u\n",
                    float(run.waited_ms) / 1000.0f, run.frames, run.leader_part, run.leader_script);
    return led && followed && run.begins > 0 && run.ends > 0;
}

} // namespace vfx
