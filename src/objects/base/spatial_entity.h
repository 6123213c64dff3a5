#pragma once
// spatial_entity: the world object's entry in the spatial database, with
// the casts a spatial query uses to find out what it met.
//
// Registering and moving through the database also mark the entry's sector
// for recomputation (query bit 0x8000), by atomic OR; take_stale_sector
// hands the look-up to one thread.

#include "spatial/spatial_entity.h"

class sound_receiver;
class uobject;

class spatial_entity : public uspatial::entity {
public:
    static constexpr u16 sector_dirty = 0x8000;

    spatial_entity();

    void spatial_register() override;
    void spatial_move() override;

    virtual uobject* dcast_uobject() { return nullptr; }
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
