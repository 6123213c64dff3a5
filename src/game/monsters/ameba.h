#pragma once
// ameba: the least of the ameba monster that level graphs listen to. It
// tells its listeners (the "triggers/ameba_die" blocks) of its death, with
// the killing hit's initiator, and of its suicide, with itself; the
// monster's own behaviour is not here yet, so nothing but a test or a
// script makes one.
//
// Game thread, like the graph and the hits.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/kinds/centity.h"

class ameba;

// The interface of a listener; the ameba holds plain pointers: a listener
// leaves the list before it goes.
class iameba_listener {
public:
    virtual ~iameba_listener() = default;
    virtual void on_ameba_death(ameba& who, const gtl::weak_ptr<uobject>& killer) = 0;
    virtual void on_ameba_suicide(ameba& who) = 0;
};

class ameba : public centity {
public:
    u_vector16<iameba_listener*> listeners;

    ameba* dcast_ameba() override { return this; }

    // Dies as an entity, then tells every listener (over a copy of the
    // list: a listener may leave it while told).
    bool die(const hit_info& h) override;
    // Ends its own life: every listener hears of it.
    void suicide();
};
