#pragma once
// uobject_aipoint ("O_AIPOINT"): a waypoint of NPC patrols, linked to up to
// four other points with weights. An NPC that reached the point asks it for
// the next one: a live link of weight 0 is taken outright, else a live link
// is drawn in proportion to its weight from the game's random numbers.
//
// The point is level data only (nothing goes into game saves) and leaves
// the spatial database and the scheduler after its first update.
//
// Threads: select_next runs on the asking NPC's thread and steps the shared
// game generator.

#include "objects/base/u_link.h"
#include "objects/base/uobject.h"

class uobject_aipoint : public uobject {
public:
    static constexpr int link_count = 4;

    struct link {
        u_link object;
        // 0: a forced next point.
        float weight = 0.0f;
    };

    iconstructable* _construct() override { return this; }
    bool scale_allowed() const override { return false; }
    void update_state(u32 time) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    u32 update_type() const override { return 0; }
    uobject_aipoint* dcast_uobject_aipoint() override { return this; }
    bool has_active_state() const override { return false; }

    // Empty when no link is alive.
    object_ref select_next();
    // Re-weights the link to `point`, or puts it in the first link whose
    // object is gone; false for an empty or dead point and when four live
    // links to other points are taken.
    bool add_link(const object_ref& point, float weight);

    link links[link_count];
};
