#pragma once
// The player's settings: the array form of the difficulty balance sets, the
// console variables that the movement and the aim assist read, and the
// registration of the player's saved call targets.
//
// Threads: the variables are written by the console on the main thread and
// read by the level frame on the same thread.

#include <vector>

#include "core/archive/serializable_callback.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"

class u_archive;

// The code of the player's saved call target `Method`: a saved callback
// names its target only as a world object, so the call reaches the method
// only when that object is a player, and does nothing to any other.
template <auto Method>
void call_on_player(void* target)
{
    if (cplayer* player = static_cast<uobject*>(target)->dcast_cplayer())
        (player->*Method)();
}

// The callback calling `Method` on `player`, as the registry knows it.
template <auto Method>
serializable_callback player_callback(cplayer& player)
{
    return serializable_callback(static_cast<uobject*>(&player), serializable_callback::mark_object,
                                 &call_on_player<Method>);
}

// The most records a balance set holds: its count is 16 bits.
constexpr u32 balance_set_max_records = 65535;

// Reads the array `name` (records "rec_%04d") into `set`, which it
// replaces: at most balance_set_max_records records, the rest read past and
// dropped (logged once); an array that gives no record leaves one default
// record.
void load_balance_set(u_archive& in, std::vector<cplayer::static_params::balance_set_rec>& set, const char* name);
// Writes `set` as the array `name`, one record each in order.
void save_balance_set(u_archive& out, const std::vector<cplayer::static_params::balance_set_rec>& set,
                      const char* name);

// "speed_mul" (0 to 100): the factor on the player's displacement outside
// network games.
extern float p_speed_mul;
// "g_player_speed_scale" (1 to 2): the factor on the base movement speed
// outside network games.
extern float p_player_speed_scale;
// "auto_aim_time" (0 to 10,000 ms), "auto_aim_speed" (0 to 100) and the
// saved "auto_aim_border" (0 to 1): the aim assist.
extern float p_auto_aim_time;
extern float p_auto_aim_speed;
extern float p_auto_aim_border;

// Registers the five variables with the console (once, with the game's
// commands).
void player_register_settings();
