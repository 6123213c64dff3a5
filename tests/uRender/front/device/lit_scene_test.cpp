// A floor and a box drawn through the whole scene on the small target,
// under a known sun: each visible face takes the Lambert term of its own
// normal in the light accumulation, the floor's texels land where its
// coordinates put them in the surfaces' colour, and the debug context
// reports no error on the way. With the sun behind the box, the faces
// turned from it receive the environment's ambient and sky light, after
// their world normals, however the camera is turned.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/fs/reader.h"
#include "models/model_writer.h"
#include "renderer_device.h"
#include "support/target_pixels.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/device/pformat.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "uRender/backend/shaders/shader_fixture.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/crender.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/gather/gather_context.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_base.h"
#include "uRender/targets/crt_server.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using namespace gl;

constexpr GLenum debug_type_error = 0x824C;
constexpr GLenum context_flags = 0x821E;
constexpr GLint context_flag_debug = 0x2;
constexpr GLenum debug_output_synchronous = 0x8242;

using debug_proc = void(APIENTRY*)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*);
using debug_callback_function = void(APIENTRYP)(debug_proc, const void*);

int g_debug_errors = 0;

void APIENTRY count_debug_error(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    if (type == debug_type_error) {
        ++g_debug_errors;
        ADD_FAILURE() << "OpenGL: " << message;
    }
}

urender::reader_ptr reader_of(const vfx::bytes& data)
{
    void* copy = memory().main_realloc(nullptr, u32(data.size() ? data.size() : 1), 16, "test");
    if (!data.empty())
        std::memcpy(copy, data.data(), data.size());
    return urender::reader_ptr(new vfs::autofree_reader(copy, s32(data.size())));
}

urender::model_ptr load_model(const vfx::render_model_file& file, const char* name)
{
    urender::load_params params;
    params.name = str_shared(name);
    return rimpl.meshes().create_model(str_shared(name), reader_of(vfx::render_model_bytes(file)), params);
}

// The floor: the top face of an 8 m box, lowered to y = 0 and moved to
// z from 0.5 to 8.5; u = (z - 0.5) / 8, v = (x + 4) / 8.
vfx::render_model_file floor_model()
{
    vfx::render_model_file file = vfx::faced_box_model(8);
    std::vector<vfx::render_vertex> top(file.vertices.begin() + 8, file.vertices.begin() + 12);
    for (vfx::render_vertex& v : top) {
        v.y -= 4;
        v.z += 4.5f;
    }
    file.vertices = top;
    file.indices = {0, 1, 3, 0, 3, 2};
    file.box_min[0] = -4, file.box_min[1] = -0.1f, file.box_min[2] = 0.5f;
    file.box_max[0] = 4, file.box_max[1] = 0.1f, file.box_max[2] = 8.5f;
    file.sphere[0] = 0, file.sphere[1] = 0, file.sphere[2] = 4.5f, file.sphere[3] = 5.7f;
    file.texture = "$lit_floor";
    file.shader = "deffer_model/instanced=1";
    return file;
}

// A 1 m box standing on the floor, centred on (1.9, 0.5, 4).
vfx::render_model_file box_model()
{
    vfx::render_model_file file = vfx::faced_box_model(1);
    for (vfx::render_vertex& v : file.vertices) {
        v.x += 1.9f;
        v.y += 0.5f;
        v.z += 4;
    }
    file.box_min[0] = 1.4f, file.box_min[1] = 0, file.box_min[2] = 3.5f;
    file.box_max[0] = 2.4f, file.box_max[1] = 1, file.box_max[2] = 4.5f;
    file.sphere[0] = 1.9f, file.sphere[1] = 0.5f, file.sphere[2] = 4, file.sphere[3] = 0.87f;
    file.texture = "$lit_grey";
    file.shader = "deffer_model/instanced=1";
    return file;
}

