#pragma once
// vs::itrigger_zone: a script zone trigger as zones and the level see it.
// A trigger linked to a zone hears the objects that enter and leave it; a
// trigger registered with the level hears every zone of its zone type. The
// zone and the level hold plain pointers and never own a trigger: the
// trigger unlinks itself before it goes.
//
// vs::trigger_zone_base is the linking part of the script zone triggers:
//
//   trigger.do_link(zone);     // listens; an active trigger hears at once
//                              // of every object inside
//   trigger.do_unlink(zone);   // listens no more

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

class trigger_zone_base : public itrigger_zone {
public:
    // Nothing when the object is no zone.
    void do_link(const gtl::weak_ptr<uobject>& zone);
    void do_unlink(const gtl::weak_ptr<uobject>& zone);

    // Set while the trigger's script runs it.
    bool active = true;
};

} // namespace vs
