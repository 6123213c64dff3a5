// The OpenGL device's frame state, read back as pixels: technique states,
// culling, clip planes, texture sets and their units, render targets,
// read-back copies and the transform constants.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/device/draw_fixture.h"
#include "uRender/backend/device/matrix4.h"

namespace {

using namespace gl;
using draw_test::device_texture;
using draw_test::draw_fixture;
using draw_test::rect;

constexpr _vector black{0, 0, 0, 1};
constexpr _vector red{1, 0, 0, 1};
constexpr _vector green{0, 1, 0, 1};
constexpr _vector blue{0, 0, 1, 1};
// Bytes run 0xAABBGGRR, so red sits in the lowest byte and opaque alpha in the highest.
constexpr u32 black_px = 0xFF000000;
constexpr u32 red_px = 0xFF0000FF;
constexpr u32 green_px = 0xFF00FF00;
constexpr u32 blue_px = 0xFFFF0000;

const rect full{};
// Clip x from -1 to 0 covers columns 0 to 31 of the 64-pixel target; the remaining members keep
// their defaults, z = 0 and counter-clockwise.
const rect left_half{-1, 0};

// Channels within one step of rounding.
bool near_pixel(u32 a, u32 b)
{
    // The bytes are compared as signed ints, so a difference in either direction counts. One step
    // is allowed because a value such as 0.25 * 255 = 63.75 has no exact byte.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

using gl_draw = draw_fixture;

// Each case clears the targets, draws its steps in order and samples the middle of the left and
// right halves, so a step limited to the left half shows up as two different pixels.
TEST_F(gl_draw, technique_states_give_the_expected_pixels)
{
    struct step {
        const char* technique;
        rect area;
        _vector colour;
    };
    struct state_case {
        const char* what;
        _vector clear;
        std::vector<step> steps;
        u32 left, right;  // at (16, 16) and (48, 16)
    };
    rect back_face = full;
    // Clockwise corners make a back face: "cull_back" drops this rectangle and "cull_front" keeps
    // it.
    back_face.clockwise = true;
    rect left_back_face = left_half;
    left_back_face.clockwise = true;
    rect near_left = left_half;
    // Depth order is near_left (-0.5), full (0), far (0.5), with smaller values in front of larger
    // ones and the cleared depth behind them.
    near_left.z = -0.5f;
    rect far = full;
    far.z = 0.5f;
    // Additive: red 0.25 + 0.5 = 0.75 is 0xBF, green 0 + 0.25 is 0x40, and alpha stays 1, giving
    // 0xFF0040BF. Red only: the clear's blue and alpha survive, giving 0xFFFF00FF. Depth only:
    // "zpass" stores depth 0 without colour, so far green fails everywhere and near blue passes on
    // the left. Without depth writes the far green still passes, since the stored depth is the
    // cleared one.
    const state_case cases[] = {
        {"opaque", black, {{"opaque", full, red}}, red_px, red_px},
        {"additive blending", {0.25f, 0, 0, 1}, {{"additive", full, {0.5f, 0.25f, 0, 0}}}, 0xFF0040BF, 0xFF0040BF},
        {"red channel only", blue, {{"red_only", full, {1, 1, 0, 0}}}, 0xFFFF00FF, 0xFFFF00FF},
        {"no blend state: depth only",
         black,
         {{"zpass", full, red}, {"depth_test", far, green}, {"depth_test", near_left, blue}},
         blue_px,
         black_px},
        {"depth test without writes", black, {{"depth_nowrite", full, red}, {"depth_test", far, green}}, green_px,
         green_px},
        {"stencil written then tested", black, {{"stencil_write", left_half, red}, {"stencil_test", full, green}},
         green_px, black_px},
        {"back faces culled", black, {{"cull_back", back_face, red}, {"cull_back", left_half, green}}, green_px,
         black_px},
        {"front faces culled", black, {{"cull_front", full, red}, {"cull_front", left_back_face, green}}, green_px,
         black_px},
    };
    bind_targets();
    for (const state_case& c : cases) {
        // Clearing colour, depth and stencil keeps the cases independent. The case after "red
        // channel only" expects black on the right, so the clear must also reach the channels
        // which that technique masked.
        clear(c.clear);
        for (const step& s : c.steps)
            draw_colour(s.technique, s.area, s.colour);
        EXPECT_TRUE(near_pixel(pixel(16, 16), c.left)) << c.what << ": " << std::hex << pixel(16, 16);
        EXPECT_TRUE(near_pixel(pixel(48, 16), c.right)) << c.what << ": " << std::hex << pixel(48, 16);
    }
}

// The lights' depth limit: with the bounds set, only pixels whose stored
// depth lies inside them are drawn; switched off, every pixel is. The left
// half stores the projected depth 0.2, the right half 0.8.
TEST_F(gl_draw, the_depth_range_limits_drawing_to_the_stored_depths_inside_it)
{
    // The entry point is an extension and is null when the driver does not offer it.
    if (!glDepthBoundsEXT)
        GTEST_SKIP() << "the driver has no depth-bounds test";
    bind_targets();
    clear(black);
    rect left = left_half, right{0, 1};
    left.z = 0.2f;
    right.z = 0.8f;
    // "zpass" lays down the two depths without colour, so both halves are still black before the
    // limited draw.
    draw_colour("zpass", left, red);
    draw_colour("zpass", right, red);
    backend_OGL.set_depth_range(0.1f, 0.3f);
    // The test looks at the stored depth, not at this rectangle's own z of 0, which is in front of
    // both halves and passes the ordinary depth test. "depth_nowrite" leaves the stored depths as
    // they are for the second draw.
    draw_colour("depth_nowrite", full, green);
    EXPECT_TRUE(near_pixel(pixel(16, 16), green_px)) << std::hex << pixel(16, 16);
    EXPECT_TRUE(near_pixel(pixel(48, 16), black_px)) << std::hex << pixel(48, 16);
    backend_OGL.enable_depth_range(false);
    draw_colour("depth_nowrite", full, green);
    EXPECT_TRUE(near_pixel(pixel(48, 16), green_px)) << std::hex << pixel(48, 16);
}

// Selecting a technique raises dirty_technique and the next draw clears it. Choosing the technique
// already in use must not raise it again.
TEST_F(gl_draw, the_same_technique_again_changes_nothing)
{
    const s32 opaque = technique(m_colour, "opaque");
    backend_OGL.set_effect(m_colour.get(), opaque);
    EXPECT_TRUE(backend_OGL.dirty() & urender::cbackend_OGL::dirty_technique);
    bind_targets();
    set_rect_geometry(full);
    backend_OGL.draw_nonindexed(0, 0, 2);
    EXPECT_FALSE(backend_OGL.dirty() & urender::cbackend_OGL::dirty_technique);
    backend_OGL.set_effect(m_colour.get(), opaque);
    EXPECT_FALSE(backend_OGL.dirty() & urender::cbackend_OGL::dirty_technique);
    EXPECT_EQ(backend_OGL.technique(), m_colour->techniques[u32(opaque)].record);

    // An entry without a record, a missing shader: no technique, no drawing.
    backend_OGL.set_effect(m_colour.get(), 17);
    EXPECT_EQ(backend_OGL.technique(), nullptr);
    // A real technique is selected first, so the null shader has something to remove.
    backend_OGL.set_effect(m_colour.get(), opaque);
    backend_OGL.set_effect(nullptr, 0);
    EXPECT_EQ(backend_OGL.technique(), nullptr);
    clear(black);
    // A draw without a technique still counts as a call but leaves the target untouched. The
    // constant is set to red so that any drawing would show.
    const u32 calls = backend_OGL.draw_calls();
    backend_OGL.cvar_set_vector(draw_test::g_color_index, red);
    backend_OGL.draw_nonindexed(0, 0, 2);
    EXPECT_EQ(backend_OGL.draw_calls(), calls + 1);
    EXPECT_EQ(pixel(16, 16), black_px);
}

TEST_F(gl_draw, user_interface_models_draw_without_depth_on_the_workaround)
{
    // This shader shares the effect and the technique entries of m_colour, so the name is what
    // sets it apart.
    rshader_ref ui(new rshader(str_shared("hud_ui_model")));
    ui->effect = m_colour->effect;
    for (const utechnique& entry : m_colour->techniques)
        ASSERT_TRUE(ui->techniques.push_back(entry));
    // The switch belongs to the global device and would outlast the test. The checks up to the
    // reset at the end are EXPECTs, so a failed one still reaches it.
    backend_OGL.set_vendor_workaround(true);
    backend_OGL.set_effect(ui.get(), technique(ui, "depth_test"));
    EXPECT_TRUE(backend_OGL.dirty() & urender::cbackend_OGL::dirty_ui_model);
    bind_targets();
    clear(black);
    // Stores depth 0 over the whole target. The user interface rectangle at z = 0.5 lies behind it
    // and would fail "depth_test", so a green pixel shows that depth was ignored.
    draw_colour("zpass", full, red);
    backend_OGL.set_effect(ui.get(), technique(ui, "depth_test"));
    backend_OGL.cvar_set_vector(draw_test::g_color_index, green);
    rect far;
    far.z = 0.5f;
    set_rect_geometry(far);
    backend_OGL.draw_nonindexed(0, 0, 2);
    EXPECT_EQ(pixel(16, 16), green_px);
    // Changing to a shader with an ordinary name drops the flag.
    backend_OGL.set_effect(m_colour.get(), technique(m_colour, "opaque"));
    EXPECT_FALSE(backend_OGL.dirty() & urender::cbackend_OGL::dirty_ui_model);
    backend_OGL.set_vendor_workaround(false);
}

TEST_F(gl_draw, culling_off_once_is_taken_by_the_next_indexed_draw)
{
    // Quads of the shared quad index buffer: v, v+1, v+2, v+3, v+2, v+1.
    const float clockwise[] = {-1, -1, 0, 0, 0, -1, 1, 0, 0, 1, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1};
    // Four XYZT vertices in the order bottom left, top left, bottom right, top right. Indices 0,
    // 1, 2 and 3, 2, 1 then both run clockwise, so both triangles are back faces.
    const urender::buffer_ref quad = backend_OGL.create_immutable_vb(sizeof(clockwise), clockwise, 0);
    bind_targets();
    clear(black);
    rect back_face = full;
    back_face.clockwise = true;
    // The request waits for an indexed draw: the non-indexed one that follows neither uses it up
    // nor escapes culling, and its pixel stays black.
    backend_OGL.enable_culling(false);
    draw_colour("cull_back", back_face, red);
    EXPECT_EQ(pixel(16, 16), black_px);

    backend_OGL.cvar_set_vector(draw_test::g_color_index, green);
    backend_OGL.set_geometry(draw_test::xyzt, quad.get(), backend_OGL.quad_ib());
    // This draw takes the request and shows the back faces. Culling is on again afterwards, so the
    // same draw repeated below leaves the target black.
    backend_OGL.draw_indexed(0, 0, 4, 0, 2);
    EXPECT_EQ(pixel(16, 16), green_px);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

    clear(black);
    backend_OGL.draw_indexed(0, 0, 4, 0, 2);
    EXPECT_EQ(pixel(16, 16), black_px);
}

TEST_F(gl_draw, clip_planes_move_into_view_space)
{
    bind_targets();
    // Keeps x >= 0. Mask bit 0 stands for the first plane, hence GL_CLIP_DISTANCE0 on and
    // GL_CLIP_DISTANCE1 off.
    const _plane keep_right{{1, 0, 0}, 0};
    backend_OGL.set_clipplane(1, &keep_right);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE0));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE1));
    clear(black);
    draw_colour("opaque", full, red);
    EXPECT_EQ(pixel(16, 16), black_px);
    EXPECT_EQ(pixel(48, 16), red_px);

    // The view moves everything half a unit right: the plane's edge follows
    // to x = 0.5, pixel column 48.
    _matrix view = m4f_identity;
    view.c = {0.5f, 0, 0, 1};
    backend_OGL.set_v(view);
    // The plane is handed over again after set_v so that it is transformed by the new view: x >= 0
    // in the world becomes x - 0.5 >= 0 in view space, stored as (1, 0, 0, -0.5). The moved
    // rectangle starts at column 16, so black at column 44 comes from clipping.
    backend_OGL.set_clipplane(1, &keep_right);
    clear(black);
    draw_colour("opaque", full, red);
    EXPECT_EQ(pixel(44, 16), black_px);
    EXPECT_EQ(pixel(52, 16), red_px);
    // The low 16 bits of a handle are the constant's first row.
    const u32 row = g_cbuffers.get_handle("clipplanes") & 0xFFFF;
    EXPECT_FLOAT_EQ(g_cbuffers.row(row)->x, 1.0f);
    EXPECT_FLOAT_EQ(g_cbuffers.row(row)->w, -0.5f);

    // Disabling writes no constant. (Mesa's software rasterizer keeps
    // clipping with disabled distances, so the fixture resets the planes.)
    const _vector written = *g_cbuffers.row(row);
    backend_OGL.set_clipplane(0, nullptr);
    for (u32 i = 0; i < 6; ++i)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0 + i)) << i;
    EXPECT_EQ(g_cbuffers.row(row)->w, written.w);
}

