#pragma once
// claymore_zone: a restrictor zone that level scripts switch on and off
// (activate_claymore). Level data always leaves it inactive; the saved
// game keeps its switch as "_active", applied only to a zone that has a
// collision form (the byte is read either way). The mine never refers to
// it.
//
// Threads: the game thread (scripts, loading and saving).

#include "core/types.h"
#include "objects/kinds/uobject_restrictor.h"

class claymore_zone : public uobject_restrictor {
public:
    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // Switches the zone's form; without a form nothing changes.
    void activate_claymore(bool on);
    void on_trigger(const hit_trigger&) override {}
    void clear_touching_ents() override {}
    claymore_zone* dcast_claymore_zone() override { return this; }

    u8 active = 0;
};
