#pragma once
// The player's view each frame: the game's frame-end work calls
// update_cameras() before the camera manager's update, and the player's
// camera step (cplayer::update_cameras, game/player/player_cameras.cpp)
// hands the view of its active camera to the camera manager, which commits
// it to the engine's view camera unless an exclusive track owns the view.
//
// Threads: the game's frame-end work (a task-pool job of the game half,
// while the main thread draws the last frame and the renderer's jobs run);
// nothing else updates the player then. It writes the engine's camera (the
// view and its far distance): no other thread reads that camera meanwhile,
// they read the view the engine publishes from it once a frame at the
// start of the serial half (cengine::frame_view, engine_camera.h). The two
// view queries run on the level frame's thread.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"

class uobject;

// The level's player when it is a cplayer, else the level's view entity
// when that is one (its view made first when it has none): its camera step
// with the engine's frame delta. Nothing without a level.
void update_cameras();

// After the level's spawns or added dynamic data are loaded: every suit's
// first-person models follow the models in use, the level player's arms
// (from its always-carried items) and the model of its "players_hands"
// link (none while that link is dead). Nothing without a level or when the
// level's player is no cplayer.
void update_arms_hud_models();

// Where a player looks (the torch aims its light so): for the level's
// player (or an empty reference while the level has none) the direction
// of its active camera; for another player (sin y cos p, -sin p,
// cos y cos p) from its body's pitch p and yaw y. Zero for an object that
// is no player, or a level player without cameras.
_vector player_dir(const gtl::weak_ptr<uobject>& player);
// The position of the level player's active camera (an empty reference
// while the level has none names it too); false for any other object or
// without cameras.
bool player_camera_pos(const gtl::weak_ptr<uobject>& player, _vector& position);
