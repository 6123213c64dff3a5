// trade_base: the layout record, opening, closing, the update and the
// price list (the drawing is in trade_base_draw.cpp).

#include "game/items/trade/trade_base.h"

#include <cmath>
#include <cwchar>
#include <utility>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/coloranim.h"
#include "core/strings/sz.h"
#include "game/hud/hud_items.h"
#include "game/hud/cui_weapon_background.h"
#include "game/items/inventory.h"
#include "game/items/inventory_item_object.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "menu/menu_manager.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/vs/itrigger_trade.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/fonts/text_markup.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using hud_items::load_item;
using hud_items::save_item;

// The position in this table is the caption id, so entry i names the record key of m_captions[i].
// The load and save loops both walk it in this order; moving an entry changes both the record's
// field order and what caption() returns for an id.
constexpr const char* caption_keys[trade_base::caption_count] = {
    "optics_caption", "barrel_caption", "base_caption",      "ammo_caption",
    "misc_caption",   "installed_caption", "undefined_caption",
};

// Indexed like m_corners. The last two are the "new" marker at rest and selected, which have
// separate pictures but one pair of colours.
constexpr const char* corner_keys[5] = {"corner_enabled", "corner_disabled", "corner_dlc", "corner_new",
                                        "corner_new_selected"};
// Each row holds a key ending in "_a_color", then one ending in "_i_color", matching the second
// index of m_corner_colors. Only four of the five rows are filled, so the last row holds null
// pointers. Loops over this table must stop at stored_corner_colors.
constexpr const char* corner_color_keys[5][2] = {
    {"corner_enabled_a_color", "corner_enabled_i_color"},
    {"corner_disabled_a_color", "corner_disabled_i_color"},
    {"corner_dlc_a_color", "corner_dlc_i_color"},
    {"corner_new_a_color", "corner_new_i_color"},
};
// The colours are stored enabled, disabled, dlc, new (both new markers
// share the new colours).
constexpr u32 stored_corner_colors = 4;

void load_label(u_archive& archive, const char* name, umainmenu::ui_local_label& label)
{
    // If the section can't be opened, the label keeps its previous contents.
    if (u_archive_ptr section = archive.do_r_section(0, name))
        label.load(*section);
}

void save_label(u_archive& archive, const char* name, const umainmenu::ui_local_label& label)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        label.save(*section);
}

} // namespace

// ---- typed fields ------------------------------------------------------------------------------

u32 read_trade_color(u_archive& archive, const char* key, const char* record, bool& logged)
{
    // The record stores red, green, blue, alpha, while the packed result has alpha in the top
    // byte, then red, green, blue. For example {255, 128, 0, 64} becomes 0x40FF8000.
    const _vec4<s32> c = archive.r_vec4i(0, key);
    const s32 parts[4] = {c.x, c.y, c.z, c.w};
    // The flag belongs to the caller and is shared by all colours of one record, so a record with
    // several bad colours logs one line. A failed archive logs nothing here, since its values mean
    // nothing.
    for (s32 part : parts)
        if ((part < 0 || part > 255) && !logged && !archive.failed()) {
            rlog("! trade screen '%s': colour '%s' has a component of %d: only its low 8 bits are kept", record, key,
                 part);
            logged = true;
            break;
        }
    // Masking wraps values and does not clamp them: 300 is kept as 44 and -1 as 255.
    return (u32(c.w) & 0xFF) << 24 | (u32(c.x) & 0xFF) << 16 | (u32(c.y) & 0xFF) << 8 | (u32(c.z) & 0xFF);
}

void write_trade_color(u_archive& archive, const char* key, u32 color)
{
    // The inverse of read_trade_color: 0x40FF8000 is written as {255, 128, 0, 64}. A component
    // that was out of range on reading is written back in its masked form.
    archive.w_vec4i(0, key, "vec4i",
                    {s32((color >> 16) & 0xFF), s32((color >> 8) & 0xFF), s32(color & 0xFF), s32(color >> 24)});
}

