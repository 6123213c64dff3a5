// The OpenGL device's frame state: techniques, texture sets, geometry,
// render targets, clears, clip planes, transforms and draws. Setters only
// record what is wanted; each draw applies what is dirty, in the order
// technique, textures, geometry, then uploads the constant blocks the
// program reads.
#include <cmath>
#include <cstring>

#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/buffers/vertex_stream.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/device/pformat.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/shaders/utextureset.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

using namespace gl;

namespace urender {

namespace {

// The scene-constant index of "clipplanes".
constexpr u32 clipplanes_index = 18;

// Multiplies a row vector by the matrix, so the translation row m.c is scaled by r.w. A point
// passes w = 1 and is moved by it; a direction passes w = 0 and is only turned. plane_to_view
// relies on both cases.
_vector row_times(const _vector& r, const _matrix& m)
{
    return {r.x * m.i.x + r.y * m.j.x + r.z * m.k.x + r.w * m.c.x,
            r.x * m.i.y + r.y * m.j.y + r.z * m.k.y + r.w * m.c.y,
            r.x * m.i.z + r.y * m.j.z + r.z * m.k.z + r.w * m.c.z,
            r.x * m.i.w + r.y * m.j.w + r.z * m.k.w + r.w * m.c.w};
}

float dot4(const _vector& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// A world-space plane (a, b, c, d) moved into view space by V.
_vector plane_to_view(const _plane& plane, const _matrix& v)
{
    // Only a, b and c set the length, and d is scaled along with them, so the plane itself stays
    // where it was. A zero normal gives scale 0 and an all-zero result instead of a division by
    // zero.
    const float length = std::sqrt(plane.n.x * plane.n.x + plane.n.y * plane.n.y + plane.n.z * plane.n.z);
    const float scale = length > 0 ? 1.0f / length : 0.0f;
    const _vector normal{plane.n.x * scale, plane.n.y * scale, plane.n.z * scale, 0};
    const float d = plane.d * scale;
    // The point -d * n lies on the plane. The plane (0, 2, 0, -4) becomes normal (0, 1, 0) with d
    // = -2 and point (0, 2, 0); a view that adds 5 to y moves the point to (0, 7, 0), and the
    // result is (0, 1, 0, -7).
    const _vector point = row_times({-d * normal.x, -d * normal.y, -d * normal.z, 1}, v);
    // The normal is moved as a direction, which keeps it perpendicular to the plane only while V
    // rotates, translates or scales evenly. A skewing V would need the inverse transpose.
    _vector moved = row_times(normal, v);
    const float moved_length = std::sqrt(dot4(moved, moved));
    const float inverse = moved_length > 0 ? 1.0f / moved_length : 0.0f;
    moved = {moved.x * inverse, moved.y * inverse, moved.z * inverse, moved.w * inverse};
    return {moved.x, moved.y, moved.z, -dot4(moved, point)};
}

bool colour_bit(u32 mask, u32 bit)
{
    return (mask >> bit) & 1;
}

} // namespace

// ---- transforms ------------------------------------------------------------------

void cbackend_OGL::look_up_constants()
{
    // The order of the names must follow the c_ indices the setters use with m_constants: a name
    // out of place would send a matrix to another constant.
    static const char* const names[constant_count] = {
        "m_W", "m_V", "m_P", "m_iW", "m_iV", "m_iP", "m_WV", "m_VP", "m_WVP", "m_iVP",
        "surf_params", "surf_color", "clipplanes",
    };
    for (u32 i = 0; i < constant_count; ++i)
        m_constants[i] = g_cbuffers.get_handle(names[i]);
}

void cbackend_OGL::set_w(const matrix_43T& rows)
{
    set_w(from_43T(rows));
}

void cbackend_OGL::set_w(const _matrix& w)
{
    // The base call comes first because the uploads read the member matrices, not the argument.
    // View and projection do not depend on the world matrix, so only the four constants that
    // contain it are sent.
    cbackend_base::set_w(w);
    g_cbuffers.set_matrix(m_constants[c_w], m_w);
    g_cbuffers.set_matrix(m_constants[c_iw], m_inv_w);
    g_cbuffers.set_matrix(m_constants[c_wv], m_wv);
    g_cbuffers.set_matrix(m_constants[c_wvp], m_wvp);
}

void cbackend_OGL::set_v(const _matrix& v)
{
    // A new view also changes the products with world and projection, so those are sent again
    // together with V and its inverse. Clip planes already moved by set_clipplane do not follow:
    // they keep the view they were given under.
    cbackend_base::set_v(v);
    g_cbuffers.set_matrix(m_constants[c_v], m_v);
    g_cbuffers.set_matrix(m_constants[c_iv], m_inv_v);
    g_cbuffers.set_matrix(m_constants[c_wv], m_wv);
    g_cbuffers.set_matrix(m_constants[c_vp], m_vp);
    g_cbuffers.set_matrix(m_constants[c_wvp], m_wvp);
    write_inverse_vp();
}

void cbackend_OGL::set_p(const _matrix& p)
{
    cbackend_base::set_p(p);
    g_cbuffers.set_matrix(m_constants[c_p], m_p);
    g_cbuffers.set_matrix(m_constants[c_ip], m_inv_p);
    g_cbuffers.set_matrix(m_constants[c_vp], m_vp);
    g_cbuffers.set_matrix(m_constants[c_wvp], m_wvp);
    write_inverse_vp();
}

// Builds the inverse of view times projection from the two inverses in reverse order, which saves
// a full inversion. It must run after the base setter, since it reads m_inv_p and m_inv_v.
void cbackend_OGL::write_inverse_vp()
{
    m_ivp = mul(m_inv_p, m_inv_v);
    g_cbuffers.set_matrix(m_constants[c_ivp], m_ivp);
}

// ---- state setters -----------------------------------------------------------------

void cbackend_OGL::select_technique(const technique_record* technique, bool ui_model)
{
    // Choosing the current technique again costs nothing: its program and fixed state are not
    // applied a second time.
    if (technique == m_technique)
        return;
    m_technique = technique;
    m_dirty |= dirty_technique;
    // This bit outlives apply_technique: it stays set until another technique is selected, and it
    // makes apply_technique switch depth off after the technique's own depth state.
    if (m_vendor_workaround && ui_model)
        m_dirty |= dirty_ui_model;
    else
        m_dirty &= ~dirty_ui_model;
}

void cbackend_OGL::set_effect(rshader* shader, s32 index)
{
    // The cast folds two checks into one: an index of -1 becomes 4294967295 and fails the range
    // test. A missing shader or index selects a null technique, and prepare_draw then refuses the
    // draws.
    const bool present = shader && u32(index) < shader->techniques.size();
    const technique_record* record = present ? shader->techniques[u32(index)].record : nullptr;
    select_technique(record, shader && std::strstr(shader->name.c_str(), "ui_model"));
}

void cbackend_OGL::set_textures(utextureset* textures, float value)
{
    // The surface constants are written at once, while the textures wait for bind_textures. A null
    // set leaves the constants as they were.
    if (textures) {
        g_cbuffers.set_vector(m_constants[c_surf_params], textures->surface[0]);
        g_cbuffers.set_vector(m_constants[c_surf_color], textures->surface[1]);
    }
    m_textures = textures;
    m_texture_value = value;
    // Marked even when the same set comes again, because the value handed to each texture's apply
    // may have changed.
    m_dirty |= dirty_textures;
}

void cbackend_OGL::enable_culling(bool on)
{
    // Only recorded here. take_no_culling consumes the request at the next indexed or instanced
    // draw, so it covers one such draw and not a whole pass.
    m_no_culling = !on;
}

void cbackend_OGL::enable_depth_range(bool on)
{
    // The entry point is null where the driver lacks the depth bounds extension; the call then
    // does nothing, since enabling the test would be an OpenGL error.
    if (!glDepthBoundsEXT)
        return;
    if (on)
        glEnable(GL_DEPTH_BOUNDS_TEST_EXT);
    else
        glDisable(GL_DEPTH_BOUNDS_TEST_EXT);
}

void cbackend_OGL::set_depth_range(float near_depth, float far_depth)
{
    if (!glDepthBoundsEXT)
        return;
    // The projections put depth 0..1 into clip space, which the window
    // holds as 0.5..1.
    glDepthBoundsEXT(0.5 + 0.5 * double(near_depth), 0.5 + 0.5 * double(far_depth));
    // Setting a range also turns the test on; it stays on until enable_depth_range(false). A range
    // of 0 to 0.5 reaches OpenGL as 0.5 to 0.75.
    glEnable(GL_DEPTH_BOUNDS_TEST_EXT);
}

void cbackend_OGL::set_viewport(s32 x, s32 y, s32 width, s32 height, float min_depth, float max_depth)
{
    // Takes effect at once rather than at the next draw. set_rtargets resets the viewport to the
    // full target, so a smaller one has to be set after the targets.
    glViewport(x, y, width, height);
    glDepthRange(min_depth, max_depth);
}

void cbackend_OGL::set_clipplane(u32 count, const _plane* planes)
{
    // A count of zero switches off all the clip distances, whatever number was on before.
    if (count == 0) {
        for (u32 i = 0; i < max_clipplanes; ++i)
            glDisable(GL_CLIP_DISTANCE0 + i);
        return;
    }
    // The device has six clip distances; the recorder never passes more.
    count = count < max_clipplanes ? count : max_clipplanes;
    _vector moved[max_clipplanes];
    for (u32 i = 0; i < count; ++i) {
        // The planes are moved with the view matrix of this moment, so set_v must come before this
        // call.
        moved[i] = plane_to_view(planes[i], m_v);
        glEnable(GL_CLIP_DISTANCE0 + i);
    }
    g_cbuffers.cvar_set_array(clipplanes_index, moved, count);
}

// ---- render targets and clears ---------------------------------------------------

void cbackend_OGL::set_rtargets(ogl_tex* colour0, ogl_tex* colour1, ogl_tex* colour2, ogl_tex* depth)
{
    // With no first colour target and either no depth or the base depth, drawing goes to the
    // window's own framebuffer. Past this test colour0 or depth is set, which the size lookup at
    // the end needs.
    if (!colour0 && (!depth || depth == m_base_dsv.get())) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, GLsizei(engine.window().width()), GLsizei(engine.window().height()));
        return;
    }
    // One framebuffer object serves every combination of targets. Each colour slot is therefore
    // rewritten below, with name 0 where no target is given, or the attachment of an earlier pass
    // would stay.
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    ogl_tex* colours[3] = {colour0, colour1, colour2};
    u32 count = 0;
    for (u32 i = 0; i < 3; ++i) {
        // A volume is attached whole (layered): the draw picks the slice.
        if (colours[i] && colours[i]->target() == GL_TEXTURE_3D)
            glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, colours[i]->name(), 0);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                   colours[i] ? colours[i]->name() : 0, 0);
        // Only the number of targets is kept, and the draw buffers are the first that many
        // attachments, so targets have to be passed from colour0 on without gaps. Two targets
        // enable attachments 0 and 1.
        count += colours[i] ? 1 : 0;
    }
    attach_depth(depth);
    static const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    // A depth-only pass must name no draw buffer, since there is no colour attachment to write to.
    if (count == 0)
        glDrawBuffer(GL_NONE);
    else if (count == 1)
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
    else
        glDrawBuffers(GLsizei(count), buffers);
    (void)glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The depth target decides the viewport when there is one; the colour size counts only without
    // it.
    const ogl_tex* size = depth ? depth : colour0;
    glViewport(0, 0, GLsizei(size->width()), GLsizei(size->height()));
}

