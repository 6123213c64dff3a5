// The dynamic objects of a view: the spatial database's frustum query feeds
// an entity_processor, whose chunk jobs cull each entity once more and add
// its renderable to the view.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/threading/taskpool.h"
#include "core/threading/thread.h"
#include "spatial/spatial_db.h"
#include "uRender/effects/r_water.h"
#include "uRender/front/crender.h"
#include "uRender/front/renderable.h"
#include "uRender/gather/entity_processor.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/rlight.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Entities are culled by size a little more loosely than model parts (an
// entity holds several).
constexpr float entity_weight_slack = 1.4142f;
// Frames a visible entity goes untested: 3 plus 0 to 11.
constexpr u32 entity_retest_base = 3;
constexpr u32 entity_retest_spread = 12;

_vec3<float> xyz(const _vector& v) { return {v.x, v.y, v.z}; }

float squared_distance(const _vec3<float>& a, const _vec3<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The records call_single reads of an entity lie scattered over the heap:
// the entity, its renderable, the render state, the first part's model.
// Stepping through a list, each is asked for some entities ahead, once the
// record it is reached through has had the time to arrive.
constexpr unsigned ahead_entity = 16, ahead_renderable = 12, ahead_state = 8, ahead_model = 4;

void prefetch_lines(const void* at, unsigned lines)
{
    for (unsigned i = 0; i < lines; ++i)
        __builtin_prefetch(static_cast<const char*>(at) + 64 * i);
}

void look_ahead(uspatial::entity* const* entities, unsigned count, unsigned i)
{
    if (i + ahead_entity < count)
        prefetch_lines(entities[i + ahead_entity], 2);
    if (i + ahead_renderable < count)
        if (const renderable* object = entities[i + ahead_renderable]->dcast_renderable())
            prefetch_lines(object, 1);
    if (i + ahead_state < count)
        if (const renderable* object = entities[i + ahead_state]->dcast_renderable())
            if (const renderable::renderstate* state = object->render_state()) {
                prefetch_lines(&state->current[0], 1);
                prefetch_lines(&state->models[0], 1);
            }
    if (i + ahead_model < count)
        if (const renderable* object = entities[i + ahead_model]->dcast_renderable())
            if (const renderable::renderstate* state = object->render_state())
                if (const urender::model* model = state->models[0].get())
                    prefetch_lines(model, 3);
}

} // namespace

template <bool lights, bool primary>
entity_processor<lights, primary>::entity_processor(gather_context& context, const _vector& view_position, u32 mask,
                                                    const _vector& weight_position, float distance_limit,
                                                    float min_weight)
    : m_context(&context),
      m_view_position{view_position.x, view_position.y, view_position.z, 0},
      m_frame(engine.frame()),
      m_mask(mask),
      m_weight_position(xyz(weight_position)),
      m_distance_limit(distance_limit),
      m_min_weight(min_weight)
{
}

// An entity fits when the slot its index falls on is free: never used, or
// emptied by the thread that took the entity it held. What does not fit is
// processed here, after the jobs for what did were queued.
template <bool lights, bool primary>
void entity_processor<lights, primary>::call(uspatial::entity** entities, unsigned count)
{
    s32 stored = m_count.load(std::memory_order_relaxed);
    // The slots the batch will fill were last emptied by other threads:
    // their lines are asked for together rather than one after the other.
    for (unsigned i = 0; i < count; i += 8)
        __builtin_prefetch(&m_buffer[(u32(stored) + i) % buffer_size], 1);
    unsigned misfits = 0;
    for (unsigned i = 0; i < count; ++i) {
        std::atomic<uspatial::entity*>& slot = m_buffer[u32(stored) % buffer_size];
        if (slot.load(std::memory_order_acquire)) {
            entities[misfits++] = entities[i];
            continue;
        }
        slot.store(entities[i], std::memory_order_relaxed);
        ++stored;
    }
    // Published before any job can be queued for them.
    m_count.store(stored, std::memory_order_release);
    while (m_handed + s32(batch) < stored) {
        m_pending.fetch_add(1, std::memory_order_acq_rel);
        engine.pool().add(threading::taskpool::job::bind<&entity_processor::process_chunk>(this),
                          threading::taskpool::urgent);
        m_handed += batch;
    }
    if (misfits)
        process_all(entities, misfits);
}

