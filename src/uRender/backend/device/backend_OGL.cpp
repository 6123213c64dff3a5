/*
 * Starts and stops the OpenGL device and makes, fills and reads back its buffers and textures.
 * Buffer contents pass through main-memory copies whose outermost unlock uploads them, and texture
 * loads write the texture's memory and then ask for its upload. Uploads and deletions asked for on
 * a thread that does not own the context become records, which delayed_process later runs on the
 * owner thread. Calls that disturb OpenGL bindings raise dirty flags, and several hold
 * backend_lock while the code beneath takes it again, so that mutex must allow nesting on one
 * thread.
 */
#include "uRender/backend/device/backend_OGL.h"

#include <cstring>
#include <utility>

#include "core/log/log.h"
#include "uRender/backend/buffers/cbuffer_manager.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/buffers/sceneglobals.h"
#include "uRender/backend/buffers/vertex_stream.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/device/occlusion_query.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/ogl_tex.h"

using namespace gl;

// Defined here, before the device, so that it is destroyed after it: the
// device's buffers and textures lock it on their way out.
threading::mutex backend_lock("rbackend");
urender::cbackend_OGL backend_OGL;

namespace urender {

cbackend_OGL::~cbackend_OGL()
{
    // Queued records and bound buffers hold references. Dropping the last one runs a resource
    // destructor that calls release_gl_object on this device, so they go while its members still
    // exist.
    m_uploads.clear(true);
    m_ib.reset();
    m_vb.reset();
}

bool cbackend_OGL::owns_context() const
{
    // Owner 0 means that no thread owns the context, as after hw_stop, so it is ruled out before
    // the comparison.
    const u32 owner = owner_thread();
    return owner != 0 && owner == gtl::intrusive_base::current_thread_id();
}

// ---- start-up ----------------------------------------------------------------

bool cbackend_OGL::hw_start()
{
    if (gl::load() != 0)
        return false;
    // Ownership is claimed before any buffer is made: ogl_buffer::create makes its OpenGL object
    // at once only on the owner thread, and the vertex stream's constructor binds that object by
    // name straight away.
    set_owner_thread(gtl::intrusive_base::current_thread_id());
    // Rows of one- and two-byte texels need not start on 4-byte boundaries.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_cbuffers.construct(true);
    look_up_constants();
    glGenVertexArrays(1, &m_vertex_array);
    // The element-buffer binding and the attribute settings are vertex array state, so an array is
    // bound before index buffers are.
    glBindVertexArray(m_vertex_array);
    v_register();
    glGenFramebuffers(1, &m_framebuffer);
    m_stream = new _vertex_stream_OGL;
    create_qib();
    m_queries = new _occlusion_query_server_ogl;
    m_queries->_construct();
    m_dirty = 0;
    m_technique = nullptr;
    m_textures = nullptr;
    std::memset(m_unit_targets, 0, sizeof(m_unit_targets));
    make_link_context();
    cbackend_base::initialize();
    return true;
}

void cbackend_OGL::hw_stop()
{
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    // Uploads still waiting run first, while the objects they need exist.
    delayed_process();
    release_link_context();
    // From here references are released while this thread still owns the context, so a buffer
    // whose last reference goes has its OpenGL object deleted on the spot.
    delete m_sceneglobals;
    m_sceneglobals = nullptr;
    m_default_shader.reset();
    m_base_dsv.reset();
    m_vb.reset();
    m_ib.reset();
    m_quad_ib.reset();
    delete m_stream;
    m_stream = nullptr;
    if (m_queries)
        m_queries->_destruct();
    delete m_queries;
    m_queries = nullptr;
    g_cbuffers.release_buffers();
    clear_state_tables();
    m_technique = nullptr;
    m_textures = nullptr;
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteVertexArrays(1, &m_vertex_array);
    m_framebuffer = 0;
    m_vertex_array = 0;
    // Takes what other threads queued during the teardown. It must come before the owner is
    // cleared, because delayed_process returns at once on a thread that is not the owner.
    delayed_process();
    set_owner_thread(0);
    m_initialized = 0;
}

// ---- deferred work -------------------------------------------------------------

u32 cbackend_OGL::delayed_upload(ogl_resource* resource, u32 kind, u32 a, u32 b, std::atomic<u32>* done)
{
    // The record's reference keeps the resource alive until its upload has run. Where the
    // reference is null, run_record skips the upload but still sets the done flag.
    upload_record record{try_reference(resource), kind, a, b, done};
    threading::scoped_lock<threading::spin_lock> hold(m_upload_lock);
    const u32 position = m_uploads.size();
    if (!m_uploads.push_back(std::move(record)))
        rlog("! [render] no memory for a deferred upload: dropped");
    return position;
}

void cbackend_OGL::release_gl_object(u32 kind, u32 name)
{
    // The name travels without its resource, which is usually being destroyed at this point. The
    // owner thread deletes at once and another thread queues the deletion; with no context there
    // is nothing to delete from.
    if (owns_context()) {
        threading::scoped_lock<threading::mutex> hold(backend_lock);
        run_record({nullptr, kind, name, 0, nullptr});
    } else if (has_context()) {
        delayed_upload(nullptr, kind, name, 0, nullptr);
    }
}

u32 cbackend_OGL::pending_uploads()
{
    threading::scoped_lock<threading::spin_lock> hold(m_upload_lock);
    return m_uploads.size();
}

void cbackend_OGL::run_record(const upload_record& record)
{
    switch (record.kind) {
    case upload_buffer:
        // Null data asks for the span written since the last upload, so a and b go unused. If one
        // buffer was queued three times, the first record sends everything written so far and the
        // others find an empty span unless a writer came between.
        if (record.resource)
            static_cast<ogl_buffer*>(record.resource.get())->s_upload(nullptr, record.a, record.b);
        break;
    case upload_texture:
        if (record.resource)
            static_cast<ogl_tex*>(record.resource.get())->replay_upload(record.a, record.b);
        break;
    case delete_buffer:
        glDeleteBuffers(1, &record.a);
        break;
    case delete_texture:
        glDeleteTextures(1, &record.a);
        break;
    }
    // Set last and with release order, so a thread that reads 1 with acquire order also sees what
    // the record's work wrote.
    if (record.done)
        record.done->store(1, std::memory_order_release);
}

void cbackend_OGL::delayed_process()
{
    // The records are taken out under the lock and run outside it: running
    // one may release the last reference to a resource, whose destruction
    // must not find the list locked.
    if (!owns_context())
        return;
    u_vector<upload_record> records;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_upload_lock);
        if (m_uploads.empty())
            return;
        records = std::move(m_uploads);
    }
    // Records run in the order they were queued. Those added by other threads meanwhile go into
    // m_uploads and wait for the next call.
    for (const upload_record& record : records)
        run_record(record);
}

