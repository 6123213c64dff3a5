#pragma once
// The spatial database: every spatially indexed thing of the world (scene
// objects, render lights, static collision pieces) filed in a loose octree
// and found again by rays, boxes and frustums.
//
// Things take part by deriving from uspatial::entity: they keep their own
// bounding sphere and tell their database when they register, unregister or
// move. Registration is immediate and applies only the entity's own queued
// changes; removals and moves are queued and applied in one batch by
// commit(), so objects updated on many worker threads never touch another
// object's place in the tree. Between commits the tree still holds a moved
// entity in its old node (queries cull by that node's cube but test the
// sphere of its last move) and an unregistered one until its removal is
// applied.
//
// uspatial::dbase is the interface; uSpatialDB (spatial_db.h) is its one
// implementation, and g_spatial_space the world's database. The engine's
// secondary thread commits once per frame; the object registry commits
// before it drops an object.
//
// Threads: register, unregister and move may run on any thread (the owner
// serialises its own calls); queries run on any thread as readers and see
// either the tree before a commit or after it, never half of one. The type
// bits change only by atomic operations, since queries read them anywhere,
// and so does the database's copy of each sphere: the owner writes its
// centre and radius as plain fields on its own thread, and register and
// move copy them into `placed`, which queries and commits read.

#include <atomic>

#include "core/math/vector.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/relaxed.h"
#include "core/types.h"

struct frustum;
class renderable;
class sound_receiver;
class uobject;
namespace gtl {
class intrusive_base;
}

namespace uspatial {

class dbase;
class entity;

// One cell of the octree, one cache line. A database keeps its nodes in one
// range and they name each other by index into it: index 0 names no node
// (the range's first element is never used) and the root is index 1, so a
// walker given the root finds child i at `(&root)[children[i] - 1]`. Octant
// index bit 0 is the positive x side, bit 1 positive y, bit 2 positive z. A
// node is empty when its list is empty and it has no child.
//
// The entity list keeps its first three entries in the node and moves to a
// heap block past three (back again when it falls to three), in the order
// they were added. Only the writer (under the database's writer lock)
// changes a node.
struct alignas(64) node {
    static constexpr u32 inline_entities = 3;

    bool empty() const;
    // The listed entities, `count` of them, in the order they were added.
    entity* const* list() const { return count > inline_entities ? overflow.items : inline_list; }
    entity** list() { return count > inline_entities ? overflow.items : inline_list; }

    // First, so that walkers load them as two aligned groups of four.
    u32 children[8] = {};
    // The parent's index; 0 for the root. A freed node links the next free
    // one here.
    u32 parent = 0;
    // Counted in 32 bits: a node never refuses an entity for its count, so
    // a later removal always finds it.
    u32 count = 0;
    struct overflow_list {
        entity** items;
        u32 capacity;
    };
    union {
        entity* inline_list[inline_entities] = {};
        overflow_list overflow;
    };
};
static_assert(sizeof(node) == 64, "a node is one cache line");

// The signs of an octant's offset from its parent's centre, per axis.
inline constexpr float c_spatial_offset[8][3] = {
    {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1},
};

class entity {
public:
    static constexpr u16 no_sector = 0xFFFF;

    // `database` may be null: the entity then never enters a tree.
    explicit entity(dbase* database) : db(database) {}
    entity(const entity&) = delete;
    entity& operator=(const entity&) = delete;
    // Unregisters and commits, so that no queued change refers to the
    // entity when its memory goes; a delayed removal still queued is carried
    // out at once.
    virtual ~entity();

    // Enters the database when not in it; the sector becomes unknown. The
    // sphere must be current.
    virtual void spatial_register();
    // Leaves at once as far as the entity knows; the tree lets go of it at
    // the (delay + 1)-th commit from now.
    virtual void spatial_unregister(u8 delay);
    // Takes the sphere for queries and queues a re-placement unless it still
    // fits the loose cube the entity was placed in.
    virtual void spatial_move();
    // The centre, with the radius as fourth component, as of the last
    // register or move (the placed copy): gatherers look the sector up on
    // their threads while the owner moves the plain fields.
    virtual _vector spatial_sector_point() const;
    // What a query met: the render part of an object, a render light; null
    // for what is neither.
    virtual renderable* dcast_renderable() { return nullptr; }
    virtual void* dcast_light() { return nullptr; }

    bool registered() const { return node != 0; }
    // Whether the sphere lies within the cached loose cube (inclusive).
    bool spatial_inside() const { return verify_sp(*this, node_center, node_reach); }
    // Whether the entity's sphere lies within the cube of half-extent
    // `half` around `centre` (inclusive).
    static bool verify_sp(const entity& e, const _vec3<float>& centre, float half);

    dbase* db;
    // The index of the node that holds the entity in its database's range;
    // 0 while unregistered.
    u32 node = 0;
    // The node that held it before the last change: a queued removal takes
    // the entity out of this one.
    u32 prev_node = 0;
    // The frame at which the renderer tests the entity for occlusion again;
    // written by many gathering threads (a lost update repeats a test).
    threading::relaxed<u32> vis_next_test{0};
    // The bounding sphere; the owner writes it before registering or moving.
    _vec3<float> center = {0, 0, 0};
    float radius = 0;

    // The sphere as of the last register or move, as the database reads it
    // on any thread: each component whole, some perhaps of the next move.
    struct sphere {
        _vec3<float> center;
        float radius;
    };
    sphere placed() const { return {{m_placed[0], m_placed[1], m_placed[2]}, m_placed[3]}; }
    // The loose cube of the node the entity was placed in, cached then.
    _vec3<float> node_center = {0, 0, 0};
    float node_reach = 0;
    // Type bits written by the owner and tested by query masks. Just before
    // the placed sphere, so that a query's test of an entity mostly reads
    // one cache line.
    std::atomic<u16> type_flags{0};
    // Written by whichever thread looks the sector up while others read it
    // (gatherers, a render light's level-of-detail job).
    threading::relaxed<u16> sector = no_sector;

private:
    void take_sphere();

