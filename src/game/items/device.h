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
// switch may disable it).
class nightvision : public device {
public:
    static constexpr u32 flag_on = 1u << 0;

    nightvision* dcast_nightvision() override { return this; }

    void effect_disabled(int off) { m_effect_disabled = off != 0; }
    bool effect_disabled() const { return m_effect_disabled; }
    // The screen effect follows the device.
    void update_effects() { m_effect_shown = (nv_flags & flag_on) != 0 && !m_effect_disabled; }
    bool effect_shown() const { return m_effect_shown; }

    u32 nv_flags = 0;

private:
    bool m_effect_disabled = false;
    bool m_effect_shown = false;
};

// The hand-cranked charger: of no use while the battery is full; busy
// while it is cranked; it may put itself away after a use.
class charger : public device {
public:
    charger* dcast_charger() override { return this; }

    bool can_use() const { return !battery_full; }
    void need_auto_deactivate(bool on) { auto_deactivate = on; }
    bool is_item_busy() const override { return cranking; }

    bool battery_full = false;
    bool cranking = false;
    bool auto_deactivate = false;
};
