#include "spatial/spatial_db.h"

#include <algorithm>
#include <new>
#include <sched.h>

#include "core/log/log.h"
#include "core/memory/u_memory.h"

using uspatial::child_bounds;
using uspatial::entity;
using uspatial::node;

uSpatialDB* g_spatial_space = nullptr;

namespace {

// Node lists past the inline entries: blocks of the main heap.
entity** list_block(entity** block, u32 capacity)
{
    return static_cast<entity**>(
        memory().main_realloc(block, size_t(capacity) * sizeof(entity*), alignof(entity*), "spatial node", true));
}

// Appends e to the node's list; false when the heap refuses a longer list.
bool list_push(node& n, entity* e)
{
    constexpr u32 inline_n = node::inline_entities;
    if (n.count < inline_n) {
        n.inline_list[n.count++] = e;
        return true;
    }
    if (n.count == inline_n) {
        entity** block = list_block(nullptr, 2 * inline_n);
        if (!block)
            return false;
        for (u32 i = 0; i < inline_n; ++i)
            block[i] = n.inline_list[i];
        n.overflow = {block, 2 * inline_n};
    } else if (n.count == n.overflow.capacity) {
        const u32 capacity = n.overflow.capacity + n.overflow.capacity / 2;
        entity** block = capacity > n.count ? list_block(n.overflow.items, capacity) : nullptr;
        if (!block)
            return false;
        n.overflow = {block, capacity};
    }
    n.overflow.items[n.count++] = e;
    return true;
}

// Removes entry i, keeping the order; a list that falls to the inline size
// moves back into the node.
void list_erase(node& n, u32 i)
{
    entity** items = n.list();
    for (u32 k = i + 1; k < n.count; ++k)
        items[k - 1] = items[k];
    --n.count;
    if (n.count != node::inline_entities)
        return;
    entity** block = n.overflow.items;
    for (u32 k = 0; k < node::inline_entities; ++k)
        n.inline_list[k] = block[k];
    list_block(block, 0);
}

// A subtree's box in its own node's steps (child_bounds).
struct subtree_box {
    u8 lo[3], hi[3];

    bool operator==(const subtree_box&) const = default;
};

constexpr subtree_box no_box = {{child_bounds::none_low, child_bounds::none_low, child_bounds::none_low}, {0, 0, 0}};
constexpr subtree_box whole_cube = {{0, 0, 0}, {child_bounds::whole_cube, child_bounds::whole_cube, child_bounds::whole_cube}};

void bounds_clear(child_bounds& b)
{
    for (child_bounds::sides& axis : b.axis)
        for (u32 i = 0; i < 8; ++i) {
            axis.lo[i] = no_box.lo[0];
            axis.hi[i] = no_box.hi[0];
        }
}

subtree_box slot_box(const child_bounds& b, u32 octant)
{
    subtree_box box;
    for (u32 a = 0; a < 3; ++a) {
        box.lo[a] = b.axis[a].lo[octant];
        box.hi[a] = b.axis[a].hi[octant];
    }
    return box;
}

// False when the slot already held the box.
bool slot_set(child_bounds& b, u32 octant, const subtree_box& box)
{
    if (slot_box(b, octant) == box)
        return false;
    for (u32 a = 0; a < 3; ++a) {
        b.axis[a].lo[octant] = box.lo[a];
        b.axis[a].hi[octant] = box.hi[a];
    }
    return true;
}

bool is_empty(const subtree_box& box)
{
    return box.lo[0] > box.hi[0];
}

// Whether `outer` holds all of `inner`.
bool holds(const subtree_box& outer, const subtree_box& inner)
{
    for (u32 a = 0; a < 3; ++a)
        if (outer.lo[a] > inner.lo[a] || outer.hi[a] < inner.hi[a])
            return false;
    return true;
}

// The box that holds both.
subtree_box merged(subtree_box a, const subtree_box& b)
{
    for (u32 k = 0; k < 3; ++k) {
        a.lo[k] = std::min(a.lo[k], b.lo[k]);
        a.hi[k] = std::max(a.hi[k], b.hi[k]);
    }
    return a;
}

// The box of a node's child in the given octant, in the node's steps. The
// child's cube is the half of the node's that starts 16 of the node's steps
// up from its low side (negative octant) or 48 (positive), and the child's
// step is half the node's, so its sides halve into the node's steps,
// rounded outwards.
subtree_box in_parent_steps(const subtree_box& child, u32 octant)
{
    if (is_empty(child))
        return no_box;
    subtree_box box;
    for (u32 a = 0; a < 3; ++a) {
        const u32 offset = uspatial::c_spatial_offset[octant][a] < 0 ? 16 : 48;
        box.lo[a] = u8(offset + child.lo[a] / 2);
        box.hi[a] = u8(offset + (child.hi[a] + 1u) / 2);
    }
    return box;
}

// The box of node n's subtree in n's own steps: its whole loose cube when
// it lists entities, otherwise its children's boxes.
subtree_box subtree_of(const node& n, const child_bounds& children)
{
    if (n.count)
        return whole_cube;
    subtree_box box = no_box;
    for (u32 i = 0; i < 8; ++i)
        if (n.children[i])
            box = merged(box, in_parent_steps(slot_box(children, i), i));
    return box;
}

// The octant of a node's one child; 8 when it has none or several.
u32 only_child(const node& n)
{
    u32 only = 8;
    for (u32 i = 0; i < 8; ++i) {
        if (!n.children[i])
            continue;
        if (only != 8)
            return 8;
        only = i;
    }
    return only;
}

u32 octant_of(const _vec3<float>& c, const _vec3<float>& centre)
{
    return (c.x > centre.x ? 1u : 0u) | (c.y > centre.y ? 2u : 0u) | (c.z > centre.z ? 4u : 0u);
}

} // namespace

