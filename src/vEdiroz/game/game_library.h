#pragma once
// The game library's entry points, which the engine calls while it is
// created and destroyed (cengine::create and cengine::destroy), as it calls
// the renderer's, the particles', the sound's and the skeletons' starts. The
// game defines them (game/ugame_libinit.cpp, which says what the start-up
// registers); the engine reaches the game through them and through g_game,
// never through a game header.
//
// Main thread.

class engine_timing;

// Logs "*** ugame_libinit", hands the engine the platform user properties
// (engine_properties), registers the game's console commands, then the
// binding commands. (The object managers of the class registry are
// registered by the object model.)
void ugame_libinit();

// The engine's timing: its timer queue and engine time pace the deferred
// menu mode. The engine installs its own when it is created and null before
// it is destroyed; without one a deferred menu mode is reported and dropped.
void ugame_set_timing(engine_timing* timing);
