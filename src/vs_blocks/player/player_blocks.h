#pragma once
// The player room of the block library: the blocks through which a level's
// graph deals with the player at a trader (the trade trigger, the deal, the
// take-item and purge-slot actions), and the rules by which every block of
// the player family finds the player it acts on. Each block's header says
// which rule it follows:
//
//   vs_trigger_cb_holder  the player a trigger listens to: the level's
//                         player outside a network game, else the player
//                         that owns the graph
//   heard_player          the first object linked to a "player", "Target"
//                         or "target" output as a player; the level's
//                         player when the output has no link
//   linked_player         the same without the fall-back: an output with
//                         no link, or whose object is gone or is no player,
//                         gives none
//   level_cplayer         the level's player only
//
// The fourth rule, every linked target in turn, is the action base's walk
// (vs::action::walk_targets) with a player cast in the block's execute.
//
// A block that finds no player does nothing for it.
//
// Threads: the thread that runs the graph (the game thread).

#include "core/types.h"

class cplayer;

namespace vs {

class block;
class core;
class pin_output;

// The level's player; null without one.
cplayer* level_cplayer();
// The first object linked to `target` when it is a player, the level's
// player when the output names nothing, else null.
cplayer* heard_player(const pin_output& target);
// The first object linked to `target` when it is a player, else null.
cplayer* linked_player(const pin_output& target);

// The player that reports to the triggers of `graph`: outside a network
// game (`network_mode` 0) the level's player; inside one the graph's owner
// when it is a player. Null for none.
cplayer* vs_trigger_cb_holder(const core* graph, s32 network_mode);
// vs_trigger_cb_holder for the block's graph and the engine's mode now.
cplayer* trigger_holder(const block& item);

} // namespace vs
