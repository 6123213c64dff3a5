#include "particles/particle_manager.h"

#include "particles/particle_library.h"

namespace {

// The manager until the library's is installed: it has nothing.
upapi::particle_manager no_particles;

} // namespace

upapi::particle_manager* g_particles = &no_particles;

// A stand-in installed before the engine started (a test's) stays.
void uparticles_libinit()
{
    if (g_particles == &no_particles)
        g_particles = &upapi::particles_impl;
}

namespace upapi {

const u_vector<system_def*>& particle_manager::system_defs()
{
    static const u_vector<system_def*> none;
    return none;
}

} // namespace upapi