void cbackend_OGL::attach_depth(ogl_tex* depth)
{
    if (!depth) {
        // Attaching name 0 to the combined point clears both depth and stencil left by the
        // previous targets.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        return;
    }
    // Square depth textures are shadow maps, made without stencil.
    if (depth->format() == pformat::depth24_stencil8 && depth->width() != depth->height()) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth->name(), 0);
        return;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->name(), 0);
    // The stencil of the previous target is detached, so that it is not paired with a depth
    // texture it does not belong to.
    if (depth->format() != pformat::depth32f)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
}

void cbackend_OGL::clear_rtv(const _vector& colour)
{
    glClearColor(colour.x, colour.y, colour.z, colour.w);
    // glClear obeys the colour mask, and a technique may have left channels closed; they are
    // opened so the whole colour is written.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
}

void cbackend_OGL::clear_dsv(float depth, u8 stencil)
{
    glClearDepth(depth);
    glClearStencil(stencil);
    // Depth and stencil clears obey their write masks too. After a technique that only tests
    // depth, the clear would otherwise leave the old depth in place.
    glDepthMask(GL_TRUE);
    glStencilMask(255);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// ---- draws -------------------------------------------------------------------------

bool cbackend_OGL::prepare_draw()
{
    // Counts requested draws, including those refused below for want of a technique.
    ++m_draw_calls;
    // Without a technique (no shader cache) there is no program to draw with.
    if (!m_technique)
        return false;
    // The order matters: bind_textures sets sampler uniforms, which go to the program in use, and
    // reads sampler states from the technique. A refused draw leaves the dirty bits set, so
    // nothing recorded is lost.
    if (m_dirty & dirty_technique)
        apply_technique();
    if (m_dirty & dirty_textures)
        bind_textures();
    if (m_dirty & dirty_geometry)
        bind_geometry();
    return true;
}

void cbackend_OGL::commit_constants()
{
    // Runs after prepare_draw, which guarantees a technique, marks a new program's blocks and may
    // write surface constants. Changes to blocks this program does not read cause no upload here.
    if (g_cbuffers.dirty_mask() & m_technique->block_mask)
        g_cbuffers.commit_data(m_technique->block_mask);
}

void cbackend_OGL::draw_indexed(u32, u32 base_vertex, u32, u32 first_index, u32 primitive_count)
{
    if (!prepare_draw())
        return;
    commit_constants();
    const bool unculled = take_no_culling();
    // Indices are 16 bits wide and the offset is in bytes: first_index 300 starts at byte 600, and
    // 10 triangles read 30 indices. OpenGL adds base_vertex to each index after reading it.
    glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(3 * primitive_count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(2 * first_index)), GLint(base_vertex));
    if (unculled)
        glEnable(GL_CULL_FACE);
}

