#include "uRender/gather/gather_context.h"

#include <algorithm>
#include <cstring>

#include "core/threading/taskpool.h"
#include "core/threading/thread.h"
#include "uRender/backend/backend_replay.h"
#include "uRender/front/crender.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"

u16 primary_counters[4] = {};

namespace {

// A hook is run as a job at most this often before the context is done.
constexpr u32 hook_job_tries = 4;

// The capacity a list is pre-sized to for the count of the previous
// gathering: about 1.22 x (count + 1); counts above the limit pre-size
// nothing.
constexpr u32 presize_limit = 53686;
u32 presize_capacity(u32 count) { return (count * 1250 + 1250) >> 10; }

void presize(r_item_list& list, u32 count)
{
    const u32 wanted = presize_capacity(count);
    if (count <= presize_limit && list.capacity() < wanted)
        (void)list.reserve(wanted);
}

u32 weight_bits(const r_item_std& item)
{
    u32 bits = 0;
    std::memcpy(&bits, &item.weight, sizeof bits);
    return bits;
}

} // namespace

// ---- construction ----------------------------------------------------------------

gather_context::gather_context(u16& hint, u32 kind, const r_sector* sector, const frustum* view,
                               const _matrix& view_projection, const _vector& position, u32 flags, u32 entity_mask,
                               completion_hook hook)
    : m_hint(&hint)
{
    _initialize(kind, sector, view, view_projection, position, flags, entity_mask, hook);
}

// A context with nothing to gather is done at once, so fetch and the
// destructor never wait for a job that was not queued.
void gather_context::_initialize(u32 kind, const r_sector* sector, const frustum* view, const _matrix& view_projection,
                                 const _vector& position, u32 flags, u32 entity_mask, completion_hook hook)
{
    m_kind = kind;
    m_flags = flags;
    m_entity_mask = entity_mask;
    if (!(flags & (flag_sectors | flag_entities))) {
        m_done.store(1, std::memory_order_release);
        return;
    }
    if (view && view != &m_frustum)
        m_frustum = *view;
    m_sector = sector;
    m_view_projection = view_projection;
    m_view_position = position;
    m_camera_position = rimpl.frame_camera().position;
    m_lod_factor = kind == kind_main ? 1.0f : 1.0f / 3.0f;
    m_hook = hook;
    m_retries = 0;
    m_done.store(0, std::memory_order_relaxed);
    if (!(flags & flag_primary))
        engine.pool().add(threading::taskpool::job::bind<&gather_context::gather>(this),
                          kind == kind_reflect ? threading::taskpool::at_head : 0);
}

gather_context::~gather_context() { fetch(); }

// ---- the gathering ---------------------------------------------------------------

void gather_context::gather()
{
    gather_prologue();
    remember_counts();
    clean_lists();
    if (run_hook())
        m_done.store(1, std::memory_order_release);
}

void gather_context::gather_primary()
{
    backend_lock.unlock();
    gather();
    backend_lock.lock();
}

void gather_context::gather_prologue()
{
    if (m_flags & flag_primary) {
        r_item_list* lists[] = {&items_normal, &items_decal, &items_forward, &items_distort};
        for (u32 i = 0; i < 4; ++i)
            presize(*lists[i], primary_counters[i]);
    } else {
        presize(items_normal, *m_hint);
    }
}

void gather_context::remember_counts()
{
    if (m_flags & flag_primary) {
        const r_item_list* lists[] = {&items_normal, &items_decal, &items_forward, &items_distort};
        for (u32 i = 0; i < 4; ++i)
            primary_counters[i] = u16(lists[i]->size());
    } else {
        *m_hint = u16(items_normal.size());
    }
}

void gather_context::clean_lists()
{
    for (r_item_list* list : {&items_normal, &items_decal, &items_forward, &items_distort})
        iclean(*list);
}

bool gather_context::run_hook()
{
    if (!m_hook || m_hook(*this))
        return true;
    if (++m_retries >= hook_job_tries)
        return true;
    engine.pool().add(threading::taskpool::job::bind<&gather_context::post>(this), threading::taskpool::urgent);
    return false;
}

void gather_context::post()
{
    if (run_hook())
        m_done.store(1, std::memory_order_release);
}

void gather_context::fetch()
{
    threading::taskpool& pool = engine.pool();
    while (!done()) {
        if (!pool.execute_nrm() && !pool.execute_sep())
            threading::yield(0);
    }
}

void gather_context::finalize()
{
    if (m_retries < hook_job_tries || !m_hook)
        return;
    m_retries = 0;
    (void)m_hook(*this);
}

// ---- adding ----------------------------------------------------------------------

// Without planes to test the model is taken as it is.
void gather_context::add(insert_context& context, urender::model* model, u32 plane_mask)
{
    if (!model || !plane_mask || !context.test_frustum)
        return;
    if (!in_frustum(context, *model, plane_mask))
        ++context.culled;
}

// With a transform the sphere's centre is placed by the part's axes and
// origin (its radius unscaled); without one the sphere and box, which also
// narrows the mask for the model's children.
bool gather_context::in_frustum(const insert_context& context, const urender::model& model, u32& plane_mask)
{
    const _sphere& sphere = model.bounding_sphere;
    if (!context.xform)
        return context.test_frustum->test_overlap_sphere_aabb(model.bounding_box, sphere, plane_mask) !=
               overlap_outside;
    const _vec3<float>& c = sphere.c;
    const _vector& x = context.axis_x;
    const _vector& y = context.axis_y;
    const _vector& z = context.axis_z;
    const _sphere placed = {{context.origin.x + c.x * x.x + c.y * y.x + c.z * z.x,
                             context.origin.y + c.x * x.y + c.y * y.y + c.z * z.y,
                             context.origin.z + c.x * x.z + c.y * y.z + c.z * z.z},
                            sphere.r};
    return context.test_frustum->overlap_sphere(placed);
}

bool gather_context::append(r_item_list& list, const r_item_std& item)
{
    threading::spin_lock& lock = lock_of(list);
    lock.lock();
    const bool appended = list.push_back(item);
    lock.unlock();
    return appended;
}

threading::spin_lock& gather_context::lock_of(const r_item_list& list)
{
    if (&list == &items_decal)
        return m_locks[1];
    if (&list == &items_forward)
        return m_locks[2];
    if (&list == &items_distort)
        return m_locks[3];
    return m_locks[0];
}

// ---- cleaning --------------------------------------------------------------------

// A Shell sort (gaps 1, 4, 13, 40, ...): in place, no allocation.
r_item_std* icleanrange(r_item_std* first, r_item_std* last)
{
    const size_t count = size_t(last - first);
    size_t gap = 1;
    while (gap < count / 3)
        gap = gap * 3 + 1;
    for (; gap > 0; gap /= 3) {
        for (size_t i = gap; i < count; ++i) {
            const r_item_std moving = first[i];
            const u32 bits = weight_bits(moving);
            size_t j = i;
            for (; j >= gap && weight_bits(first[j - gap]) < bits; j -= gap)
                first[j] = first[j - gap];
            first[j] = moving;
        }
    }
    return std::unique(first, last, [](const r_item_std& a, const r_item_std& b) { return a.model == b.model; });
}

void iclean(r_item_list& list)
{
    r_item_std* end = icleanrange(list.begin(), list.end());
    list.truncate(u32(end - list.begin()));
}
