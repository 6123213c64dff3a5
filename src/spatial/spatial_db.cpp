#include "spatial/spatial_db.h"

#include <new>
#include <sched.h>

#include "core/log/log.h"
#include "core/memory/u_memory.h"

using uspatial::entity;
using uspatial::node;

uSpatialDB* g_spatial_space = nullptr;

namespace {

// Returns a list that fell back within the node to the node's own storage.
void shrink_inside(decltype(node::entities)& list)
{
    if (list.size() > node::inline_entities || list.capacity() <= node::inline_entities)
        return;
    entity* keep[node::inline_entities];
    const u32 n = list.size();
    for (u32 i = 0; i < n; ++i)
        keep[i] = list[i];
    list.release();
    for (u32 i = 0; i < n; ++i)
        (void)list.push_back(keep[i]);
}

u32 octant_of(const _vec3<float>& c, const _vec3<float>& centre)
{
    return (c.x > centre.x ? 1u : 0u) | (c.y > centre.y ? 2u : 0u) | (c.z > centre.z ? 4u : 0u);
}

} // namespace

// ---- construction --------------------------------------------------------

uSpatialDB::uSpatialDB()
{
    root = _node_create(nullptr);
}

uSpatialDB::~uSpatialDB()
{
    queue_count.store(0, std::memory_order_relaxed);
    if (root)
        free_subtree(root);
    root = nullptr;
}

void uSpatialDB::free_subtree(node* n)
{
    for (node*& child : n->children)
        if (child)
            free_subtree(child);
    entity_count -= n->entities.size();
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
    *out_root = root;
    *centre = root_center;
    *half = root_half;
}

// ---- nodes -----------------------------------------------------------------

node* uSpatialDB::_node_create(node* parent)
{
    node* n = node_pool.create(parent);
    if (n)
        ++node_count;
    return n;
}

void uSpatialDB::_node_destroy(node*& n)
{
    --node_count;
    node_pool.destroy(n);
    n = nullptr;
}

void uSpatialDB::_remove(node* parent, node* child)
{
    while (parent) {
        for (node*& slot : parent->children) {
            if (slot == child) {
                _node_destroy(slot);
                break;
            }
        }
        if (!parent->empty())
            return;
        child = parent;
        parent = parent->parent;
    }
}

void uSpatialDB::store(node* at, entity* e, const _vec3<float>& centre, float reach)
{
    e->prev_node = e->node;
    e->node = at;
    e->node_center = centre;
    e->node_reach = reach;
    // The count is 32 bits, so only the heap can refuse; the entity then
    // counts as filed here and is not found by queries until it moves.
    if (grown(at->entities.push_back(e), "spatial node"))
        ++entity_count;
}

void uSpatialDB::unlist(node* at, entity* e)
{
    e->prev_node = e->node;
    e->node = nullptr;
    auto& list = at->entities;
    for (u32 i = 0; i < list.size(); ++i) {
        if (list[i] == e) {
            list.erase(i);
            --entity_count;
            shrink_inside(list);
            return;
        }
    }
}

// ---- placement ---------------------------------------------------------------

void uSpatialDB::_insert(node* at, _vec3<float> centre, float h)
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
        node*& child = at->children[octant];
        if (!child)
            child = _node_create(at);
        // Without a node from the pool the entity stays here: its centre
        // lies in this node and its radius is below h/2, so its sphere is
        // inside this node's loose cube too.
        if (!child)
            break;
        at = child;
        centre = child_centre;
        h = q;
    }
    store(at, e, centre, 2 * h);
}

void uSpatialDB::place(entity* e)
{
    if (entity::verify_sp(*e, root_center, root_half)) {
        pending = e;
        _insert(root, root_center, root_half);
        pending = nullptr;
    } else {
        store(root, e, root_center, root_half);
    }
}

void uSpatialDB::insert(entity* e)
{
    _commit(1, e, true);
    write_lock_take();
    place(e);
    write_lock_release();
}

// ---- the queue -------------------------------------------------------------

void uSpatialDB::remove(entity* e, u8 delay)
{
    e->prev_node = e->node;
    e->node = nullptr;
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
        node* at = kind == 0 ? e->prev_node : e->node;
        if (!at)
            continue;
        unlist(at, e);
        if (at->empty())
            _remove(at->parent, at);
        e->prev_node = e->node;
        e->node = nullptr;
        if (kind == 1)
            place(e);
    }
    u16 due = 0;
    for (u16 i = 0; i < kept_count; ++i) {
        queue[i] = kept[i];
        due += kept[i].kind >= 0 ? 1 : 0;
    }
    queue_due.store(due, std::memory_order_relaxed);
    queue_count.store(kept_count, std::memory_order_release);
    write_lock_release();
    queue_lock.unlock();
}
