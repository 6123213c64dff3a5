#pragma once
// vs::iaction_hit: what a script hit action gives the object it hits
// (uobject::apply_scripted_hit): its amount, its initiator, whether the
// initiator's active weapon counts as what hit, the hit type, whether the
// hit leaves no hit mark, and the comma-separated bones it hits.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

namespace vs {

class block;

class iaction_hit {
public:
    virtual ~iaction_hit() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }

    float amount = 0;
    gtl::weak_ptr<uobject> initiator;
    bool weapon = false;
    u32 hit_type = 0;
    bool no_hit_mark = false;
    // Bone names separated by commas; empty: the object as a whole.
    str_shared bones;
};

} // namespace vs
