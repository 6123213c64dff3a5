#pragma once
// The network core's event files' way to the objects an event names,
// through the installed net_world; shared inside src/network only.

#include "network/net_event.h"
#include "network/net_world.h"

namespace net_event_world {

inline net_world* world() { return net_world::installed(); }

inline gtl::weak_ptr<uobject> entity(u16 id)
{
    net_world* w = world();
    return w && id != net_events::no_entity ? w->find_entity(id) : gtl::weak_ptr<uobject>();
}

inline bool exists(const gtl::weak_ptr<uobject>& object)
{
    net_world* w = world();
    return w && w->alive(object);
}

// The entity id of a live object; none otherwise.
inline u16 id_of(const gtl::weak_ptr<uobject>& object)
{
    net_world* w = world();
    return w && w->alive(object) ? w->entity_id(object) : net_events::no_entity;
}

} // namespace net_event_world
