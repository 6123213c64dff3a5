#pragma once
// urender::ogl_buffer: a GPU vertex, index or pixel-pack buffer with its
// copy in main memory.
//
// The main-memory copy (tag "ogl-buf", 16-byte aligned) is the master: locks
// hand it out and uploads copy it whole to OpenGL. An upload asked for on a
// thread that does not own the context is deferred to the next replay
// (cbackend_OGL::delayed_upload). A buffer made where no context is current
// gets its OpenGL object at its first upload on the owner thread.
//
// The last reference frees the copy and deletes the OpenGL buffer (on the
// owner thread, else at the next replay).
//
// Threads: any thread may lock, unlock and upload; uploads on the owner
// thread hold backend_lock.

#include <atomic>

#include "uRender/backend/ogl_resource.h"

namespace urender {

class ogl_buffer;
using buffer_ref = gtl::intrusive_ptr<ogl_buffer>;

class ogl_buffer final : public ogl_resource {
public:
    // A buffer of `size` bytes for `target`, with a zeroed main-memory copy
    // when with_copy is set. The OpenGL object is made here when the calling
    // thread owns the device's context (under backend_lock), else at the
    // first upload. Null when memory is short.
    static buffer_ref create(u32 target, u32 size, bool with_copy);

    ~ogl_buffer() override;

    u32 name() const { return m_name; }
    u32 target() const { return m_target; }
    u32 size() const { return m_size; }
    u8* copy() const { return m_copy; }
    u32 lock_count() const { return m_locks.load(std::memory_order_relaxed); }

    // Adds a lock and returns the copy.
    void* lock();
    // Removes a lock; the outermost unlock uploads the whole copy.
    void unlock();

    // Uploads to OpenGL: `size` bytes of `data` to the buffer's start, or,
    // when data is null, the copy's first `size` bytes (the whole copy when
    // size is 0; the offset does not narrow it). Deferred on a thread that
    // does not own the context, which sends the whole copy.
    void s_upload(const void* data, u32 offset, u32 size);

private:
    ogl_buffer(u32 target, u32 size, u8* copy) : m_target(target), m_size(size), m_copy(copy) {}
    void make_gl_object();

    u32 m_name = 0;
    std::atomic<u32> m_locks{0};
    u32 m_target;
    u32 m_size;
    u8* m_copy;
};

} // namespace urender
