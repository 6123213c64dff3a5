#pragma once
// device: the hand-held devices the player finds in its inventory slots,
// the gas mask (gasmask.h), night vision and the charger. Here the state
// the player's devices ask of them: activated (the item's activated byte),
// hiding (being put away) and deactivated (neither). The devices' own
// records, views and power come with their kinds (items_kinds.h still
// names placeholders); until then their state is set by whoever makes
// them.
//
// Threads: the game thread (the player's frame and its inventory).

#include "game/items/inventory_item_object.h"
#include "game/items/operable_item.h"

class device : public inventory_item_object, public operable_item {
public:
    device() : operable_item(this) {}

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
