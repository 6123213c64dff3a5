#pragma once
// The game's action table: the names of the actions that keys are bound to
// ("bind forward kW") and that game code reacts to.
//
// One row {name, id} per action, ended by a row with a null name; an id is a
// small positive number, 0 meaning unbound. The first row has an empty name
// (id 91). The game object hands the table to the input manager
// (set_action_names) when it is constructed; the table is constant and never
// freed.

#include "core/strings/u_string.h"
#include "core/types.h"

// Rows with a name, the first (empty) one included.
inline constexpr u32 game_action_count = 82;

extern const u_token game_actions[game_action_count + 1];
