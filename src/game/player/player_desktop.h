#pragma once
// What a person at a desktop needs to play the demo with the player: the
// level's control handed to its player on request, and a trace line of
// where the player stands and looks, which the desktop check reads.
//
// Console variables (not saved): "g_player_control" 1 makes the level's
// player the controlled and viewed entity at the next serial step of a
// running level (whatever a level script gave control to); "g_player_trace"
// N > 0 logs the player's place and view angles at most once every N ms, as
// "player: at X Y Z yaw A pitch B commands C weapon W rounds M carried N
// hud H use U particles E/P hands S F timer T mode K V health L body B
// gasmask G": C the wanted
// state word, W the name of the weapon in the hands ("none"), M its rounds
// loaded, N the rounds of its kind carried, H the HUD's mode ("game",
// "menu", "dialog", "selection" while the weapon selection is open,
// "disabled" while the HUD takes no input), U the first action of the use prompt on screen ("none" while none
// shows), E and P the playing particle effects and their live particles, S
// the slot the hands' state holds and F its phase ("showing", "shown",
// "putting_away", "none"), T the digital wrist timer's digits ("12:34",
// "--:--" before its first time), K its mode (0 clock, 1 the gas mask's
// filter, 2 a script's countdown) and V "shown" while the worn timer's view
// model is drawn at the wrist, else "hidden", L the player's health
// (a fraction of the full), B the nearest live NPC body's distance and the
// room the two capsules' radii make ("none" without one near) and G the
// carried gas mask's state ("off", "dressing" while its view model rises,
// "worn", "removing", "none" without a mask).
//
// "g_menu_trace" 1 logs, each frame while a menu page is open and once when
// the last one closes, "menu: frame F page P focus C pauses N paused Z": F
// the engine's frame, P the page on top ("none" once closed), C its
// focused control ("none"), N the engine's pause reasons and Z 1 while the
// game's clock stands. The player's trace stops while the game is paused;
// this one goes on with the frames the menus still draw.
//
// Threads: the take-over runs in the main thread's serial step, where no
// object updates: every object's update reads the controlled entity. The
// trace runs in the player's own update (a task-pool worker).

class cplayer;

void player_register_desktop_settings();
// Main thread, from the level's serial step.
void player_desktop_serial_step();
// Once a frame, from the player's input step.
void player_desktop_step(cplayer& player);
// Once a frame after the menus' update (the secondary thread).
void menu_desktop_step();
