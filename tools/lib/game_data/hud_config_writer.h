#pragma once
// Writers of the HUD's configuration file ("content\scripts\hud_manager.bin"
// in config.bin) and of the HUD's record in saved games, for tests, fuzz
// seeds and the demo content.
//
//   hud_config_file    the 24 sections and the six root keys in file order:
//                      the crosshair's section holds its pieces, colours
//                      and the HUD's dispersion keys, the weapon widget
//                      (its quick-throw selector and info table included),
//                      the pick-up counters and the money display their
//                      fields, the night-vision sections their ui_item
//                      records, the light indicator and the pause label
//                      their nested records, the news ticker its keys, the
//                      hit marker, the sound table, the milestone icon, the
//                      arrow icon and the three hit marks their fields, the
//                      weapon background its array "items", the mouse
//                      cursor its icon and hotspot, the hit effects their
//                      two tables, the use prompt its icons and hint, the dialog its
//                      profiles;
//                      every other widget's section is empty (its widget
//                      has no fields yet)
//   hud_saved_record   the HUD's record of a saved game
//
// Damaged variants: a section left out (hud_config::left_out); a file cut
// short is the caller's (resize the bytes).

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/vector.h"
#include "game_data/trade_screen_writer.h"

namespace vfx {

struct hud_ui_item {
    std::string texture;
    std::string shader = "ui";
    // Texels x, y, width, height; window x, y, width, height (design units).
    _vec4<s32> tex_rect{0, 0, 0, 0};
    _vec4<s32> wnd_rect{0, 0, 0, 0};
    u32 color = 0xFFFFFFFF;
    // Fit mode: 0 stretch, 1 min-fit, 2 normal, 3 pixels.
    u32 scale = 1;
    u8 h_alignment = 0;
    u8 v_alignment = 0;
    bool force_ready = false;
    _vec2<float> icon_scale{1, 1};
    u8 flip_tc = 0;
    // Radians a second; degrees.
    float rotate_speed = 0, rotate = 0;
};

// The news ticker's section ("ui.game_news").
struct hud_game_news {
    _vec4<s32> font_color{255, 255, 255, 255};
    std::string font_name;
    float font_size = 24;
    u32 max_news = 10;
    float left_alpha_zone = 0.1f;
    float right_alpha_zone = 0.1f;
    std::string locator_tl = "locator_tl";
    std::string locator_br = "locator_br";
    std::string locator_center = "locator_center";
    float text_speed = 0.5f;
    // Zone start and end (the ticker runs from start down to end), then
    // two values kept as they are.
    _vec4<float> active_zone{1, -1, 0, 0};
    float interval = 0.2f;
};

// A fading icon's fields (the milestone, the hit marks): colours
// 0xAARRGGBB, written as vec4i red, green, blue, alpha.
struct hud_game_icon {
    u32 appearance = 300, falloff = 50, show_delay = 300;
    hud_ui_item icon;
    // Design lines of a 768-line screen, as stored.
    float font_size = 24;
    std::string font_name;
    u32 text_color = 0xFFFFFFFF, empty_text_color = 0xFF808080;
    u32 normal_color = 0xFFFFFFFF, empty_color = 0xFF808080;
    _vec2<float> value_pos{4, 0}, value_amount_pos{4, 0};
    bool ignore_values = false;
    float values_indent = 0;
};

struct hud_power_border {
    float power = 0;
    u32 color = 0xFFFFFFFF;
    hud_ui_item icon;
};

// A hit mark: the icon's fields and its power borders in file order (left
// as given: a test may write them unsorted).
struct hud_hit_mark {
    hud_game_icon icon;
    std::vector<hud_power_border> borders;
};

struct hud_hit_marker {
    hud_ui_item marker;
    u32 lifetime = 1000;
    std::string color_anim;
    float position_const = 0.5f, size_const = 1, dead_npc_factor = 0.5f;
};

// One id of the sound table and its variants' sound names.
struct hud_sound_entry {
    std::string id;
    std::vector<std::string> variants;
};

// The hit effects ("ui.hit_effects"): records with their hit type id and
// slots with their slot index, both written as given (a test may write ids
// past the table's limit or slot 16).
struct hud_hit_particle_slot {
    u8 id = 0;
    std::string particle, particle_m, particle_gm;
    s32 x = 0, y = 0;
};
struct hud_hit_particles {
    u32 id = 0;
    u8 type_id = 0;
    std::vector<hud_hit_particle_slot> slots;
};
struct hud_hit_track_slot {
    u8 id = 0;
    float dmg = -1;
    u8 count = 0;
    std::string track;
};
struct hud_hit_tracks {
    u32 id = 0;
    bool force_restart = false, depend_from_hit = false, depend_from_direction = false;
    u32 cooldown = 0;
    float min_hit = 0, max_hit = 1, min_factor = 0, max_factor = 1;
    std::vector<hud_hit_track_slot> slots;
};
struct hud_hit_effects {
    std::vector<hud_hit_particles> particles;
    std::vector<hud_hit_tracks> tracks;
};

// The arrow icon; its times in seconds, as stored.
struct hud_element {
    float font_size = 1;
    _vec2<float> font_pos{0.5f, 0.5f};
    float appearance = 2, falloff = 0.25f;
    u32 color = 0xFFFFFFFF, color_disabled = 0xFF808080, text_color = 0xFFFFFFFF, text_color_disabled = 0xFF808080;
    hud_ui_item icon;
};

// One picture of the weapon screens' backdrop ("ui.weapon_background").
struct hud_background_item {
    hud_ui_item item;
    // 0 once, 1 left, 2 right, 3 up, 4 down (other values are drawn once).
    u8 tile_flag = 0;
    u8 draw_order = 0;
};

inline hud_ui_item normal_fit()
{
    hud_ui_item item;
    item.scale = 2;
    return item;
}

// The crosshair's pieces and colours ("ui.ui_crosshair", before the HUD's
// dispersion keys).
struct hud_crosshair {
    // center, left, right, top, bottom; the reader forces fit mode 2, so
    // that is what a file read back holds.
    hud_ui_item pieces[5] = {normal_fit(), normal_fit(), normal_fit(), normal_fit(), normal_fit()};
    u32 colours[3] = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00};
};

