#pragma once
// medkit: the player's healing device, a case of up to five ampoules, the
// item of inventory slot 7 ("MEDKIT", made by object_manager_hud<medkit,
// medkit_hud_item, 0>). Using it (action 44, Q) takes it into the hands and
// plays the injection of one ampoule drawn at random among the full ones
// (urandom::primary); the motion's heal tag ("event_heal") boosts the
// holder's regeneration and sends the network use of kind 8, whose arrival
// (net_med) spends the ampoule. At the end of the motion the medkit leaves
// the hands again (state 0). Medkits picked up in the world pour their
// ampoules, scaled by the difficulty's "medkit" loot factor, into the one
// carried.
//
// The ampoules: bit i (0..4) of `ampule_mask` set, ampoule i is full; no
// other bits are ever set. The ampoule of the injection under way is the
// item's second active u32, saved as "_used_amp" (255: none).
//
// Record, after the device's: "regeneration_boost_time",
// "regeneration_boost_factor", "cost", "event_heal", "anim" (the injection
// motions, one per ampoule position, by base name); the view model's
// record (medkit_hud_item) follows. Level data after the device's:
// "ampulas_num", the number of full ampoules (cut to 5 with a "!" line),
// which rebuilds the mask as its lowest bits: positions are not kept.
//
// Threads: the game thread (the medkit's update, its view model's motion
// events, the inventory's steps, the serial step's network uses).

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/device.h"

// The medkit's first-person model: the case with one bone per ampoule
// position ("bone_ampule_prefix" followed by 0 to 4), shown while the
// ampoule is full.
class medkit_hud_item : public device_hud_item {
public:
    static constexpr u32 ampoules = 5;
    static constexpr u16 no_bone = 0xFFFF;

    struct static_params : device_hud_item::static_params {
        str_shared bone_ampule_prefix;
        // The skeleton's bone of each position; no_bone when it lacks it.
        u16 ampule_bones[ampoules] = {no_bone, no_bone, no_bone, no_bone, no_bone};

        // The device view model's record, then the prefix; the bones are
        // looked up in the view model's skeleton.
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version);
        void save(u_archive& out) const;
    };

    using device_hud_item::device_hud_item;

    void on_load_static_data() override;
    virtual void on_dress_end() {}
    // Shows bone i (with its children) when bit i of the mask is set, hides
    // it otherwise; positions without a bone are skipped.
    void update_ampules(u32 mask);

    const static_params* params = nullptr;
};

class medkit : public device {
public:
    static constexpr u32 ampoules = medkit_hud_item::ampoules;
    static constexpr u32 full_mask = (1u << ampoules) - 1;
    static constexpr u32 no_ampoule = 255;

    struct static_params : device::static_params {
        float regeneration_boost_time = 0;
        float regeneration_boost_factor = 0;
        u32 cost = 0;
        str_shared event_heal;
        motions_t anim;

        // The device's record, then the medkit's keys (the header's list).
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    medkit() { active_u32[1] = no_ampoule; }

    const static_params* medkit_params() const
    {
        return params ? static_cast<const static_params*>(&device_params()) : nullptr;
    }
    // The view model's record, handed over as the record attaches.
    void on_view_params(const medkit_hud_item::static_params& view) { m_view = &view; }

    // ---- the ampoules ----
    u32 ampule_mask = 0;
    u32 ampules_num() const;
    // The mask becomes the lowest min(count, 5) bits.
    void set_ampules(u32 count);
    // Fills up to `count` of the lowest empty positions; what does not fit
    // is lost. Returns how many went in.
    u32 add_ampules(u32 count);
    // The ampoule of the injection under way (0..4), or no_ampoule.
    u32 used_amp() const { return active_u32[1]; }
    void used_amp(u32 index) { active_u32[1] = index; }
    // The n-th full position (n from 1) counted from bit 0; no_ampoule
    // when there are fewer than n.
    static u32 nth_full(u32 mask, u32 n);

    // ---- the use ----
    // Refused (false, the activated flag cleared) when no ampoule is left.
    bool activate() override;
    // Draws the ampoule and plays its injection.
    void play_anim_dress() override;
    // The injection motion of the drawn ampoule.
    void play_injection();
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    // The heal of the injection under way: the holder's boost, the idle
    // track, the network use. Nothing without a human holder.
    void inject();
    void throw_ampule();
    // The use of kind 8 arrived: the player's own medkit spends the
    // injected ampoule and tells the HUD; another player's loses its
    // highest full ampoule.
    void net_med() override;
    // The player's boost ended (death, a restore): the "medkit_idle"
    // camera tracks stop.
    virtual void on_boost_end();

    // ---- the take ----
    bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet) override;
    void on_item_take(int flag) override;
    bool can_be_taken(const cplayer* player, int report, int& useless, int force, u32 extra) const override;
    bool get_loot(const cplayer* player, float& factor) const override;

    // ---- the item ----
    medkit* dcast_medkit() override { return this; }
    using device::units;
    u32 units() const override { return ampules_num(); }
    void units(u32 count) override { set_ampules(count); }
    bool is_item_busy() const override { return true; }
    bool may_be_destroyed() const override { return ampules_num() == 0; }
    bool can_take_twise() const override { return false; }
    bool can_drop() const override { return false; }
    // The HUD's medkit display: shown, and flashed as useless.
    void hud_show() override;
    void show_useless_item() override;
    void nl_reset() override;
    void inventory_hud_destroy() { do_state_switch(state_deactivated, 1); }
    void on_after_hud_item_destroy() override;
    void on_hud_item_init() override;
    const char* p1_u32() const override { return "ampulas_num"; }
    const char* p1_u32_editor() const override { return "Medkit\\Ampulas"; }
    const char* p2_u32_active() const override { return "_used_amp"; }
    u32 cost() const { return medkit_params() ? medkit_params()->cost : 0; }

    // ---- persistence ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The device's; an injected ampoule past position 4 is cut to none
    // with a "!" line.
    void load_active(u_archive& in, u16 version) override;

private:
    const medkit_hud_item::static_params* m_view = nullptr;
};
