#pragma once
// filter: the player's filter stock, the one item of inventory slot 8
// ("FILTER"). Filters are not counted one by one: the item's `time` is the
// whole stock of spare filter time in seconds, and its capacity is its
// record's "slot_max_num" (or the control player's script override). The
// worn gas mask (gasmask.h) loads its time from the stock and gives the
// unspent time back when it is taken off.
//
// A filter found in the world brings at least 60 s (scaled by the
// difficulty's "filter" factor, cut to the room left) and can be taken
// only while 60 s of room are left; taken by a body that has a stock it
// pours into it and goes. Changing the filter (inventory action 53) is the
// stock item's own dress motion: it marks the worn mask, which spends
// nothing meanwhile, and at the motion's end the mask reloads from the
// stock.
//
// Record: the device's, then "spent_threshold" (fp32). Level data after
// the device's: "timer" (fp32, the stock; a negative or not-a-number one
// becomes 0 with a "!" line). Each filter read adds one to the level's
// filter count.
//
// Threads: the game thread.

#include "game/items/device.h"

class gasmask;

// The filter's view model: the device's, nothing added.
class filter_hud_item : public device_hud_item {
public:
    using device_hud_item::device_hud_item;
};

class filter : public device {
public:
    struct static_params : device::static_params {
        // Carried in the record; the stock's logic does not read it.
        float spent_threshold = 0;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    filter* dcast_filter() override { return this; }

    // Whole seconds: time + 0.5, truncated (0 for a stock that is not a
    // positive number).
    u32 units() const override;
    void units(u32 n) override { time = float(n); }
    // The capacity: the control player's stock override when set, else
    // the record's "slot_max_num".
    u32 slot_max_num() const override;

    // ---- taking filters ----
    // With 60 s of room left under the player's capacity (its override,
    // else slot_max_num) beside the item's own rules.
    bool can_be_taken(const cplayer* player, int code, int& out, int force, u32 extra) const override;
    // A player picks it up: its time scaled by the difficulty's "filter"
    // factor, at least 60 s, cut to the room; then the device's use.
    void use_begin(const object_ref& user) override;
    // The difficulty's "filter" factor; false without a player.
    bool get_loot(const cplayer* player, float& factor) const override;
    // min(units, limit) seconds pour into the taker's stock (true: this
    // one goes) or this filter becomes the stock (false).
    bool before_item_take(uobject* taker, bool a, bool b, take_info limit, bool quiet) override;
    // The HUD hears of the seconds taken unless `quiet`.
    void on_filter_taken(uobject* taker, u32 added_to_new, u32 taken, bool quiet) const;
    bool can_drop() const override { return false; }
    bool is_LH_busy() const override { return true; }
    void show_useless_item() override;

    // ---- the filter change ----
    // Marks the worn mask, then the dress motion.
    bool activate() override;
    void play_anim_idle(bool) override {}
    // The dress motion's end reloads the worn mask and clears its mark.
    void on_animation_end(const str_shared& name, s32 tag) override;
    // The end of the left-hand use: reloads the worn mask (its mark kept).
    void left_hand_end() override;
    bool is_hidden() const override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;

    // Seconds of spare filter time.
    float time = 0;

private:
    // The gas mask worn by the holder, or null.
    gasmask* worn_mask() const;
    // The capacity that bounds pick-ups: the player's override, else the
    // stock's.
    float pick_up_limit(const cplayer& player) const;
    void change_done();
};

// The item in slot 8 of `items` as the filter stock, or null.
filter* filter_stock(const ::inventory* items);