// The money display ("ui.ui_money_icon").
struct hud_money_icon {
    hud_game_icon icon;
    hud_ui_item background;
    _vec2<float> position{512, 700};
    _vec2<float> size{96, 48};
};

// One slot record of the weapon ribbon; `wpn_area` is kept as stored.
struct hud_weapon_slot {
    u8 slot_id = 0;
    u8 slot_idx = 0;
    _vec4<float> wpn_area{0, 0, 0, 0};
};

// The weapon ribbon ("top_ribbon"). Times in milliseconds.
struct hud_weapon_ribbon {
    _vec2<float> base_position{700, 200};
    _vec2<float> slot_size{160, 96};
    float min_alpha_mark = 0.5f, max_alpha_mark = 1;
    float min_slot_scale = 0.8f, max_slot_scale = 1;
    float slots_space = 16;
    u32 change_time = 200;
    _vec2<float> ammo_loaded_off{8, 8};
    float font_size = 0.03f;
    u32 change_ctrl_delay = 150;
    hud_ui_item stick_icon, stick_icon_ps, stick_icon_right, stick_icon_ps_right, selector;
    float selector_offset = 40;
    _vec2<float> base_ctrl_pos{0, 300};
    std::string sound;
    std::vector<hud_weapon_slot> slots;
};

// One kind of the ammunition ribbon: its item's static-data key.
struct hud_ammo_slot {
    u8 id = 0;
    u8 idx = 0;
    u32 sdata = 0;
};

struct hud_ammo_ribbon {
    u32 action_show_time = 2000, special_action_show_time = 1000, action_show_fade = 250;
    hud_ui_item frame;
    _vec2<float> slot_size{64, 48};
    _vec2<float> slot_base{0, 600};
    float slot_indent = 12;
    u32 select_speed = 200;
    float font_size = 0.025f;
    _vec2<float> font_position{-4, 0};
    u32 font_color = 0xFFFFFFFF;
    _vec2<float> icon_offset{0, 0};
    u32 selected_color = 0xFFFFFFFF, unselected_color = 0xFF808080;
    float gold_indent = 48;
    std::string action_reload = "$hint_reload", action_reload_cont = "$hint_reload_pad";
    u32 action_back_color = 0xFF402010;
    std::vector<hud_ammo_slot> slots;
};

