#pragma once
// The game library's start-up and its console commands.
//
// cengine::create calls ugame_libinit (declared in
// vEdiroz/game/game_library.h) once, before any configuration runs,
// so that the default configuration and "user.cfg" can set the variables and
// bindings registered here:
//   "g_show_crosshair", "g_toggle_aim", "g_show_hitmarks"  the player's display
//       switches (bits of ps_actor_flags), on/off, saved;
//   "g_input_hand", "g_swap_l1r1_l2r2"  the controller layout, tokens 0/1,
//       saved; the game applies them in every frame of a running level;
//   "menu_mode 1|0"     the in-level menu mode; while a main-menu page is
//       shown, "1" waits (on the engine's timer queue) until it is gone;
//   "dialog_mode 1|0"   the level's dialog mode; hides the console;
//   "save_player [name]", "save_only_player [name]"  save the player under
//       the name, or the level's name; "!G save player: cannot find player"
//       when the level's controlled entity is no player;
//   "nextlevel [arguments]"  moves the game to the next level;
// and the binding commands ("bind", "unbind", "unbindall", "list_actions").
//
// The commands reach the game through g_game, g_level and mainmenu(); with no
// level they do nothing (as the game does), and a service that is missing
// while a level runs is reported as "~ <command>: <service> not available".
//
// Threads: the main thread, at start-up; the commands run on the thread of
// their console line, the deferred menu mode on the secondary thread (the
// timer queue's).

#include "core/types.h"
#include "vEdiroz/game/game_library.h"

// Makes the game's commands and variables on the first call and adds them to
// the console on every call. Sets bits 0 and 1 of igame_hud::flags.
void cmd_register_commands();

// The controller layout: 1 when the move stick is the right stick
// ("g_input_hand"), 1 when triggers and shoulders are swapped
// ("g_swap_l1r1_l2r2"). Initially 0.
extern s32 p_input_hand;
extern s32 p_swap_l1r1_l2r2;
