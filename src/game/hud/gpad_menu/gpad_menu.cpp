// The device menu's configuration, opening and closing, input translation,
// notifications and update.

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/cui_weapon_background.h"
#include "game/hud/gpad_menu/cui_popup_gpad_menu.h"
#include "game/hud/hud_fade.h"
#include "game/hud/hud_items.h"
#include "game/hud/hud_nested.h"
#include "game/items/inventory.h"
#include "game/loading/loading_screen_data.h"
#include "objects/base/cplayer.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

using namespace hud_items;

namespace {

using menu = cui_popup_gpad_menu;

// At this difficulty the menu opens and closes silently.
constexpr u8 gm_silent_difficulty = 5;
// Notification kinds and the actions they show.
constexpr struct {
    // show_action looks a kind up here to learn which action's icon to show: kind 4, for example,
    // shows action 53. A kind without a row gets no notification. Kinds are compared for equality,
    // not tested as bits.
    u8 kind;
    u32 action;
} gm_kind_actions[] = {{1, 44}, {2, 42}, {4, 53}, {16, 76}, {32, 43}};
// Equals no kind in the table above, so hide_action can tell "remove all" from the removal of one
// kind. A new row must not take this number.
constexpr u8 gm_every_kind = 23;
// Capacity reserved for the translation log when the configuration is loaded. translate() does not
// check it, so it is a starting size and not a limit.
constexpr u32 gm_log_room = 32;
// Shared by load() and save_icons(), so that the records written are found again under the same
// names; index 3 becomes rec_0003.
constexpr const char* gm_record_format = "rec_%04d";

// Paired by index with the array in picture(): entry i is the key under which picture(i) is read
// and written. This is not the order in which the header declares the members.
const char* const gm_picture_keys[] = {"central_segment", "central_glow",   "dpad_icon",         "dpad_icon_back",
                                       "buttons_icon",    "buttons_icon_back", "dpad_icon_ps",   "dpad_icon_ps_back",
                                       "buttons_icon_ps", "buttons_icon_ps_back"};

// Null without a level, without a player object, or when that object does not cast to cplayer. The
// helpers below test for it instead of assuming a running game.
const cplayer* gm_player()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

const inventory* gm_inventory()
{
    const cplayer* player = gm_player();
    return player ? player->player_inventory() : nullptr;
}

// Without a player the answer is false, so the sounds are then not suppressed.
bool gm_silent()
{
    const cplayer* player = gm_player();
    return player && player->difficulty_id() == gm_silent_difficulty;
}

// Plays the sound unless the menu is silent or the sound is unbound or
// still playing.
void gm_play(usound::sound& sound)
{
    if (gm_silent() || !sound.definition.get() || sound.live())
        return;
    play_interface(sound);
}

// Null without a renderer or with an empty name; the drawing code tests the font and leaves out
// the text in that case.
gtl::intrusive_ptr<urender::font> gm_font(const str_shared& name)
{
    return g_render && name.size() ? g_render->create_font(name) : nullptr;
}

} // namespace

// ---- the info tables ---------------------------------------------------------------

void menu::info_table::load(u_archive& archive)
{
    // The keys are read in the order save() writes them. The frame picture is not among them:
    // refresh_tables() copies the shared "table_frame" into each table, while the frame's colour
    // belongs to the table itself.
    position = archive.r_vec2f(0, "position");
    size = archive.r_vec2f(0, "size");
    text_offset = archive.r_vec2f(0, "text_offset");
    font_size = archive.r_fp32(0, "font_size");
    font_color = pack_vec4i_color(archive.r_vec4i(0, "font_color"));
    font_name = archive.r_str(0, "font_name");
    load_item(archive, "icon", icon);
    frame_color = pack_vec4i_color(archive.r_vec4i(0, "frame_color"));
    // Derived from the name just read, so save() writes only the name.
    font = gm_font(font_name);
}

void menu::info_table::save(u_archive& archive) const
{
    archive.w_vec2f(0, "position", "vec2f", position);
    archive.w_vec2f(0, "size", "vec2f", size);
    archive.w_vec2f(0, "text_offset", "vec2f", text_offset);
    archive.w_fp32(0, "font_size", "fp32", font_size);
    archive.w_vec4i(0, "font_color", "vec4i", unpack_vec4i_color(font_color));
    archive.w_str(0, "font_name", "stringz", font_name);
    save_item(archive, "icon", icon);
    archive.w_vec4i(0, "frame_color", "vec4i", unpack_vec4i_color(frame_color));
}

