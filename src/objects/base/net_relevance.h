#pragma once
// Whether a world object takes part in a network game: the object model's
// half of the network core's relevant set. An object may be in the set
// when its object_flag::net_relevant is set and it is not being destroyed
// (object_flag::destroy_requested); a network game also refuses parented
// objects that are not NPC bodies. These calls decide that from the
// object's own state, keep the object's mark (object_flag::net_registered,
// set once the core has answered for good: an object met while its level
// still loads is asked again at its next update) and tell the network core (net_core::relevant_register,
// relevant_unregister), which keeps the set itself and sees no object
// model. Without a network core (unet null) they do nothing.
//
// Threads: the caller's, as the object's flags (the main thread or the
// game thread that owns the object).

#include "core/memory/intrusive_ptr.h"

class uobject;

// Marks the object and adds it to the set when it may be there.
void net_relevant_register(const gtl::weak_ptr<uobject>& object);
// Clears the object's mark and takes it out of the set.
void net_relevant_unregister(const gtl::weak_ptr<uobject>& object);
