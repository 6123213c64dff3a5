#pragma once
// uSpatialDB: the loose octree behind uspatial::dbase (spatial_entity.h).
//
// The root cube is centred at the origin with half-size 2048; a node of
// half-size 4 or less is never split; a node's loose cube has twice its
// half-size, so an entity sits in the deepest node that contains its centre
// and whose half-size is more than twice its radius. A sphere that does not
// fit the root cube sits in the root's list.
//
// Locks, in this order: the queue lock (removals and moves append under it
// alone), then the writer lock (insert and commit change the tree under it,
// after the readers inside have left). Readers (the queries and callers of
// access_root) never wait for each other. All waits spin or yield.
//
// Threads: an entity's `node`, `prev_node`, `node_center` and `node_reach`
// are written under both locks by a commit (commit(), commit_for and the
// commits the queue's size forces) for every queued entity, and by insert
// for the inserted entity alone; remove writes `node` and `prev_node` of
// its own entity on the owner's thread, with no lock, before queueing. The
// owner reads them with no lock (registered, spatial_inside), so the
// frame's commit runs while no owner updates: insert, which runs on the
// update pass's workers too, applies only the inserted entity's own queued
// changes and leaves the rest for that commit.
//
// The nodes live in one range (uspatial::node), their children's bounds
// (uspatial::child_bounds) in a second one of the same size and index: both
// grow, and so may move, only under the writer lock, and freed nodes are
// kept for reuse; readers take the ranges' addresses after they entered.
//
// The queue holds 128 changes; a caller that finds 32 changes due queued
// commits first, so the queue never drops a change. Delayed removals count
// the frame's commits (commit()), not registrations nor the commits the
// queue's size forces.

#include <atomic>

#include "core/threading/mutex.h"
#include "spatial/spatial_entity.h"

namespace uspatial {

// For each child of a node, a box that holds the loose cube of every node
// of the child's subtree that lists entities. A ray or box walk that misses
// the box would visit nothing below that child, so it passes the child by
// without fetching it; the walk still tests every cube it enters as before,
// so its answers and their order stay those of the plain walk.
//
// Per axis and octant, the box's low and high sides in steps of 1/32 of the
// child's half-size up from the low side of the child's loose cube: from 0
// to 128 (the whole cube), rounded outwards; low 255 and high 0 on every
// axis for a child with no entity below it. Each position a step gives is
// exact in a float. Beside them, the node's own octant in its parent, so
// that the writer climbing the tree to keep them need not search the
// parent's children. Only the writer changes them, under the writer lock.
struct alignas(64) child_bounds {
    static constexpr u8 whole_cube = 128;
    static constexpr u8 none_low = 255;

    struct sides {
        u8 lo[8];
        u8 hi[8];
    };
    sides axis[3];
    u8 octant;
};

} // namespace uspatial

class uSpatialDB : public uspatial::dbase {
public:
    static constexpr float root_half_size = 2048;
    static constexpr float min_split_half = 4;
    static constexpr u32 root_node = 1;
    // The range's first size in nodes; it grows by half.
    static constexpr u32 first_range = 128;
    static constexpr u32 queue_size = 128;
    static constexpr u16 queue_flush = 32;

    uSpatialDB();
    // Frees every node; entities still filed are not told.
    virtual ~uSpatialDB();
    uSpatialDB(const uSpatialDB&) = delete;
    uSpatialDB& operator=(const uSpatialDB&) = delete;

    void insert(uspatial::entity* e) override;
    void remove(uspatial::entity* e, u8 delay) override;
    void move(uspatial::entity* e) override;
    void commit() override;
    void access_root(uspatial::node** root, _vec3<float>* centre, float* half, int volatile** unused) override;
    void access_rlock() override;
    void access_runlock() override;
    bool q_ray(const entity_receiver& receiver, u32 flags, u32 mask, const _vec3<float>& origin,
               const _vec3<float>& dir, float length) override;
    int q_box(const entity_receiver& receiver, u32 flags, u32 mask, const _vec3<float>& centre,
              const _vec3<float>& half) override;
    u32 q_frustum(const batch_receiver& receiver, u32 flags, u32 mask, const frustum* view,
                  const _vec3<float>* point, float min_ratio, float max_distance) override;
    void commit_for(uspatial::entity* e) override;

