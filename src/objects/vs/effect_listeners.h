#pragma once
// The two listener interfaces of the effect object (uobject_effect): script
// triggers enter them into the effect's lists while they are on and
// withdraw them when they go off or are destroyed. The effect never owns a
// listener; it calls them in list order on the game thread.
//
//   ianim_event_receiver  hears each animation event of the effect's model
//   iattach_listener      hears the effect being attached to a parent and
//                         being detached from it

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

class uobject;

class ianim_event_receiver {
public:
    virtual ~ianim_event_receiver() = default;
    // `name` is the event's interned name; the two numbers are the event's
    // time (play time of the motion) and its lateness (how far the motion
    // had passed it when it fired), in seconds.
    virtual void on_event(const str_shared& name, float time, float late) = 0;
};

class iattach_listener {
public:
    virtual ~iattach_listener() = default;
    // Right after `effect` was attached to a parent.
    virtual void on_attach(const gtl::weak_ptr<uobject>& effect) = 0;
    // Right before `effect` is detached from its parent.
    virtual void on_detach(const gtl::weak_ptr<uobject>& effect) = 0;
};
