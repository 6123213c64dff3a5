#pragma once
// The demo level's weapon ("demo_weapon") in a test process that runs the
// real engine on the demo content (demo_engine.h): the level is started
// with "map 000" unless it runs already.
//
//   weapon* gun = support::demo_level_weapon();
//   ASSERT_NE(gun, nullptr);

#include "game/weapons/weapon.h"
#include "objects/entities/entities_core.h"
#include "support/engine_frames.h"

namespace support {

// Null when the level did not start or holds no such weapon.
inline weapon* demo_level_weapon()
{
    if (!start_demo_level(3))
        return nullptr;
    uobject* found = g_entities->e_find(str_shared("demo_weapon")).get();
    return found ? found->dcast_weapon() : nullptr;
}

} // namespace support
