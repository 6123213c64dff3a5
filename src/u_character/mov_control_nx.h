#pragma once
// A character's movement control as the physics side sees it: counted (the
// world's release queue holds it until its body is gone), guarded by its
// own reader-writer lock, built on the physics thread (the world runs its
// _setup from the creation queue), and its controller's body live or not.
// The movement controls themselves fill this in.

#include "core/memory/intrusive_ptr.h"
#include "physics/ph_lockable.h"

class mov_control_nx : public gtl::intrusive_base, public ph_lockable {
public:
    ~mov_control_nx() override = default;
    // Whether the control accepts forces.
    virtual bool active() const { return false; }
    // The physics-side construction (physics thread, from the world's
    // creation queue).
    virtual void _setup() {}
    // Whether the controller's body still lives in the scene; read under
    // the control's reader lock.
    virtual bool actor_live() const { return false; }
};