TEST_F(gl_draw, a_texture_set_binds_its_texture_with_the_techniques_sampler)
{
    // Texels (BGRA), bottom row first: red, green; blue, white.
    const u32 texels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const urender::texture_ref texture = backend_OGL.create_mutable_texture(2, {2, 2, 1, false}, texels);
    const rtexture_ref named = device_texture("$test_quad", texture);
    bind_targets();
    // The texture and the way the set is built stay the same for both techniques, so a difference
    // in the pixels comes from the technique's sampler.
    for (const char* name : {"normal", "linear"}) {
        const s32 index = technique(m_textured, name);
        texture_slot slot{"t_base"};
        // Looks the slot's name up in this technique's record; a handle of 0 means it was not
        // found.
        backend_OGL.effect_maphandles(m_textured->effect, m_textured->techniques[u32(index)].record, &slot, 1);
        ASSERT_NE(slot.handle, 0u);
        utextureset_ref set(new utextureset);
        ASSERT_TRUE(set->loaders.push_back({slot.handle, named}));
        // The first row arrives in "surf_params" (y = 2) and the second in "surf_color" (z = 7).
        set->surface[0] = {1, 2, 3, 4};
        set->surface[1] = {5, 6, 7, 8};
        backend_OGL.set_effect(m_textured.get(), index);
        backend_OGL.set_textures(set.get(), 20.0f);
        EXPECT_EQ(g_cbuffers.row(g_cbuffers.get_handle("surf_color") & 0xFFFF)->z, 7.0f);
        clear(black);
        set_rect_geometry(full);
        backend_OGL.draw_nonindexed(0, 0, 2);
        EXPECT_EQ(g_cbuffers.row(g_cbuffers.get_handle("surf_params") & 0xFFFF)->y, 2.0f);
        if (std::string(name) == "normal") {
            EXPECT_EQ(pixel(8, 4), red_px);
            EXPECT_EQ(pixel(56, 4), green_px);
            EXPECT_EQ(pixel(8, 28), blue_px);
            EXPECT_EQ(pixel(56, 28), 0xFFFFFFFFu);
        } else {
            // Linear filtering mixes all four texels near the centre.
            const u32 centre = pixel(32, 16);
            // Every colour channel is full in two of the four texels, so an even mix gives about
            // 0x80. The sampled pixel's middle is half a pixel off the exact centre, which shifts
            // blue to about 0x88; the tolerance of 12 covers that. Alpha is left out.
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_NEAR(int((centre >> shift) & 0xFF), 0x80, 12) << std::hex << centre;
        }
        // Takes the set off the device before the local reference to it goes away.
        backend_OGL.set_textures(nullptr, 0);
    }
    EXPECT_EQ(named->priority(), 20.0f);
}

