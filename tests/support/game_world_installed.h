#pragma once
// The game's net_world installed for a scope, as the start-up installs it
// for the run: the network core finds the level's player and reads the
// property table through it.

#include "game/startup/game_net_world.h"

namespace support {

class game_world_installed {
public:
    game_world_installed() { net_world::install(&m_world); }
    ~game_world_installed() { net_world::install(nullptr); }
    game_world_installed(const game_world_installed&) = delete;
    game_world_installed& operator=(const game_world_installed&) = delete;

private:
    game_net_world m_world;
};

} // namespace support