    // Live nodes (the root included) and entities held in node lists.
    u32 nodes() const { return node_count; }
    u32 entities() const { return entity_count; }

private:
    struct modification {
        // 1 move, 0 remove now, -n remove after n more commits.
        s32 kind;
        uspatial::entity* e;
    };

    void write_lock_take();
    void write_lock_release() { write_lock.store(0, std::memory_order_release); }
    // Applies the queue; in mode 1 a delayed removal of `given` is due now.
    // Delayed removals count down unless `count_down` is false.
    void _commit(int mode, const uspatial::entity* given, bool count_down);
    // With both locks held: applies and drops e's own queued changes, a
    // delayed removal as due now, and keeps the others as they were.
    void apply_own(uspatial::entity* e);
    // With the writer lock held: one change; 0 removes from `prev_node`,
    // 1 files anew.
    void apply(s32 kind, uspatial::entity* e);
    // Appends a change; commits first at 32 queued, and while the queue is
    // full, so no change is ever dropped.
    void enqueue(s32 kind, uspatial::entity* e);
    // With the writer lock held: files e from the root.
    void place(uspatial::entity* e);
    void _insert(u32 at, _vec3<float> centre, float h);
    void store(u32 at, uspatial::entity* e, const _vec3<float>& centre, float reach);
    void unlist(u32 at, uspatial::entity* e);
    // A new node's index, or 0 when the range cannot grow. The range may
    // move: references into it do not survive the call.
    u32 _node_create(u32 parent, u32 octant);
    void _node_destroy(u32 n);
    bool range_grow();
    // Frees `child` and every ancestor it leaves empty, never the root.
    void _remove(u32 parent, u32 child);
    // After node n's list or children changed: brings the bounds of n in its
    // parent up to date, and those of each ancestor in turn, up to the
    // first that does not change.
    void bounds_refresh(u32 n);
    // n's octant in its parent; 8 for the root.
    u32 octant_in_parent(u32 n) const { return nodes_range[n].parent ? bounds_range[n].octant : 8; }
    void free_subtree(u32 n);
    // With the writer lock held, after the tree changed.
    void walk_start_update();

    std::atomic<s32> write_lock{0};
    std::atomic<s32> readers{0};
    // The node range and its children's bounds, their size in nodes, how
    // many were ever handed out, and the first freed node (0 when none).
    uspatial::node* nodes_range = nullptr;
    uspatial::child_bounds* bounds_range = nullptr;
    u32 range_size = 0;
    u32 range_used = 0;
    u32 free_node = 0;
    uspatial::entity* pending = nullptr;
    _vec3<float> root_center = {0, 0, 0};
    float root_half = root_half_size;
    // Where ray and box walks start: the first node down from the root that
    // lists entities or has other than one child, with its centre and
    // half-size. The nodes above it hold nothing but the way to it, and each
    // one's loose cube holds its child's, so a walk that meets this node's
    // cube would have passed all of theirs. Written with the writer lock.
    struct start_node {
        u32 n;
        _vec3<float> centre;
        float half;
    };
    start_node walk_start = {root_node, {0, 0, 0}, root_half_size};
    u32 node_count = 0;
    u32 entity_count = 0;
    threading::spin_lock queue_lock;
    modification queue[queue_size] = {};
    std::atomic<u16> queue_count{0};
    // Queued moves and removals due now (the rest are delayed removals).
    std::atomic<u16> queue_due{0};
};

extern uSpatialDB* g_spatial_space;

// A new database on the engine heap, or null when the heap refuses.
uSpatialDB* database_create();
// Clears the caller's pointer, then destroys and frees the database; null
// is allowed.
void database_destroy(uSpatialDB** database);
