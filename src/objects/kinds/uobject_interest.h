#pragma once
// uobject_interest ("O_INTEREST"): a point placed for NPCs to look at. It
// carries only its interest record, enters spatial queries for interests
// (query bit 0x0800) when it draws looks, and leaves the scheduler after
// its first update. Nothing of it goes into game saves.

#include "objects/base/uobject.h"
#include "objects/kinds/interest_info.h"

class uobject_interest : public uobject {
public:
    iconstructable* _construct() override { return this; }
    bool scale_allowed() const override { return false; }
    void update_state(u32 time) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    const interest_info* interest() const override { return &info; }
    interest_info* interest() override { return &info; }
    u32 update_type() const override { return 0; }
    uobject_interest* dcast_uobject_interest() override { return this; }
    bool has_active_state() const override { return false; }

    interest_info info;
};
