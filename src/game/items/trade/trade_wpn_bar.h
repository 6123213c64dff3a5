#pragma once
// trade_wpn_bar: the base of every row of goods on the trade screens (the
// player's and the trader's weapon bars, the customisation, ammunition
// and equipment bars derive from it). The base owns the row's slots
// (trade_wpn_slot), keeps one selected, shows at most five from
// `first_visible` with a scroll arrow at each end, grows the selected slot
// and opens its context menu when grown, draws the description panel's
// name, handles keys and the mouse, runs a confirmation dialog and passes
// control to a child bar it opened. Derived bars fill the slots and decide
// what the menu entries and the dialog answers do.
//
// Positions of slots are in the 1024 x 768 design space; sizes, hit
// rectangles and drawing rectangles in screen pixels. The HUD cursor times
// the screen's `scale` pair (screen_scales) is the cursor in pixels. Slot
// animations run on the game clock, blinks and arrow glows on the real
// clock.
//
// Threads: a bar is its screen's member: load, activate, update and
// deactivate on the game thread (the HUD update), input and draw on the
// main thread, as the screen's own (trade_base.h); the slots' animation
// fields are the update's and are read by the draw.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/trade/context_menu.h"
#include "game/items/trade/trade_confirm_dialog.h"
#include "menu/controls/ui_label.h"
#include "uRender/front/font.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/services/locale.h"

class coloranim;
class inventory_item;
class trade_base;
class trade_wpn_bar;
class u_archive;
class uobject;
struct engine_camera;

// How long a scroll arrow glows after a step at the window's edge, in
// real milliseconds (console variable "d_scroll_blink").
extern s32 g_scroll_blink;

class trade_wpn_slot {
public:
    // `state`.
    static constexpr u8 state_small = 0, state_growing = 1, state_shrinking = 2, state_grown = 3;
    // `draw_flags`.
    static constexpr u8 draw_model = 0x10, draw_count = 0x20, draw_count_as_time = 0x40;
    // `pending_seen_mark` when none is pending.
    static constexpr u8 no_seen_mark = 0x80;
    // Scale change per game millisecond since the state began.
    static constexpr float scale_speed = 0.001f;

    // Shows an item: its icon, name and (unless `no_model`) its 3D model;
    // the owner's empty icon when `e` is gone.
    void set_entity(const gtl::weak_ptr<uobject>& e, bool no_model);
    // Shows an icon and caption that belong to no item.
    void manual(const ui_item& shown_icon, const locale& shown_caption, u32 price);
    void draw_params(float min, float max, u32 unused);
    // Starts growing (unless grown) and sets the screen's `select_hidden`.
    void activate();
    // Starts shrinking (unless small).
    void deactivate();
    // The animation step (the bar's update, every frame).
    void update();
    void draw();
    void start_blinking();
    void on_animation_finished();
    void set_owner(trade_wpn_bar* bar) { owner = bar; }
    void set_menu(context_menu* slot_menu) { menu = slot_menu; }
    // The HUD cursor (in pixels) on the slot.
    bool mouse_on_slot();
    bool r_on_mouse_move(float x, float y, int a, int b);
    bool r_on_key_press(int action, int key, int extra);
    // The slot record: the four offsets, "draw_flags", "ammo_font_color".
    void load(u_archive& archive);
    void save(u_archive& archive) const;
    void draw_empty_frame(float alpha);

    // `progress` from `scale`: a slot whose limits are equal counts as
    // grown at once.
    static float progress_of(float scale, float min, float max);
    // The weight of the selected colours at a scale: 1 when the limits lie
    // within 0.1 of each other.
    static float colour_weight(float scale, float min, float max);
    // The count's text: "%02d:%02d" with draw_count_as_time, else decimal.
    static locale count_text(s32 count, u8 flags);
    // The colour of a blink at animation position `a` (0..1).
    u32 blink_shade(float a) const;