// ---- construction --------------------------------------------------------

uSpatialDB::uSpatialDB()
{
    // The root is the range's second element, as every reader expects; a
    // heap that refuses the first range leaves an empty database.
    if (range_grow()) {
        range_used = root_node;
        _node_create(0, 0);
    }
}

uSpatialDB::~uSpatialDB()
{
    queue_count.store(0, std::memory_order_relaxed);
    if (node_count)
        free_subtree(root_node);
    memory().main_realloc(nodes_range, 0, alignof(node), "spatial nodes");
    memory().main_realloc(bounds_range, 0, alignof(child_bounds), "spatial bounds");
    nodes_range = nullptr;
    bounds_range = nullptr;
}

void uSpatialDB::free_subtree(u32 n)
{
    node& at = nodes_range[n];
    for (const u32 child : at.children)
        if (child)
            free_subtree(child);
    entity_count -= at.count;
    if (at.count > node::inline_entities)
        list_block(at.overflow.items, 0);
    at.count = 0;
    _node_destroy(n);
}

uSpatialDB* database_create()
{
    void* block = memory().main_realloc(nullptr, sizeof(uSpatialDB), 8, "uSpatialDB", true);
    return block ? new (block) uSpatialDB : nullptr;
}

void database_destroy(uSpatialDB** database)
{
    uSpatialDB* doomed = *database;
    *database = nullptr;
    if (!doomed)
        return;
    doomed->~uSpatialDB();
    memory().main_realloc(doomed, 0, 8, "uSpatialDB");
}

// ---- locks -----------------------------------------------------------------

// The writer word and the reader count are a Dekker pair: each side
// publishes itself, then looks at the other, both sequentially consistent.
void uSpatialDB::write_lock_take()
{
    for (;;) {
        s32 expected = 0;
        if (write_lock.compare_exchange_weak(expected, -1, std::memory_order_seq_cst))
            break;
        threading::spin_pause();
    }
    while (readers.load(std::memory_order_seq_cst) != 0)
        sched_yield();
}

void uSpatialDB::access_rlock()
{
    readers.fetch_add(1, std::memory_order_seq_cst);
    while (write_lock.load(std::memory_order_seq_cst) != 0) {
        readers.fetch_sub(1, std::memory_order_seq_cst);
        while (write_lock.load(std::memory_order_relaxed) != 0)
            sched_yield();
        readers.fetch_add(1, std::memory_order_seq_cst);
    }
}

void uSpatialDB::access_runlock()
{
    readers.fetch_sub(1, std::memory_order_release);
}

void uSpatialDB::access_root(node** out_root, _vec3<float>* centre, float* half, int volatile**)
{
    *out_root = node_count ? nodes_range + root_node : nullptr;
    *centre = root_center;
    *half = root_half;
}

// ---- nodes -----------------------------------------------------------------

bool uSpatialDB::range_grow()
{
    const u64 size = range_size ? u64(range_size) + range_size / 2 : first_range;
    if (size > u64(0xFFFFFFFFu))
        return false;
    // The bounds first: when the nodes' range then cannot grow, the bounds'
    // range is only larger than it needs to be.
    void* bounds = memory().main_realloc(bounds_range, size * sizeof(child_bounds), alignof(child_bounds),
                                         "spatial bounds", true);
    if (!bounds)
        return false;
    bounds_range = static_cast<child_bounds*>(bounds);
    void* grown = memory().main_realloc(nodes_range, size * sizeof(node), alignof(node), "spatial nodes", true);
    if (!grown)
        return false;
    nodes_range = static_cast<node*>(grown);
    range_size = u32(size);
    return true;
}

