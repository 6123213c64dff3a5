#pragma once
// cui_weapon_background: the decorative backdrop of the full-screen weapon
// screens (the trade screens and the gamepad device menu draw it behind
// their content). The HUD manager owns one and reads it from the section
// "ui.weapon_background" of its configuration file: an array "items" of
// pictures, each drawn once or repeated edge to edge across the screen in
// one direction, so that a small texture can make a band or a border of any
// screen size.
//
// Threads: load and save on the game thread; draw on the main thread. The
// list changes only when the configuration is read.

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;

class cui_weapon_background {
public:
    // How an item repeats.
    enum tile_flags : u8 {
        tile_none = 0,
        tile_left = 1,
        tile_right = 2,
        tile_up = 3,
        tile_down = 4,
    };

    struct draw_item : ui_item {
        // Keys "tile_flag" and "draw_order" after the picture's own.
        void load(u_archive& archive);
        void save(u_archive& archive) const;
        // Once, or from its place across the screen in its tile direction
        // until the next copy would lie wholly past the screen's edge. An
        // item of width or height 0 cannot advance and is drawn once.
        void draw(float alpha) const;

        u8 tile_flag = tile_none;
        u8 draw_order = 0;
    };

    virtual ~cui_weapon_background() = default;

    // Replaces the list with the array's records, sorted by draw_order
    // (ascending; see sort_items for the order of equal ones). A record cut
    // short ends the list before it, with a log line.
    virtual void load(u_archive& archive);
    virtual void save(u_archive& archive) const;
    virtual void activate() {}
    virtual void deactivate() {}
    virtual void update() {}
    // Every item in list order.
    virtual void draw(float alpha) const;

    const u_vector<draw_item>& items() const { return m_items; }

    // By ascending draw_order with the engine's shell sort (_shell_sort):
    // the order it leaves equal draw_orders in is part of the files'
    // meaning.
    static void sort_items(u_vector<draw_item>& items);

private:
    u_vector<draw_item> m_items;
};