void cbackend_OGL::draw_nonindexed(u32, u32 first_vertex, u32 primitive_count)
{
    if (!prepare_draw())
        return;
    commit_constants();
    glDrawArrays(GL_TRIANGLES, GLint(first_vertex), GLsizei(3 * primitive_count));
}

void cbackend_OGL::draw_instanced(u32, u32 base_vertex, u32, u32 first_index, u32 primitive_count,
                                  u32 instance_count, u32 instance_offset, u32, bool)
{
    if (!prepare_draw())
        return;
    // The instanced layout replaces the one bind_geometry applied, so it has to come after
    // prepare_draw. The stream's buffer is bound first because OpenGL attribute pointers refer to
    // the array buffer bound when they are set.
    if (m_stream && m_stream->buffer()) {
        glBindBuffer(GL_ARRAY_BUFFER, m_stream->buffer()->name());
        apply_instanced_declaration(m_geometry_declaration, instance_offset);
    }
    commit_constants();
    const bool unculled = take_no_culling();
    glDrawElementsInstancedBaseVertex(GL_TRIANGLES, GLsizei(3 * primitive_count), GL_UNSIGNED_SHORT,
                                      reinterpret_cast<const void*>(uintptr_t(2 * first_index)),
                                      GLsizei(instance_count), GLint(base_vertex));
    if (unculled)
        glEnable(GL_CULL_FACE);
}

