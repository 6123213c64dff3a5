// The weapon widget's configuration, life cycle and per-frame step.

#include "game/hud/weapon_widget/cui_weapon.h"


#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/hud_fade.h"
#include "game/hud/hud_nested.h"
#include "game/hud/hud_items.h"
#include "game/items/inventory.h"
#include "game/loading/loading_screen_data.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "sound/sound_manager.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

using namespace hud_items;

namespace {

// The difficulty at which the widget plays no sound.
constexpr u8 silent_difficulty = 5;

// Colours are stored in the archive as four integers and kept packed in memory;
// write_widget_colour is the inverse.
u32 read_widget_colour(u_archive& archive, const char* key)
{
    return pack_vec4i_color(archive.r_vec4i(0, key));
}

void write_widget_colour(u_archive& archive, const char* key, u32 colour)
{
    archive.w_vec4i(0, key, "vec4i", unpack_vec4i_color(colour));
}

// The debug info call goes before the string under the same key, and write_track follows the same
// order.
str_shared read_track(u_archive& archive, const char* key)
{
    archive.r_debug_info_impl(0, key, "camera_track, str_shared");
    return archive.r_str(0, key);
}

void write_track(u_archive& archive, const char* key, const str_shared& name)
{
    archive.w_debug_info_impl(0, key, "camera_track, str_shared");
    archive.w_str(0, key, "stringz", name);
}

camera_manager* cameras()
{
    return g_game ? g_game->cameras : nullptr;
}

const cplayer* player_part(const human* player)
{
    return player ? const_cast<human*>(player)->dcast_cplayer() : nullptr;
}

// Without a player this gives 0, which differs from silent_difficulty, so the sounds are not
// suppressed.
u8 difficulty(const human* player)
{
    const cplayer* part = player_part(player);
    return part ? part->difficulty_id() : 0;
}

} // namespace

// The map flag is kept as a pointer and read anew on each query, so the bool must outlive the
// widget.
cui_weapon::cui_weapon(cui_popup_gpad_menu* popup, const bool* map_popup) : m_popup(popup), m_map_popup(map_popup)
{
    adopt_parts();
}

// The parts reach the shared icons, the map state and the drawing calls through owner, so it must
// be set before any of them updates or draws. reset_after_load repeats this after each load.
void cui_weapon::adopt_parts()
{
    m_weapons.owner = this;
    m_ammo.owner = this;
    m_fastdrop.owner = this;
    m_info.owner = this;
    for (wpn_slot& slot : m_weapons.slots)
        slot.owner = this;
}

// ---- configuration -----------------------------------------------------------------

void cui_weapon::load(u_archive& archive)
{
    // The keys follow the same order as in save, so both have to change together.
    load_item(archive, "primary_frame", primary_frame);
    load_item(archive, "secondary_frame", secondary_frame);
    load_item(archive, "magazine", magazine);
    font_name = archive.r_str(0, "font_name");
    font_size = archive.r_fp32(0, "font_size");
    font_color = read_widget_colour(archive, "font_color");
    mouse_sens = archive.r_vec2f(0, "mouse_sens");
    load_item(archive, "small_glow", small_glow);
    load_item(archive, "small_glow2", small_glow2);
    load_item(archive, "empty_icon", empty_icon);
    load_item(archive, "active_ammo_frame_icon", active_ammo_frame_icon);
    active_glow_scale = archive.r_vec2f(0, "active_glow_scale");
    active_right_screen_border = archive.r_fp32(0, "active_right_screen_border");
    active_border = archive.r_fp32(0, "active_border");
    active_wpn_slot_size = archive.r_vec2f(0, "active_wpn_slot_size");
    active_ammo_icon_height = archive.r_fp32(0, "active_ammo_icon_height");
    active_wpn_v_pos = archive.r_fp32(0, "active_wpn_v_pos");
    active_fadein = archive.r_u32(0, "active_fadein");
    active_fadeout = archive.r_u32(0, "active_fadeout");
    active_life_time = archive.r_u32(0, "active_life_time");
    active_short_life_time = archive.r_u32(0, "active_short_life_time");
    ribbon_speed = archive.r_fp32(0, "ribbon_show_speed");
    map_ribbon_speed = archive.r_fp32(0, "map_ribbon_show_speed");
    select_color = read_widget_colour(archive, "select_color");
    unselect_color = read_widget_colour(archive, "unselect_color");
    select_att_color = read_widget_colour(archive, "select_att_color");
    unselect_att_color = read_widget_colour(archive, "unselect_att_color");
    select_back_alpha = archive.r_fp32(0, "select_back_alpha");
    unselect_back_alpha = archive.r_fp32(0, "unselect_back_alpha");
    track = read_track(archive, "track");
    track_civil = read_track(archive, "track_civil");
    // Both tracks are precached while the configuration loads, ahead of set_render_enabled, which
    // plays one of them on opening.
    camera_manager::precache_track(track, false);
    camera_manager::precache_track(track_civil, false);
    // Each part reads its own section; if a section is absent, that part keeps the values it had.
    if (u_archive_ptr section = archive.do_r_section(0, "top_ribbon"))
        m_weapons.load(*section);
    if (u_archive_ptr section = archive.do_r_section(0, "ammo_ribbon"))
        m_ammo.load(*section);
    if (u_archive_ptr section = archive.do_r_section(0, "fastdrop_switcher"))
        m_fastdrop.load(*section);
    load_sound(open_sound, archive, "open_sound");
    load_sound(close_sound, archive, "close_sound");
    load_item(archive, "background_top", background_top);
    load_item(archive, "background_bottom", background_bottom);
    reload_key_xpad = archive.r_str(0, "reload_key_xpad");
    if (u_archive_ptr section = archive.do_r_section(0, "info_table"))
        m_info.load(this, *section);
    load_item(archive, "light_icon", light_icon);
    // Comes last because it creates the font and looks up the gamepad key from names read above.
    reset_after_load();
}

