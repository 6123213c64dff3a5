#pragma once
// Drawing on the OpenGL device for the tests: a cache of the test effects
// loaded, "test_color" and "test_textured" linked, identity transforms (positions are clip
// coordinates), and rectangles drawn with a technique of "test_color" (one
// colour, the "g_color" constant) or "test_textured" (the "t_base" texture).
// Tests run on one thread.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/math/constants.h"
#include "support/gl_device.h"
#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/shaders/shader_fixture.h"
#include "uRender/backend/shaders/utextureset.h"
#include "uRender/backend/textures/rtexture.h"

namespace draw_test {

using namespace gl;

// The scene-constant index of "g_color".
constexpr u32 g_color_index = 20;
// The scene-constant index of "clipplanes".
constexpr u32 clipplanes_index = 18;
// The vertex declaration of positions and texture coordinates (XYZT).
constexpr u32 xyzt = 10;

struct rect {
    float x0 = -1, x1 = 1, y0 = -1, y1 = 1;
    float z = 0;
    bool clockwise = false;
};

class draw_fixture : public test_backend::gl_device_test {
protected:
    void SetUp() override
    {
        gl_device_test::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(load_drawn_effects());
        m_colour = make_shader("test_color");
        m_textured = make_shader("test_textured");
        backend_OGL.set_w(m4f_identity);
        backend_OGL.set_v(m4f_identity);
        backend_OGL.set_p(m4f_identity);
        backend_OGL.set_clipplane(0, nullptr);
        // Planes that clip nothing: Mesa's software rasterizer clips with
        // disabled distances too.
        const _vector keep_all[6] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
        g_cbuffers.cvar_set_array(clipplanes_index, keep_all, 6);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        backend_OGL.select_technique(nullptr, false);
        backend_OGL.set_textures(nullptr, 0);
        backend_OGL.set_geometry(0, nullptr, nullptr);
        backend_OGL.set_rtargets(nullptr, nullptr, nullptr, nullptr);
        u_vector<urender::effect_ref> effects;
        (void)effects.push_back(m_colour->effect);
        (void)effects.push_back(m_textured->effect);
        backend_OGL.effects_destroy(effects);
        urender::g_shader_cache.release();
    }

    bool load_drawn_effects()
    {
        return m_folder.load(urender::g_shader_cache, shader_test::drawn_effects());
    }

    rshader_ref make_shader(const char* effect)
    {
        rshader_ref shader(new rshader(str_shared(effect)));
        u_vector<utechnique> techniques;
        shader->effect = backend_OGL.effect_create(urender::g_shader_cache.query(str_shared(effect)), techniques);
        for (utechnique& technique : techniques)
            (void)shader->techniques.push_back(technique);
        return shader;
    }

    // The index of a technique of the shader (the test fails when it has none).
    static s32 technique(const rshader_ref& shader, const char* name)
    {
        const str_shared wanted(name);
        for (u32 i = 0; i < shader->techniques.size(); ++i)
            if (shader->techniques[i].name == wanted)
                return s32(i);
        ADD_FAILURE() << "no technique " << name;
        return 0;
    }

    // A colour target and a depth-stencil target, 64 x 32, made current.
    void bind_targets()
    {
        m_target = backend_OGL.create_renderable_tex(2, {64, 32, 1, false}).texture;
        m_depth = backend_OGL.create_renderable_tex(6, {64, 32, 1, false}).texture;
        backend_OGL.set_rtargets(m_target.get(), nullptr, nullptr, m_depth.get());
    }
    void clear(const _vector& colour)
    {
        backend_OGL.clear_rtv(colour);
        backend_OGL.clear_dsv(1.0f, 0);
    }

    // The six vertices of two triangles over the rectangle (XYZT).
    static std::vector<float> rect_vertices(const rect& r)
    {
        std::array<std::array<float, 2>, 6> corners = {
            {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}};
        if (r.clockwise) {
            std::swap(corners[1], corners[2]);
            std::swap(corners[4], corners[5]);
        }
        std::vector<float> vertices;
        for (const auto& c : corners) {
            const float u = c[0] == r.x0 ? 0.0f : 1.0f;
            const float v = c[1] == r.y0 ? 0.0f : 1.0f;
            vertices.insert(vertices.end(), {c[0], c[1], r.z, u, v});
        }
        return vertices;
    }

    void set_rect_geometry(const rect& r)
    {
        const std::vector<float> vertices = rect_vertices(r);
        m_vb = backend_OGL.create_immutable_vb(u32(vertices.size() * 4), vertices.data(), 0);
        backend_OGL.set_geometry(xyzt, m_vb.get(), nullptr);
    }

    void draw_colour(const char* name, const rect& r, const _vector& colour)
    {
        backend_OGL.set_effect(m_colour.get(), technique(m_colour, name));
        backend_OGL.cvar_set_vector(g_color_index, colour);
        set_rect_geometry(r);
        backend_OGL.draw_nonindexed(0, 0, 2);
    }

    // The RGBA8 pixel at (x, y) of the bound target, as 0xAABBGGRR.
    static u32 pixel(s32 x, s32 y)
    {
        u32 value = 0;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &value);
        return value;
    }

    shader_test::cache_folder m_folder;
    rshader_ref m_colour;
    rshader_ref m_textured;
    urender::texture_ref m_target;
    urender::texture_ref m_depth;
    urender::buffer_ref m_vb;
};

// A named render texture over a device texture, as the texture server makes
// "$" textures.
inline rtexture_ref device_texture(const char* name, const urender::texture_ref& texture)
{
    rtexture_ref made(new rtexture(str_shared(name)));
    made->set_device_texture(texture.get(), nullptr);
    return made;
}

} // namespace draw_test
