#include "particles/particle_manager.h"

upapi::particle_manager* g_particles = nullptr;

void uparticles_libinit() {}
