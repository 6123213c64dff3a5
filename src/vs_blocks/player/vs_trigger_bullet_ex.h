#pragma once
// The ammunition exchange's older trigger, of the player family
// (player_blocks.h).
//
// vs::trigger_bullet_ex ("trade/bullet exchange", not offered by the
// editor): a reduced trade trigger. It keeps numbered objects with their
// selection outputs and three outcome outputs and answers its query
// interface (vs::itrigger_bullet_ex), but opens no screen: activating it
// switches the pad's vibration off; deactivating it, while it is on,
// deselects the current object, hides the exchange screen and switches the
// vibration back on. The trigger stays on either way.
//
// Level data after trigger_abstract's "active": "current_object" (u32, all
// ones for none), "objects_count_pre" (u32), per object before graph
// version 12 "object_%d_descr", "object_%d_name" (stringz) and
// "object_%d_cost" (u16), read and dropped, from version 13 a reserved u32
// kept with the object (version 12: nothing per object), then
// "objects_count" (u32). Written in the newest form. A count above
// `max_objects` keeps that many, with one "!G" line, the records beyond
// read and dropped.
//
// Threads: the thread that runs the graph (the game thread).

#include "core/containers/u_vector.h"
#include "objects/vs/itrigger_trade.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

class trigger_bullet_ex final : public trigger_abstract, public itrigger_bullet_ex {
public:
    static constexpr u32 none = 0xFFFFFFFFu;
    // The most objects a graph can give it: far more than a scene shows,
    // and a bound on what a damaged count may allocate.
    static constexpr u32 max_objects = 1024;

    // What an object keeps: its selection outputs and the reserved value.
    struct exchange_object {
        pin_output activated, deactivated;
        u32 reserved = 0;
    };

    pin_output nomoney, success, toomany, finish, no_buy, no_sell;
    target_ref storage_target;
    u_vector<exchange_object> objects;
    u32 current_object = none;

    trigger_bullet_ex() = default;
    trigger_bullet_ex(const trigger_bullet_ex& other) = default;

    // "nomoney", "success", "toomany", "finish", "no buy (for ammo)", "no
    // sell (for ammo)", each object's "Object %d activate" and "Object %d
    // deactivate", "target".
    void enumerate_output_pins(output_enumerator each) override;
    void on_activate() override;
    void on_deactivate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // ---- vs::itrigger_bullet_ex ----
    u32 get_objects_count() override { return objects.size(); }
    gtl::weak_ptr<uobject> get_object(u32) override { return {}; }
    u32 get_selected_object() override { return current_object; }
    void select_object(u32 index) override;
    void deactivate_trigger() override;
    void activate_signal(u32 code) override;
    u32 get_object_course(u32) override { return 0; }

private:
    // Sizes the table for a stored count; false when it cannot.
    bool resize_table(u32 count, const char* key, bool& told);
};

} // namespace vs