// The floor's 4 x 4 texels, each its own colour: texel (s, t) covers u
// from s / 4 and v from t / 4.
u32 floor_texel(u32 s, u32 t) { return 0xFF000000u | (0x80u << 16) | ((40 + 60 * t) << 8) | (40 + 60 * s); }

struct texel_case {
    float x, z;
    u32 s, t;
};

class lit_scene : public renderer_device::renderer_test {
protected:
    void SetUp() override
    {
        renderer_device::renderer_test::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(folder.load(urender::g_shader_cache,
                                vfx::shader_cache_with(0, {"deffer_model", "deffer_model/instanced=1", "sun_accum", "combine/pm_final=1/nogi=1",
                                                           "combine/pm_accumulator=1"})));
        std::vector<u32> texels;
        for (u32 t = 0; t < 64; ++t)
            for (u32 s = 0; s < 64; ++s)
                texels.push_back(floor_texel(s / 16, t / 16));
        floor_texture = gres_texture()->create_texture("$lit_floor");
        floor_texture->allocate(pformat::rgba8, 64, 64, 1, texels.data());
        const std::vector<u32> grey(16, 0xFF808080u);
        grey_texture = gres_texture()->create_texture("$lit_grey");
        grey_texture->allocate(pformat::rgba8, 4, 4, 1, grey.data());
        floor = load_model(floor_model(), "lit_floor");
        box = load_model(box_model(), "lit_box");
        ASSERT_TRUE(floor);
        ASSERT_TRUE(box);
    }
    void TearDown() override
    {
        // The models and their meshes go now, while the renderer's memory
        // is still there.
        floor.reset();
        box.reset();
        rimpl.meshes().serial_update();
        rimpl.meshes().serial_update();
        rimpl.meshes().meshes_gc();
    }

    // The camera 2.5 m up at the origin looking along +z (90 degrees, square).
    void look_along_z()
    {
        engine_camera& camera = engine.camera();
        camera.position = {0, 2.5f, 0, 1};
        camera.direction = {0, 0, 1, 0};
        camera.view_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -2.5f, 0, 1}};
        camera.fov = 90;
        camera.aspect = 1;
        camera.projection = urender::perspective(camera.fov, camera.aspect, r_near_plane, camera.far_distance);
        camera.view_projection = urender::mul(camera.view_matrix, camera.projection);
    }

    void draw_scene()
    {
        rimpl.update();
        gres_texture()->sph_update();
        u16 hint = 16;  // room for the two models' items
        const engine_camera& camera = rimpl.frame_camera();
        gather_context context(hint, gather_context::kind_main, static_cast<const r_sector*>(nullptr),
                               camera.view_projection, camera.position, gather_context::flag_sectors, 0, {});
        const matrix_43T identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
        rimpl.add_model(context, &identity, floor, true, false, nullptr);
        rimpl.add_model(context, &identity, box, true, false, nullptr);
        {
            // The scene constants (the ambient, the sky's coefficients).
            threading::scoped_lock<threading::mutex> hold(backend_lock);
            backend_mt.device()->scene_begin();
        }
        rimpl.render_scene(context);
        backend_mt.kickoff(false);
    }

    // The whole scene, in a presentation mode: the combiner a frame picks
    // is the next frame's.
    void draw_frames(urender::server::presentation_mode mode)
    {
        urender::g_presentation_mode = mode;
        for (int frame = 0; frame < 3; ++frame)
            draw_scene();
    }

    shader_test::cache_folder folder;
    rtexture_ref floor_texture, grey_texture;
    urender::model_ptr floor, box;
};

