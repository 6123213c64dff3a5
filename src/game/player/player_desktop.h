#pragma once
// What a person at a desktop needs to play the demo with the player: the
// level's control handed to its player on request, and a trace line of
// where the player stands and looks, which the desktop check reads.
//
// Console variables (not saved): "g_player_control" 1 makes the level's
// player the controlled and viewed entity at its next frame (whatever a
// level script gave control to); "g_player_trace" N > 0 logs the player's
// place and view angles at most once every N ms, as
// "player: at X Y Z yaw A pitch B commands C" (C the wanted state word).
//
// Threads: the game thread (the player's frame).

class cplayer;

void player_register_desktop_settings();
// Once a frame, from the player's input step.
void player_desktop_step(cplayer& player);
