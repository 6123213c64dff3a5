#pragma once
// trade_base: what both trade screens share (trade_screens.h): the layout
// record, opening and closing (camera track, input, subtitles, the
// trigger's objects), the money plate with its blink, the hint labels laid
// out in one row, the description panel, the slot corner markers, and the
// prices that float in the scene at an attachment point of each priced
// object.
//
// Threads: load, activate, deactivate, update and the price list's changes
// on the game thread (the HUD update); the input, the 2D draws and
// draw_wms on the main thread. `m_prices_lock` (a spin lock) guards
// `m_prices`: the game thread changes (and empties) the list under it,
// draw_prices copies it under it and draws from the copy. `m_active`,
// `close_requested` (set by the input) and `m_money_seen` (the update's
// reading of the money, shown by the next draw) are atomics; the labels
// and the money plate are the draws' alone.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "menu/controls/ui_label.h"
#include "menu/controls/ui_local_label.h"
#include "menu/ui_mouse_cursor.h"
#include "uRender/front/font.h"
#include "uRender/front/shader.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/input/receiver.h"
#include "vEdiroz/services/locale.h"

class coloranim;
class cui_weapon_background;
class trade_wpn_bar;
class u_archive;
class uobject;
struct engine_camera;

namespace vs {
class itrigger_trade;
}

// A colour read as "vec4i": the low 8 bits of each of r, g, b, a as
// 0xAARRGGBB; a component outside 0..255 is logged once for the record
// (`record` names it).
u32 read_trade_color(u_archive& archive, const char* key, const char* record, bool& logged);
void write_trade_color(u_archive& archive, const char* key, u32 color);
// A string key with the "choose" tag first (and the editor type `type`).
str_shared read_tagged_string(u_archive& archive, const char* key, const char* type);
void write_tagged_string(u_archive& archive, const char* key, const char* type, const str_shared& value);

// `cost` as a signed decimal into the buffer (at least 12 characters).
void write_signed(wchar_t* out, u32 size, s64 value);

class trade_base : public uinput::receiver, public ui_mouse_cursor, public ui_gamepad_analog_event {
public:
    // The hint labels (draw_label, update_label_text).
    enum label_id : u8 {
        label_select = 0,
        label_exit = 1,
        label_change = 2,
        label_uninstall = 3,
        label_install = 4,
        label_buy = 5,
        label_sell = 6,
        label_info_show = 7,
        label_info_hide = 8,
        label_count = 9,
    };
    // The captions (caption).
    enum caption_id : u8 {
        caption_optics = 0,
        caption_barrel,
        caption_base,
        caption_ammo,
        caption_misc,
        caption_installed,
        caption_undefined,
        caption_count,
    };
    // Corner marker kinds (draw_corner); corner_dlc_bit adds the dlc mark.
    static constexpr u8 corner_enabled_kind = 1, corner_disabled_kind = 2, corner_dlc_bit = 4, corner_new_kind = 8,
                        corner_new_selected_kind = 16;
    // Buffers of the buy and sell texts, terminator included.
    static constexpr u32 label_text_size = 32;
    // The design space the world prices are laid out in.
    static constexpr float design_width = 1024, design_height = 768;
    // Keys that close a screen, and the menu event the level then hears.
    static constexpr int key_escape = 1, key_mouse1 = 241, key_pad_b = 268;
    static constexpr int menu_event_trade_end = 68;
    // The console's action, which the level's own receiver gets unchanged.
    static constexpr int action_console = 39;

    // One price drawn in the scene at the priced object's `text_locator`.
    struct wms_price {
        locale text;
        _matrix xform;
        gtl::weak_ptr<uobject> object;
        u8 visible = 1;
        u8 custom = 0;
        // The object's model and world transform, taken on the game thread
        // by each update (the draw never reads the object's own fields).
        gtl::intrusive_ptr<urender::model> model;
        _matrix object_xform;
    };

    // The weapon description panel; the bars fill `description`.
    struct wpn_desc {
        float font_size = 0;
        u32 font_color = 0xFFFFFFFF;
        // Text area, frames: x, y, width, height (design units).
        _vec4<float> text_area{0, 0, 0, 0};
        _vec4<float> bars_area{0, 0, 0, 0};
        _vec4<float> back_frame_area{0, 0, 0, 0};
        _vec4<float> back_frame_area_name{0, 0, 0, 0};
        ui_item background;
        ui_item glow;
        locale description;

        void load(u_archive& archive);
        void save(u_archive& archive) const;
        // The panel: the name with its frame and glow, `next` after it,
        // then (unless `name_only` or no description) the description frame
        // and text; nothing while `name` has no caption.
        void draw(float alpha, bool name_only, float right, umainmenu::ui_label& name, umainmenu::ui_label& next);
        // `text` wrapped in `rect` (design units) with the subtitle
        // manager's font.
        void draw(const locale& text, float size, u32 color, const _vec4<float>& rect, u8 h_align, u8 v_align);
    };

