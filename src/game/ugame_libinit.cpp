/*
 * Registers the game's commands, input bindings and object kinds, then publishes the colour
 * animation library through a global pointer.
 */
#include "game/ugame_libinit.h"

#include "core/log/log.h"
#include "game/game_actions.h"
#include "game/player/ccoloranim_library.h"
#include "objects/spawning/object_factory.h"
#include "vEdiroz/input/input_commands.h"

void ugame_libinit()
{
    rlog("*** ugame_libinit");
    engine_properties = xuser_properties_list;
    cmd_register_commands();
    cmd_register_input();
    object_factory_construct();
    // Before the renderer's start, which loads it.
    static ccoloranim_library library;
    // The library is static, so this pointer stays valid after the return.
    canim_lib = &library;
}
