#include "uRender/gather/gather_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/containers/shell_sort.h"
#include "core/threading/taskpool.h"
#include "core/threading/thread.h"
#include "spatial/spatial_entity.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/renderable.h"
#include "uRender/gather/gather_local.h"
#include "uRender/models/model_base.h"
#include "uRender/sectors/sector_server.h"
#include "vEdiroz/engine/cengine.h"

u16 primary_counters[4] = {};

using namespace gather_local;
namespace model_kind = urender::model_kind;

namespace {

// Attachment chains longer than this are taken for a cycle and cut.
constexpr u32 max_attachment_hops = 64;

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

gather_context::gather_context(u16& hint, u32 kind, const r_sector* sector, const _matrix& view_projection,
                               const _vector& position, u32 flags, u32 entity_mask, completion_hook hook)
    : m_hint(&hint)
{
    m_frustum.do_construct_from_matrix44(view_projection, 0x1F);
    m_frustum._finalize();
    _initialize(kind, sector, &m_frustum, view_projection, position, flags, entity_mask, hook);
}

gather_context::gather_context(u16& hint, u32 kind, spatial_entity* entity, const _matrix& view_projection,
                               const _vector& position, u32 flags, u32 entity_mask, completion_hook hook)
    : m_hint(&hint), m_owner_entity(entity)
{
    m_frustum.do_construct_from_matrix44(view_projection, 0x1F);
    m_frustum._finalize();
    _initialize(kind, nullptr, &m_frustum, view_projection, position, flags, entity_mask, hook);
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
    copy_lod_values();
    choose_insert(kind);
    m_hook = hook;
    m_retries = 0;
    take_sectors();
    m_done.store(0, std::memory_order_relaxed);
    if (!(flags & flag_primary))
        engine.pool().add(threading::taskpool::job::bind<&gather_context::gather>(this),
                          kind == kind_reflect ? threading::taskpool::at_head : 0);
}

gather_context::~gather_context() { fetch(); }

void gather_context::copy_lod_values()
{
    rt_ssa_discard = ::rt_ssa_discard;
    rt_ssa_pfade_start = ::rt_ssa_pfade_start;
    rt_ssa_pfade_end = ::rt_ssa_pfade_end;
    rt_ssa_glodswitch_1 = ::rt_ssa_glodswitch_1;
    rt_ssa_glodswitch_2 = ::rt_ssa_glodswitch_2;
    rt_shlod_dist = ::rt_shlod_dist;
}

void gather_context::choose_insert(u32 kind)
{
    switch (kind) {
    case kind_main: m_insert = insert_operation::bind<&gather_context::_insert_normal>(this); break;
    case kind_reflect: m_insert = insert_operation::bind<&gather_context::_insert_reflect>(this); break;
    case kind_smap: m_insert = insert_operation::bind<&gather_context::_insert_smap>(this); break;
    case kind_rsm: m_insert = insert_operation::bind<&gather_context::_insert_rsm>(this); break;
    default: m_insert = {}; break;
    }
}

bool gather_context::inserts_reflections() const { return m_kind == kind_reflect && m_insert; }

void gather_context::take_sectors()
{
    urender::sector_server& server = rimpl.sectors();
    m_sectors = server.sectors();
    m_sector_count = server.count();
    m_portals = server.portals();
    m_portal_count = server.portal_count();
}

// ---- the gathering ---------------------------------------------------------------

void gather_context::gather()
{
    gather_prologue();
    gather_main_cpu();
    remember_counts();
    clean_lists();
    if (run_hook())
        m_done.store(1, std::memory_order_release);
}

// Run by backend_layer::task, which holds the replay lock. The gather's
// chunk jobs make texture sets on the pool's workers under
// global_shading_mutex while this thread waits for them, so both locks are
// let go for the gathering and taken again in the replay lock's order.
void gather_context::gather_primary()
{
    backend_lock.unlock();
    global_shading_mutex.unlock();
    gather();
    global_shading_mutex.lock();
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
    if (m_owner_entity)
        find_owner_sector();
    std::memset(m_visited_portals, 0, sizeof m_visited_portals);
    std::memset(m_visible_sectors, 0, sizeof m_visible_sectors);
    if (m_sector)
        m_sector->traverse(*this, m_frustum);
}

void gather_context::find_owner_sector()
{
    refresh_sector(*m_owner_entity);
    const u16 id = m_owner_entity->sector;
    m_sector = id < m_sector_count ? &m_sectors[id] : nullptr;
}

void gather_context::refresh_sector(uspatial::entity& entity)
{
    if (!take_stale_sector(entity))
        return;
    uspatial::collider scratch;
    const _vector point = entity.spatial_sector_point();
    const r_sector* found = rimpl.sectors().detect(scratch, {point.x, point.y, point.z});
    if (found)
        entity.sector = found->id;
}

const r_portal* gather_context::portal(u16 id) const { return id < m_portal_count ? &m_portals[id] : nullptr; }

void gather_context::record_entry(u16 sector, const frustum& view)
{
    if (m_portal_frustum_count >= max_portal_frustums)
        return;
    const u32 bucket = sector & (bucket_count - 1);
    if (m_bucket_counts[bucket] >= bucket_size)
        return;
    const u16 slot = m_portal_frustum_count++;
    m_portal_frustums[slot] = view;
    m_buckets[bucket][m_bucket_counts[bucket]++] = {u8(sector), u8(slot)};
}

void gather_context::add_fade(u16 portal, u16 value)
{
    if (m_fade_count < max_fades)
        m_fades[m_fade_count++] = {portal, value};
}

void gather_context::gather_main_cpu()
{
    if (m_flags & flag_primary)
        m_visibility.fetch();
    if (m_flags & flag_sectors)
        gather_internal_ss();
    if (!(m_flags & flag_entities) || !(r_flags & r_flags_props))
        return;
    const bool view = (m_flags & flag_view_entity) && rimpl.view_spatial();
    const bool primary = m_entity_mask & mask_primary;
    if (primary && (m_entity_mask & mask_lights))
        gather_main_11(view);
    else if (primary)
        gather_main_01(view);
    else if (!(m_entity_mask & mask_lights))
        gather_main_00(view);
    if (primary)
        rimpl.gather_hud(*this);
}

// The geometry of the sectors the walk reached, each through the portal
// frustums it was seen by (flag 0x20: every sector's through the view
// frustum); a level without sectors is one space, and its static models
// are tested against the view frustum.
void gather_context::gather_internal_ss()
{
    insert_context context;
    if (!m_sector_count) {
        context.test_frustum = &m_frustum;
        const urender::mesh_server& server = rimpl.meshes();
        for (u32 i = 0; i < server.static_model_count(); ++i)
            add_internal(context, server.static_model(i), all_planes(m_frustum));
        return;
    }
    if (m_flags & flag_all_sectors) {
        if (m_flags & flag_entities)
            mark_bucket_sectors();
        context.test_frustum = &m_frustum;
        for (u32 i = 0; i < m_sector_count; ++i)
            add_internal(context, m_sectors[i].model.get(), all_planes(m_frustum));
        return;
    }
    for (u32 bucket = 0; bucket < bucket_count; ++bucket)
        for (u32 i = 0; i < m_bucket_counts[bucket]; ++i) {
            const bucket_entry& entry = m_buckets[bucket][i];
            m_visible_sectors[entry.sector >> 5] |= 1u << (entry.sector & 31);
            if (entry.sector >= m_sector_count)
                continue;
            const frustum& seen = m_portal_frustums[entry.frustum];
            context.test_frustum = &seen;
            add_internal(context, m_sectors[entry.sector].model.get(), all_planes(seen));
        }
}

void gather_context::mark_bucket_sectors()
{
    for (u32 bucket = 0; bucket < bucket_count; ++bucket)
        for (u32 i = 0; i < m_bucket_counts[bucket]; ++i) {
            const u8 sector = m_buckets[bucket][i].sector;
            m_visible_sectors[sector >> 5] |= 1u << (sector & 31);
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
void gather_context::add(insert_context& context, urender::model_base* model, u32 plane_mask)
{
    add_internal(context, model, plane_mask);
}

void gather_context::add_internal(insert_context& context, urender::model_base* model, u32 plane_mask)
{
    if (!model || !model->valid())
        return;
    if (plane_mask && context.test_frustum && !in_frustum(context, *model, plane_mask)) {
        ++context.culled;
        return;
    }
    switch (model->kind()) {
    case model_kind::static_mesh:
    case model_kind::particle_effect:
    case model_kind::skin:
        if (m_insert)
            m_insert(context, model);
        break;
    case model_kind::soft_body:
        if (m_insert && model->valid_mesh())
            m_insert(context, model);
        break;
    case model_kind::hierarchy:
    case model_kind::skeleton:
    case model_kind::skeleton_b:
    case model_kind::hierarchy_b:
    case model_kind::skeleton_c: add_container(context, model, plane_mask); break;
    case model_kind::particle_system: add_playing_system(context, model, plane_mask); break;
    default: break;
    }
}

// A container keeps itself while it is large on screen, else takes its
// first or second level of detail, and adds the chosen model's parts.
void gather_context::add_container(insert_context& context, urender::model_base* model, u32 plane_mask)
{
    urender::model_base* chosen = model;
    if (model->get_lod_count()) {
        const float weight = size_weight(context, *model, m_camera_position) * m_lod_factor;
        if (weight <= rt_ssa_glodswitch_1) {
            urender::model* lod = model->get_lod(weight > rt_ssa_glodswitch_2 ? 0 : 1);
            chosen = lod ? lod->dcast_model_base() : nullptr;
        }
    }
    if (!chosen)
        return;
    for (u32 i = 0; i < chosen->child_count(); ++i)
        add_internal(context, chosen->child(i), plane_mask);
}

void gather_context::add_playing_system(insert_context& context, urender::model_base* model, u32 plane_mask)
{
    threading::spin_lock* lock = model->children_lock();
    if (!lock || !model->playing())
        return;
    lock->lock();
    for (u32 i = 0; i < model->child_count(); ++i)
        add_internal(context, model->child(i), plane_mask);
    lock->unlock();
}

void gather_context::add(insert_context& context, renderable* object)
{
    for (u32 hops = 0; object && hops < max_attachment_hops; ++hops) {
        const renderable::renderstate* state = object->render_state();
        if (!state)
            break;
        context.owner = object;
        for (u32 part = 0; part < state->slots && part < renderable::max_slots; ++part)
            add_part(context, &state->current[part], base_of(state->models[part]));
        object = state->next.expired() ? nullptr : state->next_part;
    }
    context.owner = nullptr;
    context.xform = nullptr;
}

void gather_context::add_direct(insert_context& context, renderable* object)
{
    const renderable::renderstate* state = object ? object->render_state() : nullptr;
    if (!state)
        return;
    context.owner = object;
    context.mode_tag = mode_direct;
    context.test_frustum = &m_frustum;
    for (u32 part = 0; part < state->slots && part < renderable::max_slots; ++part)
        add_part(context, &state->current[part], base_of(state->models[part]));
    context.owner = nullptr;
    context.xform = nullptr;
}

// One part with its transform: the axes normalised, the translation the
// origin.
void gather_context::add_part(insert_context& context, const matrix_43T* xform, urender::model_base* model)
{
    if (!model || !context.test_frustum)
        return;
    place_part(context, xform);
    add_internal(context, model, all_planes(*context.test_frustum));
}

void gather_context::place_part(insert_context& context, const matrix_43T* xform)
{
    context.xform = xform;
    if (!xform)
        return;
    const matrix_43T& m = *xform;
    _vector* axes[3] = {&context.axis_x, &context.axis_y, &context.axis_z};
    for (u32 column = 0; column < 3; ++column) {
        const float x = m.m[0][column], y = m.m[1][column], z = m.m[2][column];
        const float length = std::sqrt(x * x + y * y + z * z);
        const float scale = length > 0 ? 1.0f / length : 0.0f;
        *axes[column] = {x * scale, y * scale, z * scale, 0};
    }
    context.origin = {m.m[0][3], m.m[1][3], m.m[2][3], 1};
}

// Through the portal frustums of the entity's sector that the walk passed:
// once every model was accepted through one, the others are not tried.
void gather_context::gather_internal_single(insert_context& context, const uspatial::entity& entity,
                                            renderable* object, u16 sector)
{
    if (!sector_visible(sector) || !object || !object->render_state())
        return;
    const uspatial::entity::sphere s = entity.placed();
    const u32 bucket = sector & (bucket_count - 1);
    for (u32 i = 0; i < m_bucket_counts[bucket]; ++i) {
        const bucket_entry& entry = m_buckets[bucket][i];
        if (entry.sector != u8(sector))
            continue;
        const frustum& seen = m_portal_frustums[entry.frustum];
        context.test_frustum = &seen;
        if (!seen.overlap_sphere({s.center, s.radius}))
            continue;
        const u32 culled = context.culled;
        add(context, object);
        if (context.culled == culled)
            break;
    }
    context.owner = nullptr;
    context.xform = nullptr;
}

// With a transform the sphere's centre is placed by the part's axes and
// origin (its radius unscaled); without one the sphere and box, which also
// narrows the mask for the model's children.
bool gather_context::in_frustum(const insert_context& context, const urender::model_base& model, u32& plane_mask)
{
    const urender::model_base::bounds now = model.read_bounds();
    if (!context.xform)
        return context.test_frustum->test_overlap_sphere_aabb(now.box, now.sphere, plane_mask) != overlap_outside;
    return context.test_frustum->overlap_sphere({placed_centre(context, now.sphere.c), now.sphere.r});
}

// A list that grows waits for the staged blocks still being copied into
// its storage (item_stage::flush).
bool gather_context::append(r_item_list& list, const r_item_std& item)
{
    threading::spin_lock& lock = lock_of(list);
    std::atomic<u32>& copying = m_copying[&lock - m_locks];
    lock.lock();
    if (list.size() == list.capacity())
        while (copying.load(std::memory_order_acquire) != 0)
            threading::spin_pause();
    const bool appended = list.push_back(item);
    lock.unlock();
    return appended;
}

void gather_context::append(insert_context& context, r_item_list& list, const r_item_std& item)
{
    if (context.stage)
        context.stage->put(list, item);
    else
        (void)append(list, item);
}

void gather_context::item_stage::put(r_item_list& list, const r_item_std& item)
{
    if (m_count == capacity)
        flush();
    m_lists[m_count] = &list;
    m_items[m_count++] = item;
}

// Each list's lock is taken once for all its staged items, only to count
// them in: they are copied after it is released, the threads of a
// gathering writing their blocks side by side. A list that has to grow
// first waits for the copies into its old storage to end (no copy starts
// meanwhile: it would need the lock). A full list skips what does not fit,
// as single appends do.
void gather_context::item_stage::flush()
{
    for (u32 index = 0; index < 4; ++index) {
        r_item_list& list = *m_context.list_at(index);
        u32 staged = 0;
        r_item_std* block[capacity];
        for (u32 i = 0; i < m_count; ++i)
            if (m_lists[i] == &list)
                block[staged++] = &m_items[i];
        if (!staged)
            continue;
        threading::spin_lock& lock = m_context.m_locks[index];
        std::atomic<u32>& copying = m_context.m_copying[index];
        lock.lock();
        r_item_std* room = list.extend_unset(staged);
        if (!room) {
            while (copying.load(std::memory_order_acquire) != 0)
                threading::spin_pause();
            for (u32 i = 0; i < staged; ++i)
                (void)list.push_back(*block[i]);
            lock.unlock();
            continue;
        }
        copying.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        for (u32 i = 0; i < staged; ++i)
            room[i] = *block[i];
        copying.fetch_sub(1, std::memory_order_release);
    }
    m_count = 0;
}

r_item_list* gather_context::list_at(u32 index)
{
    r_item_list* lists[] = {&items_normal, &items_decal, &items_forward, &items_distort};
    return lists[index];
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

// Ranges up to this size (a main view of many props) sort 8-byte keys
// (weight bits, position) on the stack and then move each item once, along
// the cycles of the order; longer ones sort the items themselves.
constexpr size_t key_sort_limit = 16384;
// Below this many keys the Shell sort beats the radix sort's fixed cost.
constexpr size_t radix_sort_least = 512;

// The keys by their weight bits (the high half), largest first: a radix
// sort, least significant digit first, in three passes of 11 bits over the
// inverted bits, through `spare`; the three counts are taken in one read,
// and a digit all keys share leaves its pass out. Answers where the sorted
// keys are.
u64* radix_sort_descending(u64* keys, u64* spare, u32 count)
{
    constexpr u32 digit_bits = 11;
    constexpr u32 digits = 1u << digit_bits;
    constexpr u32 passes = 3;
    u32 offsets[passes][digits] = {};
    for (u32 i = 0; i < count; ++i) {
        const u64 bits = ~keys[i] >> 32;
        for (u32 pass = 0; pass < passes; ++pass)
            ++offsets[pass][(bits >> (pass * digit_bits)) & (digits - 1)];
    }
    for (u32 pass = 0; pass < passes; ++pass) {
        const u32 shift = 32 + pass * digit_bits;
        u32* offset = offsets[pass];
        if (offset[(~keys[0] >> shift) & (digits - 1)] == count)
            continue;
        u32 sum = 0;
        for (u32 d = 0; d < digits; ++d) {
            const u32 n = offset[d];
            offset[d] = sum;
            sum += n;
        }
        for (u32 i = 0; i < count; ++i)
            spare[offset[(~keys[i] >> shift) & (digits - 1)]++] = keys[i];
        std::swap(keys, spare);
    }
    return keys;
}

// Items a cycle of moves asks for ahead of the one it moves: the keys say
// where the cycle goes, the items lie anywhere in the range.
constexpr u32 cycle_ahead = 6;

// In place: nothing is allocated.
r_item_std* sort_by_weight(r_item_std* first, r_item_std* last)
{
    const size_t count = size_t(last - first);
    if (count > key_sort_limit) {
        _shell_sort(first, u32(count),
                    [](const r_item_std& a, const r_item_std& b) { return weight_bits(a) > weight_bits(b); });
        return last;
    }
    u64 buffers[2][key_sort_limit];
    u64* keys = buffers[0];
    for (size_t i = 0; i < count; ++i)
        keys[i] = u64(weight_bits(first[i])) << 32 | i;
    if (count < radix_sort_least)
        _shell_sort(keys, u32(count), [](u64 a, u64 b) { return a > b; });
    else
        keys = radix_sort_descending(keys, buffers[1], u32(count));
    // keys[i] names the item that belongs at i; a placed slot names itself.
    for (size_t i = 0; i < count; ++i) {
        size_t from = size_t(u32(keys[i]));
        if (from == i)
            continue;
        const r_item_std held = first[i];
        size_t at = i;
        size_t ahead = from;
        for (u32 step = 0; step < cycle_ahead; ++step)
            ahead = size_t(u32(keys[ahead]));
        while (from != i) {
            __builtin_prefetch(first + ahead);
            __builtin_prefetch(reinterpret_cast<const char*>(first + ahead) + sizeof(r_item_std) - 1);
            ahead = size_t(u32(keys[ahead]));
            first[at] = first[from];
            keys[at] = at;
            at = from;
            from = size_t(u32(keys[at]));
        }
        first[at] = held;
        keys[at] = at;
    }
    return last;
}

r_item_std* icleanrange(r_item_std* first, r_item_std* last)
{
    sort_by_weight(first, last);
    return std::unique(first, last, [](const r_item_std& a, const r_item_std& b) { return a.model == b.model; });
}

void iclean(r_item_list& list)
{
    r_item_std* end = icleanrange(list.begin(), list.end());
    list.truncate(u32(end - list.begin()));
}