// Puts the widget into its closed state and rebuilds what the configuration only names: key id,
// font and shaders. Without input or a renderer these stay 0 or null instead of failing the load.
void cui_weapon::reset_after_load()
{
    adopt_parts();
    m_active = m_shown = m_opened_by_player = m_track_playing = 0;
    m_player = nullptr;
    for (u32& start : m_popup_start)
        start = never;
    // An id of 0 means no key, and activate then leaves the bindings alone.
    m_reload_key = g_input && reload_key_xpad.size() ? g_input->key_to_id(reload_key_xpad.c_str()) : 0;
    m_font = g_render && font_name.size() ? g_render->create_font(font_name) : nullptr;
    model_shader = g_render ? g_render->create_shader("ui_model", "", nullptr, urender::new_variation, "ui_model")
                            : nullptr;
    active_model_shader =
        g_render ? g_render->create_shader("ui_model", "ui\\ui_inventory_2", "dirt2=1", urender::new_variation,
                                           "ui_model")
                 : nullptr;
}

// Writes only configuration. The open state, the player and the created resources are left out,
// since reset_after_load sets them up again.
void cui_weapon::save(u_archive& archive) const
{
    save_item(archive, "primary_frame", primary_frame);
    save_item(archive, "secondary_frame", secondary_frame);
    save_item(archive, "magazine", magazine);
    archive.w_str(0, "font_name", "stringz", font_name);
    archive.w_fp32(0, "font_size", "fp32", font_size);
    write_widget_colour(archive, "font_color", font_color);
    archive.w_vec2f(0, "mouse_sens", "vec2f", mouse_sens);
    save_item(archive, "small_glow", small_glow);
    save_item(archive, "small_glow2", small_glow2);
    save_item(archive, "empty_icon", empty_icon);
    save_item(archive, "active_ammo_frame_icon", active_ammo_frame_icon);
    archive.w_vec2f(0, "active_glow_scale", "vec2f", active_glow_scale);
    archive.w_fp32(0, "active_right_screen_border", "fp32", active_right_screen_border);
    archive.w_fp32(0, "active_border", "fp32", active_border);
    archive.w_vec2f(0, "active_wpn_slot_size", "vec2f", active_wpn_slot_size);
    archive.w_fp32(0, "active_ammo_icon_height", "fp32", active_ammo_icon_height);
    archive.w_fp32(0, "active_wpn_v_pos", "fp32", active_wpn_v_pos);
    archive.w_u32(0, "active_fadein", "u32", active_fadein);
    archive.w_u32(0, "active_fadeout", "u32", active_fadeout);
    archive.w_u32(0, "active_life_time", "u32", active_life_time);
    archive.w_u32(0, "active_short_life_time", "u32", active_short_life_time);
    // The key differs from the field's name; load reads the same key, so renaming the field must
    // not change it.
    archive.w_fp32(0, "ribbon_show_speed", "fp32", ribbon_speed);
    archive.w_fp32(0, "map_ribbon_show_speed", "fp32", map_ribbon_speed);
    write_widget_colour(archive, "select_color", select_color);
    write_widget_colour(archive, "unselect_color", unselect_color);
    write_widget_colour(archive, "select_att_color", select_att_color);
    write_widget_colour(archive, "unselect_att_color", unselect_att_color);
    archive.w_fp32(0, "select_back_alpha", "fp32", select_back_alpha);
    archive.w_fp32(0, "unselect_back_alpha", "fp32", unselect_back_alpha);
    write_track(archive, "track", track);
    write_track(archive, "track_civil", track_civil);
    if (u_archive_ptr section = archive.do_w_section(0, "top_ribbon", "section"))
        m_weapons.save(*section);
    if (u_archive_ptr section = archive.do_w_section(0, "ammo_ribbon", "section"))
        m_ammo.save(*section);
    if (u_archive_ptr section = archive.do_w_section(0, "fastdrop_switcher", "section"))
        m_fastdrop.save(*section);
    save_sound(open_sound, archive, "open_sound");
    save_sound(close_sound, archive, "close_sound");
    save_item(archive, "background_top", background_top);
    save_item(archive, "background_bottom", background_bottom);
    archive.w_str(0, "reload_key_xpad", "stringz", reload_key_xpad);
    if (u_archive_ptr section = archive.do_w_section(0, "info_table", "section"))
        m_info.save(*section);
    save_item(archive, "light_icon", light_icon);
}