str_shared read_tagged_string(u_archive& archive, const char* key, const char* type)
{
    // The type note comes before the string under the same key. write_tagged_string emits the pair
    // in the same order, and the two must stay in step.
    archive.r_debug_info_impl(0, key, type);
    return archive.r_str(0, key);
}

void write_tagged_string(u_archive& archive, const char* key, const char* type, const str_shared& value)
{
    archive.w_debug_info_impl(0, key, type);
    archive.w_str(0, key, "stringz", value);
}

void write_signed(wchar_t* out, u32 size, s64 value)
{
    // The size counts wide characters, not bytes, and includes the terminator.
    std::swprintf(out, size, L"%lld", static_cast<long long>(value));
}

// ---- the records -------------------------------------------------------------------------------

trade_base::trade_base() = default;

trade_base::~trade_base()
{
    // A screen torn down while open gives the input back.
    if (active() && g_input)
        g_input->release(this);
    // Called outside the test above because m_pointer_freed itself records whether there is
    // anything to give back.
    give_pointer_back();
}

void trade_base::wpn_desc::load(u_archive& archive)
{
    // The order of the reads is the order of the record's fields, and save must repeat it. A field
    // added here has to be added at the same place there.
    font_size = archive.r_fp32(0, "wpn_desc_fs");
    bool logged = false;
    font_color = read_trade_color(archive, "wpn_desc_fc", "wpn_desc", logged);
    text_area = archive.r_vec4f(0, "wpn_desc_fa");
    load_item(archive, "background", background);
    bars_area = archive.r_vec4f(0, "bars_area");
    back_frame_area = archive.r_vec4f(0, "back_frame_area");
    back_frame_area_name = archive.r_vec4f(0, "back_frame_area_name");
    load_item(archive, "glow", glow);
}

void trade_base::wpn_desc::save(u_archive& archive) const
{
    archive.w_fp32(0, "wpn_desc_fs", "fp32", font_size);
    write_trade_color(archive, "wpn_desc_fc", font_color);
    archive.w_vec4f(0, "wpn_desc_fa", "vec4f", text_area);
    save_item(archive, "background", background);
    archive.w_vec4f(0, "bars_area", "vec4f", bars_area);
    archive.w_vec4f(0, "back_frame_area", "vec4f", back_frame_area);
    archive.w_vec4f(0, "back_frame_area_name", "vec4f", back_frame_area_name);
    save_item(archive, "glow", glow);
}

void trade_base::player_money::load(u_archive& archive)
{
    load_item(archive, "background", background);
    load_item(archive, "ammo_icon", ammo_icon);
    position = archive.r_vec2f(0, "position");
    size = archive.r_vec2f(0, "size");
    if (u_archive_ptr section = archive.do_r_section(0, "ammo_value"))
        ammo_value.load(*section);
    load_item(archive, "glow", glow);
    // The amount is not part of the record. It stays 0 until value() sets it, and the label shows
    // its loaded caption until then.
    money = 0;
}

void trade_base::player_money::save(u_archive& archive) const
{
    save_item(archive, "background", background);
    save_item(archive, "ammo_icon", ammo_icon);
    archive.w_vec2f(0, "position", "vec2f", position);
    archive.w_vec2f(0, "size", "vec2f", size);
    if (u_archive_ptr section = archive.do_w_section(0, "ammo_value", "section"))
        ammo_value.save(*section);
    save_item(archive, "glow", glow);
}

void trade_base::player_money::value(u32 amount)
{
    // The number and the caption made from it are set together, so a new amount should go through
    // here and not be written to the field directly.
    money = amount;
    ammo_value.caption(locale::number(s32(amount)));
}

