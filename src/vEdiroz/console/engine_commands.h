#pragma once
// The engine's own console commands and variables.
//
// cmd_register() makes them once, when the console is first created: the
// commands that steer the game (quit, menus, maps, sessions), a few settings
// (vibration, field of view, inverted mouse) and the statistics and debug
// switches. Commands whose service is not running answer with a "~ ... not
// available" line and change nothing. They drive the services above the
// shell, so they are defined above them all (game/startup/engine_commands.h)
// and registered through the shell's library hooks (shell_services.h).
//
// The flag words below belong to the engine; the renderer and the other
// libraries read them. Main thread.

#include "core/strings/str_shared.h"
#include "core/types.h"

class entities_core;

// Display and debug switches; starts as 0x4006. Bit 0x20 is set while a map
// or quick load runs, 0x40 while the loading screen prepares.
extern u32 g_commonflags;
// AI debug switches (bit 0x1 vision, 0x2 extended vision).
extern u32 g_ai_mask;
// The menu's game-mode bits; 0x1 is the ranger-mode choice.
extern u32 g_ui_flags;
// The base field of view in degrees, 45 to 90.
extern float r_base_fov;
// Set by "quit"; the frame loop ends when it sees it.
extern bool g_application_must_quit;

// Registers the engine's commands and variables; later calls do nothing.
void cmd_register();

// The menu level's name, "000" when the edition has none ("change_map 000"
// leads there too).
str_shared menu_level_name();

// Makes the entity registry of a new session for "server" and "connect";
// the object model sets it. Null until then: those commands report that no
// session can be made.
extern entities_core* (*g_entities_server_factory)();