// ---- shared helpers ----------------------------------------------------------------

bool cui_weapon::map_popup_shown() const
{
    // A widget built without the flag counts as having no map popup.
    return m_map_popup && *m_map_popup;
}

bool cui_weapon::ranger_mode(const human* player)
{
    const cplayer* part = player_part(player);
    return part && part->ranger_difficulty();
}

// Only a weak pointer is kept, so the widget does not own the player.
cui_weapon::player_ref& cui_weapon::player_ref::operator=(human* player)
{
    object = gtl::weak_ptr<uobject>(static_cast<uobject*>(player));
    return *this;
}

cui_weapon::player_ref::operator human*() const
{
    // The downcast relies on object holding nothing but a human, which is all the assignment above
    // stores.
    return static_cast<human*>(object.get());
}

// Gives null for a null player as well as for one without a player part, so callers need only test
// the result.
inventory* cui_weapon::items_of(const human* player)
{
    const cplayer* part = player_part(player);
    return part ? part->player_inventory() : nullptr;
}

float cui_weapon::ribbon_show_speed() const
{
    return map_popup_shown() ? map_ribbon_speed : ribbon_speed;
}

void cui_weapon::calculate_wpn_colors(float t, u32& colour, u32& attachment_colour, float& back_alpha) const
{
    colour = calculate_interpolate(t, unselect_color, select_color);
    attachment_colour = calculate_interpolate(t, unselect_att_color, select_att_color);
    back_alpha = unselect_back_alpha * (1 - t) + select_back_alpha * t;
}

// ---- life cycle --------------------------------------------------------------------

void cui_weapon::activate(human* player, int from_hud)
{
    // The ribbons' slots it rebuilds are what the draw reads.
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_player = player;
    m_opened_by_player = 1;
    ui_item::preload_hud_textures();
    m_mouse[0] = m_mouse[1] = 0;
    // Must run while m_active is still 0: once it is set, update_slots returns before it rebuilds
    // the weapons. The ammunition refresh below likewise clears its selection only for an inactive
    // widget.
    update_slots(player, 0);
    m_ammo.update_slots(this, player);
    m_weapons.remembered = m_weapons.selected;
    // The flag keeps a second activate from saving wpn_reload_action as if it were the player's
    // own binding, which restore_reload_key would then put back.
    if (m_reload_key > 0 && g_input && !m_reload_rebound) {
        u32 count = 0;
        const u32* bindings = g_input->get_bindings(count);
        // A key id beyond the binding table is remembered as 0.
        m_reload_binding = bindings && u32(m_reload_key) < count ? bindings[m_reload_key] : 0;
        g_input->bind_action(m_reload_key, wpn_reload_action);
        m_reload_rebound = true;
    }
    m_mouse_frame = engine.frame();
    m_active = 1;
    // In ranger mode, an opening that does not come from the HUD stops here: the fraction, its
    // direction and m_shown keep their values.
    if (from_hud == 0 && ranger_mode(player))
        return;
    // The opening runs from 0 upwards. m_shown stays 0 until set_render_enabled turns the drawing
    // on.
    m_fraction = 0;
    m_fraction_time = real_now();
    m_direction = 1;
    m_shown = 0;
}