// One configured slot of the quick-throw selector: the inventory slot of
// its throwable, its direction (0 up, 1 down, 2 left, 3 right) and the
// levels in which it wins its direction ("dlcs"). A claimed count above the
// names written makes a count the data cannot hold.
struct hud_fastdrop_slot {
    u8 slot_idx = 0;
    u8 slot_id = 0;
    u8 slot_position = 0;
    std::string sound;
    hud_ui_item icon;
    _vec2<float> text_offset{0, 0}, icon_offset{0, 0};
    std::vector<std::string> dlcs;
    u32 claimed_dlcs = 0;
};

// The quick-throw selector ("fastdrop_switcher" of "ui.ui_weapon"). Times in
// milliseconds; a claimed count above the slots written makes a count the
// data cannot hold.
struct hud_fastdrop_switcher {
    hud_ui_item dpad_icon, dpad_icon_ps, mouse_icon, dpad_icon_back, dpad_icon_ps_back, mouse_icon_back;
    hud_ui_item central_segment, central_glow, segment_ver, segment_hor;
    _vec2<float> position{512, 384};
    std::string switch_color_anim;
    u32 switch_blink_time = 300;
    u32 disabled_color = 0xFF606060;
    u32 switch_mouse_time = 200;
    std::string font_name;
    float font_size = 0.025f;
    float offset_segment = 40;
    std::string disable_color_anim;
    u32 disable_blink_time = 300;
    std::string snd_empty;
    std::vector<hud_fastdrop_slot> slots;
    u32 claimed_slots = 0;
};

// The info table ("info_table" of "ui.ui_weapon").
struct hud_info_table {
    u32 action_show_time = 2000, special_action_show_time = 1000, action_show_fade = 250;
    hud_ui_item health, filter;
    _vec2<float> frame_pos{0, 330}, frame_size{240, 40};
    _vec2<float> medkit_pos{-80, 0}, filter_pos{60, 0}, gasmask_pos{0, 0};
    std::string font_name;
    float font_size = 0.025f;
    u32 color = 0xFFFFFFFF;
    float text_indent = 4;
    hud_ui_item gasmask, gasmask_empty;
};

// The pick-up counters ("ui.ui_shells").
struct hud_shells {
    hud_ui_item frame;
    _vec2<float> slot_size{120, 40};
    u32 font_color = 0xFFFFFFFF;
    std::string font_name;
    u32 slot_life_time = 2000;
    u32 slot_fadeout = 500;
};

// The weapon widget ("ui.ui_weapon").
struct hud_weapon_widget {
    hud_ui_item primary_frame, secondary_frame, magazine;
    std::string font_name;
    float font_size = 0.03f;
    u32 font_color = 0xFFFFFFFF;
    _vec2<float> mouse_sens{10, 10};
    hud_ui_item small_glow, small_glow2, empty_icon, active_ammo_frame_icon;
    _vec2<float> active_glow_scale{1.2f, 1.2f};
    float active_right_screen_border = 16, active_border = 8;
    _vec2<float> active_wpn_slot_size{160, 96};
    float active_ammo_icon_height = 48, active_wpn_v_pos = 16;
    u32 active_fadein = 200, active_fadeout = 300, active_life_time = 2000, active_short_life_time = 1000;
    float ribbon_show_speed = 4, map_ribbon_show_speed = 8;
    u32 select_color = 0xFFFFFFFF, unselect_color = 0xFF909090;
    u32 select_att_color = 0xFFFFFFFF, unselect_att_color = 0xFF909090;
    float select_back_alpha = 1, unselect_back_alpha = 0.5f;
    std::string track, track_civil;
    hud_weapon_ribbon top_ribbon;
    hud_ammo_ribbon ammo_ribbon;
    hud_fastdrop_switcher fastdrop_switcher;
    std::string open_sound, close_sound;
    hud_ui_item background_top, background_bottom;
    std::string reload_key_xpad;
    hud_info_table info_table;
    hud_ui_item light_icon;
};