// Hands out the request left by enable_culling once and clears it. The result tells the caller
// whether culling was switched off here and has to come back on after the draw.
bool cbackend_OGL::take_no_culling()
{
    if (!m_no_culling)
        return false;
    m_no_culling = false;
    glDisable(GL_CULL_FACE);
    return true;
}

// ---- applying the state ------------------------------------------------------------

void cbackend_OGL::apply_technique()
{
    m_dirty &= ~dirty_technique;
    const technique_record& technique = *m_technique;
    // Linking comes first: it fills in the program and the block mask that are read further down.
    link_on_first_use(technique);
    apply_blend(technique);
    apply_depth_stencil(technique);
    switch (technique.cull_mode) {
    case 0:
        glDisable(GL_CULL_FACE);
        break;
    case 1:
    case 2:
    case 3:
        glEnable(GL_CULL_FACE);
        // The mode names the faces to drop: 1 the back, 2 the front, 3 both. Values above 3 leave
        // the culling of the previous technique.
        glCullFace(technique.cull_mode == 1 ? GL_BACK : technique.cull_mode == 2 ? GL_FRONT : GL_FRONT_AND_BACK);
        break;
    default:
        break;
    }
    glUseProgram(technique.program);
    // A new program needs its blocks bound and current.
    g_cbuffers.mark_blocks(technique.block_mask);
    // Must follow apply_depth_stencil, whose depth test and write mask it overrides.
    if (m_dirty & dirty_ui_model) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
}

