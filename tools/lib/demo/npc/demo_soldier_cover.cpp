/*
 * Stages a cover contest between two soldiers and reports the outcome. run_demo_soldier_cover
 * places the covers, lets the cover manager choose one, hands the first soldier's task a script
 * that goes there and locks it, and calls ask_second only if that lock is held. The stages write
 * into one demo_soldier_cover_run, and a setup stage that fails sets `missing` and returns early.
 * print_demo_soldier_cover turns that record into console lines and a pass or fail. The waits run
 * frames themselves, so the call blocks until its condition or frame limit is met.
 */
#include "demo/npc/demo_soldier_cover.h"

#include <cmath>
#include <cstdio>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "ai/ground/ground_graph.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "core/fs/compression.h"
#include "demo/demo_frames.h"
#include "level/level_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace vfx {

namespace {

using variant = uskeleton::variant_t<6u>;

variant cover_value(const gtl::weak_ptr<ucover::cover>& c)
{
    variant v;
    v.assign(c);
    return v;
}

// A cover facing -z at `at`, on the mesh cell under it.
gtl::weak_ptr<ucover::cover> add_cover(const float (&at)[3], const base_brain_unit& brain, const uobject& body)
{
    ucover::cover made;
    made.position = {at[0], at[1], at[2], 1};
    made.direction = compression::compress::normal({0, 0, -1});
    made.allowed_actions = ucover::action::stand_fire;
    made.radius = 64;
    ground::pos node;
    const ground::holder* graph = brain.ground_holder();
    if (!graph || !graph->position(node, made.position, 1.0f, nullptr, body.move_shape(), 1, {}, -1.0f))
        return {};
    made.e_ground_pos(node, -1);
    return ucover_manager->add_cover(made);
}

// Null covers both an unknown name and a dead entity, so one test at the caller handles either.
base_brain_unit* brain_of(const char* name)
{
    uobject* found = g_entities->e_find(str_shared(name)).get();
    return found && found->is_alive() ? found->base_brains() : nullptr;
}

float flat_distance(const _vector& a, const _vector& b)
{
    // Height is left out: from (0, 0, 0) to (3, 7, 4) the result is 5, so a body origin above or
    // below the cover's point adds nothing.
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

u32 engine_ms()
{
    return engine.timing().engine_time();
}

// The second soldier's three answers for the cover the first holds.
void ask_second(base_brain_unit& first, base_brain_unit& second, const gtl::weak_ptr<ucover::cover>& wanted,
                demo_soldier_cover_run& run)
{
    // The cover is only set here; the lock attempts below decide who gets it, and each must come
    // while the first soldier's hold is in the state being tested.
    second.set_cover(wanted, 0, 0);
    run.refused_held = !second.lock_cover(0);
    (void)first.clear_cover(demo_soldier_reservation_ms);
    run.refused_reserved = !second.lock_cover(0);
    // The deadline is taken after the cover was let go, so the wait spans at least the full
    // reservation, unless the 2000 frames run out first.
    const u32 until = engine_ms() + demo_soldier_reservation_ms;
    (void)demo_frames_until([&] { return engine_ms() > until; }, 2000);
    run.taken_after = second.lock_cover(0);
    (void)second.clear_cover(0);
}

} // namespace

demo_soldier_cover_run run_demo_soldier_cover(int frame_limit)
{
    demo_soldier_cover_run run;
    base_brain_unit* brain = brain_of("demo_soldier");
    base_brain_unit* second = brain_of("demo_soldier_b");
    uobject* body = brain ? brain->owner() : nullptr;
    if (!brain || !body || !brain->scripted_task() || !second) {
        run.missing = "no living 'demo_soldier' with a scripted task, or no soldier B";
        return run;
    }
    const gtl::weak_ptr<ucover::cover> near = add_cover(demo_soldier_covers[0], *brain, *body);
    const gtl::weak_ptr<ucover::cover> far = add_cover(demo_soldier_covers[1], *brain, *body);
    if (!near.get() || !far.get()) {
        run.missing = "its covers could not be placed on the navigation mesh";
        return run;
    }
    // "Nearer" rests on the order of demo_soldier_covers: entry 0 must be the one closer to the
    // post, as nothing here measures it.
    run.nearer = near.get()->cover_id;
    // The cover nearest the soldier's post, by distance alone: by the
    // time the walk gets here the soldier may have left its post to fight
    // the player, and the facing and straight-path terms would rate a
    // level cover that happens to face the point.
    const _vector post = {demo_soldier_position[0], demo_soldier_position[1], demo_soldier_position[2], 0};
    ai_cover_evaluator_nearest nearest;
    nearest.init(body, nullptr, post, 0, 30, 0);
    nearest.set_params(1, 0, 0);
    gtl::weak_ptr<ucover::cover> chosen;
    ucover_manager->find_cover_near_point(chosen, body, post, 30, nearest.delegate(), {});
    if (!chosen.get()) {
        run.missing = "the cover search near it found none";
        return run;
    }
    run.chosen = chosen.get()->cover_id;
    // Static: the task refers to it for as long as it runs it.
    static ai_script script;
    // The script outlives the call, so parts from an earlier run would otherwise stay in front of
    // the new ones.
    script.parts.clear();
    const variant none;
    if (!script.parts.add(ai::part_get_cover_path, cover_value(chosen), cover_value(chosen), none, none) ||
        !script.parts.add(ai::part_walk_path) || !script.parts.add(ai::part_wait_for_movement, 0) ||
        !script.parts.add(ai::part_set_lock_cover, cover_value(chosen), none, none, none)) {
        run.missing = "its script could not be made";
        return run;
    }
    // Read before the task gets the script, so that no part it runs is missed in the difference.
    const u8 first_part = brain->part_counter;
    scripted_task& task = *brain->scripted_task();
    task.cur_scr(&script);
    (void)demo_frames_until([&] { return task.script() == nullptr || task.state() == scripted_task::part_failed; },
                            frame_limit);
    // The u8 cast and the remainder keep the difference right when the counter wraps at 32: from
    // 30 to 2 gives 228, and 228 % 32 is 4.
    run.parts_run = u32(u8(brain->part_counter - first_part)) % 32;
    run.failed = task.fail_reason();
    run.off = flat_distance(body->xform.c, chosen.get()->position);
    // The brain's cover, its lock flag and the cover's owner must all agree. Otherwise the second
    // soldier is not asked, since a refusal would prove nothing, and its three answers stay false.
    run.holds = brain->cover().get() == chosen.get() && brain->cover_lock.locked() &&
                chosen.get()->owner.get() == body;
    if (run.holds)
        ask_second(*brain, *second, chosen, run);
    return run;
}

bool print_demo_soldier_cover(const demo_soldier_cover_run& run)
{
    if (run.missing) {
        std::printf("demo_walk: soldier: %s\n", run.missing);
        return false;
    }
    // The lower bound on `off` rejects the initial -1 of a distance that was never measured.
    const bool there = run.chosen == run.nearer && run.parts_run == 4 && !run.failed && run.off >= 0 &&
                       run.off <= 0.5f && run.holds;
    if (!there) {
        std::printf("demo_walk: soldier: chose cover %u (the nearer %u), ran %u parts%s%s, %.2f m from it, %s\n",
                    run.chosen, run.nearer, run.parts_run, run.failed ? ", failed: " : "", run.failed ? run.failed : "",
                    double(run.off), run.holds ? "holding it" : "not holding it");
        return false;
    }
    std::printf("demo_walk: soldier: in cover %u\n", run.chosen);
    // All three answers are needed: two refusals alone would also fit a cover that soldier B can
    // never take.
    const bool refused = run.refused_held && run.refused_reserved && run.taken_after;
    if (refused)
        std::printf("demo_walk: soldier: soldier B was refused the cover until its reservation ended\n");
    else
        std::printf("demo_walk: soldier: soldier B: refused while held %d, while reserved %d, taken after %d\n",
                    run.refused_held, run.refused_reserved, run.taken_after);
    return refused;
}

} // namespace vfx
