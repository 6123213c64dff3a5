#include "demo/npc/demo_follow_walk.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/brain/base_brain_unit.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/follow_task.h"
#include "core/log/log.h"
#include "demo/demo_frames.h"
#include "demo/demo_player_walk.h"
#include "level/demo/demo_follow.h"
#include "level/level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

constexpr float player_run_speed = 6.0f, player_walk_speed = 3.0f;
// Where he gives the order: in front of the soldier, within its near band
// (1-2 m plus its stopping distance) and closer than it walks up to a
// leader (the near distance plus 2 m).
constexpr float order_gap = 2.0f;
// Out of his reach once it has stepped aside: its step keeps 2 to 3 m
// from him, less the path's end tolerance.
constexpr float stepped_clear = 1.5f;

std::atomic<int> s_far{0}, s_near{0};

void count_follow_lines(const char* line)
{
    if (std::strstr(line, demo_leader_far))
        ++s_far;
    if (std::strstr(line, demo_leader_near))
        ++s_near;
}

_vec3<float> place(const uobject& object)
{
    return {object.xform.c.x, object.xform.c.y, object.xform.c.z};
}

// The object's forward axis along the floor, of length 1.
_vec3<float> flat_forward(const uobject& object)
{
    const float x = object.xform.k.x, z = object.xform.k.z;
    const float length = std::sqrt(x * x + z * z);
    return length > 0 ? _vec3<float>{x / length, 0, z / length} : _vec3<float>{-1, 0, 0};
}

float flat_distance(const _vec3<float>& a, const _vec3<float>& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// The player goes from `from` to `to` at `speed` m/s, a step a frame,
// facing his way; false when `stop` answered true on the way.
template <class Stop>
bool walk(cplayer& player, const _vec3<float>& from, const _vec3<float>& to, float speed, Stop stop)
{
    const float length = flat_distance(from, to);
    const u32 start = engine.timing().engine_time();
    for (int i = 0; i < 2000; ++i) {
        const float t = std::fmin(1.0f, float(engine.timing().engine_time() - start) / 1000.0f * speed / length);
        const _vec3<float> at = {from.x + (to.x - from.x) * t, from.y, from.z + (to.z - from.z) * t};
        place_player(player, at, {at.x + (to.x - from.x), at.y, at.z + (to.z - from.z)});
        demo_frame();
        if (stop())
            return false;
        if (t >= 1.0f)
            return true;
    }
    return true;
}

// The soldier's task, script and part while the player is away.
void note_chase(demo_follow_run& run, base_brain_unit& brain)
{
    if (const base_task* task = brain.tasks.cur_task()) {
        run.task = task->debug_info();
        run.script = task->debug_scr();
    }
    const follow_task& follow = *brain.follow_task();
    if (const char* reason = follow.fail_reason())
        run.failed = reason;
    run.part = follow.part_index();
    run.status = follow.partstatus();
}

// The player presses against the soldier's side, standing where he
// pressed, until its follow task has taken its step-aside script and
// finished it (or the frames run out).
step_aside press_aside(cplayer& player, const uobject& soldier, const follow_task& follow, int walk_frames)
{
    const _vec3<float> stood = place(soldier);
    const _vec3<float> press = {stood.x + 0.5f, stood.y, stood.z};
    step_aside step;
    demo_frames_until(
        [&] {
            place_player(player, press, stood);
            const bool stepping = follow.current_scr() == ai::scr_move_away;
            step.began = step.began || stepping;
            step.ended = step.began && !stepping;
            step.moved = std::fmax(step.moved, flat_distance(place(soldier), stood));
            return step.ended;
        },
        walk_frames);
    step.clear = flat_distance(place(soldier), press);
    return step;
}

} // namespace

