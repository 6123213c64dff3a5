#pragma once
// patrol_path_task: walks the NPC along a patrol path a level script's
// play-path block hands it (base_npc::vs_play_path). The path is a chain
// of AI points (uobject_aipoint, up to four links each); the walk starts
// at the block's start object, or at the path point nearest the NPC when
// the block asks for it or after a failure. The task is eligible while the
// start lives, the body lives and the brain may move.
//
// The walk runs in stages (part_stage): find the start and give the path
// finder a patrol goal (goal_patrol, the start as its target); follow it
// until the path is completed; with exact rotation turn on the spot to the
// last point's facing (stage_face); then clear the goal and queue the block's
// end callback on the brain's pending list. A goal that cannot be given
// queues the block's failure callback and tries again 1,000 ms later from
// the nearest point. Block callbacks are never run here: brains update on
// workers and the graph belongs to the game thread, so they go on the
// game's deferred list (g_game->frame_callbacks).
//
// The block is held as its play-path interface; the block detaches itself
// (base_npc::vs_play_path_detach -> clear_goal) when it unlinks or dies,
// so the pointer never outlives it, and a dying block takes the end or
// failure already queued for it off the game's list (vs::base_action).
//
// Active data after the part stage: "start" (entity link), "movement_type"
// (u8), "flags" (bool8: bit 0 match_exact_goal, 1 start_from_nearest, 2
// exact_rotation, 3 fire_while_move, 4 refind_start, 5 new_path),
// "_action_play" (a block reference; a block that is no play-path block
// reads as none with a "!" line), "_patrol_target" (entity link).
//
// Threads: the brain's thread; goal and clear_goal come from the body's
// script calls, which hold the body's owner lock.

#include "ai/tasks/base_task.h"
#include "core/containers/u_hvector.h"
#include "core/memory/intrusive_ptr.h"

namespace vs {
class iaction_play_path;
}

// The order a play-path block gives, built by base_npc::vs_play_path.
struct patrol_path_goal {
    gtl::weak_ptr<uobject> start;
    u8 movement_type = 4;
    bool match_exact_goal = false;
    bool start_from_nearest = false;
    bool exact_rotation = false;
    bool fire_while_move = false;
};

// The points the nearest search met; ten kept in place.
using patrol_visited = u_hvector<gtl::weak_ptr<uobject>, 10>;

// The nearest search over the points reachable from `current`, depth
// first, links in order: each linked point not yet visited is measured by
// the nearest point of the segment from its predecessor to it and taken
// (the segment's end) when strictly nearer than best_distance. A link back
// to a visited point ends the visit of its point's remaining links. Runs
// on an explicit stack: a long chain does not grow the call stack.
void do_find_nearest(const uobject& npc, const gtl::weak_ptr<uobject>& current, gtl::weak_ptr<uobject>& best,
                     float& best_distance, patrol_visited& visited);

class patrol_path_task : public base_task {
public:
    enum stage : u32 { stage_start = 0, stage_walk = 1, stage_retry = 2, stage_face = 3 };
    static constexpr u32 retry_ms = 1000;
    // An enemy this near may be fired at while walking.
    static constexpr float fire_range = 20.0f;
    // The end turn is done this near the point's facing (radians).
    static constexpr float face_tolerance = 0.05f;

    int can_be_active(int controlled, int dead) const override;
    void update(u32 delta) override;
    void on_deactivate(int reason) override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    const char* debug_info() const override { return "patrol_path"; }

    // Takes a new order: a walk in progress goes on towards the new path
    // without starting afresh.
    void goal(const patrol_path_goal& given, vs::iaction_play_path* block);
    // Forgets the order and the block (which is not told).
    void clear_goal();
    // Lets the walk end as if completed: the block is told of the end.
    void soft_deactivate();
    // The body's detach: clears the goal when it came from `block`.
    void detach(const vs::iaction_play_path* block);

    // The start object (the order's "start"; empty: no order).
    gtl::weak_ptr<uobject> path;
    u8 movement_type = 4;
    bool match_exact_goal = false;
    bool start_from_nearest = false;
    bool exact_rotation = false;
    bool fire_while_move = false;
    bool refind_start = false;
    bool new_path = true;
    vs::iaction_play_path* action_play = nullptr;
    gtl::weak_ptr<uobject> patrol_target;

private:
    void start_walk();
    void finish_walk(bool tell_block);
    void fail_walk();
    void follow_path(base_brain_unit& brain);
    // Turns on the spot to the path's end point's facing; true once there.
    bool face_path_end(base_brain_unit& brain, u32 delta);
    gtl::weak_ptr<uobject> find_start();
    u8 flags_byte() const;
    void set_flags(u8 flags);
    u32 m_retry_ms = 0;
    // The point the walk ends at, while it walks (the route's goal).
    gtl::weak_ptr<uobject> m_path_end;
};
