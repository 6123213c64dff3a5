/*
 * Lends soft-body buffers from pools by size class and takes them back, while new buffers are made
 * at another point of the frame. A request that finds nothing leaves its class in a queue;
 * create_pending takes the queue, makes the buffers and adds them to the pools, where a later
 * request finds them. A pool keeps its reference to a buffer while it is lent and only clears the
 * entry's free flag. The slot and generation handed out with a buffer lead free back to that
 * entry.
 */
#include "uRender/models/vbib_allocator.h"

#include "core/log/log.h"
#include "uRender/backend/stream/backend_layer.h"

namespace urender {

namespace {

constexpr u32 gl_array_buffer = 0x8892;
constexpr u32 gl_element_array_buffer = 0x8893;

using allocator_lock = threading::scoped_lock<threading::spin_lock>;

// A device that makes no buffers (tests, tools) gets main-memory copies
// that take their OpenGL objects at their first upload.
buffer_ref make_soft_buffer(vbib_allocator::buffer_kind kind, u32 bytes)
{
    cbackend_base* device = backend_mt.device();
    buffer_ref made;
    if (device)
        made = kind == vbib_allocator::vertices ? device->ivb_create(bytes) : device->iib_create(bytes);
    if (!made)
        made = ogl_buffer::create(kind == vbib_allocator::vertices ? gl_array_buffer : gl_element_array_buffer, bytes,
                                  true);
    return made;
}

} // namespace

// Counts up until 2^(c+1) covers the request: 3000 bytes give class 11, since 2^11 is 2048 and
// 2^12 is 4096. It stops at max_class even when that is too small, so alloc tests the size again.
u16 vbib_allocator::size_class_of(u32 bytes)
{
    u16 c = 0;
    while (c < max_class && (u64(1) << (c + 1)) < bytes)
        ++c;
    return c;
}

vbib_allocator::~vbib_allocator() { cleanup(); }

buffer_ref vbib_allocator::alloc(buffer_kind kind, u32 bytes, vbib_slot& where)
{
    where = {};
    const u16 c = size_class_of(bytes);
    if ((u64(1) << (c + 1)) < bytes)
        return nullptr;  // past the largest class
    allocator_lock hold(m_lock);
    return _try_alloc_resource(m_kinds[kind], c, where);
}

buffer_ref vbib_allocator::_try_alloc_resource(kind_state& state, u16 size_class, vbib_slot& where)
{
    if (size_class < state.pools.size()) {
        for (vbib_item& item : state.pools[size_class]) {
            if (!item.free || item.buffer == state.last_freed)
                continue;
            item.free = 0;
            where = {item.size_class, item.slot, m_generation};
            return item.buffer;
        }
    } else if (!state.pools.resize(size_class + 1u)) {
        return nullptr;
    }
    // Reached for a class not seen before and for one with no buffer to lend. Each failed request
    // adds its own entry, so two waiting models get two buffers.
    if (!state.pending.push_back(size_class))
        rlog("! soft-body buffers: the queue of new buffers is full");
    return nullptr;
}

void vbib_allocator::free(buffer_kind kind, buffer_ref& buffer, vbib_slot& where)
{
    allocator_lock hold(m_lock);
    kind_state& state = m_kinds[kind];
    // A grant from before the last cleanup names a pool that is gone.
    if (buffer && where.generation == m_generation && where.size_class < state.pools.size() &&
        where.slot < state.pools[where.size_class].size()) {
        vbib_item& item = state.pools[where.size_class][where.slot];
        if (item.buffer == buffer) {
            item.free = 1;
            state.last_freed = buffer;
        }
    }
    buffer = nullptr;
    where = {};
}

void vbib_allocator::create_pending()
{
    for (buffer_kind kind : {indices, vertices}) {
        u_vector16<u16> queued;
        {
            allocator_lock hold(m_lock);
            queued = std::move(m_kinds[kind].pending);
        }
        for (u16 size_class : queued) {
            const buffer_ref made = make_soft_buffer(kind, u32(u64(1) << (size_class + 1)));
            if (!made) {
                rlog("! soft-body buffers: a buffer of %u bytes cannot be made", u32(u64(1) << (size_class + 1)));
                // The entry has already left the queue; the model's next request queues the class
                // again.
                continue;
            }
            // cleanup may have run while the buffer was being made, so _attach_item may have to
            // grow the list of pools again.
            allocator_lock hold(m_lock);
            _attach_item(m_kinds[kind], size_class, made);
        }
    }
}

void vbib_allocator::_attach_item(kind_state& state, u16 size_class, const buffer_ref& buffer)
{
    if (size_class >= state.pools.size() && !state.pools.resize(size_class + 1u))
        return;
    resources_pool& pool = state.pools[size_class];
    vbib_item item;
    item.buffer = buffer;
    item.size_class = size_class;
    // Entries are never removed singly, so the index stays valid as a slot until cleanup.
    item.slot = u16(pool.size());
    if (pool.size() >= vbib_slot::none || !pool.push_back(std::move(item)))
        rlog("! soft-body buffers: the pool of class %u is full", size_class);
}

void vbib_allocator::cleanup()
{
    allocator_lock hold(m_lock);
    for (kind_state& state : m_kinds) {
        state.last_freed = nullptr;
        state.pools.release();
        state.pending.release();
    }
    // Grants made so far now fail the generation test in free, even where a new pool has the same
    // class and slot.
    ++m_generation;
}

u32 vbib_allocator::pool_size(buffer_kind kind, u16 size_class)
{
    allocator_lock hold(m_lock);
    const kind_state& state = m_kinds[kind];
    return size_class < state.pools.size() ? state.pools[size_class].size() : 0;
}

u32 vbib_allocator::pending_count(buffer_kind kind)
{
    allocator_lock hold(m_lock);
    return m_kinds[kind].pending.size();
}

} // namespace urender
