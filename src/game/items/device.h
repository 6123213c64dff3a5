#pragma once
// device: the hand-held devices the player finds in its inventory slots,
// the gas mask (gasmask.h), night vision, the charger and the trip mine
// (game/throwables/claymore/). Here the state the player's devices ask of
// them: activated (the item's activated byte), hiding (being put away) and
// deactivated (neither). The devices' own records, views and power come
// with their kinds (items_kinds.h still names placeholders); until then
// their state is set by whoever makes them.
//
// The hand device's part every device kind shares: its record (the item's
// part, the view model's hud part and the screen part, in that order), the
// operable state (0 and 127 deactivated, 3 activated; a kind adds its own
// states) kept in step with the item's activated byte, the view model
// container shown while the holder looks through the hud, and the state in
// the saved game after the item's ("_device_state").
//
// Threads: the game thread (the player's frame and its inventory).

#include "game/items/inventory_item_object.h"
#include "game/items/operable_item.h"
#include "game/items/ui_entity_params.h"
#include "objects/base/chud_item.h"

// A device's first-person view model: the hud item of its kind's record.
class device_hud_item : public chud_item {
public:
    struct static_params : chud_item::static_params {
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version)
        {
            (void)version;
            chud_item::static_params::load(in, model);
        }
        void save(u_archive& out) const { chud_item::static_params::save(out); }
    };

    using chud_item::chud_item;

    const static_params* params = nullptr;
};

class device : public inventory_item_object, public operable_item, public chud_item_container {
public:
    static constexpr u8 state_deactivated = 0;
    static constexpr u8 state_activated = 3;

    struct static_params : inventory_item_object::static_params, chud_item_container::static_params {
        ui_entity_params ui;

        // The item's part, the hud part, then the screen part.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    device() : operable_item(this) {}

    const static_params& device_params() const { return *static_cast<const static_params*>(params); }

    // The item's step, then the view model follows the holder's hud.
    void update_state(u32 dt) override;
    // The operable state, the item's activated byte set in state 3.
    void do_state_switch(u8 state, int flag) override;
    void use_begin(const object_ref& user) override { inventory_item_object::use_begin(user); }
    // Operable state 3; and 0 or none (127). The names say "state": the
    // item's `activated` byte and the gas mask's deactivated() keep theirs.
    bool activated_state() const { return current_state() == state_activated; }
    bool deactivated_state() const { return current_state() == state_deactivated || current_state() == no_state; }
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    // The container keeps no level data.
    void save_dynamic(u_archive& out) override { inventory_item_object::save_dynamic(out); }
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // ---- the view model container ----
    chud_item_container* dcast_chud_item_container() override { return this; }
    uobject* container_object() override { return this; }
    // A device of no registered kind has no view model of its own.
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
    const chud_item_container::static_params* hud_params() const override
    {
        return params ? static_cast<const chud_item_container::static_params*>(&device_params()) : nullptr;
    }

    bool activated_item() const override { return activated != 0; }
    operable_item* dcast_operable_item() override { return this; }
    // Neither on nor being put away.
    bool deactivated() const { return activated == 0 && !m_hiding; }
    bool is_hiding() const { return m_hiding; }
    void hiding(bool on) { m_hiding = on; }

private:
    bool m_hiding = false;
};

// Night vision: bit 0 of its flag word is on; the screen effect shows while
// it is on and the effect is not disabled (a script or the player's own
// switch may disable it). While on it draws `power_consumption` of the
// charger's voltage a second; the player's vitals tell it the voltage it
// gets (0 without a charger).
class nightvision : public device {
public:
    static constexpr u32 flag_on = 1u << 0;

    nightvision* dcast_nightvision() override { return this; }

    void effect_disabled(int off) { m_effect_disabled = off != 0; }
    bool effect_disabled() const { return m_effect_disabled; }
    // The screen effect follows the device.
    void update_effects() { m_effect_shown = (nv_flags & flag_on) != 0 && !m_effect_disabled; }
    bool effect_shown() const { return m_effect_shown; }

    // What it draws a second: its consumption while on, else nothing.
    float consumption() const { return activated_item() ? power_consumption : 0.0f; }
    void update_power(float voltage) { power = voltage; }

    u32 nv_flags = 0;
    // The device parameter: voltage drawn a second while switched on.
    float power_consumption = 0.01f;
    // The voltage it got in the last vitals step.
    float power = 0;

private:
    bool m_effect_disabled = false;
    bool m_effect_shown = false;
};

// The hand-cranked charger: of no use while the battery is full; busy
// while it is cranked; it may put itself away after a use. Its output
// voltage (0 to 1) feeds the torch and the night vision, which draw on it
// through consume_voltage.
class charger : public device {
public:
    charger* dcast_charger() override { return this; }

    // Lowers the output voltage by amount x discharge (the difficulty's
    // battery factor), never below 0; a battery drawn on is no longer full.
    // Nothing for an amount or factor that is not above 0 (or not a
    // number): a negative draw would charge the battery. The owner is the
    // body that draws (the player).
    void consume_voltage(float amount, float discharge, uobject* owner)
    {
        (void)owner;
        const float drawn = amount * discharge;
        if (!(amount > 0) || !(discharge > 0) || !(drawn > 0))
            return;
        voltage = voltage > drawn ? voltage - drawn : 0.0f;
        battery_full = false;
    }

    bool can_use() const { return !battery_full; }
    void need_auto_deactivate(bool on) { auto_deactivate = on; }
    bool is_item_busy() const override { return cranking; }

    float voltage = 1.0f;
    bool battery_full = false;
    bool cranking = false;
    bool auto_deactivate = false;
};