template <bool lights, bool primary>
void entity_processor<lights, primary>::process_chunk()
{
    uspatial::entity* taken[take_block];
    u32 done = 0;
    while (done < chunk)
        if (const u32 n = take(taken, std::min(take_block, chunk - done))) {
            process_all(taken, n);
            done += n;
        } else {
            break;
        }
    m_pending.fetch_sub(1, std::memory_order_acq_rel);
}

// A job may run ahead of the query and find every stored entry taken; it
// must not use up the index of an entry not stored yet, which nobody would
// process then: the index moves only up to the count. The slots taken are
// emptied for the query to fill again.
template <bool lights, bool primary>
u32 entity_processor<lights, primary>::take(uspatial::entity** out, u32 most)
{
    s32 taken = m_next.load(std::memory_order_relaxed);
    s32 n = 0;
    do {
        n = std::min(s32(most), m_count.load(std::memory_order_acquire) - (taken + 1));
        if (n <= 0)
            return 0;
    } while (!m_next.compare_exchange_weak(taken, taken + n, std::memory_order_acq_rel, std::memory_order_relaxed));
    for (s32 i = 0; i < n; ++i) {
        std::atomic<uspatial::entity*>& slot = m_buffer[u32(taken + 1 + i) % buffer_size];
        out[i] = slot.load(std::memory_order_relaxed);
        slot.store(nullptr, std::memory_order_release);
    }
    return u32(n);
}

// The items go to the lists before the caller counts its work done.
template <bool lights, bool primary>
void entity_processor<lights, primary>::process_all(uspatial::entity* const* entities, u32 count)
{
    gather_context::item_stage stage(*m_context);
    for (u32 i = 0; i < count && i < ahead_entity; ++i)
        prefetch_lines(entities[i], 2);
    for (u32 i = 0; i < count; ++i) {
        look_ahead(entities, count, i);
        process(entities[i], stage);
    }
}

// The jobs were queued after the entries they cover; the count stays as it
// is from here on.
template <bool lights, bool primary>
void entity_processor<lights, primary>::finish()
{
    threading::taskpool& pool = engine.pool();
    while (m_pending.load(std::memory_order_acquire) != 0)
        if (!pool.execute_rtp())
            threading::yield(0);
    uspatial::entity* taken[take_block];
    while (const u32 n = take(taken, take_block))
        process_all(taken, n);
}

template <bool lights, bool primary>
void entity_processor<lights, primary>::call_single(uspatial::entity* entity)
{
    gather_context::item_stage stage(*m_context);
    process(entity, stage);
}

template <bool lights, bool primary>
void entity_processor<lights, primary>::call_view(uspatial::entity* entity)
{
    gather_context::item_stage stage(*m_context);
    view(entity, stage);
}

template <bool lights, bool primary>
void entity_processor<lights, primary>::process(uspatial::entity* entity, gather_context::item_stage& stage)
{
    if (entity->type_flags.load(std::memory_order_relaxed) & m_mask)
        view(entity, stage);
}

// Frustum, size, distance and (main views) the occlusion cache.
template <bool lights, bool primary>
bool entity_processor<lights, primary>::culled(uspatial::entity& entity)
{
    const uspatial::entity::sphere s = entity.placed();
    if (!m_context->view_frustum().overlap_sphere({s.center, s.radius}))
        return true;
    const float d2 = squared_distance(m_weight_position, s.center);
    if (m_min_weight > s.radius / (d2 + 0.00001f))
        return true;
    if (!primary)
        return false;
    if (std::sqrt(d2) - s.radius > m_distance_limit)
        return true;
    if (m_frame < entity.vis_next_test)
        return false;
    const float r = s.radius;
    const _aabb3 box = {{s.center.x - r, s.center.y - r, s.center.z - r, 0},
                        {s.center.x + r, s.center.y + r, s.center.z + r, 0}};
    if (!m_context->visibility().visible(box, m_context->visibility().view_projection())) {
        entity.vis_next_test = m_frame + 1;
        return true;
    }
    entity.vis_next_test = m_frame + entity_retest_base + render_random() % entity_retest_spread;
    return false;
}

