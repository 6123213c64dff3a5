#pragma once
// Writers of the trade screens' layout records in the HUD configuration,
// for tests, fuzz seeds and the demo content:
//
//   write_trade_base    the screens' common record, in its reading order:
//                       the cursor's item inline, "magazine", "lmagazine",
//                       "wpn_desc", the eleven hint labels, "common_font",
//                       "labels_indent", the seven captions (tagged
//                       "choose"), "player_ammo", "text_locator", the price
//                       text's size and colour, "track", the five corner
//                       items and eight colours, "disable_color_anim",
//                       "disabled_color", "disable_blink_time"
//   write_trade_dialog  a confirmation dialog's record: the two buttons,
//                       "caption1", "background", the three text keys and
//                       "flags"
//   write_context_menu  a slot's context menu: the font, four colours, the
//                       entry size and direction, backgrounds, glows, the
//                       new picture and the "items" array
//   write_trade_bar     a row of slots: its geometry, "wpn_slot_frame", the
//                       price font, "base_slot_data", the description
//                       labels, the colours and the arrow and empty items
//   write_single_bar    the player's weapon bar: the row, then sections
//                       "context_menu", "context_menu_charity" and
//                       "sell_dialog" (the weapon trade screen writes it as
//                       its section "base_wpn_bar_single")
//   write_bullet_exchange  the exchange screen's record ("ui.ui_bullet_
//                       exchange"): the common record, the group bar with
//                       its "group_slots", the three goods bars, the bands
//                       and the two hint keys
//
// Colours are 0xAARRGGBB written as "vec4i" r, g, b, a unless a test gives
// the raw components (`raw_*`: components outside 0..255).

#include <string>
#include <vector>

#include "core/math/vector.h"
#include "core/types.h"
#include "menu/menu_page_writer.h"
#include "menu/ui_item_writer.h"

class u_archive;

namespace vfx {

// A control of a screen's record (no page, so no "group_name").
menu_control_record screen_control(u32 type);

struct trade_base_record {
    ui_item_record cursor, magazine, lmagazine;
    // "wpn_desc".
    float desc_font_size = 20;
    u32 desc_font_color = 0xFFFFFFFF;
    _vec4<float> desc_text_area{0, 0, 0, 0}, bars_area{0, 0, 0, 0}, back_frame_area{0, 0, 0, 0},
        back_frame_area_name{0, 0, 0, 0};
    ui_item_record desc_background, desc_glow;
    // exit, select, change, change_c, uninstall, install, buy, buy_c, sell,
    // info_show, info_hide (type 29 records).
    menu_control_record labels[11] = {
        screen_control(29), screen_control(29), screen_control(29), screen_control(29),
        screen_control(29), screen_control(29), screen_control(29), screen_control(29),
        screen_control(29), screen_control(29), screen_control(29)};
    std::string common_font = "regular";
    float labels_indent = 10;
    std::string captions[7];
    // "player_ammo".
    ui_item_record plate, currency_icon, plate_glow;
    _vec2<float> plate_position{0, 0}, plate_size{0, 0};
    // A plain label (type 1).
    menu_control_record amount = screen_control(1);
    std::string text_locator = "price";
    float price_text_size = 24;
    u32 price_text_color = 0xFFFFFFFF;
    std::string track;
    ui_item_record corners[5];
    u32 corner_colors[8] = {0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF, 0xFF808080,
                            0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF, 0xFF808080};
    std::string disable_color_anim;
    u32 disabled_color = 0xFFFF0000;
    // Raw components of "disabled_color" when set.
    bool raw_disabled = false;
    _vec4<s32> raw_disabled_color{0, 0, 0, 0};
    u32 disable_blink_time = 1000;
    // Sections of these names (hint labels, items) are not written.
    std::vector<std::string> left_out;
};

struct trade_dialog_record {
    // Type 3 records.
    menu_control_record confirm_button = screen_control(3), cancel_button = screen_control(3);
    // A type 9 record.
    menu_control_record caption1 = screen_control(9);
    ui_item_record background;
    std::string format_string, trade_in, trade_in_plus;
    u8 flags = 0;
};

struct context_menu_entry_record {
    u8 index = 0;
    std::string text, key;
};

struct context_menu_record {
    std::string font_name = "regular";
    // back_act, back_inact, text_act, text_inact.
    u32 colors[4] = {0xFF406080, 0xC0202020, 0xFFFFFFFF, 0xFFA0A0A0};
    float font_size = 20;
    _vec2<float> item_size{120, 26};
    bool menu_direction = true;
    ui_item_record background, act_background;
    _vec2<float> big_glow_scale{1.4f, 1.6f}, small_glow_scale{1.1f, 1.2f};
    ui_item_record glow, item_picture_new;
    std::vector<context_menu_entry_record> items;
};

struct trade_slot_record {
    _vec2<float> magazine_pos{0, 0}, lmagazine_pos{0, 0}, loaded_ammo_pos{0, 0}, total_ammo_pos{40, 30};
    u8 draw_flags = 0;
    u32 ammo_font_color = 0xFFFFFFFF;
};

struct trade_bar_record {
    _vec2<float> base_pos{900, 560};
    _vec2<float> base_slot_size{120, 120};
    float max_slot_scale = 1.3f, min_slot_scale = 1.0f, slots_space = 12;
    ui_item_record wpn_slot_frame;
    std::string slot_cost_font = "regular";
    float slot_cost_size = 22;
    u32 slot_cost_color = 0xFFFFD040, slot_cost_color_inact = 0xFFFFD040;
    _vec2<float> slot_cost_pos{6, 12}, slot_caption_pos{6, 100}, slot_icon_offset{0, 0};
    trade_slot_record base_slot;
    // Plain labels (type 1).
    menu_control_record description_label = screen_control(1), description_label_c = screen_control(1),
                        description_name = screen_control(1);
    bool has_add_info = false, special_alignment = false;
    u32 unselected_wpn_color = 0xFF808080, unselected_att_color = 0xFF606060;
    float unselected_back_alpha = 0.6f;
    u32 selected_wpn_color = 0xFFFFFFFF, selected_att_color = 0xFFE0E0E0;
    float selected_back_alpha = 1.0f;
    ui_item_record scroll_arrow, scroll_back, scroll_glow, empty_icon;
};

struct single_bar_record {
    trade_bar_record bar;
    context_menu_record menu, charity_menu;
    trade_dialog_record sell_dialog;
};

// A trader bar's record: the bar, "wpn_group", its dialog ("buy_dialog" or
// "change_dialog"), and for the change bar "change_wpn_slot_pos".
struct offer_bar_record {
    trade_bar_record bar;
    u32 wpn_group = 0;
    trade_dialog_record dialog;
    _vec2<float> change_wpn_slot_pos{0, 0};
};

// The customisation bar's record: the bar, "customization_slots" (one
// attachment group each), "change_wpn_slot_pos".
struct customization_group_record {
    u8 id = 0;
    ui_item_record icon;
    std::string slot_caption;
};
struct customization_bar_record {
    trade_bar_record bar;
    std::vector<customization_group_record> groups;
    _vec2<float> change_wpn_slot_pos{0, 0};
};

// The customize bar's record: the bar, its three questions, "desc_array"
// (a caption and the mixed flag per group), "change_wpn_slot_pos" and
// "change_def_att" (the default attachment rules).
struct customize_desc_record {
    u8 id = 0;
    std::string caption;
    bool mixed = false;
};
struct default_attach_record {
    u8 att_group = 0;
    u32 att_check = 0, att_set = 0;
};
struct customize_bar_record {
    trade_bar_record bar;
    trade_dialog_record buy_dialog, replace_dialog, change_dialog;
    std::vector<customize_desc_record> descriptions;
    _vec2<float> change_wpn_slot_pos{0, 0};
    std::vector<default_attach_record> default_rules;
};

// What the weapon trade screen's section holds after its player bar: the
// trader bars, the customisation bars, the two bands.
struct trade_deal_bars_record {
    offer_bar_record trader, change;
    customization_bar_record customization;
    customize_bar_record customize;
    ui_item_record background_top, background_bottom;
};

// One of the exchange screen's goods groups ("group_slots").
struct exchange_group_record {
    u32 id = 0;
    ui_item_record icon;
    std::string slot_caption;
};

struct bullet_exchange_record {
    trade_base_record base;
    // "base_trader_bar".
    trade_bar_record group_bar;
    std::vector<exchange_group_record> groups;
    // "ammo_trader_bar" with its "ammo_wpn_bar" and "ammo_bue_delay";
    // "fast_trader_bar", "surv_trader_bar". The goods bars show their
    // description panel whatever the layout says, so their records say so.
    trade_bar_record ammo_bar = with_add_info(), ammo_wpn_bar;
    u32 ammo_bue_delay = 250;
    trade_bar_record fast_bar = with_add_info(), surv_bar = with_add_info();