void trade_base::load_labels(u_archive& archive)
{
    // The order of these sections is part of the record. save lists the same eleven labels one by
    // one, so a change here needs the same change there.
    load_label(archive, "exit_label", m_exit_label);
    load_label(archive, "select_label", m_select_label);
    load_label(archive, "change_label", m_change_label);
    load_label(archive, "change_label_c", m_change_label_c);
    load_label(archive, "uninstall_label", m_uninstall_label);
    load_label(archive, "install_label", m_install_label);
    load_label(archive, "buy_label", m_buy_label);
    load_label(archive, "buy_label_c", m_buy_label_c);
    load_label(archive, "sell_label", m_sell_label);
    load_label(archive, "info_show_label", m_info_show_label);
    load_label(archive, "info_hide_label", m_info_hide_label);
}

void trade_base::load_corners(u_archive& archive)
{
    for (u32 i = 0; i < 5; ++i)
        load_item(archive, corner_keys[i], m_corners[i]);
    bool logged = false;
    for (u32 i = 0; i < stored_corner_colors; ++i)
        for (u32 j = 0; j < 2; ++j)
            m_corner_colors[i][j] = read_trade_color(archive, corner_color_keys[i][j], "corners", logged);
    // The selected "new" marker has no colours in the record, so its row is filled from the "new"
    // row. This has to follow the loop, which reads that row.
    m_corner_colors[4][0] = m_corner_colors[3][0];
    m_corner_colors[4][1] = m_corner_colors[3][1];
}

void trade_base::load(u_archive& archive)
{
    ui_mouse_cursor::load(archive);
    load_item(archive, "magazine", m_magazine);
    load_item(archive, "lmagazine", m_lmagazine);
    if (u_archive_ptr section = archive.do_r_section(0, "wpn_desc"))
        m_wpn_desc.load(*section);
    load_labels(archive);
    m_common_font = archive.r_str(0, "common_font");
    // Without a renderer or a font name the font is null. The name is kept apart from the font
    // because save writes the name.
    m_font = g_render && m_common_font.size() ? g_render->create_font(m_common_font) : nullptr;
    m_labels_indent = archive.r_fp32(0, "labels_indent");
    // Only the text key is stored, so flags and kind are set here by hand. save writes back the
    // key alone.
    for (u32 i = 0; i < caption_count; ++i)
        m_captions[i] = {.key = read_tagged_string(archive, caption_keys[i], "choose"), .flags = 0,
                         .kind = locale::key_kind};
    if (u_archive_ptr section = archive.do_r_section(0, "player_ammo"))
        m_player_ammo.load(*section);
    m_text_locator = archive.r_str(0, "text_locator");
    m_price_text_size = archive.r_fp32(0, "price_text_size");
    bool logged = false;
    m_price_text_color = read_trade_color(archive, "price_text_color", "prices", logged);
    m_track = read_tagged_string(archive, "track", "camera_track, str_shared");
    // An empty name means the screen has no camera track; activate and deactivate make the same
    // test before playing or stopping it.
    if (m_track.size())
        camera_manager::precache_track(m_track, false);
    load_corners(archive);
    // Only the animation found is kept, not the name read, and save takes the name from that
    // object. With no animation, blink_color uses the configured colour unchanged.
    const str_shared anim = read_tagged_string(archive, "disable_color_anim", "ref_coloranim");
    m_disable_color_anim = anim.size() && canim_lib ? canim_lib->get_animation(anim) : nullptr;
    // Cleared again so that the blink colour can log its own line even if the price colour has
    // already logged one.
    logged = false;
    m_disabled_color = read_trade_color(archive, "disabled_color", "blink", logged);
    m_disable_blink_time = archive.r_u32(0, "disable_blink_time");

    if (g_render)
        urender::create_shader(m_ui_model_shader, "ui_model", "", nullptr, urender::new_variation, "unknown");
    // From here on nothing comes from the record. The running state is reset so that a freshly
    // loaded screen is closed and has no trigger, no background and no pending close.
    set_active(false);
    close_requested = 0;
    m_charity_mode = 0;
    m_trigger = nullptr;
    m_background = nullptr;
    m_exchange_allowed = 1;
    m_scale = {1, 1};
}

