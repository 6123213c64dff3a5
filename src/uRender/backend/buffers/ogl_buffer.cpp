#include "uRender/backend/buffers/ogl_buffer.h"

#include <cstring>
#include <new>

#include "core/memory/u_memory.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/gl_api.h"
#include "uRender/backend/stream/backend_replay.h"

using namespace gl;

namespace urender {

buffer_ref ogl_buffer::create(u32 target, u32 size, bool with_copy)
{
    u8* copy = nullptr;
    if (with_copy && size) {
        // Zero pages from the system: a large buffer costs memory as it fills.
        copy = static_cast<u8*>(memory().main_zeroed(size, "ogl-buf", true));
        if (!copy)
            return nullptr;
    }
    ogl_buffer* buffer = new (std::nothrow) ogl_buffer(target, size, copy);
    if (!buffer) {
        memory().main_realloc(copy, 0, 16, "ogl-buf");
        return nullptr;
    }
    buffer_ref reference(buffer);
    if (backend_OGL.owns_context()) {
        threading::scoped_lock<threading::mutex> hold(backend_lock);
        buffer->make_gl_object();
    }
    return reference;
}

ogl_buffer::~ogl_buffer()
{
    memory().main_realloc(m_copy, 0, 16, "ogl-buf");
    if (m_name)
        backend_OGL.release_gl_object(cbackend_OGL::delete_buffer, m_name);
}

void ogl_buffer::make_gl_object()
{
    backend_OGL.raise_dirty(cbackend_OGL::dirty_geometry);
    glGenBuffers(1, &m_name);
    glBindBuffer(m_target, m_name);
    if (!m_copy)
        make_storage(m_size);
    // A pack buffer left bound would take every later glReadPixels.
    if (m_target == GL_PIXEL_PACK_BUFFER)
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

namespace {

constexpr u32 storage_step = 256 * 1024;

u32 grown_storage(u32 storage, u32 reach, u32 capacity)
{
    const u64 wanted = reach > storage + storage / 2 ? reach : storage + storage / 2;
    const u64 rounded = (wanted + storage_step - 1) / storage_step * storage_step;
    return rounded < capacity ? u32(rounded) : capacity;
}

} // namespace

// On the owner thread, under backend_lock, the buffer bound to its target.
// Storage made anew loses what the old one held: the copy's bytes it held
// go again (upload_bytes sends its own bytes after this).
void ogl_buffer::make_storage(u32 reach)
{
    if (reach <= m_storage)
        return;
    const u32 before = m_storage;
    m_storage = m_copy ? grown_storage(m_storage, reach, m_size) : m_size;
    glBufferData(m_target, m_storage, nullptr, m_target == GL_PIXEL_PACK_BUFFER ? GL_STREAM_READ : GL_DYNAMIC_DRAW);
    if (before && m_copy)
        glBufferSubData(m_target, 0, before, m_copy);
}

void* ogl_buffer::lock()
{
    m_copy_lock.lock();
    m_locks.fetch_add(1, std::memory_order_relaxed);
    return m_copy;
}

void ogl_buffer::unlock(u32 offset, u32 size)
{
    if (size && offset < m_size) {
        const u32 end = size < m_size - offset ? offset + size : m_size;
        m_written_begin = offset < m_written_begin ? offset : m_written_begin;
        m_written_end = end > m_written_end ? end : m_written_end;
    }
    const bool outermost = m_locks.fetch_sub(1, std::memory_order_relaxed) == 1;
    m_copy_lock.unlock();
    if (outermost)
        upload_written();
}

void ogl_buffer::s_upload(const void* data, u32 offset, u32 size)
{
    if (!data) {
        upload_written();
        return;
    }
    if (offset >= m_size || size == 0)
        return;
    const u32 bytes = size < m_size - offset ? size : m_size - offset;
    if (!backend_OGL.owns_context()) {
        // Another thread owns the context (the start-up video's): the bytes
        // go through the copy, whose written span the deferred upload sends.
        if (m_copy) {
            lock();
            std::memcpy(m_copy + offset, data, bytes);
            unlock(offset, bytes);
        }
        return;
    }
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    if (!m_name)
        make_gl_object();
    glBindBuffer(m_target, m_name);
    make_storage(m_size);
    upload_bytes(data, offset, bytes);
}

void ogl_buffer::upload_written()
{
    if (!backend_OGL.owns_context()) {
        if (backend_OGL.has_context())
            backend_OGL.delayed_upload(this, cbackend_OGL::upload_buffer, 0, 0, nullptr);
        return;
    }
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    // A writer on another thread holds the copy: its outermost unlock asks
    // for the upload again, so the owner thread does not wait for it.
    if (!m_copy_lock.trylock())
        return;
    if (m_copy && m_written_begin < m_written_end)
        upload_bytes(m_copy + m_written_begin, m_written_begin, m_written_end - m_written_begin);
    m_written_begin = ~0u;
    m_written_end = 0;
    m_copy_lock.unlock();
}

// On the owner thread, under backend_lock.
void ogl_buffer::upload_bytes(const void* source, u32 offset, u32 bytes)
{
    if (!m_name)
        make_gl_object();
    backend_OGL.raise_dirty(cbackend_OGL::dirty_geometry);
    glBindBuffer(m_target, m_name);
    make_storage(offset + bytes);
    void* mapped = glMapBufferRange(m_target, offset, bytes,
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (mapped) {
        std::memcpy(mapped, source, bytes);
        glUnmapBuffer(m_target);
    }
}

} // namespace urender