// Switches the drawing on or off after activate has prepared the slots. Turning it off only
// records the two flags; the track, the subtitles and the key binding are put back by close or by
// a forced deactivate.
void cui_weapon::set_render_enabled(bool shown, bool civil_mode)
{
    m_shown = shown;
    m_civil = civil_mode;
    if (!shown)
        return;
    subtitle_manager::subtitle_visible(0, 0);
    camera_manager* manager = cameras();
    if (!ranger_mode(m_player) && manager) {
        manager->play_track(m_civil ? track_civil : track, true, 0, {}, 0, -1);
        // Remembered so that stop_tracks knows there is something to stop.
        m_track_playing = 1;
    }
    // The sound is left out at the silent difficulty, with the map popup up, without a loaded
    // definition, or while an earlier play still runs.
    if (difficulty(m_player) != silent_difficulty && !map_popup_shown() && open_sound.definition.get() &&
        !open_sound.live())
        play_interface(open_sound);
}

// There are two ways out. Without a player, or when forced, the widget shuts at once with no
// weapon change, closing fade or sound. Otherwise close does the orderly version, and
// m_opened_by_player makes sure it runs once per opening.
void cui_weapon::deactivate(human* player, int force)
{
    m_player = player;
    if (!player || force) {
        // Every way out gives the gamepad key its binding back.
        restore_reload_key();
        stop_tracks();
        // Subtitles were hidden only if the widget was shown, so only then are they turned back
        // on; m_shown must therefore be read before it is cleared.
        if (m_shown)
            subtitle_manager::subtitle_visible(1, 0);
        m_active = m_opened_by_player = m_shown = 0;
        m_popup_start[0] = m_popup_start[1] = never;
        m_info.hide_action(show_medkit | show_gasmask | show_filter);
        return;
    }
    if (m_opened_by_player) {
        m_opened_by_player = 0;
        close();
    }
}

void cui_weapon::close()
{
    // Closing is what carries out the choice: the slot picked in the ribbon is handed to the
    // inventory. A widget never shown, or one under the map popup, changes no weapon.
    wpn_slot* picked = m_weapons.get_active_wpn_slot();
    if (m_shown && picked && !map_popup_shown())
        if (inventory* items = items_of(m_player))
            items->action_slot(picked->slot_id, 0, 0);
    restore_reload_key();
    stop_tracks();
    // The fade runs back from wherever the fraction stands, so closing halfway through the opening
    // does not jump.
    m_direction = -1;
    m_fraction_time = real_now();
    if (difficulty(m_player) != silent_difficulty && close_sound.definition.get() && m_shown && !map_popup_shown() &&
        !close_sound.live())
        play_interface(close_sound);
    m_active = 0;
    // Cleared only now because both the weapon change and the closing sound above depend on it.
    m_shown = 0;
    subtitle_manager::subtitle_visible(1, 0);
}

// May be called on every way out, since it does nothing unless activate took the key over. The
// flag is dropped even when input is already gone.
void cui_weapon::restore_reload_key()
{
    if (!m_reload_rebound)
        return;
    m_reload_rebound = false;
    if (g_input)
        g_input->bind_action(m_reload_key, int(m_reload_binding));
}

void cui_weapon::stop_tracks()
{
    if (!m_track_playing)
        return;
    m_track_playing = 0;
    if (camera_manager* manager = cameras()) {
        // Both tracks are stopped because m_civil may have changed since one was started.
        manager->stop_tracks(track, -1);
        manager->stop_tracks(track_civil, -1);
    }
}

// Unlike stop_tracks, this does not rely on m_track_playing and stops both tracks whatever the
// flag says.
void cui_weapon::on_load_active()
{
    if (camera_manager* manager = cameras()) {
        manager->stop_tracks(track, -1);
        manager->stop_tracks(track_civil, -1);
    }
    m_track_playing = 0;
}