// Units are handed out in loader order: the two flat textures get 0 and 1, the cube map 2. The
// fourth loader has no device texture and takes no unit, so unit 3 stays unused and "s_base" keeps
// unit 0.
TEST_F(gl_draw, texture_units_are_shared_by_target)
{
    const rshader_ref samplers = make_shader("test_samplers");
    const urender::technique_record* record = samplers->techniques[0].record;
    texture_slot slots[] = {{"t_base"}, {"t_detail"}, {"t_env"}};
    backend_OGL.effect_maphandles(samplers->effect, record, slots, 3);
    const urender::texture_ref flat = backend_OGL.create_mutable_texture(2, {1, 1, 1, false}, nullptr);
    // A last dimension of -6 makes a cube map.
    const urender::texture_ref cube = backend_OGL.create_mutable_texture(2, {1, 1, -6, false}, nullptr);
    utextureset_ref set(new utextureset);
    ASSERT_TRUE(set->loaders.push_back({slots[0].handle, device_texture("$a", flat)}));
    ASSERT_TRUE(set->loaders.push_back({slots[1].handle, device_texture("$b", flat)}));
    ASSERT_TRUE(set->loaders.push_back({slots[2].handle, device_texture("$c", cube)}));
    ASSERT_TRUE(set->loaders.push_back({slots[0].handle, device_texture("$none", nullptr)}));

    bind_targets();
    backend_OGL.set_effect(samplers.get(), 0);
    // The second pass starts with units that already have targets and must arrive at the same
    // assignment.
    for (int pass = 0; pass < 2; ++pass) {
        backend_OGL.set_textures(set.get(), 1.0f);
        set_rect_geometry(full);
        backend_OGL.draw_nonindexed(0, 0, 2);
        const u32* units = backend_OGL.unit_targets();
        EXPECT_EQ(units[0], u32(GL_TEXTURE_2D)) << pass;
        EXPECT_EQ(units[1], u32(GL_TEXTURE_2D)) << pass;
        EXPECT_EQ(units[2], u32(GL_TEXTURE_CUBE_MAP)) << pass;
        EXPECT_EQ(units[3], 0u) << pass;
        GLint unit = -1;
        glGetUniformiv(record->program, record->uniforms[0].location, &unit);
        for (u32 i = 0; i < record->uniform_count; ++i) {
            glGetUniformiv(record->program, record->uniforms[i].location, &unit);
            const std::string name = record->uniforms[i].name.c_str();
            // A sampler uniform holds its unit number. Uniforms other than these three are
            // compared with themselves and so pass.
            const GLint expected = name == "s_base" ? 0 : name == "s_detail_local" ? 1 : name == "t_env" ? 2 : unit;
            EXPECT_EQ(unit, expected) << name;
        }
    }
    backend_OGL.set_textures(nullptr, 0);
    // The fixture's TearDown destroys just its own two effects, so this one is destroyed here.
    u_vector<urender::effect_ref> effects;
    ASSERT_TRUE(effects.push_back(samplers->effect));
    backend_OGL.effects_destroy(effects);
}

