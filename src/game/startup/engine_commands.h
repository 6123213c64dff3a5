#pragma once
// The engine's console commands (their list is in
// vEdiroz/console/engine_commands.h), which drive the menus, the network,
// the entity registry, the renderer and the AI, and so live above them all.
//
// Main thread.

// Makes the engine's commands and variables and adds them to the console.
// The console's creation calls it once, through cmd_register.
void register_engine_commands();

// Queues the checkpoint save for the next frames: once the level has run
// ten frames, "auto_save" is saved (not at the menu level). "add_save_cb"
// and the main menu call it.
void save_deferred();

// Hands the AI debug switches of g_ai_mask to the AI engine, when it exists.
void setup_ai_options();
