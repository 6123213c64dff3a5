#pragma once
// uphysics::i_ph_peffect: a physics particle effect as the particle system
// holds it (the physics world's add_peffect hands one out per effect
// kind, through the renderer's world queries; physics/fluids/nx_fluid.h
// implements it). Declared here, below the renderer and the physics, which
// both use it. The particle side adds its
// particles, removes them, and after each frame's physics takes their new
// positions and velocities back through extract_data.
//
// Threads: any particle-side thread; each call takes the effect's own
// lock, so calls from several threads are ordered.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

namespace upapi {
struct particle_t;
}

namespace uphysics {

class i_ph_peffect : public gtl::intrusive_base {
public:
    // Gives the particle a slot (bits 0-13 of its id) and queues its
    // creation in the physics; with every slot taken, nothing changes.
    virtual void add_particle(upapi::particle_t& particle) = 0;
    // Frees the particle's slot (gone from the physics at the next step)
    // and clears its slot index.
    virtual void rem_particle(upapi::particle_t& particle) = 0;
    // Copies each slotted particle's simulated position and velocity into
    // it, with the move it made (its motion); the velocity change goes to
    // its base velocity too. The last argument is not read.
    virtual void extract_data(upapi::particle_t* particles, u32 count, u32 reserved) = 0;
    virtual ~i_ph_peffect() = default;
};

} // namespace uphysics
