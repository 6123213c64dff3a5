#pragma once
// vs::itrigger_zone: a script zone trigger as zones and the level see it.
// A trigger linked to a zone hears the objects that enter and leave it; a
// trigger registered with the level hears every zone of its zone type. The
// zone and the level hold plain pointers and never own a trigger: the
// trigger withdraws itself before it goes (vs_zone_triggers.h).

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

namespace vs {

class itrigger_zone {
public:
    virtual ~itrigger_zone() = default;
    // The zone type the trigger listens to at level scope; 0: none.
    virtual u8 zone_type() const = 0;
    virtual void on_enter(const gtl::weak_ptr<uobject>& object) = 0;
    virtual void on_leave(const gtl::weak_ptr<uobject>& object) = 0;
};

} // namespace vs