// One use-prompt icon: its item and the action it stands for.
struct hud_use_icon {
    hud_ui_item icon;
    std::string action_name;
};

// The use prompt ("ui.ui_use_objects_icons"). A claimed count above the
// records written makes an array whose count the data cannot hold.
struct hud_use_icons {
    float alpha = 1;
    float text_size = 24, sym_size = 24, symt_size = 24;
    u32 text_color = 0xFFFFFFFF, sym_color = 0xFFFFFFFF, symt_color = 0xFFFFFFFF;
    std::string use_hint_text;
    _vec2<float> wpn_size{128, 64};
    float wpn_offset = 8;
    float hint_offset = 200;
    std::vector<std::string> ranger_icons;
    std::vector<hud_use_icon> icons;
    u32 claimed_ranger_icons = 0, claimed_icons = 0;
};

// The use-prompt section's fields, as the section holds them.
void write_use_icons(u_archive& section, const hud_use_icons& prompt);

// A label of the dialog: its design box, font set and caption key.
struct hud_label {
    _vec4<s32> rect{0, 0, 200, 32};
    float text_size = 24;
    u32 text_color = 0xFFFFFFFF;
    u8 h_alignment = 0, v_alignment = 0;
    std::string caption;
};

struct hud_dialog_profile {
    std::string name;
    std::vector<hud_ui_item> icons;
    std::vector<hud_label> labels;
    hud_label confirm_label, cancel_label;
    _vec4<float> exchange_hint{0, 0, 0, 0};
};

// The dialog ("ui.ui_dialog_mode"); a claimed count above the profiles
// written makes a count the data cannot hold.
struct hud_dialog {
    float alpha_rise_factor = 4;
    hud_dialog_profile background_profile, xbox_profile, pc_profile;
    std::vector<hud_dialog_profile> profiles;
    u32 claimed_profiles = 0;
};

// The dialog section's fields, as the section holds them.
void write_dialog(u_archive& section, const hud_dialog& dialog);

// The gamepad device menu ("ui.ui_popup_gpad_menu"). Times in
// milliseconds; colours 0xAARRGGBB.
struct hud_gpad_action_icon {
    hud_ui_item icon, off_icon, disable_icon;
    u8 id = 0;
    std::string action;
    bool hide_if_wpn_active = false;
};

struct hud_gpad_info_table {
    _vec2<float> position{0, 0}, size{64, 32}, text_offset{0, 0};
    float font_size = 0.025f;
    u32 font_color = 0xFFFFFFFF;
    std::string font_name;
    hud_ui_item icon;
    u32 frame_color = 0xFFFFFFFF;
};

struct hud_gpad_menu {
    // central_segment, central_glow, dpad_icon, dpad_icon_back,
    // buttons_icon, buttons_icon_back, dpad_icon_ps, dpad_icon_ps_back,
    // buttons_icon_ps, buttons_icon_ps_back: the file's order.
    hud_ui_item pictures[10];
    // "devices_popup".
    _vec2<float> base_lctrl_pos{256, 384}, base_rctrl_pos{768, 384};
    float labels_indent = 8;
    u32 fade_in_time = 200, fade_out_time = 200;
    // "desc_label": its rectangle and caption key.
    _vec4<s32> desc_rect{0, 0, 0, 0};
    std::string desc_caption;
    u32 color_on = 0xFF40FF40, color_off = 0xFFFFFFFF, color_disable = 0xFF606060, disable_blink_color = 0xFFFF0000;
    u32 disable_blink_time = 500;
    std::string disable_color_anim;
    u32 devices_draw_delay = 0;
    std::vector<hud_gpad_action_icon> action_icons;
    hud_gpad_info_table gas_table, health_table;
    hud_ui_item table_frame;
    std::string open_popup_snd, close_popup_snd;
    u32 font_color = 0xFFFFFFFF;
    float font_size = 0.025f, text_offset = 0;
    std::string font_name;
    u32 action_show_time = 2000, action_show_fade = 250, warning_blink_time = 1000;
    std::string warning_color_anim, warning_sound;
};

