#pragma once
// The engine's part of the process's start-up, and the hooks the shell's
// own services call into the process.
//
// The start-up and shut-down themselves (vediroz_initialize,
// vediroz_destroy) create and take down every service, so they live above
// them all, in game/startup/startup.h; their first step is this folder's
// vediroz_begin.
//
// Main thread.

class str_shared;

// The start's first step: the loader's IO mark and its first progress line,
// the starting state, the test and benchmark switches of the command line
// (g_test_run, g_benchmark) and the start-up timer (global_init_timer).
void vediroz_begin();

// The platform service's warning hook: "~[STEAM]" for a warning, "[STEAM]"
// for a message, then the text.
void steam_log(int severity, const char* text);

// Queues the console line "quit" for the next serial frame half; the input
// manager calls it for Command+Q.
void windows_quit();

// Opens the game-platform overlay on "Friends" when the platform service is
// up and reports the overlay enabled; the input manager calls it for
// Shift+Tab.
void steam_show_overlay();

// "quit" reports how the process ends; nothing keeps it.
void set_bad_quit(int);

// Hooks for tracing which particle content a loader reads; they do nothing.
void vfs_trace_particle_system(str_shared& name, int);
void vfs_trace_particle_effect(str_shared& name);
