#pragma once
// context_menu: the short column of text entries a selected weapon slot
// opens on the trade screens ("trade", "sell", "buy", "replace",
// "custom"). Each entry has a text and a key naming its action; the owner
// (a context_menu_handler, the bar) decides which entries are visible,
// hears of a chosen entry (on_click) and of every keyboard move of the
// selection (on_change_item). The slot's animation activates the menu when
// the slot has grown and deactivates it when it has shrunk; the slot draws
// it while grown and the bar hands it keys and pointer moves first.
//
// Keys and the gamepad never bring the selection back to entry 0 once it
// has left it; on_after_handle and the pointer still can.
//
// Threads: the trade screens' input and draws (main thread); the bar's
// update (game thread) only changes visibility and pictures while the
// screen is closed or between draws (trade_base.h says what is shared).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/front/font.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/services/locale.h"

class u_archive;

// The owner of a menu.
class context_menu_handler {
public:
    // An entry was chosen.
    virtual void on_click(u8 index, const str_shared& key) = 0;
    // The selection moved (keys, the gamepad).
    virtual void on_change_item() = 0;
    // The factors that turn the HUD cursor into screen pixels.
    virtual _vec2<float> screen_scales() = 0;

protected:
    ~context_menu_handler() = default;
};

class context_menu {
public:
    // Key numbers of the engine's key table and action numbers of its
    // action table that the menu answers.
    static constexpr int key_return = 28, key_up = 200, key_down = 208, key_mouse0 = 240, key_pad_up = 257,
                         key_pad_down = 258, key_pad_a = 267;
    static constexpr int action_forward = 1, action_back = 2, action_use = 35, action_menu_ok = 78;
    // `selected` when no entry is.
    static constexpr u8 none = 255;
    // Entries an "items" array can fill: a u8 index, 255 meaning none.
    static constexpr u32 max_items = 255;

    enum item_picture_id : u32 {
        picture_none = 0,
        picture_new = 1,
    };

    struct menu_item {
        u8 index = 0;
        locale text;
        str_shared key;
        u8 visible = 0;
        // Top-left corner in screen pixels, written by draw.
        float x = 0, y = 0;
        item_picture_id picture = picture_none;
    };

    // The layout record (the order is the file's): "font_name", the four
    // colours, "font_size", "item_size", "menu_direction", "background",
    // "act_background", the two glow scales, "glow", "item_picture_new",
    // then the "items" array. Replaces the entries; records past 255 are
    // read and dropped with one "!" line.
    virtual void load(u_archive& archive);
    virtual void save(u_archive& archive) const;
    // The visible entries from `pos` (screen pixels) down ("menu_direction"
    // set) or up, at opacity `alpha` and width `scale`; nothing below an
    // alpha of 0.001 (the entries then keep their old rectangles).
    virtual void draw(const _vec2<float>& pos, float alpha, float scale);
    virtual void activate(context_menu_handler* owner);
    virtual void deactivate() {}
    // True when the menu took the key.
    virtual bool r_on_key_press(int action, int key, int extra);
    // The entry under a point (screen pixels) becomes selected: true.
    virtual bool r_on_mouse_move(float x, float y, int wheel, int extra);
    // A hidden selection moves to the first visible entry (255: none).
    virtual void on_after_handle();
    virtual void set_base_position(const _vec2<float>& p) { base_position = p; }
    virtual void set_visible_item(const str_shared& key, bool visible);
    virtual void set_picture_id_item(const str_shared& key, item_picture_id picture);
    virtual void update() {}

    // Every visible entry of the key is reported to the handler.
    void force_action(const str_shared& key);
    // The next visible entry above 0 (`backwards`: below) becomes selected.
    void change_item(bool backwards);
    // Whether (x, y) lies strictly inside the entry's last drawn rectangle.
    bool hit(const menu_item& entry, float x, float y) const;

    context_menu_handler* handler = nullptr;
    ui_item background;
    ui_item act_background;
    gtl::intrusive_ptr<urender::font> font;
    float font_size = 0;
    _vec2<float> base_position{0, 0};
    u32 back_act_color = 0xFFFFFFFF, back_inact_color = 0xFFFFFFFF;
    u32 text_act_color = 0xFFFFFFFF, text_inact_color = 0xFFFFFFFF;
    _vec2<float> item_size{0, 0};
    u8 selected = none;
    str_shared font_name;
    u8 menu_direction = 0;
    float draw_scale = 1;
    _vec2<float> big_glow_scale{1, 1}, small_glow_scale{1, 1};
    ui_item glow;
    ui_item item_picture_new;
    u_vector16<menu_item> items;

private:
    // The handler told of the selected entry; false without a handler or
    // a selection.
    bool click_selected();
    bool key_by_action(int action);
    void load_items(u_archive& archive);
    void draw_entry(menu_item& entry, bool chosen, float x, float y, float iw, float ih, float alpha);
};
