// The HUD's configuration file ("content\scripts\hud_manager.bin" in the
// engine's configuration pack) and its part of saved games.
//
// The file is one tagged archive of 30 sections and six root keys in a fixed
// order (config_steps below). A widget that has no loader yet has its
// section taken and dropped, so the sections after it are still found; its
// section is written back empty. The loader reads step by step into copies
// and keeps a step only when the archive has not failed during it: a missing
// or short file leaves the defaults of the failed step and of every step
// after it, with one "!" line naming the step; the HUD runs on.

#include <cstdio>
#include <iterator>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr const char* config_name_parts[3] = {"content\\scripts\\", "hud_manager", ".bin"};

// One step of the file: a section, or the root keys between sections.
struct config_step {
    const char* name;
    bool section;
};

// The order of the file: 24 sections and, after the crosshair's, the six
// root keys from "single_hit_sound" to "ammo_show_delay".
constexpr config_step config_steps[] = {
    {"ui.ui_crosshair", true},
    {"single_hit_sound", false},
    {"ui.ui_hitmarker", true},
    {"ui.ui_weapon", true},
    {"ui.ui_shells", true},
    {"ui.ui_nightvision", true},
    {"ui.ui_nightvision_lowbat", true},
    {"ui.ui_nv_light_indicator", true},
    {"ui.ui_use_objects_icons", true},
    {"ui.ui_hud_sounds", true},
    {"ui.ui_milestone", true},
    {"ui.ui_mouse_cursors", true},
    {"ui.ui_dialog_mode", true},
    {"ui.ui_arrow_icon", true},
    {"ui.ui_trade_deal", true},
    {"ui.ui_bullet_exchange", true},
    {"ui.ui_pause_label", true},
    {"ui.ui_crosshitmark_icon", true},
    {"ui.ui_attachhitmark_icon", true},
    {"ui.ui_friendhitmark_icon", true},
    {"ui.hit_effects", true},
    {"ui.game_news", true},
    {"ui.weapon_background", true},
    {"ui.ui_popup_gpad_menu", true},
    {"ui.ui_money_icon", true},
};
static_assert(std::size(config_steps) == 25, "24 sections and the root keys' step");

enum step_index : u32 {
    step_crosshair = 0,
    step_root_keys = 1,
    step_hitmarker = 2,
    step_weapon = 3,
    step_shells = 4,
    step_nightvision = 5,
    step_nightvision_lowbat = 6,
    step_nv_light_indicator = 7,
    step_use_icons = 8,
    step_hud_sounds = 9,
    step_milestone = 10,
    step_mouse_cursors = 11,
    step_dialog = 12,
    step_arrow_icon = 13,
    step_trade_deal = 14,
    step_bullet_exchange = 15,
    step_pause_label = 16,
    step_cross_hitmark = 17,
    step_attach_hitmark = 18,
    step_friend_hitmark = 19,
    step_hit_effects = 20,
    step_game_news = 21,
    step_weapon_background = 22,
    step_popup_gpad_menu = 23,
    step_money_icon = 24,
};

u8 flags0(bool shown, bool crosshair, bool gas_mask, bool inventory, bool civil, bool map_popup)
{
    return u8(u32(shown) | u32(crosshair) << 1 | u32(gas_mask) << 2 | u32(inventory) << 3 | u32(civil) << 4 |
              u32(map_popup) << 5);
}

// The night-vision frame is always drawn stretched over the screen.
void fit_stretched(ui_item& item)
{
    item.flags = u16(item.flags & ~(7u << ui_item::flag_fit_shift));
}

// Loads a copy and keeps it only when its section was whole.
template <class T>
bool load_into(u_archive& section, T& target, void (*finish)(T&) = nullptr)
{
    T copy = target;
    copy.load(section);
    if (section.failed())
        return false;
    if (finish)
        finish(copy);
    target = copy;
    return true;
}

} // namespace

// ---- the configuration file -------------------------------------------------------

void chudmanager::reload()
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%s%s", config_name_parts[0], config_name_parts[1], config_name_parts[2]);
    gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(name);
    u_archive_ptr archive = chunk ? create_u_archive_stream(chunk) : nullptr;
    if (!archive) {
        rlog("! HUD configuration '%s' is missing: the HUD keeps its defaults", name);
        return;
    }
    load(*archive);
}