// The device menu's section, as its keys are laid out.
void write_gpad_menu(u_archive& section, const hud_gpad_menu& menu);

struct hud_config {
    _vec2<float> disp_limit{0.01f, 0.2f};
    float disp_speed = 1.0f;
    bool single_hit_sound = false;
    u32 hit_sound_cooldown = 100;
    float hit_sound_distance = 10;
    float hit_sound_volume_above = 1;
    float hit_sound_volume_below = 0.5f;
    u32 ammo_show_delay = 1000;
    hud_ui_item nightvision;
    hud_ui_item nightvision_lowbat;
    std::string lowbat_color_anim;
    _vec2<float> icon_position{0, 0};
    hud_ui_item nv_background, nv_icon_background, nv_icon_lighted, nv_icon_not_lighted;
    u32 pause_x = 512, pause_y = 384;
    float pause_size = 1;
    _vec4<s32> pause_color{255, 255, 255, 255};
    u8 pause_h_align = 0;
    std::string pause_text_key;
    hud_game_news game_news;
    hud_hit_marker hitmarker;
    std::vector<hud_sound_entry> sounds;
    hud_game_icon milestone;
    hud_element arrow_icon;
    hud_hit_mark cross_hitmark, attach_hitmark, friend_hitmark;
    std::vector<hud_background_item> weapon_background;
    hud_hit_effects hit_effects;
    hud_ui_item cursor_icon;
    _vec2<float> cursor_hotspot{0, 0};
    hud_crosshair crosshair;
    hud_money_icon money_icon;
    hud_weapon_widget weapon;
    hud_shells shells;
    hud_use_icons use_icons;
    hud_dialog dialog;
    hud_gpad_menu gpad_menu;
    // The weapon trade screen's common record ("ui.ui_trade_deal").
    trade_base_record trade_deal;
    // Its player bar (section "base_wpn_bar_single").
    single_bar_record single_bar;
    // The rest of its section: the trader and customisation bars, the bands.
    trade_deal_bars_record deal_bars;
    // The exchange screen ("ui.ui_bullet_exchange").
    bullet_exchange_record bullet_exchange;
    // A section of this name is not written.
    std::string left_out;
};

// The news ticker's keys, as its section holds them.
void write_game_news(u_archive& section, const hud_game_news& fields);

// The weapon background's array "items", as its section holds it.
void write_weapon_background(u_archive& section, const std::vector<hud_background_item>& items);

// The hit effects' two tables, as their section holds them.
void write_hit_effects(u_archive& section, const hud_hit_effects& effects);

// The crosshair's own fields (without the HUD's dispersion keys) and the
// money display's section.
void write_crosshair(u_archive& section, const hud_crosshair& crosshair);
void write_money_icon(u_archive& section, const hud_money_icon& money);

// The weapon widget's section, as its keys are laid out; its quick-throw
// selector's and info table's sub-sections; the pick-up counters' section.
void write_weapon_widget(u_archive& section, const hud_weapon_widget& widget);
void write_fastdrop_switcher(u_archive& section, const hud_fastdrop_switcher& selector);
void write_info_table(u_archive& section, const hud_info_table& table);
void write_shells(u_archive& section, const hud_shells& shells);

// The section names in file order (24).
const std::vector<std::string>& hud_config_sections();

// The file's archive bytes with these options: 0 for sections as chunks
// (as the demo writes it), archive_def::debug_info for tagged fields,
// archive_def::inline_sections for sections in place.
bytes hud_config_file(const hud_config& config, u8 options);

struct hud_saved {
    u8 flags0 = 0x08;  // inventory allowed
    s32 hud_disabled = 0, hud_draw_disabled = 0, floating = 0;
    u8 ui_mode = 0, ui_mode_last = 3;
    float disp = 0, disp_speed = 0, tgt_disp = 0;
    u32 timer_hit_sound = 0;  // as stored: 0, the milliseconds left, or all ones
    _vec3<float> last_dir_inert{0, 0, 0}, last_dir{0, 0, 0}, last_pos{0, 0, 0};
    float off_ang = 0;
};

