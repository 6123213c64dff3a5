#pragma once
// shield: the hand device of inventory slot 21 ("SHIELD", made by
// object_manager_hud<shield, shield_hud_item, 0>), held in the left hand
// while the right hand keeps its weapon, driven as the lighter is
// (lighter.h) by the weapon's left-hand motion through the inventory's
// forwarded tags. It has no hit or damage handling of its own. In the left
// hand it runs 4 (idle without view model) -> 5 ("prepare_hud_drop") -> 0
// ("action_hud_drop"); only state 3 counts as activated, as for any device.
//
// Record, after the device's: "device_no_hud" (motion set); the device view
// model's record follows. The no-hud idle tag has no key in the data: it
// stays empty, so only a tag of empty name switches to state 4.
//
// Threads: the game thread; no locks.

#include "game/items/device.h"

using shield_hud_item = device_hud_item;

class shield : public device {
public:
    static constexpr u8 state_drop_prepared = 5;

    struct static_params : device::static_params {
        motions_t device_no_hud;
        // No key fills it (see the header).
        str_shared no_hud_idle;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    const static_params* shield_params() const
    {
        return params ? static_cast<const static_params*>(&device_params()) : nullptr;
    }

    bool need_LH_end() const override { return false; }
    void prepare_no_hud() override { play_anim_idle(false); }
    void prepare_no_hud_drop() override { do_state_switch(state_drop_prepared, 1); }
    void no_hud_drop() override { do_state_switch(state_deactivated, 1); }
    void no_hud_deactivate() override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_hud_item_init() override;
    void on_hud_item_deinit() override;
};
