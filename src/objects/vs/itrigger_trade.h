#pragma once
// vs::itrigger_trade: a level script's trade trigger as the trade screens
// see it. The trigger asks the HUD to open a screen and hands itself over;
// the screen and its bars read the trader's offer from it, tell it what the
// player browses and report every deal's outcome through activate_signal.
// The screens hold a plain pointer and never own the trigger: the trigger
// closes its screen before it goes.
//
// Threads: the game thread (the HUD update and the screens' input).

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

namespace vs {

class itrigger_trade {
public:
    // The outputs activate_signal names.
    enum signal : u32 {
        signal_toomany = 0,
        signal_success = 1,
        signal_the_same = 2,
        signal_nomoney = 3,
        signal_no_buy = 4,
        signal_no_sell = 5,
    };

    virtual ~itrigger_trade() = default;

    // ---- the offer ----
    // The offered objects (not 0 enables the trade entries); an empty
    // reference for an index past them.
    virtual u32 get_objects_count() = 0;
    virtual gtl::weak_ptr<uobject> get_object(u32 index) = 0;
    virtual void select_object(u32 index) = 0;
    virtual u8 get_trade_preset() = 0;
    virtual bool is_charity_mode() = 0;
    virtual bool is_exchange_allowed() = 0;
    virtual bool can_sell_attaches() const = 0;
    virtual bool need_attach() = 0;
    // Blend-in and blend-out times of the screen's camera tracks.
    virtual float camera_track_accrue() = 0;
    virtual float camera_track_falloff() = 0;
    virtual gtl::weak_ptr<uobject> get_storage_entity() = 0;
    virtual gtl::weak_ptr<uobject> get_customize_entity() = 0;
    virtual gtl::weak_ptr<uobject> get_custom_price_entity() = 0;

    // ---- outcomes and notifications ----
    // Signals that output, only while the trigger is active.
    virtual void activate_signal(u32 code) = 0;
    virtual void on_slot_browse() = 0;
    virtual void on_context_browse() = 0;
    virtual void on_the_same_use() = 0;
    virtual void on_trade_start() = 0;
    virtual void on_trade_finish() = 0;
    virtual void on_customize_browse() = 0;
    virtual void on_customize_cat_browse() = 0;
    // Starts (true) or stops the trader's presentation.
    virtual void activate_trader(bool on) = 0;
    // Runs the trigger's deactivation when it is active (a screen opened
    // again without having been closed).
    virtual void deactivate_trigger() = 0;
    virtual void start_customize() = 0;
    virtual void end_customize() = 0;

    // ---- the attachments seen during this visit ----
    virtual const u_vector<u16>& saved_weapon_item_id() = 0;
    // Adds the id unless it is there already.
    virtual void save_weapon_item_id(u16 id) = 0;
    virtual void clear_saved_weapon_item_ids() = 0;
};

// The ammunition exchange's older trigger as a screen would query it: its
// numbered objects (no entities behind them), a selection and three
// outcomes. Nothing opens a screen for it; the trade trigger of trade type
// 1 opens the exchange screen.
class itrigger_bullet_ex {
public:
    // The outputs activate_signal names (not the trade trigger's order).
    enum signal : u32 {
        signal_success = 0,
        signal_nomoney = 1,
        signal_toomany = 2,
    };

    virtual ~itrigger_bullet_ex() = default;

    virtual u32 get_objects_count() = 0;
    // Always empty: the objects are numbers.
    virtual gtl::weak_ptr<uobject> get_object(u32 index) = 0;
    virtual u32 get_selected_object() = 0;
    // Nothing for an index at or past the count.
    virtual void select_object(u32 index) = 0;
    virtual void deactivate_trigger() = 0;
    virtual void activate_signal(u32 code) = 0;
    // Always 0.
    virtual u32 get_object_course(u32 index) = 0;
};

} // namespace vs