void menu::info_table::set_value(u32 seconds, bool as_time)
{
    if (!as_time) {
        value = locale::number(s32(seconds));
        return;
    }
    // Minutes are not folded into hours: 754 gives 12:34 and 6000 gives 100:00. The largest u32
    // gives 71582788:15, eleven characters, so the buffer cannot overflow.
    char text[24];
    std::snprintf(text, sizeof text, "%.2u:%.2u", seconds / 60, seconds % 60);
    value = locale::literal(display_text(text));
}

// ---- configuration -----------------------------------------------------------------

ui_item& menu::picture(u32 index)
{
    ui_item* items[] = {&m_central_segment,   &m_central_glow,      &m_dpad_icon,       &m_dpad_icon_back,
                        &m_buttons_icon,      &m_buttons_icon_back, &m_dpad_icon_ps,    &m_dpad_icon_ps_back,
                        &m_buttons_icon_ps,   &m_buttons_icon_ps_back};
    // Compares only the lengths. Swapping two entries in one of the lists still compiles and would
    // load a picture into the wrong member.
    static_assert(std::size(items) == std::size(gm_picture_keys));
    return *items[index];
}

void menu::load(u_archive& archive)
{
    // The immediate form, because close() would start a fade out. An open menu, logged presses and
    // notifications must not carry over into the new configuration.
    deactivate(1);
    for (u32 i = 0; i < std::size(gm_picture_keys); ++i)
        load_item(archive, gm_picture_keys[i], picture(i));
    if (u_archive_ptr section = archive.do_r_section(0, "devices_popup"))
        m_popup.load(*section);
    if (u_archive_ptr section = archive.do_r_section(0, "desc_label"))
        m_desc_label.load(*section);
    m_color_on = pack_vec4i_color(archive.r_vec4i(0, "color_on"));
    m_color_off = pack_vec4i_color(archive.r_vec4i(0, "color_off"));
    m_color_disable = pack_vec4i_color(archive.r_vec4i(0, "color_disable"));
    m_disable_blink_color = pack_vec4i_color(archive.r_vec4i(0, "disable_blink_color"));
    m_disable_blink_time = archive.r_u32(0, "disable_blink_time");
    m_disable_color_anim = read_anim_name(archive, "disable_color_anim");
    m_devices_draw_delay = archive.r_u32(0, "devices_draw_delay");
    // Emptied first, so that loading again replaces the icons instead of adding to them.
    m_icons.clear(true);
    if (auto rows = archive.r_array(0, "action_icons", gm_record_format)) {
        // An impossible count is only logged. The loop below does not rely on it: it ends at the
        // first row that is absent, fails to read or cannot be stored, and keeps the icons read
        // before that.
        if (!rows->count_fits(1))
            rlog("! HUD configuration: the device menu claims %u action icons its data cannot hold", rows->count());
        for (auto* row = rows->next(); *row; row = rows->next()) {
            // A fresh icon has the action id -1 and matches no action until init_action_icons()
            // resolves its name.
            action_icon icon;
            load_item(**row, "icon", icon.icon);
            load_item(**row, "off_icon", icon.off_icon);
            load_item(**row, "disable_icon", icon.disable_icon);
            icon.id = (*row)->r_u8(0, "id");
            icon.action = (*row)->r_str(0, "action");
            icon.hide_if_wpn_active = (*row)->r_bool(0, "hide_if_wpn_active");
            if ((*row)->failed() || !grown(m_icons.push_back(icon), "device menu icons"))
                break;
        }
    }
    if (u_archive_ptr section = archive.do_r_section(0, "gas_table"))
        m_gas_table.load(*section);
    if (u_archive_ptr section = archive.do_r_section(0, "health_table"))
        m_health_table.load(*section);
    load_item(archive, "table_frame", m_table_frame);
    load_sound(m_open_sound, archive, "open_popup_snd");
    load_sound(m_close_sound, archive, "close_popup_snd");
    m_font_color = pack_vec4i_color(archive.r_vec4i(0, "font_color"));
    m_font_size = archive.r_fp32(0, "font_size");
    m_text_offset = archive.r_fp32(0, "text_offset");
    m_font_name = archive.r_str(0, "font_name");
    m_font = gm_font(m_font_name);
    m_action_show_time = archive.r_u32(0, "action_show_time");
    m_action_show_fade = archive.r_u32(0, "action_show_fade");
    m_warning_blink_time = archive.r_u32(0, "warning_blink_time");
    m_warning_color_anim = read_anim_name(archive, "warning_color_anim");
    load_sound(m_warning_sound, archive, "warning_sound");
    m_log.clear(true);
    (void)grown(m_log.reserve(gm_log_room), "device menu log");
    // The reset at the top does not touch these two, so they are cleared here; a reader of
    // current_alpha() then sees 0 after a load.
    m_render_enabled = false;
    m_current_alpha = 0;
}

