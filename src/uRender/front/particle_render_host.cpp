// The renderer's side of the particle library (particles/particle_render.h):
// every call goes to g_render as it stands, and the particle material is
// the renderer's shader behind the library's counted handle; and the
// renderer's particle shaders, made by the particle rules.

#include "particles/particle_render.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/front/crender.h"
#include "uRender/front/server.h"
#include "uRender/models/model_particles.h"

namespace {

class render_particles final : public upapi::irender_particles {
public:
    upapi::particle_shader_ptr create_particles_shader(const str_shared& shader, const str_shared& texture) override
    {
        urender::shader_ptr made = g_render->create_particles_shader(shader, texture);
        if (!made)
            return nullptr;
        return upapi::particle_shader_ptr(new urender::particle_material(std::move(made)));
    }
    void free_shared_memory(void* block) override { g_render->free_shared_memory(block); }
};

constinit render_particles particles_host;

} // namespace

upapi::irender_particles* const g_particles_render = &particles_host;

namespace urender {

shader_ptr crender::create_particles_shader(const str_shared& effect, const str_shared& texture)
{
    constexpr u32 text_size = 260;
    char effect_text[text_size] = {};
    char textures[text_size] = {};
    if (!particle_shader_params(effect, texture, effect_text, textures, text_size))
        return nullptr;
    return create_shader(effect_text, textures, nullptr, new_variation, "particles");
}

} // namespace urender
