// Player data comes from the profile's player files and from the player
// storage a checkpoint keeps. The input is what lies at the reader's
// position when a level's set-up carries the player over: the chunk
// "chunk_player_data" with its archive (the entity list, then the objects'
// active data). It is read with active data in place of a level's player,
// into a fresh registry with the engine's classes.
#include <cstdint>

#include "core/fs/reader.h"
#include "entity_fuzz.h"
#include "game/level/clevel.h"
#include "fuzz_target.h"

FUZZ_TARGET(player_carry)(const uint8_t* data, size_t size)
{
    entity_fuzz::session session;
    {
        clevel level;
        g_level = &level;
        vfs::ireader reader(data, s32(size));
        level.player_load(reader, 1);
        session.registry.e_perform_deff_actions();
        session.registry.e_destroy();
        g_level = nullptr;
    }
    return 0;
}
