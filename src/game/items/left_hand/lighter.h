#pragma once
// lighter: the hand device of inventory slot 19 ("LIGHTER", made by
// object_manager_hud<lighter, lighter_hud_item, 0>), used in the left hand
// while the right hand keeps its weapon. The player's lighter action asks
// the held weapon for its left-hand action on slot 19; the weapon's
// left-hand motion then drives the lighter through the inventory, which
// forwards its tags: "prepare_hud" (prepare_no_hud), "prepare_hud_drop"
// (state 5), "action_hud_drop" (state 0), "action_hud_deactivate" (a
// motion of the no-hud set), "special_on" and "special_off" (the flame).
// The view model's "start_wick" and "stop_wick" tags light and put out the
// flame too; "no_hud_idle" is swallowed.
//
// Lit and unlit are not device states: the flame (lighters_wick.h, carried
// by the view model) burns from start_wick to stop_wick, which also report
// to the owning player's milestone flag and play "snd_on" / "snd_off". In
// the left hand the lighter runs 4 (idle without view model) -> 5 -> 0 and
// counts as activated in 4 and 5. Each update feeds the player's way-point
// direction into the flame of the view model it holds.
//
// The weapon's left-hand motion lights the flame before its end switches
// the lighter to 4: until then the lighter is hidden, and its view model,
// only lent for the lighting, goes back at its next update; the kind's
// manager makes the next one anew, unlit. So the lighter remembers that
// its flame burns, and the view model it shows is lit again.
//
// Record, after the device's: "device_no_hud" (motion set), "start_wick",
// "stop_wick", "no_hud_idle" (tag names), "snd_on", "snd_off"; the view
// model's record follows: the device view model's, the wick's fourteen
// fields, "device_no_hud" (the motion its init starts). Saved: the
// device's only, so after a load the flame is out.
//
// Threads: the game thread (items, motions and the HUD); no locks.

#include "core/strings/str_shared.h"
#include "game/items/device.h"
#include "game/items/left_hand/lighters_wick.h"
#include "sound/sound.h"

// The left-hand items' view model asks the HUD to hang it at the item's
// "attach_hud_loc" of the shown view model while the item is not off
// (`on`: the view model is shown; off: it is not).
void left_hand_attach(device& item, bool on);

class lighter_hud_item : public device_hud_item, public lighters_wick {
public:
    struct static_params : device_hud_item::static_params {
        lighters_wick::static_params wick;
        str_shared device_no_hud;

        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version);
        void save(u_archive& out) const;
    };

    using device_hud_item::device_hud_item;

    // The hud item's load, then the wick's models and light.
    void on_load_static_data() override;
    // The no-hud motion becomes current.
    void init() override;
    void update_hud_state() override { update_wick(); }
    void hud_render(hud_renderstate& state) override;
    urender::model* lighter_model() const override { return hud_model.get(); }
    _matrix lighter_transform() const override { return transform; }
    const lighters_wick::static_params* current_params() const override
    {
        return params ? &params->wick : lighters_wick::current_params();
    }

    const static_params* params = nullptr;
};

class lighter : public device {
public:
    static constexpr u8 state_drop_prepared = 5;

    struct static_params : device::static_params {
        motions_t device_no_hud;
        str_shared start_wick;
        str_shared stop_wick;
        str_shared no_hud_idle;
        // Shared by every lighter of the record: a playback not finished yet
        // is not started again.
        mutable usound::sound snd_on;
        mutable usound::sound snd_off;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    const static_params* lighter_params() const
    {
        return params ? static_cast<const static_params*>(&device_params()) : nullptr;
    }
    lighter_hud_item* lighter_hud() { return static_cast<lighter_hud_item*>(device_hud()); }

    // True in states 4 and 5 (the left hand's).
    bool activated() const;
    // The owning player lights the flame: the milestone, the flame, "snd_on".
    // Nothing for another holder.
    void start_wick();
    void stop_wick();

    // ---- the left hand ----
    bool need_LH_end() const override { return false; }
    void smart_deactivate() override { no_hud_drop(); }
    void prepare_no_hud() override { play_anim_idle(false); }
    void prepare_no_hud_drop() override { do_state_switch(state_drop_prepared, 1); }
    void no_hud_drop() override { do_state_switch(state_deactivated, 1); }
    // A motion of the no-hud set; nothing for an empty set.
    void no_hud_deactivate() override;
    void on_special_activate() override { start_wick(); }
    void on_special_deactivate() override { stop_wick(); }

    // ---- the device ----
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // The device's switch; state 0 reports milestone 0 to the owner.
    void do_state_switch(u8 state, int flag) override;
    // The device's update, then the way point into the flame of the view
    // model held; a hidden lighter, whose view model the device's update
    // has just given back, is not lent one again only for that.
    void update_state(u32 dt) override;
    // The container's showing, the attach request, and a burning flame lit
    // on the view model shown.
    void on_hud_item_init() override;
    void on_hud_item_deinit() override;

private:
    cplayer* owning_player() const;
    void flame_sound(usound::sound& sound) const;

    // The flame burns: lit by start_wick, put out by stop_wick, whatever
    // view model carried it. Not saved: after a load the flame is out.
    bool m_lit = false;
};
