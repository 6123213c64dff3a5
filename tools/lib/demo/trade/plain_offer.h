#pragma once
// A trade trigger that offers nothing, for the tools and the tests that
// open the trade screens without a level's trader: its flags are the
// caller's, it counts the deactivations asked of it and keeps the last
// outcome signalled.

#include "objects/vs/itrigger_trade.h"

namespace vfx {

class plain_offer : public vs::itrigger_trade {
public:
    u32 get_objects_count() override { return 0; }
    gtl::weak_ptr<uobject> get_object(u32) override { return {}; }
    void select_object(u32) override {}
    u8 get_trade_preset() override { return preset; }
    bool is_charity_mode() override { return charity; }
    bool is_exchange_allowed() override { return exchange; }
    bool can_sell_attaches() const override { return false; }
    bool need_attach() override { return false; }
    float camera_track_accrue() override { return 0; }
    float camera_track_falloff() override { return 0; }
    gtl::weak_ptr<uobject> get_storage_entity() override { return {}; }
    gtl::weak_ptr<uobject> get_customize_entity() override { return {}; }
    gtl::weak_ptr<uobject> get_custom_price_entity() override { return {}; }
    void activate_signal(u32 code) override { last_signal = code; }
    void on_slot_browse() override {}
    void on_context_browse() override {}
    void on_the_same_use() override {}
    void on_trade_start() override {}
    void on_trade_finish() override {}
    void on_customize_browse() override {}
    void on_customize_cat_browse() override {}
    void activate_trader(bool) override {}
    void deactivate_trigger() override { ++deactivations; }
    void start_customize() override {}
    void end_customize() override {}
    const u_vector<u16>& saved_weapon_item_id() override { return saved; }
    void save_weapon_item_id(u16 id) override { (void)saved.push_back(id); }
    void clear_saved_weapon_item_ids() override { saved.clear(); }

    bool charity = false;
    bool exchange = true;
    u8 preset = 0;
    u32 last_signal = 0xFFFFFFFF;
    u32 deactivations = 0;
    u_vector<u16> saved;
};

} // namespace vfx