void trade_base::save(u_archive& archive) const
{
    // Fields must be written in exactly the order load reads them, including those that load reads
    // through load_labels and load_corners.
    ui_mouse_cursor::save(archive);
    save_item(archive, "magazine", m_magazine);
    save_item(archive, "lmagazine", m_lmagazine);
    if (u_archive_ptr section = archive.do_w_section(0, "wpn_desc", "section"))
        m_wpn_desc.save(*section);
    save_label(archive, "exit_label", m_exit_label);
    save_label(archive, "select_label", m_select_label);
    save_label(archive, "change_label", m_change_label);
    save_label(archive, "change_label_c", m_change_label_c);
    save_label(archive, "uninstall_label", m_uninstall_label);
    save_label(archive, "install_label", m_install_label);
    save_label(archive, "buy_label", m_buy_label);
    save_label(archive, "buy_label_c", m_buy_label_c);
    save_label(archive, "sell_label", m_sell_label);
    save_label(archive, "info_show_label", m_info_show_label);
    save_label(archive, "info_hide_label", m_info_hide_label);
    archive.w_str(0, "common_font", "stringz", m_common_font);
    archive.w_fp32(0, "labels_indent", "fp32", m_labels_indent);
    for (u32 i = 0; i < caption_count; ++i)
        write_tagged_string(archive, caption_keys[i], "choose", m_captions[i].key);
    if (u_archive_ptr section = archive.do_w_section(0, "player_ammo", "section"))
        m_player_ammo.save(*section);
    archive.w_str(0, "text_locator", "stringz", m_text_locator);
    archive.w_fp32(0, "price_text_size", "fp32", m_price_text_size);
    write_trade_color(archive, "price_text_color", m_price_text_color);
    write_tagged_string(archive, "track", "camera_track, str_shared", m_track);
    for (u32 i = 0; i < 5; ++i)
        save_item(archive, corner_keys[i], m_corners[i]);
    // Stops before the fifth row, which is a copy made on loading and has no keys.
    for (u32 i = 0; i < stored_corner_colors; ++i)
        for (u32 j = 0; j < 2; ++j)
            write_trade_color(archive, corner_color_keys[i][j], m_corner_colors[i][j]);
    write_tagged_string(archive, "disable_color_anim", "ref_coloranim",
                        m_disable_color_anim ? m_disable_color_anim->name : str_shared());
    write_trade_color(archive, "disabled_color", m_disabled_color);
    archive.w_u32(0, "disable_blink_time", "u32", m_disable_blink_time);
}

// ---- opening and closing -----------------------------------------------------------------------

void trade_base::activate(vs::itrigger_trade* trigger, cui_weapon_background* background)
{
    // A request left from the last closing would otherwise make the next update close the screen
    // again.
    close_requested = 0;
    // The trigger held so far is told before it is replaced. This happens even when the same
    // trigger is passed again.
    if (m_trigger)
        m_trigger->deactivate_trigger();
    m_trigger = trigger;
    m_background = background;
    // Both modes are read once here and kept for the whole visit. With no trigger, charity mode
    // and exchange are both off.
    m_charity_mode = trigger && trigger->is_charity_mode() ? 1 : 0;
    m_exchange_allowed = trigger && trigger->is_exchange_allowed() ? 1 : 0;
    select_hidden = 0;
    if (m_background)
        m_background->activate();
    // Under the lock: the world-model pass may be copying the list.
    {
        threading::scoped_lock<threading::spin_lock> locked(m_prices_lock);
        m_prices.clear();
    }
    if (g_game && g_game->cameras && m_track.size())
        g_game->cameras->play_track(m_track, true, 0, {}, 0, -1);
    subtitle_manager::subtitle_visible(0, 0);
}

