#pragma once
// The player's view each frame: the game's frame-end work calls
// update_cameras() before the camera manager's update, and the player's
// camera step (cplayer::update_cameras, game/player/player_cameras.cpp)
// hands the view of its active camera to the camera manager, which commits
// it to the engine's view camera unless an exclusive track owns the view.
//
// Threads: the game's frame-end work (a task-pool job, while the main
// thread waits for the frame); nothing else updates the player then.

// The level's player when it is a cplayer, else the level's view entity
// when that is one (its view made first when it has none): its camera step
// with the engine's frame delta. Nothing without a level.
void update_cameras();
