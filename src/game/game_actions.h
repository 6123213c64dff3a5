#pragma once
// The game's action table: the names of the actions that keys are bound to
// ("bind forward kW") and that game code reacts to; beside it the names of
// the keys and the platform user properties.
//
// One row {name, id} per action, ended by a row with a null name; an id is a
// small positive number, 0 meaning unbound. The first row has an empty name
// (id 91). The game object hands the table to the input manager
// (set_action_names) when it is constructed; the table is constant and never
// freed.

#include "core/strings/u_string.h"
#include "core/types.h"
#include "vEdiroz/services/user_properties.h"

// Rows with a name, the first (empty) one included.
inline constexpr u32 game_action_count = 82;

extern const u_token game_actions[game_action_count + 1];

// The key names {"UK_<key>", scan code}: the keyboard's scan codes (two
// names for backspace, 14) and the mouse buttons "UK_MOUSE_0".."UK_MOUSE_7"
// (240..247), ended by a row with a null name.
inline constexpr u32 key_binding_count = 118;
extern const u_token key_bindings[key_binding_count + 1];

// The platform user properties, ended by a record without a name; the game
// library's start-up hands it to the engine (engine_properties).
inline constexpr u32 xuser_property_count = 8;
extern const user_property xuser_properties_list[xuser_property_count + 1];

// The name of the first token of `list` whose value is `code`, or "".
const char* token_name(const u_token* list, int code);
