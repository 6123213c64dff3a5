#pragma once
// filter: the player's filter stock, the one item of inventory slot 8
// ("FILTER"). Filters are not counted one by one: the item's `time` is the
// whole stock of spare filter time in seconds, and its capacity is its
// record's "slot_max_num" (or the control player's script override). The
// worn gas mask (gasmask.h) loads its time from the stock and gives the
// unspent time back when it is taken off. The filter change motion and
// the taking of filters found in the world come with the filter's own
// step; here the stock.
//
// Record: the device's, then "spent_threshold" (fp32). Level data after
// the device's: "timer" (fp32, the stock).
//
// Threads: the game thread.

#include "game/items/device.h"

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

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;

    // Seconds of spare filter time.
    float time = 0;
};

// The item in slot 8 of `items` as the filter stock, or null.
filter* filter_stock(const ::inventory* items);
