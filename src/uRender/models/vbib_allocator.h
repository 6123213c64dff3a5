#pragma once
// vbib_allocator: the vertex and index buffers of soft bodies (model_soft),
// kept in power-of-two size classes and recycled rather than freed.
//
// A request of `bytes` bytes belongs to class c, the smallest with 2^(c+1)
// not below `bytes`; every buffer of class c holds 2^(c+1) bytes. A request
// takes the first free buffer of its class that is not the buffer given
// back last of its kind (so a buffer just given back is not rewritten at
// once); when there is none the class is queued and the caller gets no
// buffer this time. Queued buffers are made once per frame by
// create_pending on the main thread, so a soft body asks again a frame
// later.
//
// cleanup (level unload) drops every pool; buffers handed out before keep
// living with their models, and their grants, from an older generation,
// are ignored when they come back.
//
// Threads: every operation takes the allocator's spin lock; buffers are
// made outside it. Callers holding a model's lock take this one after it.

#include "core/containers/u_vector.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/backend/buffers/ogl_buffer.h"

namespace urender {

// Where a buffer lives in the allocator.
struct vbib_slot {
    static constexpr u16 none = 0xFFFF;
    u16 size_class = none;
    u16 slot = none;
    u32 generation = 0;
};

class vbib_allocator {
public:
    enum buffer_kind : u32 { vertices = 0, indices = 1 };
    static constexpr u32 max_class = 30;

    static u16 size_class_of(u32 bytes);

    vbib_allocator() = default;
    ~vbib_allocator();
    vbib_allocator(const vbib_allocator&) = delete;
    vbib_allocator& operator=(const vbib_allocator&) = delete;

    // A free buffer of at least `bytes` bytes and its slot; null (the
    // class queued) when none can be handed out now.
    buffer_ref alloc(buffer_kind kind, u32 bytes, vbib_slot& where);
    // Gives a buffer back and clears the caller's reference and slot.
    void free(buffer_kind kind, buffer_ref& buffer, vbib_slot& where);
    // Makes the queued buffers (main thread, once per frame).
    void create_pending();
    // Drops every pool, the last given-back buffers and the queue.
    void cleanup();

    // Inspection for tests.
    u32 pool_size(buffer_kind kind, u16 size_class);
    u32 pending_count(buffer_kind kind);

private:
    struct vbib_item {
        buffer_ref buffer;
        u16 size_class = 0;
        u16 slot = 0;
        u32 free = 1;
    };
    using resources_pool = u_vector16<vbib_item>;
    struct kind_state {
        u_vector16<resources_pool> pools;
        buffer_ref last_freed;
        u_vector16<u16> pending;
    };

    buffer_ref _try_alloc_resource(kind_state& state, u16 size_class, vbib_slot& where);
    void _attach_item(kind_state& state, u16 size_class, const buffer_ref& buffer);

    threading::spin_lock m_lock;
    kind_state m_kinds[2];
    u32 m_generation = 1;
};

} // namespace urender