TEST_F(lit_scene, each_face_takes_the_lambert_term_of_its_normal_and_each_texel_lands_at_its_coordinates)
{
    GLint flags = 0;
    glGetIntegerv(context_flags, &flags);
    ASSERT_TRUE(flags & context_flag_debug) << "the device runs under a debug context";
    const auto set_callback =
        reinterpret_cast<debug_callback_function>(SDL_GL_GetProcAddress("glDebugMessageCallback"));
    ASSERT_NE(set_callback, nullptr);
    glEnable(debug_output_synchronous);
    g_debug_errors = 0;
    set_callback(count_debug_error, nullptr);
    while (glGetError() != GL_NO_ERROR) {
    }

    // Put back however the case ends.
    struct saved_state {
        ~saved_state()
        {
            urender::set_scene_environment(environment);
            engine.camera() = camera;
            r_flags = flags;
        }
        const engine_camera camera = engine.camera();
        const u32 flags = r_flags;
        const urender::environment_state* environment = urender::scene_environment();
    } saved;
    r_flags |= r_flags_no_sector | 0x1u;  // bit 0: the sun
    look_along_z();
    // Toward the sun: its Lambert term is 0.6 on the front (-z), 0.48 on
    // the left side (-x) and 0.64 on the box's top and the floor (+y).
    urender::environment_state state;
    const float toward[3] = {-0.48f, 0.64f, -0.6f};
    std::copy(toward, toward + 3, state.sun_dir);
    const float white[4] = {1, 1, 1, 1};
    std::copy(white, white + 4, state.sun_color);
    state.valid = true;
    urender::set_scene_environment(&state);
    for (int frame = 0; frame < 3; ++frame)
        draw_scene();

    struct face_case {
        const char* face;
        float x, y, z, lambert;
    };
    const face_case faces[] = {
        {"the box's front", 1.9f, 0.5f, 3.5f, 0.6f},
        {"the box's left side", 1.4f, 0.5f, 4.0f, 0.48f},
        {"the box's top", 1.9f, 1.0f, 4.0f, 0.64f},
        {"the floor", -1.0f, 0.0f, 3.5f, 0.64f},
    };
    float per_lambert[4] = {};
    for (size_t i = 0; i < std::size(faces); ++i) {
        const face_case& c = faces[i];
        float light[4] = {};
        ASSERT_TRUE(support::read_pixel_at({c.x, c.y, c.z, 1}, urender::rtx_server_pc::acc, GL_FLOAT, light))
            << c.face << " in view";
        per_lambert[i] = light[0] / c.lambert;
        EXPECT_GT(light[0], 0.05f) << c.face << " is lit";
        EXPECT_NEAR(light[0], light[1], 1e-3f) << c.face << ": a white sun";
    }
    for (size_t i = 1; i < std::size(faces); ++i)
        EXPECT_NEAR(per_lambert[i] / per_lambert[0], 1.0f, 0.04f)
            << faces[i].face << " against " << faces[0].face << ": the sun's light over the Lambert term";

    const texel_case texels[] = {{-1, 3.5f, 1, 1}, {-1, 5.5f, 2, 1}, {-3, 5.5f, 2, 0}, {-3, 7.5f, 3, 0}};
    for (const texel_case& c : texels) {
        u8 rgba[4] = {};
        ASSERT_TRUE(support::read_pixel_at({c.x, 0, c.z, 1}, urender::rtx_server_pc::clr, GL_UNSIGNED_BYTE, rgba))
            << c.x << ", " << c.z;
        const u32 expected = floor_texel(c.s, c.t);
        EXPECT_NEAR(rgba[0], int((expected >> 16) & 0xFF), 6) << "texel " << c.s << ", " << c.t;
        EXPECT_NEAR(rgba[1], int((expected >> 8) & 0xFF), 6) << "texel " << c.s << ", " << c.t;
        EXPECT_NEAR(rgba[2], int(expected & 0xFF), 6) << "texel " << c.s << ", " << c.t;
    }

    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(g_debug_errors, 0);
    set_callback(nullptr, nullptr);
}

// A face of the box in the accumulator view, which shows the light the
// surface receives (the factor of its colour in the final image).
struct combined_case {
    const char* face;
    _vector point;
};

