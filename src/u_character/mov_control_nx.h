#pragma once
// A character's movement control as the physics side sees it: counted (the
// world's release queue holds it until its body is gone), guarded by its
// own reader-writer lock, built on the physics thread (the world runs its
// _setup from the creation queue), and its controller's body live or not.
// The movement controls themselves fill this in.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "physics/ph_lockable.h"

class uobject;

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
    // The character the control moves; null when it is gone.
    virtual uobject* owner() const { return nullptr; }
    // The "ph_mass" of the control's static data, kilograms.
    virtual float ph_mass() const { return 0; }
    // Adds an acceleration (world axes) to the control's next move.
    virtual void add_accel(const _vec3<float>& accel) { (void)accel; }
    // Where the control stands.
    virtual _vec3<float> pos() const { return {0, 0, 0}; }
    // After a simulation, under the control's write lock: `current` is its
    // position now, `recorded` the one before the simulation.
    virtual void on_after_simulation(_vec3<float>& current, const _vec3<float>& recorded)
    {
        (void)current, (void)recorded;
    }
    // The force fields' push, under the control's write lock.
    virtual void _ffs_update() {}
};
