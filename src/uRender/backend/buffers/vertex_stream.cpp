/*
 * Writes per-frame vertex data into one OpenGL buffer through mapped ranges. update maps, copies
 * and unmaps in one call, while lock leaves the range mapped and the spin lock held until unlock;
 * on_frame starts the store afresh.
 */
#include "uRender/backend/buffers/vertex_stream.h"

#include <cstring>

#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"

using namespace gl;

namespace urender {

_vertex_stream_OGL::_vertex_stream_OGL() : m_buffer(ogl_buffer::create(GL_ARRAY_BUFFER, capacity, false))
{
    // m_written starts true, so this first call already re-specifies the store for streaming.
    on_frame();
}

void _vertex_stream_OGL::on_frame()
{
    backend_OGL.raise_dirty(cbackend_OGL::dirty_geometry);
    m_used = 0;
    if (!m_written)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer->name());
    glBufferData(GL_ARRAY_BUFFER, m_capacity, nullptr, GL_STREAM_DRAW);
    m_written = false;
}

void* _vertex_stream_OGL::map(u32 offset, u32 length)
{
    backend_OGL.raise_dirty(cbackend_OGL::dirty_geometry);
    m_written = true;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer->name());
    // Unsynchronized mapping does not wait for draws that read the store, so ranges written
    // between two on_frame calls must not overlap.
    return glMapBufferRange(GL_ARRAY_BUFFER, offset, length, GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
}

void _vertex_stream_OGL::update(const void* source, u32 offset, u32 length)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (void* mapped = map(offset, length)) {
        std::memcpy(mapped, source, length);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    m_used = offset + length;
}

void* _vertex_stream_OGL::lock(u32 offset, u32 length)
{
    m_lock.lock();
    return map(offset, length);
}

void _vertex_stream_OGL::unlock()
{
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer->name());
    glUnmapBuffer(GL_ARRAY_BUFFER);
    m_lock.unlock();
}

} // namespace urender