bool chudmanager::load_root_keys(u_archive& archive)
{
    const bool single = archive.r_bool(0, "single_hit_sound");
    const u32 cooldown = archive.r_u32(0, "hit_sound_cooldown");
    const float distance = archive.r_fp32(0, "hit_sound_distance");
    const float above = archive.r_fp32(0, "hit_sound_volume_above");
    const float below = archive.r_fp32(0, "hit_sound_volume_below");
    const u32 delay = archive.r_u32(0, "ammo_show_delay");
    if (archive.failed())
        return false;
    m_single_hit_sound = single;
    m_hit_sound_cooldown = cooldown;
    m_hit_sound_distance = distance;
    m_hit_sound_volume_above = above;
    m_hit_sound_volume_below = below;
    m_ammo_show_delay = delay;
    return true;
}

void chudmanager::save_root_keys(u_archive& archive) const
{
    archive.w_bool(0, "single_hit_sound", "bool", m_single_hit_sound);
    archive.w_u32(0, "hit_sound_cooldown", "u32", m_hit_sound_cooldown);
    archive.w_fp32(0, "hit_sound_distance", "fp32", m_hit_sound_distance);
    archive.w_fp32(0, "hit_sound_volume_above", "fp32", m_hit_sound_volume_above);
    archive.w_fp32(0, "hit_sound_volume_below", "fp32", m_hit_sound_volume_below);
    archive.w_u32(0, "ammo_show_delay", "u32", m_ammo_show_delay);
}

bool chudmanager::load_section(u32 step, u_archive& section)
{
    switch (step) {
    case step_crosshair: {
        cui_crosshair crosshair = m_crosshair;
        crosshair.load(section);
        const _vec2<float> limits = section.r_vec2f(0, "disp_limit_hud");
        section.r_debug_info_impl(0, "disp_speed_hud", "angle, fp32");
        const float speed = section.r_fp32(0, "disp_speed_hud");
        if (section.failed())
            return false;
        m_crosshair = crosshair;
        m_tgt_disp = 0;
        m_disp_limits = limits;
        m_disp_speed = speed;
        m_disp = limits.x;
        m_crosshair_alpha = 0;
        return true;
    }
    case step_hitmarker:
        return m_hitmarker.load(section);
    case step_nightvision:
        return load_into(section, m_nightvision, &fit_stretched);
    case step_nightvision_lowbat:
        return load_into(section, m_nightvision_lowbat);
    case step_nv_light_indicator:
        return load_into(section, m_nv_light);
    case step_hud_sounds:
        return load_into(section, m_sounds);
    case step_use_icons:
        // Read in place: the icons hold their lock, and a cut array keeps
        // the icons read before the cut.
        m_use_icons.load(section);
        return !section.failed();
    case step_milestone:
        return load_into(section, m_milestone);
    case step_dialog:
        return load_into(section, m_dialog);
    case step_arrow_icon: {
        ui_element copy = m_arrow_icon;
        copy.load(section, m_font[0]);
        if (section.failed())
            return false;
        m_arrow_icon = copy;
        return true;
    }
    case step_mouse_cursors:
        return load_into(section, m_cursor);
    case step_trade_deal:
        // The screen holds its labels and lock and cannot be copied: a
        // section cut short leaves what it read so far.
        m_trade_deal.load(section, this);
        return !section.failed();
    case step_bullet_exchange:
        m_bullet_exchange.load(section);
        return !section.failed();
    case step_pause_label:
        return load_into(section, m_pause_label);
    case step_cross_hitmark:
        return load_into(section, m_cross_hitmark);
    case step_attach_hitmark:
        return load_into(section, m_attach_hitmark);
    case step_friend_hitmark:
        return load_into(section, m_friend_hitmark);
    case step_hit_effects:
        return load_into(section, m_hit_effects);
    case step_game_news:
        return m_game_news.load(section);
    case step_weapon_background:
        return load_into(section, m_weapon_background);
    case step_popup_gpad_menu:
        // The menu keeps locks and cannot be copied: a section cut short
        // leaves what it read so far (its fields' defaults past the cut).
        m_popup.load(section);
        return !section.failed();
    case step_money_icon:
        return load_into(section, m_ammo_money);
    case step_weapon:
        return load_into(section, m_weapon);
    case step_shells:
        return load_into(section, m_shells);
    default:
        // A widget without a loader yet: its section is taken and dropped.
        return true;
    }
}

