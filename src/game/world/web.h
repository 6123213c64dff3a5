#pragma once
// web: the least of the cobweb that level graphs listen to. It tells its
// burn listeners (the "triggers/web_burn" blocks) when it starts to burn
// and when the burning stops. Its fire, its look and its class's level
// data are not here yet ("WEB" still makes a placeholder, world_kinds.h),
// so nothing but a test makes one.
//
// Game thread, like the graph and the fires.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/kinds/centity.h"

// A burn listener; the web holds plain pointers: a listener leaves the list
// before it goes, and one that outlives the web simply stops hearing it.
class itrigger_web_burn {
public:
    virtual ~itrigger_web_burn() = default;
    // `ended`: 0 when the burning starts, 1 when it stops.
    virtual void trigger(const gtl::weak_ptr<uobject>& web, int ended) = 0;
};

class web : public centity {
public:
    u_vector16<itrigger_web_burn*> burn_listeners;

    web* dcast_web() override { return this; }

    // Starts the burning and tells every listener once; nothing while it
    // burns already.
    void burn();
    // Ends the burning and tells every listener once; nothing while it
    // does not burn.
    void stop_burn();
    bool burning() const { return m_burning; }

private:
    void tell_listeners(int ended);

    bool m_burning = false;
};
