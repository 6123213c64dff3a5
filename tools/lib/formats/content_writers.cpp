#include "formats/content_writers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ai/cover_writer.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/storage.h"
#include "core/strings/str_shared.h"
#include "demo/devices/demo_devices.h"
#include "demo/devices/demo_filters.h"
#include "demo/devices/demo_lighter.h"
#include "demo/devices/demo_map.h"
#include "demo/devices/demo_medkit.h"
#include "demo/throwables/demo_claymore.h"
#include "demo/throwables/demo_grenade.h"
#include "demo/throwables/demo_kulemet.h"
#include "models/anim_graph_writer.h"
#include "models/arms_writer.h"
#include "models/timer_writer.h"
#include "models/door_writer.h"
#include "models/hud_prop_writer.h"
#include "models/shield_writer.h"
#include "level/environment_writers.h"
#include "level/camera_track_writer.h"
#include "level/demo/demo_handcar.h"
#include "level/demo/demo_stand.h"
#include "level/demo/demo_looks.h"
#include "level/demo/demo_magnet.h"
#include "graphics/color_anim_writer.h"
#include "models/face_writer.h"
#include "graphics/font_writer.h"
#include "game_data/dagger_demo.h"
#include "game_data/hud_config_writer.h"
#include "level/level_table_writers.h"
#include "level/level_writer.h"
#include "game_data/loading_screen_writers.h"
#include "graphics/material_writers.h"
#include "models/model_writer.h"
#include "models/monster_model_writer.h"
#include "models/physics_model_writer.h"
#include "models/soldier_writer.h"
#include "models/physics_writers.h"
#include "graphics/particle_writers.h"
#include "models/screen_writer.h"
#include "game_data/player_class_writer.h"
#include "game_data/pneumo_writer.h"
#include "game_data/shotgun_writer.h"
#include "models/sequence_writer.h"
#include "graphics/shader_cache_writer.h"
#include "models/skeleton_writer.h"
#include "sound/sound_metadata_writer.h"
#include "models/gasmask_model_writer.h"
#include "models/woman_model_writer.h"
#include "sound/sound_file_writer.h"
#include "formats/table_writers.h"
#include "game_data/throwable_writer.h"
#include "graphics/texture_writers.h"
#include "formats/type_record_writers.h"
#include "game_data/weapon_data_writer.h"
#include "menu/menu_files_writer.h"
#include "vEdiroz/services/stable.h"

namespace vfx {

bytes archive_bytes(u8 options, const std::function<void(u_archive&)>& write)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, options);
        write(*out);
    }
    return bytes(storage->begin(), storage->begin() + storage->size());
}

void put_le16(bytes& out, u16 value)
{
    out.push_back(u8(value));
    out.push_back(u8(value >> 8));
}

void put_stringz(bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void put_le32(bytes& out, u32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(value >> (8 * i)));
}

void put_f32(bytes& out, float value)
{
    u32 bits;
    std::memcpy(&bits, &value, 4);
    put_le32(out, bits);
}

bool write_file(const std::filesystem::path& path, const bytes& data)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

chunk_file& chunk_file::chunk(u32 id, const bytes& data)
{
    put_le32(m_bytes, id);
    put_le32(m_bytes, u32(data.size()));
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    return *this;
}

u32 config_chunk_id(const std::string& name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return compression::crc32(lower.data(), u32(lower.size()));
}

std::vector<wchar_t> lng_character_map(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Index 0 of the map is never used: it would read as the end of a text.
    std::vector<wchar_t> map = {0};
    for (const auto& entry : entries)
        for (unsigned char c : entry.second)
            if (std::find(map.begin(), map.end(), wchar_t(c)) == map.end())
                map.push_back(wchar_t(c));
    return map;
}

