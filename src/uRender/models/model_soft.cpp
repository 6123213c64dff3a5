/*
 * Keeps cloth geometry in CPU copies under a spin lock and moves it into GPU buffers at draw time.
 * Data runs from update_data through m_cpu_vertices, m_cpu_indices and m_pending_box, flagged by
 * m_dirty, to _update_data, which fills the buffers and sets m_counts and the bounds. A draw shows
 * something only after init_data and update_data, called in either order. The buffers come from
 * one shared allocator that exists between init_vbibs and deinit_vbibs; outside that span its
 * users here skip it.
 */
#include "uRender/models/model_soft.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/log/log.h"
#include "core/math/constants.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

namespace {

using model_lock = threading::scoped_lock<threading::spin_lock>;

constexpr u32 soft_triangle_list = 4;
constexpr u32 soft_vertex_bytes = sizeof(vformat::v_soft_vertex);
// Inverted, minimum above maximum, so it stands for "no box waiting" and cannot be taken for
// delivered bounds.
const _aabb3 empty_box = {{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}};

std::unique_ptr<vbib_allocator>& soft_allocator()
{
    static std::unique_ptr<vbib_allocator> held;
    return held;
}

// The kind's pool lives as long as the process: models still dying when
// static objects end go back to it safely.
segregated_storage<model_soft, 16, threading::mutex>& model_soft_pool()
{
    static auto* storage = new segregated_storage<model_soft, 16, threading::mutex>("segregated_storage");
    return *storage;
}

} // namespace

// ---- the allocator ----

void model_soft::init_vbibs() { soft_allocator() = std::make_unique<vbib_allocator>(); }

void model_soft::update_vbibs()
{
    if (vbib_allocator* held = allocator())
        held->create_pending();
}

void model_soft::cleanup_vbibs()
{
    if (vbib_allocator* held = allocator())
        held->cleanup();
}

void model_soft::deinit_vbibs() { soft_allocator().reset(); }

vbib_allocator* model_soft::allocator() { return soft_allocator().get(); }

// ---- life ----

model_soft::model_soft() { m_pending_box = empty_box; }

model_soft::model_soft(const model_soft& source) : model_base(source) { m_pending_box = empty_box; }

// Buffers still held go back to the allocator (else their items would stay
// taken until the level is unloaded).
model_soft::~model_soft()
{
    model_lock hold(m_lock);
    _release_buffers();
}

model_soft* model_soft::mem_allocate(const model_soft* source)
{
    void* slot = model_soft_pool().allocate();
    if (!slot)
        return nullptr;
    return source ? new (slot) model_soft(*source) : new (slot) model_soft();
}

void model_soft::mem_deallocate()
{
    // The object was built with placement new in a pool slot, so its destructor has to run by
    // hand, and before the slot goes back; nothing may touch the object afterwards.
    this->~model_soft();
    model_soft_pool().deallocate(this);
}

bool model_soft::load(const str_shared& name, const reader_ptr& reader, load_params& params)
{
    // The specialisation has to be in force while the base class loads, and is reset on success
    // and failure alike so that it does not carry over to the next model.
    uber_specialize("softbody");
    const bool loaded = model_base::load(name, reader, params);
    uber_specialize(nullptr);
    return loaded;
}

// ---- soft_data ----

bool model_soft::has_data() const
{
    model_lock hold(m_lock);
    return m_ib && m_vb;
}

bool model_soft::filled()
{
    model_lock hold(m_lock);
    // Tests the uploaded counts, so freshly delivered data does not count as filled until a draw
    // has moved it into the buffers.
    return (m_counts & 0xFFFF) && (m_counts >> 16);
}

u32 model_soft::index_count()
{
    model_lock hold(m_lock);
    return m_counts & 0xFFFF;
}

u32 model_soft::vertex_count()
{
    model_lock hold(m_lock);
    return m_counts >> 16;
}

void model_soft::init_data(u32 index_count, u32 vertex_count, int)
{
    vbib_allocator* held = allocator();
    if (!held)
        return;
    model_lock hold(m_lock);
    // A buffer already held is kept whatever size is asked for now; a repeated call only requests
    // the missing one. To change size, call release_data first.
    if (!m_ib)
        m_ib = held->alloc(vbib_allocator::indices, index_count * 2, m_ib_slot);
    if (!m_vb)
        m_vb = held->alloc(vbib_allocator::vertices, vertex_count * soft_vertex_bytes, m_vb_slot);
}

