#pragma once
// heap_zone ("HEAP_ZONE"): a zone whose collision form a script switches
// on and off (activate_heap) and which ignores its own trigger events: it
// keeps no list of the objects inside. After its level data the form is
// off; its saved state "_active" switches it again.
//
// Threads: the game thread.

#include "objects/kinds/uobject_zone.h"

class heap_zone : public uobject_zone {
public:
    // Switches the form on (flag not 0) or off; a zone without a form is
    // left as it is.
    void activate_heap(int flag);
    bool active() const { return m_active; }

    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void on_trigger(const hit_trigger&) override {}
    void clear_touching_ents() override {}
    heap_zone* dcast_heap_zone() override { return this; }

private:
    bool m_active = false;
};
