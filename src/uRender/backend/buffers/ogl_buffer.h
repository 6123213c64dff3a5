#pragma once
// The buffers room (uRender/backend/buffers): the device's memory for
// geometry and constants. It holds the GPU buffers with their main-memory
// copies (this header), the dynamic vertex stream that the recorder's
// vertex data reaches (vertex_stream.h), the shader constant blocks
// (cbuffer_manager.h) and the per-frame scene constants recorded into the
// stream (sceneglobals.h). Models, effects and the front fill buffers on
// any thread; the uploads and the constant blocks are the replay's, on the
// thread that owns the context.
//
// urender::ogl_buffer: a GPU vertex, index or pixel-pack buffer with its
// copy in main memory.
//
// The main-memory copy (tag "ogl-buf", 16-byte aligned) is the master:
// writers lock it, write, and name the bytes they wrote when they unlock;
// the outermost unlock uploads the bytes written since the last upload (one
// span from the lowest to the highest written byte), never the whole copy.
// An upload asked for on a thread that does not own the context is
// deferred to the next replay (cbackend_OGL::delayed_upload). A buffer made
// where no context is current gets its OpenGL object at its first upload on
// the owner thread, which then sends everything written so far.
//
// The size is a capacity. A buffer with a copy gets its OpenGL storage at
// its first upload, as large as the bytes written so far reach (rounded up
// to a step), and grows it, a half more at least, when a later upload
// reaches past it; the grown storage takes again the copy's bytes the old
// one held. Drivers zero storage when it is made, so the shared mesh
// buffers' capacity costs memory only as far as levels and models fill it.
// A buffer without a copy, or one given its bytes by s_upload on the owner
// thread, has storage of its whole size (its bytes exist nowhere else to
// send them again); a buffer is filled one way, through its copy or by
// s_upload's bytes (which go through the copy on any other thread).
//
// The last reference frees the copy and deletes the OpenGL buffer (on the
// owner thread, else at the next replay).
//
// Threads: any thread may lock, unlock and upload. The copy and the written
// span belong to the holder of "ogl_buffer::copy", which lock takes and the
// outermost unlock gives back (writers on two threads take turns). The
// upload reads the copy on the owner thread under backend_lock and only
// tries the copy's lock: while a writer holds it, the upload is left to
// that writer's outermost unlock, so the owner thread never waits for a
// writer (which may itself wait for backend_lock). Nobody locks a copy
// while holding backend_lock.

#include <atomic>

#include "core/threading/mutex.h"
#include "uRender/backend/device/ogl_resource.h"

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
    // Bytes of OpenGL storage made so far (0 before the first upload).
    u32 storage_size() const { return m_storage; }
    u8* copy() const { return m_copy; }
    u32 lock_count() const { return m_locks.load(std::memory_order_relaxed); }

    // Takes the copy (waiting for a writer on another thread) and returns it.
    void* lock();
    // Notes that `size` bytes from `offset` were written (0: none) and
    // gives one lock back; the outermost unlock uploads what was written.
    void unlock(u32 offset, u32 size);

    // Uploads to OpenGL `size` bytes of `data` to the buffer's start; with
    // no data, what the copy's writers wrote since the last upload (offset
    // and size are then unused). On a thread that does not own the context
    // the data is written to the copy and its upload deferred (a buffer
    // without a copy cannot keep it: nothing is sent).
    void s_upload(const void* data, u32 offset, u32 size);

private:
    ogl_buffer(u32 target, u32 size, u8* copy) : m_target(target), m_size(size), m_copy(copy) {}
    void make_gl_object();
    void upload_written();
    void upload_bytes(const void* source, u32 offset, u32 bytes);
    void make_storage(u32 reach);

    u32 m_name = 0;
    threading::mutex m_copy_lock{"ogl_buffer::copy"};
    std::atomic<u32> m_locks{0};
    // The written span [m_written_begin, m_written_end) not yet uploaded;
    // empty when begin >= end. Under m_copy_lock.
    u32 m_written_begin = ~0u;
    u32 m_written_end = 0;
    u32 m_target;
    u32 m_size;
    // Owner thread, under backend_lock.
    u32 m_storage = 0;
    u8* m_copy;
};

} // namespace urender