void chudmanager::save_section(u32 step, u_archive& section) const
{
    switch (step) {
    case step_crosshair:
        m_crosshair.save(section);
        section.w_vec2f(0, "disp_limit_hud", "vec2f", m_disp_limits);
        section.w_debug_info_impl(0, "disp_speed_hud", "angle, fp32");
        section.w_fp32(0, "disp_speed_hud", "fp32", m_disp_speed);
        break;
    case step_hitmarker:
        m_hitmarker.save(section);
        break;
    case step_nightvision:
        m_nightvision.save(section);
        break;
    case step_nightvision_lowbat:
        m_nightvision_lowbat.save(section);
        break;
    case step_nv_light_indicator:
        m_nv_light.save(section);
        break;
    case step_hud_sounds:
        m_sounds.save(section);
        break;
    case step_use_icons:
        m_use_icons.save(section);
        break;
    case step_milestone:
        m_milestone.save(section);
        break;
    case step_dialog:
        m_dialog.save(section);
        break;
    case step_arrow_icon:
        m_arrow_icon.save(section);
        break;
    case step_mouse_cursors:
        m_cursor.save(section);
        break;
    case step_trade_deal:
        m_trade_deal.save(section);
        break;
    case step_bullet_exchange:
        m_bullet_exchange.save(section);
        break;
    case step_pause_label:
        m_pause_label.save(section);
        break;
    case step_cross_hitmark:
        m_cross_hitmark.save(section);
        break;
    case step_attach_hitmark:
        m_attach_hitmark.save(section);
        break;
    case step_friend_hitmark:
        m_friend_hitmark.save(section);
        break;
    case step_hit_effects:
        m_hit_effects.save(section);
        break;
    case step_game_news:
        m_game_news.save(section);
        break;
    case step_weapon_background:
        m_weapon_background.save(section);
        break;
    case step_popup_gpad_menu:
        m_popup.save(section);
        break;
    case step_money_icon:
        m_ammo_money.save(section);
        break;
    case step_weapon:
        m_weapon.save(section);
        break;
    case step_shells:
        m_shells.save(section);
        break;
    default:
        break;
    }
}

void chudmanager::load(u_archive& archive)
{
    for (u32 step = 0; step < std::size(config_steps); ++step) {
        const config_step& what = config_steps[step];
        bool kept = false;
        if (!what.section) {
            kept = load_root_keys(archive);
        } else if (u_archive_ptr section = archive.failed() ? nullptr : archive.do_r_section(0, what.name)) {
            kept = load_section(step, *section);
        } else {
            // Sections in place exist only while bytes remain: empty ones at
            // the end of the file are not there, and keep their defaults.
            kept = archive.has(archive_def::inline_sections) && archive.unread() == 0 && !archive.failed();
        }
        if (!kept || archive.failed()) {
            rlog("! HUD configuration: '%s' is missing or cut short: the HUD keeps its defaults from there on",
                 what.name);
            break;
        }
    }
    m_camera_position = engine.camera().position;
}

void chudmanager::save(u_archive& archive) const
{
    for (u32 step = 0; step < std::size(config_steps); ++step) {
        const config_step& what = config_steps[step];
        if (!what.section) {
            save_root_keys(archive);
            continue;
        }
        // Released before the next field: a chunk closes with its archive.
        if (u_archive_ptr section = archive.do_w_section(0, what.name, "section"))
            save_section(step, *section);
    }
}

// ---- the saved game ---------------------------------------------------------------