// Thirty-two cube maps fill every unit; a 2D texture after them wraps to
// unit 0 instead of running past the table.
TEST_F(gl_draw, a_set_past_the_last_unit_wraps_to_the_first)
{
    const rshader_ref samplers = make_shader("test_samplers");
    const urender::technique_record* record = samplers->techniques[0].record;
    texture_slot slots[] = {{"t_base"}, {"t_env"}};
    backend_OGL.effect_maphandles(samplers->effect, record, slots, 2);
    const urender::texture_ref cube = backend_OGL.create_mutable_texture(2, {1, 1, -6, false}, nullptr);
    const urender::texture_ref flat = backend_OGL.create_mutable_texture(2, {1, 1, 1, false}, nullptr);
    utextureset_ref set(new utextureset);
    // The loaders share one handle and one cube map, yet each takes a unit of its own, filling 0
    // to 31.
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(set->loaders.push_back({slots[1].handle, device_texture("$cube", cube)}));
    ASSERT_TRUE(set->loaders.push_back({slots[0].handle, device_texture("$flat", flat)}));
    bind_targets();
    backend_OGL.set_effect(samplers.get(), 0);
    backend_OGL.set_textures(set.get(), 1.0f);
    set_rect_geometry(full);
    // Zero primitives: the call is there to apply the pending state, and unit_targets is what gets
    // checked.
    backend_OGL.draw_nonindexed(0, 0, 0);
    EXPECT_EQ(backend_OGL.unit_targets()[0], u32(GL_TEXTURE_2D));
    EXPECT_EQ(backend_OGL.unit_targets()[31], u32(GL_TEXTURE_CUBE_MAP));
    backend_OGL.set_textures(nullptr, 0);
    backend_OGL.set_effect(nullptr, 0);
    u_vector<urender::effect_ref> effects;
    ASSERT_TRUE(effects.push_back(samplers->effect));
    backend_OGL.effects_destroy(effects);
    // Later tests start from unused units again.
    backend_OGL.hw_stop();
    ASSERT_TRUE(backend_OGL.hw_start());
    // TearDown reads the effects of both fixture shaders, so they are loaded and made again on the
    // restarted device.
    ASSERT_TRUE(load_drawn_effects());
    m_colour = make_shader("test_color");
    m_textured = make_shader("test_textured");
}

