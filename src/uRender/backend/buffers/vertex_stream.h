#pragma once
// The dynamic vertex stream: one 1 MB OpenGL buffer that the recorder's
// vb_lock data reaches every frame (text, particles, sprites, instance
// data). Small reservations arrive through update (one mapped copy per
// commit of the recorder's staging block); large ones are written straight
// into the mapped store between lock and unlock. on_frame orphans the store
// so that draws still in flight keep the old memory.
//
// Threads: update, and lock until unlock, hold the stream's spin lock; the
// recorder calls them on the rendering thread.

#include "core/threading/mutex.h"
#include "uRender/backend/device/backend_base.h"

namespace urender {

class _vertex_stream {
public:
    virtual ogl_buffer* buffer() = 0;
    virtual void on_frame() = 0;
    virtual void update(const void* source, u32 offset, u32 length) = 0;
    virtual void* lock(u32 offset, u32 length) = 0;
    virtual void unlock() = 0;
    virtual ~_vertex_stream() = default;
};

class _vertex_stream_OGL final : public _vertex_stream {
public:
    static constexpr u32 capacity = 0x100000;

    // Makes the OpenGL buffer; the caller owns the context.
    _vertex_stream_OGL();

    ogl_buffer* buffer() override { return m_buffer.get(); }
    void on_frame() override;
    void update(const void* source, u32 offset, u32 length) override;
    void* lock(u32 offset, u32 length) override;
    void unlock() override;

    u32 used() const { return m_used; }

private:
    void* map(u32 offset, u32 length);

    threading::spin_lock m_lock;
    buffer_ref m_buffer;
    u32 m_capacity = capacity;
    u32 m_used = 0;
    // Written since the store was last re-specified: a store nothing was
    // written to has no draw reading it, so on_frame keeps it (re-specifying
    // makes a software driver clear a whole megabyte every frame).
    bool m_written = true;
};

} // namespace urender
