// The locomotion driver's direction tests: whether the NPC can walk
// straight from a place toward a point or a mesh position, over the move
// shape and context (moving) or the pathfind ones, with the route filter.

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "objects/base/base_npc.h"

namespace {

// Bundles what a mesh direction query needs. Graph and shape may be null, and the tests below
// return 0 when either is; the collision context is handed on without a test.
struct direction_query {
    const ground::holder* graph = nullptr;
    nav::iShape* shape = nullptr;
    nav::iCollisionContext* cc = nullptr;
};

// A nonzero `moving` selects the body's move shape with the slow-move context, and zero the
// pathfind pair. Without a body the shape stays null, which makes the callers return 0.
direction_query query_of(const base_brain_unit& brain, const base_npc* body, int moving)
{
    direction_query q;
    q.graph = brain.graph();
    if (body)
        q.shape = moving ? body->move_shape() : body->pathfind_shape();
    q.cc = moving ? brain.slow_move_cc() : brain.pathfind_cc();
    return q;
}

} // namespace

const ground::pos& ai_animation::anchored_node() const
{
    // The trackers are updated before the position is read. The result is a reference, so a caller
    // that needs a fixed node takes a copy, as try_check_direction does.
    brain.update_trackers();
    return brain.ground_position();
}

int ai_animation::check_direction(const _vector& to, ground::pos& end, int moving) const
{
    const ground::pos& from = anchored_node();
    // Invalidating the cell first means that the early return below leaves no stale end behind.
    end.cell = ground::pos::invalid_cell;
    if (!brain.graph() || !brain.graph()->valid(from))
        return 0;
    return check_direction(from, to, end, moving);
}

int ai_animation::check_direction(const ground::pos& from, const _vector& to, ground::pos& end, int moving) const
{
    const direction_query q = query_of(brain, npc, moving);
    // `end` is reset before `from` is used, so the two must be different objects; otherwise the
    // start would be wiped before the test.
    end = ground::pos::invalid();
    if (!q.graph || !q.shape)
        return 0;
    route_filter filter;
    return q.graph->check_direction(from, end, to, q.cc, q.shape, path_manager.avoid_cb(0, filter));
}

int ai_animation::check_direction(const ground::pos& to, int moving) const
{
    const ground::pos& from = anchored_node();
    const direction_query q = query_of(brain, npc, moving);
    if (!q.graph || !q.shape || !q.graph->valid(from))
        return 0;
    route_filter filter;
    return q.graph->check_direction(from, to, q.cc, q.shape, path_manager.avoid_cb(0, filter));
}

int ai_animation::check_direction(const _vector& from, const _vector& to, int moving) const
{
    const direction_query q = query_of(brain, npc, moving);
    if (!q.graph || !q.shape)
        return 0;
    route_filter filter;
    ground::pos start;
    // The start point is first placed on the mesh. If no position is found there the answer is 0,
    // as for a blocked way. The end reached is dropped, so the caller learns just yes or no.
    if (!q.graph->position(start, from, brain.valid_y_offset(), q.cc, q.shape, brain.max_multiplier(),
                           path_manager.avoid_cb(0, filter), -1.0f))
        return 0;
    ground::pos end;
    return check_direction(start, to, end, moving);
}

int ai_animation::try_check_direction(const _vector& to, ground::pos& end, int moving, int avoid_mode) const
{
    const ground::pos from = anchored_node();
    return try_check_direction(from, to, end, moving, avoid_mode);
}

int ai_animation::try_check_direction(const ground::pos& from, const _vector& to, ground::pos& end, int moving,
                                      int avoid_mode) const
{
    const direction_query q = query_of(brain, npc, moving);
    // Unlike check_direction from a given node, this also tests that `from` is valid, and it
    // leaves `end` invalid on refusal.
    if (!q.graph || !q.shape || !q.graph->valid(from)) {
        end = ground::pos::invalid();
        return 0;
    }
    route_filter filter;
    // The caller's `avoid_mode` reaches the avoidance filter here, where the check_direction
    // overloads pass 0.
    return q.graph->try_check_direction(from, to, end, q.cc, q.shape, nullptr, 1,
                                        path_manager.avoid_cb(avoid_mode, filter));
}

int ai_animation::check_direction_static(const ground::pos& from, const _vector& to, ground::pos& end,
                                         int moving) const
{
    const direction_query q = query_of(brain, npc, moving);
    end = ground::pos::invalid();
    if (!q.graph || !q.shape)
        return 0;
    route_filter filter;
    // The context argument is null here, so `moving` affects this test through the shape alone.
    return q.graph->check_direction(from, end, to, nullptr, q.shape, path_manager.avoid_cb(0, filter));
}