    gtl::weak_ptr<uobject> entity;
    gtl::weak_ptr<uobject> model_entity;
    const coloranim* blink_anim = nullptr;
    trade_wpn_bar* owner = nullptr;
    context_menu* menu = nullptr;
    ui_item icon;
    u8 empty = 1;
    u8 enabled = 1;
    u8 show_cost = 1;
    u8 match = 0;
    locale caption;
    locale cost_text;
    locale text1, text2, text3;
    float min_scale = 0, max_scale = 0, scale = 0;
    float progress = 0;
    float model_scale = 1;
    _vec2<float> model_offset{0, 0};
    _vec2<float> pos{0, 0};
    _vec2<float> size{0, 0};
    _vec2<float> magazine_pos{0, 0}, lmagazine_pos{0, 0}, loaded_ammo_pos{0, 0}, total_ammo_pos{0, 0};
    u32 blink_color = 0xFFFFFFFF;
    u32 blink_time = 0;
    s32 blink_start = -1;
    u32 state_time = 0;
    u32 value = 0, value2 = 0;
    u32 cost = 0;
    s32 loaded_count = -1;
    s32 count = -1;
    u32 ammo_font_color = 0xFFFFFFFF;
    u8 state = state_small;
    u8 group = 0;
    u8 draw_flags = 0;
    u8 mark = 0;
    u8 pending_seen_mark = no_seen_mark;
    u8 seen_mark = 0;
    u32 slot_id = 255;

private:
    void apply_pending_seen_mark();
    // The slot's rectangle in pixels (top-left corner, size) at its scale.
    void screen_rect(float& left, float& top, float& w, float& h) const;
    bool point_on_slot(float x, float y);
    void draw_icon(float left, float top, float w, float h, u32 wpn, u32 att);
    void draw_count_text(float w, u32 wpn, bool blinking);
    void draw_marks(float left, float top, float w, float h, float t, u32 wpn, bool blinking);
};

class trade_wpn_bar : public context_menu_handler, public trade_dialog_handler {
public:
    // Slots shown at once.
    static constexpr u32 window = 5;
    enum scroll_arrow : u8 { arrow_left = 0, arrow_right = 1 };
    // slot_scroll::state.
    static constexpr u32 arrow_hidden = 0, arrow_shown = 1, arrow_pointed = 2, arrow_pressed = 3;
    // Keys and actions of the bar's key table.
    static constexpr int key_q = 16, key_e = 18, key_return = 28, key_left = 203, key_right = 205, key_mouse0 = 240,
                         key_pad_down = 258, key_pad_left = 259, key_pad_right = 260, key_pad_y = 270;
    static constexpr int action_lstrafe = 3, action_rstrafe = 4, action_wpn_4 = 27, action_use = 35,
                         action_medkit = 44;

    struct slot_scroll {
        float x = 0, y = 0, w = 0, h = 0;
        u32 state = arrow_hidden;
        s32 blink_until = -1;

        // Shown and the cursor (in pixels) inside the rectangle.
        bool is_mouse_on(trade_base* screen) const;
        bool contains(const _vec2<float>& cursor) const
        {
            return x <= cursor.x && cursor.x < x + w && y < cursor.y && cursor.y < y + h;
        }
    };

    trade_wpn_bar();

    // ---- context_menu_handler ----
    void on_click(u8 index, const str_shared& key) override { (void)index, (void)key; }
    void on_change_item() override {}
    _vec2<float> screen_scales() override;

    virtual ~trade_wpn_bar();
    trade_wpn_bar(const trade_wpn_bar&) = delete;
    trade_wpn_bar& operator=(const trade_wpn_bar&) = delete;

    virtual void load(u_archive& archive);
    virtual void save(u_archive& archive) const;
    // Slot animations and the dialog protocol, while active.
    virtual void update();
    virtual void activate(trade_base* on_screen, trade_wpn_bar* parent, inventory_item* for_item, u8 unused);
    virtual void deactivate();
    // `frame`: the screen's width in pixels, where the name panel ends.
    virtual void draw(u32 frame);
    virtual void draw_wms(const engine_camera& camera) { (void)camera; }
    virtual bool r_on_key_press(int action, int key, int extra);
    virtual bool r_on_key_release(int action, int key, int extra);
    // (x, y) the cursor in screen pixels.
    virtual bool r_on_mouse_move(float x, float y, int wheel, int extra);
    virtual void child_closed() { child_bar = nullptr; }
    virtual void set_update_callbacks() {}
    virtual bool purge_slot(u32 slot, u32& money)
    {
        (void)slot, (void)money;
        return false;
    }
    virtual bool has_add_info() { return add_info != 0; }
    virtual void set_trade_slot(u32 slot) { trade_slot = slot; }
    virtual bool check_bar_enabled(gtl::weak_ptr<uobject> e, trade_base* on_screen)
    {
        (void)e, (void)on_screen;
        return true;
    }
    // The description panel from the entity's inventory item; a dead
    // entity or one without an item leaves the texts as they were.
    virtual void update_description(bool, bool, gtl::weak_ptr<uobject> e);
    virtual void change_slot(bool right);
    virtual void on_slot_changed() {}
    virtual void on_slot_will_be_changed() {}
    // ---- trade_dialog_handler ----
    void handle_dialog(u8 answer) override;

