#include "particles/particle_manager.h"

namespace {

// The particle manager until the particle library installs its own: it
// updates nothing.
upapi::particle_manager no_particles;

} // namespace

upapi::particle_manager* g_particles = &no_particles;

void uparticles_libinit() {}
