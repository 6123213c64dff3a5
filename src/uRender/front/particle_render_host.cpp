// The renderer's side of the particle library (particles/particle_render.h):
// every call goes to g_render as it stands, and the particle material is
// the renderer's shader behind the library's counted handle.

#include "particles/particle_render.h"
#include "uRender/front/server.h"

namespace {

class particle_material final : public upapi::particle_shader {
public:
    explicit particle_material(urender::shader_ptr made) : shader(std::move(made)) {}

    const urender::shader_ptr shader;
};

class render_particles final : public upapi::irender_particles {
public:
    upapi::particle_shader_ptr create_particles_shader(const str_shared& shader, const str_shared& texture) override
    {
        urender::shader_ptr made = g_render->create_particles_shader(shader, texture);
        if (!made)
            return nullptr;
        return upapi::particle_shader_ptr(new particle_material(std::move(made)));
    }
    void free_shared_memory(void* block) override { g_render->free_shared_memory(block); }
};

constinit render_particles particles_host;

} // namespace

upapi::irender_particles* const g_particles_render = &particles_host;