template <bool lights, bool primary>
void entity_processor<lights, primary>::view(uspatial::entity* entity, gather_context::item_stage& stage)
{
    if (culled(*entity))
        return;
    const u16 flags = entity->type_flags.load(std::memory_order_relaxed);
    // A light goes to the light server, which gathers the lights of the
    // frame; it draws no items of its own.
    if (lights && (flags & query_flag::light)) {
        if (urender::light_server* server = urender::light_server::instance())
            server->add_light(static_cast<urender::rlight*>(static_cast<urender::light*>(entity->dcast_light())));
        return;
    }
    renderable* object = entity->dcast_renderable();
    if (!object)
        return;
    // A water surface runs its render job, which hands the water renderer
    // its patch; hidden objects only cast shadows and show in reflections.
    if (primary && (flags & query_flag::render_job)) {
        if (urender::r_water* water = urender::r_water::instance(); water && object->render_job) {
            // The job hands the renderer the surface's sector.
            gather_context::refresh_sector(*entity);
            water->queue_job(*object);
        }
        return;
    }
    if (primary && (flags & query_flag::ghost))
        return;
    if (!primary && (flags & query_flag::no_shadow) && !m_context->inserts_reflections())
        return;
    insert(*entity, stage);
}

// An entity not bound to sectors, or around the viewer, is drawn when the
// view frustum sees it; any other through its own sector's portals.
template <bool lights, bool primary>
void entity_processor<lights, primary>::insert(uspatial::entity& entity, gather_context::item_stage& stage)
{
    renderable* object = entity.dcast_renderable();
    gather_context::insert_context context;
    context.stage = &stage;
    const uspatial::entity::sphere s = entity.placed();
    const bool around_viewer = squared_distance(xyz(m_view_position), s.center) < s.radius * s.radius;
    const u16 flags = entity.type_flags.load(std::memory_order_relaxed);
    // The sphere passed the view frustum in culled() already.
    if ((flags & query_flag::fixed_sector) || around_viewer) {
        context.test_frustum = &m_context->view_frustum();
        if (object->renderable_flags & renderable::flag_direct_parts)
            m_context->add_direct(context, object);
        else
            m_context->add(context, object);
        return;
    }
    gather_context::refresh_sector(entity);
    if (entity.sector != uspatial::entity::no_sector)
        m_context->gather_internal_single(context, entity, object, entity.sector);
}

template class entity_processor<true, true>;
template class entity_processor<false, true>;
template class entity_processor<false, false>;

// ---- the three gatherings ------------------------------------------------------

namespace {

template <bool lights, bool primary>
void run_query(gather_context& context, entity_processor<lights, primary>& processor, u32 mask,
               const _vector& weight_position, float distance_limit, bool view)
{
    using receiver = uspatial::dbase::batch_receiver;
    // Raw batches: the walk only collects, and the entity tests run in
    // call_single, spread over the chunk jobs.
    constexpr u32 raw = 0;
    const _vec3<float> point = xyz(weight_position);
    if (g_spatial_space)
        g_spatial_space->q_frustum(receiver::bind<&entity_processor<lights, primary>::call>(&processor), raw,
                                   mask & 0xFFFF, &context.view_frustum(), &point,
                                   context.rt_ssa_discard * entity_weight_slack, distance_limit);
    if (view)
        if (uspatial::entity* seen = rimpl.view_spatial())
            processor.call_view(seen);
    processor.finish();
}

} // namespace

void gather_context::gather_main_11(bool view)
{
    const float limit = rimpl.frame_camera().far_distance;
    entity_processor<true, true> processor(*this, m_view_position, m_entity_mask, m_view_position, limit,
                                           rt_ssa_discard * entity_weight_slack);
    run_query(*this, processor, m_entity_mask, m_view_position, limit, view);
}

void gather_context::gather_main_01(bool view)
{
    entity_processor<false, true> processor(*this, m_view_position, m_entity_mask, m_view_position, FLT_MAX,
                                            rt_ssa_discard * entity_weight_slack);
    run_query(*this, processor, m_entity_mask, m_view_position, FLT_MAX, view);
}

void gather_context::gather_main_00(bool view)
{
    entity_processor<false, false> processor(*this, m_view_position, m_entity_mask, m_camera_position, FLT_MAX,
                                             rt_ssa_discard * entity_weight_slack);
    run_query(*this, processor, m_entity_mask, m_camera_position, FLT_MAX, view);
}