bytes lng_file(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // At most 257 entries: nothing is refused.
    u_vector<wchar_t> map;
    for (wchar_t c : lng_character_map(entries))
        (void)map.push_back(c);
    localization::stable table;
    table.assign_cmap(map);

    bytes texts;
    for (const auto& [key, text] : entries) {
        texts.insert(texts.end(), key.begin(), key.end());
        texts.push_back(0);
        std::wstring wide(text.begin(), text.end());
        const str_shared stored = table.encode(wide.c_str());
        texts.insert(texts.end(), stored.c_str(), stored.c_str() + stored.size());
        texts.push_back(0);
    }
    bytes cmap;
    for (wchar_t c : map) {
        cmap.push_back(u8(c));
        cmap.push_back(u8(u32(c) >> 8));
    }
    chunk_file file;
    file.chunk(0, {1, 0, 0, 0}).chunk(1, cmap).chunk(2, texts);
    return file.get();
}

bytes language_table(const std::vector<language_record>& records)
{
    return type_table("language_type", u32(records.size()), [&](u_archive& row, u32 i) {
        write_user_data(row, {records[i].name, records[i].id});
        row.w_bool8(0, "props", "bool8", {{"enabled", records[i].enabled}, {"second", records[i].second}});
    });
}

bytes typed_strings_file(const std::vector<typed_string>& entries, u32 count)
{
    bytes out;
    put_le32(out, 0xDEADBEEF);
    put_le32(out, count);
    for (const typed_string& entry : entries) {
        out.push_back(u8(entry.type));
        out.push_back(u8(entry.type >> 8));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.push_back(0);
    }
    return out;
}

bytes text_like_bytes(size_t size)
{
    static const char* const words[] = {"entity ", "streaming ", "packet ", "level ", "sound ",
                                        "render ", "vector ", "matrix ", "archive ", "console ",
                                        "0x3F80 ", "\n", "{ ", "} ", "= ", "1024 "};
    bytes out;
    out.reserve(size);
    u32 seed = 1;
    while (out.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        const char* word = words[seed >> 28];
        out.insert(out.end(), word, word + std::strlen(word));
    }
    out.resize(size);
    return out;
}

namespace {

// The demo ragdoll's skeletal model and its three mesh files, and the
// breakable statue's model and physics model beside them.
bool write_demo_ragdoll(const std::filesystem::path& root)
{
    const std::filesystem::path meshes = root / "content" / "meshes";
    if (!write_file(meshes / (std::string(demo_ragdoll_model) + ".model"), model_bytes(demo_ragdoll_skeletal_model())) ||
        !write_file(meshes / (std::string(demo_statue_model) + ".model"), model_bytes(demo_statue_skeletal_model())) ||
        !write_file(meshes / (std::string(demo_statue_model) + ".pbi33x"), physics_model_file(demo_statue_physics())))
        return false;
    for (const auto& [name, data] : demo_ragdoll_meshes())
        if (!write_file(meshes / (name + ".mesh"), data))
            return false;
    return true;
}

// The demo screen's model and mesh, which the news ticker draws on.
bool write_demo_screen(const std::filesystem::path& root)
{
    for (const auto& [name, data] : demo_screen_files())
        if (!write_file(root / "content" / "meshes" / name, data))
            return false;
    return true;
}

// The demo body's mesh files (its model is written beside the others).
bool write_demo_body_meshes(const std::filesystem::path& root)
{
    for (const auto& [name, data] : demo_body_meshes())
        if (!write_file(root / "content" / "meshes" / (name + ".mesh"), data))
            return false;
    return true;
}

} // namespace