    static trade_bar_record with_add_info()
    {
        trade_bar_record bar;
        bar.has_add_info = true;
        return bar;
    }
    ui_item_record background_top, background_bottom;
    std::string sell_label_hint = "trade_sell_hint", buy_label_hint = "trade_buy_hint";
};

// The hint labels' record names, in the record's order.
extern const char* const trade_label_names[11];

void write_trade_base(u_archive& out, const trade_base_record& record);
void write_trade_dialog(u_archive& out, const trade_dialog_record& record);
void write_context_menu(u_archive& out, const context_menu_record& record);
void write_trade_slot(u_archive& out, const trade_slot_record& record);
void write_trade_bar(u_archive& out, const trade_bar_record& record);
void write_single_bar(u_archive& out, const single_bar_record& record);
void write_trader_bar(u_archive& out, const offer_bar_record& record);
void write_change_bar(u_archive& out, const offer_bar_record& record);
// The sections "single_trader_bar", "change_wpn_bar",
// "customization_wpn_bar", "customize_bar", "background_top",
// "background_bottom".
void write_trade_deal_bars(u_archive& out, const trade_deal_bars_record& record);
void write_bullet_exchange(u_archive& out, const bullet_exchange_record& record);
void write_customization_bar(u_archive& out, const customization_bar_record& record);
void write_customize_bar(u_archive& out, const customize_bar_record& record);

// The demo's screen: the money plate at the top right with the demo
// atlas's plate, the exit hint at the bottom, the cursor.
trade_base_record demo_trade_base();
// The demo's row of slots at the bottom right and its menu ("trade",
// "sell", "buy", "replace", "custom"), drawn from the demo's HUD atlas.
trade_bar_record demo_trade_bar();
context_menu_record demo_context_menu();
// The demo's player bar: the demo row and menus, the charity menu without
// "trade", and the sale's question ("trade_sell_question", its value the
// trade-in amount).
single_bar_record demo_single_bar();
// The demo's trader bars (the demo row, the questions "trade_buy_question"
// and "trade_change_question", the player's weapon shown at the left) and
// the demo atlas's bands along the top and the bottom.
trade_deal_bars_record demo_trade_deal_bars();
// The demo's exchange screen: the demo screen and rows, the groups
// ammunition, quick-throw and survival (the cartridge, grenade and medkit
// pictures; captions "trade_group_ammo", "trade_group_fastdrop",
// "trade_group_survival") and the weapon screen's bands.
bullet_exchange_record demo_bullet_exchange();

} // namespace vfx
