#pragma once
// game_material::library: the game materials, by 16-bit index.
//
// Only what the world object reads is here: the collision damage factor of
// a material. library() is the installed library, or a default one without
// materials until the world subsystem installs its own.

#include "core/types.h"

namespace game_material {

class library {
public:
    virtual ~library() = default;
    // The material's "cl_dmg_factor"; false when no material has the index.
    virtual bool cl_dmg_factor(u16 index, float& factor) const
    {
        (void)index, (void)factor;
        return false;
    }
    // The damage factor of a hit by material `hitter` on a bone of material
    // `target`.
    virtual float hit_factor(u16 hitter, u16 target) const
    {
        (void)hitter, (void)target;
        return 1.0f;
    }
};

library& instance();
// Installs a library (null: the default one again). Main thread, at start-up.
void install(library* installed);

} // namespace game_material