std::vector<std::pair<std::string, std::string>> demo_string_entries()
{
    return {
        {"$return_to_main_menu_corrupted_save_message", "The save is damaged."},
        {"$overwrite_corrupt_message", "Overwrite the damaged data?"},
        {"$overwrite_progress_message", "Overwrite the saved progress?"},
        {"$demo_caption", "Demo"},
        {"$demo_yard_caption", "Demo yard"},
        {"$loading", "Loading..."},
        {"$press_any_key_to_continue", "Press any key to continue"},
        {"demo_hint_1", "Press the use key to open doors."},
        {"demo_hint_2", "Quick saves are kept in the user data folder."},
        // The level graph's hint names the use key: "<use>" shows the key
        // bound to the action ("E" on the keyboard) in the "menu" font.
        {"demo_screen_hint", "Press <use> at the crates to look them over."},
        // The objectives the demo writes on the player's map.
        {"demo_objective_crates", "Reach the crates"},
        {"demo_objective_rifle", "Find the rifle"},
        // What the markup's tags show: the mouse buttons' names, an action
        // with no key, and the characters of the keys' names and of the
        // controller glyphs, which the fonts then hold.
        {"$lmb", "Left mouse"},
        {"$rmb", "Right mouse"},
        {"$mmb", "Middle mouse"},
        {"$mouse_3", "Mouse 4"},
        {"$mouse_4", "Mouse 5"},
        {"$mouse_5", "Mouse 6"},
        {"$mouse_6", "Mouse 7"},
        {"$mouse_7", "Mouse 8"},
        {"$key_not_defined", "(no key)"},
        // The dialog's answer captions, which showed their keys while a
        // missing key still showed itself.
        {"$exchange_accept", "Accept"},
        {"$exchange_cancel", "Cancel"},
        {"$key_name_characters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 ?"},
        {"$pad_glyph_characters", "ABXY_`]^LjSOChlmqso-ki<>"},
        // The use prompt's hint, right of its icon.
        {demo_use_hint_key, "Take it"},
        // The trade screen's exit hint.
        {"trade_exit", "Esc: leave the trader"},
        // The player's weapon bar: its hint, its menus' entries and the
        // sale's question (its value the trade-in amount).
        {"trade_select", "Enter: choose"},
        {"trade_menu_trade", "Trade"},
        {"trade_menu_sell", "Sell"},
        {"trade_menu_buy", "Buy"},
        {"trade_menu_replace", "Replace"},
        {"trade_menu_custom", "Customise"},
        {"trade_sell_question", "Sell <current_w> for <ammo_price>?"},
        // The trader's bars: buying into an empty slot (the value the
        // price), trading the held weapon in (the value what is left to
        // pay, or to get back).
        {"trade_buy_question", "Buy <trader_w> for <ammo_price>?"},
        {"trade_change_question", "Trade <current_w> in for <trader_w>: <ammo_price>?"},
        {"trade_buy", "Enter: buy"},
        {"trade_change", "Enter: trade in"},
        // The exchange screen's goods groups.
        {"trade_group_ammo", "Ammunition"},
        {"trade_group_fastdrop", "Grenades and knives"},
        {"trade_group_survival", "Medkits and filters"},
        // The customisation bars: the sight's group and the questions
        // (the value the price, or what a replacement leaves to pay).
        {"trade_group_sight", "Sights"},
        {"trade_attach_buy_question", "Fit <addon> to <current_w> for <ammo_price>?"},
        {"trade_attach_replace_question", "Replace <old_addon> by <new_addon>: <ammo_price>?"},
        {"trade_attach_uninstall_question", "Remove <addon> for <ammo_price>?"},
        // The news ticker's hints: the one with markup is never shown; the
        // others fit inside the ticker's zone at its font size
        // (hud_config_writer.cpp).
        {"general_hint_1", "Hard hits break crates."},
        {"general_hint_2", "Press <b>the jump key</b> to jump."},
        {"general_hint_3", "Bullets go through wood."},
        // The characters of the HUD's benchmark overlay, which draws literal texts.
        {"$hud_benchmark", "fps: aver. time: frame: run: of min. max. total frames: runs: 0123456789"},
        // The pick-up counters' label, a literal text.
        {"$hud_pickup_plus", "+"},
        // The ammunition row's hint beside the money: the key that switches
        // the loaded kind (keyboard, gamepad).
        {"$hint_reload", "R"},
        {"$hint_reload_pad", "X"},
        // The main menu's page "default" and its message box.
        {"$menu_title", "Demo"},
        {"$menu_new_game", "New game"},
        {"$menu_options", "Options"},
        {"$menu_quit", "Quit"},
        {"$menu_ok", "OK"},
        {"$menu_cancel", "Cancel"},
        {"$menu_yes", "Yes"},
        {"$menu_no", "No"},
        {"$menu_press_escape", "Return: a new game, Escape: play on\nW A S D walk, the mouse looks and fires"},
        // The pause page and its question.
        {"$menu_resume", "Resume"},
        {"$menu_leave", "Leave the level"},
        {"$menu_restart", "Restart"},
        {"$menu_leave_question", "Leave the level?"},
        // The options page.
        {"$menu_back", "Back"},
    };
}