void cbackend_OGL::apply_blend(const technique_record& technique)
{
    // An index past the table means no colour output: all channels are closed and blending is off,
    // while depth can still be written.
    if (technique.blend_state >= m_blends.size()) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_BLEND);
        return;
    }
    const blend_record& blend = m_blends[technique.blend_state];
    const u32 mask = blend.write_masks & 0xF;
    // The record keeps blue in bit 0, green in bit 1, red in bit 2 and alpha in bit 3, while
    // OpenGL wants red first. A mask of 7 writes colour without alpha.
    glColorMask(colour_bit(mask, 2), colour_bit(mask, 1), colour_bit(mask, 0), colour_bit(mask, 3));
    if (!blend.enable[0]) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(gl_blend_factor(blend.factors[0]), gl_blend_factor(blend.factors[1]),
                        gl_blend_factor(blend.factors[3]), gl_blend_factor(blend.factors[4]));
}

void cbackend_OGL::apply_depth_stencil(const technique_record& technique)
{
    // An index past the table falls back to a plain depth test with writes and no stencil.
    if (technique.depth_stencil_state >= m_depth_stencils.size()) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_STENCIL_TEST);
        return;
    }
    using ds = depth_stencil_record;
    const u8* b = m_depth_stencils[technique.depth_stencil_state].bytes;
    if (b[ds::depth_test]) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(b[ds::depth_write] ? GL_TRUE : GL_FALSE);
        // The OpenGL comparison constants are consecutive from GL_NEVER, so the stored byte is an
        // offset from it: 1 gives GL_LESS, 3 GL_LEQUAL and 7 GL_ALWAYS. The stencil functions
        // below are stored the same way.
        glDepthFunc(GL_NEVER + b[ds::depth_func]);
    } else {
        // OpenGL writes no depth while the test is off, so the write mask needs no change here.
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
    }
    if (!b[ds::stencil_test]) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    // The value ds::leave keeps what that face had from earlier techniques; each face's function
    // and operations are decided separately.
    if (b[ds::front_func] != ds::leave)
        glStencilFuncSeparate(GL_FRONT, GL_NEVER + b[ds::front_func], technique.stencil_ref, b[ds::read_mask]);
    if (b[ds::back_func] != ds::leave)
        glStencilFuncSeparate(GL_BACK, GL_NEVER + b[ds::back_func], technique.stencil_ref, b[ds::read_mask]);
    if (b[ds::back_ops] != ds::leave) {
        glStencilMask(b[ds::write_mask]);
        // The record holds the operations as stencil fail, pass, depth fail, while OpenGL takes
        // depth fail before pass, hence +2 ahead of +1.
        glStencilOpSeparate(GL_BACK, gl_stencil_op(b[ds::back_ops]), gl_stencil_op(b[ds::back_ops + 2]),
                            gl_stencil_op(b[ds::back_ops + 1]));
    }
    if (b[ds::front_ops] != ds::leave) {
        glStencilMask(b[ds::write_mask]);
        glStencilOpSeparate(GL_FRONT, gl_stencil_op(b[ds::front_ops]), gl_stencil_op(b[ds::front_ops + 2]),
                            gl_stencil_op(b[ds::front_ops + 1]));
    }
}

