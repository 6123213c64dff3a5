#pragma once
// A world object that level graphs drive, as much of it as the graphs need
// so far:
//
//   stretchy_man   a creature that stretches toward an object; vs_object
//                  aims it at one (its aiming sequence), an empty
//                  reference returns it to rest
//
// Its sequences belong to the world objects' subsystem, which fills them
// in; it keeps what was asked, so that the kind's own update and the tests
// read it. (breakable_ice.h holds the ice.)
//
// Threads: the thread that updates the object, under its owner lock.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "objects/base/uobject.h"
#include "objects/kinds/centity.h"

class stretchy_man : public centity {
public:
    stretchy_man* dcast_stretchy_man() override { return this; }

    void vs_object(const object_ref& object) { aim = object; }
    // What the stretchy man reaches for; empty at rest.
    object_ref aim;
};