void cui_weapon::advance_fraction()
{
    const u32 now = real_now();
    // The factor 0.001 makes the speed a change per thousand timer units. From 0.2, with 100
    // elapsed, speed 4 and direction -1, the result is -0.2, which the next step holds at 0.
    const float f = m_fraction + float(now - m_fraction_time) * 0.001f * ribbon_show_speed() * m_direction;
    // A NaN speed leaves the widget closed rather than poisoning the fade.
    m_fraction = f > 0 ? (f < 1 ? f : 1) : 0;
    // Stamped on every call, so each stretch of time is counted once.
    m_fraction_time = now;
}

void cui_weapon::update(human* player)
{
    if (!player)
        return;
    // Keeps the slots from changing under the draw. The helpers called below take no lock of their
    // own.
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_player = player;
    m_weapons.update();
    m_weapons.update_ammo(player);
    // Runs before the slot refresh further down, so the fades work from the counts of the previous
    // update, except that loaded money is refreshed inside.
    m_ammo.update(player);
    m_fastdrop.update();
    // The closed ribbons' slots are read from the inventory here, not in
    // the draw: the main thread draws beside the weapons' updates, which
    // change what the inventory holds. A closed ribbon's slot refresh
    // counts its ammunition too, so only the open one counts it alone.
    if (map_popup_shown() || !m_shown)
        m_fastdrop.update_slots(this, player);
    if (m_shown)
        m_ammo.update_ammo(player);
    else
        m_ammo.update_slots(this, player);
    m_info.update(player);
    // The timed display of the closed widget is stepped only while the ribbons are not shown.
    if (!m_shown)
        update_active();
}

void cui_weapon::on_map()
{
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_fastdrop.on_map(g_level ? g_level->name() : str_shared::empty);
}

// With keep_fastdrop 0 the fast drop slots are refreshed too, and an active widget keeps its
// weapon slots. Any other value goes straight to the weapon rebuild, active or not. It takes no
// lock itself, because activate calls it while holding m_frame_lock.
void cui_weapon::update_slots(human* player, int keep_fastdrop)
{
    m_player = player;
    if (keep_fastdrop == 0) {
        m_fastdrop.update_slots(this, player);
        if (m_active)
            return;
    }
    rebuild_weapons(player);
}

void cui_weapon::rebuild_weapons(human* player)
{
    inventory* items = items_of(player);
    const inventory_item* active = items ? items->active_item(1, 1, 0) : nullptr;
    // With nothing in hand the ribbon is still rebuilt, only without an active item, and the
    // remembered slot is cleared.
    if (!active) {
        m_weapons.update_slots(player, nullptr, &primary_frame);
        m_active_slot_id = no_slot;
        return;
    }
    const u8 slot = u8(active->item_slot());
    // A knife in hand leaves the weapon slots and m_active_slot_id as they were, so the test must
    // come before both are changed.
    if (slot == knife_slot)
        return;
    m_weapons.update_slots(player, active, &primary_frame);
    m_active_slot_id = slot;
}

void cui_weapon::on_inventory_action(human* player)
{
    // Called inside the inventory's step, which an input operation holding
    // the frame lock may run: the lock cannot be taken here. The draw reads
    // the player under it, so the field is written only when the player
    // is another one (never while a level's player plays on).
    if (m_player != player)
        m_player = player;
    if (!m_active)
        return;
    inventory* items = items_of(player);
    const inventory_item* active = items ? items->active_item(1, 1, 0) : nullptr;
    // Moves the open ribbon's selection to the slot the inventory has just made active; with no
    // active item the selection stays.
    if (active)
        m_weapons.force_change(u8(active->item_slot()));
}

void cui_weapon::show_action(human* player, u32 bits, bool highlight)
{
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    m_player = player;
    if (bits & (show_special_ammo | show_money)) {
        // The order matters: update_slots sets is_money, by which show_action finds the money
        // slot, and while the widget is inactive it also zeroes the fractions. Run second, it
        // would undo the full opacity that show_action gives.
        m_ammo.update_slots(this, player);
        m_ammo.show_action(player, bits);
    }
    m_info.update(player);
    m_info.show_action(bits, highlight);
}

void cui_weapon::hide_action(u32 bits)
{
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    // Only the special ammunition bit ends the ribbon's notice at once; hiding money alone lets
    // the notice run out its time.
    if (bits & show_special_ammo)
        m_ammo.hide_action(bits);
    // The mask passes on only the three kinds that the info table handles here.
    m_info.hide_action(bits & (show_medkit | show_gasmask | show_filter));
}
