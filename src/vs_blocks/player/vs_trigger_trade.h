#pragma once
// The trade scene's trigger, of the player family (player_blocks.h).
//
// vs::trigger_trade ("trade/trade trigger"): one block per trader. Its
// numbered objects are the goods on offer (the entities linked to its
// "Object %d" outputs), its outputs tell the script what happens on the
// screen, its settings choose the screen and how it behaves. Activated, it
// hands itself to the HUD manager, which opens the weapon trade screen
// (trade type 0) or the exchange screen (1); the screen then asks it for
// the offer through vs::itrigger_trade and reports back through it. The
// screens see the offered list, never the object table: the indices of the
// enabled objects with a linked entity, ascending.
//
// Threads: the thread that runs the graph (the game thread), which is also
// the one the screens call it from.

#include <array>
#include <utility>

#include "core/containers/u_vector.h"
#include "objects/base/u_link.h"
#include "objects/vs/itrigger_trade.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

class trigger_trade : public trigger_abstract, public itrigger_trade {
public:
    // The object table's room.
    static constexpr u32 max_objects = 24;
    static constexpr u32 none = 0xFFFFFFFFu;

    // The outputs activate_signal and the notifications fire.
    pin_output nomoney, success, toomany, finish, the_same, no_buy, no_sell;
    pin_output reserved;
    target_ref storage_target;
    pin_output customize_start, customize_finish;
    target_ref customize_point;
    pin_output object_browse, customize_browse, context_browse, trade_start, trade_finish, customize_cat_browse;
    target_ref customize_price_entity;
    pin_input preset_up{this, on<&trigger_trade::on_preset_up>{}};
    pin_input preset_down{this, on<&trigger_trade::on_preset_down>{}};

    // One offered object: its pins and whether it is enabled.
    std::array<target_ref, max_objects> objects;
    std::array<pin_output, max_objects> object_activate, object_deactivate;
    std::array<pin_input, max_objects> enable_inputs = make_inputs<true>(std::make_index_sequence<max_objects>{});
    std::array<pin_input, max_objects> disable_inputs = make_inputs<false>(std::make_index_sequence<max_objects>{});
    std::array<u32, max_objects> reserved_values{};
    std::array<bool, max_objects> enabled{};

    u8 trade_type = 0;
    u32 current_object = none;
    u32 object_count = 0;
    u32 trade_preset = 0;
    bool sell_attaches = true;
    bool attach_needed = false;
    bool charity_mode = false;
    bool allow_exchange = true;
    float track_accrue = 0, track_falloff = 0;
    u_link custom_price;
    bool customising = false;
    u_vector<u32> offered;
    u_vector<u16> saved_ids;

    trigger_trade();
    trigger_trade(const trigger_trade& other) = default;
    // The screen that holds it lets it go.
    ~trigger_trade() override;

    // "activate", "deactivate", "Trade preset +", "Trade preset -", then
    // "Enable Object %d", "Disable Object %d" for each object.
    void enumerate_input_pins(input_enumerator each) override;
    // The outcome pins, each object's "activate"/"deactivate", a reserved
    // pin, "target", the customisation and browse pins, each "Object %d",
    // "customize price entity". Enumerating rebuilds the offered list.
    void enumerate_output_pins(output_enumerator each) override;

    // Opens the screen of the trade type, every time it arrives.
    void on_activate() override;
    // While on: closes the screen; the trigger stays on.
    void on_deactivate() override;
    void link() override;
    // The screen that holds it lets it go (closing it).
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // ---- vs::itrigger_trade ----
    u32 get_objects_count() override { return offered.size(); }
    gtl::weak_ptr<uobject> get_object(u32 index) override;
    void select_object(u32 index) override;
    u8 get_trade_preset() override { return u8(trade_preset); }
    bool is_charity_mode() override { return charity_mode; }
    bool is_exchange_allowed() override { return allow_exchange; }
    bool can_sell_attaches() const override { return sell_attaches; }
    bool need_attach() override { return attach_needed; }
    float camera_track_accrue() override { return track_accrue; }
    float camera_track_falloff() override { return track_falloff; }
    gtl::weak_ptr<uobject> get_storage_entity() override;
    gtl::weak_ptr<uobject> get_customize_entity() override;
    gtl::weak_ptr<uobject> get_custom_price_entity() override;
    void activate_signal(u32 code) override;
    void on_slot_browse() override { fire_while_on(object_browse); }
    void on_context_browse() override { fire_while_on(context_browse); }
    void on_the_same_use() override { fire_while_on(the_same); }
    void on_trade_start() override { fire_while_on(trade_start); }
    void on_trade_finish() override { fire_while_on(trade_finish); }
    void on_customize_browse() override { fire_while_on(customize_browse); }
    void on_customize_cat_browse() override { fire_while_on(customize_cat_browse); }
    void activate_trader(bool) override {}
    void deactivate_trigger() override;
    void start_customize() override;
    void end_customize() override;
    const u_vector<u16>& saved_weapon_item_id() override { return saved_ids; }
    void save_weapon_item_id(u16 id) override;
    void clear_saved_weapon_item_ids() override { saved_ids.release(); }

    // The offered list again from the table: enabled objects with a link.
    void rebuild_offered();
    void enable_object(u32 index);
    void disable_object(u32 index);

private:
    template <bool Enable, size_t... N>
    std::array<pin_input, max_objects> make_inputs(std::index_sequence<N...>)
    {
        if constexpr (Enable)
            return {pin_input(this, on<&trigger_trade::on_enable<N>>{})...};
        else
            return {pin_input(this, on<&trigger_trade::on_disable<N>>{})...};
    }
    template <size_t N>
    void on_enable()
    {
        enable_object(N);
    }
    template <size_t N>
    void on_disable()
    {
        disable_object(N);
    }
    void on_preset_up();
    void on_preset_down();
    // The object count from stored data: above the table's room the table
    // holds 24, with one "!G" line a load (`told`); the records beyond are
    // read and dropped by the caller.
    void resize_table(u32 count, const char* key, bool& told);
};

} // namespace vs
