#pragma once
// What the particle library asks of the renderer, which sits above it: the
// particle material of an effect's shader and texture names, and giving
// back the particle buffers the render models took through the renderer's
// shared memory.
//
// The renderer implements the interface and binds g_particles_render to it
// before any code runs (constant initialisation: never null), forwarding
// to g_render on every call, so a renderer installed or replaced later is
// the one reached.
//
// Threads: create_particles_shader runs on the thread that loads the
// particles file; free_shared_memory in the particle step, under the
// manager's update lock.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

namespace upapi {

// An effect's particle material, opaque to the particle library: the
// renderer's own shader behind a counted handle.
class particle_shader : public gtl::intrusive_base {
public:
    virtual ~particle_shader() = default;
};

using particle_shader_ptr = gtl::intrusive_ptr<particle_shader>;

class irender_particles {
public:
    // Null when the renderer makes none.
    virtual particle_shader_ptr create_particles_shader(const str_shared& shader, const str_shared& texture) = 0;
    // Nothing for null.
    virtual void free_shared_memory(void* block) = 0;

protected:
    ~irender_particles() = default;
};

} // namespace upapi

extern upapi::irender_particles* const g_particles_render;
