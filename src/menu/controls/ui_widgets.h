#pragma once
// The small widget controls of the menus: the timer (type 15, a count shown
// on a page), the scroll bar (20, two arrows and a slider), the menu sound
// (31, plays on the page and draws nothing), the bar (25) and the gamma
// icon bar (43, a picture over a bar), and the multiplayer widgets: the
// ammunition display (23), the class rank (24) and the weapon description
// (27).
//
// Here is what the kinds are: their numbers, their casts, their parts'
// defaults and their readiness. Their records, drawing and input join with
// the pages that use them; until then the factory makes none
// (control_factory.h).
//
// Threads: as every control (ui_control.h).

#include "menu/controls/ui_control.h"
#include "menu/controls/ui_icon.h"
#include "menu/controls/ui_label.h"
#include "vEdiroz/game/ui_item.h"

namespace umainmenu {

class ui_timer final : public ui_control {
public:
    static constexpr control_type type_number = 15;

    explicit ui_timer(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    ui_timer* dcast_ui_timer() override { return this; }
};

class ui_scroll final : public ui_control {
public:
    static constexpr control_type type_number = 20;

    // Its three icons belong to no page: the scroll bar places them.
    explicit ui_scroll(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    ui_scroll* dcast_ui_scroll() override { return this; }

    ui_icon left_arrow;
    ui_icon right_arrow;
    ui_icon slider;
};

class ui_sound final : public ui_control {
public:
    static constexpr control_type type_number = 31;

    explicit ui_sound(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    ui_sound* dcast_ui_sound() override { return this; }
    // Heard, never seen.
    void draw(float alpha) override { (void)alpha; }
};

class ui_bar final : public ui_control {
public:
    static constexpr control_type type_number = 25;

    explicit ui_bar(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    ui_bar* dcast_ui_bar() override { return this; }

    ::ui_item item;
};

// The gamma picture over its bar. Code finds it by a cast of its own
// (dcast_ui_icon_bar); the base's dcast_ui_gamma_icon_bar stays null.
class ui_gamma_icon_bar final : public ui_control {
public:
    static constexpr control_type type_number = 43;

    explicit ui_gamma_icon_bar(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    virtual ui_gamma_icon_bar* dcast_ui_icon_bar() { return this; }
    bool ready() override { return item.ready(); }
    void force_load() override { item.force_load(); }

    ::ui_item item;
};

class ui_ammo final : public ui_control {
public:
    static constexpr control_type type_number = 23;

    explicit ui_ammo(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }

    ::ui_item item;
};

class ui_net_class_rank final : public ui_control {
public:
    static constexpr control_type type_number = 24;

    explicit ui_net_class_rank(ui_menu* page);

    control_type type() const override { return type_number; }
    using ui_control::on_activate;
    // Shows the rank of the class.
    virtual void on_activate(u32 class_id) { (void)class_id; }

    ::ui_item rank_icon;
    ui_label rank_label;
    ui_label person_label;
};

class ui_net_wpn_desc final : public ui_control {
public:
    static constexpr control_type type_number = 27;

    explicit ui_net_wpn_desc(ui_menu* page) : ui_control(page) {}

    control_type type() const override { return type_number; }
    // The weapon chosen on the page, and its values for a class and slot.
    virtual void handle_select(u32 weapon) { (void)weapon; }
    using ui_control::update;
    virtual void update(u32 class_id, u32 slot)
    {
        (void)class_id;
        (void)slot;
    }
};

} // namespace umainmenu
