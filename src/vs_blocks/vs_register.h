#pragma once
// The script block library: every block that a script graph is made of,
// and the table that files each block type in the block registry.
//
// The table (this header, vs_register.cpp) holds every block type: its type
// name (whose CRC-32 is the id that graph files store), the class its
// blocks are made of, and its place in a script editor's menu. vs_register()
// (declared by the game, game/cgame/block_library.h) files each row in the
// block registry (vs_object_factory.h); the game object calls it once at
// start-up, on the main thread, before any script graph loads. Types whose
// family is not built yet stand in the table as placeholders that keep
// their records (pending_blocks.h); the saveable block methods are filed
// with the callback registry by call_targets.h.
//
// The library's rooms: the references every family reads its targets
// through, then one room per family of blocks, each block in its family's:
//
//   refs/      how blocks reach what they act on: target outputs and the
//              entity and cover references linked to them (target_ref.h)
//   logic/     flow control (conditions, counters, switches, selectors,
//              random choosers, lockers, graph paths) and the delays and
//              timers (vs_outputs_holder.h)
//   triggers/  the trigger bases and the generic triggers: zones, entity
//              events, the game's flow, the camera and level signals,
//              covers, the network game's state (vs_trigger.h)
//   actions/   the action bases every family builds on and the general
//              actions (entity state and force fields so far; sound,
//              music, particles, camera, text, markers, motion, cut scenes,
//              saves and the environment join them) (vs_base_action.h)
//
//   actions/station/
//              the station blocks: the station mode every mode block
//              builds on and the stand's, the handcar's driver modes,
//              start, accelerations, go-to, stop, pump check and debug
//              display, the mounted gun's mode, lock and shot, and the
//              NPC riding state (vs_station_mode.h)
//
//   player/    the player family's rules for finding its player, and its
//              trade blocks: the trade trigger, the deal, the take-item and
//              purge-slot actions (player_blocks.h)
//
// The families still to come get rooms of their own beside these, each
// holding its actions and its triggers: the AI blocks that command NPCs and
// monsters in ai/, the player's HUD blocks join player/, the multiplayer
// blocks (respawn, teams, votes, statistics) in multiplayer/.
// A block of one of them replaces its placeholder's row in the table.
//
// Threads: the table is filled and read on the main thread; the blocks run
// on the thread that runs their graph.

#include <span>

#include "game/cgame/block_library.h"
#include "objects/vs/vs_object_factory.h"

struct vs_block_row {
    const char* type_name;
    vs_manager_maker make;
    // Null for types without a menu entry.
    const char* editor_path;
};

// The 596 rows in registration order.
std::span<const vs_block_row> vs_block_rows();
