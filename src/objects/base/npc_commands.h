#pragma once
// The movement and fire commands a level script hands an NPC body: the
// block interfaces the body reads (vs::iaction_goto_target,
// vs::iaction_play_cover_path, vs::iaction_play_path, vs::iaction_fire)
// and the body's hooks that take them (base_npc::vs_goto_target and kin,
// base_npc.h). The blocks live in the block library (vs_blocks/npc); the
// body and its brain carry the movement out and call the block back
// through the saveable callbacks it hands over.
//
// Game thread (the thread that runs the graph).

#include "core/archive/serializable_callback.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;
struct patrol_state;

namespace ucover {
class cover;
}

namespace vs {

class block;
class action;
class cover_evaluator;
class pin_output;

// Where a go-to block sends the NPC and how.
struct goto_target_params {
    // Stop within this distance of the target (above 0.001 only).
    float target_range = -1.0f;
    // At or above 0.001: already this close with a direct route, report
    // success without moving.
    float not_going_range = -1.0f;
    // Movement type while going (1-5); 255 runs.
    u32 movement_type = 255;
    // Movement type whose speed ends the path; 255 (or above 5) none.
    u32 arrival_type = 255;
    bool lock_cover = false;
    bool turn_first = false;
};

class iaction_goto_target {
public:
    // The first object, cover or cover evaluator named by "point".
    virtual gtl::weak_ptr<uobject> entity() const = 0;
    virtual gtl::weak_ptr<ucover::cover> cover() const = 0;
    virtual cover_evaluator* cover_eval() const = 0;
    // A derived block supplies a cover evaluation's parameters (the band,
    // the cover type and the callback for no cover found); true when a
    // linked evaluator is to be used. The go-to block answers false.
    virtual bool cover_eval_params(float& min_dist, float& max_dist, u32& cover_type,
                                   serializable_callback& on_cover_failed) const = 0;
    // The block itself, for the graph it belongs to.
    virtual const block* dcast_block() const = 0;

    goto_target_params params;

protected:
    ~iaction_goto_target() = default;
};

// The cover-path block as the body reads it: the switches of the run from
// one cover to another (base_npc::vs_play_cover_path and its "ex" form).
struct cover_path_options {
    // The path-building parts run at once on entry; the stop is a quick one.
    bool fast_switch = false;
    // Success is told when the path completes, not after the final wait.
    bool fast_callback = false;
    // The plain form ends by entering the last cover.
    bool take_last_cover = false;
};

class iaction_play_cover_path {
public:
    // The block itself, for the graph it belongs to.
    virtual const block* dcast_block() const = 0;

    cover_path_options options;

protected:
    ~iaction_play_cover_path() = default;
};

class iaction_play_patrol_path;
// The follow block as the follow task reads it (ai/tasks/follow_task.h).
class iaction_follow;
// The lead block as the lead task reads it (ai/tasks/lead_task.h).
class iaction_lead;

class iaction_play_path {
public:
    // The "failed" output.
    virtual pin_output& path_failed() = 0;
    virtual action* dcast_action() = 0;
    // The play-patrol-path block answers with its patrol side; the plain
    // block with null.
    virtual iaction_play_patrol_path* dcast_vs_iaction_play_patrol_path() { return nullptr; }
    virtual bool start_from_nearest() const = 0;
    // The object the walk starts at.
    virtual gtl::weak_ptr<uobject> start_object() = 0;
    virtual serializable_callback on_end_callback() const = 0;
    virtual serializable_callback on_failed_callback() const = 0;

protected:
    ~iaction_play_path() = default;
};

// What a play-patrol-path block adds: the NPC state for the walk and the
// switches the patrol task reads.
class iaction_play_patrol_path {
public:
    virtual const patrol_state& state() const = 0;
    // Take the state from the start point when it is a patrol point.
    virtual bool state_from_first() const = 0;
    virtual bool match_exact_goal() const = 0;
    // The exact-rotation flag of the block's own state.
    virtual bool exact_rotation() const = 0;
    virtual bool fire_while_move() const = 0;

protected:
    ~iaction_play_patrol_path() = default;
};

// The open-fire block as the firing entity reads it when the block starts
// or stops it (centity::vs_fire): the object to fire at and the burst
// values. Never owned through the interface.
class iaction_fire {
public:
    // The first object of the block's "object" output while it exists,
    // else its "target" link's object; may be empty.
    virtual gtl::weak_ptr<uobject> target_object() const = 0;
    virtual u32 min_queue_size() const = 0;
    virtual u32 max_queue_size() const = 0;
    // Milliseconds.
    virtual u32 min_queue_interval() const = 0;
    virtual u32 max_queue_interval() const = 0;
    virtual bool ignore_ammo() const = 0;

protected:
    ~iaction_fire() = default;
};

} // namespace vs