// Searches upward from next, wrapping round, for a unit that is unused or already holds this kind
// of texture. With next at 5, a volume on unit 5 and unit 6 unused, a 2D texture gets unit 6.
u32 cbackend_OGL::choose_unit(u32 next, u32 target)
{
    for (u32 i = 0; i < texture_units; ++i) {
        const u32 unit = (next + i) % texture_units;
        if (m_unit_targets[unit] == 0 || m_unit_targets[unit] == target)
            return unit;
    }
    // Every unit holds another kind of texture: take `next`, which is 32
    // after a texture bound to the last unit.
    return next % texture_units;
}

void cbackend_OGL::bind_textures()
{
    m_dirty &= ~dirty_textures;
    if (!m_textures)
        return;
    g_cbuffers.set_vector(m_constants[c_surf_params], m_textures->surface[0]);
    u32 next = 0;
    for (const utexture_loader& loader : m_textures->loaders) {
        rtexture* texture = loader.texture.get();
        if (!texture)
            continue;
        texture->apply(m_texture_value);
        const ogl_tex* device = texture->device_texture();
        // A texture without an OpenGL name is skipped and uses up no unit; the sampler uniform
        // keeps its earlier value.
        if (!device || !device->name())
            continue;
        const u32 target = device->target();
        const u32 unit = choose_unit(next, target);
        m_unit_targets[unit] = target;
        glUniform1i(loader.location(), GLint(unit));
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(target, device->name());
        // Volumes and cubes sample by their own parameters: a sampler object
        // left on the unit by an earlier draw (a mipmapped one over a cube
        // of one level) would override them.
        const u32 state = m_technique->sampler_state_at(loader.location());
        if (target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP)
            glBindSampler(unit, 0);
        else if (state < m_samplers.size())
            glBindSampler(unit, m_samplers[state].object);
        next = unit + 1;
    }
}

void cbackend_OGL::bind_geometry()
{
    m_dirty &= ~dirty_geometry;
    // The buffers are bound before the declaration, whose attribute pointers refer to the bound
    // vertex buffer. Missing buffers bind name 0, so those of an earlier draw are not read by
    // mistake.
    glBindBuffer(GL_ARRAY_BUFFER, m_vb ? m_vb->name() : 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ib ? m_ib->name() : 0);
    apply_declaration(m_geometry_declaration);
}

void cbackend_OGL::clear_state_tables()
{
    // Only the samplers own OpenGL objects, so they are deleted before their table is emptied,
    // with the context still current. The blend and depth tables are plain values.
    for (const sampler_record& sampler : m_samplers)
        if (sampler.object)
            glDeleteSamplers(1, &sampler.object);
    m_samplers.clear();
    m_blends.clear();
    m_depth_stencils.clear();
}

} // namespace urender