void chudmanager::save_active(u_archive& out) const
{
    out.w_bool8_bits(0, "flags0", "bool8",
                     flags0(m_hud_shown, m_need_crosshair, m_gas_mask_on, m_inventory_allowed, m_civil_mode,
                            m_map_popup_shown));
    out.w_s32(0, "_hud_disabled", "s32", m_hud_disabled);
    out.w_s32(0, "_hud_draw_disabled", "s32", m_hud_draw_disabled.load(std::memory_order_relaxed));
    out.w_s32(0, "_floating", "s32", m_floating.load(std::memory_order_relaxed));
    out.w_u8(0, "_ui_mode", "u8", u8(m_ui_mode));
    out.w_u8(0, "_ui_mode_last", "u8", u8(m_ui_mode_last));
    out.w_fp32(0, "_disp", "fp32", m_disp);
    out.w_fp32(0, "_disp_speed", "fp32", m_disp_speed);
    out.w_fp32(0, "_tgt_disp", "fp32", m_tgt_disp);
    save_timer(out, "_timer_hit_sound", m_timer_hit_sound, engine.timing().engine_time());
    const chud_item_registry::inertia_state& inertia = m_hud_items.inertia();
    out.w_vec3f(0, "_last_dir_inert", "vec3f", inertia.inertia_dir);
    out.w_vec3f(0, "_last_dir", "vec3f", inertia.last_dir);
    out.w_vec3f(0, "_last_pos", "vec3f", inertia.last_pos);
    out.w_fp32(0, "_off_ang", "fp32", inertia.turn);
}

namespace {

// A saved counter: never below 0 (a negative one would hide the HUD for
// good).
s32 loaded_counter(s32 value, const char* key)
{
    if (value >= 0)
        return value;
    rlog("! HUD save: '%s' of %d becomes 0", key, value);
    return 0;
}

u32 loaded_mode(u8 value, const char* key, u32 fallback)
{
    if (value <= 3)
        return value;
    rlog("! HUD save: '%s' of %u becomes %u", key, value, fallback);
    return fallback;
}

} // namespace

void chudmanager::load_active(u_archive& in, u16)
{
    const u8 bits = in.r_bool8(0, "flags0");
    const s32 hud_disabled = in.r_s32(0, "_hud_disabled");
    const s32 draw_disabled = in.r_s32(0, "_hud_draw_disabled");
    const s32 floating = in.r_s32(0, "_floating");
    const u8 mode = in.r_u8(0, "_ui_mode");
    const u8 mode_last = in.r_u8(0, "_ui_mode_last");
    const float disp = in.r_fp32(0, "_disp");
    const float disp_speed = in.r_fp32(0, "_disp_speed");
    const float tgt_disp = in.r_fp32(0, "_tgt_disp");
    u32 hit_sound_due = m_timer_hit_sound;
    load_timer(in, "_timer_hit_sound", engine.timing().engine_time(), hit_sound_due);
    const _vec3<float> last_dir_inert = in.r_vec3f(0, "_last_dir_inert");
    const _vec3<float> last_dir = in.r_vec3f(0, "_last_dir");
    const _vec3<float> last_pos = in.r_vec3f(0, "_last_pos");
    const float off_ang = in.r_fp32(0, "_off_ang");
    if (in.failed()) {
        rlog("! HUD save: the record is cut short, the HUD keeps its state");
        return;
    }
    m_hud_shown = bits & 0x01;
    m_need_crosshair = bits & 0x02;
    m_gas_mask_on = bits & 0x04;
    m_inventory_allowed = bits & 0x08;
    m_civil_mode = bits & 0x10;
    m_map_popup_shown = bits & 0x20;
    m_hud_disabled = loaded_counter(hud_disabled, "_hud_disabled");
    m_hud_draw_disabled.store(loaded_counter(draw_disabled, "_hud_draw_disabled"), std::memory_order_relaxed);
    m_floating.store(loaded_counter(floating, "_floating"), std::memory_order_relaxed);
    m_ui_mode = loaded_mode(mode, "_ui_mode", ui_game);
    m_ui_mode_last = loaded_mode(mode_last, "_ui_mode_last", ui_none);
    m_disp = disp;
    m_disp_speed = disp_speed;
    m_tgt_disp = tgt_disp;
    m_timer_hit_sound = hit_sound_due;
    m_hud_items.inertia({last_dir_inert, last_dir, last_pos, off_ang});
    allow_inventory(m_inventory_allowed, m_civil_mode);
    m_weapon.on_load_active();
}
