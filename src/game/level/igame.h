#pragma once
// The game object: the game's persistent state across levels (saves, the
// player carried between levels, the in-level menu mode).
//
// Only the operations the engine shell's console commands call are declared
// here yet; the game subsystem fills in the rest. One game object exists
// while the game runs, reached through g_game, null before it is made and
// after it is gone: callers check it.
//
// Threads: the console commands call it on the thread that runs the line
// (the main thread for deferred lines).

#include "core/strings/str_shared.h"

class igame {
public:
    virtual ~igame() = default;

    // With a level: the HUD's interface mode on or off, the in-level menu's
    // receiver takes (on) or releases (off) the input; then the console is
    // hidden. Without a level: nothing.
    virtual void menu_mode(bool on) = 0;
    // Moves the game to the next level: carries the player over with
    // "save_player %s", then "change_map %s".
    virtual void on_next_level(const char* arguments) = 0;
    // Saves the player (a checkpoint and the player storage) under the name.
    virtual void save_player(const str_shared& name) = 0;
    // Saves only the player's carried state into the player storage.
    virtual void save_only_player(const str_shared& name) = 0;
};

extern igame* g_game;
