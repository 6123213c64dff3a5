#pragma once
// The platform user properties the game keeps for a signed-in user
// (statistics and leaderboard values): a table the game library hands the
// engine at start-up, for the game-platform service to read.
//
// A property id carries its value type in its top four bits.

#include "core/types.h"

struct user_property {
    static constexpr u32 type_shift = 28;
    static constexpr u32 type_int32 = 1;
    static constexpr u32 type_int64 = 2;

    u32 id = 0;
    // The value's size in bytes.
    u32 size = 0;
    // Null ends the table.
    const char* name = nullptr;

    u32 type() const { return id >> type_shift; }
};

// The game's table, ended by a record without a name; null until the game
// library's start-up sets it.
extern const user_property* engine_properties;