void menu::save_icons(u_archive& archive) const
{
    // The array handle is local to this method, so it is gone before save() goes on to
    // "gas_table". The count given here has to equal the number of rows written below.
    auto rows = archive.w_array(0, "action_icons", gm_record_format, m_icons.size());
    for (const action_icon& icon : m_icons) {
        u_archive& row = **rows->next();
        save_item(row, "icon", icon.icon);
        save_item(row, "off_icon", icon.off_icon);
        save_item(row, "disable_icon", icon.disable_icon);
        row.w_u8(0, "id", "u8", icon.id);
        row.w_str(0, "action", "stringz", icon.action);
        row.w_bool(0, "hide_if_wpn_active", "bool", icon.hide_if_wpn_active);
    }
}

// Mirrors load() key by key and in the same order. A key added to one method belongs at the same
// place in the other.
void menu::save(u_archive& archive) const
{
    // picture() is not const because load() fills the items through it; here they are only read,
    // so the cast changes nothing.
    for (u32 i = 0; i < std::size(gm_picture_keys); ++i)
        save_item(archive, gm_picture_keys[i], const_cast<menu*>(this)->picture(i));
    if (u_archive_ptr section = archive.do_w_section(0, "devices_popup", "section"))
        m_popup.save(*section);
    if (u_archive_ptr section = archive.do_w_section(0, "desc_label", "section"))
        m_desc_label.save(*section);
    archive.w_vec4i(0, "color_on", "vec4i", unpack_vec4i_color(m_color_on));
    archive.w_vec4i(0, "color_off", "vec4i", unpack_vec4i_color(m_color_off));
    archive.w_vec4i(0, "color_disable", "vec4i", unpack_vec4i_color(m_color_disable));
    archive.w_vec4i(0, "disable_blink_color", "vec4i", unpack_vec4i_color(m_disable_blink_color));
    archive.w_u32(0, "disable_blink_time", "u32", m_disable_blink_time);
    write_anim_name(archive, "disable_color_anim", m_disable_color_anim);
    archive.w_u32(0, "devices_draw_delay", "u32", m_devices_draw_delay);
    save_icons(archive);
    if (u_archive_ptr section = archive.do_w_section(0, "gas_table", "section"))
        m_gas_table.save(*section);
    if (u_archive_ptr section = archive.do_w_section(0, "health_table", "section"))
        m_health_table.save(*section);
    save_item(archive, "table_frame", m_table_frame);
    save_sound(m_open_sound, archive, "open_popup_snd");
    save_sound(m_close_sound, archive, "close_popup_snd");
    archive.w_vec4i(0, "font_color", "vec4i", unpack_vec4i_color(m_font_color));
    archive.w_fp32(0, "font_size", "fp32", m_font_size);
    archive.w_fp32(0, "text_offset", "fp32", m_text_offset);
    archive.w_str(0, "font_name", "stringz", m_font_name);
    archive.w_u32(0, "action_show_time", "u32", m_action_show_time);
    archive.w_u32(0, "action_show_fade", "u32", m_action_show_fade);
    archive.w_u32(0, "warning_blink_time", "u32", m_warning_blink_time);
    write_anim_name(archive, "warning_color_anim", m_warning_color_anim);
    save_sound(m_warning_sound, archive, "warning_sound");
}

// ---- opening and closing -----------------------------------------------------------

void menu::init_action_icons()
{
    // Runs at each opening and before a notification is shown, since the ids come from the input
    // system by name. An empty name or a missing input system gives -1, which draw_action_icon()
    // rejects.
    for (action_icon& icon : m_icons)
        icon.action_id = icon.action.size() && g_input ? g_input->action_to_id(icon.action.c_str()) : -1;
}

void menu::refresh_gas_table()
{
    const inventory* items = gm_inventory();
    m_gas_table.set_value(items ? items->filters_time() : 0, true);
}