void trade_base::drop_trigger(const vs::itrigger_trade* gone)
{
    // Only the trigger in use closes the screen. The null test matters because a screen without a
    // trigger holds null too and would otherwise match.
    if (!gone || m_trigger != gone)
        return;
    // The order matters: deactivate(false) walks the objects of m_trigger whenever it is set, so
    // the departing trigger has to be forgotten first.
    forget_trigger();
    deactivate(false);
}

void trade_base::clear_take_permission()
{
    // The caller must have checked that m_trigger is not null, as deactivate does.
    const u32 count = m_trigger->get_objects_count();
    for (u32 index = 0; index < count; ++index) {
        // The trigger hands out weak pointers, so an object may already be gone. Such an object,
        // or one that is not an inventory item object, is skipped and the walk goes on.
        const gtl::weak_ptr<uobject> object = m_trigger->get_object(index);
        uobject* alive = object.get();
        inventory_item* item = alive ? alive->dcast_inventory_item() : nullptr;
        inventory_item_object* holder = item ? item->dcast_inventory_item_object() : nullptr;
        if (!holder)
            continue;
        // Clears the take bit and leaves the other flags as they were. The use flags are refreshed
        // afterwards, once the new value is in place.
        holder->flags0 = u8(holder->flags0 & ~inventory_item_object::take_flag);
        holder->update_use_flags_rs();
    }
}

void trade_base::deactivate(bool keep_objects)
{
    // A second call on a closed screen does nothing, so the paths that close it need not know
    // whether another one got there first.
    if (!active())
        return;
    if (g_game && g_game->cameras && m_track.size())
        g_game->cameras->stop_tracks(m_track, -1);
    // With keep_objects set, the trigger's objects keep their take flag after the screen closes.
    if (!keep_objects && m_trigger)
        clear_take_permission();
    if (g_input)
        g_input->release(this);
    give_pointer_back();
    if (m_background)
        m_background->deactivate();
    subtitle_manager::subtitle_visible(1, 0);
}

void trade_base::capture_input()
{
    if (!g_input)
        return;
    // The capture is repeated on every call, but the pointer is freed only on the first one.
    // However often this runs, one free_pointer(true) is answered by one free_pointer(false).
    g_input->capture(this, 0);
    // The cursor follows the system pointer, which must move for it.
    if (!m_pointer_freed)
        g_input->free_pointer(true);
    m_pointer_freed = true;
}

void trade_base::give_pointer_back()
{
    if (m_pointer_freed && g_input)
        g_input->free_pointer(false);
    // Cleared even when the input no longer exists, so the next capture starts afresh.
    m_pointer_freed = false;
}

void trade_base::update()
{
    // This carries out the request made by close_by_key. deactivate leaves the flag set, so later
    // updates also stop here until activate clears it.
    if (close_requested) {
        deactivate(false);
        return;
    }
    uobject* object = g_level ? g_level->player() : nullptr;
    const cplayer* player = object ? object->dcast_cplayer() : nullptr;
    const ::inventory* items = player ? player->player_inventory() : nullptr;
    // A missing level, player or inventory counts as no money. Relaxed order is enough for a
    // single number that announces no other data.
    m_money_seen.store(items ? items->money() : 0, std::memory_order_relaxed);
    refresh_price_places();
    if (m_background)
        m_background->update();
}

// ---- what the bars call ------------------------------------------------------------------------

u8 trade_base::trade_preset() const
{
    return m_trigger ? m_trigger->get_trade_preset() : 0;
}

const locale& trade_base::caption(u8 id) const
{
    // Ids from caption_undefined upwards all give the undefined caption, so an unknown id never
    // reads past the array.
    return m_captions[id < caption_undefined ? u32(id) : u32(caption_undefined)];
}

