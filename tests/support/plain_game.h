#pragma once
// The game object of tests that run the real level code: it loads levels as
// the game does and leaves out only the menu and player-carry steps the
// game's own class takes.

#include "vEdiroz/game/igame.h"

namespace support {

class plain_game : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
};

} // namespace support