void menu::refresh_tables()
{
    // While the menu is open, update() repeats only this first step. The medkit count below is
    // taken once, when activate() runs.
    refresh_gas_table();
    m_gas_table.frame = m_table_frame;
    const inventory* items = gm_inventory();
    m_health_table.set_value(items ? items->units_count(eslot::medkit, 0, 0) : 0, false);
    m_health_table.frame = m_table_frame;
}

void menu::activate(cui_weapon_background* background, bool civil, chudmanager* manager)
{
    // A second call while open must not restart the fade or rebuild the actions.
    if (m_open)
        return;
    ui_item::preload_hud_textures();
    m_manager = manager;
    m_background = background;
    init_action_icons();
    // One reading serves both the fade and the draw delay, so the two are measured from the same
    // moment.
    const u32 now = real_now();
    m_fade_start = now;
    // Hands this menu over as the owner, without which popup_menu::draw returns at once. The
    // action list also has to be rebuilt before anything can be translated or drawn from it.
    m_popup.activate(this, m_dpad_icon, m_buttons_icon, civil, m_dpad_icon_back, m_buttons_icon_back);
    m_delay_start = now;
    refresh_tables();
    m_fade_in = m_popup.fade_in_time;
    m_fade_out = m_popup.fade_out_time;
    m_open = true;
    // Open but not yet drawn: presses are translated from now on, while drawing, the opening sound
    // and the translation log wait for set_render_enabled(true).
    m_render_enabled = false;
}

void menu::set_render_enabled(bool on)
{
    // The fade start is left alone, so the time since activate() counts towards the fade. With a
    // fade in of 200 ms, rendering enabled after 150 ms begins at an opacity of 0.75.
    m_render_enabled = on;
    if (on)
        gm_play(m_open_sound);
}

void menu::set_civil_mode(bool civil)
{
    // Ignored while closed, because the next activate() brings its own value.
    if (m_open)
        m_popup.civil = civil;
}

void menu::deactivate(int how)
{
    if (how == 0) {
        close();
        return;
    }
    // A fade start of 0 means that no fade is running, so nothing of the menu fades out after this
    // reset. With the log emptied, the release of a key still held is no longer translated.
    m_open = false;
    m_log.clear(true);
    m_fade_start = 0;
    m_delay_start = 0;
    {
        // The inner scope frees the spin lock before the sound is touched.
        threading::scoped_lock<threading::spin_lock> guard(m_notice_lock);
        m_notices.clear(true);
    }
    if (m_warning_sound.live())
        m_warning_sound.stop();
}

void menu::close()
{
    m_open = false;
    // With m_open false, a fade start other than 0 is what makes draw() run the fade out. The
    // translation log is kept on purpose of the rule that a release is translated even after
    // closing.
    m_fade_start = real_now();
    m_fade_in = m_popup.fade_in_time;
    m_fade_out = m_popup.fade_out_time;
    m_popup.deactivate();
    // A menu closed before it was ever rendered closes without a sound. The flag stays set, since
    // draw() needs it to show the fade out.
    if (m_render_enabled)
        gm_play(m_close_sound);
}

// ---- input -------------------------------------------------------------------------

bool menu::translate(int& action, int& key, int& pressed, u8 mode)
{
    (void)pressed;
    if (mode == 0) {
        if (!m_open)
            return false;
        // Saved first, because the call below overwrites action and key in place, and the release
        // will arrive with the incoming pair.
        const translation record{action, key, 0, 0};
        const bool found = m_popup.translate(action, key);
        if (m_render_enabled)
            (void)grown(m_log.push_back({record.action_in, record.key_in, action, key}), "device menu log");
        return found;
    }
    if (mode != 2)
        return false;
    // A release is resolved from the log and not from the current preset, so it gets the pair its
    // press got even if the menu has closed or the preset has changed. If (10, 20) was logged as
    // (44, 30), the release of (10, 20) becomes (44, 30). The entry is then removed; with the same
    // press logged twice, the oldest entry goes first.
    for (u32 i = 0; i < m_log.size(); ++i) {
        const translation record = m_log[i];
        if (record.action_in != action || record.key_in != key)
            continue;
        action = record.action_out;
        key = record.key_out;
        m_log.erase(i);
        return true;
    }
    return false;
}

bool menu::translate_pad(const float (&axes)[6], int& action, int& key, int& handled)
{
    // Of the six axes only the first two are used. Nothing is logged here, so mode 2 of
    // translate() finds no entry for a stick direction.
    return m_open && m_popup.translate_pad(axes[0], axes[1], action, key, handled);
}