    // ---- what derived bars use ----
    // A weapon's price at the player's "weapon_price" factor: its own and
    // each installed attachment's that is not a default one, each term
    // truncated, the sum saturating at 0xFFFFFFFF.
    static u32 calc_weapon_cost(trade_base* on_screen, inventory_item* weapon_item);
    // The player's weapon in the slot when it can be removed (it has
    // units), else null.
    static inventory_item* removable_weapon(u32 slot);
    // A removed weapon's loaded rounds go back to the player's stock; the
    // weapon is destroyed at the next garbage collection.
    static void remove_weapon(inventory_item* weapon);
    // The sum of a price and its attachments' at `factor`, each truncated.
    static u32 sum_costs(const s32* costs, u32 count, float factor);
    // Keeps the selected slot in the window and sets the arrows.
    void update_visible_offset();
    void calculate_wpn_colors(float t, u32& wpn, u32& att, float& alpha) const;
    void draw_cost_slot(const _vec2<float>& at, const _vec2<float>& slot_size, const locale& text, float scale);
    void draw_caption_slot(const _vec2<float>& at, const _vec2<float>& slot_size, const locale& text, float scale,
                           urender::h_alignment h, urender::v_alignment v);
    float get_caption_slot_w(const locale& text, float scale);
    void draw_wpn_slot(const _vec2<float>& at, const _vec2<float>& slot_size, float alpha,
                       const _vec2<float>& centre, const _vec2<float>& design_size);
    void draw_scroll_arrow(scroll_arrow a, _vec2<float>& p);
    // Selects slot i: the old one shrinks, the new one grows.
    void select_slot(u32 i);
    // The trigger hears of the selection (unless `skip`).
    void tell_trigger(bool skip);
    // A step at the window's edge presses the arrow and makes it glow.
    void press_arrow(scroll_arrow a);
    // The selected slot, or null.
    trade_wpn_slot* selected_slot();

    trade_wpn_bar* child_bar = nullptr;
    trade_wpn_bar* parent_bar = nullptr;
    inventory_item* item = nullptr;
    trade_wpn_slot* parent_slot = nullptr;
    u8 no_select_on_change = 0;
    u8 no_select_on_activate = 0;
    // The layout's "has_add_info".
    u8 add_info = 0;
    u8 show_add_info = 0;
    u_vector16<trade_wpn_slot> slots;
    trade_wpn_slot base_slot;
    u32 trade_slot = 255;
    s32 current = -1;
    _vec2<float> extra_slot_pos{0, 0};
    umainmenu::ui_label description_label{nullptr}, description_label_c{nullptr}, description_name{nullptr};
    trade_base* screen = nullptr;
    _vec2<float> base_pos{0, 0};
    _vec2<float> base_slot_size{0, 0};
    _vec2<float> slot_cost_pos{0, 0}, slot_caption_pos{0, 0}, slot_icon_offset{0, 0};
    float max_slot_scale = 1, min_slot_scale = 1;
    float slots_space = 0;
    ui_item wpn_slot_frame;
    str_shared slot_cost_font;
    gtl::intrusive_ptr<urender::font> cost_font;
    float slot_cost_size = 0;
    u32 slot_cost_color = 0xFFFFFFFF, slot_cost_color_inact = 0xFFFFFFFF;
    u32 first_visible = 0;
    u32 unselected_wpn_color = 0xFFFFFFFF, unselected_att_color = 0xFFFFFFFF;
    float unselected_back_alpha = 1;
    u32 selected_wpn_color = 0xFFFFFFFF, selected_att_color = 0xFFFFFFFF;
    float selected_back_alpha = 1;
    ui_item scroll_arrow_item, scroll_back, scroll_glow, empty_icon;
    u8 special_alignment = 0;
    context_menu menu, charity_menu;
    slot_scroll arrows[2];
    trade_confirm_dialog* dialog = nullptr;
    u8 dialog_state = 0;
    u32 dialog_value = 0, dialog_value2 = 0;
    u8 active = 0;

private:
    void toggle_details();
    void step(scroll_arrow a);
    // Passes a key to the selected slot when the trigger offers objects.
    bool pass_to_slot(int action, int key, int extra);
    bool mouse0_press(int action, int key, int extra);
    void page(int wheel);
    void hover_arrows();
    bool point_at_slot(float x, float y, int wheel, int extra);
    void update_dialog();
    void set_arrows();
    bool arrow_glows(const slot_scroll& arrow) const;
};
