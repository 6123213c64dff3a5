#pragma once
// nx_character: a character's capsule as the physics world sees it. The
// movement controls of the character layer (u_character/mov_control_nx.h)
// implement it; the world builds, steps and releases them through it
// without knowing what moves them.
//
// The world calls, on its own side: _setup once from its creation queue
// (add_mc_ctor_event), then after every simulation on_after_simulation
// and _ffs_update under the writer lock, and actor_live under the reader
// lock while it holds a released character (add_release_event) until its
// body is gone. pos, vel, ph_mass, add_accel and owner serve contacts and
// forces. The lock is the character's own (ph_lockable).

#include "core/math/vector.h"
#include "physics/world/ph_lockable.h"

class uph_shape_base;
namespace uphysics {
class iphysics_owner;
}

class nx_character : public ph_lockable {
public:
    // The shape owner the character's body carries: the same object, which
    // keeps the character alive while a queue holds it.
    virtual uph_shape_base& shape_owner() = 0;
    // The physics-side construction: from the world's creation queue.
    virtual void _setup() = 0;
    // Whether the controller's body still lives; read under the reader lock.
    virtual bool actor_live() const = 0;
    // The character the capsule moves; null when it is gone.
    virtual uphysics::iphysics_owner* owner() const = 0;
    virtual float ph_mass() const = 0;
    // Adds to the velocity of the next ground move.
    virtual void add_accel(const _vec3<float>& accel) = 0;
    // The foot position, read under the reader lock.
    virtual _vec3<float> pos() const = 0;
    // The foot position, read by the holder of the writer lock.
    virtual _vec3<float> pos_held() const = 0;
    virtual _vec3<float> vel() const = 0;
    // After a simulation, under the writer lock: `current` is the
    // controller's foot position now, `recorded` the one before.
    virtual void on_after_simulation(_vec3<float>& current, const _vec3<float>& recorded) = 0;
    // The character's bone force fields' step, after on_after_simulation
    // under the writer lock.
    virtual void _ffs_update() = 0;
};
