#include "particles/particle_manager.h"

#include "particles/system_def.h"

namespace {

// The particle manager until the particle library installs its own: it
// updates nothing.
upapi::particle_manager no_particles;

} // namespace

upapi::particle_manager* g_particles = &no_particles;

void uparticles_libinit() {}

namespace upapi {

system_def* physics_variant(system_def& definition)
{
    if (definition.physics_variant_known.load(std::memory_order_acquire))
        return definition.physics_variant_found.load(std::memory_order_relaxed);
    system_def* found = nullptr;
    if (definition.physics_variant_name.size() != 0)
        found = g_particles->find_system(definition.physics_variant_name);
    definition.physics_variant_found.store(found, std::memory_order_relaxed);
    definition.physics_variant_known.store(true, std::memory_order_release);
    return found;
}

} // namespace upapi
