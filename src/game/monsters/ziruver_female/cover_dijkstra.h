#pragma once
// The ziruver female's search for her next cover: a Dijkstra search over
// the cover links outward from the cover she clings to, which rates every
// cover it reaches (find_cover_dijkstra, with her cover evaluator) and
// keeps the best trade-off between rating and path cost.
//
// Path costs: every link costs 1; a link into or out of a cover another
// holds (or closed until its next_lock) 1,000 more; a step onto the other
// face of a wall 10,000 more (face_change_cost); once a best cover is
// held, up to 2 more the worse the cover just left rated. Links whose cost
// field is above 999,999 are never taken.
//
// The open list is a bucket queue of 4,096 buckets over costs 0 to 1000
// (a cost at or beyond the range is filed in the last bucket, so long
// detours still come out, last), each bucket a list in ascending cost with
// the newest first among equals, and a bit per bucket marks those holding
// any. Vertices come from a pool of 512 records
// inside the search object: a cover reached when they are all taken is
// dropped (the search still ends with the best cover so far). The vertex
// table, one entry per cover of the manager, is the one allocation per
// search; a link naming a cover outside the manager's array is skipped.
// At most 101 covers are expanded per search.
//
//   find_cover_dijkstra goal;            // evaluator, start, female, target ...
//   CDijkstra search(*ucover_manager);
//   search.find(goal);                   // goal.best: the chosen cover
//
// Threads: one search lives on the stack of the thread that updates the
// female's brain; it reads the cover manager's tables without a lock (the
// tables change only on the game thread with no search running).

#include <cfloat>

#include "ai/cover/ucover.h"
#include "core/containers/sbitarray.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/types.h"

class ai_cover_evaluator;
class uobject;

// The extra cost of the step from `from` to `to` when it goes onto the
// other face of a wall: after `previous`, when the two steps arrive on
// opposite sides of their covers' faces; as the first step, when it goes
// against the female's wall side `state` (or, off a wall, backwards along
// `forward`). 0 otherwise.
float face_change_cost(const ucover::cover* previous, const ucover::cover& from, const ucover::cover& to, u32 state,
                       const _vector& forward);
// The same rule for the steps leaving one cover, the side on which the
// step onto `from` arrived (its first factor) worked out once for them all.
struct face_rule {
    face_rule(const ucover::cover* previous, const ucover::cover& from, u32 state, const _vector& forward);
    float cost(const ucover::cover& from, const ucover::cover& to) const;

    bool first_step;
    float entry_side = 0;
    u32 state;
    _vector forward;
};

// The goal test of one search: rates each cover the search takes out of
// its open list and keeps the best.
struct find_cover_dijkstra {
    using group_bits = sbitarray<256>;
    // A new best ends the search once this many covers were tested since
    // the best last changed.
    static constexpr u32 patience = 34;

    ai_cover_evaluator* evaluator = nullptr;
    ucover::manager* covers = nullptr;
    // The array index of the cover the search starts from.
    u32 start = 0;
    // When set, emptied and filled with the links back from the goal.
    u_vector<const ucover::link*>* path = nullptr;
    // The female: a cover she holds herself is free.
    const uobject* object = nullptr;
    // Both set: a link is skipped when either end fails the group rule.
    const group_bits* allowed = nullptr;
    const group_bits* forbidden = nullptr;
    float min_rate = FLT_MAX;
    float max_rate = -FLT_MAX;
    float rate = 0;
    float best_cost = -FLT_MAX;
    u32 count = 0;
    gtl::weak_ptr<ucover::cover> best;
    // Directions and distances to the covers are measured from here.
    _vector target{0, 0, 0, 1};
    // Her surface state (the first step's side rule) and the engine time
    // of the lock rule.
    u32 state = 0;
    u32 now = 0;
    int stop = 0;

    // True when the cover at `vertex` ends the search.
    bool is_goal_reached(float cost, u32 vertex);
};

class CDijkstra {
public:
    static constexpr u32 bucket_count = 4096;
    static constexpr float cost_min = 0.0f, cost_max = 1000.0f;
    static constexpr u32 pool_size = 512;
    static constexpr u32 max_expansions = 101;
    static constexpr u32 max_link_cost = 999999;
    static constexpr float held_penalty = 1000.0f;

    explicit CDijkstra(ucover::manager& covers);
    ~CDijkstra();
    CDijkstra(const CDijkstra&) = delete;
    CDijkstra& operator=(const CDijkstra&) = delete;

    // One search from goal.start: 1 when the goal test ended it, else 0
    // (open list empty, 101 expansions, stop flags, no vertex table).
    int find(find_cover_dijkstra& goal);
    // Tests and expands the cheapest open vertex: 1 on the goal.
    int step(find_cover_dijkstra& goal);

    // The bucket of a path cost: the last for costs at or past the range's
    // end (and for what no bucket holds), the first at or below its start.
    static u32 bucket_of(float cost);
    u32 expansions() const { return m_expansions; }
    u32 vertices_used() const { return m_used; }

private:
    static constexpr u16 none = 0;
    struct vertex {
        float cost;
        u16 parent;
        u16 prev, next;
        u32 bucket;
        u32 id;
        u32 open;
        const ucover::link* link;
    };
    struct table_entry {
        u32 mark;
        u16 vertex;
    };

    void add_opened(u16 v);
    void remove_opened(u16 v);
    u16 vertex_of(u32 cover_index) const;
    u16 new_vertex(u32 cover_index, float cost, u16 parent, const ucover::link* via);
    // The path cost of v plus what every link out of it costs: 1, and the
    // share of v's rating once a best cover is held.
    float leaving_cost(const find_cover_dijkstra& goal, u16 v) const;
    // Whether the search takes the link: its cost field in range, both
    // ends passing the group sets.
    static bool takes(const find_cover_dijkstra& goal, const ucover::link& l, const ucover::cover& from,
                      const ucover::cover& to);
    void relax(u16 v, const ucover::link& l, u32 to_index, float cost);
    void write_path(const find_cover_dijkstra& goal, u16 v) const;
    // The lowest bucket that holds an open vertex (bucket_count for none).
    u32 lowest_open();
    bool filled(u32 bucket) const { return (m_filled[bucket / 64] >> (bucket % 64)) & 1; }

    ucover::manager& m_covers;
    table_entry* m_table = nullptr;
    u32 m_table_size = 0;
    u32 m_mark = 0;
    u32 m_lowest = bucket_count;
    u32 m_used = 0;
    u32 m_expansions = 0;
    // A bit per bucket that holds a vertex: the way to the next one past a
    // long run of empty buckets (a face change files its cover 10,000 on).
    // A head is read only while its bit is set, so the heads are never
    // cleared as a whole.
    u64 m_filled[bucket_count / 64] = {};
    u16 m_heads[bucket_count];
    // Record 0 stands for none; the pool is records 1 to pool_size.
    vertex m_pool[pool_size + 1];
};