u32 uSpatialDB::_node_create(u32 parent, u32 octant)
{
    u32 n = free_node;
    if (n) {
        free_node = nodes_range[n].parent;
    } else {
        if (range_used == range_size && !range_grow())
            return 0;
        n = range_used++;
    }
    new (nodes_range + n) node;
    nodes_range[n].parent = parent;
    bounds_clear(bounds_range[n]);
    bounds_range[n].octant = u8(octant);
    ++node_count;
    return n;
}

void uSpatialDB::_node_destroy(u32 n)
{
    --node_count;
    nodes_range[n].parent = free_node;
    free_node = n;
}

void uSpatialDB::_remove(u32 parent, u32 child)
{
    while (parent) {
        node& at = nodes_range[parent];
        for (u32 i = 0; i < 8; ++i) {
            if (at.children[i] == child) {
                _node_destroy(child);
                at.children[i] = 0;
                slot_set(bounds_range[parent], i, no_box);
                break;
            }
        }
        if (!at.empty()) {
            bounds_refresh(parent);
            return;
        }
        child = parent;
        parent = at.parent;
    }
}

void uSpatialDB::store(u32 at, entity* e, const _vec3<float>& centre, float reach)
{
    e->prev_node = e->node;
    e->node = at;
    e->node_center = centre;
    e->node_reach = reach;
    // The count is 32 bits, so only the heap can refuse; the entity then
    // counts as filed here and is not found by queries until it moves.
    if (grown(list_push(nodes_range[at], e), "spatial node")) {
        ++entity_count;
        // A node that listed entities before already counts whole.
        if (nodes_range[at].count == 1)
            bounds_refresh(at);
    }
}

void uSpatialDB::unlist(u32 at, entity* e)
{
    e->prev_node = e->node;
    e->node = 0;
    node& n = nodes_range[at];
    entity* const* list = n.list();
    for (u32 i = 0; i < n.count; ++i) {
        if (list[i] == e) {
            list_erase(n, i);
            --entity_count;
            return;
        }
    }
}

// Each step up knows n's box, or only what it gained: a box that only grew
// makes the parent's box grow by it, without gathering the parent's other
// children again.
void uSpatialDB::bounds_refresh(u32 n)
{
    subtree_box box = subtree_of(nodes_range[n], bounds_range[n]);
    bool only_gained = false;
    for (u32 octant = octant_in_parent(n); octant < 8; octant = octant_in_parent(n)) {
        const u32 parent = nodes_range[n].parent;
        child_bounds& slots = bounds_range[parent];
        const subtree_box old = slot_box(slots, octant);
        const subtree_box now = only_gained ? merged(old, box) : box;
        if (!slot_set(slots, octant, now))
            return;
        only_gained = holds(now, old) && nodes_range[parent].count == 0;
        box = only_gained ? in_parent_steps(now, octant) : subtree_of(nodes_range[parent], slots);
        n = parent;
    }
}

// ---- placement ---------------------------------------------------------------

void uSpatialDB::_insert(u32 at, _vec3<float> centre, float h)
{
    entity* e = pending;
    const entity::sphere sphere = e->placed();
    for (;;) {
        if (h <= min_split_half || h * 0.5f <= sphere.radius)
            break;
        const u32 octant = octant_of(sphere.center, centre);
        const float q = h * 0.5f;
        const _vec3<float> child_centre = {centre.x + uspatial::c_spatial_offset[octant][0] * q,
                                           centre.y + uspatial::c_spatial_offset[octant][1] * q,
                                           centre.z + uspatial::c_spatial_offset[octant][2] * q};
        u32 child = nodes_range[at].children[octant];
        if (!child) {
            child = _node_create(at, octant);
            // Without a new node the entity stays here: its centre lies in
            // this node and its radius is below h/2, so its sphere is inside
            // this node's loose cube too.
            if (!child)
                break;
            nodes_range[at].children[octant] = child;
        }
        at = child;
        centre = child_centre;
        h = q;
    }
    store(at, e, centre, 2 * h);
}

void uSpatialDB::place(entity* e)
{
    if (!node_count)
        return;
    if (entity::verify_sp(*e, root_center, root_half)) {
        pending = e;
        _insert(root_node, root_center, root_half);
        pending = nullptr;
    } else {
        store(root_node, e, root_center, root_half);
    }
}