bool model_soft::update_data(const vformat::v_soft_vertex* vertices, u32 vertex_count, const u16* indices,
                             u32 index_count, const _aabb3& box)
{
    model_lock hold(m_lock);
    const bool too_many = vertex_count > max_count || index_count > max_count;
    // Only buffers already held limit the size here; without them anything up to max_count is
    // accepted and measured again at upload.
    const bool too_large = (m_vb && u64(vertex_count) * soft_vertex_bytes > m_vb->size()) ||
                           (m_ib && u64(index_count) * 2 > m_ib->size());
    if (too_many || too_large || (vertex_count && !vertices) || (index_count && !indices)) {
        rlog("! soft model '%s': %u vertices and %u indices do not fit its buffers; the previous data stays",
             m_name.c_str(), vertex_count, index_count);
        return false;
    }
    // Each copy grows to exactly the delivered count when it is too small.
    if (!m_cpu_vertices.assign(vertices, vertices + vertex_count) ||
        !m_cpu_indices.assign(indices, indices + index_count)) {
        // Both copies are emptied together so that indices never pair with vertices of another
        // delivery. The buffers and m_counts stay as they were, so the last uploaded geometry is
        // still drawn.
        m_cpu_vertices.clear();
        m_cpu_indices.clear();
        m_dirty = 0;
        return false;
    }
    m_pending_box = box;
    m_dirty = 1;
    return true;
}

u32 model_soft::readback_vertices(vformat::v_soft_vertex* out, u32 count)
{
    model_lock hold(m_lock);
    const u32 copied = count < m_cpu_vertices.size() ? count : m_cpu_vertices.size();
    if (copied)
        std::memcpy(out, m_cpu_vertices.begin(), size_t(copied) * soft_vertex_bytes);
    return copied;
}

_aabb3 model_soft::cur_aabb()
{
    model_lock hold(m_lock);
    // The box of the last upload; one still waiting in m_pending_box does not show here.
    return bounding_box;
}

void model_soft::release_data()
{
    model_lock hold(m_lock);
    _release_buffers();
}

void model_soft::_release_buffers()
{
    if (vbib_allocator* held = allocator()) {
        held->free(vbib_allocator::indices, m_ib, m_ib_slot);
        held->free(vbib_allocator::vertices, m_vb, m_vb_slot);
    }
    m_ib = nullptr;
    m_vb = nullptr;
    // Zero counts keep draw from using new buffers before an upload has filled them.
    m_counts = 0;
}

// ---- drawing ----

void model_soft::set_box(const _aabb3& box)
{
    const _vec3<float> c = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                            (box.min.z + box.max.z) * 0.5f};
    // The sphere reaches from the centre to a corner: a box from (0, 0, 0) to (2, 4, 4) has centre
    // (1, 2, 2) and radius sqrt(1 + 4 + 4) = 3.
    const float dx = box.max.x - c.x, dy = box.max.y - c.y, dz = box.max.z - c.z;
    write_bounds(box, {c, std::sqrt(dx * dx + dy * dy + dz * dz)});
}

// Data that arrived after buffers of a smaller class were granted (or
// before any) waits until it fits.
void model_soft::_update_data(u32 frame)
{
    if (!m_dirty) {
        // A draw without new data also marks the frame, since it may use the buffers. If frame 7
        // draws clean data and a delivery then arrives, a second draw in frame 7 still shows the
        // old geometry and frame 8 uploads the new.
        m_upload_frame = frame;
        return;
    }
    if (m_upload_frame == frame || !m_ib || !m_vb)
        return;
    const u32 vertex_bytes = u32(m_cpu_vertices.size()) * soft_vertex_bytes;
    const u32 index_bytes = u32(m_cpu_indices.size()) * 2;
    if (vertex_bytes > m_vb->size() || index_bytes > m_ib->size())
        return;
    set_box(m_pending_box);
    // 300 indices and 100 vertices pack to 0x0064012C; max_count keeps either count from spilling
    // into the other half.
    m_counts = u32(m_cpu_indices.size()) | (u32(m_cpu_vertices.size()) << 16);
    cbackend_base* device = backend_mt.device();
    if (device && index_bytes)
        device->iib_update(m_cpu_indices.begin(), m_ib.get(), index_bytes);
    if (device && vertex_bytes)
        device->ivb_update(m_cpu_vertices.begin(), m_vb.get(), vertex_bytes);
    m_upload_frame = frame;
    m_pending_box = empty_box;
    m_dirty = 0;
}

void model_soft::draw() { draw(engine.frame()); }

void model_soft::draw(u32 frame)
{
    model_lock hold(m_lock);
    _update_data(frame);
    const u32 indices = m_counts & 0xFFFF, vertices = m_counts >> 16;
    if (!m_ib || !m_vb || !indices || !vertices)
        return;
    backend_mt.set_w(m4f_identity);
    backend_mt.culling(false);
    // The lock is still held here, so release_data on another thread cannot drop the buffers
    // between the check above and these calls.
    backend_mt.st_geometry(vertex_format, m_vb.get(), m_ib.get());
    backend_mt.dp_indexed(soft_triangle_list, 0, vertices, 0, indices / 3);
    backend_mt.culling(true);
}

} // namespace urender