TEST_F(lit_scene, faces_turned_from_the_sun_receive_the_ambient_and_the_sky_light_of_their_world_normal)
{
    struct saved_state {
        ~saved_state()
        {
            urender::set_scene_environment(environment);
            engine.camera() = camera;
            r_flags = flags;
            gres_texture()->sh_previous() = sky;
            urender::g_presentation_mode = 0;
            urender::r_gi = gi;
        }
        const engine_camera camera = engine.camera();
        const u32 flags = r_flags;
        const s32 gi = urender::r_gi;
        const urender::environment_state* environment = urender::scene_environment();
        const textures::server::sh_set sky = gres_texture()->sh_previous();
    } saved;
    r_flags |= r_flags_no_sector | 0x1u;  // bit 0: the sun
    urender::r_gi = 0;  // no bounced light

    // The sun from behind the box, up and to the right: its front (-z) and
    // left side (-x) are turned from it. The sky: a constant term and a
    // light from above, scaled by half (the hemisphere colour); a flat
    // ambient of 0.05. The environment blends nothing in: the previous
    // sky's coefficients are the ones lit.
    urender::environment_state state;
    const float toward[3] = {0.48f, 0.64f, 0.6f};
    std::copy(toward, toward + 3, state.sun_dir);
    const float white[4] = {1, 1, 1, 1};
    std::copy(white, white + 4, state.sun_color);
    const float ambient[4] = {0.05f, 0.05f, 0.05f, 1};
    std::copy(ambient, ambient + 4, state.ambient);
    const float hemisphere[4] = {0.5f, 0.5f, 0.5f, 1};
    std::copy(hemisphere, hemisphere + 4, state.hemi_color);
    state.environment_blend = 0;
    state.valid = true;
    urender::set_scene_environment(&state);
    textures::server::sh_set sky = {};
    const float constant[3] = {0.4f, 0.3f, 0.2f};
    for (u32 k = 0; k < 3; ++k) {
        sky.channel[k][0] = constant[k];
        sky.channel[k][1] = 0.2f;  // along y
    }
    gres_texture()->sh_previous() = sky;
    const float lumscale_ambient = r_lumscale_ambient, lumscale_ao = r_lumscale_ao;
    auto environment_light = [&](u32 k, float up) {
        return lumscale_ambient * ambient[k] + (hemisphere[k] + 0.00001f) * lumscale_ao * (constant[k] + 0.2f * up);
    };

    // The two faces turned from the sun.
    const combined_case shaded[] = {
        {"the box's front", {1.9f, 0.5f, 3.5f, 1}},
        {"the box's left side", {1.4f, 0.5f, 4.0f, 1}},
    };
    // Level, then turned down by 30 degrees (the view-space normals change,
    // the world's do not).
    const float pitches[] = {0.0f, -0.5235988f};
    for (float pitch : pitches) {
        engine_camera& camera = engine.camera();
        camera.fov = 90;
        camera.aspect = 1;
        camera.commit_view({0, 2.5f, 0, 1}, {0, std::sin(pitch), std::cos(pitch), 0}, {0, 1, 0, 0});
        draw_frames(4);  // pm_accumulator
        for (const combined_case& c : shaded) {
            float received[4] = {};
            ASSERT_TRUE(support::read_pixel_at(c.point, urender::rtx_server_pc::tmp0, GL_FLOAT, received))
                << c.face << " in view";
            for (u32 k = 0; k < 3; ++k)
                EXPECT_NEAR(received[k], environment_light(k, 0), 0.01f)
                    << c.face << ", pitch " << pitch << ", channel " << k << ": the ambient and the sky light";
        }
        float top[4] = {};
        ASSERT_TRUE(support::read_pixel_at({1.9f, 1.0f, 4.0f, 1}, urender::rtx_server_pc::tmp0, GL_FLOAT, top));
        EXPECT_GT(top[0], environment_light(0, 1) + 0.1f)
            << "pitch " << pitch << ": the box's top has the sky from above and the sun";
    }
}

} // namespace
