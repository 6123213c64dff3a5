#pragma once
// entity_processor: the dynamic objects of one view, as the spatial
// database hands them over, spread over chunk jobs of the task pool.
//
// The gathering job fills one processor on its stack and runs the
// database's frustum query with it: every batch (at most 128 entities) is
// stored in a 4,096-entry buffer, and for every 128 stored a chunk job is
// queued on the priority ring that processes up to 256 of them. The buffer
// is a ring: an entry taken by a thread frees its slot for the query to
// fill again, so a view of more than 4,096 entities still spreads over the
// jobs; entities that find no free slot (the jobs 4,096 behind) are
// processed at once on the query's thread. After the query the gathering
// thread helps with the priority ring until no chunk job is pending and
// then processes what is left. Jobs and that last loop share one atomic
// index, taken 64 entries at a time, so every stored entity is processed
// exactly once.
//
// Three instances: <lights, primary> = <true, true> for the main view with
// lights (a light entity goes to the light server), <false, true> for the
// main view without, <false, false> for shadow maps, cascades and
// reflections (measured from the camera, no distance limit, no occlusion
// cache, flag 0x20 keeps an entity out of every view but reflections).
//
// Threads: call and the last loop on the gathering thread; call_single on
// any pool thread at once (the context's appends lock their lists).

#include <atomic>

#include "core/math/vector.h"
#include "core/types.h"
#include "uRender/gather/gather_context.h"

namespace uspatial {
class entity;
} // namespace uspatial

template <bool lights, bool primary>
class entity_processor {
public:
    static constexpr u32 buffer_size = 4096;
    static constexpr u32 batch = 128;
    static constexpr u32 chunk = 256;
    // Entries a thread takes at once: one step of the shared index.
    static constexpr u32 take_block = 64;

    // `weight_position` is what sizes are measured from; `distance_limit`
    // bounds how far an entity's sphere may start (primary views).
    entity_processor(gather_context& context, const _vector& view_position, u32 mask,
                     const _vector& weight_position, float distance_limit, float min_weight);
    entity_processor(const entity_processor&) = delete;
    entity_processor& operator=(const entity_processor&) = delete;

    // The query's batch callback (the query's thread).
    void call(uspatial::entity** entities, unsigned count);
    // One entity, whole: culling, the special kinds, the items.
    void call_single(uspatial::entity* entity);
    // The view entity: call_single without the mask test.
    void call_view(uspatial::entity* entity);
    // A chunk job.
    void process_chunk();
    // After the query: helps the priority ring until the jobs are done, then
    // processes the rest.
    void finish();

    u32 stored() const { return u32(m_count.load(std::memory_order_acquire)); }

private:
    // Takes up to `most` stored entities nobody took yet into `out`;
    // answers how many.
    u32 take(uspatial::entity** out, u32 most);
    void process_all(uspatial::entity* const* entities, u32 count);
    // call_single and call_view with the items going through `stage`.
    void process(uspatial::entity* entity, gather_context::item_stage& stage);
    void view(uspatial::entity* entity, gather_context::item_stage& stage);
    bool culled(uspatial::entity& entity);
    void insert(uspatial::entity& entity, gather_context::item_stage& stage);

    gather_context* m_context;
    _vector m_view_position;
    u32 m_frame;
    u32 m_mask;
    _vec3<float> m_weight_position;
    float m_distance_limit;
    float m_min_weight;
    // Entry i in slot i mod 4,096; null once taken.
    std::atomic<uspatial::entity*> m_buffer[buffer_size] = {};
    std::atomic<s32> m_count{0};
    // Taken by every thread of the gathering: on a line of its own, apart
    // from the count the query writes.
    alignas(64) std::atomic<s32> m_next{-1};
    s32 m_handed = 0;
    std::atomic<s32> m_pending{0};
};