bytes hud_saved_record(const hud_saved& record, u8 options);

// The demo's device menu: the two controls at design (300, 440) and
// (724, 440) on the HUD atlas, their segments 140 units across, the icons
// 24 units off them; icons for the medkit, the gas mask, the filter, night
// vision, the charger and the next weapon on the atlas's solid white cell,
// so that each shows its state's colour below; fades of 150 ms.
inline constexpr u32 demo_gpad_color_on = 0xFF30FF30, demo_gpad_color_off = 0xFFFFFFFF,
                     demo_gpad_color_disable = 0xFF505050;
hud_gpad_menu demo_gpad_menu();
// The demo's mouse cursor: an arrow of this colour, 16 units across, its
// tip at the cursor.
inline constexpr u32 demo_cursor_colour = 0xFFF8F8F8;

// The demo's configuration: hit marks at the centre, a direction marker
// and the hit sounds (demo_hit_feedback); the night-vision light indicator
// in the top right corner, its background the demo ragdoll's solid green over design
// (864, 16)-(1008, 88) stretched, its icons the demo sun's disc, 48 units
// across, centred on (936, 52): white when lit, red when not.
hud_config demo_hud_config();
// The demo's use prompt: the icons "take", "weapon_take", "weapon_replace"
// and "gasmask_take" stretched over this design rectangle left of the
// screen's centre (x, y, width, height), the hint key beside them.
hud_use_icons demo_use_icons();
inline constexpr float demo_use_icon_rect[4] = {400, 352, 64, 64};
inline constexpr const char* demo_use_hint_key = "demo_use_hint";
// The demo background's rectangle in design units: x, y, width, height.
inline constexpr float demo_indicator_rect[4] = {864, 16, 144, 72};
// The demo's hit marks: stretched over this design rectangle at the
// screen's centre, the cross mark's colour white at power 0 to red at 1.
inline constexpr float demo_hitmark_rect[4] = {496, 368, 32, 32};
inline constexpr u32 demo_hitmark_low = 0xFFFFFFFF;
inline constexpr u32 demo_hitmark_high = 0xFFFF0000;

// The demo's HUD atlas texture (texture_writers.h lays out its cells).
inline constexpr const char* demo_hud_atlas = "ui\\ui_inventory_2";
// The crosshair's arms' colour with nobody under it.
inline constexpr u32 demo_crosshair_colour = 0xFFFFFFFF;
// The weapon ribbon's rightmost slot centre and row (design units), the
// ammunition row's height, the money display's centre.
inline constexpr float demo_weapon_ribbon_right = 760;
inline constexpr float demo_weapon_ribbon_y = 200;
inline constexpr float demo_ammo_ribbon_y = 560;
inline constexpr float demo_money_position[2] = {512, 680};

// The demo's quick-throw cross: the demo player's hand grenades (inventory
// slot 3) on the left, its remote charges (slot 18) on the right; a sticky
// charge slot (9) for the right named only by another level, so hidden on
// the demo level. The cross's centre in design units.
inline constexpr u8 demo_quick_throw_left_slot = 3;
inline constexpr u8 demo_quick_throw_right_slot = 18;
inline constexpr u8 demo_quick_throw_other_slot = 9;
inline constexpr const char* demo_quick_throw_other_level = "l99_elsewhere";
inline constexpr float demo_quick_throw_position[2] = {880, 420};
// The closed widget's pop-ups: the active-weapon pop-up's top (design
// units), size and right border; the pick-up counters stack upwards from
// its top, each demo_shell_slot_size tall and active_border apart.
inline constexpr float demo_active_wpn_v_pos = 280;
inline constexpr float demo_active_wpn_slot_size[2] = {200, 100};
inline constexpr float demo_active_right_border = 16;
inline constexpr float demo_shell_slot_size[2] = {120, 40};

// The demo's weapon widget (its pictures in the demo's HUD atlas) and money
// display.
hud_weapon_widget demo_weapon_widget();
hud_money_icon demo_money_icon();
hud_shells demo_shells();

} // namespace vfx
