#pragma once
// ibrain_unit: the brain of a body as the object model sees it. The brains
// live in the AI (ai/brain/base_brain_unit.h), the layer above the world
// object; a body (base_npc) owns its brain through this interface and calls
// it each frame and at the end of its update, as npc_body_owner lets the
// physics body call its body. uobject::base_brains() gives the brain itself
// to the layers above, which know its class.
//
//   body.brain(std::make_unique<simple_brain_unit>());  // constructed for the body
//   brain->on_frame(dt);                                 // base_npc::ai_update
//
// Threads: the thread that updates the body.

#include "core/types.h"

class base_brain_unit;
class u_archive;
class uobject;
namespace ground {
// The navigation ground graph's holder (the pathfinding layer's).
class holder;
} // namespace ground

class ibrain_unit {
public:
    virtual ~ibrain_unit() = default;
    // The brain itself, by the AI's class.
    virtual base_brain_unit* base_brain() = 0;
    // The brain thinks for `owner` from now on (its tasks are added here);
    // destroy() undoes it before the body lets the brain go.
    virtual void construct(uobject* owner, ground::holder* holder) = 0;
    virtual void destroy() = 0;
    // The frame step of `delta` ms, between the body's AI position steps.
    virtual void on_frame(u32 delta) = 0;
    // The end of the body's update: the memory job the frame asked for is
    // queued.
    virtual void commit_update_mem() = 0;
    // Brings the next heavy update forward to now + ms at the latest (0: by
    // a second); the due time before.
    virtual u32 uprise_priority_ai(u32 ms) = 0;
    // The brain's part of the body's saved state, after the body's own.
    virtual void load_active(u_archive& in, u16 version) = 0;
    virtual void save_active(u_archive& out) = 0;
};
