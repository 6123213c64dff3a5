#pragma once
// The console commands of the key bindings: "bind <action> <key>",
// "unbind <action>", "unbindall" and "list_actions".
//
// The default configuration and "user.cfg" set the bindings through them,
// and "bind" writes the keyboard and mouse bindings back when the
// configuration is saved: "unbindall" first, then one "bind" line for each
// bound key below 257. Controller keys are never bound nor written from the
// console. Unknown names are not reported: an unknown action binds 0 (the key
// becomes unbound), an unknown key binds code 0, which no device sends.
//
// Without an input manager (g_input null) the commands do nothing.

// Makes the four commands on the first call and adds them to the console on
// every call. Main thread, called by the game library's start-up.
void cmd_register_input();