// Only e's own queued changes are applied: a registration may run on a
// worker during the update pass, while the other entities' owners read
// their node fields, which only the frame's commit may write then.
void uSpatialDB::insert(entity* e)
{
    queue_lock.lock();
    write_lock_take();
    apply_own(e);
    place(e);
    walk_start_update();
    write_lock_release();
    queue_lock.unlock();
}

// The other entries keep their order and their delays. Entries of
// different entities never meet in the tree: each unlists only its own
// entity, and a node an entry still names lists that entity, so it is
// never freed under it.
void uSpatialDB::apply_own(entity* e)
{
    const u16 n = queue_count.load(std::memory_order_relaxed);
    u16 kept = 0;
    u16 due = 0;
    for (u16 i = 0; i < n; ++i) {
        const modification change = queue[i];
        if (change.e == e) {
            apply(change.kind < 0 ? 0 : change.kind, e);
            continue;
        }
        queue[kept++] = change;
        due += change.kind >= 0 ? 1 : 0;
    }
    queue_due.store(due, std::memory_order_relaxed);
    queue_count.store(kept, std::memory_order_release);
}

void uSpatialDB::walk_start_update()
{
    start_node start = {root_node, root_center, root_half};
    while (node_count) {
        const node& at = nodes_range[start.n];
        const u32 only = at.count ? 8 : only_child(at);
        if (only == 8)
            break;
        const float q = start.half * 0.5f;
        const float* sign = uspatial::c_spatial_offset[only];
        start = {at.children[only],
                 {start.centre.x + sign[0] * q, start.centre.y + sign[1] * q, start.centre.z + sign[2] * q}, q};
    }
    walk_start = start;
}

// ---- the queue -------------------------------------------------------------

void uSpatialDB::remove(entity* e, u8 delay)
{
    e->prev_node = e->node;
    e->node = 0;
    enqueue(-s32(delay), e);
}

void uSpatialDB::move(entity* e)
{
    enqueue(1, e);
}

// A change that finds 32 changes due queued commits them first, without
// counting down the delayed removals (a commit forced by the queue is not
// one of the commits their delay counts). A change that finds the queue
// full of delayed removals commits with counting down, so that room is
// made and nothing is dropped.
void uSpatialDB::enqueue(s32 kind, entity* e)
{
    if (queue_due.load(std::memory_order_relaxed) >= queue_flush)
        _commit(0, nullptr, false);
    queue_lock.lock();
    while (queue_count.load(std::memory_order_relaxed) == queue_size) {
        queue_lock.unlock();
        _commit(0, nullptr, true);
        queue_lock.lock();
    }
    const u16 n = queue_count.load(std::memory_order_relaxed);
    queue[n] = {kind, e};
    if (kind >= 0)
        queue_due.fetch_add(1, std::memory_order_relaxed);
    queue_count.store(u16(n + 1), std::memory_order_release);
    queue_lock.unlock();
}

void uSpatialDB::commit()
{
    _commit(0, nullptr, true);
}

void uSpatialDB::commit_for(entity* e)
{
    _commit(1, e, true);
}

void uSpatialDB::_commit(int mode, const entity* given, bool count_down)
{
    if (queue_count.load(std::memory_order_acquire) == 0)
        return;
    queue_lock.lock();
    write_lock_take();
    modification kept[queue_size];
    u16 kept_count = 0;
    const u16 n = queue_count.load(std::memory_order_relaxed);
    for (u16 i = 0; i < n; ++i) {
        s32 kind = queue[i].kind;
        entity* e = queue[i].e;
        if (kind < 0) {
            if (mode == 1 && e == given) {
                kind = 0;
            } else {
                kept[kept_count++] = {count_down ? kind + 1 : kind, e};
                continue;
            }
        }
        apply(kind, e);
    }
    u16 due = 0;
    for (u16 i = 0; i < kept_count; ++i) {
        queue[i] = kept[i];
        due += kept[i].kind >= 0 ? 1 : 0;
    }
    queue_due.store(due, std::memory_order_relaxed);
    queue_count.store(kept_count, std::memory_order_release);
    walk_start_update();
    write_lock_release();
    queue_lock.unlock();
}

void uSpatialDB::apply(s32 kind, entity* e)
{
    const u32 at = kind == 0 ? e->prev_node : e->node;
    if (!at)
        return;
    unlist(at, e);
    if (nodes_range[at].empty())
        _remove(nodes_range[at].parent, at);
    else if (nodes_range[at].count == 0)
        bounds_refresh(at);
    e->prev_node = e->node;
    e->node = 0;
    if (kind == 1)
        place(e);
}
