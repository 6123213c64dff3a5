#pragma once
// The block library's saveable call targets: the block methods that blocks
// hand the engine as serializable callbacks (a wait for an animation's end,
// a path's failure, a periodic check), registered with the callback
// registry during static initialisation, in the order of the rows, as
// methods of script blocks of the row's block type.
//
// A plain target is the method itself. A virtual target is a call slot
// (vs_block.h): several rows of one slot share the function, so a save
// writes the code of the first of them, and the block a callback is
// restored onto runs its own method of the slot. A class that stands in
// more block types, or a class derived from one named here, registers the
// name again with its own type id.

#include <span>

#include "core/archive/serializable_callback.h"
#include "core/types.h"

namespace vs {
class block;
}

// "g_quick_hints" (0 or 1, default 1), registered with the call targets:
// whether the hint actions show their quick hints. Read on the game thread.
extern s32 g_quick_hints;

// A block's step as the game's lists hold it (and as a save names it).
inline serializable_callback vs_block_step(vs::block* target, serializable_callback::function_type function)
{
    return serializable_callback(target, serializable_callback::mark_block, function);
}

struct vs_call_target_row {
    // "class:method"; the saved code is its CRC-32.
    const char* name;
    serializable_callback::function_type function;
    // The block type name of the class (its id is the target type).
    const char* block_type;
};

// The 31 rows in registration order; registered before main.
std::span<const vs_call_target_row> vs_call_target_rows();

// The general actions' twelve callbacks ("action:on_end", the seven of
// "action_motion_control", "action_play_sound:on_start",
// "action_play_sound:on_end", "action_toggle:on_toggle",
// "action_clone_base:cloned"), registered after the two tables here; the
// two sound names again for the extended sound action's type.
std::span<const vs_call_target_row> vs_action_target_rows();
// The station blocks' callbacks (handcar strokes, go-to, stop, NPC riding
// state); the go-to's earlier "on_..." names follow its "do_..." ones.
std::span<const vs_call_target_row> vs_station_target_rows();

// The deferred steps of the block bases and of the timed and deferred logic
// blocks, registered before main in the order of the rows: ten names, one
// row per name and block type that answers it; a null block type stands for
// every script block (the target then checks the block's kind itself). Each
// name has a function of its own, so its saved code is its own. The graph
// core's "pin_output:signal" and "core:try_link" are the graph's
// (visual_core.cpp) and are not repeated here.
std::span<const vs_call_target_row> vs_block_step_rows();