// Without a colour target the draw buffer has to be GL_NONE, and the viewport takes its size from
// the depth texture. Starting buffer at -1 matters because GL_NONE is 0.
TEST_F(gl_draw, depth_only_targets_draw_no_colour)
{
    const urender::texture_ref shadow = backend_OGL.create_renderable_tex(6, {128, 128, 1, false}).texture;
    backend_OGL.set_rtargets(nullptr, nullptr, nullptr, shadow.get());
    GLint buffer = -1;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    EXPECT_EQ(buffer, GL_NONE);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 128);
    EXPECT_EQ(viewport[3], 128);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    const urender::texture_ref a = backend_OGL.create_renderable_tex(2, {64, 32, 1, false}).texture;
    const urender::texture_ref b = backend_OGL.create_renderable_tex(2, {64, 32, 1, false}).texture;
    // Two colour targets without depth: the second must be enabled as its own draw buffer, and the
    // viewport shrinks back from 128 x 128 to 64 x 32.
    backend_OGL.set_rtargets(a.get(), b.get(), nullptr, nullptr);
    glGetIntegerv(GL_DRAW_BUFFER1, &buffer);
    EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT1);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 32);

    // With no target at all the default framebuffer, name 0, is bound again.
    backend_OGL.set_rtargets(nullptr, nullptr, nullptr, nullptr);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
}