// ---- buffers -------------------------------------------------------------------

buffer_ref cbackend_OGL::create_buffer(u32 target, u32 size)
{
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    raise_dirty(dirty_geometry);
    return ogl_buffer::create(target, size, true);
}

buffer_ref cbackend_OGL::mvb_create(u32 size)
{
    return create_buffer(GL_ARRAY_BUFFER, size);
}

buffer_ref cbackend_OGL::mib_create(u32 size)
{
    return create_buffer(GL_ELEMENT_ARRAY_BUFFER, size);
}

void* cbackend_OGL::mvb_lock(ogl_buffer* buffer)
{
    // Each lock of a non-null buffer needs one mvb_unlock, even when nothing was written; a size
    // of 0 then gives the lock back without widening the written span.
    return buffer ? buffer->lock() : nullptr;
}

void cbackend_OGL::mvb_unlock(ogl_buffer* buffer, u32 offset, u32 size)
{
    if (buffer)
        buffer->unlock(offset, size);
}

void cbackend_OGL::ivb_update(const void* data, ogl_buffer* buffer, u32 size)
{
    if (!buffer || !data)
        return;
    // The copy stays the master, so an upload deferred to another thread
    // sends these bytes too.
    if (!buffer->copy()) {
        buffer->s_upload(data, 0, size);
        return;
    }
    // Bytes past the buffer's capacity are dropped: 4096 bytes for a 1024-byte buffer copy 1024.
    const u32 bytes = size < buffer->size() ? size : buffer->size();
    std::memcpy(buffer->lock(), data, bytes);
    buffer->unlock(0, bytes);
}

