#pragma once
// What the script colour-animation action gives the object it acts on
// (uobject::vs_play_coloranim): the animation and whether it loops. The
// record's address is the identity of the request: a lamp stops only for
// the request that owns its animation.

#include "core/types.h"

class coloranim;

namespace vs {

class block;

class iaction_play_coloranim {
public:
    virtual ~iaction_play_coloranim() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }

    // From the colour-animation library; null for none.
    const coloranim* animation = nullptr;
    // A bool held in 32 bits, as the level data's "looped".
    u32 looped = 1;
};

} // namespace vs