TEST_F(gl_draw, a_copied_read_back_target_holds_the_values_drawn)
{
    const urender::texture_ref target = backend_OGL.create_renderable_tex(16, {64, 32, 1, false}).texture;
    ASSERT_TRUE(target && target->readback());
    backend_OGL.set_rtargets(target.get(), nullptr, nullptr, nullptr);
    backend_OGL.clear_rtv({0.125f, 0, 0, 0});
    draw_colour("opaque", left_half, {0.75f, 0.5f, 0, 1});
    // The target is source and destination at once; the copy is made before the lock that reads
    // the values.
    backend_OGL.copy_resource(target.get(), target.get());
    u32 pitch = 0;
    const float* values = static_cast<const float*>(backend_OGL.lock_surface(target.get(), true, false, pitch));
    ASSERT_NE(values, nullptr);
    // One 4-byte float per pixel, so the green value drawn is not kept. Row 10 is read at column
    // 5, inside the left half, and at column 60, which still has the clear value. Both numbers are
    // exact in binary, so EXPECT_EQ holds.
    EXPECT_EQ(pitch, 64u * 4);
    EXPECT_EQ(values[10 * 64 + 5], 0.75f);
    EXPECT_EQ(values[10 * 64 + 60], 0.125f);
    backend_OGL.unlock_surface(target.get());
}

