/*
 * Keeps the transform state and the shared quad indices of a render device, and hands
 * device-specific work to virtual calls. Each matrix setter stores its input, then refreshes the
 * inverse and the products that depend on it, so the getters only return stored values. A derived
 * device must supply create_immutable_ib before create_qib can yield a buffer.
 */
#include "uRender/backend/device/backend_base.h"

#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/buffers/vertex_stream.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/device/occlusion_query.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/textures/ogl_tex.h"

namespace urender {

cbackend_base::cbackend_base()
    : m_w(identity()), m_v(identity()), m_p(identity()), m_inv_w(identity()), m_inv_v(identity()),
      m_inv_p(identity()), m_wv(identity()), m_vp(identity()), m_wvp(identity())
{
}

cbackend_base::~cbackend_base()
{
    m_base_dsv.reset();
    m_back_buffer.reset();
    m_quad_ib.reset();
    delete m_stream;
    delete m_queries;
}

void cbackend_base::set_w(const matrix_43T& rows)
{
    set_w(from_43T(rows));
}

void cbackend_base::set_w(const _matrix& w)
{
    m_w = w;
    m_inv_w = inverse(w);
    // World is the left factor, and m_wvp reuses the fresh m_wv; m_vp holds no world part, so it
    // stays valid.
    m_wv = mul(m_w, m_v);
    m_wvp = mul(m_wv, m_p);
}

void cbackend_base::set_v(const _matrix& v)
{
    m_v = v;
    m_inv_v = inverse(v);
    m_wv = mul(m_w, m_v);
    m_vp = mul(m_v, m_p);
    m_wvp = mul(m_wv, m_p);
}

void cbackend_base::set_p(const _matrix& p)
{
    m_p = p;
    m_inv_p = inverse(p);
    m_vp = mul(m_v, m_p);
    m_wvp = mul(m_wv, m_p);
}

void cbackend_base::set_shader(rshader* shader, const str_shared* technique_name)
{
    // A null shader still reaches set_effect, with index 0, but skips set_textures.
    const u32 index = shader ? shader->choose_technique(technique_name) : 0;
    set_effect(shader, s32(index));
    if (utextureset* textures = shader ? shader->technique_textures(index) : nullptr)
        set_textures(textures, 20.0f);
}

u32 cbackend_base::initialize()
{
    m_initialized = 1;
    return 1;
}

void cbackend_base::fill_quad_indices(u16* indices)
{
    for (u32 quad = 0; quad < quad_count; ++quad) {
        // Quad 1 starts at vertex 4 and gives 4, 5, 6, 7, 6, 5; the last, quad 2047, ends at
        // vertex 8191, within 16 bits.
        const u16 v = u16(quad * 4);
        u16* out = indices + quad * 6;
        out[0] = v;
        out[1] = u16(v + 1);
        out[2] = u16(v + 2);
        out[3] = u16(v + 3);
        out[4] = u16(v + 2);
        out[5] = u16(v + 1);
    }
}

void cbackend_base::create_qib()
{
    u16 indices[quad_count * 6];
    fill_quad_indices(indices);
    m_quad_ib = create_immutable_ib(quad_index_bytes, indices, 0);
}

} // namespace urender