    // The money plate.
    struct player_money {
        ui_item background;
        ui_item ammo_icon;
        _vec2<float> position{0, 0};
        _vec2<float> size{0, 0};
        umainmenu::ui_label ammo_value{nullptr};
        ui_item glow;
        u32 money = 0;
        // Screen x of the plate's left edge, as last drawn.
        float left_edge = 0;

        void load(u_archive& archive);
        void save(u_archive& archive) const;
        void value(u32 amount);
        void draw(float alpha, const _vec2<float>& scale, u32 color, bool blinking);
    };

    // A refused action's blink: the screen's animation, colour and time.
    struct blink {
        const coloranim* animation = nullptr;
        u32 color = 0;
        u32 time = 0;
        s32 start = -1;
    };

    trade_base();
    ~trade_base() override;
    trade_base(const trade_base&) = delete;
    trade_base& operator=(const trade_base&) = delete;

    // ---- uinput::receiver: the derived screens handle the input ----
    void r_on_key_press(int, int, int, int) override {}
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}
    void r_on_release() override {}

    // ---- the screen ----
    virtual void load(u_archive& archive) override;
    virtual void save(u_archive& archive) const override;
    // The common opening steps (the derived screen then sets `active`,
    // opens its first bar and captures the input).
    virtual void activate(vs::itrigger_trade* trigger, cui_weapon_background* background);
    // The common closing steps; nothing when closed. `keep_objects` leaves
    // the trade objects' take permission alone.
    virtual void deactivate(bool keep_objects);
    bool active() const { return m_active.load(std::memory_order_acquire) != 0; }
    using ui_mouse_cursor::draw;
    virtual void draw(u32 screen_width) { (void)screen_width; }
    virtual void draw_forward();
    // The prices and the screen's own world-space parts; nothing when closed.
    virtual void draw_wms(const engine_camera& camera);
    virtual void update();
    virtual void on_map() {}
    virtual str_shared buy_hint() const { return {}; }
    virtual str_shared sell_hint() const { return {}; }
    virtual void add_custom_price(const wms_price& price);
    virtual gtl::weak_ptr<uobject> storage() { return {}; }
    virtual float wpn_cost(u32 key, float cost)
    {
        (void)key;
        return cost;
    }
    virtual void bar_data(u8, u32, u32, u32) {}
    virtual void* bar(u8 index)
    {
        (void)index;
        return nullptr;
    }
    virtual void draw_wms_int(const engine_camera& camera) { (void)camera; }

    // ---- what the bars call ----
    u8 trade_preset() const;
    const locale& caption(u8 id) const;
    // Queues the label of the id for this frame; ids above 8 queue nothing.
    void draw_label(u8 id);
    void commit_labels();
    // The money display (not in charity mode).
    void draw_finally();
    void draw_icon(u8 kind, const _vec2<float>& pos, const _vec2<float>& scale, float alpha);
    void draw_corner(u8 kind, float t, const _vec2<float>& pos, const _vec2<float>& size, float scale, u32 color,
                     bool use_color);
    void draw_text(const _vec2<float>& pos, float size, u32 color, urender::h_alignment h, urender::v_alignment v,
                   const locale& text);
    void draw_prices(const engine_camera& camera);
    void update_label_text(u8 id, const str_shared& key, u32 cost);
    void update_buy_label(const str_shared& key, u32 cost) { update_label_text(label_buy, key, cost); }
    void update_sell_label(const str_shared& key, u32 cost) { update_label_text(label_sell, key, cost); }
    void remove_custom_price();
    blink blink_params() const;
    // The blink colour at t (0..1): `disabled_color` times the animation's
    // factors, or unchanged without an animation.
    u32 blink_color(float t) const;
    // Starts the money display's blink (a refused action).
    void start_money_blink();

    // ---- pieces the screen and the tests read ----
    // The queued labels sorted by x (Shell sort over 1, 4, 13, ...).
    static void sort_labels(umainmenu::ui_local_label** labels, u32 count);
    // The gaps the sort takes for `count` labels, largest first.
    static u32 label_gaps(u32 count, u32* out, u32 room);
    // The blink's t at `now` (real ms): elapsed / time, or 0.99999 with the
    // blink ended at its time; -1 when not blinking.
    static float blink_progress(s32& start, u32 time, u32 now);
    umainmenu::ui_local_label& label(u8 id);
    u32 queued_labels() const { return m_frame_labels.size(); }
    umainmenu::ui_local_label* queued_label(u32 index) const { return m_frame_labels[index]; }
    u32 price_count();
    wms_price price(u32 index);
    const str_shared& track() const { return m_track; }
    const str_shared& text_locator() const { return m_text_locator; }
    vs::itrigger_trade* trigger() const { return m_trigger; }
    // A trigger that goes (destroyed or unlinked) is forgotten at once and
    // its screen closes, so that no frame calls into it again; nothing for
    // another trigger.
    void drop_trigger(const vs::itrigger_trade* gone);
    player_money& money_plate() { return m_player_ammo; }
    wpn_desc& description() { return m_wpn_desc; }
    bool charity_mode() const { return m_charity_mode != 0; }
    bool exchange_allowed() const { return m_exchange_allowed != 0; }
    const _vec2<float>& scale() const { return m_scale; }
    // The "ui_model" shader the slots draw their 3D models with.
    const urender::shader_ptr& ui_model_shader() const { return m_ui_model_shader; }
    float labels_indent() const { return m_labels_indent; }
    // The corner item a kind draws (its low kind bits), or null.
    ui_item* corner_item(u8 kind);

    u8 select_hidden = 0;
    std::atomic<u8> close_requested{0};
    s32 money_blink_start = -1;

