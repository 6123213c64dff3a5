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
#include "vEdiroz/console/console.h"
#include "vEdiroz/level/igame_level.h"

namespace support {

// Null when the level did not start or holds no such weapon.
inline weapon* demo_level_weapon()
{
    if (!level_running()) {
        console()->execute_deferred("map 000");
        if (!frames_until([] { return level_running() && g_level->frames > 3; }, 20000))
            return nullptr;
    }
    uobject* found = g_entities->e_find(str_shared("demo_weapon")).get();
    return found ? found->dcast_weapon() : nullptr;
}

} // namespace support
