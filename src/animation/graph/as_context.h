#pragma once
// What every animation-graph block call receives (as_block.h): the update
// context of start, stop, request and update, its pre-update form with the
// new arena of a packing step, the calc context and result of calculate and
// the queries, and the load/save context of the script operations.
//
// The update context refers to four fields of the control that runs the
// graph (the arena of its run-time records, as_runtime_data.h); a block may
// copy a context and put collectors of its own in place of the caller's for
// its children.

#include "animation/motion/motion.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class cskeleton;

namespace as {

class anim_event_set;
struct request_callbacks;
struct timed_signal_list;
struct signal_names;
struct cmds_t;
struct ik_rule_list;
struct constrained_bone_list;

using param_values = scripted_control::params;

// The control's record of its run-time records: the arena and the running
// total of the rounded sizes of all live records.
struct arena_state {
    u8* begin = nullptr;
    u32 used = 0;
    // Every live record lies in the arena.
    u32 packed = 1;
    u32 runtime_total = 0;
};

struct update_context {
    update_context(arena_state& arena)
        : arena_begin(arena.begin), arena_used(arena.used), arena_packed(arena.packed),
          runtime_total(arena.runtime_total)
    {
    }
    update_context(const update_context&) = default;
    update_context& operator=(const update_context&) = delete;

    uskeleton::skeleton_value* skeleton_data = nullptr;
    uskeleton::model_value* model = nullptr;
    cskeleton* skeleton = nullptr;
    // The owner's playback rate; 1 without an owner.
    float time_scale = 1.0f;
    param_values* params = nullptr;
    scripted_control* control = nullptr;
    // Collectors; null where nobody listens.
    anim_event_set* events = nullptr;
    request_callbacks* callbacks = nullptr;
    timed_signal_list* timed_signals = nullptr;
    signal_names* signals = nullptr;
    // The step's length in milliseconds.
    u32 delta_time = 0;
    u8*& arena_begin;
    u32& arena_used;
    u32& arena_packed;
    u32& runtime_total;
};

// The update context of a step that repacks the records: they move to
// [new_arena_begin, new_arena_end) at the cursor. new_arena_begin is null
// when this step does not repack.
struct pre_update_context : update_context {
    pre_update_context(const update_context& base, u8* begin, u8*& cursor, u8* end)
        : update_context(base), new_arena_begin(begin), new_arena_cursor(cursor), new_arena_end(end)
    {
    }

    u8* new_arena_begin;
    u8*& new_arena_cursor;
    u8* new_arena_end;
};

struct calc_context {
    uskeleton::skeleton_value* skeleton_data = nullptr;
    uskeleton::model_value* model = nullptr;
    cskeleton* skeleton = nullptr;
    float time_scale = 1.0f;
};

// The calc context of a step's update context.
inline calc_context calc_of(const update_context& context)
{
    return {context.skeleton_data, context.model, context.skeleton, context.time_scale};
}

struct calc_result {
    cmds_t* cmds = nullptr;
    // Null when the owner wants no IK rules.
    ik_rule_list* ik_rules = nullptr;
    constrained_bone_list* constrained_bones = nullptr;
};

// The skeleton and model a script is loaded, saved and prepared for; either
// may be null.
struct ls_context {
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton_data;
    gtl::intrusive_ptr<uskeleton::model_value> model;
};

} // namespace as