umainmenu::ui_local_label& trade_base::label(u8 id)
{
    // Change and buy have a second label for charity mode; the others are the same in both modes.
    // An unknown id gives the exit label. The result refers to a member, so changes made through
    // it last.
    switch (id) {
    case label_select:
        return m_select_label;
    case label_change:
        return m_charity_mode ? m_change_label_c : m_change_label;
    case label_uninstall:
        return m_uninstall_label;
    case label_install:
        return m_install_label;
    case label_buy:
        return m_charity_mode ? m_buy_label_c : m_buy_label;
    case label_sell:
        return m_sell_label;
    case label_info_show:
        return m_info_show_label;
    case label_info_hide:
        return m_info_hide_label;
    default:
        return m_exit_label;
    }
}

void trade_base::draw_label(u8 id)
{
    // The range is tested first because label() would turn a bad id into the exit label. The list
    // keeps the label's address, not a copy, so a caption changed before the list is drawn shows
    // its new text.
    if (id >= label_count || (id == label_select && select_hidden))
        return;
    (void)grown(m_frame_labels.push_back(&label(id)), "trade labels");
}

void trade_base::update_label_text(u8 id, const str_shared& key, u32 cost)
{
    // Ids other than buy and sell are ignored.
    umainmenu::ui_local_label* target = id == label_buy ? &m_buy_label : id == label_sell ? &m_sell_label : nullptr;
    if (!target)
        return;
    wchar_t decoded[label_text_size];
    wchar_t replaced[label_text_size];
    wchar_t number[16];
    // The key is first turned into its text, then the placeholder is filled, then names in the
    // result are translated. With a text of "Buy <cost>" and a cost of 50, the middle step gives
    // "Buy 50".
    subtitle_manager::decode({.key = key, .flags = 0, .kind = locale::key_kind}, decoded, label_text_size);
    // The cost is shown as a signed number, so 0xFFFFFFFB reads as -5. The longest result,
    // -2147483648, takes 11 characters and a terminator, which fits in 16.
    write_signed(number, 16, s32(cost));
    wsz_replace(decoded, replaced, label_text_size, L"<cost>", number);
    target->caption(locale::literal(subtitle_manager::translate_name(replaced, nullptr)));
}

trade_base::blink trade_base::blink_params() const
{
    // A start of -1 marks a blink that is not running, the same mark blink_progress tests and
    // sets.
    return {.animation = m_disable_color_anim, .color = m_disabled_color, .time = m_disable_blink_time, .start = -1};
}

void trade_base::start_money_blink()
{
    // Restarts a blink already under way. Progress must be measured with the same millisecond
    // clock.
    money_blink_start = s32(engine.timing().real_ms());
}

float trade_base::blink_progress(s32& start, u32 time, u32 now)
{
    // Returns -1 while idle, otherwise the share of the time that has passed: 125 ms into a 500 ms
    // blink gives 0.25.
    if (start == -1)
        return -1;
    // Unsigned subtraction stays correct when the clock wraps: a start of 0xFFFFFFF0 and a now of
    // 0x10 give 32.
    const u32 elapsed = now - u32(start);
    // A time of 0 fails this test, so the division is never by zero.
    if (elapsed < time)
        return float(elapsed) / float(time);
    // The call that finds the time used up ends the blink but still returns a value just below 1,
    // so the last key of the animation is shown once. The next call returns -1.
    start = -1;
    return 0.99999f;
}