    threading::relaxed<float> m_placed[4];
};

// The database interface, in slot order; owners destroy a database through
// its factory (database_destroy), never through this interface.
class dbase {
public:
    using entity_receiver = fastdelegate::FastDelegate<bool(entity*)>;
    using batch_receiver = fastdelegate::FastDelegate<void(entity**, unsigned int)>;

    // Registers now; e's own queued changes are applied first, those of
    // other entities wait for the commit.
    virtual void insert(entity* e) = 0;
    // Unregisters now; the tree lets go after `delay` more commits.
    virtual void remove(entity* e, u8 delay) = 0;
    // Queues a re-placement.
    virtual void move(entity* e) = 0;
    // Applies the queued changes.
    virtual void commit() = 0;
    // For callers that walk the tree themselves between access_rlock and
    // access_runlock: the root, its centre and half-size. The last argument
    // is not written.
    virtual void access_root(node** root, _vec3<float>* centre, float* half, int volatile** unused) = 0;
    virtual void access_rlock() = 0;
    virtual void access_runlock() = 0;

    // Entities whose sphere the ray (unit `dir`, `length`) may meet and
    // whose type bits hold every bit of `mask`. flags bit 1 (2) without bit
    // 2 (4): test mode, each candidate goes to the receiver during the walk
    // and a true answer ends the query with true. Flags bit 1 clear: collect
    // mode, candidates tested and reported in batches of 128 (the last after
    // the reader lock is left), answers ignored, false returned. Bits 1 and
    // 2 both set: nothing is visited.
    virtual bool q_ray(const entity_receiver& receiver, u32 flags, u32 mask, const _vec3<float>& origin,
                       const _vec3<float>& dir, float length) = 0;
    // Entities with every bit of `mask` whose sphere's box meets the box
    // [centre - half, centre + half] (inclusive), handed over during the
    // walk; answers ignored; returns 0. With flags bit 1 (2) nothing is
    // visited.
    virtual int q_box(const entity_receiver& receiver, u32 flags, u32 mask, const _vec3<float>& centre,
                      const _vec3<float>& half) = 0;
    // Entities in nodes the frustum meets, in batches; returns how many were
    // reported. flags bit 3 (8): only entities with any bit of `mask`, whose
    // sphere the frustum meets and, with a view point, that are large and
    // near enough (radius / squared distance >= min_ratio, distance to the
    // sphere <= max_distance). Bit 3 clear: raw batches, each followed by a
    // call with count 0. The last batch comes after the reader lock is left.
    virtual u32 q_frustum(const batch_receiver& receiver, u32 flags, u32 mask, const frustum* view,
                          const _vec3<float>* point, float min_ratio, float max_distance) = 0;
    // Commits as commit() does, with any delayed removal of `e` still
    // queued due now: what an entity's destructor needs, so that no queued
    // change refers to it when its memory goes.
    virtual void commit_for(entity* e) = 0;

protected:
    ~dbase() = default;
};

} // namespace uspatial

// The bits of the spatial query mask (an entity's type_flags).
namespace query_flag {
inline constexpr u16 drawn = 0x0001;
inline constexpr u16 fixed_sector = 0x0002;
inline constexpr u16 light = 0x0004;
inline constexpr u16 render_job = 0x0008;
inline constexpr u16 ghost = 0x0010;
inline constexpr u16 no_shadow = 0x0020;
inline constexpr u16 collideable = 0x0080;
inline constexpr u16 visible_for_ai = 0x0100;
inline constexpr u16 ai_target = 0x0200;
inline constexpr u16 transient = 0x0400;
inline constexpr u16 interest = 0x0800;
inline constexpr u16 block_ai_los = 0x1000;
inline constexpr u16 fast_explosion = 0x2000;
inline constexpr u16 sector_dirty = 0x8000;
// The bits update_flags recomputes.
inline constexpr u16 variable = 0x3D80;
} // namespace query_flag

// spatial_entity: a world thing's entry in the world's database
// (g_spatial_space), with the casts a query uses to find out what it met:
// the world objects and the render lights derive from it.
//
// Registering and moving through the database also mark the entry's sector
// for recomputation (query bit 0x8000), by atomic OR; take_stale_sector
// hands the look-up to one thread.
class spatial_entity : public uspatial::entity {
public:
    static constexpr u16 sector_dirty = query_flag::sector_dirty;

    spatial_entity();

    void spatial_register() override;
    void spatial_move() override;

    virtual uobject* dcast_uobject() { return nullptr; }
    // The counted object the entry is part of (a world object's one counted
    // base, which the layers above turn into their owner interfaces); null
    // for an entry of anything else.
    virtual gtl::intrusive_base* counted_object() { return nullptr; }
    virtual sound_receiver* dcast_sound_receiver() { return nullptr; }
    virtual void* dcast_editable() { return nullptr; }
};

// Takes the entity's stale-sector mark: true for the one thread that found
// it set and cleared it, which then looks the sector up and stores it;
// threads meeting it at once read the sector it had. A plain load while
// the mark is clear.
inline bool take_stale_sector(uspatial::entity& e)
{
    return (e.type_flags.load(std::memory_order_relaxed) & spatial_entity::sector_dirty) &&
           (e.type_flags.fetch_and(u16(~spatial_entity::sector_dirty), std::memory_order_relaxed) &
            spatial_entity::sector_dirty);
}
