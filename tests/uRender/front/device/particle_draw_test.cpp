// Particle effects drawn by the material-sorted drawing on the real device:
// the shared particle geometry (vertex declaration 16: the four corner
// numbers per vertex, the quad indices) with the effect's own records as
// the instance stream reaches "$clr" in each particle's colour, through the
// batched drawer and through a particle system drawn into the HUD.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "renderer_device.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/shaders/shader_fixture.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/gather/rsg_draw.h"
#include "uRender/models/instancer.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_particles.h"
#include "uRender/targets/rtx_server_pc.h"

namespace {

using namespace gl;

// Each particle a square of its record's centre (x, y in clip space) and
// half size (w), in the colour of its bytes 56-59; no transform.
constexpr const char* particle_vertex = R"(#version 400 core
layout(location = 0) in uint corner;
layout(location = 1) in vec4 centre_size;
layout(location = 7) in vec4 tint;
out vec4 particle_colour;

void main()
{
    vec2 offset = vec2(float(corner & 1u), float(corner >> 1u)) * 2.0 - 1.0;
    gl_Position = vec4(centre_size.xy + offset * centre_size.w, 0.0, 1.0);
    particle_colour = tint;
}
)";

constexpr const char* particle_fragment = R"(#version 400 core
in vec4 particle_colour;
out vec4 colour;

void main()
{
    colour = particle_colour;
}
)";

// The cache with "test_particles", one technique of test_color's opaque
// states over the particle shaders.
vfx::shader_cache_def particle_cache()
{
    vfx::shader_cache_def cache = vfx::shader_cache_with(0, {"test_color"});
    vfx::cache_technique_def technique = cache.effects.at(0).techniques.at(0);
    technique.name = "normal";
    technique.shaders[0] = u16(cache.shaders.size());
    cache.shaders.push_back({particle_vertex, false});
    technique.shaders[1] = u16(cache.shaders.size());
    cache.shaders.push_back({particle_fragment, true});
    cache.effects.push_back({"test_particles", {technique}});
    return cache;
}

struct particle {
    float x, y, half_size;
    u8 rgba[4];
};

// An effect of fixed particles, written into the dynamic stream at draw.
class fixed_effect final : public urender::particle_effect_model {
public:
    fixed_effect(const rshader_ref& shader, std::initializer_list<particle> list) : particles(list)
    {
        m_shader = shader;
        set_kind(urender::model_kind::particle_effect);
        bounding_sphere = {{0, 0, 0}, 1};
    }
    void draw() override
    {
        u32 first = 0;
        const u32 count = u32(particles.size());
        auto* records = static_cast<vformat::v_instance_data*>(backend_mt.vb_lock(count, record_size, first));
        if (!records)
            return;
        for (u32 i = 0; i < count; ++i) {
            const particle& p = particles[i];
            records[i] = {{{p.x, p.y, 0, p.half_size}, {}, {}, {}}};
            std::memcpy(&records[i].rows[3][2], p.rgba, 4);
        }
        backend_mt.vb_unlock(count, record_size);
        backend_mt.draw_instanced(4, 0, 4, 0, 2, first * record_size, count, record_size, false);
    }
    void mem_deallocate() override {}

    static constexpr u32 record_size = 64;
    std::vector<particle> particles;
};

class particle_system final : public urender::model_base {
public:
    particle_system() { set_kind(urender::model_kind::particle_system); }
    u32 child_count() const override { return u32(effects.size()); }
    urender::model_base* child(u32 index) const override { return effects[index]; }
    void mem_deallocate() override {}

    std::vector<urender::model_base*> effects;
};

class particle_draw : public renderer_device::renderer_test {
protected:
    void SetUp() override
    {
        renderer_device::renderer_test::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.load(urender::g_shader_cache, particle_cache()));
        shader = rshader_ref(gres_shader()->_cache_effect("test_particles"));
        ASSERT_TRUE(shader && !shader->techniques.empty());
        m_saved = urender::draw_context;
        urender::draw_context.screen_width = urender::draw_context.screen_height = 64;
    }
    void TearDown() override
    {
        if (!IsSkipped())
            urender::draw_context = m_saved;
    }

    // Clears "$clr" and leaves it bound.
    void clear_target()
    {
        backend_mt.set_rtargets(rimpl.targets()->get(urender::rtx_server_pc::clr)->render_target(), nullptr, nullptr,
                                nullptr);
        backend_mt.clear_color({0, 0, 0, 1});
    }
    std::string pixel(s32 x, s32 y)
    {
        backend_mt.kickoff(false);
        u8 rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::to_string(rgba[0]) + "," + std::to_string(rgba[1]) + "," + std::to_string(rgba[2]);
    }

    rshader_ref shader;
    const matrix_43T placed = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

private:
    shader_test::cache_folder m_folder;
    urender::draw_context_t m_saved;
};

TEST_F(particle_draw, an_effect_item_draws_its_particles_in_their_colours)
{
    fixed_effect effect(shader, {{-0.5f, -0.5f, 0.25f, {0, 255, 0, 255}}, {0.5f, 0.5f, 0.25f, {255, 0, 0, 255}}});
    clear_target();
    r_item_list list;
    r_item_std item;
    item.model = &effect;
    item.xform = &placed;
    item.kind = urender::model_kind::particle_effect;
    ASSERT_TRUE(list.push_back(item));
    rimpl.rsg_render_normal(list);
    EXPECT_EQ(pixel(16, 16), "0,255,0");
    EXPECT_EQ(pixel(48, 48), "255,0,0");
    EXPECT_EQ(pixel(48, 16), "0,0,0") << "no particle there";
}

TEST_F(particle_draw, a_hud_particle_system_draws_every_effect)
{
    fixed_effect green(shader, {{-0.5f, 0.5f, 0.25f, {0, 255, 0, 255}}});
    fixed_effect blue(shader, {{0.5f, -0.5f, 0.25f, {0, 0, 255, 255}}});
    particle_system system;
    system.effects = {&green, &blue};
    clear_target();
    EXPECT_TRUE(rimpl.rsg_render_single_system(&placed, gtl::intrusive_ptr<urender::model>(&system)))
        << "no textures to wait for";
    urender::meshes().serial_update();  // the system's last release handed it to the renderer
    EXPECT_EQ(pixel(16, 48), "0,255,0");
    EXPECT_EQ(pixel(48, 16), "0,0,255");
    EXPECT_EQ(urender::hudmode.mode, 0);
}

} // namespace