u32 trade_base::blink_color(float t) const
{
    // Without an animation every factor is 1: the colour as configured.
    if (!m_disable_color_anim || m_disable_color_anim->keys.empty())
        return m_disabled_color;
    const coloranim& anim = *m_disable_color_anim;
    // Progress is spread over the frames 0 to length - 1: with a length of 31, a t of 0.5 asks for
    // frame 15. The result is one factor per channel, not a colour.
    const _vec4<float> f =
        coloranim_calculate(float(anim.length - 1) * t, anim.length, anim.keys.begin(), anim.keys.end(),
                            anim.smooth_type);
    auto channel = [&](u32 shift, float factor) {
        // Scales one byte of the configured colour and rounds to the nearest: 200 with a factor of
        // 0.5 gives 100.
        const float v = float((m_disabled_color >> shift) & 0xFF) / 255.0f * factor * 255.0f + 0.5f;
        const s32 n = s32(v);
        // Without the upper limit a factor above 1 would carry into the neighbouring channel: 200
        // with a factor of 2 gives 400, which is cut to 255.
        return u32(n < 0 ? 0 : n > 255 ? 255 : n) << shift;
    };
    return channel(16, f.x) | channel(8, f.y) | channel(0, f.z) | channel(24, f.w);
}

// ---- the price list ----------------------------------------------------------------------------

void trade_base::add_custom_price(const wms_price& price)
{
    threading::scoped_lock<threading::spin_lock> locked(m_prices_lock);
    (void)grown(m_prices.push_back(price), "trade prices");
}

void trade_base::remove_custom_price()
{
    threading::scoped_lock<threading::spin_lock> locked(m_prices_lock);
    // Packs the entries to keep at the front in their old order, then drops the tail. From plain,
    // custom, plain, custom, the third entry moves to slot 1, kept ends at 2 and two entries are
    // popped. The lock is held throughout, so no reader sees a half-packed list.
    u32 kept = 0;
    for (u32 i = 0; i < m_prices.size(); ++i)
        if (!m_prices[i].custom) {
            if (kept != i)
                m_prices[kept] = m_prices[i];
            ++kept;
        }
    while (m_prices.size() > kept)
        m_prices.pop_back();
}

u_vector<trade_base::wms_price> trade_base::prices_copy()
{
    threading::scoped_lock<threading::spin_lock> locked(m_prices_lock);
    // The copy is complete before the lock is released, so the caller can walk it at leisure
    // without holding up the other users of the list.
    return m_prices;
}

void trade_base::replace_prices(u_vector<wms_price>& list)
{
    threading::scoped_lock<threading::spin_lock> locked(m_prices_lock);
    // The whole list is exchanged, not merged, and the caller's list is moved from. Building it
    // beforehand keeps the time under the lock short.
    m_prices = std::move(list);
}

void trade_base::close_by_key()
{
    // The level hears of the end of the trade before the screen starts to close, in both cases
    // below.
    if (g_level)
        g_level->on_menu_event(umainmenu::emenu_events(menu_event_trade_end), {});
    // In this case the screen closes within the call; otherwise the close waits for the next
    // update.
    if (g_mainmenu && g_mainmenu->is_default_active())
        deactivate(false);
    else
        close_requested = 1;
}

void trade_base::route_key_press(trade_wpn_bar* bar, int action, int key, int shift, int repeat)
{
    // The console key goes to the level alone, repeats included, and never reaches the bar.
    if (action == action_console) {
        if (g_level)
            g_level->r_on_key_press(action, key, shift, repeat);
        return;
    }
    // Held keys are dropped here, and the bar, if there is one, gets the first say. A close key
    // that the bar takes for itself therefore does not close the screen.
    if (repeat || (bar && bar->r_on_key_press(action, key, shift)))
        return;
    if (key == key_escape || key == key_mouse1 || key == key_pad_b)
        close_by_key();
}

u32 trade_base::price_count()
{
    // The count holds only while the lock does. The list may shrink before a caller asks for an
    // entry, which is why price() tests the index again.
    threading::scoped_lock<threading::spin_lock> locked(m_prices_lock);
    return m_prices.size();
}

trade_base::wms_price trade_base::price(u32 index)
{
    threading::scoped_lock<threading::spin_lock> locked(m_prices_lock);
    // An index past the end gives a default entry, so a loop running on an old count reads nothing
    // out of range.
    return index < m_prices.size() ? m_prices[index] : wms_price{};
}
