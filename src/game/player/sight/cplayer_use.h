#pragma once
// The player's use of objects: the free functions items and scripts call
// (the player's own operations are cplayer's, game/player/sight/cplayer_use.cpp).
//
// Threads: the thread that updates the player.

#include "core/strings/str_shared.h"
#include "core/types.h"

class cplayer;
class icamera_track;
class uobject;

// A loot factor of the current difficulty's balance: the stored value in
// steps of 1/128, and the factor.
struct loot_value {
    u16 raw = 128;
    float factor = 1.0f;
};
// The balance's "loot_money" and "medkit" for the player's difficulty; the
// neutral 128 without a player or a balance record.
loot_value player_loot_money(const cplayer* player);
loot_value player_loot_medkit(const cplayer* player);

// Starts the camera track on a living player; null for any other object.
icamera_track* player_start_track(uobject* object, const str_shared& name);

// The factor of the landing track: where the speed lies between the two
// speeds, at least 0.2; 1 when the range has no width.
float landing_track_factor(float speed, float min_speed, float max_speed);
