#pragma once
// The process's start-up and shut-down.
//
//   int main() { vediroz_run(); SDL_Quit(); _exit(0); }
//
// vediroz_run: vediroz_initialize (the core, the string table, the timing
// and the engine object, then entrypoint_initialize: platform service,
// profile state, configurations, window, input, sound, spatial database,
// renderer, game object, camera tracks, downloadable content, the task-pool
// workers and the secondary thread), the frame loop, then vediroz_destroy,
// which takes every service down in a fixed order and clears each global
// pointer before its object goes. A service that cannot start leaves its
// pointer null and its users skip it; only the renderer stops the start:
// when it cannot start, a "!" line says so, the start-up answers false and
// vediroz_run goes straight to vediroz_destroy.
//
// Main thread.

// Both halves of start-up, the frame loop, shut-down. vediroz_initialize
// begins with the engine's own first step (vediroz_begin,
// game/startup/startup.h).
void vediroz_run();
bool vediroz_initialize();
bool entrypoint_initialize();
void vediroz_destroy();
// The frame loop alone, and one frame.
void vediroz_runcycle();
void vediroz_frame();

// Runs the embedded default configuration (true) or the user's ("-cfg" on
// the command line, else "user.cfg") through the console.
void exec_user_script(bool default_config);
// The default configuration again once the game object exists: its key
// bindings and the game's settings take effect (entrypoint_initialize).
void apply_default_game_config();

// The input and sound steps of start-up and shut-down.
void input_init();
void input_destroy();
void sound_init();
void sound_load();
void sound_destroy();