TEST_F(gl_draw, transforms_write_their_constants)
{
    // A translation, a quarter turn about z and a projection that is not affine, so a wrong order
    // or a missed transpose changes the results. The projection's z and w part has determinant 1 *
    // 0 - 1 * -1 = 1, so it can be inverted.
    _matrix w = m4f_identity;
    w.c = {1, 2, 3, 1};
    _matrix v = m4f_identity;
    v.i = {0, 1, 0, 0};
    v.j = {-1, 0, 0, 0};
    _matrix p = m4f_identity;
    p.i.x = 2;
    p.k.w = 1;
    p.c = {0, 0, -1, 0};
    backend_OGL.set_w(w);
    backend_OGL.set_v(v);
    backend_OGL.set_p(p);
    // Row k of a constant is column k of its matrix.
    const auto column = [](const char* name, u32 k) { return *g_cbuffers.row((g_cbuffers.get_handle(name) & 0xFFFF) + k); };
    // Vectors are rows, so the world matrix comes first and the projection last. The inverse of v
    // * p reverses the order: inverse(p) * inverse(v).
    const _matrix wvp = urender::mul(urender::mul(w, v), p);
    const _matrix ivp = urender::mul(urender::inverse(p), urender::inverse(v));
    for (u32 k = 0; k < 4; ++k) {
        // Pointers to the four rows, so wvp_row[r][k] is row r, column k. Lane x of constant row k
        // is row 0 and lane w is row 3, the translation.
        const float* wvp_row[4] = {&wvp.i.x, &wvp.j.x, &wvp.k.x, &wvp.c.x};
        const float* ivp_row[4] = {&ivp.i.x, &ivp.j.x, &ivp.k.x, &ivp.c.x};
        EXPECT_FLOAT_EQ(column("m_WVP", k).x, wvp_row[0][k]);
        EXPECT_FLOAT_EQ(column("m_WVP", k).w, wvp_row[3][k]);
        EXPECT_FLOAT_EQ(column("m_iVP", k).y, ivp_row[1][k]);
        EXPECT_FLOAT_EQ(column("m_iVP", k).w, ivp_row[3][k]);
    }
    // Spot checks by hand: w.c.x = 1 lands in lane w of row 0, the inverse world moves z by -3,
    // v.i.y = 1 is lane x of row 1, and p.k.w = 1 is lane z of row 3.
    EXPECT_FLOAT_EQ(column("m_W", 0).w, 1.0f);
    EXPECT_FLOAT_EQ(column("m_iW", 2).w, -3.0f);
    EXPECT_FLOAT_EQ(column("m_V", 1).x, 1.0f);
    EXPECT_FLOAT_EQ(column("m_P", 3).z, 1.0f);
    // Passes when at least one of blocks 0 and 1 is waiting for upload.
    EXPECT_TRUE(g_cbuffers.dirty_mask() & 3u);
}

} // namespace
