#pragma once
// vs::iaction_explode: what a script "explode" action gives the object it
// sets off (uobject::vs_explode): who set it off.

#include "core/memory/intrusive_ptr.h"

class uobject;

namespace vs {

class block;

class iaction_explode {
public:
    virtual ~iaction_explode() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }
    virtual gtl::weak_ptr<uobject> get_initiator() const { return initiator; }

    gtl::weak_ptr<uobject> initiator;
};

} // namespace vs