demo_follow_run run_demo_follow(int walk_frames)
{
    demo_follow_run run;
    uobject* soldier = g_entities->e_find(demo_soldier_a_id).get();
    uobject* object = g_level ? g_level->player() : nullptr;
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    base_brain_unit* brain = soldier && soldier->is_alive() ? soldier->base_brains() : nullptr;
    if (!brain || !brain->follow_task() || !player) {
        run.missing = "no living 'demo_soldier_a' with a follow task, or no player";
        return run;
    }
    if (centity* entity = soldier->dcast_centity())
        entity->friend_type = 0;
    brain->enemy.reset();
    const _vec3<float> origin = place(*soldier);
    // A person giving the order stands before the soldier: it sees him,
    // stands and faces him. Further off, or where it does not see him, it
    // walks up to him at once.
    const _vec3<float> ahead = flat_forward(*soldier);
    const _vec3<float> start = {origin.x + ahead.x * order_gap, origin.y, origin.z + ahead.z * order_gap};
    const _vec3<float> away = {start.x - 19, start.y, start.z};
    const _vec3<float> stood_at = place(*player);
    const _vec3<float> facing = {player->xform.k.x, 0, player->xform.k.z};
    place_player(*player, start, origin);
    // The order's first ranges are measured from where he stands now, not
    // from the earlier stage's place.
    demo_frames_until([] { return false; }, 10);
    log_add_callback(count_follow_lines);
    g_level->signal(str_shared(demo_follow_signal), nullptr, 0);
    demo_frames_until([] { return false; }, walk_frames / 10);
    run.followed = brain->follow_task()->has_order();
    // The echoes of the walk away and back: "near" came with the order,
    // where he stood.
    s_far = 0;
    s_near = 0;
    // He runs, faster than the soldier: the gap grows past the far band.
    walk(*player, start, away, player_run_speed, [] { return false; });
    // The soldier has a few seconds to run after him.
    demo_frames_until([&] { return flat_distance(place(*soldier), away) < 7.0f; }, walk_frames);
    run.chased = flat_distance(place(*soldier), origin);
    note_chase(run, *brain);
    // Back towards the soldier, until they meet.
    walk(*player, place(*player), place(*soldier), player_walk_speed, [&] { return s_near.load() > 0; });
    // Counted at the meeting: the push below moves the soldier about him,
    // in and out of the near band.
    run.far_echoes = s_far.load();
    run.near_echoes = s_near.load();
    demo_frames_until([] { return false; }, walk_frames / 10);
    run.step = press_aside(*player, *soldier, *brain->follow_task(), walk_frames);
    g_level->signal(str_shared(demo_follow_end_signal), nullptr, 0);
    demo_frames_until([] { return false; }, 10);
    // The later stages place the player from where he stood.
    place_player(*player, stood_at, {stood_at.x + facing.x, stood_at.y, stood_at.z + facing.z});
    return run;
}

bool print_demo_follow(const demo_follow_run& run)
{
    if (run.missing) {
        std::printf("demo_ai: follow: %s\n", run.missing);
        return false;
    }
    const bool chased = run.followed && run.chased > 8.0f;
    if (chased)
        std::printf("demo_ai: follow: soldier A ran after the player 20 m away and back\n");
    else
        std::printf("demo_ai: follow: soldier A did not run after the player (%s, went %.1f m, task %s, script "
                    "%s at part %u status %u, %s)\n",
                    run.followed ? "ordered" : "no order", double(run.chased), run.task, run.script, run.part,
                    run.status, run.failed);
    std::printf("demo_ai: follow: the graph echoed \"%s\" %d time(s), \"%s\" %d time(s)\n", demo_leader_far,
                run.far_echoes, demo_leader_near, run.near_echoes);
    const bool stepped_aside = run.step.ended && run.step.clear > stepped_clear;
    if (stepped_aside)
        std::printf("demo_ai: follow: pushed by the player, soldier A stepped aside\n");
    else
        std::printf("demo_ai: follow: pushed by the player, soldier A did not step aside (its step %s, moved %.2f m, "
                    "%.2f m from him)\n",
                    run.step.ended ? "ended" : run.step.began ? "did not end" : "did not begin", double(run.step.moved),
                    double(run.step.clear));
    return chased && run.far_echoes == 1 && run.near_echoes == 1 && stepped_aside;
}

} // namespace vfx