protected:
    // Draws one label of the row at its place for this frame.
    virtual void draw_queued_label(umainmenu::ui_local_label& label);
    // Escape and its kin: the level hears menu event 68 ("trade end"), then
    // the screen closes at once in the main menu's default state, else by
    // the next update (`close_requested`).
    void close_by_key();
    // A press on the open screen: the console's action goes to the level's
    // own receiver, another repeat is ignored, the bar takes the rest
    // first, and a close key it leaves closes the screen.
    void route_key_press(trade_wpn_bar* bar, int action, int key, int shift, int repeat);
    // The open screen's frame: the bands, the bar (its name panel up to the
    // previous frame's money plate outside charity mode), the exit label,
    // the money plate, the cursor last.
    void draw_screen(trade_wpn_bar* bar, u32 screen_width, ui_item& top, ui_item& bottom);
    // The price list, copied under its lock; and a whole new list put in
    // its place under the lock.
    u_vector<wms_price> prices_copy();
    void replace_prices(u_vector<wms_price>& list);
    // The prices' models and transforms from their objects (game thread).
    void refresh_price_places();
    // The derived screen's state flags around the common steps.
    void set_active(bool on) { m_active.store(on ? 1 : 0, std::memory_order_release); }
    void forget_trigger() { m_trigger = nullptr; }
    void reserve_label_queue(u32 room) { (void)m_frame_labels.reserve(room); }
    // The input manager captures this screen and frees the system pointer
    // for its cursor (deactivate releases both).
    void capture_input();
    cui_weapon_background* background() const { return m_background; }
    urender::font* font() const { return m_font.get(); }

private:
    void load_labels(u_archive& archive);
    void load_corners(u_archive& archive);
    void clear_take_permission();
    void give_pointer_back();

    u_vector<wms_price> m_prices;
    threading::spin_lock m_prices_lock;
    std::atomic<u8> m_active{0};
    std::atomic<u32> m_money_seen{0};
    vs::itrigger_trade* m_trigger = nullptr;
    cui_weapon_background* m_background = nullptr;
    urender::shader_ptr m_ui_model_shader;
    str_shared m_track;
    u_vector<umainmenu::ui_local_label*> m_frame_labels;
    ui_item m_magazine, m_lmagazine;
    // In record order: exit, select, change, change_c, uninstall,
    // install, buy, buy_c, sell, info_show, info_hide.
    umainmenu::ui_local_label m_exit_label{nullptr}, m_select_label{nullptr}, m_change_label{nullptr},
        m_change_label_c{nullptr}, m_uninstall_label{nullptr}, m_install_label{nullptr}, m_buy_label{nullptr},
        m_buy_label_c{nullptr}, m_sell_label{nullptr}, m_info_show_label{nullptr}, m_info_hide_label{nullptr};
    str_shared m_common_font;
    gtl::intrusive_ptr<urender::font> m_font;
    float m_labels_indent = 0;
    _vec2<float> m_scale{1, 1};
    u8 m_charity_mode = 0;
    u8 m_exchange_allowed = 1;
    // The input manager's pointer is freed by this screen.
    bool m_pointer_freed = false;
    locale m_captions[caption_count];
    // enabled, disabled, dlc, new, new_selected.
    ui_item m_corners[5];
    // Active and inactive colour of each corner, in the same order.
    u32 m_corner_colors[5][2] = {};
    str_shared m_text_locator;
    float m_price_text_size = 0;
    u32 m_price_text_color = 0xFFFFFFFF;
    const coloranim* m_disable_color_anim = nullptr;
    u32 m_disabled_color = 0xFFFFFFFF;
    u32 m_disable_blink_time = 0;
    wpn_desc m_wpn_desc;
    player_money m_player_ammo;
};