buffer_ref cbackend_OGL::create_filled(u32 target, u32 size, const void* data)
{
    // create_buffer has given backend_lock back by the time the copy is locked below. This keeps
    // the rule that a copy is not locked under backend_lock, where a writer waiting for that lock
    // could block this thread for good.
    buffer_ref buffer = create_buffer(target, size);
    if (buffer && data) {
        std::memcpy(buffer->lock(), data, size);
        buffer->unlock(0, size);
    }
    return buffer;
}

buffer_ref cbackend_OGL::create_immutable_vb(u32 size, const void* data, u32)
{
    return create_filled(GL_ARRAY_BUFFER, size, data);
}

buffer_ref cbackend_OGL::create_immutable_ib(u32 size, const void* data, u32)
{
    return create_filled(GL_ELEMENT_ARRAY_BUFFER, size, data);
}

void cbackend_OGL::readback_vbib(const readback_delegate& function, void* context, ogl_buffer* vb, ogl_buffer* ib)
{
    if (!vb || !ib || !function)
        return;
    // Vertex copy before index copy, the order of every other holder of both.
    void* vertices = vb->lock();
    void* indices = ib->lock();
    function(vertices, indices, context);
    // The function may have changed any byte, so both buffers are reported as written over their
    // full size and uploaded whole.
    ib->unlock(0, ib->size());
    vb->unlock(0, vb->size());
}

// ---- textures ----------------------------------------------------------------

texture_ref cbackend_OGL::create_mutable_texture(u32 format, const texture_dims& dims, const void* data)
{
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    texture_ref texture;
    // The order of the tests matters: cube is a special value of the depth field and must be
    // recognised before that field is read as a depth. Mipmaps are tested next, so a mipmapped
    // texture is made as 2D.
    if (dims.depth_or_kind == texture_dims::cube)
        texture = ogl_tex::create_cube(format, dims.width, dims.mipmapped ? dims.levels : 1);
    else if (dims.mipmapped)
        texture = ogl_tex::create_2d(format, dims.width, dims.height, dims.levels);
    else if (dims.depth_or_kind > 1)
        texture = ogl_tex::create_3d(format, dims.width, dims.height, u32(dims.depth_or_kind));
    else
        texture = ogl_tex::create_2d(format, dims.width, dims.height, 1);
    // The data fills layer 0, level 0; other layers and levels need their own loads.
    if (texture && data)
        load_surface_from_RAM(texture.get(), 0, 0, data, ogl_tex::level_size(format, dims.width, dims.height));
    return texture;
}

render_target_pair cbackend_OGL::create_renderable_tex(u32 format, const texture_dims& dims)
{
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    const u32 depth = dims.depth_or_kind > 1 ? u32(dims.depth_or_kind) : 1;
    texture_ref texture = ogl_tex::create_render_target(format, dims.width, dims.height, depth);
    // Both halves of the pair refer to the same texture.
    return {texture, texture};
}

