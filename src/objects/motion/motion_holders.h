#pragma once
// Holders of a model's animation players, embedded by the kinds that drive
// one directly: animated_holder keeps the skeleton sequence of the model's
// direct player, scripted_holder the model's scripted player. Neither owns
// what it points to: the model's skeleton control does.

#include "core/archive/serializable_callback.h"
#include "core/memory/intrusive_ptr.h"

class scripted_control;
class uobject;
namespace uskeleton {
class skeleton_adv;
}
namespace urender {
class model;
}

class animated_holder {
public:
    // Keeps the sequence of the model's direct player; logs when the model
    // has none. Nothing when the holder has one already.
    void create_animated(const gtl::intrusive_ptr<urender::model>& model);
    // Fades every channel of the sequence out at once and lets go of it.
    void destroy_animated();

    uskeleton::skeleton_adv* sequence = nullptr;
};

class scripted_holder {
public:
    // Keeps the model's scripted player, when it has one and the holder is
    // empty.
    void create_scripted(const gtl::intrusive_ptr<urender::model>& model);
    // Stops the player and lets go of it.
    void destroy_scripted(const gtl::intrusive_ptr<urender::model>& model);

    scripted_control* control = nullptr;
};

// The end callback of the plan steps of an object that embeds a sequence
// mixin (animated_planned::seq_end_callback): the saveable call target
// "animated_planned:on_seq_end_internal" aimed at the object, which reaches
// the plan through uobject::dcast_animated_planned, so that a saved plan
// walks on after a load.
serializable_callback planned_seq_end_callback(uobject& owner);
