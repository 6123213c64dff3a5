#pragma once
// The player's room for what outlives a frame and what scripts ask of it:
//   cplayer_notify.cpp     the script triggers' lists told of events
//   cplayer_script.cpp     speed factors, slow-down, random controls, leans
//   cplayer_stats.cpp      money, ammunition spawns, achievements, points,
//                          seen attachments, grenade warnings, the HUD
//                          projection
//   cplayer_nextlevel.cpp  the reset before the player goes to the next level
// The members are cplayer's (objects/base/cplayer.h); the free functions
// are here. Everything runs on the game thread, except hud_projection,
// which any thread may call: it answers by value and keeps no state.

#include "core/math/matrix.h"

class ccamera_base;
class uobject;

// The projection of first-person HUD models: f = 1 / tan(fov / 2) over the
// aspect and f, then depth F / (F - n) and -n F / (F - n).
_matrix hud_projection(float fov_degrees, float aspect, float near_plane, float far_plane);
// With the engine's HUD field of view (times the view's factor), aspect,
// near plane and view distance.
_matrix hud_projection();

// Before the player is saved for the next level: the level's control
// entity made clean (see cplayer_nextlevel.cpp). 0 without a player, 2
// when an object had to be detached or moved back without `carry`, else 1.
int nl_player_resets(int carry);
// One carried object: its motions stop; without `carry` its children are
// detached.
void nl_item_reset(uobject* object, int carry);

// The camera's limits go back to its class's (no soft limits, softness and
// blend -1): after a script's lock, movement or the next-level reset.
void camera_class_limits(ccamera_base& camera);