void cbackend_OGL::copy_resource(ogl_resource* destination, ogl_resource* source)
{
    // Works for a texture copied onto itself: the pixels come from the framebuffer bound for
    // reading, which the caller must have set up, and go into the texture's readback buffer.
    if (!destination || destination != source)
        return;
    ogl_tex* texture = static_cast<ogl_tex*>(destination);
    if (!texture->readback())
        return;
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, texture->readback()->name());
    // With a pack buffer bound, the null pointer is offset 0 in it. One float per pixel gives the
    // pitch of 4 * width that lock_surface reports.
    glReadPixels(0, 0, GLsizei(texture->width()), GLsizei(texture->height()), GL_RED, GL_FLOAT, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void cbackend_OGL::load_surface_from_RAM(ogl_tex* texture, u32 level, u32, const void* data, u32 length)
{
    if (!texture || !data)
        return;
    u32 size = 0;
    u8* target = texture->s_access(0, level, size);
    if (!target)
        return;
    std::memcpy(target, data, length < size ? length : size);
    texture->s_upload(0, level);
}

u32 cbackend_OGL::load_surface_partial(ogl_tex* texture, u32 layer, u32 level, const void* data, u32 length,
                                       u32 offset)
{
    if (!texture || !data)
        return 0;
    const u32 copied = texture->s_write(layer, level, offset, data, length);
    // The upload waits for the piece that ends exactly at the level's end. For a level of 4096
    // bytes, a write of 2048 at offset 0 sends nothing and one at 2048 sends the level, so the
    // last piece must come last.
    if (copied && offset + copied == texture->level_bytes(layer, level))
        texture->s_upload(layer, level);
    return copied;
}

void cbackend_OGL::load_surface_from_surface(ogl_tex* destination, u32 destination_level, ogl_tex* source,
                                             u32 source_level, bool swap)
{
    if (!destination || !source)
        return;
    u32 destination_size = 0, source_size = 0;
    u8* to = destination->s_access(0, destination_level, destination_size);
    u8* from = source->s_access(0, source_level, source_size);
    if (!to || !from)
        return;
    const u32 bytes = destination_size < source_size ? destination_size : source_size;
    if (swap) {
        for (u32 i = 0; i < bytes; ++i)
            std::swap(to[i], from[i]);
        source->s_upload(0, source_level);
    } else {
        // memmove, because source and destination may be the same level of the same texture.
        std::memmove(to, from, bytes);
    }
    destination->s_upload(0, destination_level);
}

void* cbackend_OGL::lock_surface(ogl_tex* texture, bool read, bool read_write, u32& pitch)
{
    pitch = 0;
    if (!texture || !texture->readback())
        return nullptr;
    // The lock stays held until unlock_surface, which tests the same conditions as above. The
    // caller must therefore unlock even when the mapping returned null, or every other user of
    // backend_lock waits.
    backend_lock.lock();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, texture->readback()->name());
    const u32 access = !read ? GL_WRITE_ONLY : read_write ? GL_READ_WRITE : GL_READ_ONLY;
    void* pixels = glMapBuffer(GL_PIXEL_PACK_BUFFER, access);
    pitch = 4 * texture->width();
    return pixels;
}

void cbackend_OGL::unlock_surface(ogl_tex* texture)
{
    if (!texture || !texture->readback())
        return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, texture->readback()->name());
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    backend_lock.unlock();
}

void cbackend_OGL::load_surface_region(ogl_tex* texture, u32 x, u32 y, u32 width, u32 height, const u32* bgra)
{
    // Rejecting x and y outside the texture also keeps the unsigned subtractions below from
    // wrapping.
    if (!texture || !texture->name() || !bgra || x >= texture->width() || y >= texture->height())
        return;
    // A region of width 100 at x = 200 in a texture 256 wide sends 56 columns.
    const u32 columns = std::min(width, texture->width() - x), rows = std::min(height, texture->height() - y);
    raise_dirty(dirty_textures);
    glBindTexture(GL_TEXTURE_2D, texture->name());
    // The source rows keep their full width after clipping, so OpenGL must step by width and not
    // by columns. The setting is global and goes back to 0 below, or later uploads would read
    // their rows with this stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(width));
    glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(columns), GLsizei(rows), GL_BGRA,
                    GL_UNSIGNED_BYTE, bgra);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// ---- shader constants ------------------------------------------------------------

void cbackend_OGL::cvar_set_matrix(u32 index, const _matrix& m)
{
    // The setters change rows in main memory; commit_data sends them to OpenGL before a draw.
    g_cbuffers.cvar_set_matrix(index, m);
}

void cbackend_OGL::cvar_set_vector(u32 index, const _vector& v)
{
    g_cbuffers.cvar_set_vector(index, v);
}

void cbackend_OGL::cvar_set_array(u32 index, const _vector* rows, u32 count)
{
    g_cbuffers.cvar_set_array(index, rows, count);
}

void cbackend_OGL::cvar_set_int(u32 index, s32 value)
{
    g_cbuffers.cvar_set_int(index, value);
}

// ---- frame state ---------------------------------------------------------------

void cbackend_OGL::set_geometry(u32 declaration, ogl_buffer* vb, ogl_buffer* ib)
{
    m_geometry_declaration = declaration;
    // The references keep both buffers alive until the next call replaces them. Nothing is bound
    // here; the dirty flag marks the geometry as changed.
    m_vb = vb;
    m_ib = ib;
    raise_dirty(dirty_geometry);
}

} // namespace urender