bool write_demo_content(const std::string& folder)
{
    const std::filesystem::path root(folder);
    chunk_file config;
    config.chunk(config_chunk_id("content\\scripts\\language_type.bin"), language_table({{"us", 1, true}}));
    add_demo_type_tables(config);
    add_demo_level_tables(config);
    add_demo_level_static_data(config);
    add_demo_player_class(config);
    std::vector<std::string> static_textures = demo_static_textures();
    static_textures.push_back(demo_arms_texture);
    for (const std::string& texture : demo_compass_textures())
        static_textures.push_back(texture);
    static_textures.push_back(demo_shield_texture);
    for (const std::string& texture : demo_gasmask_textures())
        static_textures.push_back(texture);
    config.chunk(config_chunk_id("content\\scripts\\render_static_textures.bin"),
                 static_textures_file(static_textures));
    // The console's background asks for the user-interface effect, which the
    // demo's shader caches do not hold yet: it draws with "_default".
    config.chunk(config_chunk_id("content\\scripts\\render_subst_all.bin"),
                 render_subst_file({{"ui_base", "_default"}, {"level\\default", "deffer"}}));
    config.chunk(config_chunk_id("content\\scripts\\gamedata.bin"), demo_gamedata_table());
    config.chunk(config_chunk_id("content\\scripts\\materials.bin"),
                 material_library_bytes(demo_material_library(), false));
    // Tracers show within 30 m of the view: a bullet flies tens of metres
    // in one of the demo's frames.
    config.chunk(bullet_manager_chunk_id(), bullet_manager_bytes({.tracer_radius = 30}, false));
    config.chunk(config_chunk_id("content\\scripts\\joystick_delay.bin"), joystick_delay_table(200));
    config.chunk(config_chunk_id("content\\scripts\\cover_manager.bin"),
                 cover_files::type_file(cover_files::demo_types()));
    config.chunk(config_chunk_id("content\\scripts\\color_anim_lib.bin"), color_anim_library(demo_color_anims(), 0));
    add_demo_loading_screen(config);
    config.chunk(config_chunk_id("content\\scripts\\hud_manager.bin"), hud_config_file(demo_hud_config(), 0));
    config.chunk(config_chunk_id("content\\scripts\\mainmenu.bin"), main_menu_file(demo_main_menu(), 0));
    config.chunk(config_chunk_id("content\\scripts\\menus.bin"), menus_file(demo_menus(), 0));
    config.chunk(hit_preset_chunk_id("demo"), hit_preset_bytes("demo_body", demo_hit_preset()));
    config.chunk(script_chunk_id("demo_body"), anim_script(demo_body_script()));
    // The demo monster's skeleton plays the demo body's graph.
    config.chunk(hit_preset_chunk_id(demo_monster_model_name), hit_preset_bytes(demo_monster_model_name, demo_hit_preset()));
    config.chunk(script_chunk_id(demo_monster_model_name), anim_script(demo_body_script()));
    config.chunk(sequence_chunk_id("demo_body"), sequence_archive(demo_body_sequences()));
    config.chunk(sequence_chunk_id(demo_biomass_model_name), sequence_archive(demo_biomass_sequences()));
    add_demo_arms_data(config);
    add_demo_timer_data(config);
    config.chunk(script_chunk_id("proc_body"), anim_script(proc_body_script()));
    config.chunk(script_chunk_id(demo_stepper_model), anim_script(demo_step_script()));
    const std::vector<std::pair<std::string, std::string>> entries = demo_string_entries();
    const bytes strings = lng_file(entries);
    if (!write_demo_fonts(config, root, lng_character_map(entries)) || !write_demo_environment(config, root))
        return false;
    return write_file(root / "content" / "config.bin", config.get()) &&
           write_file(root / "content" / "localization" / "stable_us.lng", strings) && write_demo_textures(folder) &&
           write_demo_shaders(root) && write_demo_level(root) && write_demo_skeleton(root) && write_demo_face(root) &&
           write_demo_monster_model(root) && write_demo_biomass_model(root) && write_demo_walker_models(root) &&
           write_file(root / "content" / "meshes" / "demo_body.model", model_bytes(demo_body_model())) &&
           write_file(root / "content" / "anims" / "anims.bin", anims_file(demo_camera_tracks(), 0)) &&
           write_file(root / "content" / "particles" / "particles.bin", particles_file(demo_particles(), false)) &&
           write_file(root / "content" / "maps" / "Oska" / "000" / "level.nxcform33x",
                      nxcform_file(demo_level_collision())) &&
           write_file(root / "content" / "meshes" / "demo" / "crate.nxcform33x",
                      nxcform_file(demo_crate_collision())) &&
           write_file(root / "content" / "meshes" / (std::string(demo_crate_model) + ".pbi33x"),
                      physics_model_single(demo_crate_physics())) &&
           write_file(root / "content" / "meshes" / (std::string(demo_ragdoll_model) + ".pbi33x"),
                      physics_model_file(demo_ragdoll_physics())) &&
           write_file(root / "content" / "meshes" / "demo" / "cloth.sftmdl331",
                      soft_model_bytes(soft_sheet(8, 8, 2, 2))) &&
           write_file(root / "content" / "meshes" / "demo" / "crate.model", render_model_bytes(demo_crate_render_model())) &&
           write_file(root / "content" / "meshes" / "demo" / "cloth.model", render_model_bytes(demo_cloth_render_model())) &&
           write_file(root / "content" / "meshes" / "demo" / "stroke.model",
                      render_model_bytes(demo_stroke_render_model())) &&
           write_file(root / "content" / "meshes" / "demo" / "tracer.model",
                      render_model_bytes(demo_tracer_render_model())) &&
           write_file(root / "content" / "meshes" / "demo" / "trail.model",
                      render_model_bytes(demo_trail_render_model())) &&
           write_demo_ragdoll(root) && write_demo_soldier(root) && write_demo_body_meshes(root) && write_demo_proc_body(root) &&
           write_demo_weapon(root) && write_demo_ammo_box(root) && write_demo_grenade(root) && write_demo_knife(root) && write_demo_arms(root) && write_demo_timers(root) && write_demo_device_motions(root) && write_demo_medkit_model(root) && write_demo_lighter_model(root) && write_demo_shield_model(root) && write_demo_map_model(root) &&
           write_demo_filter_model(root) &&
           write_demo_screen(root) && write_demo_kulemet(root) && write_demo_arrow(root) && write_demo_claymore(root) &&
           write_demo_door(root) && write_demo_hud_prop(root) && write_demo_cargo(root) && write_demo_handcar(root) && write_demo_stand(root) && write_demo_yard_level(root) &&
           write_demo_shotgun_view_model(root) && write_demo_looks_crate(root) &&
           write_file(root / "content" / "sounds" / "sounds.bin", sound_metadata_bytes(demo_sounds(), 0)) &&
           write_demo_sound_files(root) && write_demo_game_level(root);
}

} // namespace vfx