int menu::get_key_id(int action) const
{
    return m_open ? m_popup.get_key_id(action) : -1;
}

// ---- notifications -----------------------------------------------------------------

u_vector<menu::notification> menu::notifications() const
{
    // Callers get a copy and can draw without holding the lock. If memory runs out, the copy is
    // merely shorter.
    u_vector<notification> copy;
    threading::scoped_lock<threading::spin_lock> guard(m_notice_lock);
    for (const notification& n : m_notices)
        if (!grown(copy.push_back(n), "device menu notices"))
            break;
    return copy;
}

void menu::show_action(u8 kind, bool warning, bool red, bool green)
{
    // An open menu already shows the icons, so a notification that arrives now is dropped, not
    // kept for later.
    if (m_open)
        return;
    init_action_icons();
    const u32 now = real_now();
    {
        threading::scoped_lock<threading::spin_lock> guard(m_notice_lock);
        for (notification& n : m_notices) {
            if (n.kind != kind)
                continue;
            // A kind appears once in the list: showing it again restarts its time and replaces its
            // flags, without a second entry or another warning sound.
            n.start = now;
            n.warning = warning, n.red = red, n.green = green;
            return;
        }
    }
    // A notification is drawn at the place of its action in the preset, so the action list must
    // exist although the menu is closed. The lock taken above has been released by this point.
    m_popup.activate(this, m_dpad_icon, m_buttons_icon, false, m_dpad_icon_back, m_buttons_icon_back);
    const auto* mapped = std::find_if(std::begin(gm_kind_actions), std::end(gm_kind_actions),
                                      [kind](const auto& entry) { return entry.kind == kind; });
    if (mapped == std::end(gm_kind_actions))
        return;
    {
        threading::scoped_lock<threading::spin_lock> guard(m_notice_lock);
        if (!grown(m_notices.push_back({mapped->action, now, kind, u8(warning), u8(red), u8(green)}),
                   "device menu notices"))
            return;
    }
    // Reached only for a newly added entry. A warning sound still playing is left to finish
    // instead of being restarted.
    if (warning && m_warning_sound.definition.get() && !m_warning_sound.live())
        play_interface(m_warning_sound);
}

void menu::hide_action(u8 kind)
{
    threading::scoped_lock<threading::spin_lock> guard(m_notice_lock);
    // Runs from the end, because erasing an entry shifts those behind it; the entries still to be
    // visited keep their indices.
    for (u32 i = m_notices.size(); i-- > 0;)
        if (kind == gm_every_kind || m_notices[i].kind == kind)
            m_notices.erase(i);
}

// ---- update ------------------------------------------------------------------------

bool menu::blinking(const popup_menu::action& a, u32 now) const
{
    // The unsigned difference stays right when the clock wraps. With a blink time of 600, a press
    // at 1000 blinks up to 1599. Without an animation name there is no blink.
    return a.bound() && a.press_time != 0 && m_disable_color_anim.size() && now - a.press_time < m_disable_blink_time;
}

bool menu::any_blink(u32 now) const
{
    threading::scoped_lock<threading::spin_lock> guard(m_popup.m_lock);
    for (const popup_menu::action& a : m_popup.m_actions)
        if (blinking(a, now))
            return true;
    return false;
}

void menu::update()
{
    const u32 now = real_now();
    bool noticed = false;
    {
        threading::scoped_lock<threading::spin_lock> guard(m_notice_lock);
        noticed = !m_notices.empty();
    }
    // Closed without a fade or a notice, only a pressed unavailable action
    // may still blink, and that needs no update.
    if (m_fade_start == 0 && !m_open && !noticed)
        return;
    // Notifications are neither drawn nor aged out while the menu is open. Those left from before
    // are checked again after it closes, and the expired ones go at the first update.
    if (m_open) {
        if (m_delay_start != 0) {
            // Until the delay has passed, neither the background nor the filter time is refreshed.
            // The start is then set to 0, so the test is made once per opening.
            if (now - m_delay_start < m_devices_draw_delay)
                return;
            m_delay_start = 0;
        }
        if (m_background)
            m_background->update();
        refresh_gas_table();
        return;
    }
    threading::scoped_lock<threading::spin_lock> guard(m_notice_lock);
    // An entry lives for the half-open span from its start: with a show time of 3000, one started
    // at 10000 is still there at 12999 and removed at 13000.
    for (u32 i = m_notices.size(); i-- > 0;)
        if (now - m_notices[i].start >= m_action_show_time)
            m_notices.erase(i);
}
