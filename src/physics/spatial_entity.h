#pragma once
// uspatial::entity: an object's entry in the spatial database.
//
// The entry holds what queries filter and test on: the 16-bit query mask
// (changed only by atomic OR, AND and exchange, since queries on worker
// threads read it), the sector, and the bounding sphere, with the sphere
// recorded at the entry's last move through the database.
//
// The entry's own bookkeeping is here; inserting, removing and moving go
// through the database (uSpatialDB, physics_world.h), whose tree and
// queries come with the spatial database itself. An entry made without a
// database keeps only its bookkeeping.
//
// Threads: register, unregister and move run on the thread that updates the
// object; the mask may be read anywhere.

#include <atomic>

#include "core/math/vector.h"
#include "core/types.h"

class uSpatialDB;

namespace uspatial {

class entity {
public:
    static constexpr u16 no_sector = 0xFFFF;

    explicit entity(uSpatialDB* database) : database(database) {}
    entity(const entity&) = delete;
    entity& operator=(const entity&) = delete;
    virtual ~entity() = default;

    // Enters the database when not in it; the sector is unknown until the
    // database places the entry.
    virtual void spatial_register();
    // Leaves the database when in it.
    virtual void spatial_unregister(u8 reason);
    // Records the sphere as the entry's position in the database when the
    // centre has left the box of half-size (recorded radius - radius)
    // around the recorded centre.
    virtual void spatial_move();
    // The centre, with the radius as fourth component.
    virtual _vector spatial_sector_point() const;

    bool registered() const { return node != nullptr; }
    // Whether the centre has left the box of half-size (recorded radius -
    // radius) around the recorded centre.
    bool left_recorded_box() const;

    uSpatialDB* database;
    // The entry's node in the database; non-null while registered (the
    // entry is its own node until the database keeps a tree).
    void* node = nullptr;
    std::atomic<u16> query_mask{0};
    u16 sector = no_sector;
    _vec3<float> center = {0, 0, 0};
    float radius = 0;
    _vec3<float> moved_center = {0, 0, 0};
    float moved_radius = 0;
};

// What a point search met: up to four entries.
class collider {
public:
    static constexpr u32 capacity = 4;

    // False when full.
    bool add(entity* found);

    entity* results[capacity] = {};
    u32 count = 0;
};

} // namespace uspatial
