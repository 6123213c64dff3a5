// fuzz_seeds <folder>
//
// Writes the starting inputs of every fuzz target into <folder>/fuzz_<name>/,
// made by the same writers as the tests' fixtures: a fuzzer that starts from
// well-formed data spends its time on the readers' deeper paths instead of
// searching for a valid header. Each input is laid out exactly as its
// target reads it (fuzz/<room>/<name>.cpp says how: a leading control byte,
// a size field, then the data). Exit code 0 when every file was written.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <utility>
#include <vector>

#include <unistd.h>

#include "models/anim_graph_writer.h"
#include "models/arms_writer.h"
#include "animation/motion/motion_data.h"
#include "animation/skeleton/variant.h"
#include "formats/content_writers.h"
#include "level/entity_list_writer.h"
#include "network/event_writer.h"
#include "network/net_loot.h"
#include "network/packet_writer.h"
#include "network/qsave_writer.h"
#include "network/snapshot_writer.h"
#include "game_data/weapon_data_writer.h"
#include "game_data/macheta_writer.h"
#include "game_data/monster_writer.h"
#include "models/face_writer.h"
#include "graphics/font_writer.h"
#include "level/environment_writers.h"
#include "level/level_state_writers.h"
#include "level/level_table_writers.h"
#include "level/level_render_writer.h"
#include "level/level_writer.h"
#include "graphics/material_writers.h"
#include "graphics/particle_writers.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "game_data/loading_screen_writers.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/os_file.h"
#include "core/memory/u_memory.h"
#include "core/strings/str_shared.h"
#include "core/u_core.h"
#include "ai/look_writer.h"
#include "level/camera_state_writer.h"
#include "level/drezina_writer.h"
#include "level/camera_track_writer.h"
#include "graphics/color_anim_writer.h"
#include "level/fly_path_writer.h"
#include "game_data/hud_config_writer.h"
#include "level/trade_trigger_writer.h"
#include "level/player_trigger_writer.h"
#include "menu/menu_files_writer.h"
#include "menu/menu_page_writer.h"
#include "game_data/hud_container_writer.h"
#include "game/camera/camera_track.h"
#include "formats/package_writer.h"
#include "game_data/player_class_writer.h"
#include "game_data/player_data_writer.h"
#include "models/physics_model_writer.h"
#include "models/physics_writers.h"
#include "platform/service/service.h"
#include "game_data/save_writer.h"
#include "game_data/save_chunk_writer.h"
#include "formats/ai_script_writer.h"
#include "game_data/common_combat_writer.h"
#include "level/npc_script_writer.h"
#include "level/patrol_writer.h"
#include "game_data/human_brain_writer.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/human_group_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "level/demo/demo_stand.h"
#include "level/demo/monsters/demo_librarian.h"
#include "level/script_writer.h"
#include "level/session_action_writer.h"
#include "level/station_writer.h"
#include "level/world_action_writer.h"
#include "models/sequence_writer.h"
#include "graphics/shader_cache_writer.h"
#include "models/skeleton_writer.h"
#include "formats/npc_snapshot_writer.h"
#include "formats/static_data_writer.h"
#include "formats/table_writers.h"
#include "graphics/texture_writers.h"
#include "game_data/device_writer.h"
#include "game/items/timer/player_timer.h"
#include "demo/devices/demo_battery.h"
#include "demo/devices/demo_devices.h"
#include "demo/devices/demo_map.h"
#include "demo/devices/demo_medkit.h"
#include "game_data/throwable_writer.h"
#include "formats/type_record_writers.h"
#include "objects/base/chud_item.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "uRender/backend/shaders/shader_cache.h"
#include "vEdiroz/engine/timer_queue.h"
#include "formats/video_writer.h"
#include "sound/sound_file_writer.h"
#include "sound/sound_metadata_writer.h"
#include "ai/ai_state_writer.h"
#include "ai/npc_data_writer.h"
#include "ai/cover_writer.h"
#include "ai/nav_map_writer.h"
#include "ai/task_writer.h"
#include "ai/scripts/ai_parts.h"

namespace {

using vfx::archive_bytes;
using vfx::bytes;

class seed_folder {
public:
    explicit seed_folder(std::filesystem::path root) : m_root(std::move(root)) {}

    void add(const std::string& target, const bytes& data)
    {
        const std::filesystem::path folder = m_root / ("fuzz_" + target);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path file = folder / ("seed" + std::to_string(m_count++));
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        if (!out.good()) {
            std::fprintf(stderr, "fuzz_seeds: cannot write '%s'\n", file.c_str());
            m_failed = true;
        }
    }
    void add_text(const std::string& target, const std::string& text) { add(target, bytes(text.begin(), text.end())); }
    bool failed() const { return m_failed; }

private:
    std::filesystem::path m_root;
    u32 m_count = 0;
    bool m_failed = false;
};

bytes joined(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

bytes le(u32 value, int width)
{
    bytes out;
    for (int i = 0; i < width; ++i)
        out.push_back(u8(value >> (8 * i)));
    return out;
}

// The selector-driven walk of fuzz/archive/archive_fuzz.h: a selector byte,
// then the field it names; a section and an array of records walked the same
// way.
void archive_walk(u_archive& out)
{
    out.w_u8(0, "selector", nullptr, 2);
    out.w_u32(0, "f", nullptr, 0x12345678);
    out.w_u8(0, "selector", nullptr, 12);
    out.w_stringz(0, str_shared("level_000"));
    out.w_u8(0, "selector", nullptr, 16);
    const u8 data[] = {1, 2, 3, 4};
    out.w_u8_array(0, "f", nullptr, data, 4);
    out.w_u8(0, "selector", nullptr, 26);
    {
        u_archive::ptr section = out.do_w_section(0, "s", "section");
        section->w_u8(0, "selector", nullptr, 3);
        section->w_bool(0, "f", nullptr, true);
    }
    out.w_u8(0, "selector", nullptr, 28);
    auto rows = out.w_array(0, "a", "rec_%04d", 2);
    for (u32 i = 0; i < 2; ++i) {
        u_archive& row = **rows->next();
        row.w_u8(0, "selector", nullptr, 2);
        row.w_u32(0, "f", nullptr, i);
    }
}

void archive_seeds(seed_folder& seeds)
{
    const std::pair<const char*, u8> targets[] = {
        {"archive_chunks", 0x00},      {"archive_debug", 0x01},    {"archive_long_links", 0x02},
        {"archive_no_header", 0x08},   {"archive_inline", 0x10},   {"archive_string_table", 0x14},
        {"archive_chunked", 0x34},
    };
    for (const auto& [target, options] : targets) {
        // The target supplies the options byte itself.
        const bytes archive = archive_bytes(options, archive_walk);
        seeds.add(target, bytes(archive.begin() + 1, archive.end()));
    }
}

void dlc_seeds(seed_folder& seeds)
{
    seeds.add("dlc_key", archive_bytes(0, [](u_archive& out) {
        u_archive::ptr info = out.do_w_section(0, "info", "section");
        {
            auto rows = info->w_array(0, "levels", "rec_%04d", 1);
            u_archive& row = **rows->next();
            row.w_str(0, "desc", nullptr, str_shared("first level"));
            row.w_str(0, "mapname", nullptr, str_shared("100"));
        }
        {
            auto rows = info->w_array(0, "achievements", "rec_%04d", 1);
            u_archive& row = **rows->next();
            row.w_s32(0, "key", nullptr, s32(vfx::config_chunk_id("ach_dlc")));
            row.w_u32(0, "id", nullptr, 7);
        }
        info->w_u32(0, "steam_appid", nullptr, 42);
        info->w_bool(0, "unlocked", nullptr, false);
    }));
}

u32 crc32_of(const char* name)
{
    return compression::crc32(name, u32(strlen(name)));
}

void timer_queue_seeds(seed_folder& seeds)
{
    // An empty saved queue in the plain and the save layouts.
    for (u8 options : {u8(0x00), u8(0x34)}) {
        seeds.add("timer_queue", archive_bytes(options, [](u_archive& out) {
            timer_queue queue;
            queue.save_active(out, 0);
        }));
    }
    // The player's eight key timers, its gas-mask replacement and the gas
    // mask's two call targets, saved on
    // a player id (1) and on an ordinary object (256), which no player's
    // method may reach.
    static const char* const key_timers[] = {
        "cplayer:action_charger",     "cplayer:popup_devices_delay", "cplayer:popup_weapons_delay",
        "cplayer:show_fast_drop",     "cplayer:action_nightvision",  "cplayer:action_gasmask",
        "cplayer:action_map",         "cplayer:show_throwing_wpn",   "cplayer:replace_gasmask",
        "gasmask:on_set_off_gasmask", "gasmask:silent_activation_cb", "nightvision:on_fade_in_end",
        "nightvision:on_fade_in_end_silent", "nightvision:on_fade_out_end", "nightvision:silent_activation_cb",
        "nightvision:silent_switcher_state_setting_cb", "human:on_fsm_step", "human:on_fast_step",
        "human:on_item_deactivate"};
    // The trade screen's player bar's three calls, saved as if their
    // target were a world object: they are plain targets, so each loads
    // empty and nothing runs (no trade screen is open).
    static const char* const bar_calls[] = {"trade_wpn_bar_single:update_slots", "trade_wpn_bar_single:handle_menu",
                                            "trade_wpn_bar_single:on_after_sell"};
    const auto saved_calls = [&](const char* const* names, u32 n) {
        for (u8 options : {u8(0x00), u8(0x34)}) {
            seeds.add("timer_queue", archive_bytes(options, [&](u_archive& out) {
                const u32 count = n * 2;
                out.w_u32(0, "size", "u32", count);
                out.w_u32(0, "queue", "u32", count);
                u32 time = 300;
                for (u32 i = 0; i < n; ++i)
                    for (const u16 entity : {u16(1), u16(256)}) {
                        out.w_u32(0, "time", "u32", time += 20);
                        out.w_u8(0, "type", "u8", 2);
                        out.w_u8(0, "valid", "u8", 1);
                        out.w_str(0, "name", "stringz", str_shared("demo_player"));
                        out.w_u16(0, "entity", "u16", entity);
                        out.w_u32(0, "code", "u32", crc32_of(names[i]));
                    }
            }));
        }
    };
    saved_calls(key_timers, u32(std::size(key_timers)));
    saved_calls(bar_calls, u32(std::size(bar_calls)));
    // The small aqua male's hide timer whose body is gone: on objects that
    // are no small aqua males it runs and does nothing.
    static const char* const hide_timer[] = {"aqua_male_small:on_hide_delta_timer"};
    saved_calls(hide_timer, 1);
    // The hands' timed step due at the very last millisecond, on a player
    // id and on an ordinary object (no human: it must do nothing).
    seeds.add("timer_queue", archive_bytes(0x00, [](u_archive& out) {
        out.w_u32(0, "size", "u32", 2);
        out.w_u32(0, "queue", "u32", 2);
        for (const u16 entity : {u16(1), u16(256)}) {
            out.w_u32(0, "time", "u32", 0xFFFFFFFFu);
            out.w_u8(0, "type", "u8", 2);
            out.w_u8(0, "valid", "u8", 1);
            out.w_str(0, "name", "stringz", str_shared("demo_player"));
            out.w_u16(0, "entity", "u16", entity);
            out.w_u32(0, "code", "u32", crc32_of("human:on_fsm_step"));
        }
    }));
}

// A saved callback list of fuzz/objects/callback_list.cpp: an object callback
// on object 1 and a block callback on block 2, by the codes the target
// registers; and the engine's own methods on object 0.
void callback_list_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0x00), u8(0x01), u8(0x34)}) {
        seeds.add("callback_list", archive_bytes(options, [](u_archive& out) {
            out.w_u32(0, "cb", "u32", 2);
            out.w_u8(0, "type", "u8", 2);
            out.w_u8(0, "valid", "u8", 1);
            out.w_str(0, "name", "stringz", str_shared("toy"));
            out.w_u16(0, "entity", "u16", 1);
            out.w_u32(0, "code", "u32", crc32_of("fuzz_toy:on_call"));
            out.w_u8(0, "type", "u8", 1);
            out.w_u16(0, "entity", "u16", 7);
            out.w_str(0, "name", "stringz", str_shared("main"));
            out.w_u16(0, "idx", "u16", 0);
            out.w_u16(0, "block", "u16", 2);
            out.w_u32(0, "code", "u32", crc32_of("fuzz_block:on_end"));
        }));
    }
    // The player triggers' deferred checks aimed at the target's block 2,
    // which is of another class: the call must leave it alone.
    for (const char* code : {"trigger_milestone:on_check", "trigger_god_mode:on_check", "trigger_active_item:on_check",
                             "trigger_player_busy:on_check", "trigger_weapon_taking:on_check",
                             "trigger_gasmask_clear:on_check"}) {
        seeds.add("callback_list", archive_bytes(0x00, [code](u_archive& out) {
            out.w_u32(0, "cb", "u32", 1);
            out.w_u8(0, "type", "u8", 1);
            out.w_u16(0, "entity", "u16", 7);
            out.w_str(0, "name", "stringz", str_shared("main"));
            out.w_u16(0, "idx", "u16", 0);
            out.w_u16(0, "block", "u16", 2);
            out.w_u32(0, "code", "u32", crc32_of(code));
        }));
    }
    // Engine methods of one class aimed at an object of another: the call
    // must leave it alone.
    for (const char* code : {"macheta:on_missed", "arrow:do_on_pin_to_static", "base_npc:on_platform_reattach",
                             "weapon:friend_idle_on", "dynamite:do_on_explode"}) {
        seeds.add("callback_list", archive_bytes(0x00, [code](u_archive& out) {
            out.w_u32(0, "cb", "u32", 1);
            out.w_u8(0, "type", "u8", 2);
            out.w_u8(0, "valid", "u8", 1);
            out.w_str(0, "name", "stringz", str_shared("toy"));
            out.w_u16(0, "entity", "u16", 0);
            out.w_u32(0, "code", "u32", crc32_of(code));
        }));
    }
}

// The demo's game data, with interface items, in the plain and the tagged
// layouts.
void game_data_seeds(seed_folder& seeds)
{
    const auto item = [](u_archive& out, const char* section) {
        vfx::ui_item_record written;
        written.texture = section;
        written.window_rect = {8, 8, 64, 64};
        vfx::write_ui_item_record(out, written);
    };
    seeds.add("game_data", vfx::demo_gamedata_table());
    seeds.add("game_data", vfx::gamedata_table(vfx::demo_control_presets(), item, 0x01));
}

// The menus' pad delay, read by the game-data target too: whole, tagged,
// and cut inside the field.
// The game material library: the demo library in both forms, damaged
// counts, a name twice, pairs naming unknown materials, bullets with and
// without their exit side.
// The bullet server's parameter record: whole, an empty whine list, ",,",
// 300 names, a name of 2,000 characters, an unknown material, cut short.
void bullet_params_seeds(seed_folder& seeds)
{
    std::string many;
    for (u32 i = 0; i < 300; ++i) {
        if (i)
            many += ',';
        many += "whine_";
        many += std::to_string(i);
    }
    const vfx::bullet_manager_record records[] = {
        {},
        {.whine_sounds = ""},
        {.whine_sounds = ",,"},
        {.whine_sounds = many},
        {.whine_sounds = std::string(2000, 'w')},
        {.death_wallmark_material = "no_such_material"},
        {.fields = 5},
    };
    for (const vfx::bullet_manager_record& record : records)
        for (bool tagged : {false, true})
            seeds.add("bullet_params", vfx::bullet_manager_bytes(record, tagged));
}

// An explosive's blast description (first byte 0) and parameters (1):
// whole, plain and tagged; endless flame, a swarm of fragments, an interval
// under the floor, cut short.
void explosive_data_seeds(seed_folder& seeds)
{
    vfx::explosive_data_record endless;
    endless.flame_time = 0xFFFFFFF0u;
    vfx::explosive_data_record swarm;
    swarm.frags_num = 100000;
    vfx::explosive_data_record quick;
    quick.flame_interval = 1;
    vfx::explosive_data_record cut;
    cut.fields = 14;
    for (const vfx::explosive_data_record& record : {vfx::explosive_data_record{}, endless, swarm, quick, cut})
        for (bool tagged : {false, true}) {
            vfx::bytes seed = {0};
            const vfx::bytes body = vfx::explosive_data_bytes(record, tagged);
            seed.insert(seed.end(), body.begin(), body.end());
            seeds.add("explosive_data", seed);
        }
    for (bool tagged : {false, true}) {
        vfx::bytes seed = {1};
        const vfx::bytes body = vfx::explosive_params_bytes({}, tagged);
        seed.insert(seed.end(), body.begin(), body.end());
        seeds.add("explosive_data", seed);
    }
}

// A hand grenade kind's record after its "version": whole, plain and
// tagged; no direction set, three, a count beyond the data; cut short.
void throwable_params_seeds(seed_folder& seeds)
{
    vfx::grenade_record none, three, lying;
    none.own.dir_sets.clear();
    three.own.dir_sets.resize(3);
    lying.own.claimed_dir_sets = 1000000;
    for (const vfx::grenade_record& record : {vfx::grenade_record{}, none, three, lying})
        for (bool tagged : {false, true})
            seeds.add("throwable_params", vfx::grenade_record_bytes(record, tagged));
    vfx::bytes cut = vfx::grenade_record_bytes({}, false);
    cut.resize(cut.size() / 2);
    seeds.add("throwable_params", cut);
    // Whole static data of the charges with the view model's block: bones
    // no model holds, empty tracks, a colour animation no library knows.
    vfx::grenade_record sticky, remote;
    sticky.charge.kind = vfx::charge_sticky;
    remote.charge.kind = vfx::charge_remote;
    remote.view.bone_grenade = "no_such_bone";
    remote.view.track_throw0 = remote.view.track_throw1 = remote.view.track_burn = "";
    remote.view.lighter.color_anim = "no_such_anim";
    remote.view.burn.particles = "fuse\\sparks";
    for (const vfx::grenade_record& record : {sticky, remote})
        for (bool tagged : {false, true})
            seeds.add("throwable_params", vfx::grenade_static_data(record, tagged));
    // The mounted gun's record: the ammunition class by name (26) and by
    // identifier (27), an empty name, plain and tagged.
    vfx::kulemet_record nameless = {.version = 26};
    nameless.ammo_class_name.clear();
    for (const vfx::kulemet_record& record : {vfx::kulemet_record{.version = 26}, vfx::kulemet_record{}, nameless})
        for (bool tagged : {false, true})
            seeds.add("throwable_params", vfx::kulemet_static_data(record, tagged));
    // The throwing knife's whole static data: "ammo_class" by name (26) and
    // by identifier (27), an empty name, camera tracks with their tagged
    // names, plain and tagged.
    vfx::dagger_record knife26, knife27, nameless_knife;
    knife26.weapon.version = 26;
    knife27.weapon.version = 27;
    knife27.own.track_throw_in = knife27.own.track_melee = "knife_track";
    knife27.own.fly_parts = "knife\\trail";
    nameless_knife.weapon.version = 26;
    nameless_knife.own.ammo_class_name.clear();
    for (const vfx::dagger_record& record : {knife26, knife27, nameless_knife})
        for (bool tagged : {false, true})
            seeds.add("throwable_params", vfx::dagger_static_data(record, tagged));
}

// ---- loot bundles and the objective bomb ----
// Their records (plain and tagged, a bundle without a view model's
// locator, a bomb with an icon of another fit), cut short.
void loot_record_seeds(seed_folder& seeds)
{
    vfx::heap_record plain, nameless;
    nameless.spawn_attp.clear();
    nameless.anim_heap.clear();
    for (const vfx::heap_record& record : {plain, nameless})
        for (u8 tagged : {u8(0), u8(1)})
            seeds.add("throwable_params", vfx::heap_static_data(record, tagged));
    vfx::siege_bomb_record bomb, fitted;
    fitted.icon.scale = 6;
    fitted.hr_class = "objective";
    for (const vfx::siege_bomb_record& record : {bomb, fitted})
        for (u8 tagged : {u8(0), u8(1)})
            seeds.add("throwable_params", vfx::siege_bomb_static_data(record, tagged));
    vfx::bytes cut = vfx::heap_static_data(plain, 0);
    cut.resize(cut.size() / 2);
    seeds.add("throwable_params", cut);
}

// A loot event as packet type 1 carries it: every count at its field's
// maximum, a few of each, none; one behind a use event and a header of
// type 20; cut short.
void loot_event_seeds(seed_folder& seeds)
{
    namespace net = vfx::net;
    loot_info full, few;
    for (u32 kind = 0; kind < loot_info::count; ++kind) {
        full.counts[kind] = net_loot::field_max(kind);
        few.counts[kind] = kind % 3;
    }
    for (const loot_info& loot : {full, few, loot_info{}})
        seeds.add("loot_event", net::event_bytes(net_events::make_loot(1, 1, 2, net_loot::pack_counts(loot))));
    const vfx::bytes behind = net::events_payload(
        {{20, 0}, net::sample_event(net_events::use, 1), net::event_bytes(net_events::make_loot(1, 1, 2, 0))});
    seeds.add("loot_event", behind);
    vfx::bytes cut = net::event_bytes(net_events::make_loot(1, 1, 2, net_loot::pack_counts(few)));
    cut.resize(13);
    seeds.add("loot_event", cut);
}

// A thrown object's saved state: resting, flying with a deadline, an old
// save naming its weapon, a state byte past the two states, tagged and
// plain; cut short.
void missile_state_seeds(seed_folder& seeds)
{
    vfx::missile_state_record flying, odd;
    flying.missile_state = 1;
    flying.timer_left = 3000;
    flying.weapon_class = "WEAPON_HELSING";
    odd.missile_state = 200;
    odd.initiator = 12;
    odd.timer_left = 0xFFFFFFFF;
    for (const vfx::missile_state_record& record : {vfx::missile_state_record{}, flying, odd})
        for (bool tagged : {false, true})
            for (u16 version : {u16(25), u16(27)})
                seeds.add("missile_state", vfx::missile_state_bytes(record, version, tagged));
    vfx::bytes cut = vfx::missile_state_bytes(flying, 27, false);
    cut.resize(cut.size() / 2);
    seeds.add("missile_state", cut);
}

// An inventory's saved state: neutral and one with phase codes past the
// known ones and a civil stack, each tagged and plain; a civil count of
// 70,000; cut short.
void inventory_active_seeds(seed_folder& seeds)
{
    vfx::inventory_active_fields held = {
        .item = 4, .action = 7, .civil = {0x2, 0x10}, .fast_slot = 99, .fsm_update_mode = 200};
    held.phases[1] = 9;
    for (const vfx::inventory_active_fields& fields : {vfx::inventory_active_fields{}, held})
        for (u8 options : {u8(0), u8(0x11)})
            seeds.add("inventory_active",
                      vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_inventory_active(out, fields); }));
    // The count alone: 70,000 records would make a seed of megabytes.
    const vfx::inventory_active_fields crowded = {.civil = {0x1, 0x2}, .civil_count = 70000};
    seeds.add("inventory_active",
              vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_inventory_active(out, crowded); }));
    vfx::bytes cut = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_inventory_active(out, held); });
    cut.resize(cut.size() / 2);
    seeds.add("inventory_active", cut);
}

// A throw event as packet type 1 carries it: plain, launched with the aim
// preset, without a fuse, at the fuse limit, with a NaN start point and an
// infinite speed; cut short.
void throw_event_seeds(seed_folder& seeds)
{
    namespace net = vfx::net;
    net_events::throw_record plain, launched, unlit, limit, nan_point, fast;
    plain.thrower = 1;
    plain.thrown = 2;
    plain.position[1] = 1.5f;
    plain.id = 3000;
    plain.half = compression::compress::float2half(12.0f);
    launched = unlit = limit = nan_point = fast = plain;
    launched.flags = 0x14;
    launched.velocity[1] = 1.2f;
    unlit.flags = 0x08;
    unlit.id = 0xFFFF;
    limit.id = 29999;
    nan_point.position[0] = std::numeric_limits<float>::quiet_NaN();
    fast.half = compression::compress::float2half(std::numeric_limits<float>::infinity());
    for (const net_events::throw_record& record : {plain, launched, unlit, limit, nan_point, fast})
        seeds.add("throw_event", net::event_bytes(net_events::make_throw(1, record)));
    vfx::bytes cut = net::event_bytes(net_events::make_throw(1, plain));
    cut.resize(cut.size() - 1);
    seeds.add("throw_event", cut);
}

// Avoid and bounce actions over every domain kind in each of the three
// stored vector forms, kinds of no number, shapes without a plane, NaN
// radii.
vfx::particle_effect_record particle_domain_effect(u8 edit)
{
    vfx::particle_effect_record effect = vfx::particle_source_effect("domains_" + std::to_string(edit), "noise");
    for (u16 kind = 0; kind <= 10; ++kind) {
        const auto [vectors, floats] = vfx::particle_domain_keys(kind);
        std::vector<std::array<float, 3>> v;
        for (size_t i = 0; i < vectors.size(); ++i)
            v.push_back({float(i), float(i * 2 + 1), 0.5f});
        vfx::particle_action_record action(kind % 2);
        action.domain = vfx::particle_domain(kind, v, std::vector<float>(floats.size(), 1.5f), edit);
        effect.actions.push_back(action);
    }
    const vfx::particle_domain_record damaged[] = {
        vfx::particle_domain(2, {{1, 1, 1}, {1, 1, 1}, {0, 1, 0}}),
        vfx::particle_domain(10, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}),
        vfx::particle_domain(5, {{0, 0, 0}}, {NAN, INFINITY}),
        vfx::particle_domain(9, {{0, 0, 0}, {0, 0, 0}}, {NAN, 1}),
    };
    for (const vfx::particle_domain_record& d : damaged) {
        vfx::particle_action_record action(1);
        action.domain = d;
        effect.actions.push_back(action);
    }
    return effect;
}

// Sources of NaN, negative and huge rates and spawn limits in effects of
// the largest capacity, and every force kind with all of its values 0 and
// all NaN, each behind a source.
std::vector<vfx::particle_effect_record> particle_force_effects()
{
    std::vector<vfx::particle_effect_record> effects;
    const float rates[][2] = {{NAN, 1}, {100, NAN}, {-5, 1}, {1e30f, 1e30f}, {30, -1}};
    vfx::particle_effect_record sources = vfx::particle_source_effect("sources", "noise");
    sources.max_particles = 65535;
    sources.actions.clear();
    for (const auto& rate : rates) {
        vfx::particle_action_record source = vfx::particle_source_action(
            rate[0], vfx::particle_domain(5, {{0, 0, 0}}, {0, 1e30f}), vfx::particle_domain(0, {{0, 1e30f, 0}}),
            vfx::particle_domain(0, {{1, 1, 0}}), vfx::particle_domain(0, {{1, 1, 1}}));
        source.values[1] = rate[1];
        source.values[2] = NAN;
        sources.actions.push_back(source);
    }
    effects.push_back(sources);
    const u16 forces[] = {3, 4, 5, 6, 7, 8, 13, 14, 23, 27, 28, 29, 51};
    for (const float value : {0.0f, NAN}) {
        vfx::particle_effect_record effect =
            vfx::particle_source_effect(std::isnan(value) ? "forces_nan" : "forces_zero", "noise");
        effect.max_particles = 200;
        effect.actions = {vfx::particle_source_action(1000, vfx::particle_domain(0, {{0, 0, 0}}),
                                                      vfx::particle_domain(5, {{0, 0, 0}}, {0, 2}),
                                                      vfx::particle_domain(0, {{1, 1, 0}}),
                                                      vfx::particle_domain(0, {{1, 1, 1}}))};
        for (u16 kind : forces) {
            vfx::particle_action_record force = vfx::particle_force_action(kind, std::vector<float>(12, value));
            if (kind == 8)
                force.domains = {vfx::particle_domain(5, {{0, 0, 0}}, {value, value}),
                                 vfx::particle_domain(0, {{value, value, value}})};
            effect.actions.push_back(force);
        }
        effects.push_back(effect);
    }
    // The appearance kinds: targets of scale 0, 40 and NaN; animations of
    // an animator the library lacks, of none, and looped.
    vfx::particle_effect_record looks = vfx::particle_source_effect("appearance", "noise");
    looks.max_particles = 50;
    for (const float scale : {0.0f, 40.0f, NAN}) {
        looks.actions.push_back(vfx::particle_force_action(24, {0.5f, 0.2f, 1, 0, scale}));
        looks.actions.push_back(vfx::particle_force_action(25, {2, 3, scale, scale}));
    }
    for (const u16 kind : {53, 54, 55, 57})
        for (const char* animator : {"no_such_animation", ""}) {
            vfx::particle_action_record anim(kind, true, "appearance");
            anim.animator = animator;
            anim.values = {1, 1};
            looks.actions.push_back(anim);
        }
    effects.push_back(looks);
    return effects;
}

// Systems of 70 items, of zero and huge timetables, of probabilities -1
// and NaN, and one whose follow-up systems name itself.
std::vector<vfx::particle_system_record> particle_odd_systems()
{
    vfx::particle_system_record crowded = vfx::particle_single_system("crowded");
    crowded.items.assign(70, crowded.items[0]);
    crowded.items[1].timetable_1 = 0;
    crowded.items[1].timetable_2 = 0;
    crowded.items[2].timetable_1 = 4e9f;
    crowded.items[2].freeze_time_1 = 1e30f;
    crowded.items[3].probability = -1;
    crowded.items[4].probability = NAN;
    vfx::particle_system_record itself = vfx::particle_single_system("itself");
    itself.time_limit = 1;
    vfx::particle_item_record& item = itself.items[0];
    item.on_playing_effect_name = item.on_birth_effect_name = item.on_death_effect_name = "itself";
    item.flags = 0xFF;
    return {crowded, itself};
}

// The particles file: the demo's in both forms, every version, every
// action type and gap, every domain kind, damaged counts and domains, a
// name twice, NaN times, sources and forces of zero and NaN values.
void particle_file_seeds(seed_folder& seeds)
{
    for (bool tagged : {false, true})
        for (u8 edit = 0; edit <= 2; ++edit) {
            vfx::particles_file_record file;
            file.effects.push_back(particle_domain_effect(edit));
            // Kinds of no number, each in an effect of its own.
            for (u16 kind : {11, 65535}) {
                vfx::particle_effect_record odd = vfx::particle_source_effect("odd_" + std::to_string(kind), "noise");
                odd.actions.push_back({0});
                odd.actions.back().domain = vfx::particle_domain(kind, {{1, 2, 3}}, {4});
                file.effects.push_back(odd);
            }
            seeds.add("particles_file", vfx::particles_file(file, tagged));
        }
    const vfx::particles_file_record demo = vfx::demo_particles();
    for (bool tagged : {false, true}) {
        seeds.add("particles_file", vfx::particles_file(demo, tagged));
        vfx::particles_file_record file;
        for (u16 version = 1; version <= 5; ++version) {
            vfx::particle_effect_record effect = vfx::particle_source_effect("v" + std::to_string(version), "noise");
            effect.version = version;
            effect.align_to_motion = true;
            effect.frame_num = {1, 2, 3};
            file.effects.push_back(effect);
        }
        for (const vfx::particle_effect_record& effect : particle_force_effects())
            file.effects.push_back(effect);
        vfx::particle_effect_record every = vfx::particle_source_effect("every", "noise");
        for (u16 type = 0; type <= 60; ++type)
            every.actions.push_back({type, type % 3 != 0, ""});
        file.effects.push_back(every);
        file.modifs.push_back({"wind", {{7}, {2}, {51}}, std::nullopt});
        file.systems.push_back(vfx::particle_single_system("v1"));
        file.systems.push_back(vfx::particle_single_system("v1"));
        for (const vfx::particle_system_record& system : particle_odd_systems())
            file.systems.push_back(system);
        file.systems[1].items[0].timetable_1 = NAN;
        file.systems[1].items[0].timetable_2 = -1;
        file.systems[1].time_limit = 1e12f;
        seeds.add("particles_file", vfx::particles_file(file, tagged));
        vfx::particles_file_record damaged = file;
        damaged.effects[1].action_count = 40000;
        seeds.add("particles_file", vfx::particles_file(damaged, tagged));
        damaged = file;
        damaged.effects[2].frame_num_count = 9000;
        damaged.systems[0].items_count = 70000;
        seeds.add("particles_file", vfx::particles_file(damaged, tagged));
        damaged = file;
        damaged.systems_count = 3;
        damaged.modifs_count = 0;
        seeds.add("particles_file", vfx::particles_file(damaged, tagged));
        const vfx::bytes whole = vfx::particles_file(file, tagged);
        seeds.add("particles_file", vfx::bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
    }
}

// The navigation map's three files, one input split three ways.
void nav_map_seeds(seed_folder& seeds)
{
    for (const vfx::bytes& seed : nav_map::fuzz_seeds())
        seeds.add("nav_map", seed);
}

// The three cover files, good and damaged, each behind the byte naming it.
void cover_file_seeds(seed_folder& seeds)
{
    for (const vfx::bytes& seed : cover_files::fuzz_seeds())
        seeds.add("cover_files", seed);
}

// The AI's saved records: ground positions, whole, short and mistyped.
void ai_state_seeds(seed_folder& seeds)
{
    for (const vfx::bytes& seed : ai_state::fuzz_seeds())
        seeds.add("ai_state", seed);
}

// A task's playback position, then a whole script, plain and tagged: a null
// reference, scr_chase_enemy, the owner's second script, one of neither,
// over scripts with and without parts (string, bool, pointer and integer
// values, bits in the sets) and one of a set of four words.
void ai_script_seeds(seed_folder& seeds)
{
    vfx::ai_script_record full{.id = 7, .name = "own_goto"};
    full.parts = {
        {.code = 97, .data = {{3, 1}}},
        {.code = 88, .data = {{6, 0, "alert_check"}}},
        {.code = 61, .data = {{3, 1010004}, {1, 1}, {5}, {6, 0, "loc_head"}}},
        {.code = 185, .data = {{3, 3}}, .on_enter = true},
        {.code = 185, .data = {{3, 0}}, .on_exit = true},
    };
    full.interrupts = {0x80000001u, 1, 0, 0x10, 0x100};
    vfx::ai_script_record short_set = full;
    short_set.interrupts.resize(4);
    const struct {
        vfx::ai_script_ref ref;
        u32 part;
        vfx::ai_script_record script;
    } rows[] = {
        {{}, 0, {}},
        {{true, 1, 21}, 4, full},
        {{true, 2, 1}, 2, full},
        {{true, 0, 0xFFFFFFFF}, 0, short_set},
    };
    for (u8 options : {u8(0), u8(0x01)})
        for (const auto& row : rows)
            seeds.add("ai_script", archive_bytes(options, [&](u_archive& out) {
                          vfx::write_ai_script_position(out, row.ref, row.part);
                          vfx::write_ai_script_whole(out, row.script);
                      }));
}

// The script-running tasks' records, plain and tagged: a selector's (a
// running cover script at part 3, a part index of 70000, a part status of
// 9, ages never and the time 0, a script no longer known, none), then the
// move-away task's, the do-nothing task's and the cover task's (the same
// selector record, then a cover id of 0xFFFE and a pose of 9 beside the
// cover script at part 3, else none and stand_left), the escort tasks' and
// the search task's.
void task_state_seeds(seed_folder& seeds)
{
    const ai_state::task_fields rows[] = {
        {.id = ai::scr_cover_attack, .part_idx = 3},
        {.id = ai::scr_cover_attack, .part_idx = 70000},
        {.id = ai::scr_idle_stand, .partstatus = 9},
        {.id = ai::scr_idle_stand, .started_age = 0xFFFFFFFF},
        {.id = ai::scr_idle_stand, .partstatus = 4, .started_age = 0xFFFFFFFE, .locked = true},
        {.id = 0xFFFF},
        {.has_script = false, .partstatus = 255, .started_age = 0xFFFFFFFE},
    };
    const ai_state::task_fields idle = {.has_script = false, .partstatus = 255, .started_age = 0xFFFFFFFE};
    // The follow task's: the defaults, deadlines unset and passed, drawn
    // bands NaN and reversed, a mark with a NaN tolerance.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ai_state::follow_fields follow_rows[4] = {
        {},
        {.leader_visible = 0xFFFFFFFF, .leader_near = 0, .next_dist_update = 0xFFFFFFFE},
        {.bands = {nan, nan, -1, -2, 10, 8}, .leader_near = 0xFFFFFFFF},
        {.first_facing = true, .mark = {1, nan, 2}, .tolerance = nan},
    };
    // The lead task's: deadlines 0 and passed, drawn distances NaN, a
    // block reference to a crate's block.
    const ai_state::lead_fields lead_rows[4] = {
        {},
        {.next_lead_idle = 0xFFFFFFFF, .lost_timer = 0xFFFFFFFF, .lost_los_timer = 0xFFFFFFFE},
        {.distances = {nan, nan, nan, -1, nan, nan, nan}, .goal_yaw = nan, .resume_leading = true},
        {.no_block = false, .lost_timer = 1, .goto_waitpoint = true},
    };
    // The search task's: the defaults, covers past the level's, times all
    // ones and 40,000 runs, a speed limit NaN and one of -1.
    const u32 all = 0xFFFFFFFF;
    const ai_state::search_fields search_rows[4] = {
        {},
        {.cover_beg = 0xFFFE, .cover_end = 3, .in_black_list = all, .update_search_time = 0xFFFFFFFE},
        {.in_black_list = 0, .timeouts = {all, all, all}, .time_threat_detected = all, .num_runs = 40000,
         .time_last_deactivate = all, .cur_search_speed = nan},
        {.path_calculated = true, .cur_search_speed = -1},
    };
    for (u8 options : {u8(0), u8(0x01)})
        for (const auto& row : rows)
            seeds.add("task_state", archive_bytes(options, [&](u_archive& out) {
                          ai_state::write_selector_task(out, row, row.id, 0, ai::scr_fail);
                          ai_state::write_selector_task(out, idle, 0, 0, 0);
                          out.w_u32(0, "_part_stage", "u32", 0);
                          out.w_bool(0, "_enabled", "bool", true);
                          ai_state::write_selector_task(out, row, row.id, 0, ai::scr_fail);
                          out.w_u16(0, "_cover", "u16", row.part_idx == 3 ? 0xFFFE : 0xFFFF);
                          out.w_u8(0, "_selected_pose", "u8", row.part_idx == 3 ? 9 : 2);
                          ai_state::write_selector_task(out, idle, 0, 0, 0);
                          ai_state::write_follow_task(out, follow_rows[(&row - rows) % 4]);
                          ai_state::write_selector_task(out, idle, 0, 0, 0);
                          const ai_state::lead_fields& lead = lead_rows[(&row - rows) % 4];
                          if (!lead.no_block)
                              vfx::write_block_ref(out, {.present = true, .entity = 300, .block = 0});
                          ai_state::write_lead_task(out, lead);
                          ai_state::write_selector_task(out, idle, 0, 0, 0);
                          ai_state::write_search_task(out, search_rows[(&row - rows) % 4]);
                      }));
}

// The common combat task's records, plain and tagged: the "common"
// sub-section, then the scripted task's record (no script) and the task's
// own, with deadlines unset, past and running, state 2 with a direction, a
// forced movement and a grenade source id.
void common_combat_state_seeds(seed_folder& seeds)
{
    const ai_state::task_fields no_script = {.has_script = false, .partstatus = 255, .started_age = 0xFFFFFFFE};
    const vfx::common_combat_active rows[] = {
        {},
        {.crouch_left = 0xFFFFFFFF, .moving_dir_state = 2, .moving_dir = {1, 0, 0}, .next_movement = 3,
         .kneel_attack_left = 1500, .cover_mode = true, .update_left = 0xFFFFFFFF},
        {.moving_dir_state = 1, .in_cover_left = 9000, .ignore_cover_on_update = true, .kneel_yaw = 0.5f,
         .grenade_source = 2, .pure_cover_combat_left = 60000},
    };
    for (u8 options : {u8(0), u8(0x01)})
        for (const auto& row : rows)
            seeds.add("common_combat_state", archive_bytes(options, [&](u_archive& out) {
                          vfx::write_common_combat_params(out, {});
                          ai_state::write_selector_task(out, no_script, 0, 0, 0);
                          vfx::write_common_combat_active(out, row);
                      }));
}

// Look managers' records: empty lists, interests with equal start and end
// times, ramps of 0, 1 and not a number, a target that names nothing, an
// index past the lists, a synthetic count above the list's room and one
// above the data, aim mode 3 with its two timers.
std::vector<look_state::manager_fields> damaged_looks()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    look_state::interest_fields equal, ramp_one, ramp_nan, ghost;
    equal.start_age = equal.end_age = 500;
    ramp_one.ramp = 1;
    ramp_nan.ramp = nan;
    ghost.target = 0x7777;
    ghost.look_at_target = true;
    look_state::manager_fields full;
    full.tactical = {equal};
    full.random = {ramp_one, ramp_nan, {}};
    full.synthetic = {ghost};
    full.look_target_index = 2;
    look_state::manager_fields past = full;
    past.look_target_index = 40;
    look_state::manager_fields roomless = full;
    roomless.synthetic_count = 70000;
    look_state::manager_fields short_data = full;
    short_data.synthetic_count = 9;
    look_state::manager_fields timers = full;
    timers.aim_mode = 3;
    timers.ignore_angle_timeout = 2000;
    timers.ignore_angle_timer = 0xFFFFFFFF;
    return {look_state::manager_fields{}, full, past, roomless, short_data, timers};
}

// The look managers' records above, plain and tagged.
void look_active_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0), u8(0x01)})
        for (const look_state::manager_fields& row : damaged_looks())
            seeds.add("look_active", archive_bytes(options, [&](u_archive& out) { look_state::write_look_manager(out, row); }));
}

// The human brain's records followed by a human squad's saved state: its
// threat position none, held, and not finite.
void human_squad_seeds(seed_folder& seeds, human_brain_unit& brain)
{
    gtl::intrusive_ptr<human_group_brain_unit> squad(new human_group_brain_unit(str_shared("fuzz_seed_squad")));
    squad->construct();
    const _vec3<float> threats[] = {{0, 0, 0}, {4, 0.5f, -12}, {std::nanf(""), 0, 0}};
    for (u32 i = 0; i < 3; ++i) {
        squad->threat_valid = i != 0;
        squad->threat_pos = threats[i];
        seeds.add("human_brain_state", archive_bytes(0, [&](u_archive& out) {
                      npc_data::write_brain_level_data(out, {});
                      vfx::write_human_brain_settings(out, vfx::demo_soldier_brain_settings());
                      brain.save_active(out);
                      out.w_u32(0, "_cover_invalids", "u32", 0);
                      out.w_u16(0, "_force_cover", "u16", 0xFFFF);
                      squad->save_active(out);
                  }));
    }
}

// A human brain's records, plain and tagged: the base brain's placement
// (no squad; one in a squad with its memory's parameters), its settings (the demo
// soldier's, zero and reversed timeouts, equal and reversed cover bands), the saved state of a fixture
// human's brain (settled, lying wounded with a search in its hand-over, a
// wounded state 200; its step motor's nesting count 0, 2, negative and past
// its bound), then the two checked tails (no pairs and no forced cover; a
// count of 0xFFFFFFFF pairs; a forced cover 0xFFFE).
void human_brain_state_seeds(seed_folder& seeds)
{
    vfx::human_brain_settings zero = vfx::demo_soldier_brain_settings();
    zero.timeout_min = zero.timeout_max = zero.timeout_min_see = zero.timeout_max_see = 0;
    zero.fire_enemy_min = zero.fire_enemy_max = 0;
    zero.lookout_min = zero.lookout_max = zero.lookout_cooldown_min = zero.lookout_cooldown_max = 700;
    vfx::human_brain_settings reversed = vfx::demo_soldier_brain_settings();
    reversed.timeout_min = 5000, reversed.timeout_max = 100;
    reversed.fire_enemy_min = 20, reversed.fire_enemy_max = 2;
    reversed.lookout_min = 9000, reversed.lookout_max = 300;
    reversed.lookout_cooldown_min = 0xFFFFFFFF, reversed.lookout_cooldown_max = 1;
    const vfx::human_brain_settings settings[] = {vfx::demo_soldier_brain_settings(), zero, reversed};
    struct state {
        u8 wounded;
        u32 lock_state;
        u32 invalids;
        u16 forced;
        s32 step_nesting;
    };
    // A search state past the last, and a forced cover's index past the
    // cover manager's.
    const state states[] = {{0, 0, 0, 0xFFFF, 0},
                            {5, 1, 0xFFFFFFFF, 0xFFFF, 2},
                            {200, 2, 0, 0xFFFE, -3},
                            {0, 9, 0, 0x0400, 65}};
    gtl::intrusive_ptr<uobject_t<net_human, 0, 25>> body{new uobject_t<net_human, 0, 25>};
    body->health = 100;
    body->_construct();
    human_brain_unit& brain = *body->base_brains()->is_human_brains();
    // Two melee attacks (the fuzz target's class has two): one tested and
    // picked, one locked by a script.
    ai_brain_unit_static_params two_attacks;
    (void)two_attacks.melee_attacks.resize(2);
    brain.params = &two_attacks;
    brain.on_load_static_data();
    brain.melee_attacks[0].weight = 0.5f;
    brain.melee_attacks[0].result_set = ai::precond_can_melee_attack;
    brain.melee_attacks[0].mt_range = 0.8f;
    brain.melee_attacks[1].raise(ai_brain_unit::melee_attack::flag_locked | ai_brain_unit::melee_attack::flag_acting);
    for (u8 options : {u8(0), u8(0x01)})
        for (const auto& row : settings)
            for (const state& st : states) {
                brain.wounded_value = st.wounded;
                brain.find_set_lock_state = st.lock_state;
                brain.step_based_motor = st.step_nesting;
                seeds.add("human_brain_state", archive_bytes(options, [&](u_archive& out) {
                              npc_data::write_brain_level_data(out, {});
                              vfx::write_human_brain_settings(out, row);
                              brain.save_active(out);
                              out.w_u32(0, "_cover_invalids", "u32", st.invalids);
                              out.w_u16(0, "_force_cover", "u16", st.forced);
                          }));
            }
    brain.step_based_motor = 0;
    // A brain placed in a squad with its memory's parameters.
    npc_data::brain_level_fields placed;
    placed.group = "fuzz_squad";
    placed.in_squad = placed.memory = true;
    seeds.add("human_brain_state", archive_bytes(0, [&](u_archive& out) {
                  npc_data::write_brain_level_data(out, placed);
                  vfx::write_human_brain_settings(out, vfx::demo_soldier_brain_settings());
                  brain.save_active(out);
              }));
    // One melee record more than the class has (the extra one is skipped).
    (void)brain.melee_attacks.resize(3);
    seeds.add("human_brain_state", archive_bytes(0, [&](u_archive& out) {
                  npc_data::write_brain_level_data(out, {});
                  vfx::write_human_brain_settings(out, vfx::demo_soldier_brain_settings());
                  brain.save_active(out);
              }));
    (void)brain.melee_attacks.resize(2);
    human_squad_seeds(seeds, brain);
}

// An NPC's level data: the threat and enemy memories' parameters.
void npc_level_data_seeds(seed_folder& seeds)
{
    for (const vfx::bytes& seed : npc_data::fuzz_seeds())
        seeds.add("npc_level_data", seed);
}

void game_material_seeds(seed_folder& seeds)
{
    const vfx::material_library demo = vfx::demo_material_library();
    seeds.add("game_materials", vfx::material_library_bytes(demo, false));
    seeds.add("game_materials", vfx::material_library_bytes(demo, true));
    vfx::material_library damaged = demo;
    damaged.pairs_count = 5000;
    damaged.steps[0].count_override = 300;
    seeds.add("game_materials", vfx::material_library_bytes(damaged, false));
    vfx::material_library odd = demo;
    odd.materials.push_back({"wood"});
    odd.pairs.push_back({"glass", "wood", {{"p"}, "s"}, {{1}, 0.1f, false}});
    odd.bullets[0].descs[0].penetrable = !odd.bullets[0].descs[0].penetrable;
    seeds.add("game_materials", vfx::material_library_bytes(odd, true));
}

void joystick_delay_seeds(seed_folder& seeds)
{
    seeds.add("game_data", vfx::joystick_delay_table(200));
    seeds.add("game_data", vfx::joystick_delay_table(350, 0x01));
    bytes cut = vfx::joystick_delay_table(120);
    cut.resize(cut.size() - 2);
    seeds.add("game_data", cut);
}

void content_seeds(seed_folder& seeds)
{
    const bytes lng = vfx::lng_file({{"menu_start", "Start"}, {"menu_quit", "Quit the game"}});
    seeds.add("stable_lng", lng);

    vfx::chunk_file inner;
    inner.chunk(1, {'a', 'b', 0});
    vfx::chunk_file outer;
    outer.chunk(vfx::config_chunk_id("content\\scripts\\language_type.bin"),
                vfx::language_table({{"us", 1, true}, {"fr", 2, false}}));
    outer.chunk(0, inner.get()).chunk(2, lng);
    for (u8 ids = 0; ids < 4; ++ids)
        seeds.add("chunk_reader", joined({{ids}, outer.get()}));

    seeds.add("typed_strings", vfx::typed_strings_file({{1, "soldier"}, {2, "pistol"}, {2, "rifle"}}, 3));
}

void packing_seeds(seed_folder& seeds)
{
    const bytes text = vfx::text_like_bytes(4096);
    const bytes packed = vfx::pack_lz4(text.data(), text.size());
    // Room for the whole text (4 KiB steps), with and without a dictionary.
    seeds.add("lz4_packet", joined({{0x01}, packed}));
    seeds.add("lz4_packet", joined({{0x81}, packed}));
    seeds.add("streaming_unpack", joined({le(u32(text.size() / 16), 2), packed}));
    seeds.add("packed_file", joined({le(u32(text.size()), 4), packed}));
}

void index_seeds(seed_folder& seeds)
{
    vfx::index_layout base;
    base.packages = {{"content0", {"Oska\\000"}}, {"content1", {}}};
    base.files = {{"content\\maps\\Oska\\000\\level", {0, 0, 100, 100}},
                  {"content\\config.bin", {0, 100, 64, 32}},
                  {"sounds\\menu.ogg", {1, 0, 10, 10}}};
    base.folders = {"content\\empty"};
    base.copies = {{"content\\config.bin", {1, 10, 64, 32}}};
    vfx::folder_set tree;
    bytes index;
    std::string error;
    if (!vfx::build_index(base, vfx::index_kind::base, tree, index, error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        return;
    }
    seeds.add("package_index", index);
    seeds.add("file_list", index);

    vfx::index_layout patch;
    patch.packages = {{"patch0", {}}};
    patch.files = {{"sounds\\menu.ogg", {0, 0, 12, 12}}, {"sounds\\new\\shot.ogg", {0, 12, 5, 5}}};
    bytes patch_index;
    if (vfx::build_index(patch, vfx::index_kind::patch, tree, patch_index, error)) {
        seeds.add("package_index", patch_index);
        seeds.add("file_list", patch_index);
    }
}

// The player's arms record, tagged and plain, whole and cut in half.
void player_arms_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0x00), u8(0x01)}) {
        const bytes record = vfx::arms_record_bytes({}, options);
        seeds.add("player_arms", record);
        // With the timer's camera track named.
        seeds.add("player_arms", vfx::arms_record_bytes({.camera_timer_track = "arms_timer"}, options));
        seeds.add("player_arms", bytes(record.begin(), record.begin() + std::ptrdiff_t(record.size() / 2)));
    }
}

// A hud item container's saved state: a borrowed item (bit 4), value
// counts of 0, 9 and 70,000 (past the data), a script callback, end times
// just ahead.
void hud_container_seeds(seed_folder& seeds)
{
    const gtl::intrusive_ptr<chud_item> borrowed(new chud_item(gtl::intrusive_ptr<urender::model>()));
    const auto borrowed_state = [borrowed](u_archive& out) { borrowed->save_active(out); };
    for (u8 options : {u8(0x00), u8(0x01)}) {
        seeds.add("hud_container_state", vfx::hud_container_state_bytes({.flags0 = 0x13, .values = {1, 2}}, options));
        seeds.add("hud_container_state",
                  vfx::hud_container_state_bytes({.flags0 = 0x13, .values = {1, 2}, .item_state = borrowed_state},
                                                 options));
        seeds.add("hud_container_state", vfx::hud_container_state_bytes({.values = {}}, options));
        seeds.add("hud_container_state",
                  vfx::hud_container_state_bytes({.values = {1, 2, 3, 4, 5, 6, 7, 8, 9}}, options));
        seeds.add("hud_container_state",
                  vfx::hud_container_state_bytes({.values = {1, 2, 3}, .value_count = 70000}, options));
        seeds.add("hud_container_state",
                  vfx::hud_container_state_bytes(
                      {.flags0 = 0x03, .finish_target = "chud_item_container:on_serial_destroy_hud_item"}, options));
        seeds.add("hud_container_state",
                  vfx::hud_container_state_bytes({.anim_time = 0, .anim_end_time = 0xFFFFFFFD, .flags0 = 0x03},
                                                 options));
    }
}

// A weapon's left-hand motion record: two sets, none, and one claiming
// more names than it holds.
void hud_left_hand_seeds(seed_folder& seeds)
{
    const auto record = [](u32 id, const std::vector<const char*>& names, u8 options, int claimed) {
        return vfx::archive_bytes(options, [&](u_archive& out) {
            out.w_u32(0, "id", "u32", id);
            u_vector16<str_shared> motions;
            for (const char* name : names)
                (void)motions.push_back(str_shared(name));
            if (claimed < 0) {
                out.do_w_str_array(0, "motions", "str_array16", motions);
                return;
            }
            // The array's tags and a count past its names.
            out.w_u16(0, "motions", "str_array16", u16(claimed));
            for (const char* name : names)
                out.w_str(0, "motions", "stringz", str_shared(name));
        });
    };
    for (u8 options : {u8(0x00), u8(0x01)}) {
        seeds.add("hud_left_hand", record(3, {"lh_idle", "lh_fire"}, options, -1));
        seeds.add("hud_left_hand", record(0, {}, options, -1));
    }
    seeds.add("hud_left_hand", record(5, {"lh_idle"}, 0, 60000));
}

// A hud item's saved state: as an item writes it, and with value counts of
// 0, 9 and 70,000 (past the data).
void hud_item_state_seeds(seed_folder& seeds)
{
    gtl::intrusive_ptr<chud_item> item(new chud_item(gtl::intrusive_ptr<urender::model>()));
    item->active = true;
    auto with_count = [&](u32 count, u32 written, u8 options) {
        return vfx::archive_bytes(options, [&](u_archive& out) {
            item->animated_channeled::save_active(out);
            out.w_pose(0, "_transform", "pose", item->hud_pose);
            out.w_pose(0, "_world_transform", "pose", item->transform);
            out.w_u8(0, "flags0", "bool8", 3);
            out.w_u32(0, "_param_values", "u32", count);
            for (u32 i = 0; i < written; ++i)
                uskeleton::variant::number(float(i)).save(out);
        });
    };
    for (u8 options : {u8(0x00), u8(0x01)}) {
        seeds.add("hud_item_state", vfx::archive_bytes(options, [&](u_archive& out) { item->save_active(out); }));
        seeds.add("hud_item_state", with_count(0, 0, options));
        seeds.add("hud_item_state", with_count(9, 9, options));
        seeds.add("hud_item_state", with_count(70000, 3, options));
    }
}

// The saved state of a wrist timer's view model of either kind: its hud
// item's record, then the face's "_filter_time" and "_adj_time"; with
// `pair_cut`, the hud item's record alone.
template <typename View>
bytes timer_view_state(u32 filter_time, u32 shown_time, u8 options, bool pair_cut = false)
{
    static const typename View::static_params params;
    gtl::intrusive_ptr<View> view(new View(gtl::intrusive_ptr<urender::model>(), params));
    view->filter_time = filter_time;
    view->shown_time = shown_time;
    return archive_bytes(options, [&](u_archive& out) {
        if (pair_cut)
            view->chud_item::save_active(out);
        else
            view->save_active(out);
    });
}

// The pairs a timer's face may come back with: fresh (nothing shown),
// winding up, at rest, all ones, out of step (the filter time above the
// shown one), a step from the last u32, and hours past the two digits.
struct timer_pair {
    u32 filter_time, shown_time;
};
constexpr timer_pair timer_pairs[] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {40, 75},       {300, 300},
                                      {0xFFFFFFFFu, 120},        {120, 0xFFFFFFFFu}, {500, 100},
                                      {0, 0xFFFFFFF0u},          {7, 360000}};

// The wrist timers' view model states as the saves hold them: both kinds
// with every pair, plain and tagged; the hud item's record alone, and cut
// inside the pair.
void timer_state_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0x00), u8(0x01)})
        for (const timer_pair& pair : timer_pairs) {
            seeds.add("timer_state", timer_view_state<player_timer_hud_item>(pair.filter_time, pair.shown_time, options));
            seeds.add("timer_state",
                      timer_view_state<player_timer_Oska_hud_item>(pair.filter_time, pair.shown_time, options));
        }
    const bytes whole = timer_view_state<player_timer_hud_item>(40, 75, 0);
    const bytes hud_part = timer_view_state<player_timer_hud_item>(40, 75, 0, true);
    seeds.add("timer_state", hud_part);
    seeds.add("timer_state", vfx::truncated(whole, hud_part.size() + (whole.size() - hud_part.size()) / 2));
    seeds.add("timer_state", vfx::truncated(whole, hud_part.size() / 2));
}

// The HUD's hit feedback sections at their edges: border tables empty and
// unsorted, zero times (fades and lifetimes that would divide by them),
// sound ids without variants or with 40 of them; hit effects with type ids 0
// and 70,000 (past the tables' limit), a slot index of 16, equal hit bounds
// and no cooldown.
void hit_feedback_seeds(seed_folder& seeds, const vfx::hud_config& demo)
{
    vfx::hud_config edges = demo;
    edges.cross_hitmark.borders.clear();
    edges.attach_hitmark.borders = {{0.9f, 0xFF00FF00, {}}, {0.1f, 0xFFFF0000, {}}, {0.5f, 0xFF0000FF, {}}};
    edges.friend_hitmark.borders = {{0.5f, 0xFF00FF00, {}}, {0.5f, 0xFFFF0000, {}}};
    edges.friend_hitmark.icon.falloff = 0;
    edges.milestone.falloff = 0;
    edges.milestone.appearance = 0;
    edges.arrow_icon.falloff = 0;
    edges.hitmarker.lifetime = 0;
    edges.sounds = {{"hit", {}}, {"attach_hit", std::vector<std::string>(40, "hit_variant")}};
    edges.hit_effects.particles = {{0, 1, {{0, "blood", "", "", 300, -300}, {16, "past", "", "", 0, 0}}},
                                   {70000, 2, {{1, "far", "", "", 0, 0}}}};
    edges.hit_effects.tracks = {{0, true, true, false, 0, 0.5f, 0.5f, 0.2f, 1, {{0, 10, 3, "shake"}, {16, 0, 1, "x"}}},
                                {70000, false, false, true, 0, 0, 1, 0, 1, {{1, -1, 0, ""}}}};
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        const bytes file = vfx::hud_config_file(edges, options);
        seeds.add("hud_config", file);
        seeds.add("hud_config", bytes(file.begin(), file.begin() + file.size() * 2 / 3));
    }
}

// The weapon widget, the money display and the crosshair at their edges:
// four slot records (more than the ribbon keeps), zero sizes and times,
// NaN speeds, 300 ammunition kinds (past what the ribbon keeps); a
// crosshair of no size with colours past a byte.
void weapon_widget_seeds(seed_folder& seeds, const vfx::hud_config& demo)
{
    vfx::hud_config edges = demo;
    vfx::hud_weapon_widget& w = edges.weapon;
    w.top_ribbon.slots = {{1, 2, {}}, {2, 0, {}}, {16, 1, {1, 2, 3, 4}}, {11, 3, {}}};
    w.top_ribbon.slot_size = {0, 0};
    w.top_ribbon.change_time = 0;
    w.top_ribbon.change_ctrl_delay = 0;
    w.top_ribbon.min_slot_scale = w.top_ribbon.max_slot_scale = 1;
    w.ribbon_show_speed = std::nanf("");
    w.map_ribbon_show_speed = -std::numeric_limits<float>::infinity();
    w.ammo_ribbon.select_speed = 0;
    w.ammo_ribbon.action_show_fade = 0;
    w.ammo_ribbon.slot_size = {0, 0};
    w.ammo_ribbon.slots.clear();
    for (u32 i = 0; i < 300; ++i)
        w.ammo_ribbon.slots.push_back({u8(i), u8(i), i});
    w.active_fadein = w.active_fadeout = 0;
    w.reload_key_xpad = "not_a_key";
    w.track = "missing_track";
    edges.money_icon.size = {0, 0};
    edges.money_icon.icon.falloff = 0;
    for (vfx::hud_ui_item& piece : edges.crosshair.pieces)
        piece.wnd_rect = {0, 0, 0, 0};
    edges.crosshair.colours[1] = 0xFFFFFFFF;
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        const bytes file = vfx::hud_config_file(edges, options);
        seeds.add("hud_config", file);
        seeds.add("hud_config", bytes(file.begin(), file.begin() + file.size() / 3));
    }
}

// The trade screen's record: a NaN price text size, no blink time, a
// colour animation the library lacks, colours past a byte, the hint
// labels left out (the sections after them read out of place), files cut
// inside the section, a weapon group of 300 and bars of defaults only, the
// exchange screen without groups and with 300, the customisation bar
// with 300 groups of id 9 and a default rule naming id 60; the
// confirmation dialog's record with "flags" 7
// and a format string of 3,000 characters.
void trade_screen_seeds(seed_folder& seeds, const vfx::hud_config& demo)
{
    vfx::hud_config edges = demo;
    vfx::trade_base_record& t = edges.trade_deal;
    t.price_text_size = std::nanf("");
    t.disable_blink_time = 0;
    t.disable_color_anim = "no_such_colour_anim";
    t.raw_disabled = true;
    t.raw_disabled_color = {300, -1, 0x7FFFFFFF, 256};
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        const bytes file = vfx::hud_config_file(edges, options);
        seeds.add("hud_config", file);
        seeds.add("hud_config", bytes(file.begin(), file.begin() + file.size() / 2));
    }
    vfx::hud_config unlabelled = demo;
    unlabelled.trade_deal.left_out = {"exit_label", "select_label", "buy_label", "info_hide_label"};
    seeds.add("hud_config", vfx::hud_config_file(unlabelled, 0));
    // The trader bars' weapon group past a byte; every bar's section with
    // nothing in it but the defaults.
    vfx::hud_config grouped = demo;
    grouped.deal_bars.trader.wpn_group = grouped.deal_bars.change.wpn_group = 300;
    seeds.add("hud_config", vfx::hud_config_file(grouped, 0));
    vfx::hud_config bare = demo;
    bare.single_bar = {};
    bare.deal_bars = {};
    seeds.add("hud_config", vfx::hud_config_file(bare, u8(archive_def::debug_info)));
    // The exchange screen without groups and with no repeat delay; and with
    // more groups than it has goods bars.
    vfx::hud_config exchange = demo;
    exchange.bullet_exchange.groups.clear();
    exchange.bullet_exchange.ammo_bue_delay = 0;
    seeds.add("hud_config", vfx::hud_config_file(exchange, u8(archive_def::debug_info)));
    exchange.bullet_exchange.groups.assign(300, {9, {}, "trade_group_ammo"});
    seeds.add("hud_config", vfx::hud_config_file(exchange, 0));
    // The customisation bars: 300 groups of an id no table has, a default
    // rule naming an attachment id past the table.
    vfx::hud_config custom = demo;
    custom.deal_bars.customization.groups.assign(300, {9, {}, "trade_group_sight"});
    custom.deal_bars.customize.default_rules = {{5, 3, 60}, {1, 0xFFFFFFFFu, 4}};
    for (u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("hud_config", vfx::hud_config_file(custom, options));

    vfx::trade_dialog_record dialog;
    dialog.flags = 7;
    dialog.format_string = std::string(3000, 'f');
    dialog.trade_in = "trade_in";
    for (u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("trade_dialog", archive_bytes(options, [&](u_archive& out) { vfx::write_trade_dialog(out, dialog); }));
}

// The trade bars' records: the demo bar, one with both slot scales equal,
// a NaN "slots_space" and an empty "slot_cost_font"; the demo menu, one
// with 300 "items" and one whose record claims an "index" of 200.
void trade_bar_seeds(seed_folder& seeds)
{
    vfx::trade_bar_record edges = vfx::demo_trade_bar();
    edges.max_slot_scale = edges.min_slot_scale;
    edges.slots_space = std::nanf("");
    edges.slot_cost_font.clear();
    vfx::context_menu_record many = vfx::demo_context_menu();
    for (u32 i = 0; i < 300; ++i)
        many.items.push_back({u8(i), "t", "k"});
    vfx::context_menu_record far = vfx::demo_context_menu();
    far.items[1].index = 200;
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        for (const vfx::trade_bar_record& bar : {vfx::demo_trade_bar(), edges}) {
            const bytes file = archive_bytes(options, [&](u_archive& out) { vfx::write_trade_bar(out, bar); });
            seeds.add("trade_bar", file);
            seeds.add("trade_bar", bytes(file.begin(), file.begin() + file.size() / 2));
        }
        for (const vfx::context_menu_record& menu : {vfx::demo_context_menu(), many, far})
            seeds.add("trade_bar", archive_bytes(options, [&](u_archive& out) { vfx::write_context_menu(out, menu); }));
    }
}

// The quick-throw cross with nine slots on one direction, level-name lists
// (one claiming more names than its data holds), zero blink, switch and
// fade times; an info table and pick-up counters with zero fades and
// sizes; a slot array claiming more records than the data holds.
void quick_throw_seeds(seed_folder& seeds, const vfx::hud_config& demo)
{
    vfx::hud_config edges = demo;
    vfx::hud_weapon_widget& w = edges.weapon;
    vfx::hud_fastdrop_switcher& f = w.fastdrop_switcher;
    for (u8 i = 0; i < 9; ++i) {
        vfx::hud_fastdrop_slot slot = f.slots[0];
        slot.slot_idx = u8(10 + i);
        slot.slot_id = i;
        slot.slot_position = 1;
        slot.dlcs = {i % 2 ? "demo" : "l02", "l03"};
        f.slots.push_back(slot);
    }
    f.slots[1].claimed_dlcs = 5000;
    f.switch_blink_time = f.disable_blink_time = f.switch_mouse_time = 0;
    w.active_fadein = w.active_fadeout = w.active_short_life_time = 0;
    w.mouse_sens = {0, -1};
    w.info_table.action_show_fade = 0;
    w.info_table.frame_size = {0, 0};
    edges.shells.slot_fadeout = 0;
    edges.shells.slot_size = {0, std::numeric_limits<float>::quiet_NaN()};
    vfx::hud_config claimed = demo;
    claimed.weapon.fastdrop_switcher.claimed_slots = 100000;
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        const bytes file = vfx::hud_config_file(edges, options);
        seeds.add("hud_config", file);
        seeds.add("hud_config", bytes(file.begin(), file.begin() + file.size() / 2));
        seeds.add("hud_config", vfx::hud_config_file(claimed, options));
    }
}

// The gamepad device menu: no action icons, 300 of them with empty names,
// every fade and blink time 0 and a cursor icon of no size; cut short too.
void gpad_menu_seeds(seed_folder& seeds, const vfx::hud_config& demo)
{
    vfx::hud_config none = demo;
    none.gpad_menu.action_icons.clear();
    vfx::hud_config many = demo;
    vfx::hud_gpad_menu& m = many.gpad_menu;
    m.action_icons.assign(300, vfx::hud_gpad_action_icon{});
    m.action_icons[1].action = "medkit";
    m.fade_in_time = m.fade_out_time = m.action_show_fade = m.warning_blink_time = m.disable_blink_time = 0;
    m.action_show_time = 0;
    m.gas_table.size = {0, 0};
    many.cursor_icon.wnd_rect = {0, 0, 0, 0};
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        seeds.add("hud_config", vfx::hud_config_file(none, options));
        const bytes file = vfx::hud_config_file(many, options);
        seeds.add("hud_config", file);
        seeds.add("hud_config", bytes(file.begin(), file.begin() + file.size() * 3 / 4));
    }
}

// A weapon background of every tile flag (0 to 5) in falling draw order,
// and an item of no size that tiles.
vfx::hud_config tiled_background_config()
{
    vfx::hud_config config = vfx::demo_hud_config();
    for (u8 flag = 0; flag <= 5; ++flag) {
        vfx::hud_background_item item;
        item.item.texture = "ui\\ui_inventory_2";
        item.item.wnd_rect = {10 * flag, 20, 64, 32};
        item.tile_flag = flag;
        item.draw_order = u8(5 - flag);
        config.weapon_background.push_back(item);
    }
    vfx::hud_background_item flat = config.weapon_background[2];
    flat.item.wnd_rect = {0, 0, 0, 0};
    config.weapon_background.push_back(flat);
    return config;
}

// The use prompt: icons without action names, a NaN alpha and hint box,
// and counts of icons and ranger names the data cannot hold.
void use_prompt_seeds(seed_folder& seeds, const vfx::hud_config& demo)
{
    vfx::hud_config odd = demo;
    vfx::hud_use_icon nameless;
    nameless.icon.texture = "demo\\sun";
    nameless.icon.wnd_rect = {0, 0, 32, 32};
    odd.use_icons.icons.push_back(nameless);
    odd.use_icons.ranger_icons.push_back("");
    odd.use_icons.alpha = std::numeric_limits<float>::quiet_NaN();
    odd.use_icons.wpn_size = {std::numeric_limits<float>::quiet_NaN(), -1};
    seeds.add("hud_config", vfx::hud_config_file(odd, 0));
    odd.use_icons.claimed_icons = 300;
    seeds.add("hud_config", vfx::hud_config_file(odd, archive_def::debug_info));
    odd.use_icons.claimed_icons = 0;
    odd.use_icons.claimed_ranger_icons = 65535;
    seeds.add("hud_config", vfx::hud_config_file(odd, archive_def::inline_sections));
}

// The dialog: 300 profiles, names and captions empty, a NaN exchange hint,
// and a profile count the data cannot hold.
void dialog_seeds(seed_folder& seeds, const vfx::hud_config& demo)
{
    vfx::hud_config many = demo;
    vfx::hud_dialog_profile blank;
    blank.exchange_hint = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    blank.labels.resize(2);
    blank.icons.resize(1);
    many.dialog.profiles.assign(300, blank);
    many.dialog.alpha_rise_factor = std::numeric_limits<float>::quiet_NaN();
    seeds.add("hud_config", vfx::hud_config_file(many, 0));
    many.dialog.profiles.resize(2);
    many.dialog.claimed_profiles = 60000;
    seeds.add("hud_config", vfx::hud_config_file(many, archive_def::debug_info));
}

// Screen items at their edges in the HUD's configuration: texture
// rectangles negative and at the ends of 32 bits, a NaN rotation and a
// huge rotation speed, a fit mode of 9 and an alignment of 7 (past their
// bits), an empty texture, a colour animation that is not there.
void hud_item_record_seeds(seed_folder& seeds, const vfx::hud_config& demo)
{
    vfx::hud_config edges = demo;
    edges.nightvision.tex_rect = {-64, -32, -16, -8};
    edges.nightvision.wnd_rect = {std::numeric_limits<s32>::max(), std::numeric_limits<s32>::min(),
                                  std::numeric_limits<s32>::max(), -1};
    edges.nightvision.rotate = std::nanf("");
    edges.nightvision.rotate_speed = 1e30f;
    edges.nightvision_lowbat.scale = 9;
    edges.nightvision_lowbat.h_alignment = 7;
    edges.nightvision_lowbat.v_alignment = 7;
    edges.nightvision_lowbat.texture.clear();
    edges.lowbat_color_anim = "no_such_animation";
    edges.cursor_icon.tex_rect = {std::numeric_limits<s32>::max(), 0, std::numeric_limits<s32>::max(), 1};
    edges.cursor_icon.texture = "ui\\cursor," + std::string(2000, 'x');
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)})
        seeds.add("hud_config", vfx::hud_config_file(edges, options));
}

// One control of every kind the factory makes and of a few it does not,
// each after the byte that picks its type: whole, cut short, and with the
// fields tagged.
void menu_control_seeds(seed_folder& seeds)
{
    const vfx::menu_page_record demo = vfx::demo_menu_page();
    std::vector<vfx::menu_control_record> kinds = demo.controls;
    for (u32 type : {vfx::menu_group_type, vfx::menu_local_label_type, vfx::menu_faded_label_type, 1u, 2u, 3u,
                     vfx::menu_icon_type, vfx::menu_hint_type, 13u, vfx::menu_quad_frame_type, 17u, 44u, 200u}) {
        vfx::menu_control_record control;
        control.type = type;
        control.name = "control";
        control.caption = "menu_title";
        control.group_name = "group";
        kinds.push_back(control);
    }
    for (const vfx::menu_control_record& control : kinds)
        for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
            bytes seed{u8(control.type)};
            const bytes record =
                vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_menu_control(out, control); });
            seed.insert(seed.end(), record.begin(), record.end());
            seeds.add("controls", seed);
            seeds.add("controls", bytes(seed.begin(), seed.begin() + seed.size() / 2));
        }
}

// The HUD's configuration in both section modes, tagged and plain, with a
// section left out and cut; its saved record.
// Menu pages: the demo page in every archive form, pages of the numbers
// that name only a base (17, 18), a control naming itself as its group, a
// list past its 65,535 controls, and the demo page cut short.
void menu_page_seeds(seed_folder& seeds)
{
    const vfx::menu_page_record demo = vfx::demo_menu_page();
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections),
                       u8(archive_def::debug_info | archive_def::inline_sections)})
        seeds.add("menu_pages", vfx::menu_page_file(demo, options));
    vfx::menu_page_record bases = demo;
    for (u32 type : {17u, 18u}) {
        vfx::menu_control_record base;
        base.type = type;
        base.name = "base_" + std::to_string(type);
        bases.controls.push_back(base);
    }
    seeds.add("menu_pages", vfx::menu_page_file(bases, 0));
    vfx::menu_page_record self = demo;
    self.controls[0].name = "self";
    self.controls[0].group_name = "self";
    seeds.add("menu_pages", vfx::menu_page_file(self, archive_def::debug_info));
    vfx::menu_page_record crowded;
    crowded.controls.assign(70000, demo.controls[1]);
    seeds.add("menu_pages", vfx::menu_page_file(crowded, 0));
    const bytes whole = vfx::menu_page_file(demo, 0);
    seeds.add("menu_pages", bytes(whole.begin(), whole.begin() + whole.size() * 2 / 3));
}

// Menus files whose pages open and take keys: the demo's pages in every
// archive form, a page of an unknown "menu_type", one of 65,535 controls,
// controls naming a button as their group, fades of NaN and -1 s, groups turned by the
// extreme s32 angles or sliding at 1e30 and NaN, and the demo's file cut.
void menu_page_open_seeds(seed_folder& seeds)
{
    const vfx::menus_record demo = vfx::demo_menus();
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)})
        seeds.add("menu_page", vfx::menus_file(demo, options));
    const auto named_pause = std::find_if(demo.pages.begin(), demo.pages.end(),
                                          [](const vfx::menu_page_record& page) { return page.name == "demo_pause"; });
    if (named_pause == demo.pages.end() || named_pause->controls.size() < 4) {
        std::fprintf(stderr, "fuzz_seeds: the demo's menus have no pause page of four controls\n");
        return;
    }
    const vfx::menu_page_record pause = *named_pause;
    const auto one_page = [&seeds](const vfx::menu_page_record& page) {
        vfx::menus_record menus;
        menus.pages = {page};
        seeds.add("menu_page", vfx::menus_file(menus, 0));
    };
    vfx::menu_page_record unknown = pause;
    unknown.menu_type = 200;
    one_page(unknown);
    vfx::menu_page_record crowded = pause;
    crowded.controls.assign(65535, pause.controls[2]);
    one_page(crowded);
    vfx::menu_page_record self = pause;
    // A group does not name one: a button names itself, another a button.
    self.controls[2].group_name = "btn_resume";
    self.controls[3].group_name = "btn_resume";
    one_page(self);
    for (float fade : {std::numeric_limits<float>::quiet_NaN(), -1.0f}) {
        vfx::menu_page_record faded = pause;
        faded.fade_in_time = fade;
        one_page(faded);
    }
    for (s32 rotation : {std::numeric_limits<s32>::max(), std::numeric_limits<s32>::min()}) {
        vfx::menu_page_record turned = pause;
        turned.controls[1].rotation = rotation;
        turned.controls[1].mover_speed = 1e30f;
        turned.controls[1].mover_start = -1e30f;
        one_page(turned);
    }
    vfx::menu_page_record not_a_speed = pause;
    not_a_speed.controls[1].mover_speed = std::numeric_limits<float>::quiet_NaN();
    one_page(not_a_speed);
    const bytes whole = vfx::menus_file(demo, 0);
    seeds.add("menu_page", bytes(whole.begin(), whole.begin() + whole.size() * 3 / 5));
}

// The menu manager's files, each after a first byte that picks it (even:
// the description, odd: the pages): the demo files in every archive form,
// each cut at every section, a page without controls, a control list of
// 70,000, and colour components above 255.
void menu_file_seeds(seed_folder& seeds)
{
    const auto add = [&seeds](u8 which, const bytes& file) {
        bytes seed{which};
        seed.insert(seed.end(), file.begin(), file.end());
        seeds.add("menu_files", seed);
    };
    vfx::main_menu_record description = vfx::demo_main_menu();
    const vfx::menus_record pages = vfx::demo_menus();
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        const bytes whole_description = vfx::main_menu_file(description, options);
        const bytes whole_pages = vfx::menus_file(pages, options);
        add(0, whole_description);
        add(1, whole_pages);
        for (u32 part = 1; part < 8; ++part) {
            add(0, bytes(whole_description.begin(), whole_description.begin() + whole_description.size() * part / 8));
            add(1, bytes(whole_pages.begin(), whole_pages.begin() + whole_pages.size() * part / 8));
        }
    }
    vfx::menus_record bare;
    bare.pages = {vfx::menu_page_record{}};
    bare.pages[0].controls.clear();
    add(1, vfx::menus_file(bare, 0));
    vfx::menus_record crowded = bare;
    crowded.pages[0].controls.assign(70000, vfx::menu_control_record{});
    add(1, vfx::menus_file(crowded, 0));
    vfx::menus_record claims = pages;
    claims.page_count = 70000;
    add(1, vfx::menus_file(claims, archive_def::inline_sections));
    description.color_schemes[0].button_enabled = {300, 256, 1000, 511};
    add(0, vfx::main_menu_file(description, 0));
}

// Texts with markup in the demo string table's stored form: tags of every
// kind, unclosed tags, a text past the parser's buffer, a time marker of 20
// digits, and two-byte characters standing for Japanese text.
void text_markup_seeds(seed_folder& seeds)
{
    std::vector<wchar_t> map = vfx::lng_character_map(vfx::demo_string_entries());
    map.push_back(0);
    const auto stored = [&map](const std::string& text) {
        bytes out;
        for (char c : text)
            for (u32 i = 1; i < map.size(); ++i)
                if (map[i] == wchar_t(u8(c))) {
                    out.push_back(u8(i));
                    break;
                }
        return out;
    };
    for (const char* text : {"Press <use> at the crates.", "word<xpad_a>word <#xpad_b><BR><menu_ok>",
                             "<timer> <load_progress> <download_progress> <money>", "a <b <c", "<time=2500>",
                             "<time=99999999999999999999>", "<menu_back><MENU_BUY><stick_left_hold>"})
        seeds.add("text_markup", stored(text));
    seeds.add("text_markup", stored(std::string(5000, 'x')));
    seeds.add("text_markup", stored("<" + std::string(5000, 'a') + ">"));
    seeds.add("text_markup", bytes{0xE0, 0x01, 0xE1, 0x02, 0xE2, 0x03, 0x3C, 0xE3});
}

void hud_config_seeds(seed_folder& seeds)
{
    const vfx::hud_config demo = vfx::demo_hud_config();
    vfx::hud_config without = demo;
    without.left_out = "ui.ui_nightvision";
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections),
                       u8(archive_def::inline_sections | archive_def::debug_info)}) {
        const bytes file = vfx::hud_config_file(demo, options);
        seeds.add("hud_config", file);
        seeds.add("hud_config", bytes(file.begin(), file.begin() + file.size() / 2));
        seeds.add("hud_config", vfx::hud_config_file(without, options));
    }
    // A news zone of no width (its fades divide by it) and a font that is
    // not there.
    vfx::hud_config flat_news = demo;
    flat_news.game_news.active_zone = {0.5f, 0.5f, 0, 0};
    flat_news.game_news.font_name = "missing_font";
    seeds.add("hud_config", vfx::hud_config_file(flat_news, 0));
    hit_feedback_seeds(seeds, demo);
    weapon_widget_seeds(seeds, demo);
    trade_screen_seeds(seeds, demo);
    trade_bar_seeds(seeds);
    quick_throw_seeds(seeds, demo);
    seeds.add("hud_config", vfx::hud_config_file(tiled_background_config(), 0));
    hud_item_record_seeds(seeds, demo);
    gpad_menu_seeds(seeds, demo);
    use_prompt_seeds(seeds, demo);
    dialog_seeds(seeds, demo);
    vfx::hud_saved saved;
    saved.flags0 = 0x3F;
    saved.hud_disabled = 2;
    saved.ui_mode = 2;
    saved.timer_hit_sound = 300;
    seeds.add("hud_config", vfx::hud_saved_record(saved, 0));
    seeds.add("hud_config", vfx::hud_saved_record(saved, archive_def::debug_info));
}

// Records of every packet type from 1 to 13 into a host and a client,
// whole and cut, too long, naming slot 31 or property id 0xFFFF.
void network_seeds(seed_folder& seeds)
{
    namespace net = vfx::net;
    using net::role;
    net_packets::client_cfg_prop map;
    (void)net_packets::cfg_set(map, 7, 5);
    (void)net_packets::cfg_set(map, 3, 1);
    const std::vector<std::pair<role, net::bytes>> packets = {
        {role::client_receive, net::slot_packet(1, 0xFFFF, 1 | (2 << 5) | (1 << 9))},
        {role::client_receive, net::map_packet("demo")},
        {role::client_receive, net::peer_address_packet(2, 0x0100007F, 4000)},
        {role::client_receive, net::peer_gone_packet(2)},
        {role::client_receive, net::prop_set_packet(2, map)},
        {role::client_receive, net::prop_set_packet(2, {})},
        {role::client_receive, net::player_prop_packet(1, 3, 42)},
        {role::client_receive, net::team_prop_packet(1, 3, 7)},
        {role::client_receive, net::team_packet(2)},
        {role::client_receive, net::name_packet("other", 2)},
        {role::host_receive, net::name_packet("demo_client", 1)},
        {role::host_receive, net::client_props_packet(map)},
        {role::host_receive, net::ready_packet(1, true)},
        {role::host_receive, net::team_choice_packet(1, 1)},
        {role::host_receive, net::events_packet({net::sample_event(net_events::use, 1),
                                                 net::sample_event(net_events::chat, 1, 5)})},
        {role::client_receive, net::events_packet({net::sample_event(net_events::destroy, 1, 3),
                                                   net::sample_event(net_events::hit, 1)})},
    };
    net::bytes whole;
    net::add_record(whole, role::host_connect, 1, {});
    net::add_record(whole, role::host_connect, 2, {});
    for (const auto& [who, packet] : packets)
        net::add_record(whole, who, who == role::host_receive ? 1 : 0, packet);
    net::add_record(whole, role::host_disconnect, 1, {});
    net::add_record(whole, role::host_connect, 3, {});
    seeds.add("packet_dispatch", whole);
    for (const auto& [who, packet] : packets) {
        net::bytes cut;
        net::add_record(cut, role::host_connect, 1, {});
        net::bytes shorter(packet.begin(), packet.end() - 1);
        net::add_record(cut, who, who == role::host_receive ? 1 : 0, shorter);
        net::bytes longer = packet;
        longer.push_back(0);
        net::add_record(cut, who, who == role::host_receive ? 1 : 0, longer);
        seeds.add("packet_dispatch", cut);
    }
    net::bytes edges;
    net::add_record(edges, role::host_connect, 1, {});
    net::add_record(edges, role::client_receive, 0, net::slot_packet(31, 0xFFFF, 1));
    net::add_record(edges, role::client_receive, 0, net::player_prop_packet(1, 0xFFFF, 1));
    net::add_record(edges, role::host_receive, 1, net::ready_packet(31, false));
    net::add_record(edges, role::host_receive, 1, net::team_choice_packet(31, 1));
    net::add_record(edges, role::host_receive, 5, net::name_packet("nobody", 5));
    seeds.add("packet_dispatch", edges);

    net::bytes props = net::client_props_packet(map);
    seeds.add("client_props", net::bytes(props.begin() + 1, props.end()));
    seeds.add("client_props", net::bytes{0, 0, 0, 0});
    seeds.add("client_props", net::bytes{0, 0, 0, 0x80, 7, 0, 0, 0, 5, 0, 0, 0});
}

// Records {role, sender, u16 length, payload} of type-1 payloads into a
// host (role 0, from slot 1) and a client (role 1), with the clock run on
// (role 2): every type whole; the variable types cut in their head and
// in their body; counts 0, 127 and 255; chat lengths 1 and 255; types
// 16 to 31; an age of 255.
void network_event_seeds(seed_folder& seeds)
{
    namespace net = vfx::net;
    const auto record = [](net::bytes& out, u8 role, const net::bytes& payload) {
        out.push_back(role);
        out.push_back(1);
        out.push_back(u8(payload.size()));
        out.push_back(u8(payload.size() >> 8));
        out.insert(out.end(), payload.begin(), payload.end());
    };
    net::bytes every_type;
    for (u8 type = 0; type < net_events::type_count; ++type) {
        record(every_type, 0, net::sample_event(type, 1));
        record(every_type, 1, net::sample_event(type, 1));
    }
    record(every_type, 2, {});
    seeds.add("events", every_type);
    for (u8 type : {u8(net_events::clone), u8(net_events::spawn_clone), u8(net_events::ui_clone),
                    u8(net_events::destroy), u8(net_events::chat)}) {
        const net::bytes whole = net::sample_event(type, 1, 3);
        net::bytes cuts;
        record(cuts, 0, net::bytes(whole.begin(), whole.begin() + net_events::head_size(type) - 1));
        record(cuts, 1, net::bytes(whole.begin(), whole.end() - 1));
        record(cuts, 2, {});
        seeds.add("events", cuts);
    }
    net::bytes counts;
    for (u32 count : {0u, 127u, 255u})
        for (u8 type : {u8(net_events::clone), u8(net_events::destroy), u8(net_events::chat)}) {
            net::bytes event = net::sample_event(type, 1, count);
            if (type == net_events::destroy && count)
                event[4] = u8(count);
            record(counts, 0, event);
            record(counts, 1, event);
        }
    record(counts, 1, net::sample_event(net_events::chat, 1, 1));
    net::bytes full_chat = net::sample_event(net_events::chat, 1, 254);
    record(counts, 1, full_chat);
    full_chat[3] = 255;
    full_chat.back() = 'z';
    record(counts, 1, full_chat);
    record(counts, 2, {});
    seeds.add("events", counts);
    net::bytes odd;
    net::bytes unknown;
    for (u8 type = 16; type < 32; ++type)
        unknown.insert(unknown.end(), {u8(type | (1 << 5)), 255});
    unknown.insert(unknown.end(), {u8(net_events::use | (1 << 5)), 255, 100, 0, 101, 0, 1});
    record(odd, 0, unknown);
    record(odd, 1, unknown);
    net::bytes old = net::sample_event(net_events::hit, 1);
    old[1] = 255;
    record(odd, 1, old);
    record(odd, 2, {});
    seeds.add("events", odd);
}

// The snapshot target's records: a host (role 0, from slot 1 or 2) and a
// client (role 1): whole snapshots with and without player records and
// the host's clock, lengths past the end and of 255, slot 31 and a slot
// the table grows to, a stale session, origins that are no number, and
// heads and records cut short.
void network_snapshot_seeds(seed_folder& seeds)
{
    namespace net = vfx::net;
    const auto record = [](net::bytes& out, u8 role, u8 sender, const net::bytes& payload) {
        out.insert(out.end(), {role, sender, u8(payload.size()), u8(payload.size() >> 8)});
        out.insert(out.end(), payload.begin(), payload.end());
    };
    const _vec3<float> origin{1, 2, 3};
    const auto body = [&](u16 id) {
        return net::entity_record{id, u8(id % 3), net::position_export({float(id), 0, 0}, origin)};
    };
    net::snapshot client_view{origin, 31, 1, {}, 0, {body(101)}};
    net::snapshot host_view{origin, 0, 1, net::player_record({0, 0, 0}, origin, 100, 5u << 16), 4321,
                            {body(100), body(103), body(104)}};
    net::snapshot other_record = host_view;
    other_record.slot = 30;
    net::bytes whole;
    record(whole, 0, 1, net::snapshot_payload(client_view));
    record(whole, 1, 0, net::snapshot_payload(host_view));
    record(whole, 1, 0, net::snapshot_payload(other_record));
    seeds.add("snapshot", whole);

    net::bytes broken;
    net::snapshot past = host_view;
    past.entities.back().length = 255;
    record(broken, 1, 0, net::snapshot_payload(past));
    net::snapshot longest = client_view;
    longest.entities = {{105, 0, net::bytes(255, 7)}};
    record(broken, 1, 0, net::snapshot_payload(longest));
    net::snapshot stale = client_view;
    stale.session = 5;
    record(broken, 0, 2, net::snapshot_payload(stale));
    net::snapshot no_number = host_view;
    no_number.origin = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    record(broken, 1, 0, net::snapshot_payload(no_number));
    const net::bytes full = net::snapshot_payload(host_view);
    record(broken, 1, 0, net::bytes(full.begin(), full.begin() + 12));
    record(broken, 1, 0, net::bytes(full.begin(), full.begin() + 20));
    record(broken, 1, 0, net::bytes(full.begin(), full.end() - 3));
    seeds.add("snapshot", broken);
}

// The quick-save target's records {u16 length, payload}: a whole save,
// then chunk sizes 0 and 2^32-1, 33 players, 4 teams, and the whole save
// cut inside each of its records.
void network_qsave_seeds(seed_folder& seeds)
{
    namespace net = vfx::net;
    const auto record = [](net::bytes& out, const net::bytes& payload) {
        out.insert(out.end(), {u8(payload.size()), u8(payload.size() >> 8)});
        out.insert(out.end(), payload.begin(), payload.end());
    };
    net::qsave good;
    good.session = 2;
    good.host_time = 5000;
    good.game = {1, 2, 3, 4};
    good.players = {{{1, 2, 3}, "host", 100, 5u << 16, {1, 2}}, {{0, 0, 0}, "joiner", 0xFFFF, 3u << 16, {}}};
    good.teams = {{"", {}}, {"red", {4}}, {"green", {}}};
    const net::bytes whole = net::qsave_payload(good);
    net::bytes first;
    record(first, whole);
    seeds.add("qsave", first);
    net::bytes broken;
    for (s64 chunk : {s64(0), s64(0xFFFFFFFF)}) {
        net::qsave q = good;
        q.chunk_size = chunk;
        record(broken, net::qsave_payload(q));
    }
    net::qsave many = good;
    many.player_count = 33;
    record(broken, net::qsave_payload(many));
    net::qsave teams = good;
    teams.teams.push_back({"blue", {}});
    record(broken, net::qsave_payload(teams));
    seeds.add("qsave", broken);
    net::bytes cuts;
    for (u32 cut : {5u, 12u, 17u, 20u, 40u, 60u, u32(whole.size()) - 3})
        if (cut < whole.size())
            record(cuts, net::bytes(whole.begin(), whole.begin() + cut));
    record(cuts, whole);
    seeds.add("qsave", cuts);
}

void text_seeds(seed_folder& seeds)
{
    seeds.add_text("console_line", "name; name demo_client; name");
    seeds.add_text("console_line", "net_friendly_fire 7; net_friendly_fire -1; net_friendly_fire");
    seeds.add_text("console_line", "xbox_net_data (zz=1; xbox_net_data (7=5,zz); xbox_net_data");
    seeds.add_text("config_file", "vibration 0\n(3,1a,ff)\n(5=64,7=1)\n");
    seeds.add_text("config_file", "environment night\\demo_night,nan\nenvironment demo_evening,-5\n"
                                  "environment demo_evening,1e12,1\nenvironment a,b,c,d\n");
    seeds.add_text("console_line", "fz_int 70; fz_bool on; fz_float 0.25");
    seeds.add_text("console_line", "fz_run fz_token; fz_defer fz_named 2");
    seeds.add_text("console_line", "r_res_hor 1920; r_enable_res_change; r_res_vert 99999; r_enum_ssaa 255");
    seeds.add_text("console_line", "dialog_mode 1; dialog_mode 1; dialog_mode 0; dialog_mode 10; dialog_mode");
    seeds.add_text("console_line", "r_view_distance 0.9995; r_bloom_kernel_scale 5; r_sun off; r_shaders_reload 1");
    seeds.add_text("console_line", "ph_advanced_physX 2; ph_step_fps 600; ph_step_maxsubdiv 0; ph_max_step_per_frame x");
    seeds.add_text("console_line", "sens 0.05; sens_border 9; mouse_curve_num 7; mouse_curve_coef -1; inv_y_controller 2");
    seeds.add_text("console_line", "d_popup_delay -1; d_popup_delay_short_act 99999999999; joy_zone_peak 0; sick_mouse nan");
    seeds.add_text("console_line", "bind forward kW; bind wpn_aim mouse1; bind gasmask k; bind nothing kZ; unbindall");
    seeds.add_text("console_line", "g_game_difficulty -3; g_game_difficulty 99999999999; g_game_difficulty x; "
                                   "g_survival_mode 1; g_survival_mode");
    seeds.add_text("console_line", "speed_mul nan; g_player_speed_scale -1e39; auto_aim_time 0; auto_aim_speed inf; "
                                   "auto_aim_border");
    seeds.add_text("console_line", "g_player_control 2; g_player_trace -5; g_player_trace 99999999; g_player_control");
    seeds.add_text("console_line", "joy_sens_frict 2; joy_sens_adhersion -1; aim_assist 0; joy_sens_aiming_x 0");
    seeds.add_text("console_line", "auto_aim_time 99999; auto_aim_speed -3; auto_aim_border 1.5; joy_sens_x inf");
    seeds.add_text("console_line", "s_master_volume 1.002; s_music_volume nan; volume -0; s_effects_volume 1.0005");
    seeds.add_text("console_line", "lang_sound " + std::string(300, 'q') + "; lang_sound; s_dialogs_volume");
    seeds.add_text("console_line", "s_hdr_lsize 0; s_hdr_lmin_top 1000; s_hdr_release_speed -1; s_master_headroom 2; "
                                   "s_hdr_graph 1; s_dbg_portals 7; s_dbg_peak_meter x; s_hdr_cutoff inf");
    seeds.add_text("bench_switches", " -benchmark -bench_runs 3 -close_on_finish");
    seeds.add_text("bench_switches", " -map 000");
    seeds.add_text("bench_switches", " -benchmark 000 -bench_runs 1 -output_file results.txt");
    seeds.add_text("bench_switches", " -benchmark 000 \"-output_file \"results.txt\"");
    seeds.add_text("bench_switches", " -benchmark 000 -output_file");
    seeds.add_text("bench_switches", " -output_file " + std::string(300, 'r'));
    const std::string program = "/opt/vediroz";
    seeds.add_text("params", program + '\0' + "-map" + '\0' + "000" + '\0');
    seeds.add_text("params", program + '\0' + "-benchmark" + '\0' + "-bench_runs" + '\0' + "4" + '\0');
    seeds.add_text("params", program + '\0' + "-force_physx" + '\0' + "1" + '\0');
    seeds.add_text("params", program + '\0' + "\"-force_physx" + '\0' + "2" + '\0' + "-force_physx" + '\0');
    // sz_text: separator, item index, buffer size, then a text and a pattern.
    seeds.add_text("sz_text", std::string(",\x01\x20", 3) + "alpha,beta,gamma" + '\0' + "*beta*");
    seeds.add_text("sz_text", std::string("/\x02\x10", 3) + "content/maps/000" + '\0' + "content/*");
}

// The platform service's own files, written by the service into a
// throw-away user data folder and read back without their checksum.
// Materials for the uber-shader rules: a rules byte (bit 0: particle), an
// output size byte, then shader, texture string and specialisation apart by
// NUL bytes.
void uber_shader_seeds(seed_folder& seeds)
{
    const auto material = [&seeds](u8 rules, u8 size, const std::string& shader, const std::string& textures,
                                   const std::string& specialisation) {
        std::string text(1, char(rules));
        text += char(size);
        text += shader + '\0' + textures;
        if (!specialisation.empty())
            text += '\0' + specialisation;
        seeds.add_text("uber_shader", text);
    };
    material(0, 255, "geometry\\skin", "Wall", "");
    material(0, 255, "deffer_model/env_from_bump=1/tree_anime=1", "bumped,lmap_01", "");
    material(0, 255, "deffer_model%s/use_selflight=1", "smoke*2", "level");
    material(0, 255, "deffer_terrain", "ground,lmap_7", "");
    material(0, 40, "deffer_wmark", "t_base=plain/t_bump=plain", "");
    material(1, 255, "pfx/use_aux0_tex=1/use_aux1_tex=1", "spark", "");
    material(1, 255, "pfx/pfx_smoke=1/mode_distort=2", "plain", "");
    material(1, 255, "deffer_particle", "bumped", "");
}

// Shader caches from the cache writer: the engine's, one cut short and one
// whose effect has too many techniques; and the blobs of the engine's effects.
void shader_seeds(seed_folder& seeds)
{
    const bytes cache = vfx::shader_cache_file(vfx::engine_shader_cache(0));
    seeds.add("shader_cache", cache);
    seeds.add("shader_cache", vfx::truncated(cache, cache.size() / 2));
    vfx::shader_cache_def crowded = vfx::engine_shader_cache(3);
    crowded.effects[0].techniques.resize(19);
    seeds.add("shader_cache", vfx::shader_cache_file(crowded));

    urender::cache_file file;
    if (!urender::parse_shader_cache(cache.data(), u32(cache.size()), "seed", file)) {
        std::fprintf(stderr, "fuzz_seeds: the engine's shader cache does not parse\n");
        return;
    }
    for (const urender::cache_effect& effect : file.effects)
        if (const auto blob = urender::write_effect_blob(file, effect))
            seeds.add("effect_blob", bytes(blob->data(), blob->data() + blob->size()));
}

// Small videos of every chroma layout, one with a foreign stream first and
// one cut among its frames.
void video_seeds(seed_folder& seeds)
{
    vfx::video_spec spec;
    spec.width = 32;
    spec.height = 32;
    spec.frames = 2;
    spec.colours = {{81, 90, 240}, {41, 240, 110}};
    for (vfx::chroma_layout layout :
         {vfx::chroma_layout::yuv420, vfx::chroma_layout::yuv422, vfx::chroma_layout::yuv444}) {
        spec.layout = layout;
        seeds.add("ogv_file", vfx::ogv_file(spec));
    }
    spec.foreign_stream_first = true;
    const bytes two_streams = vfx::ogv_file(spec);
    seeds.add("ogv_file", two_streams);
    seeds.add("ogv_file", vfx::truncated(two_streams, two_streams.size() - 20));
}

void platform_seeds(seed_folder& seeds)
{
    namespace svc = platform_service;
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vediroz_fuzz_seeds_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, error);
    if (!core.set_user_data_folder((folder.string() + "/").c_str()) || !svc::init()) {
        std::fprintf(stderr, "fuzz_seeds: the platform service did not start\n");
        return;
    }
    svc::request_current_stats();
    svc::set_achievement("ACH_FIRST_LEVEL");
    svc::set_achievement("ACH_ALL_WEAPONS");
    svc::store_stats();

    struct boards {
        svc::leaderboard_handle board = 0;
        void found(const svc::find_result& result, bool) { board = result.board; }
        void uploaded(const svc::upload_result&, bool) {}
    } answers;
    svc::find_or_create_leaderboard("SEED_BOARD", svc::find_callback::bind<&boards::found>(&answers));
    svc::run_callbacks();
    svc::upload_score_keep_best(answers.board, 1200, 3, svc::upload_callback::bind<&boards::uploaded>(&answers));
    svc::run_callbacks();
    svc::shutdown();

    const std::pair<const char*, const char*> files[] = {
        {"platform_stats", "platform_service/stats.bin"},
        {"platform_leaderboard", "platform_service/SEED_BOARD.lb"},
    };
    for (const auto& [target, name] : files) {
        u8* data = nullptr;
        u32 size = 0;
        if (!vfs::read_direct(name, true, data, size)) {
            std::fprintf(stderr, "fuzz_seeds: the platform service wrote no '%s'\n", name);
            continue;
        }
        seeds.add(target, bytes(data, data + size));
        memory().main_realloc(data, 0, 0, "fuzz_seeds");
    }
    std::filesystem::remove_all(folder, error);
}

// Lists of plain, parented and attached objects of the engine's entity
// class; the states of objects with and without a skeleton control.

// Patrol points as level data brings them: a point linked to itself, one
// whose longest wait is below its shortest, one with a movement name not
// in the table, and a chain of 5,000 points each linked to the next.
std::vector<vfx::entity_fields> patrol_points()
{
    std::vector<vfx::entity_fields> points = {
        vfx::patrol_point_entity(340, "self", {0, 0, 0}, {.links = {{340, 0.0f}, {341, 1.0f}}}),
        vfx::patrol_point_entity(341, "short", {2, 0, 0},
                                 {.links = {{342, 0.0f}}, .min_wait_ms = 5000, .max_wait_ms = 10}),
        vfx::patrol_point_entity(342, "odd", {2, 0, 2},
                                 {.links = {{0x9999, 1.0f}}, .state = {.movement_type = "crawl", .target = 0x9999}}),
    };
    constexpr u16 chain_first = 1000, chain_count = 5000;
    for (u16 i = 0; i < chain_count; ++i) {
        const float at[3] = {float(i % 100), 0, float(i / 100)};
        vfx::patrol_point_record point;
        if (i + 1 < chain_count)
            point.links = {{u16(chain_first + i + 1), 0.0f}};
        points.push_back(vfx::patrol_point_entity(u16(chain_first + i), "chain", at, point));
    }
    return points;
}

void entity_seeds(seed_folder& seeds)
{
    const auto record = [](u16 id, u16 parent, const char* name) {
        vfx::entity_fields fields;
        fields.spawn = {.class_id = CLSID_ENTITY, .id = id, .parent_id = parent};
        fields.object = {.name = name, .visual = "crate", .dao_val = 50};
        return fields;
    };
    vfx::entity_fields attached = record(302, 300, "lamp");
    attached.spawn.point = "root";
    seeds.add("entity_list", vfx::entity_list({record(5, 0xFFFF, "player"), record(300, 0xFFFF, "crate"),
                                               record(301, 300, "barrel"), attached}));
    vfx::entity_fields old = record(300, 0xFFFF, "old");
    old.spawn.strings = true;
    old.spawn.class_name = "O_ENTITY";
    seeds.add("entity_list", vfx::entity_list({old}, 24));
    // The simple NPC's placement: a gameplay entity's record of its own class.
    seeds.add("entity_list", vfx::entity_list({vfx::simple_npc_entity(331, "extra", "demo_body", {1, 0, 2}, {})}));
    vfx::entity_fields effect = record(303, 0xFFFF, "torch");
    effect.spawn.class_id = class_id_of("EFFECT");
    effect.is_effect = true;
    effect.effect = {.startup_animation = "burn", .sound = "fire", .particles = "flame", .particle_flags = 1,
                     .min_importance = 2, .max_importance = 5, .labels = {"light", "fire"}};
    seeds.add("entity_list", vfx::entity_list({effect}));
    seeds.add("entity_list", vfx::entity_list({vfx::mleaf_effect_entity(
                                 304, "sparks", {1, 2, 3}, {.particles = "spark", .particle_flags = 3})}));
    // The wrist timers as objects of the level, attached to the player: the
    // digital one with an effect's record, the analog one with an animated
    // entity's.
    vfx::entity_fields timer = record(306, 5, "players_timer");
    timer.spawn.class_id = class_id_of("PLAYER_TIMER");
    timer.is_effect = true;
    vfx::entity_fields timer_Oska =
        vfx::gameplay_entity(307, "players_timer_Oska", "crate", {0, 0, 0}, {.health = 1}, "PLAYER_TIMER_Oska");
    timer_Oska.spawn.parent_id = 5;
    seeds.add("entity_list", vfx::entity_list({record(5, 0xFFFF, "player"), timer, timer_Oska}));
    const std::vector<vfx::entity_fields> level_only = {
        vfx::ai_point_entity(310, "a", {0, 0, 0}, {{311, 1.0f}, {312, 3.0f}}),
        vfx::ai_point_entity(311, "b", {2, 0, 0}, {{310, 0.0f}, {0x9999, 2.0f}, {311, 1.0f}, {312, 1.0f}}),
        vfx::ai_point_entity(312, "c", {2, 0, 2}, {}),
        vfx::interest_entity(313, "poster", {1, 1, 1}, {.min_importance = 65535, .max_importance = 3, .distance = 40}),
        vfx::script_holder_entity(314, "logic", {0, 0, 0}),
        vfx::ragdoll_entity(316, "corpse", "body", {3, 0, 3}, {.health = 20, .physics_flags = 1}),
        vfx::anim_script_entity(317, "puppet", "puppet", {0, 0, 5},
                                {.names = {"lx", "ly", "rx", "ry", "lt", "rt", "up", "down", "left", "right", "x",
                                           "y", "a", "b"},
                                 .active = true}),
    };
    seeds.add("entity_list", vfx::entity_list(level_only));
    seeds.add("entity_list", vfx::entity_list(patrol_points()));
    // Up to version 6 a script holder carries its graph inline.
    seeds.add("entity_list", vfx::entity_list({vfx::script_holder_entity(315, "old_logic", {0, 0, 0})}, 6));
    // Static props in the flag layouts of every version, and a breakable.
    for (u16 version : {u16(15), u16(23), u16(24)})
        seeds.add("entity_list",
                  vfx::entity_list({vfx::static_prop_entity(305, "wall", "crate", {0, 0, 0},
                                                            {.flags = 0x07, .collision_group = 9})},
                                   version));
    seeds.add("entity_list", vfx::entity_list({vfx::static_prop_entity(
                                 306, "vase", "crate", {1, 0, 0},
                                 {.breakable = true, .health = 5, .die_model = "crate", .die_sound = "glass",
                                  .die_particles = "shards", .block_ai_los = true})}));
    // Proxies: members in order (one without id, one missing), a proxy
    // inside another that holds it back, one of its own members, and one
    // whose array claims more members than it holds.
    vfx::entity_fields liar = vfx::proxy_entity(322, "liar", {0, 0, 0}, {});
    liar.kind_data = [](u_archive& out) { out.w_array(0, "entities", "Item %04d", 60000); };
    seeds.add("entity_list", vfx::entity_list({vfx::proxy_entity(320, "group", {0, 0, 0}, {321, 0xFFFF, 0x9999, 320}),
                                               vfx::proxy_entity(321, "inner", {0, 0, 0}, {320}), liar}));
    // Zones of a type and untyped, in both shape layouts, with a proxy
    // that holds one.
    seeds.add("entity_list", vfx::entity_list({vfx::zone_entity(323, "pool", {0, 0, 0}, {}, 5),
                                               vfx::zone_entity(324, "room", {0, 0, 0}, {.layout = 1}, 0),
                                               vfx::proxy_entity(325, "zones", {0, 0, 0}, {323, 324})}));
    seeds.add("entity_list", vfx::entity_list({vfx::zone_entity(326, "old", {0, 0, 0}, {.layout = 1}, 255)}, 1));

    // Copies: a control byte (bit 0 lists, bit 1 a living parent), the
    // number of ids, then the storage.
    seeds.add("clone_storage", joined({{2, 3}, vfx::entity_records({record(10, 0xFFFF, "a"), attached,
                                                                    record(12, 10, "c")})}));
    seeds.add("clone_storage", joined({{3, 5}, vfx::entity_lists({{record(500, 0xFFFF, "root"), attached,
                                                                   record(501, 500, "child")},
                                                                  {},
                                                                  {record(600, 0xFFFF, "last")}})}));

    const bytes head = {0, 30, 0};
    seeds.add("object_active", joined({head, vfx::object_state_data({.id = 300, .object_flags = 0x44})}));
    seeds.add("object_active", joined({{1, 30, 0}, vfx::object_state_data({.has_control = true,
                                                                          .control_type = 0x1F,
                                                                          .game_mtl_override = 3})}));
    seeds.add("object_active", joined({{2, 30, 0}, vfx::object_state_data({.has_control = true,
                                                                          .control_type = 0x19,
                                                                          .mover_base = {{0, 0, 1}, {0, 1, 0},
                                                                                         {-1, 0, 0}, {4, 5, 6}},
                                                                          .mover_last = {1, 2, 3},
                                                                          .mover_velocity = {0, 0, 2},
                                                                          .mover_flags = 0x05})}));
    // A direct player with two saved motions, then its root mover.
    seeds.add("object_active", joined({{3, 30, 0}, vfx::object_state_data({.has_control = true,
                                                                          .control_type = 0x09,
                                                                          .player_motions = {"walk", "idle"}})}));
    // Direct players with inverse root keys, a motion the set lacks, more
    // blends than a player holds, and a time that is not a number.
    seeds.add("object_active", joined({{3, 30, 0}, vfx::object_state_data({.has_control = true,
                                                                          .control_type = 0x01,
                                                                          .player_motions = {"walk", "gone", "idle"},
                                                                          .player_flags = 0x23})}));
    seeds.add("object_active",
              joined({{3, 30, 0}, vfx::object_state_data({.has_control = true,
                                                         .control_type = 0x01,
                                                         .player_motions = std::vector<std::string>(17, "walk")})}));
    seeds.add("object_active", joined({{3, 30, 0}, vfx::object_state_data({.has_control = true,
                                                                          .control_type = 0x01,
                                                                          .player_motions = {"idle"},
                                                                          .player_time = std::nanf("")})}));
    // An effect's state with two script sounds, one of them remembered by a
    // pause, and one claiming more sounds than the data holds.
    const bytes sounds = vfx::archive_bytes(0, [](u_archive& out) {
        vfx::write_object_state(out, {.id = 303});
        vfx::write_effect_state(out, {.life_time = 4000,
                                      .sounds = {{.sound = "fire", .flags = 2, .time = 2.5f},
                                                 {.sound = "talk", .time = -0.3f}},
                                      .paused_index = 1,
                                      .start_again = true});
    });
    const bytes too_many = vfx::archive_bytes(0, [](u_archive& out) {
        vfx::write_object_state(out, {.id = 303});
        vfx::write_effect_state(out, {.sound_count = 65535});
    });
    // A graph runner's state before the effect's, which the fuzzed model's
    // direct player cannot read: the effect's fields read as defaults.
    const bytes runner_state = vfx::archive_bytes(0, [](u_archive& out) {
        vfx::write_object_state(out, {.id = 304, .has_control = true, .control_type = 0x02});
        out.w_u32(0, "_update_tracks_last_time", "u32", 7);
        vfx::write_effect_state(out, {.life_time = 4000, .sounds = {{.sound = "fire", .flags = 2, .time = 2.5f}}});
    });
    for (u8 index = 0; index < 24; ++index) {
        seeds.add("object_active", joined({{index, 30, 0}, sounds}));
        seeds.add("object_active", joined({{index, 30, 0}, too_many}));
        seeds.add("object_active", joined({{index, 30, 0}, runner_state}));
    }
}

// The class byte of fuzz/objects/object_active.cpp that picks `class_id`: its
// place among the registry's classes that make world objects (0 when none
// does).
u8 object_active_class(u32 class_id)
{
    static const bool registered = (object_factory_construct(), true);
    (void)registered;
    u32 index = 0;
    for (const object_factory::entry& row : obj_factory()) {
        u32 id = row.class_id, static_id = 0;
        iconstructable* made = factory_create(&id, &static_id);
        const bool world_object = made && made->dcast_uobject();
        factory_destroy(made);
        if (!world_object)
            continue;
        if (row.class_id == class_id)
            return u8(index);
        ++index;
    }
    return 0;
}

// The simple NPC as a saved object: its body's state, then its brain's
// and its three tasks' records, with the do-nothing task on and off, a
// task index past the list, none, and a record cut after the base brain's;
// the scripted task on a built-in script (scr_chase_enemy) and on one of
// the body's own; and the brain's look manager with each of the damaged
// looks' records.
void simple_npc_state_seeds(seed_folder& seeds)
{
    const u8 index = object_active_class(CLSID_SIMPLE);
    const vfx::simple_brain_active_fields rows[] = {
        {},
        {.cur_task = 0, .scripted_stage = 3, .part_index = 1, .locked = true, .enabled = false},
        {.cur_task = 0, .script = {.has_script = true, .src = 1, .id = 21}, .part_index = 2},
        {.cur_task = 0, .script = {.has_script = true, .src = 2, .id = 0}, .part_index = 0},
        {.cur_task = 1, .patrol = {.stage = 2, .start = 7, .flags = 0xFF}, .enabled = false},
        {.cur_task = 1,
         .patrol = {.stage = 1, .start = 7, .action_play = true, .block_entity = 314, .block_index = 0}},
        {.cur_task = 7},
        {.cur_task = 0xFFFFFFFF, .part_index = 0xFFFFFFFF},
        {.tasks = false},
    };
    std::vector<vfx::simple_brain_active_fields> all(std::begin(rows), std::end(rows));
    for (const look_state::manager_fields& look : damaged_looks())
        all.push_back({.cur_task = 0, .look = look});
    for (const vfx::simple_brain_active_fields& row : all) {
        vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 314});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [&](u_archive& brain) { vfx::write_simple_brain_active(brain, row); }});
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
}

// The dark monster as a saved object: its body's state with its brain's,
// then its move mode: automatic, held passive and one past the modes; and
// brains with an aggressor's time left, a pose, a pose without its flag,
// the enemy position's "_valid" false and a group model of 200.
void monster_state_seeds(seed_folder& seeds)
{
    const u8 index = object_active_class(CLSID_DARK);
    const struct {
        u8 mode;
        vfx::monster_brain_active_fields brain;
    } rows[] = {
        {0, {}},
        {2, {.cur_task = 0, .overfight = 3000, .flags = 0x03, .group_model = 3}},
        {7, {}},
        {0, {.pose = true}},
        {0, {.enemy_pos_valid = false, .group_model = 200}},
        {0, {.overfight = 0xFFFFFFFF, .param_passive = 1, .param_turn_on_place = 40000}},
    };
    for (const auto& row : rows) {
        vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 315});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(
                out, {.brain = [&](u_archive& brain) { vfx::write_monster_brain_active(brain, row.brain); }});
            out.w_u8(0, "_vs_mmode", "u8", row.mode);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
}

// A ziruver as a saved object: the dark's rows' form, its brain's state
// followed by its overpower task's (the part stage, no script, unlocked)
// with the stage byte: none, 255 (during a jump crit) and 7 (none of the
// stages, read as 0 with a "!" line), and the AI-map clamping flag.
void ziruver_state_seeds(seed_folder& seeds)
{
    const u8 index = object_active_class(CLSID_ZIRUVER);
    for (u8 stage : {u8(0), u8(255), u8(7)}) {
        vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 930});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [&](u_archive& brain) {
                                       vfx::write_monster_brain_active(brain, {});
                                       brain.w_u32(0, "_part_stage", "u32", 0);
                                       brain.w_bool(0, "has_script", "bool", false);
                                       brain.w_u32(0, "_part_idx", "u32", 0);
                                       brain.w_bool(0, "_locked", "bool", false);
                                       brain.w_u8(0, "_stage", "u8", stage);
                                       brain.w_bool(0, "_ai_map_clamping", "bool", stage == 7);
                                   }});
            out.w_u8(0, "_vs_mmode", "u8", 0);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
}

// A lurker as a saved object: the dark's rows' form, its brain's state
// followed by the lurker's: a lair that is no cover of the level (loaded
// as no lair with a "!" line), none, a locked lair with the flags set, and
// a state past "aggressive" (loaded as hidden with a "!" line).
void lurker_state_seeds(seed_folder& seeds)
{
    const u8 index = object_active_class(CLSID_LURKER);
    const vfx::lurker_brain_active_fields rows[] = {
        {.lair = 4000, .state = 2},
        {},
        {.lair = 0, .locker_cover = 0, .locker_owner = 930, .state = 1, .attack_ctr = 2, .can_attack = true,
         .escaping = true, .test_lookback = true, .force_nolair_attack = true},
        {.lair = 0xFFFE, .state = 9, .attack_ctr = 255},
    };
    for (const vfx::lurker_brain_active_fields& row : rows) {
        vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 931});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [&](u_archive& brain) {
                                       vfx::write_monster_brain_active(brain, {});
                                       vfx::write_lurker_brain_active(brain, row);
                                   }});
            out.w_u8(0, "_vs_mmode", "u8", 0);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
}

// The librarian as a saved object: the monster's brain state, then its
// three timers as time left and its state byte: a running period, every
// timer expired with no state, and a state byte that is none of the six
// (loaded as none with a "!" line). Then its placement in a level list with
// damaged level data: equal and reversed draw bounds, a negative, a huge
// and a non-finite time (each held with a "!G" line).
void librarian_seeds(seed_folder& seeds)
{
    const u8 index = object_active_class(CLSID_LIBRARIAN);
    const vfx::librarian_brain_active_fields rows[] = {
        {.can_attack_timer = 2500, .look_eye_timer = 60000, .state = 4},
        {.can_attack_timer = 0xFFFFFFFFu, .look_eye_timer = 0xFFFFFFFFu, .can_not_attack_timer = 0xFFFFFFFFu},
        {.can_attack_timer = 0xFFFFFFFEu, .state = 9},
    };
    for (const vfx::librarian_brain_active_fields& row : rows) {
        vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 1120});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [&](u_archive& brain) {
                                       vfx::write_monster_brain_active(brain, {});
                                       vfx::write_librarian_brain_active(brain, row);
                                   }});
            out.w_u8(0, "_vs_mmode", "u8", 0);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
    vfx::librarian_brain_level_fields equal = vfx::demo_librarian_brain();
    equal.look_timeout_min = equal.look_timeout_max = 5;
    equal.angry_idle_interval_min = 3;
    equal.angry_idle_interval_max = 1;
    vfx::librarian_brain_level_fields bad = vfx::demo_librarian_brain();
    bad.hit_agression_time = -2;
    bad.not_look_agression_time = 1.0e9f;
    bad.wait_in_hide_time = std::numeric_limits<float>::infinity();
    bad.light_dmg_agression_time = std::numeric_limits<float>::quiet_NaN();
    bad.look_eye_fov = 400;
    for (const vfx::librarian_brain_level_fields& brain : {equal, bad})
        seeds.add("entity_list", vfx::entity_list({vfx::demo_librarian_entity(brain)}));
}

// A ziruver female as a saved object: the monster's brain state, then her
// brain's surface state, current cover and anchors (none, two, one naming no
// cover, and a count far past the data), the callback's type, then the
// body's move mode, her six cooldowns (pending, expired, unset), her action
// mask, the crit cooldown and her own script (no parts); and one state
// above the ceiling.
void ziruver_female_state_seeds(seed_folder& seeds)
{
    const u8 index = object_active_class(CLSID_ZIRUVER_FEMALE);
    const struct {
        u8 state;
        u32 count;
        std::vector<u16> anchors;
    } rows[] = {{2, 0, {}}, {4, 2, {0, 3}}, {3, 3, {1, 0xFFFF, 2}}, {9, 0xFFFFFFFF, {0}}};
    for (const auto& row : rows) {
        vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 931});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [&](u_archive& brain) {
                                       vfx::write_monster_brain_active(brain, {});
                                       brain.w_u8(0, "_state", "u8", row.state);
                                       brain.w_u16(0, "_cur_cover", "u16", row.anchors.empty() ? 0xFFFF : row.anchors[0]);
                                       brain.w_u32(0, "cover_count", "u32", row.count);
                                       for (size_t i = 0; i < row.anchors.size(); ++i) {
                                           char name[24];
                                           std::snprintf(name, sizeof(name), "_covers_%04u", unsigned(i));
                                           brain.w_u16(0, name, "u16", row.anchors[i]);
                                       }
                                       brain.w_u8(0, "type", "u8", 0);
                                   }});
            out.w_u8(0, "_vs_mmode", "u8", 0);
            for (u32 cooldown : {300u, 0xFFFFFFFFu, 0u, 5u, 0u, 0u})
                out.w_u32(0, "cooldown", "u32", cooldown);
            out.w_u8(0, "_actions", "u8", 0xBF);
            out.w_u32(0, "crit_cooldown", "u32", 0xFFFFFFFF);
            out.w_u32(0, "_id", "u32", 255);
            out.w_str(0, "_name", "stringz", str_shared());
            out.w_u32(0, "_parts", "u32", 0);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
}

// A watchman as a saved object: the dark's rows' form, its brain's state,
// then its hold-aloof flag and type (2, and 9: none, read as 0), then its
// overpower task's (as the ziruver's) with the stages 3 and 9 (none).
void watchman_state_seeds(seed_folder& seeds)
{
    const u8 index = object_active_class(CLSID_WATCHMAN);
    const struct {
        u8 type, stage;
    } rows[] = {{2, 3}, {9, 9}};
    for (const auto& row : rows) {
        const u8 type = row.type, stage = row.stage;
        vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 931});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [&](u_archive& brain) {
                                       vfx::write_monster_brain_active(brain, {});
                                       brain.w_bool(0, "_hold_aloof", "bool", true);
                                       brain.w_u8(0, "watchman_cur_type", "u8", type);
                                       brain.w_u32(0, "_part_stage", "u32", 0);
                                       brain.w_bool(0, "has_script", "bool", false);
                                       brain.w_u32(0, "_part_idx", "u32", 0);
                                       brain.w_bool(0, "_locked", "bool", false);
                                       brain.w_u8(0, "_stage", "u8", stage);
                                       brain.w_bool(0, "_ai_map_clamping", "bool", false);
                                   }});
            out.w_u8(0, "_vs_mmode", "u8", 0);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
}

// An aqua female as a saved object: her water part's state with a climb
// crit saved while she climbed out of the water (it loads as the climb back
// in, deltas cleared), then one with a climb of no known value (7: none,
// one line) and deltas that are no number; her spit state after it.
void aqua_state_seeds(seed_folder& seeds)
{
    const u8 index = object_active_class(CLSID_AQUA_FEMALE);
    const struct {
        u8 climb, flags;
        float delta;
    } rows[] = {{0, 0x01, 2}, {7, 0x0E, std::numeric_limits<float>::quiet_NaN()}};
    for (const auto& row : rows) {
        vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 932});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [](u_archive& b) {
                                            vfx::write_monster_brain_active(b, {});
                                            vfx::write_aqua_female_brain_active(b, {});
                                        }});
            out.w_u8(0, "_vs_mmode", "u8", 0);
            out.w_fp32(0, "_head_health", "fp32", 30);
            out.w_u8(0, "_climb", "u8", row.climb);
            out.w_fp32(0, "_head_health_delta", "fp32", row.delta);
            out.w_fp32(0, "_body_health_delta", "fp32", row.delta);
            out.w_fp32(0, "_climb_hit_was", "fp32", 1);
            out.w_bool8_bits(0, "_flags", "bool8", row.flags);
            out.w_u8(0, "_sputum", "u8", 255);
            out.w_fp32(0, "_sputum_hit_was", "fp32", 0);
            out.w_bool(0, "_playing_sputum_crit", "bool", false);
            out.w_bool(0, "_sputum_die", "bool", false);
            out.w_bool(0, "_wait_in_hide", "bool", false);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
}

// The monsters' class records: the demo hall's, one with long name lists,
// the lurker's, and one cut inside its first name list.
void monster_class_seeds(seed_folder& seeds)
{
    vfx::monster_fields lists;
    lists.vulnerable_motions = {"idle", "walk", "attack_0", "attack_1"};
    lists.vulnerable_bones = {"head", "spine"};
    lists.throw_weapon_locator = "throw_weapon_locator";
    seeds.add("monster_params", vfx::monster_static_record({.caption = "DARK"}, {}, {}));
    seeds.add("monster_params", vfx::monster_static_record({.caption = "DARK"}, {}, lists));
    seeds.add("monster_params", vfx::lurker_static_record({.caption = "LURKER"}, lists, {}));
    seeds.add("monster_params", vfx::watchman_static_record({.caption = "WATCHMAN"}, lists, {}));
    seeds.add("monster_params",
              vfx::watchman_static_record({.caption = "WATCHMAN"}, {},
                                          {.avoid_angle = 45, .avoid_cooldown = 1000, .avoid_melee_cooldown = 2000,
                                           .avoid_time = 3000, .fear_distance = 5, .fear_time = 8000,
                                           .fear_dhealth = 20}));
    seeds.add("monster_params", vfx::ameba_static_record({.version = 27, .caption = "AMEBA"}, lists, {}));
    seeds.add("monster_params", vfx::harpy_static_record({.caption = "HARPY"}, {}, {}));
    // The arahind: its record as written, and seven light timeouts.
    seeds.add("monster_params", vfx::arahind_static_record({.caption = "ARAHIND"}, {}, {}));
    vfx::arahind_fields seven;
    seven.intensity_timeouts.assign(7, 100);
    seeds.add("monster_params", vfx::arahind_static_record({.caption = "ARAHIND"}, {}, seven));
    seeds.add("monster_params", vfx::ziruver_female_static_record({.caption = "ZIRUVER_FEMALE"}, {}, {}));
    // Reversed counts and cooldowns, and no sections at all.
    vfx::ziruver_female_fields reversed;
    for (vfx::ziruver_action_fields& a : reversed.sections) {
        std::swap(a.count_min, a.count_max);
        std::swap(a.cooldown_min, a.cooldown_max);
    }
    seeds.add("monster_params", vfx::ziruver_female_static_record({.caption = "ZIRUVER_FEMALE"}, {}, reversed));
    vfx::ziruver_female_fields none;
    none.sections.clear();
    seeds.add("monster_params", vfx::ziruver_female_static_record({.caption = "ZIRUVER_FEMALE"}, {}, none));
    // Her record cut short after its third section.
    vfx::ziruver_female_fields cut;
    cut.sections.resize(3);
    vfx::bytes short_record = vfx::ziruver_female_static_record({.caption = "ZIRUVER_FEMALE"}, {}, cut);
    short_record.resize(short_record.size() - 40);
    seeds.add("monster_params", short_record);
    // The aqua female: her record as the demo writes it, no crit bones and
    // no spit positions, a thousand crit bones, healths that are no number.
    seeds.add("monster_params", vfx::aqua_female_static_record({.caption = "AQUA_FEMALE"}, {}, {}));
    vfx::aqua_female_fields bare;
    bare.normal_crit_bones.clear();
    bare.surface_sputum_pos.clear();
    seeds.add("monster_params", vfx::aqua_female_static_record({.caption = "AQUA_FEMALE"}, {}, bare));
    vfx::aqua_female_fields many;
    many.normal_crit_bones.assign(1000, "spine");
    seeds.add("monster_params", vfx::aqua_female_static_record({.caption = "AQUA_FEMALE"}, {}, many));
    vfx::aqua_female_fields odd;
    odd.crit_headshot = odd.climb_crit_head_health = odd.water_crit_head_health = std::numeric_limits<float>::quiet_NaN();
    odd.hide_interrupt_body_health = odd.sputum_crit_head_health = std::numeric_limits<float>::quiet_NaN();
    seeds.add("monster_params", vfx::aqua_female_static_record({.caption = "AQUA_FEMALE"}, {}, odd));
    // The aqua males: their records as the demo writes them, no special
    // attacks and a reversed interval, a thousand crit bones.
    seeds.add("monster_params", vfx::aqua_male_big_static_record({.caption = "AQUA_MALE_BIG"}, {}, {}));
    seeds.add("monster_params",
              vfx::aqua_male_big_static_record({.caption = "AQUA_MALE_BIG"}, {}, {.spec_attacks = {},
                                                                                  .spec_attack_interval_min = 9,
                                                                                  .spec_attack_interval_max = 2}));
    seeds.add("monster_params", vfx::aqua_male_small_static_record({.caption = "AQUA_MALE_SMALL"}, {}, {}));
    vfx::aqua_male_small_fields crowded;
    crowded.normal_crit_bones.assign(1000, "spine");
    crowded.hissing_angle = std::numeric_limits<float>::quiet_NaN();
    seeds.add("monster_params", vfx::aqua_male_small_static_record({.caption = "AQUA_MALE_SMALL"}, {}, crowded));
    const vfx::bytes whole = vfx::monster_static_record({}, {}, lists);
    const vfx::bytes tail = archive_bytes(0, [&](u_archive& out) { vfx::write_monster_fields(out, lists); });
    if (whole.size() > tail.size())
        seeds.add("monster_params", vfx::bytes(whole.begin(), whole.end() - std::ptrdiff_t(tail.size()) + 70));
}

// The crossbow's arrow as a saved object: the item's part, then the
// missile's state, flying, damaged, and cut inside the missile's part.
void arrow_state_seeds(seed_folder& seeds)
{
    vfx::missile_state_record flying, odd;
    flying.missile_state = 1;
    flying.timer_left = 3000;
    flying.weapon_clsid = CLSID_WEAPON_HELSING;
    odd.missile_state = 200;
    odd.initiator = 12;
    const u8 index = object_active_class(CLSID_ARROW);
    for (const vfx::missile_state_record& record : {flying, odd}) {
        vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_item_active_part(out, {});
            vfx::write_object_state(out, {.id = 313});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            out.w_u8(0, "_wish_spatial_register", "u8", 0);
            vfx::write_missile_state(out, record, 30);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
        state.resize(state.size() - 5);
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
    // Saved in the wall before its pin: the pin's record after the missile's
    // part, whole, with a value that is no number, and cut inside.
    vfx::wall_pin_record broken;
    broken.origin[1] = std::nanf("");
    for (const vfx::wall_pin_record& pin : {vfx::wall_pin_record{}, broken}) {
        vfx::bytes state = archive_bytes(0, [&](u_archive& out) {
            vfx::write_weapon_active_part(out, {.object = {.id = 880}});
            vfx::write_missile_state(out, {}, 30);
            vfx::write_wall_pin(out, pin);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
        state.resize(state.size() - 7);
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
}

// Throwing knives: a stack lying in the level (the missile's "count", one
// of none and one of 65,534) and a knife's saved state (flying, damaged,
// cut inside the missile's part, with a pending wall pin).
void dagger_seeds(seed_folder& seeds)
{
    for (u16 count : {u16(5), u16(0xFFFF), u16(0xFFFE)}) {
        vfx::entity_fields knife = vfx::weapon_entity(880, "knives", "crate", {0, 0, 0}, {}, 0, "WEAPON_DAGGER");
        knife.kind_data = [weapon = knife.kind_data, count](u_archive& out) {
            weapon(out);
            out.w_u16(0, "count", "u16", count);
        };
        seeds.add("entity_list", vfx::entity_list({knife}));
    }
    vfx::missile_state_record flying, odd;
    flying.missile_state = 1;
    flying.timer_left = 3000;
    flying.initiator = 5;
    odd.missile_state = 77;
    odd.initiator = 9999;
    const u8 index = object_active_class(CLSID_WEAPON_DAGGER);
    for (const vfx::missile_state_record& record : {flying, odd}) {
        vfx::bytes state = archive_bytes(0, [&](u_archive& out) {
            vfx::write_weapon_active_part(out, {.object = {.id = 880}});
            vfx::write_missile_state(out, record, 30);
        });
        seeds.add("object_active", joined({{index, 30, 0}, state}));
        state.resize(state.size() - 5);
        seeds.add("object_active", joined({{index, 30, 0}, state}));
    }
}

// Placed explosions: their level data (an ordinary blast, one with an
// endless flame and a hundred thousand fragments, one cut short) and their
// saved state in versions 25 and 26, by age and never set, with a normal
// of zero length.
void explosion_seeds(seed_folder& seeds)
{
    const auto blast = [](u16 id, const vfx::explosive_data_record& record) {
        vfx::entity_fields fields;
        fields.spawn = {.class_id = CLSID_EXPLOSION, .id = id, .parent_id = 0xFFFF};
        fields.object.name = "blast";
        fields.kind_data = [record](u_archive& out) { vfx::write_explosion_level_part(out, record, "blast"); };
        return fields;
    };
    seeds.add("entity_list", vfx::entity_list({blast(330, {})}));
    seeds.add("entity_list", vfx::entity_list({blast(331, {.flame_time = 0xFFFFFFFF, .flame_interval = 1,
                                                           .frags_num = 100000})}));
    seeds.add("entity_list", vfx::entity_list({blast(332, {.fields = 9})}));

    const u8 index = object_active_class(CLSID_EXPLOSION);
    const vfx::explosive_state_record states[] = {
        {.explode_time_age = 300, .weapon_class = "O_EXPLOSION"},
        {.light_time = 200, .explode_time_age = 0, .weapon_class = ""},
        {.explode_time_age = 0xFFFFFFFF, .expl_normal = {0, 0, 0}, .weapon_clsid = CLSID_EXPLOSION,
         .weapon_class = ""},
    };
    for (u16 version : {u16(25), u16(26)})
        for (const vfx::explosive_state_record& state : states)
            seeds.add("object_active", joined({{index, u8(version), 0}, archive_bytes(0, [&](u_archive& out) {
                                                   vfx::write_object_state(out, {.id = 330});
                                                   vfx::write_explosive_state(out, state, version);
                                               })}));
}

// Mounted guns: their level data (an ordinary belt, one of four billion
// cartridges, a bone prefix of 300 characters, an unknown gauge) and their
// saved state (a target id nobody has, a firing NPC state).
void kulemet_seeds(seed_folder& seeds)
{
    const auto gun = [](u16 id, const vfx::kulemet_level_record& record) {
        vfx::entity_fields fields;
        fields.spawn = {.class_id = CLSID_KULEMET, .id = id, .parent_id = 0xFFFF};
        fields.object.name = "kulemet";
        fields.is_effect = true;
        fields.is_entity = true;
        fields.kind_data = [record](u_archive& out) { vfx::write_kulemet_level_part(out, record); };
        return fields;
    };
    seeds.add("entity_list", vfx::entity_list({gun(820, {})}));
    seeds.add("entity_list", vfx::entity_list({gun(821, {.ammo_visible = 4000000000u, .gauge = 9999})}));
    seeds.add("entity_list", vfx::entity_list({gun(822, {.bone_patron_prefix = std::string(300, 'p')})}));

    const u8 index = object_active_class(CLSID_KULEMET);
    const vfx::kulemet_state_record states[] = {
        {.target = 9999, .state_npc = 0x11, .npc_fire_burst = 3},
        {.in_use = true, .player = 9998, .flags0 = 0x7F, .temperature = 5, .ammo_num = 0xFFFFFFFF},
    };
    for (const vfx::kulemet_state_record& state : states)
        seeds.add("object_active", joined({{index, 30, 0}, archive_bytes(0x10, [&](u_archive& out) {
                                               vfx::write_object_state(out, {.id = 820});
                                               vfx::write_effect_state(out, {});
                                               vfx::write_entity_state(out, {});
                                               vfx::write_kulemet_state_part(out, state);
                                           })}));
}

// Rail handcars: both kinds' saved state (whole, cut, counts of 2^31, a
// go-to naming a target nobody has), the hand kind's static parameters,
// and graphs of the trolley, mounted-gun and riding-state blocks
// (durations that are no number, 1e12 or negative, a stop distance of 0, a
// speed range upside down, a limit factor of -1, an NPC id of 0xFFFE, a
// state of 254 with an empty request).
void drezina_seeds(seed_folder& seeds)
{
    const auto state = [](const vfx::drezina_state_record& record, vfx::drezina_kind kind) {
        return archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 830});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_drezina_state_part(out, record, kind);
        });
    };
    vfx::drezina_state_record riding;
    riding.accels = {{.accel = 0.5f, .remove_time = 2000, .speed_dir = 1, .speed_target = 3}};
    riding.numbers[4] = 1.5f;
    riding.numbers[5] = 2;
    riding.channel = 0;
    riding.part_id = 0;
    riding.channels = {0xFFFFFFFF, 3};
    vfx::drezina_state_record huge = riding;
    huge.accel_count = 0x80000000u;
    vfx::drezina_state_record huge_params;
    huge_params.param_count = 0x80000000u;
    vfx::drezina_state_record huge_channels;
    huge_channels.channel_count = 0x80000000u;
    vfx::drezina_state_record missing_target;
    missing_target.goto_active = true;
    missing_target.goto_target = 9999;
    const vfx::drezina_state_record rows[] = {riding, huge, huge_params, huge_channels, missing_target};
    const std::pair<u32, vfx::drezina_kind> kinds[] = {{CLSID_DREZINA_HAND, vfx::drezina_kind::hand},
                                                       {CLSID_DREZINA_MOTO, vfx::drezina_kind::moto}};
    for (const auto& [class_id, kind] : kinds) {
        const u8 index = object_active_class(class_id);
        for (const vfx::drezina_state_record& row : rows)
            seeds.add("object_active", joined({{index, 30, 0}, state(row, kind)}));
        const bytes whole = state(riding, kind);
        seeds.add("object_active", joined({{index, 30, 0}, bytes(whole.begin(), whole.begin() + long(whole.size() / 2))}));
    }

    for (const bool tagged : {false, true})
        seeds.add("static_data", vfx::drezina_static_data({.slope_enabled = true, .pump_mouse = true,
                                                           .click_power_max = 2.5f}, tagged));
    seeds.add("static_data", vfx::drezina_static_data({.click_power_max = std::nanf("")}));

    vfx::script_graph trolley;
    trolley.blocks = {vfx::drezina_start_block({.speed = 1, .initial_offset = 0.5f}),
                      vfx::drezina_accel_block(1, std::nanf(""), 2, true),
                      vfx::drezina_accel_block(1, 1e12f, 2, false),
                      vfx::drezina_driver_block({}, true),
                      vfx::drezina_driver_block({.tuk_tuk_len = std::nanf("")}, false),
                      vfx::drezina_params_block({}),
                      vfx::drezina_goto_block({.speed_max = std::nanf("")}),
                      vfx::drezina_stop_block(0),
                      vfx::drezina_check_pumping_block(),
                      vfx::drezina_debug_block(),
                      vfx::kulemet_mode_block({.limit_factor = -1, .npc = 0xFFFE}),
                      vfx::kulemet_lock_block(false),
                      vfx::kulemet_one_shot_block(),
                      vfx::npc_state_block("", 254),
                      vfx::npc_state_block("drezina_pump", 255),
                      vfx::drezina_goto_block({.speed_min = 3, .speed_max = 1}),
                      vfx::drezina_accel_block(1, -1, 2, false)};
    trolley.links = {{0, 1, 1, 0}, {3, 2, 7, 0}, {10, 9, 0, 0}, {11, 14, 1, 0}};
    for (const u8 options : {u8(0), u8(archive_def::inline_sections), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, trolley);
                                           })}));
}

// Stands and ladders: their level data (an angle that is no number, a
// ladder with no shapes and an exit side past the four), their saved state
// (users nobody has, or the stand itself as the player; a move time that
// is no number), and a graph of the stand mode (a speed that is no number,
// a ramp of four billion ms, a divisor of 0).
void station_seeds(seed_folder& seeds)
{
    const auto stand = [](u16 id, float yaw) {
        vfx::entity_fields fields;
        fields.spawn = {.class_id = CLSID_STATION_STAND, .id = id, .parent_id = 0xFFFF};
        fields.object.name = "stand";
        fields.is_effect = true;
        fields.is_entity = true;
        fields.kind_data = [yaw](u_archive& out) { vfx::write_stand_level_part(out, {}, yaw); };
        return fields;
    };
    const auto ladder = [](u16 id, const vfx::restrictor_fields& shapes, const vfx::ladder_level_record& record) {
        const float at[3] = {0, 0, 0};
        vfx::entity_fields fields = vfx::restrictor_entity("LADDER", id, "ladder", at, shapes);
        auto restrictor = fields.kind_data;
        fields.kind_data = [restrictor, record](u_archive& out) {
            restrictor(out);
            vfx::write_ladder_level_part(out, record);
        };
        return fields;
    };
    vfx::restrictor_fields none;
    none.shapes.clear();
    seeds.add("entity_list", vfx::entity_list({stand(840, 10), ladder(841, {}, {})}));
    seeds.add("entity_list", vfx::entity_list({stand(842, std::nanf("")),
                                               ladder(843, none, {.detach_side = 9, .detach_speed = std::nanf("")})}));
    // A version-6 list: the stand's own script in its section "vs".
    vfx::entity_fields scripted = stand(844, 3);
    scripted.kind_data = [](u_archive& out) {
        if (u_archive_ptr section = out.do_w_section(0, "vs", "section"))
            vfx::write_script_graph(*section, vfx::demo_stand_graph());
        vfx::write_stand_level_part(out, {}, 3);
    };
    seeds.add("entity_list", vfx::entity_list({scripted}, 6));

    const u8 stand_index = object_active_class(CLSID_STATION_STAND);
    const vfx::station_state_record stations[] = {
        {.state = 81, .in_use = true, .player = 9999, .hands = 9998},
        {.state = 130, .in_use = true, .player = 840, .npc = 840},
        {.control = {.present = true, .entity = 9999, .graph = "gone", .block = 7}, .params = {1, 2}},
        {.refresh_user_pose = true, .param_count = 0},
        {.params = {}, .param_count = 70000},
        {.params = {std::nanf("")}, .param_count = 40},
    };
    for (const vfx::station_state_record& state : stations)
        seeds.add("object_active", joined({{stand_index, 30, 0}, archive_bytes(0x10, [&](u_archive& out) {
                                               vfx::write_object_state(out, {.id = 840});
                                               vfx::write_effect_state(out, {});
                                               vfx::write_entity_state(out, {});
                                               vfx::write_station_state_part(out, state);
                                           })}));
    const u8 ladder_index = object_active_class(CLSID_LADDER);
    const vfx::ladder_state_record ladders[] = {
        {.player = 9999, .automove_dt = std::nanf(""), .def_link_state = 0, .bb_max = {1, 3, 1}, .bb_set = true},
        {.player = 841, .player_height_last = std::nanf(""), .def_link_state = 200, .detach_side = 200},
    };
    for (const vfx::ladder_state_record& state : ladders)
        seeds.add("object_active", joined({{ladder_index, 30, 0}, archive_bytes(0x10, [&](u_archive& out) {
                                               vfx::write_object_state(out, {.id = 841});
                                               out.w_bool(0, "cform_writed", "bool", false);
                                               vfx::write_ladder_state_part(out, state);
                                           })}));

    vfx::script_graph modes;
    modes.blocks = {vfx::station_stand_mode_block({}),
                    vfx::station_stand_mode_block({.rotation_speed = std::nanf(""), .accel_time = 4000000000u,
                                                   .dec_coef = 0}),
                    vfx::kulemet_mode_block({.limit_factor = std::nanf(""), .npc = 9999})};
    modes.links = {{0, 1, 1, 6}, {1, 0, 0, 2}, {2, 2, 2, 2}, {2, 3, 0, 1}};
    for (const u8 options : {u8(0), u8(archive_def::inline_sections)})
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, modes);
                                           })}));
}

// Loot bundles: an ordinary one beside a knife template child, an auto
// bundle active on the level with a huge sphere, a money bundle naming
// players nobody has; their saved state (the item's, the missile's) and
// the bomb's saved users (a known id, an unknown one, a count the data
// lacks).
void loot_seeds(seed_folder& seeds)
{
    vfx::heap_entity_record plain, automatic, money;
    plain.heap.ammo_loaded = 30;
    plain.heap.counts[0] = 2;
    plain.heap.counts[7] = 3;
    automatic.id = 901;
    automatic.heap.heap_type = 2;
    automatic.heap.active_on_level = true;
    automatic.heap.auto_delivery_timer = 1;
    automatic.heap.sphere[3] = 1e30f;
    money.id = 902;
    money.heap.heap_type = 1;
    money.heap.money_stor = 0xFFFFFFFF;
    money.heap.victim_idx = 77;
    money.heap.killer_idx = 78;
    money.heap.money_prop_id = 0xFFFFFFF0;
    vfx::entity_fields knife = vfx::heap_entity({.id = 903, .parent_id = 900, .name = "knife_template"});
    seeds.add("entity_list", vfx::entity_list({vfx::heap_entity(plain), knife}));
    seeds.add("entity_list", vfx::entity_list({vfx::heap_entity(automatic)}));
    seeds.add("entity_list", vfx::entity_list({vfx::heap_entity(money)}));
    // Counts past what a weapon or the stock holds.
    vfx::heap_entity_record overfull;
    overfull.id = 904;
    overfull.heap.ammo_loaded = 0xFFFFFFFF;
    overfull.heap.counts[1] = 70000; // the filters
    seeds.add("entity_list", vfx::entity_list({vfx::heap_entity(overfull)}));

    const u8 heap_index = object_active_class(CLSID_HEAP);
    vfx::missile_state_record flying;
    flying.missile_state = 1;
    flying.timer_left = 3000;
    vfx::bytes state = archive_bytes(0x10, [&](u_archive& out) {
        vfx::write_item_active_part(out, {});
        vfx::write_object_state(out, {.id = 900});
        vfx::write_effect_state(out, {});
        vfx::write_entity_state(out, {});
        out.w_u8(0, "_wish_spatial_register", "u8", 0);
        vfx::write_missile_state(out, flying, 30);
    });
    seeds.add("object_active", joined({{heap_index, 30, 0}, state}));
    state.resize(state.size() - 3);
    seeds.add("object_active", joined({{heap_index, 30, 0}, state}));

    const u8 bomb_index = object_active_class(CLSID_SIEGE_BOMB);
    for (const vfx::siege_bomb_state_record& users :
         {vfx::siege_bomb_state_record{.sappers = {900, 0xFFFF, 4321}, .destroyer = 0, .bomb_state = 1},
          vfx::siege_bomb_state_record{.sappers = {}, .destroyer = 0xFFFFFFFF, .bomb_state = 9}}) {
        vfx::bytes bomb = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 905});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_siege_bomb_state(out, users);
        });
        seeds.add("object_active", joined({{bomb_index, 30, 0}, bomb}));
        bomb.resize(bomb.size() - 6);
        seeds.add("object_active", joined({{bomb_index, 30, 0}, bomb}));
    }
}

// Restrictors (the mine's zone): shapes in both layouts, a record of an
// unknown shape type, a shape count far beyond the data, unknown step
// materials; their state with and without the form's own.
void restrictor_seeds(seed_folder& seeds)
{
    const vfx::restrictor_shape box = {.type = 1, .pose = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}},
                                       .half_size = {2, 1, 3}};
    const vfx::restrictor_shape sphere = {.type = 0, .center = {0, 1, 0}, .radius = 2};
    const vfx::restrictor_shape unknown = {.type = 5};
    const auto zone = [](u16 id, const vfx::restrictor_fields& fields) {
        return vfx::restrictor_entity("CLAYMORE_ZONE", id, "mine_zone", {0, 0, 0}, fields);
    };
    seeds.add("entity_list", vfx::entity_list({zone(320, {.label = "gate",
                                                          .shapes = {sphere, unknown, box},
                                                          .flags0 = 3,
                                                          .step_material = "metal",
                                                          .dynamic_mode = 2})}));
    for (u16 layout : {u16(0), u16(1)})
        for (const vfx::restrictor_shape& shape : {sphere, box})
            seeds.add("entity_list",
                      vfx::entity_list({zone(321, {.layout = layout, .shapes = {shape}, .dynamic_mode = 1})}, layout));
    seeds.add("entity_list", vfx::entity_list({zone(322, {.shapes = {box}, .shape_count = 0x7FFFFFFF}),
                                               zone(323, {.shapes = {}, .step_material = "no_such"})}));
    // Water zones: a turned box whose top is the surface, and one without a
    // box whose values the renderer clamps (no transparency depth,
    // opacities outside 0 .. 1, a far plane behind the eye).
    seeds.add("entity_list",
              vfx::entity_list({vfx::water_zone_entity(324, "pool", {0, 0, 0}, {.shapes = {box}},
                                                       {.texture = "water\\water_waterbase", .mask = "noise"}),
                                vfx::water_zone_entity(325, "flat", {0, 0, 0}, {.shapes = {sphere}},
                                                       {.opacity_near = -1, .opacity_far = 2, .farplane = -5,
                                                        .transparency_depth = 0, .reflectplayer = true})}));

    const u8 index = object_active_class(CLSID_CLAYMORE_ZONE);
    for (bool form_state : {false, true})
        seeds.add("object_active", joined({{index, 30, 0}, archive_bytes(0, [form_state](u_archive& out) {
                                               vfx::write_object_state(out, {.id = 320});
                                               out.w_bool(0, "cform_writed", "bool", form_state);
                                           })}));
    // The form's own state: "is_dynamic", then "is_obstacle".
    for (u8 modes = 0; modes < 4; ++modes)
        seeds.add("object_active", joined({{index, 30, 0}, archive_bytes(0, [modes](u_archive& out) {
                                               vfx::write_object_state(out, {.id = 320});
                                               out.w_bool(0, "cform_writed", "bool", true);
                                               out.w_bool(0, "is_dynamic", "bool", modes & 1);
                                               out.w_bool(0, "is_obstacle", "bool", modes & 2);
                                           })}));
}

// Entities carrying a sub-entity (registered by the entity list target
// under vfx::sub_entity_class_name): one at a point with an offset, one
// whose model is not named, one naming a point no skeleton has, one hung
// on another entity, and a list cut within the sub-entity's fields.
void sub_entity_seeds(seed_folder& seeds)
{
    const auto carrier = [](u16 id, const char* name, const vfx::sub_entity_fields& sub) {
        return vfx::with_sub_entity(
            vfx::gameplay_entity(id, name, "demo_body", {1, 0, 2}, {.health = 30}, vfx::sub_entity_class_name), sub);
    };
    matrix_43T lifted = m43f_identity;
    lifted.m[2][3] = 0.5f;
    const vfx::entity_fields web = carrier(410, "web", {"web", lifted, "root"});
    vfx::entity_fields hung = carrier(413, "hung", {"web", m43f_identity, "root"});
    hung.spawn.parent_id = 410;
    hung.spawn.point = "root";
    seeds.add("entity_list", vfx::entity_list({web, carrier(411, "bare", {"", m43f_identity, "root"}),
                                               carrier(412, "lost", {"web", m43f_identity, "nosuch"}), hung}));
    const bytes list = vfx::entity_list({web});
    seeds.add("entity_list", bytes(list.begin(), list.end() - 20));
}

// Gameplay entities: lists of spawn data in the newest layout and the two
// older ones, one entity hanging on another, a saved shell no shell reads;
// an entity's state with watch distances and one claiming more than the
// data holds; an entity's static-data record.
void gameplay_entity_seeds(seed_folder& seeds)
{
    const auto entity = [](u16 id, u16 parent, const char* name, vfx::entity_spawn_fields fields) {
        vfx::entity_fields record;
        record.spawn = {.class_id = CLSID_ENTITY, .id = id, .parent_id = parent};
        record.object = {.name = name, .visual = "crate"};
        record.is_entity = true;
        record.entity = fields;
        return record;
    };
    vfx::entity_fields held = entity(401, 400, "lamp", {.health = 20, .physics_flags = 0x11, .collisions_group = 3});
    held.spawn.point = "root";
    seeds.add("entity_list",
              vfx::entity_list({entity(400, 0xFFFF, "guard", {.health = 100, .friend_type = 2, .fixed_bones = {"root"},
                                                              .physics_flags = 0x41,
                                                              .links = {{.target = 401, .src_bone = "root"}}}),
                                held}));
    seeds.add("entity_list", vfx::entity_list({entity(402, 0xFFFF, "old", {.layout = 2, .no_collision = true}),
                                               entity(403, 0xFFFF, "older", {.layout = 3, .collisions_group = 40})}));
    seeds.add("entity_list",
              vfx::entity_list({entity(404, 0xFFFF, "shell", {.physics_flags = 1, .shell_written = true})}));
    vfx::shell_record shell;
    shell.elements.resize(1);
    shell.elements[0].bones = {0, 2};
    seeds.add("entity_list", vfx::entity_list({entity(405, 0xFFFF, "shell_record",
                                                      {.physics_flags = 1, .shell_written = true, .shell = &shell})}));

    const auto state = [](const vfx::entity_state_fields& fields) {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 400});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, fields);
        });
    };
    for (u8 index = 0; index < 24; ++index) {
        seeds.add("object_active", joined({{index, 30, 0}, state({.user = 5, .low_health_border = 10,
                                                                  .close = {{401, 2.5f}, {402, 9}}})}));
        seeds.add("object_active", joined({{index, 30, 0}, state({.close_count = 0x7FFFFFFF})}));
    }
    seeds.add("static_data", vfx::entity_static_data_record({.caption = "crate", .usage_distance = 2},
                                                            {.collision_sound = "thud", .collision_interval = 300,
                                                             .attach_threshold = 0.5f, .attach_armor = 0.2f}));
    // An NPC body's record: its collision-attack bounds after the physics
    // block, one pair inverted.
    seeds.add("static_data", vfx::npc_static_data_record({}, {}, {},
                                                         {.collision_attack = {4, 2, 0.5f, std::nanf("")}}));
    // The human class's record with its brain's: the demo's, then 0, 12 and
    // 300 melee attacks with empty keys and distances that are no number.
    seeds.add("static_data", vfx::npc_static_data_record({.caption = "HUMAN"}, {}, {}, {},
                                                         vfx::demo_human_class_fields(),
                                                         vfx::demo_human_brain_record()));
    for (const u32 attacks : {0u, 12u, 300u}) {
        ai_brain_unit_static_params brain = vfx::demo_human_brain_record();
        if (!brain.melee_attacks.resize(attacks))
            continue;
        brain.optimal_melee_dist = std::nanf("");
        brain.group_melee_dist = -std::numeric_limits<float>::infinity();
        if (attacks != 0)
            brain.melee_attacks[0].melee_dist = std::nanf("");
        seeds.add("static_data", vfx::npc_static_data_record({.caption = "HUMAN"}, {}, {}, {},
                                                             vfx::demo_human_class_fields(), brain));
    }
}

// Level-only kinds: a script reference in its graph record; a ragdoll's
// state with its mixer's plan and channels, and one claiming more channels
// than the data holds.
void level_kind_seeds(seed_folder& seeds)
{
    seeds.add("entity_list", vfx::entity_list({vfx::script_reference_entity(318, "doors", {0, 0, 0}, "shared")}));
    const auto ragdoll_state = [](const vfx::mixer_state_fields& mixer) {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 316});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_mixer_state(out, mixer);
        });
    };
    const bytes mixer = ragdoll_state({.looped = true,
                                       .current = "idle",
                                       .plan = {{"idle", 1.0f}, {"wave", 0.5f}},
                                       .plan_index = 1,
                                       .destination = "wave",
                                       .channels = {{.anim_channel = 1, .action = "greet", .mark = 0xFFFFFFFF},
                                                    {.anim_channel = 2}},
                                       .free_channel = 1,
                                       .next_anim_channel = 3});
    const bytes too_many = ragdoll_state({.channels = {{}}, .channel_count = 0x7FFFFFFF});
    for (u8 index = 0; index < 24; ++index) {
        seeds.add("object_active", joined({{index, 30, 0}, mixer}));
        seeds.add("object_active", joined({{index, 30, 0}, too_many}));
    }
}

// Objects that play sequences: an animated entity in a level list, and the
// saved plans and channels of an animated entity and an animated object,
// with a plan step naming a sequence the set lacks, and plan and channel
// counts beyond the data.
void animated_object_seeds(seed_folder& seeds)
{
    seeds.add("entity_list", vfx::entity_list({vfx::gameplay_entity(330, "door", "demo_body", {1, 0, 2},
                                                                    {.health = 10}, "O_ANIM_ENTITY")}));
    const vfx::mixer_state_fields walking = {.current = "walk",
                                             .current_blend = 0,
                                             .plan = {{"walk", 0.2f}, {"wave", 0.5f}, {"gone", 1.0f}},
                                             .plan_index = 0,
                                             .destination = "wave",
                                             .channels = {{.anim_channel = 1, .action = "greet", .mark = 2},
                                                          {.anim_channel = 2, .mark = 2}},
                                             .free_channel = 0xFFFFFFFF,
                                             .next_anim_channel = 3};
    const auto entity_state = [](const std::function<void(u_archive&)>& mixer) {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 330});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            mixer(out);
        });
    };
    const auto object_state = [](const std::function<void(u_archive&)>& mixer) {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 331});
            vfx::write_effect_state(out, {});
            mixer(out);
        });
    };
    const auto whole = [&](u_archive& out) { vfx::write_mixer_state(out, walking); };
    const auto long_plan = [](u_archive& out) {
        out.w_bool8_bits(0, "flags0", "bool8", 0);
        out.w_str(archive_def::key_crc, "_cur_seq", "stringcrc", str_shared("idle"));
        out.w_u32(0, "_cur_seq_blend", "u32", 0xFFFFFFFF);
        out.w_u32(0, "_plan", "u32", 0x7FFFFFFF);
    };
    const auto many_channels = [&](u_archive& out) {
        vfx::mixer_state_fields cut = walking;
        cut.channel_count = 0x10000;
        vfx::write_mixer_state(out, cut);
    };
    const struct {
        u32 class_id;
        bool entity;
    } kinds[] = {{CLSID_ANIM_ENTITY, true}, {CLSID_ANIM_OBJECT, false}, {CLSID_PLAYERS_HANDS, false}};
    for (const auto& kind : kinds) {
        const u8 index = object_active_class(kind.class_id);
        for (const std::function<void(u_archive&)>& mixer :
             {std::function<void(u_archive&)>(whole), std::function<void(u_archive&)>(long_plan),
              std::function<void(u_archive&)>(many_channels)}) {
            const bytes state = kind.entity ? entity_state(mixer) : object_state(mixer);
            seeds.add("object_active", joined({{index, 30, 0}, state}));
            // Cut short in the middle of the plan.
            const bytes cut(state.begin(), state.begin() + state.size() * 3 / 4);
            seeds.add("object_active", joined({{index, 30, 0}, cut}));
        }
    }
    // A tracked request half way (plain and tagged), one whose flags are
    // bytes other than 0 and 1, and one cut after its name.
    for (const u8 options : {u8(0), u8(0x10)}) {
        seeds.add("request_state", vfx::archive_bytes(options, [](u_archive& out) {
            out.w_str(0, "_request", "stringz", str_shared("reload"));
            out.w_bool(0, "_request_begin0", "bool", true);
            out.w_bool(0, "_request_begin1", "bool", false);
            out.w_bool(0, "_request_end", "bool", false);
        }));
    }
    seeds.add("request_state", vfx::archive_bytes(0, [](u_archive& out) {
        out.w_str(0, "_request", "stringz", str_shared("stab"));
        out.w_u8(0, "_request_begin0", "u8", 7);
        out.w_u8(0, "_request_begin1", "u8", 0xFF);
        out.w_u8(0, "_request_end", "u8", 2);
    }));
    seeds.add("request_state", vfx::archive_bytes(0, [](u_archive& out) {
        out.w_str(0, "_request", "stringz", str_shared("throw"));
    }));
}

// Type tables (control byte: bit 0 the record type, bit 7 tokens sorted by
// name) and the control presets section, plain and tagged.
void table_seeds(seed_folder& seeds)
{
    // The array name is not compared on reading.
    seeds.add("type_table", joined({{0x01}, vfx::language_table({{"us", 1, true}, {"de", 2, false}})}));
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const bytes users = vfx::user_data_table("table", {{"beta", 7}, {"Alpha", 3}, {"", 0xFFFFFFFFu}}, options);
        seeds.add("type_table", joined({{0x00}, users}));
        seeds.add("type_table", joined({{0x80}, users}));
        seeds.add("control_presets", archive_bytes(options, [](u_archive& out) {
            vfx::write_control_presets(out, vfx::demo_control_presets());
        }));
        // Pop-up presets with the four stick names and keys no one knows.
        seeds.add("control_presets", archive_bytes(options, [](u_archive& out) {
            vfx::control_presets_record presets = vfx::demo_control_presets();
            presets.popup.push_back({{"pad_up", "", "x_dpad_up", "time", 2, 0},
                                     {"pad_down", "", "x_dpad_down", "medkit", 3, 0},
                                     {"pad_left", "", "x_dpad_left", "gasmask", 0, 0},
                                     {"pad_right", "", "x_dpad_right", "filter", 1, 0},
                                     {"kNOSUCHKEY", "nosuchaction", "", "", 9, 255},
                                     {"", "", "", "", 0, 0}});
            vfx::write_control_presets(out, presets);
        }));
    }
}

// The game's type-table records (control byte: the record type in the low
// four bits, as fuzz/game/type_table.cpp numbers them), plain and tagged.
void type_record_seeds(seed_folder& seeds)
{
    const auto add = [&](u8 kind, const bytes& table) { seeds.add("type_table", joined({{kind}, table})); };
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        add(2, vfx::records_table<vfx::sound_type_record>("table", {{"step", 2, 0.0f, 1, 200}, {"shot", 1, 30.0f, 2, 1}},
                                                          vfx::write_sound_type, options));
        add(3, vfx::records_table<vfx::hit_type_record>("table", {{"bullet", 1, 2}, {"fall", 0, 0}}, vfx::write_hit_type,
                                                        options));
        add(4, vfx::records_table<vfx::inner_shape_type_record>("table", {{"human", 0, 0.4f}},
                                                                vfx::write_inner_shape_type, options));
        add(5, vfx::records_table<vfx::shape_type_record>("table", {{"human", 0, 0}}, vfx::write_shape_type, options));
        add(6, vfx::records_table<vfx::behaviour_type_record>("table", {{"careful", 3, {}}}, vfx::write_behaviour_type,
                                                              options));
        add(7, vfx::records_table<vfx::damage_handle_record>(
                   "table", {{"npc", 2, 60, 5, 3000, 500, 1000, -45, 90, 2, 1, 6000, 1, 0, 1}}, vfx::write_damage_handle,
                   options));
        add(8, vfx::records_table<vfx::achievement_type_record>("table", {{"first", 1, 7}}, vfx::write_achievement_type,
                                                                options));
        add(9, vfx::records_table<vfx::hud_particles_type_record>("table", {{"rain", 0x105, 1, "wipe"}},
                                                                  vfx::write_hud_particles_type, options));
        add(0x8A, vfx::records_table<vfx::net_prop_record>("table",
                                                           {{"plain", 1, -5, 2, 9, 1, 0, {}, 0, {}},
                                                            {"bits", 2, 0, 0, 0, 0, 1, {"a", "b"}, 0, {}},
                                                            {"choice", 3, 0, 3, 7, 0, 0, {}, 1, {3, 7, -1}}},
                                                           vfx::write_net_prop, options));
        vfx::ui_item_record icon;
        icon.texture = "ui_icons";
        icon.window_rect = {1, 2, 30, 40};
        add(12, vfx::records_table<vfx::achievement_icon_record>("table", {{"first", 1, icon}, {"second", 0, {}}},
                                                                 vfx::write_achievement_icon, options));
        add(11, vfx::records_table<vfx::player_prop_record>("table", {{"upgrades", {"armor"}}, {"perks", {}}},
                                                            vfx::write_player_prop, options));
    }
}

// The weapon, class icon, trade preset and diary records (control bytes 13
// to 17 of fuzz/game/type_table.cpp), plain and tagged.
void weapon_table_seeds(seed_folder& seeds)
{
    const auto add = [&](u8 kind, const bytes& table) { seeds.add("type_table", joined({{kind}, table})); };
    vfx::ui_item_record icon;
    icon.texture = "ui_weapons";
    icon.window_rect = {1, 2, 30, 40};
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        add(13, vfx::records_table<vfx::class_icon_record>("table", {{"stalker", 2, icon, "class_stalker"}},
                                                           vfx::write_class_icon, options));
        add(14, vfx::records_table<vfx::weapon_info_record>(
                    "table", {{"rifle", 2, icon, {}, 7, "desc", "long", 101, 50, 1, 9}}, vfx::write_weapon_info,
                    options));
        add(15, vfx::records_table<vfx::weapon_attach_record>("table", {{2, {{1, 4}, {2, 8}}}, {3, {}}},
                                                              vfx::write_weapon_attach, options));
        add(16, vfx::records_table<vfx::trade_preset_record>("table", {{1, 2, {1, 0, 3}}}, vfx::write_trade_preset,
                                                             options));
        add(17, vfx::records_table<vfx::diary_level_record>(
                    "table", {{"Oska\\000", 1, "t", "c", "x", {{1, "a"}, {2, "b"}, {3, "c"}}}},
                    vfx::write_diary_level, options));
    }
}

// The level's tables (control byte: the record type in bits 0-1, the
// multiplayer mode in bits 2-3, as fuzz/game/level_tables.cpp reads them),
// plain and tagged; level weapons with a stored spawn of one crate.
void level_table_seeds(seed_folder& seeds)
{
    const auto add = [&](u8 kind, u8 mode, const bytes& table) {
        seeds.add("level_tables", joined({{u8(kind | mode << 2)}, table}));
    };
    vfx::entity_fields crate;
    crate.spawn = {.class_id = class_id_of("STATICPROP"), .id = 300};
    crate.object.visual = "crate";
    crate.is_static = true;
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::suit_type_record suit{"suit", 1, "body", "", "arms", "", "timer", 0.5f, {1, 2, 3, 4, 5, 6, 0}, {}};
        add(0, 0, vfx::records_table<vfx::suit_type_record>("table", {suit}, vfx::write_suit_type, options));
        vfx::mp_class_record cls;
        cls.suit = suit;
        cls.ammo = {{"pistol", 10}, {"rifle", 20}};
        cls.immunities = {{3, 0.5f}, {20, 0.1f}};
        cls.rank_weapons[0] = {{3, 30, 1}, {1, 10, 0}};
        add(1, 1, vfx::records_table<vfx::mp_class_record>("table", {cls}, vfx::write_mp_class, options));
        add(2, 0, vfx::records_table<vfx::wpn_data_record>("table", {{1, 2, false, {}, {}, false, false}},
                                                           vfx::write_wpn_data, options));
        add(2, 1, vfx::records_table<vfx::wpn_data_record>(
                      "table",
                      {{1, 2, true, vfx::entity_records({crate}), vfx::entity_list({crate}), true, true},
                       {2, 1, true, {}, {}, false, false}},
                      vfx::write_wpn_data, options));
        add(3, 0, vfx::records_table<vfx::weapon_diff_record>("table", {{1, 100, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
                                                              vfx::write_weapon_diff, options));
    }
}

// The environment's files (control byte: 0 a preset, 1 the lightning
// parameters, 2 the flare descriptions, as fuzz/game/environment_files.cpp
// reads them), plain and tagged.
void environment_file_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        seeds.add("environment_files", joined({{0}, vfx::environment_preset_file(vfx::demo_evening_preset(), options)}));
        seeds.add("environment_files", joined({{0}, vfx::environment_preset_file(vfx::demo_night_preset(), options)}));
        seeds.add("environment_files",
                  joined({{1}, vfx::environment_lightning_file(vfx::lightning_parameters{}, options)}));
        seeds.add("environment_files", joined({{2}, vfx::flares_file(vfx::demo_flares(), options)}));
    }
}

// The level's own records (control byte: the reader in bits 0-1, as
// fuzz/game/level_state.cpp reads them), plain and tagged.
void level_state_seeds(seed_folder& seeds)
{
    const auto add = [&](u8 reader, u8 options, const std::function<void(u_archive&)>& write) {
        seeds.add("level_state", joined({{reader}, archive_bytes(options, write)}));
    };
    // The environment's record at the head of "startup": presets the
    // environment lacks, a blend window of no length, times past 32 bits.
    const vfx::environment_state_record environments[] = {
        {.desc_0 = "gone", .desc_1 = "lost", .next_desc = "never", .next_time = 5},
        {.desc_0 = "day", .desc_1 = "night\\dark", .desc_time_0 = 7, .desc_time_1 = 7, .weight = 0.5f},
        {.desc_0 = "day", .desc_1 = "night\\dark", .desc_time_0 = -2147483647 - 1, .desc_time_1 = 2147483647,
         .next_desc = "day", .next_time = -5, .color_cube0 = "a", .color_cube1 = "b", .color_cube_time1 = 2147483647},
    };
    for (const vfx::environment_state_record& environment : environments)
        for (u8 options : {u8(0), u8(archive_def::debug_info)})
            add(0, options, [&environment](u_archive& out) {
                vfx::level_startup_record record;
                record.environment = environment;
                vfx::write_level_startup(out, record);
            });
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(0x10)}) {
        add(0, options, [](u_archive& out) {
            vfx::write_level_startup(out, {"intro", "sky", {1, 1, 1, 1}, "grade", 0.5f, 200, "l02", "theme",
                                           {300, 0xFFFF}, 3});
        });
        add(1, options, [](u_archive& out) {
            vfx::write_level_items(out, {300}, 0);
            for (const char* key : {"environment", "envmap"})
                out.w_str(0, key, "stringz", str_shared("day"));
            out.w_color_vec4f(0, "envmap_factor", "color, vec4f", {1, 1, 1, 1});
            out.w_str(0, "track", "stringz", str_shared("t"));
            out.w_fp32(0, "dao_base", "fp32", 0.5f);
            out.w_fp32(0, "view_distance", "fp32", 100);
            for (const char* key : {"next_level", "back_music", "color_cube"})
                out.w_str(0, key, "stringz", str_shared(key));
        });
        add(2, options, [](u_archive& out) { vfx::write_input_state(out, 0x21, {5, 6}); });
        add(3, options, [](u_archive& out) {
            auto rows = out.w_array(0, "long_particles", "rec_%04d", 2);
            vfx::write_particle_info(**rows->next(), {.name = "fire", .parent = 300, .color = 0xFF00FF00});
            vfx::write_particle_info(**rows->next(), {.name = "smoke", .locator = "top"});
        });
    }
}

} // namespace

// A small cube with four levels, in pieces that split the header and end
// a face exactly; one seed with a target of one level.
void cubemap_seeds(seed_folder& seeds)
{
    std::vector<vfx::rgba_image> faces;
    for (u32 face = 0; face < 6; ++face)
        faces.push_back(vfx::pattern_image(8, 8, face + 1));
    const bytes rgba = vfx::dds_cube_file(faces, vfx::dds_format::rgba32);
    const bytes dxt = vfx::dds_cube_file(faces, vfx::dds_format::dxt1);
    seeds.add("cubemap_pieces", joined({{3, 99, 0}, rgba}));
    seeds.add("cubemap_pieces", joined({{3, 0xD3, 0x01}, rgba}));
    seeds.add("cubemap_pieces", joined({{0, 47, 0}, dxt}));
}

void script_graph_seeds(seed_folder& seeds)
{
    // The fuzz target's block: its setting is its number of inputs (low
    // two bits) and outputs (next two).
    const auto block = [](u8 pins) {
        return vfx::script_block{"fuzz/block", [pins](u_archive& out) { out.w_u8(0, "pins", "u8", pins); }};
    };
    vfx::script_graph graph;
    graph.blocks = {block(0x0A), block(0x06), block(0x09), {"", {}, true, 0x0BADF00Du}};
    graph.links = {{0, 0, 1, 0}, {0, 1, 2, 0}, {1, 0, 2, 1}, {2, 1, 0, 0}, {0, 0, 3, 0}};
    graph.groups = {{"group", 1}};
    for (const u16 version : {u16(4), u16(9), u16(20)})
        for (const u8 options : {u8(0), u8(archive_def::inline_sections), u8(archive_def::debug_info)}) {
            graph.version = version;
            graph.section_form = version == 9;
            if (options == archive_def::inline_sections)
                graph.blocks.pop_back();  // an unknown block in place refuses the graph
            seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                                   vfx::write_script_graph(out, graph);
                                               })}));
            seeds.add("script_graph", joined({{0x01}, vfx::shared_script(graph, options)}));
            if (options == archive_def::inline_sections)
                graph.blocks.push_back({"", {}, true, 0x0BADF00Du});
        }

    // The combat-task, alert-search and precondition blocks, their records
    // at the edges: preconditions in, last and past the set, thresholds NaN
    // and negative, lookout bounds reversed.
    vfx::script_graph npc_settings;
    npc_settings.blocks = {vfx::precond_checker_block(0),
                           vfx::precond_checker_block(136),
                           vfx::precond_checker_block(137),
                           vfx::precond_checker_block(0xFFFFFFFF),
                           vfx::cover_invalid_block(true, std::numeric_limits<float>::quiet_NaN()),
                           vfx::cover_invalid_block(true, -1),
                           vfx::cover_task_params_block({.lookout_min = 800, .lookout_max = 300,
                                                         .lookout_cooldown_min = 3000, .lookout_cooldown_max = 1}),
                           vfx::make_scripted_block(true),
                           vfx::cover_combat_block(true),
                           vfx::no_combat_block(true),
                           vfx::alert_search_trigger_block(true),
                           vfx::trigger_block("triggers/wounded", true),
                           vfx::plain_npc_block("actions/alert search enable"),
                           vfx::plain_npc_block("actions/common_combat"),
                           vfx::plain_npc_block("actions/npc/wounded"),
                           vfx::plain_npc_block("actions/npc/flinch_clear"),
                           vfx::entity_ref_block(5)};
    const s16 reference = s16(npc_settings.blocks.size() - 1);
    for (s16 from = 0; from < 4; ++from)
        npc_settings.links.push_back({from, 0, reference, 0});
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, npc_settings);
                                           })}));

    // The biomass attack block (no settings of its own) with its biomass
    // and two candidates behind "attack_target", and its left blow fed back
    // into its own "default_state".
    vfx::script_graph biomass;
    biomass.blocks = {vfx::plain_npc_block("actions/npc/biomass_attack"), vfx::entity_ref_block(5),
                      vfx::entity_ref_block(6), vfx::entity_ref_block(7)};
    biomass.links = {{0, 0, 1, 0}, {0, 2, 2, 0}, {0, 2, 3, 0}, {0, 3, 0, 1}};
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, biomass);
                                           })}));
    // The two zombie triggers, both on one body, the ameba kind's Event
    // fed back into the plain one's "resurrect".
    vfx::script_graph zombies;
    zombies.blocks = {vfx::zombie_trigger_block(true, false), vfx::ameba_zombie_trigger_block(true, true, true),
                      vfx::entity_ref_block(5)};
    zombies.links = {{0, 1, 2, 0}, {1, 1, 2, 0}, {1, 0, 0, 2}};
    seeds.add("script_graph", joined({{0x00}, archive_bytes(0, [&](u_archive& out) {
                                          vfx::write_script_graph(out, zombies);
                                      })}));
    // The arahind's trigger and action on one arahind, the trigger's
    // "Weak Begin" fed into the action.
    vfx::script_graph arahind_blocks;
    arahind_blocks.blocks = {vfx::arahind_state_trigger_block(true, 2, true), vfx::arahind_state_block(2, 500),
                             vfx::entity_ref_block(5)};
    arahind_blocks.links = {{0, 1, 2, 0}, {1, 0, 2, 0}, {0, 4, 1, 0}};
    seeds.add("script_graph", joined({{0x00}, archive_bytes(0, [&](u_archive& out) {
                                          vfx::write_script_graph(out, arahind_blocks);
                                      })}));
    // Its record: as the demo writes it, a window that is no number, and
    // one reversed with no hit tags.
    seeds.add("static_data", vfx::biomass_large_static_record({.caption = "BIOMASS_LARGE"},
                                                              {.attack = {}, .min_distance = -3, .max_distance = 3,
                                                               .min_yaw = -1, .max_yaw = 1, .hit_tag_left = "hit_left",
                                                               .hit_tag_right = "hit_right"}));
    seeds.add("static_data", vfx::biomass_large_static_record({}, {.attack = {}, .min_distance = std::nanf(""),
                                                                   .max_distance = 3, .min_yaw = 0, .max_yaw = 0,
                                                                   .hit_tag_left = "", .hit_tag_right = ""}));
    seeds.add("static_data", vfx::biomass_large_static_record({}, {.attack = {}, .min_distance = 5, .max_distance = -5,
                                                                   .min_yaw = 1, .max_yaw = -1, .hit_tag_left = "",
                                                                   .hit_tag_right = ""}));

    // The reference blocks behind one output, then their save-game state
    // (a target cache each) after the graph record.
    vfx::script_graph references;
    references.blocks = {block(0x04),
                         vfx::entity_ref_block(5),
                         vfx::labeled_block("mark"),
                         vfx::player_block("entities/entity player", 1),
                         {"entities/entity self", {}},
                         vfx::cover_ref_block(0),
                         vfx::cover_name_block("door")};
    for (s16 target = 1; target < s16(references.blocks.size()); ++target)
        references.links.push_back({0, 0, target, 0});
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, references);
                                               for (u16 cached : {1, 2, 0, 1}) {
                                                   out.w_u32(0, "_old_result_size", "u32", cached);
                                                   for (u16 i = 0; i < cached; ++i)
                                                       out.w_entity_link(0, "_old_result", "entity_link", u16(5 + i));
                                               }
                                           })}));
}

// The level file target's first byte chooses a spawn file (0), a level
// description (1) or additional records (2).
void level_file_seeds(seed_folder& seeds)
{
    const auto with_kind = [](u8 kind, const bytes& file) {
        bytes seed{kind};
        seed.insert(seed.end(), file.begin(), file.end());
        return seed;
    };
    const bytes spawns = vfx::level_bin_data(vfx::level_startup(), vfx::demo_level_entities());
    seeds.add("level_file", with_kind(0, vfx::level_file(spawns)));
    seeds.add("level_file", with_kind(0, vfx::level_file(spawns, false)));
    seeds.add("level_file", with_kind(1, vfx::level_description(7u, {{3, {1, 2, 3, 4}}})));
    seeds.add("level_file", with_kind(1, vfx::level_description(std::nullopt)));
    seeds.add("level_file", with_kind(2, archive_bytes(vfx::entity_list_options, [](u_archive& out) {
                                          out.w_u16(0, "version", "u16", vfx::entity_list_version);
                                          for (const vfx::entity_fields& entity : vfx::demo_level_entities())
                                              vfx::write_entity(out, entity);
                                      })));
}

// Save and player files, good and damaged, behind the targets' control
// byte (bit 0: header only, or a build text).
void save_file_seeds(seed_folder& seeds)
{
    const auto with_control = [](u8 control, const bytes& file) {
        bytes seed{control};
        seed.insert(seed.end(), file.begin(), file.end());
        return seed;
    };
    const bytes prefix = vfx::save_prefix("Oska\\000", "PC_1");
    const vfx::save_parts small{prefix, vfx::text_like_bytes(3000), vfx::text_like_bytes(500)};
    const vfx::save_parts two_packets{prefix, vfx::text_like_bytes(0x30000 + 900), {}};
    const vfx::save_damage damages[] = {vfx::save_damage::none,          vfx::save_damage::wrong_magic,
                                        vfx::save_damage::wrong_part_crc, vfx::save_damage::truncated_part,
                                        vfx::save_damage::lying_raw_size, vfx::save_damage::huge_raw_size};
    for (const vfx::save_damage damage : damages) {
        seeds.add("save_file", with_control(0, vfx::save_file(small, damage)));
        seeds.add("player_file", with_control(1, vfx::player_file(prefix, "PC_1", damage)));
    }
    seeds.add("save_file", with_control(1, vfx::save_file(small)));
    seeds.add("save_file", with_control(0, vfx::save_file({prefix, {}, {}})));
    seeds.add("save_file", with_control(0, vfx::save_file(two_packets)));
    seeds.add("player_file", with_control(0, vfx::player_file(prefix, "")));
    // Player files holding the wrist timers' saved faces (the digital
    // kind's, then the analog kind's): all ones, out of step, and damaged.
    for (const timer_pair& pair : {timer_pairs[0], timer_pairs[3], timer_pairs[5], timer_pairs[6]}) {
        const bytes timers = joined({timer_view_state<player_timer_hud_item>(pair.filter_time, pair.shown_time, 0),
                                     timer_view_state<player_timer_Oska_hud_item>(pair.filter_time, pair.shown_time, 0)});
        seeds.add("player_file", with_control(1, vfx::player_file(timers, "PC_1")));
        seeds.add("player_file", with_control(0, vfx::player_file(timers, "", vfx::save_damage::lying_raw_size)));
    }
    seeds.add("player_file", with_control(1, vfx::player_file(timer_view_state<player_timer_hud_item>(40, 75, 0, true),
                                                              "PC_1", vfx::save_damage::truncated_part)));
}

// The texture server's script files and special textures, and the cloud
// copy of a save: whole, cut short, with duplicates, with bytes past the
// end, and delivered in pieces of several sizes.
void texture_file_seeds(seed_folder& seeds)
{
    const bytes aliases = vfx::texture_aliases_file({{"rock", "stone"}, {"a", "b"}, {"rock", "moss"}, {"", ""}});
    seeds.add("texture_aliases", aliases);
    seeds.add("texture_aliases", vfx::texture_aliases_file({}));
    seeds.add("texture_aliases", vfx::truncated(aliases, aliases.size() - 5));
    const bytes statics = vfx::static_textures_file(vfx::demo_static_textures());
    seeds.add("static_textures", statics);
    seeds.add("static_textures", vfx::truncated(statics, statics.size() / 2));
    const bytes subst = vfx::render_subst_file({{"lit", "lit_fast"}, {"sky", "sky_cheap"}, {"lit", "lit_slow"}});
    seeds.add("render_subst", subst);
    seeds.add("render_subst", vfx::truncated(subst, subst.size() - 3));

    float channels[3][9] = {};
    for (u32 i = 0; i < 27; ++i)
        channels[i / 9][i % 9] = 0.125f * float(i) - 1.0f;
    const bytes sky = vfx::sky_coefficients_file(channels);
    seeds.add("sky_coefficients", sky);
    seeds.add("sky_coefficients", vfx::truncated(sky, sky.size() - 1));
    seeds.add("sky_coefficients", joined({sky, {1, 2, 3}}));

    const s32 shift[3] = {12, -40, 3};
    const bytes grade = vfx::colorgrade_file(shift);
    for (const u32 piece : {1u, 4096u, 65536u}) {
        const bytes piece_size = le(piece - 1, 2);
        seeds.add("colour_grade", joined({piece_size, grade}));
        seeds.add("colour_grade", joined({piece_size, vfx::truncated(grade, grade.size() - 100)}));
        seeds.add("colour_grade", joined({piece_size, grade, {9, 9, 9, 9}}));
    }
    for (const u32 edge : {16u, 64u}) {
        const bytes map = vfx::lightmap_file(edge, 0x80);
        for (const u32 capacity : {edge * edge, edge * edge / 2, edge * edge * 2})
            seeds.add("light_map", joined({le(capacity, 3), le(4095, 2), map}));
    }

    const bytes save = vfx::save_file({vfx::save_prefix("Oska\\000", "PC_1"), vfx::text_like_bytes(300), {}});
    const u32 save_size = u32(save.size());
    seeds.add("cloud_file", joined({le(save_size, 4), le(save_size, 4), save}));
    seeds.add("cloud_file", joined({le(save_size, 4), le(save_size - 7, 4), vfx::truncated(save, save_size - 7)}));
    seeds.add("cloud_file", joined({le(save_size, 4), le(0xFFFFFFFFu, 4), save}));
    seeds.add("cloud_file", joined({le(0x80000000u, 4), le(0x80000000u, 4), save}));
}

// The game's checks before a load: a whole save, a newer one, a player file
// and names that must not become paths or console lines.
void save_load_seeds(seed_folder& seeds)
{
    const bytes header = vfx::save_header("Oska\\000", "PC_2013_05_14");
    seeds.add("save_load", vfx::save_file({header, vfx::text_like_bytes(300), vfx::text_like_bytes(40)}));
    seeds.add("save_load", vfx::save_file({vfx::save_header("Oska\\000", "PC_2013_05_14", 31), {}, {}}));
    seeds.add("save_load", vfx::player_file(vfx::save_prefix("Oska\\000", "PC_2013_05_14"), ""));
    for (const char* text : {"Oska\\000", "demo.1", "../x", "Oska\\000 -save x;quit"})
        seeds.add("save_load", bytes(text, text + std::strlen(text)));
}

// Both parts of a saved game's object chunks against the sample patch base:
// whole records of the patch base's images, skip records, active records.
void save_chunk_seeds(seed_folder& seeds)
{
    const auto twice = [](bytes part) {
        const bytes once = part;
        part.insert(part.end(), once.begin(), once.end());
        return part;
    };
    const std::vector<vfx::sample_patch_entry> base = vfx::sample_patch_base();
    const bytes dynamic = vfx::dynamic_chunk({vfx::full_record(310, base[1].dynamic), vfx::skip_record(300),
                                              vfx::skip_record(301, 320), vfx::skip_record(99)});
    const bytes active = vfx::active_chunk({vfx::active_record(301, 310, base[1].active),
                                            vfx::active_record(320, 301, std::nullopt)});
    seeds.add("save_chunks", vfx::save_chunks_input(dynamic, active));
    seeds.add("save_chunks", vfx::save_chunks_input(twice(dynamic), vfx::active_chunk({})));
    seeds.add("save_chunks", vfx::save_chunks_input(vfx::dynamic_chunk({}), active));
}

// Graphs of the game's block types whose classes keep their settings as
// read, with a fuzz block (one input, one output) linked to them.
void block_table_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    graph.blocks = {
        {"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x05); }},
        {"logic/delay",
         [](u_archive& out) {
             out.w_fp32(0, "min", "fp32", 1.5f);
             out.w_str(0, "name", "stringz", str_shared("wait"));
         }},
        {"actions/gateway", [](u_archive& out) { out.w_u32(0, "mask", "u32", 7); }},
        // Too loud, speech asked to play as music: held and switched off.
        vfx::play_sound_block({"lines\\hello", 5.0f, 2, 7, 0x0D, 3, 0.2f, 0.1f, true}),
        // Not a number and out of range: kept as read, held by the sound
        // manager.
        vfx::portal_throughput_block("door", std::numeric_limits<float>::quiet_NaN(), -5.0f, false),
        vfx::logical_volume_block(9.0f, 0xFFFFFFFFu, 200),
    };
    graph.links = {{0, 0, 1, 0}, {2, 0, 0, 0}, {0, 0, 3, 0}, {3, 0, 0, 0}, {0, 0, 4, 0}, {0, 0, 5, 0}};
    for (const u8 options : {u8(0), u8(archive_def::inline_sections), u8(archive_def::debug_info)}) {
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                           })}));
        seeds.add("script_graph", joined({{0x01}, vfx::shared_script(graph, options)}));
    }
}

// Trade triggers: 30 objects (past the block's 24), a trade type of 9, a
// preset past the game's table, a custom price link to an object the
// level lacks; a fuzz block drives its inputs and hears its outputs.
void trade_trigger_seeds(seed_folder& seeds)
{
    vfx::trade_trigger_settings crowded;
    crowded.objects_count = 30;
    crowded.trade_type = 9;
    crowded.trade_preset = 0xFFFF;
    crowded.custom_price = 4321;
    vfx::trade_trigger_settings three;
    three.objects_count = 3;
    three.reserved = {1, 2, 3};
    vfx::script_graph graph;
    graph.blocks = {{"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x05); }},
                    vfx::trade_trigger_block(crowded), vfx::trade_trigger_block(three)};
    graph.links = {{0, 0, 1, 0}, {0, 0, 2, 4}, {2, 1, 0, 0}, {2, 24, 0, 0}};
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                           })}));
        seeds.add("script_graph", joined({{0x01}, vfx::shared_script(graph, options)}));
    }
}

// The trade scene's blocks in graphs of the versions their records change
// at: trade triggers of 0, 24, 25 and 2^31 objects (the largest with no
// records behind it) and trade type 7, the exchange's older trigger of 0,
// 24, 25 and 70,000 objects (two records behind the last), a deal of cost 0xFFFFFFFF and one of
// 0, take-item blocks of every flag, purge-slot blocks with and without
// "attach_entity"; a fuzz block drives their inputs and hears their
// outputs, the trigger's first object commits the deal.
void trade_block_seeds(seed_folder& seeds)
{
    for (const u16 version : {u16(8), u16(9), u16(12), u16(13), u16(17), u16(18)}) {
        vfx::script_graph graph;
        graph.version = version;
        const s16 fuzz = graph.add({"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x05); }});
        s16 first_trigger = -1;
        for (const u32 count : {0u, 24u, 25u, 0x80000000u}) {
            vfx::trade_trigger_settings settings;
            settings.objects_count = count;
            settings.trade_type = count == 25 ? 7 : 0;
            if (count == 0x80000000u)
                settings.records = 1;
            const s16 trigger = graph.add(vfx::trade_trigger_block(settings));
            first_trigger = first_trigger < 0 && count ? trigger : first_trigger;
            graph.link(fuzz, 0, trigger, 0);
        }
        // The exchange's older trigger: 70,000 objects promised, two
        // records behind them.
        for (const u32 count : {0u, 24u, 25u, 70000u}) {
            vfx::bullet_exchange_settings exchange;
            exchange.version = version;
            exchange.objects_count = count;
            exchange.current_object = count / 2;
            if (count == 70000u)
                exchange.records = 2;
            const s16 trigger = graph.add(vfx::bullet_exchange_block(exchange));
            graph.link(fuzz, 0, trigger, 0);
            graph.link(fuzz, 0, trigger, 1);
        }
        const s16 rich = graph.add(vfx::trade_deal_block(0xFFFFFFFFu, "rich", "a cost past the price's range"));
        const s16 free = graph.add(vfx::trade_deal_block(0));
        const s16 purge = graph.add(vfx::trade_purge_slot_block({.slot = 2, .attach_entity = true, .version = version}));
        graph.add(vfx::trade_purge_slot_block({.slot = 8, .counter = 255, .version = version}));
        for (const u8 flags : {u8(0), u8(1), u8(2), u8(7), u8(0xFF)})
            graph.link(fuzz, 0, graph.add(vfx::trade_take_item_block(flags)), 0);
        const s16 target = graph.add(vfx::entity_ref_block(300));
        graph.link(first_trigger, vfx::trade_trigger_pins{24}.object_activate(0), rich, vfx::trade_deal_pins::commit);
        graph.link(fuzz, 0, free, vfx::trade_deal_pins::commit);
        graph.link(free, vfx::trade_deal_pins::success, purge, 0);
        graph.link(purge, vfx::trade_purge_slot_pins::destination, target, 0);
        graph.link(rich, vfx::trade_deal_pins::reference, target, 0);
        for (const u8 options : {u8(0), u8(archive_def::debug_info)})
            seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                                   vfx::write_script_graph(out, graph);
                                               })}));
    }
}

// The player's state, equipment, weapon, ammunition, money, life and
// surroundings triggers and the checkers, a fuzz block
// driving every input, in an old and a new graph; charger bounds that are
// not numbers; then (bit 1) the blocks' saved states, the filters
// trigger's times among them.
void player_state_trigger_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vfx::script_graph graph;
    graph.blocks = {{"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x05); }}};
    for (const char* type : vfx::player_state_trigger_types)
        graph.blocks.push_back(vfx::trigger_block(type, true));
    graph.blocks.push_back(vfx::active_item_trigger_block(true, 0x1234));
    graph.blocks.push_back(vfx::wear_trigger_block("triggers/gasmask", true, false));
    graph.blocks.push_back(vfx::wear_trigger_block("triggers/nightvision", false, true));
    graph.blocks.push_back(vfx::charger_trigger_block(true, 0.2f, 0.8f));
    graph.blocks.push_back(vfx::charger_trigger_block(true, nan, 0.5f));
    graph.blocks.push_back(vfx::trigger_block("triggers/torch", true));
    graph.blocks.push_back(vfx::out_of_filters_trigger_block(true, 30, true));
    graph.blocks.push_back(vfx::is_fire_trigger_block({.primary = 0x101, .secondary = 0, .dynamite = true}));
    graph.blocks.push_back(vfx::low_ammo_trigger_block(true, true));
    graph.blocks.push_back(vfx::ammo_absent_trigger_block(true, 0xFFFF, false));
    graph.blocks.push_back(vfx::money_trigger_block({.bill_money = 0, .spend_money = 0xFFFFFFFF, .money_check = 1}));
    graph.blocks.push_back(vfx::trigger_block("triggers/pneumo", true));
    graph.blocks.push_back(vfx::trigger_block("triggers/revive", true));
    graph.blocks.push_back(vfx::trigger_block("triggers/player on ai map", true));
    graph.blocks.push_back(vfx::object_is_close_trigger_block(true, 2.5f));
    graph.blocks.push_back(vfx::object_is_close_trigger_block(true, nan));
    graph.blocks.push_back(vfx::mouse_interest_trigger_block(true, 300, 1500));
    graph.blocks.push_back(vfx::property_bit_trigger_block(true, 0x10000001, 3));
    graph.blocks.push_back(vfx::property_bit_trigger_block(true, 0xFFFFFFFF, 255));
    for (const char* type : vfx::checker_types)
        graph.blocks.push_back(vfx::checker_block(type));
    for (s16 target = 1; target < s16(graph.blocks.size()); ++target)
        for (s16 input = 0; input < 3; ++input)
            graph.links.push_back({0, 0, target, input});
    graph.links.push_back({1, 0, 0, 0});
    for (const u16 version : {u16(7), u16(20)})
        for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
            graph.version = version;
            seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                                   vfx::write_script_graph(out, graph);
                                               })}));
            seeds.add("script_graph", joined({{0x01}, vfx::shared_script(graph, options)}));
        }
    graph.version = 20;
    seeds.add("script_graph", joined({{0x02}, archive_bytes(0, [&](u_archive& out) {
                                           vfx::write_script_graph(out, graph);
                                           for (size_t i = 1; i < graph.blocks.size(); ++i) {
                                               if (graph.blocks[i].type == "triggers/out of filters")
                                                   vfx::write_out_of_filters_state(out, 1, 31, 0xFFFFFFFF);
                                               else if (graph.blocks[i].type.rfind("checker/", 0) == 0)
                                                   vfx::write_action_state(out, true);
                                               else
                                                   vfx::write_trigger_state(out, u8(i % 4), 1);
                                           }
                                       })}));
}

// The entity event triggers: hit triggers with the weapon as a class id
// and (in a version-7 graph) as a short name, maximum powers of 50, 150,
// NaN and -5, the die, collision, health threshold, ameba and interest
// triggers and the bomb's arm action; use and bomb triggers with their
// class lists in both versions.
void entity_event_trigger_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vfx::hit_trigger_settings hit;
    std::vector<vfx::script_block> blocks;
    for (const float max : {50.0f, 150.0f, nan, -5.0f}) {
        hit.range_max = max;
        hit.range_min = max == 50.0f ? nan : 10.0f;
        blocks.push_back(vfx::hit_trigger_block(hit));
    }
    blocks.push_back(vfx::die_trigger_block(true, false, true));
    blocks.push_back(vfx::collision_trigger_block(true, 0xFFFF));
    blocks.push_back(vfx::health_threshold_block(false, true, 0.3f, 0, false));
    blocks.push_back(vfx::health_threshold_block(true, true, nan, -1, true));
    blocks.push_back(vfx::ameba_die_trigger_block(true, false));
    vfx::interest_trigger_settings interest;
    interest.bone = "head";
    blocks.push_back(vfx::interest_trigger_block(interest));
    interest.entity = 3;
    interest.distance = nan;
    interest.time = 0xFFFFFFFFu;
    blocks.push_back(vfx::interest_trigger_block(interest));
    blocks.push_back({"actions/arm_seige_bomb", {}});
    vfx::script_graph graph;
    graph.blocks = blocks;
    vfx::script_graph old_graph;
    old_graph.version = 7;
    hit.weapon_name = "DUPLET";
    old_graph.blocks = {vfx::hit_trigger_block(hit)};
    hit.weapon_name = "";
    old_graph.blocks.push_back(vfx::hit_trigger_block(hit));
    vfx::script_graph use_graph;
    vfx::script_graph old_use_graph;
    old_use_graph.version = 19;
    for (const bool wide : {false, true}) {
        vfx::script_graph& target = wide ? old_use_graph : use_graph;
        for (const std::vector<u32>& classes : {std::vector<u32>{}, std::vector<u32>{1, 2, 300}}) {
            vfx::use_trigger_settings use;
            use.wide_classes = wide;
            use.mp_classes = classes;
            use.use_action = "take";
            target.blocks.push_back(vfx::use_trigger_block(use));
            target.blocks.push_back(vfx::use_bomb_trigger_block(use));
            use.class_count = 70000;  // too many for the data
            target.blocks.push_back(vfx::use_trigger_block(use));
            target.blocks.push_back(vfx::use_bomb_trigger_block(use));
        }
    }
    for (const vfx::script_graph* each : {&graph, &old_graph, &use_graph, &old_use_graph})
        for (const u8 options : {u8(0), u8(archive_def::debug_info)})
            seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                                   vfx::write_script_graph(out, *each);
                                               })}));
}

// The run-time references (the player's items, the active weapon, the
// mounted gun and its hands, the user of each team, names empty, long and
// real, roles 0 and 255, target ids 0 and all ones, each beside what it
// links to) and the threshold, velocity, move and orientation triggers
// with settings out of range: thresholds above 1 and negative steps,
// velocities -1 and NaN, a range of 0, angles of 400 degrees and NaN.
void reference_trigger_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float wide = 6.981317f;
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 player = graph.add(vfx::player_block("entities/entity player", 0));
    for (const char* type : vfx::item_ref_types) {
        const s16 item = graph.add(vfx::item_ref_block(type));
        graph.link(item, 0, player, 0);
    }
    for (const u8 team : {u8(0), u8(5)})
        graph.add(vfx::user_ref_block(team));
    for (const std::string& name : {std::string(), std::string(300, 'n'), std::string("demo_crate_1")})
        graph.add(vfx::name_ref_block(name));
    for (const u32 role : {0u, 255u})
        graph.add(vfx::dialogs_actor_block(role));
    for (const u32 tid : {0u, 0xFFFFFFFFu}) {
        const s16 target = graph.add(vfx::target_npc_block(tid));
        graph.link(target, 0, player, 0);
    }
    const s16 high = graph.add(vfx::health_threshold_block(false, true, 1.5f, -0.25f, true));
    graph.link(start, 0, high, 2);
    graph.add(vfx::health_threshold_block(true, false, nan, -1, false));
    for (const float velocity : {-1.0f, nan, 2.0f}) {
        const s16 trigger = graph.add(vfx::velocity_trigger_block(true, velocity == 2.0f ? 300 : 0xFFFF, velocity));
        graph.link(trigger, 2, player, 0);
    }
    for (const float range : {0.0f, nan}) {
        const s16 move = graph.add(vfx::move_trigger_block(range));
        graph.link(start, 0, move, 0);
        graph.link(move, 0, player, 0);
    }
    graph.add(vfx::orientation_block(wide, nan, -wide, 1.0e30f));
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                           })}));
}

// The flow actions: the signal blocks in both layouts (the older in a
// version-2 graph), with and without field tags, with an unknown mode and
// an empty name, the destroy, view and keepsake actions aimed at an
// entity, and a scheduler registration whose save state follows the graph.
// A graph whose first block is a level start: plain and with field tags,
// and on the graph-and-state road (first byte 2) followed by the trigger's
// state and then `state`.
void add_action_graph_seeds(seed_folder& seeds, const vfx::script_graph& graph,
                            const std::function<void(u_archive&)>& state)
{
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                           })}));
    seeds.add("script_graph", joined({{0x02}, archive_bytes(0, [&](u_archive& out) {
                                           vfx::write_script_graph(out, graph);
                                           vfx::write_trigger_state(out, 1, 0);
                                           state(out);
                                       })}));
}

void flow_action_seeds(seed_folder& seeds)
{
    for (const u16 version : {u16(2), u16(20)}) {
        vfx::script_graph graph;
        graph.version = version;
        const bool older = version < 3;
        const s16 start = graph.add(vfx::level_start_block(true, 0));
        const s16 loud = graph.add(vfx::signal_action_block("actions/engine/signal", "finish_sig", 2, older));
        const s16 odd = graph.add(vfx::signal_action_block("actions/engine/signal", "", 3, older));
        const s16 far = graph.add(vfx::signal_action_block("actions/engine/net-signal", "finish_sig", 1, older));
        const s16 doomed = graph.add(vfx::entity_ref_block(300));
        const s16 reg = graph.add(vfx::scheduler_register_block(true));
        graph.link(start, 0, loud, 0);
        graph.link(start, 0, odd, 0);
        graph.link(start, 0, far, 0);
        graph.link(start, 0, reg, 0);
        graph.link(reg, 0, doomed, 0);
        for (const char* type : {"actions/destroy", "actions/level/viewentity", "actions/destroy-keepsakes",
                                 "actions/engine/disable_save"}) {
            const s16 action = graph.add({type, {}});
            graph.link(start, 0, action, 0);
            graph.link(action, 0, doomed, 0);
        }
        add_action_graph_seeds(seeds, graph,
                               [](u_archive& out) { vfx::write_scheduler_register_state(out, true, true); });
    }
}

// The actions that hit, push and change the world: hits with bone lists
// empty and with empty and repeated names, an explosion, forces and an
// attraction of zero ranges and reaches, a lightning of a NaN tilt (with
// and without a fitted length) and a discharge, an environment change of
// blend time -1, model names with two "@" and items longer than the
// renderer keeps, and 70,000 texture names; with their save state.
void world_action_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    std::vector<s16> actions;
    for (const char* bones : {"", "head,,head", ",", "spine,head,spine"})
        actions.push_back(graph.add(vfx::hit_action_block(300, 1, bones)));
    actions.push_back(graph.add(vfx::explode_action_block(nan, 255)));
    vfx::force_settings backwards;
    backwards.min_amount = 5, backwards.max_amount = 1, backwards.max_influence_dst = 0;
    actions.push_back(graph.add(vfx::force_action_block(backwards)));
    actions.push_back(graph.add(vfx::attraction_action_block({1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1})));
    actions.push_back(graph.add(vfx::attraction_action_block({0, 0, 0, 0, 0, 0, 0, 0, nan, 0, 0, 0}, "head")));
    actions.push_back(graph.add(vfx::collision_group_action_block(255)));
    actions.push_back(graph.add(vfx::aura_action_block()));
    actions.push_back(graph.add(vfx::lightning_block({.tilt = nan})));
    actions.push_back(graph.add(vfx::lightning_block({.altitude_from = -1, .tilt = nan, .adjust_size = false})));
    actions.push_back(graph.add(vfx::discharge_block({.model = "", .scale_from = nan})));
    actions.push_back(graph.add(vfx::change_environment_block("demo_evening", -1)));
    actions.push_back(graph.add(vfx::change_envmap_block("", {nan, 2, -1, 0})));
    actions.push_back(graph.add(vfx::change_env_layer_block("HALL", "")));
    actions.push_back(graph.add(vfx::texture_preset_block(std::string(300, 'r'))));
    actions.push_back(graph.add(vfx::swap_model_block("demo\\crate@a,b@c," + std::string(300, 'x'))));
    std::vector<std::string> names(70000, "t");
    actions.push_back(graph.add(vfx::texture_prestream_block(names)));
    for (const s16 action : actions) {
        graph.link(start, 0, action, 0);
        graph.link(action, 0, target, 0);
    }
    // The looks: texture names empty and long, blend and move times of -1,
    // NaN's bits, 0 and all ones, offsets of NaN; achievements of goals 0
    // and 2^31 under names no table knows, a score of -1.
    std::vector<s16> looks;
    u32 nan_bits = 0;
    std::memcpy(&nan_bits, &nan, sizeof(nan_bits));
    looks.push_back(graph.add(vfx::object_texture_block("", std::string(300, 't'))));
    looks.push_back(graph.add(vfx::object_texture_block(std::string(300, 'n'), "")));
    looks.push_back(graph.add(vfx::screen_texture_block(true, std::string(300, 's'))));
    looks.push_back(graph.add(vfx::play_cc_block("", 0xFFFFFFFF, false)));
    looks.push_back(graph.add(vfx::play_cc_block(std::string(300, 'c'), nan_bits, true)));
    looks.push_back(graph.add(vfx::water_move_block({nan, nan, nan}, 0)));
    looks.push_back(graph.add(vfx::water_move_block({0, 1, 0}, 0xFFFFFFFF)));
    looks.push_back(graph.add(vfx::water_blend_block(nan_bits)));
    looks.push_back(graph.add(vfx::achievement_block(true, "no_such_achievement", 0)));
    looks.push_back(graph.add(vfx::achievement_block(false, "no_such_achievement", s32(0x80000000u), false)));
    looks.push_back(graph.add(vfx::achievement_block(false, "", 0)));
    looks.push_back(graph.add(vfx::leaderboard_block(0, u32(-1))));
    // Linked from the start alone: some of them have no outputs.
    for (const s16 look : looks)
        graph.link(start, 0, look, 0);
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });
}

// The screen-text and hint blocks: a text record with times 1500 and
// 40000, positions 40000 and NaN, colours out of range and flags 0xFF; a
// hint with every flag and a NaN width, the hints switch and the game
// news aimed at an entity; with their save state ("finish_sig").
void hint_action_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const vfx::text_hud_settings text = vfx::odd_text_hud_settings();
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    const s16 screen = graph.add(vfx::text_hud_ind_block(text));
    const s16 hint = graph.add(vfx::hint_block("demo_screen_hint", 0xFF, {nan, 100, nan, -5}));
    const s16 hints = graph.add({"actions/engine/hints available", {}});
    const s16 news = graph.add({"actions/engine/game news", {}});
    for (const s16 action : {screen, hint, hints, news})
        graph.link(start, 0, action, 0);
    graph.link(news, 0, target, 0);
    graph.link(hint, 0, target, 0);
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });
}

// The menu, marker and multiplayer-info blocks: a page shown for a target,
// an overlay, a page name that names no page, the death page with 255
// tips, a team marker with all 24 fields away from their defaults (times
// 1500 and 40000, flags 0xFF), a communication marker whose target is its
// initiator; with and without their save state.
void menu_marker_action_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    const s16 page = graph.add(vfx::show_menu_block(false, "pause"));
    const s16 overlay = graph.add(vfx::show_menu_block(true, "pause"));
    const s16 missing = graph.add(vfx::show_menu_block(false, ""));
    const s16 death = graph.add(vfx::show_death_menu_block("general_hint", 255));
    const s16 marker = graph.add(vfx::team_marker_block({}));
    const s16 comm = graph.add(vfx::comm_marker_block(3));
    const s16 info = graph.add(vfx::mp_info_block(0xFF, true));
    for (const s16 action : {page, overlay, missing, death, marker, comm, info})
        graph.link(start, 0, action, 0);
    graph.link(page, 0, target, 0);
    graph.link(marker, 0, target, 0);
    graph.link(comm, 0, target, 0);
    graph.link(comm, 2, target, 0);
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });
}

// The world-text blocks: a 3D text on a target's bone turned 90 degrees with
// a position of 40000 and NaN, a size of 1500 and flags 0xFF, a price tag
// whose weapon entity is the target, a leaderboard with a label; with and
// without their save state.
void world_text_action_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    vfx::text_3d_settings odd;
    odd.offset = {40000, std::numeric_limits<float>::quiet_NaN(), -1};
    odd.rotation = 90;
    odd.key = "general_hint_1";
    odd.size = 1500;
    odd.h_alignment = 0xFF;
    odd.bone = "locator_center";
    odd.flags0 = 0xFF;
    const s16 text = graph.add(vfx::text_3d_block(odd));
    const s16 price = graph.add(vfx::weapon_price_block({}));
    const s16 board = graph.add(vfx::leaderboard_3d_block(odd, "general_hint_2", true, 1));
    for (const s16 action : {text, price, board})
        graph.link(start, 0, action, 0);
    graph.link(text, 0, target, 0);
    graph.link(price, 2, target, 0);
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });
}

// The console, render-setting, switch and feedback actions and the entity
// checks: turn light with "onoff" 3, vibration levels 5 and -1, a camera
// effect with no track and a NaN value, a velocity check with "min" above
// "max" and one with NaN bounds, a light scale and a view distance of NaN,
// a console line longer than the console keeps; with and without their
// save state ("finish_sig", "_activated").
void engine_action_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    const s16 scale = graph.add(vfx::light_scale_block(nan));
    const s16 distance = graph.add(vfx::view_distance_block(nan, 500));
    graph.link(start, 0, scale, 0);
    graph.link(start, 0, distance, 0);
    const vfx::script_block actions[] = {
        vfx::console_action_block("actions/console command", std::string(600, 'c')),
        vfx::console_action_block("actions/console echo", "! echoed"),
        vfx::turn_light_block(3, true),
        vfx::turn_ladder_block(true),
        {"actions/engine/make_ghost", {}},
        {"actions/engine/shadowcast", {}},
        {"actions/engine/measure fps", {}},
        vfx::vibration_block(5, -1, 0.1f, nan),
        vfx::cameraeffect_block("", {nan, -1, -1, 1, 1, -1, 1, 10, 0}, 0xFF, 300),
    };
    for (const vfx::script_block& each : actions) {
        const s16 action = graph.add(each);
        graph.link(start, 0, action, 0);
        graph.link(action, 0, target, 0);
    }
    for (const auto& [min, max] : {std::pair{5.0f, 2.0f}, std::pair{nan, nan}}) {
        const s16 check = graph.add(vfx::check_velocity_block(min, max));
        graph.link(start, 0, check, 0);
        graph.link(check, 3, target, 0);
    }
    const s16 state = graph.add({"checker/entity/state", {}});
    graph.link(start, 0, state, 0);
    graph.link(state, 2, target, 0);
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_light_scale_state(out, true, true); });
}

// The civil-mode action with every slot allowed, none, and a "slots"
// section cut after five choices, each activated at level start.
void civil_mode_action_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    for (const vfx::script_block& each :
         {vfx::civil_mode_block(1, 0x3FFFFF), vfx::civil_mode_block(0, 0), vfx::civil_mode_block(0xFF, 0x1F, 5)}) {
        const s16 action = graph.add(each);
        graph.link(start, 0, action, 0);
    }
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, false); });
}

// The map text actions, one with a key of 300 characters, activated and
// deactivated at level start, and the old milestone action.
void map_text_action_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    for (const vfx::script_block& each :
         {vfx::map_text_block("objective", 1, 2, true), vfx::map_text_block(std::string(300, 'k'), 0, 255, false)}) {
        const s16 action = graph.add(each);
        graph.link(start, 0, action, 0);
        graph.link(start, 0, action, 1);
    }
    graph.link(start, 0, graph.add(vfx::milestone_block("old")), 0);
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });
}

// The extended sound action in scripts of version 16 ("queueing" 0 to 3)
// and 17 ("flags"), with volumes 3, -1 and NaN and speech played as music.
void sound_action_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const u16 version : {u16(16), u16(17)}) {
        vfx::script_graph graph;
        graph.version = version;
        const s16 start = graph.add(vfx::level_start_block(true, 0));
        const s16 target = graph.add(vfx::entity_ref_block(300));
        const float volumes[] = {3, -1, nan, 1};
        for (u8 i = 0; i < 4; ++i) {
            const vfx::play_sound_settings sound = {"lines\\hello", volumes[i], 0, 7, u8(i == 3 ? 0x08 : 0x0D), 0,
                                                    0.5f, 0, i == 3};
            const s16 action = graph.add(vfx::play_sound_ex_block(sound, 40, 250, i, 30, version <= 16));
            graph.link(start, 0, action, 0);
            graph.link(action, 0, target, 0);
        }
        add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });
    }
}

// The particle, colour-animation and video actions: every flag bit, no
// effect name, a NaN colour, long modifier names, colour animations the
// library lacks, and videos with no name and a long one.
void particle_video_action_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    const vfx::script_block actions[] = {
        vfx::play_particles_block("smoke", 0xFF),
        vfx::play_particles_block("", 0),
        vfx::particles_color_block({nan, -1, 2, nan}),
        vfx::particle_modifier_block(std::string(300, 'a'), std::string(300, 'm')),
        vfx::play_coloranim_block("no such animation", false),
        vfx::play_coloranim_block(std::string(300, 'c'), true),
        vfx::play_video_block(""),
        vfx::play_video_block(std::string(600, 'v')),
    };
    for (const vfx::script_block& each : actions) {
        const s16 action = graph.add(each);
        graph.link(start, 0, action, 0);
        graph.link(action, 0, target, 0);
    }
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });
}

// The motion control, play-motion and skeleton blocks: every flag bit, a
// NaN and a zero divisor, frame 45, empty and long bone names.
void motion_action_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    std::vector<vfx::script_block> blocks;
    for (u8 flags = 0; flags < 8; ++flags) {
        vfx::motion_control_record record{"open", "close", "door", 0.5f, 0, 2, 1, 2, 2, flags};
        if (flags == 7) {
            record.accel_fwd = nan;
            record.spd_coef_decc = 0;
        }
        blocks.push_back(vfx::motion_control_block(record, flags == 3 ? "actions/gateway" : "actions/play motion control"));
    }
    blocks.push_back(vfx::motion_control_ch_block({"open", "open", "", 0, 0, 0, nan, 1, 1, 0xFF}, 45));
    blocks.push_back(vfx::show_bone_block("", true));
    blocks.push_back(vfx::show_bone_block(std::string(300, 'b'), false));
    blocks.push_back(vfx::skeleton_smooth_block(255));
    // The play-motion blocks: an empty motion, speeds 0, -1 and NaN, a
    // negative blend, every switch, a locator no skeleton has.
    blocks.push_back(vfx::play_motion_block({"", "default", 0, 0, 0, 0}));
    blocks.push_back(vfx::play_motion_block({"open", "door", -1, -1, 0xFF, 0xFF}, "actions/play animation"));
    blocks.push_back(vfx::play_motion_block({"open", "", nan, nan, 3, 7}));
    blocks.push_back(vfx::play_motion_ex_block({"open", "door", 12.5f, 900, 1, 7}, {"no such locator", 0xFF, nan, true}));
    for (const vfx::script_block& each : blocks) {
        const s16 action = graph.add(each);
        graph.link(start, 0, action, 0);
        graph.link(action, 0, target, 0);
    }
    // A play-motion ex block whose "object" (output 0; "target" is 1)
    // reaches cover evaluators of NaN, huge and negative distances and
    // weights, and of every kind.
    const s16 moving = graph.add(vfx::play_motion_ex_block({"open", "door", 0, 1, 0, 0}, {}));
    graph.link(start, 0, moving, 0);
    graph.link(moving, 1, target, 0);
    vfx::mp_evaluator_record odd_mp;
    odd_mp.min_enemy_dist = odd_mp.max_enemy_dist = nan;
    odd_mp.cover_group = "no such group";
    const vfx::script_block evaluators[] = {
        vfx::nearest_evaluator_block(nan, nan, nan, nan),
        vfx::nearest_evaluator_block(1e30f),
        vfx::nearest_evaluator_block(-5),
        vfx::near_enemy_evaluator_block("near enemy", {nan, 0, -1, 1e30f, true, nan}),
        vfx::near_enemy_evaluator_block("near player", {}),
        vfx::cover_evaluator_block("dirrandom"),
        vfx::cover_evaluator_block("hide"),
        vfx::cover_evaluator_block("escape"),
        vfx::cover_evaluator_block("random"),
        vfx::mp_evaluator_block("mp/near", odd_mp),
        vfx::mp_evaluator_block("mp/far", {}),
        vfx::mp_evaluator_block("mp/dm", odd_mp),
        vfx::mp_evaluator_block("mp/equidistant", odd_mp),
    };
    for (const vfx::script_block& each : evaluators)
        graph.link(moving, 0, graph.add(each), 0);
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });
}

// The move blocks: every move flag, a NaN offset, a move pose of NaNs; and
// the saved positions' states in the fuzz world's seventh graph (the
// player's saved position, then the saved poses): counts 0, 3, 65,535,
// 70,000 and one past the data.
void move_action_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float nan_pose[4][3] = {{nan, 0, 0}, {0, nan, 0}, {0, 0, 1}, {nan, nan, nan}};
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    const vfx::script_block blocks[] = {
        vfx::move_block(0x1F, {nan, 0, 1}),
        vfx::move_block(0xFF, {0, 0, 0}, "actions/savepos"),
        vfx::move_restore_block(0x1F, {1, 2, 3}, nan_pose),
    };
    for (const vfx::script_block& each : blocks) {
        const s16 action = graph.add(each);
        graph.link(start, 0, action, 0);
        graph.link(action, 0, target, 0);
    }
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });

    const std::pair<u32, u32> counts[] = {{0, 0}, {3, 3}, {65535, 2}, {70000, 1}, {4, 3}};
    for (const auto& [stored_count, stored_written] : counts) {
        const u32 count = stored_count, written = stored_written;
        seeds.add("graph_state", joined({{0x30}, archive_bytes(0, [&](u_archive& out) {
                                             out.w_u32(0, "blocks", "u32", 2);
                                             vfx::write_action_state(out, false);
                                             out.w_pose(0, "savedpos", "pose, matrix", m4f_identity);
                                             out.w_bool(0, "saved", "bool", true);
                                             vfx::write_action_state(out, false);
                                             vfx::write_savepos_state(out, count, written);
                                         })}));
    }
}

// The attachment, detach-all, HUD-attach, kill-zone, cut-scene and clone
// blocks' records, and the clone
// block's last copy in the saved-position graph's state.
void attach_clone_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    const vfx::script_block blocks[] = {
        vfx::attach_block(12, "hand", {nan, 0, 1}, false),
        vfx::attach_block(0xFFFF, "", {0, 0, 0}, true),
        vfx::detach_block(12),
        {"actions/clear_user", {}},
        vfx::attach_vs_block("", ""),
        vfx::attach_vs_block("opener", "door_script"),
        vfx::detach_all_block(true),
        vfx::detach_all_block(false),
        vfx::hud_attach_block("no such point", {nan, 0, 1}),
        vfx::hud_attach_block("", {0, 0, 0}),
        vfx::trigger_block("triggers/zone kill", true),
        {"actions/engine/cut_scene", {}},
        vfx::clone_block(0xFFFFFFFF, 0, "", 300, 12),
        vfx::clone_block(10000, 255, "copy", 300, 0xFFFF),
    };
    for (const vfx::script_block& each : blocks) {
        const s16 action = graph.add(each);
        graph.link(start, 0, action, 0);
        graph.link(action, 0, target, 0);
    }
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });

    for (const u16 last : {u16(0xFFFF), u16(300), u16(12), u16(4321)})
        seeds.add("graph_state", joined({{0x30}, archive_bytes(0, [&](u_archive& out) {
                                             out.w_u32(0, "blocks", "u32", 3);
                                             vfx::write_action_state(out, false);
                                             out.w_pose(0, "savedpos", "pose, matrix", m4f_identity);
                                             out.w_bool(0, "saved", "bool", false);
                                             vfx::write_action_state(out, false);
                                             vfx::write_savepos_state(out, 1, 1);
                                             vfx::write_clone_state(out, {300}, last);
                                         })}));
}

// The property, look, shape and placing blocks and the respawn blocks:
// "dao_val" -1, 200 and a NaN's bits, "scale" 0 and NaN, empty and unknown
// presets and colour animations, an empty "ground_holder", "max_distance"
// 0 and NaN; the state road carries each action's "finish_sig".
void entity_action_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    u32 nan_bits = 0;
    std::memcpy(&nan_bits, &nan, sizeof nan_bits);
    vfx::aux_value_record aux;
    aux.coloranim = "no such animation";
    aux.color[0] = nan;
    aux.blend_time[2] = -1;
    vfx::move_cover_record no_reach;
    no_reach.max_distance = 0;
    vfx::move_cover_record odd_reach;
    odd_reach.min_distance = nan;
    odd_reach.max_distance = -1;
    odd_reach.strict_lock = odd_reach.accessibility_check = true;
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    const vfx::script_block blocks[] = {
        vfx::set_useful_block(0x3),
        vfx::set_useful_block(0xFF),
        vfx::set_dao_block(0xFFFFFFFF, 0x3),
        vfx::set_dao_block(200, 0x1),
        vfx::set_dao_block(nan_bits, 0x2),
        vfx::set_aux_block(aux),
        vfx::set_aux_block({}),
        vfx::blink_block(true),
        vfx::plain_block("actions/entity/shadowed"),
        vfx::override_material_block(""),
        vfx::override_material_block("no such preset"),
        vfx::show_hitmark_block(true, true, nan),
        vfx::cap_health_block(nan, -1, true, true),
        vfx::plain_block("actions/stretchy_man"),
        vfx::plain_block("actions/break_ice"),
        vfx::scale_block({0, 1, 1}),
        vfx::scale_block({nan, 2, nan}),
        vfx::move_cover_block(no_reach),
        vfx::move_cover_block(odd_reach),
        vfx::plain_block("actions/action_move2camera"),
        vfx::ground_holder_block(""),
        vfx::ground_holder_block("main"),
        vfx::nearest_evaluator_block(0, nan, 0, -1),
    };
    for (const vfx::script_block& each : blocks) {
        const s16 action = graph.add(each);
        graph.link(start, 0, action, 0);
        graph.link(action, 0, target, 0);
    }
    add_action_graph_seeds(seeds, graph, [&](u_archive& out) {
        for (size_t i = 0; i < std::size(blocks); ++i)
            vfx::write_action_state(out, i % 2 == 0);
    });

    vfx::script_graph respawns;
    const s16 begin = respawns.add(vfx::level_start_block(true, 0));
    for (const char* type : {"actions/net/respawn_ex", "actions/net/respawn_multi"}) {
        const s16 respawn = respawns.add(vfx::plain_block(type));
        respawns.link(begin, 0, respawn, 0);
        respawns.link(respawn, 0, respawns.add(vfx::entity_ref_block(300)), 0);
    }
    add_action_graph_seeds(seeds, respawns, [](u_archive& out) { vfx::write_clone_state(out, {300}, 12); });
}

// The save, load, pause, presence, cut-scene, physics, HUD particle,
// locator particle and sound-control blocks' records: save names empty,
// long and with command separators, line breaks, path separators and "..";
// every "kinematic" case, "breakable" 255, preferred distances -1 and NaN,
// HUD groups 0x0103 and 0xFFFF, a NaN lift. Then the session graph's state
// (graph_state's graph 8): each action's "finish_sig".
void session_action_seeds(seed_folder& seeds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vfx::script_graph graph;
    const s16 start = graph.add(vfx::level_start_block(true, 0));
    const s16 target = graph.add(vfx::entity_ref_block(300));
    std::vector<vfx::script_block> blocks;
    for (const std::string& name : {std::string(), std::string(300, 'q'), std::string("a;quit"),
                                    std::string("a\nquit"), std::string("saves/a"), std::string("../up")}) {
        blocks.push_back(vfx::quick_save_block(name));
        blocks.push_back(vfx::quick_load_block(name));
    }
    for (const u8 kinematic : {u8(0), u8(1), u8(2), u8(3), u8(255)})
        blocks.push_back(vfx::change_physics_block(kinematic, 255));
    const vfx::script_block rest[] = {
        vfx::change_physics_block(255, 0),
        vfx::kinematic_block(false),
        vfx::block_breaking_block(true),
        vfx::zone_type_block(255),
        vfx::link_block("", "", true, -1),
        vfx::link_block("bone", "", true, nan),
        vfx::link_block("", "root", false, 3.5f),
        vfx::game_context_block(0xFFFF, 0),
        {"actions/engine/pause", {}},
        {"actions/engine/start_cut_scene", {}},
        {"actions/engine/end_cut_scene", {}},
        {"actions/engine/wipe_hud_particles", {}},
        vfx::play_hud_particles_block("demo\\hud_sparks", 0x0103, 0xFF),
        vfx::play_hud_particles_block("", 0xFFFF),
        vfx::stop_hud_particles_block(254, true),
        vfx::stop_hud_particles_block(255, false),
        vfx::play_particles_ex_block("sparks", 0x0F, "no such locator", true, nan),
        vfx::play_particles_ex_block("", 0, "", false, 0, {nan, 0, 0}),
        vfx::sound_control_block(true),
    };
    blocks.insert(blocks.end(), std::begin(rest), std::end(rest));
    for (const vfx::script_block& each : blocks) {
        const s16 action = graph.add(each);
        graph.link(start, 0, action, 0);
        graph.link(action, 0, target, 0);
    }
    add_action_graph_seeds(seeds, graph, [](u_archive& out) { vfx::write_action_state(out, true); });

    for (const bool finished : {false, true})
        seeds.add("graph_state", joined({{0x40}, archive_bytes(0, [&](u_archive& out) {
                                             out.w_u32(0, "blocks", "u32", 7);
                                             for (int i = 0; i < 5; ++i)
                                                 vfx::write_action_state(out, finished);
                                             vfx::write_action_state(out, !finished);
                                         })}));
}

// A control byte, then items of three u16 that pick from the target's ids:
// 0-2 the source tree, 3 the holder, 4-6 the ids reserved for its copy,
// 7 the marker.
void serial_clone_seeds(seed_folder& seeds)
{
    const auto items = [](u8 control, std::initializer_list<u16> picks) {
        bytes seed{control};
        for (u16 pick : picks) {
            seed.push_back(u8(pick));
            seed.push_back(u8(pick >> 8));
        }
        return seed;
    };
    seeds.add("serial_clone_list", items(1, {2, 4, 5, 1, 5, 6, 0, 6, 3}));
    seeds.add("serial_clone_list", items(2, {2, 4, 5, 1, 5, 6, 0, 6, 3, 7, 7, 7, 0, 4, 3}));
    seeds.add("serial_clone_list", items(5, {7, 7, 7, 2, 4, 0x8123, 0, 6, 3}));
}

// The movement control's target: a leading byte picks the reader (0 the
// static parameters, 1 the saved active data).
void mov_control_seeds(seed_folder& seeds)
{
    vfx::mov_control_fields fields;
    seeds.add("mov_control_data", joined({{0}, vfx::mov_control_static_record(fields)}));
    fields.force_fields = {{}, {.bone_name = "head", .is_bone = false, .use_mc_vel = true}};
    seeds.add("mov_control_data", joined({{0}, vfx::mov_control_static_record(fields)}));
    fields.claimed_count = 9;
    seeds.add("mov_control_data", joined({{0}, vfx::mov_control_static_record(fields)}));
    seeds.add("mov_control_data", joined({{1}, vfx::mov_control_active_record({.env = 3, .cur_box = 1})}));
    seeds.add("mov_control_data", joined({{1}, vfx::mov_control_active_record({.cur_box = 15, .ladder = 7})}));
}

// The force-field target: a leading byte picks the reader (0 the record,
// 1 the volumes, 2 both, as a "FORCE_FIELD" object's spawn data holds them).
void force_field_seeds(seed_folder& seeds)
{
    const auto spawn = [](const vfx::force_field_fields& fields) {
        return vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_force_field_spawn(out, fields); });
    };
    vfx::force_field_fields fields;
    const bytes record =
        vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_force_field_record(out, fields.record); });
    seeds.add("force_field_data", joined({{0}, record}));
    seeds.add("force_field_data", joined({{2}, spawn(fields)}));
    fields.record = {.type = 5, .params = {1, 2, 3, 4, 5, 6, 7, 8, 0.5f}, .flags0 = 0x11, .anim_type = 2};
    fields.volumes = {{.type = 0, .radius = 3}, {.type = 2, .radius = 1, .height = 4}, {.type = 7}};
    seeds.add("force_field_data", joined({{2}, spawn(fields)}));
    fields.volume_count = 70000;
    seeds.add("force_field_data", joined({{2}, spawn(fields)}));
}

// The physics shell's saved record: a leading byte picks the version (0 to
// 3: 9, 27, 29, 30) and, with bit 2, a breakable shell.
void shell_state_seeds(seed_folder& seeds)
{
    vfx::shell_record record;
    record.breaking_blocked = true;
    vfx::shell_record_element element;
    element.root_bid = 5;
    element.accumulated_impulse = 4;
    element.xform = {{{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}}};
    element.velocity = {1, 2, 3};
    element.bones = {7, 3, 7, 5};
    record.elements = {element, element};
    record.elements[1].root_bid = 9;
    record.elements[1].bones = {9, 11, 10};
    const u16 versions[] = {9, 27, 29, 30};
    for (u8 pick = 0; pick < 8; ++pick)
        seeds.add("physics_shell_state", joined({{pick}, vfx::archive_bytes(0, [&](u_archive& out) {
                                                     vfx::write_shell_record(out, record, versions[pick & 3]);
                                                 })}));
    seeds.add("physics_shell_state", joined({{3}, vfx::archive_bytes(0, [](u_archive& out) {
                                                 vfx::write_shell_record(out, {}, 30);
                                             })}));
    record.elements[0].shape_count = 40000;
    seeds.add("physics_shell_state", joined({{7}, vfx::archive_bytes(0, [&](u_archive& out) {
                                                 vfx::write_shell_record(out, record, 30);
                                             })}));
    record.elements[0].shape_count = -1;
    record.element_count = 70000;
    seeds.add("physics_shell_state", joined({{3}, vfx::archive_bytes(0, [&](u_archive& out) {
                                                 vfx::write_shell_record(out, record, 30);
                                             })}));
}

// The NPC physics body's target: a leading byte picks the reader (0 the
// static parameters, 1 the level placement, 2 the saved active data).
void npc_body_seeds(seed_folder& seeds)
{
    vfx::npc_body_fields fields;
    seeds.add("npc_body_data", joined({{0}, vfx::npc_body_static_record(fields)}));
    fields.movement.force_fields = {{}};
    fields.body[4] = 0;
    seeds.add("npc_body_data", joined({{0}, vfx::npc_body_static_record(fields)}));
    seeds.add("npc_body_data", joined({{1}, vfx::npc_body_dynamic_record(true)}));
    seeds.add("npc_body_data", joined({{1}, vfx::npc_body_dynamic_record(false)}));
    seeds.add("npc_body_data", joined({{2}, vfx::npc_body_active_record({})}));
    seeds.add("npc_body_data",
              joined({{2}, vfx::npc_body_active_record({.movement = {.env = 4, .ladder = 3},
                                                        .death_anim_on = true,
                                                        .platform = 12,
                                                        .connected = true})}));
}

// The NPC body's layers: a leading byte picks the layer (0 the level data,
// 1 the save state). A demo body's level data and save state, immunity ids
// 14 and 255, a graph parameter count of 0xFFFFFFFF, saved scripts (one
// with a part count of 70,000, a motion script of 255 parts), and "_flags" with the camera bit and no
// camera records.
void npc_state_seeds(seed_folder& seeds)
{
    // `kind` writes the kind's own level data after the body's.
    const auto placed = [](const vfx::npc_level_fields& npc, const std::function<void(u_archive&)>& kind = {}) {
        return archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_npc_level_head(out, npc);
            vfx::entity_spawn_fields entity;
            vfx::write_entity_head(out, entity);
            vfx::write_object_spawn(out, {.name = "demo_simple"});
            vfx::write_effect_spawn(out, {});
            vfx::write_entity_spawn(out, entity);
            vfx::write_npc_level_data(out, npc);
            if (kind)
                kind(out);
        });
    };
    const auto saved = [](const vfx::npc_active_fields& npc) {
        return archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 314});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, npc);
        });
    };
    const auto brain = [](u_archive& out) { vfx::write_simple_brain_active(out, {}); };
    seeds.add("npc_state", joined({{0}, placed({})}));
    // The harpy (bit 1): its level flag, then its save state with a
    // monster brain, the move mode and its own keys; a fall rate that is
    // not a number and a move mode past the last.
    vfx::npc_level_fields monster_npc;
    monster_npc.brain = [](u_archive& b) { vfx::write_monster_brain_level_data(b, {}); };
    const auto harpy_saved = [&](u8 mode, u8 flags, float rate) {
        return archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 4050});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [](u_archive& b) { vfx::write_monster_brain_active(b, {}); }});
            out.w_u8(0, "_vs_mmode", "u8", mode);
            out.w_bool8_bits(0, "flags", "bool8", flags);
            out.w_u32(0, "_ice_crack", "u32", 0xFFFFFFF0u);
            out.w_fp32(0, "_adjust_ground_dist", "fp32", rate);
        });
    };
    seeds.add("npc_state",
              joined({{2}, placed(monster_npc, [](u_archive& out) { out.w_bool(0, "always_crack_ice", "bool", true); })}));
    seeds.add("npc_state", joined({{3}, harpy_saved(1, 0x07, -0.003f)}));
    seeds.add("npc_state", joined({{3}, harpy_saved(9, 0xFF, std::numeric_limits<float>::quiet_NaN())}));
    // The aqua female (bit 2): her level data with the brain's roles, then
    // her save state: a role of 200, a spit point that is no number, a
    // climb and a spit of no known value.
    vfx::npc_level_fields aqua_npc;
    aqua_npc.brain = [](u_archive& b) {
        vfx::write_monster_brain_level_data(b, {});
        vfx::write_aqua_female_brain_level_data(b, {});
    };
    aqua_npc.presets = [](u_archive& out) {
        for (const char* key : {"water_damage_handle_preset", "climb_damage_handle_preset",
                                "spt_water_damage_handle_preset", "spt_surface_damage_handle_preset"})
            out.w_u32(0, key, "u32", 0);
    };
    const auto aqua_placed = placed(aqua_npc, [](u_archive& out) {
        out.w_entity_link(0, "head", "entity_link", 0xFFFF);
        out.w_fp32(0, "water_level", "fp32", 0.5f);
    });
    seeds.add("npc_state", joined({{4}, aqua_placed}));
    const auto aqua_saved = [&](u8 role, float x, u8 climb, u8 spit) {
        return archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 4060});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [&](u_archive& b) {
                                            vfx::write_monster_brain_active(b, {});
                                            vfx::write_aqua_female_brain_active(
                                                b, {.my_state = role, .last_sputum_hold_aloof = {x, 1, 2},
                                                    .wisle_timer = 0xFFFFFFFFu, .coast_timer = 400});
                                        }});
            out.w_u8(0, "_vs_mmode", "u8", 0);
            out.w_fp32(0, "_head_health", "fp32", x);
            out.w_u8(0, "_climb", "u8", climb);
            out.w_fp32(0, "_head_health_delta", "fp32", x);
            out.w_fp32(0, "_body_health_delta", "fp32", 0);
            out.w_fp32(0, "_climb_hit_was", "fp32", x);
            out.w_bool8_bits(0, "_flags", "bool8", 0x0F);
            out.w_u8(0, "_sputum", "u8", spit);
            out.w_fp32(0, "_sputum_hit_was", "fp32", x);
            out.w_bool(0, "_playing_sputum_crit", "bool", true);
            out.w_bool(0, "_sputum_die", "bool", false);
            out.w_bool(0, "_wait_in_hide", "bool", true);
        });
    };
    seeds.add("npc_state", joined({{5}, aqua_saved(1, 3, 255, 0)}));
    seeds.add("npc_state", joined({{5}, aqua_saved(200, std::numeric_limits<float>::quiet_NaN(), 7, 9)}));
    // The small aqua male (bit 3): its level data with a medium of 9 and a
    // head link to an entity that is not there, then its save state with a
    // climb and a sprint of no known value and amounts that are no number;
    // the big one (bit 4) with its attack count.
    vfx::npc_level_fields male_npc;
    male_npc.brain = [](u_archive& b) {
        vfx::write_monster_brain_level_data(b, {});
        b.w_u8(0, "am_state", "u8", 9);
        b.w_bool(0, "tired_closed", "bool", true);
    };
    male_npc.presets = [](u_archive& out) {
        for (const char* key : {"water_damage_handle_preset", "climb_damage_handle_preset",
                                "closed_damage_handle_preset", "sprint_damage_handle_preset"})
            out.w_u32(0, key, "u32", 0);
    };
    seeds.add("npc_state", joined({{8}, placed(male_npc, [](u_archive& out) {
                                       out.w_entity_link(0, "head", "entity_link", 0x1234);
                                       out.w_fp32(0, "water_level", "fp32", 0.5f);
                                   })}));
    seeds.add("npc_state", joined({{16}, placed(male_npc)}));
    const auto male_saved = [&](u8 climb, u8 sprint, float x) {
        return archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_object_state(out, {.id = 4070});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            vfx::write_npc_active(out, {.brain = [&](u_archive& b) {
                                            vfx::write_monster_brain_active(b, {});
                                            vfx::write_aqua_male_small_brain_active(
                                                b, {.hissing_cooldown = 700, .spec_sprint_timer = 0xFFFFFFFFu,
                                                    .spec_sprint_ex = sprint, .spec_sprint_speed = x,
                                                    .spec_sprint_target = {x, 0, 0, x}});
                                        }});
            out.w_u8(0, "_vs_mmode", "u8", 0);
            vfx::write_aqua_male_small_active(out, {.head_health = x, .head_health_delta = x, .climb_hit_was = x,
                                                    .climb = climb, .aqua_flags = 0x0F, .flags = 0x03,
                                                    .normal_mouth_crit_timer = 500});
        });
    };
    seeds.add("npc_state", joined({{9}, male_saved(255, 1, 2)}));
    seeds.add("npc_state", joined({{9}, male_saved(7, 9, std::numeric_limits<float>::quiet_NaN())}));
    seeds.add("npc_state", joined({{17}, archive_bytes(0x10, [&](u_archive& out) {
                                       vfx::write_object_state(out, {.id = 4071});
                                       vfx::write_effect_state(out, {});
                                       vfx::write_entity_state(out, {});
                                       vfx::write_npc_active(out, {.brain = [](u_archive& b) {
                                                                       vfx::write_monster_brain_active(b, {});
                                                                       b.w_u8(0, "_usual_attack_cur", "u8", 200);
                                                                       b.w_u8(0, "_usual_attack_max", "u8", 3);
                                                                   }});
                                       out.w_u8(0, "_vs_mmode", "u8", 0);
                                   })}));
    seeds.add("npc_state", joined({{0}, placed({.dying_from = 9, .flags = 0xFF, .offmesh_penalty = 3})}));
    seeds.add("npc_state", joined({{1}, saved({.brain = brain})}));
    vfx::npc_active_fields past;
    past.brain = brain;
    past.immunities = {{14, 2}, {255, 2}, {1, 0.5f}};
    seeds.add("npc_state", joined({{1}, saved(past)}));
    seeds.add("npc_state", joined({{1}, saved({.param_count = 0xFFFFFFFF, .brain = brain})}));
    // A motion script of two parts and a goto script whose part count is
    // damaged.
    seeds.add("npc_state", joined({{1}, saved({.scripts = {{.id = 16, .name = "demo_motion", .part_codes = {97, 90}},
                                                           {},
                                                           {},
                                                           {.part_codes = {1}, .part_count = 70000}},
                                               .brain = brain})}));
    seeds.add("npc_state", joined({{1}, saved({.scripts = {{.part_codes = std::vector<u32>(255, 1)}}, .brain = brain})}));
    // A graph lock naming an entity the level does not have.
    seeds.add("npc_state", joined({{1}, saved({.brain = brain, .lock_entity = 4000, .lock_idx = 2})}));
    const vfx::bytes camera_bit = archive_bytes(0x10, [&](u_archive& out) {
        vfx::write_object_state(out, {.id = 314});
        vfx::write_effect_state(out, {});
        vfx::write_entity_state(out, {});
        out.w_str(0, "_request", "stringz", str_shared());
        out.w_bool(0, "_request_begin0", "bool", false);
        out.w_bool(0, "_request_begin1", "bool", false);
        out.w_bool(0, "_request_end", "bool", false);
        out.w_u32(0, "_param_values", "u32", 0);
        for (int i = 0; i < 6; ++i)
            vfx::write_ai_script(out, {});
        out.w_bool8_bits(0, "_flags", "bool8", 0x0C);
    });
    seeds.add("npc_state", joined({{1}, camera_bit}));
}

// The loading screen's target: a leading byte picks the reader (0 the
// loading data, 1 a screen description, 2 the map-loader table).
void loading_screen_seeds(seed_folder& seeds)
{
    const vfx::screen_record screen = vfx::demo_screen_000();
    for (u8 options : {u8(0), u8(0x01)}) {
        seeds.add("loading_screen", joined({{0}, vfx::loader_data_file(vfx::demo_loader_data(), options)}));
        seeds.add("loading_screen", joined({{1}, vfx::screen_description(screen, options)}));
        seeds.add("loading_screen", joined({{2}, vfx::maploader_datas_table({screen.head}, options)}));
    }
}

// The font target reads every seed as a font file, a BMFont file and a
// grid font's archive.
void font_seeds(seed_folder& seeds)
{
    vfx::font_record localized = vfx::demo_fonts()[0];
    localized.lang = "ru";
    localized.glyphs.resize(40);
    for (u8 options : {u8(0), u8(0x01)}) {
        seeds.add("font_file", vfx::font_file(vfx::demo_fonts(), options));
        seeds.add("font_file", vfx::font_file({localized}, options));
        seeds.add("font_file", vfx::grid_font_archive({"fonts\\grid"}, options));
    }
    const vfx::bytes fnt = vfx::bmfont_file(18, 256, 256, {{65, 0, 0, 9, 12, 0, 1, 10}, {300, 12, 0, 9, 12, 0, 1, 10}},
                                            {{1, {9, 0, 'x'}}});
    seeds.add("font_file", fnt);
    seeds.add("font_file", vfx::truncated(fnt, fnt.size() - 7));
}

void player_carry_seeds(seed_folder& seeds)
{
    const auto carried = [](u16 id, u16 parent, const char* name) {
        vfx::entity_fields fields;
        fields.spawn = {.class_id = CLSID_ENTITY, .id = id, .parent_id = parent};
        fields.object = {.name = name, .visual = "crate"};
        return fields;
    };
    vfx::player_data_fields data{.entities = {carried(3, 0xFFFF, "player"), carried(4, 3, "gun"),
                                              carried(300, 3, "bag"), carried(301, 300, "strap")}};
    data.states = std::vector<vfx::carried_state>{{.object = {.id = 3}}, {.object = {.id = 4}},
                                                  {.object = {.id = 300}}, {.object = {.id = 301}}};
    seeds.add("player_carry", vfx::player_data_chunk(data));
    data.states = std::nullopt;
    seeds.add("player_carry", vfx::player_data_chunk(data));
}

// Game-flow, video and script triggers firing a toggle action, then their
// save-game state (one state out of range) after the graph record.
void game_flow_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    graph.blocks = {vfx::level_start_block(true, 1), vfx::level_next_block(false, true),
                    vfx::trigger_block("triggers/gameloaded", true), vfx::trigger_block("triggers/any_input", false),
                    {"actions/toggle", {}}};
    for (s16 source = 0; source < 4; ++source)
        graph.links.push_back({source, 0, 4, s16(source % 3)});
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                               vfx::write_trigger_state(out, 2, 1);
                                               vfx::write_trigger_state(out, 3, 2);
                                               vfx::write_trigger_state(out, 7, 3);
                                               vfx::write_trigger_state(out, 0, 0);
                                               vfx::write_action_state(out, true);
                                           })}));

    vfx::script_graph answers;
    const char* const kinds[] = {
        "triggers/auto_save_info", "triggers/game/ranger mode", "triggers/game_mode",
        "triggers/load_no_available", "triggers/continue_no_available", "triggers/playvideo",
        "triggers/stopvideo", "triggers/start_script", "triggers/stop_script",
    };
    for (const char* kind : kinds)
        answers.add(vfx::trigger_block(kind, answers.blocks.size() % 2 == 0));
    const s16 toggle = answers.add({"actions/toggle", {}});
    for (s16 source = 0; source < toggle; ++source)
        answers.link(source, 0, toggle, s16(source % 3));
    seeds.add("script_graph", joined({{0x02}, archive_bytes(0, [&](u_archive& out) {
                                           vfx::write_script_graph(out, answers);
                                           for (s16 each = 0; each < toggle; ++each)
                                               vfx::write_trigger_state(out, u8(each % 5), u8(each % 4));
                                           vfx::write_action_state(out, false);
                                       })}));
}

// Saved script state for fuzz/objects/graph_state.cpp: each graph's state as
// its blocks keep it, and block references with callbacks aimed at the world's
// blocks by the block library's codes.
void graph_state_seeds(seed_folder& seeds)
{
    const auto state = [](u_archive& out, u32 value) {
        out.w_u32(0, "value", "u32", value);
        out.w_str(0, "text", "stringz", str_shared("kept"));
    };
    seeds.add("graph_state", joined({{0x00}, archive_bytes(0, [&](u_archive& out) {
                                         out.w_u32(0, "blocks", "u32", 3);
                                         state(out, 1);
                                         state(out, 2);
                                     })}));
    seeds.add("graph_state", joined({{0x08}, archive_bytes(0, [&](u_archive& out) {
                                         out.w_u32(0, "blocks", "u32", 2);
                                         state(out, 3);
                                     })}));
    seeds.add("graph_state", joined({{0x10}, archive_bytes(0, [&](u_archive& out) {
                                         out.w_u32(0, "blocks", "u32", 5);
                                         state(out, 4);
                                         state(out, 5);
                                         state(out, 6);
                                     })}));
    const auto reference = [](u_archive& out, u16 entity, const char* name, u16 graph, u16 block) {
        out.w_u16(0, "entity", "u16", entity);
        out.w_str(0, "name", "stringz", str_shared(name));
        out.w_u16(0, "idx", "u16", graph);
        out.w_u16(0, "block", "u16", block);
    };
    for (u8 mode : {u8(0x01), u8(0x03), u8(0x05)}) {
        seeds.add("graph_state", joined({{mode}, archive_bytes(0, [&](u_archive& out) {
                                             out.w_bool(0, "has_data", "bool", true);
                                             reference(out, 300, "second", 1, 3);
                                             out.w_u8(0, "type", "u8", 1);
                                             reference(out, 300, "second", 0, 0);
                                             out.w_u32(0, "code", "u32", crc32_of("hfs_text_splash:on_finish"));
                                             out.w_bool(0, "has_data", "bool", false);
                                             out.w_u8(0, "type", "u8", 1);
                                             reference(out, 12, "first", 0, 2);
                                             out.w_u32(0, "code", "u32", crc32_of("trigger_die:on_begin"));
                                         })}));
    }
    // The player triggers' checks queued after a load, aimed at blocks of
    // the world's graphs.
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         out.w_bool(0, "has_data", "bool", false);
                                         for (const char* code : {"trigger_milestone:on_check",
                                                                  "trigger_weapon_taking:on_check",
                                                                  "trigger_gasmask_clear:on_check"}) {
                                             out.w_u8(0, "type", "u8", 1);
                                             reference(out, 12, "first", 0, 2);
                                             out.w_u32(0, "code", "u32", crc32_of(code));
                                         }
                                     })}));
}

// The alert-search, precondition, cover-invalid and wounded blocks and
// the combat-task actions of the fuzz world's tenth graph (the second
// object's seventh): the triggers on and off, linking and registered
// flags set and odd, each action's "finish_sig", and the same cut short.
void npc_combat_block_state_seeds(seed_folder& seeds)
{
    for (const u8 flags : {u8(0), u8(3), u8(0xFF)}) {
        const bytes state = archive_bytes(0, [&](u_archive& out) {
            out.w_u32(0, "blocks", "u32", 12);
            vfx::write_trigger_state(out, 1, flags);
            out.w_bool(0, "allow_end", "bool", flags != 0);
            vfx::write_action_state(out, true);
            vfx::write_trigger_state(out, flags == 0xFF ? 7 : 0, flags);
            vfx::write_trigger_state(out, 1, flags);
            for (int action = 0; action < 7; ++action)
                vfx::write_action_state(out, (action & 1) != 0);
        });
        seeds.add("graph_state", joined({{0x48}, state}));
        seeds.add("graph_state", joined({{0x48}, bytes(state.begin(), state.end() - 4)}));
    }
}

// The trade blocks of the fuzz world's saved-position graph (the first
// object's third, blocks 3 and 4): the purge block's last item (none, the
// two owners, an id the registry lacks) after the blocks before it, and a
// take check queued on the take-item block as a save holds it.
void trade_block_state_seeds(seed_folder& seeds)
{
    for (const u16 last : {u16(0xFFFF), u16(300), u16(12), u16(4321)})
        seeds.add("graph_state", joined({{0x30}, archive_bytes(0, [&](u_archive& out) {
                                             out.w_u32(0, "blocks", "u32", 5);
                                             vfx::write_action_state(out, false);
                                             out.w_pose(0, "savedpos", "pose, matrix", m4f_identity);
                                             out.w_bool(0, "saved", "bool", true);
                                             vfx::write_action_state(out, false);
                                             vfx::write_savepos_state(out, 1, 1);
                                             vfx::write_clone_state(out, {300}, 12);
                                             vfx::write_action_state(out, true);
                                             out.w_u32(0, "_old_result_size", "u32", 1);
                                             out.w_entity_link(0, "_old_result_0", "entity_link", last);
                                             out.w_u16(0, "_last_item", "u16", last);
                                             vfx::write_action_state(out, false);
                                         })}));
    const icallback_targets::block_ref take{12, str_shared("first"), 2, 4};
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         out.w_bool(0, "has_data", "bool", true);
                                         write_block_ref(out, take);
                                         out.w_u8(0, "type", "u8", 1);
                                         write_block_ref(out, take);
                                         out.w_u32(0, "code", "u32", crc32_of("trade_take_item:mt_take"));
                                     })}));
}

// The use and bomb triggers of the fuzz world's eighth graph: their state
// with the begin/end mode on and off and each flag, the bomb's team (3 is
// no team the game knows), then the state block's and the action states of
// its water move, water blend and colour cube.
void use_trigger_state_seeds(seed_folder& seeds)
{
    for (const u8 flags : {u8(0), u8(1), u8(2), u8(4), u8(7), u8(0xFF)})
        seeds.add("graph_state", joined({{0x38}, archive_bytes(0, [&](u_archive& out) {
                                             out.w_u32(0, "blocks", "u32", 10);
                                             vfx::write_use_trigger_state(out, 1, flags != 2, flags);
                                             vfx::write_use_trigger_state(out, 1, true, flags);
                                             out.w_u8(0, "user_team", "u8", flags == 0 ? 3 : 1);
                                             out.w_u32(0, "value", "u32", 3);
                                             out.w_str(0, "text", "stringz", str_shared("kept"));
                                             for (u32 action = 0; action < 3; ++action)
                                                 vfx::write_action_state(out, (flags >> action) & 1);
                                         })}));
}

// The eighth graph's water move with ends pending as a save holds them
// ("action:on_end", once and twice), the same end aimed at the blocks
// around it (the blend, the colour cube, the texture, achievement and
// leaderboard blocks, which answer it or refuse it), and the texture
// blocks' queued activations.
void world_look_callback_seeds(seed_folder& seeds)
{
    const auto aimed = [](u_archive& out, u16 block, const char* code) {
        const icallback_targets::block_ref ref{300, str_shared("second"), 4, block};
        out.w_bool(0, "has_data", "bool", true);
        write_block_ref(out, ref);
        out.w_u8(0, "type", "u8", 1);
        write_block_ref(out, ref);
        out.w_u32(0, "code", "u32", crc32_of(code));
    };
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         aimed(out, 3, "action:on_end");
                                         aimed(out, 3, "action:on_end");
                                     })}));
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         for (u16 block = 3; block < 10; ++block)
                                             aimed(out, block, "action:on_end");
                                         for (u16 block = 6; block < 8; ++block) {
                                             aimed(out, block, "base_action:on_activate");
                                             aimed(out, block, "base_action:on_deactivate");
                                             aimed(out, block, "action_screen_texture_change:on_activate");
                                         }
                                     })}));
}

// A saved callback by `code` aimed at `block` of the fuzz world's
// colour-animation graph (the second object's fourth), with the reference
// it leads back through.
void write_world_callback(u_archive& out, u16 block, const char* code)
{
    const icallback_targets::block_ref ref{300, str_shared("second"), 3, block};
    out.w_bool(0, "has_data", "bool", true);
    write_block_ref(out, ref);
    out.w_u8(0, "type", "u8", 1);
    write_block_ref(out, ref);
    out.w_u32(0, "code", "u32", crc32_of(code));
}

// The velocity trigger after the use triggers and the look actions of the
// fuzz world's eighth graph: each state byte (4 and 255 beyond the states)
// with each flag.
void velocity_trigger_state_seeds(seed_folder& seeds)
{
    for (const u8 state : {u8(0), u8(1), u8(2), u8(3), u8(4), u8(0xFF)})
        for (const u8 flags : {u8(0), u8(1), u8(2), u8(0xFF)})
            seeds.add("graph_state", joined({{0x38}, archive_bytes(0, [&](u_archive& out) {
                                                 out.w_u32(0, "blocks", "u32", 11);
                                                 vfx::write_use_trigger_state(out, 1, true, 0);
                                                 vfx::write_use_trigger_state(out, 1, true, 0);
                                                 out.w_u8(0, "user_team", "u8", 1);
                                                 out.w_u32(0, "value", "u32", 3);
                                                 out.w_str(0, "text", "stringz", str_shared("kept"));
                                                 for (u32 action = 0; action < 3; ++action)
                                                     vfx::write_action_state(out, false);
                                                 vfx::write_trigger_state(out, state, flags);
                                             })}));
}

// The colour animations of the fuzz world's sixth graph (one that ends by
// itself, one looping): their action states, and deactivations restored as
// a save queues them, beside an activation and an end.
void coloranim_state_seeds(seed_folder& seeds)
{
    seeds.add("graph_state", joined({{0x28}, archive_bytes(0, [&](u_archive& out) {
                                         out.w_u32(0, "blocks", "u32", 2);
                                         vfx::write_action_state(out, true);
                                         vfx::write_action_state(out, false);
                                     })}));
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         for (const char* code : {"base_action:on_activate", "base_action:on_deactivate",
                                                                  "base_action:on_deactivate", "action:on_end"})
                                             for (u16 block = 0; block < 2; ++block)
                                                 write_world_callback(out, block, code);
                                     })}));
}

// The play-motion blocks of the fuzz world's colour-animation graph (its
// blocks 2 and 3): their action states ("finish_sig" set and clear), and
// the motion ends a save holds for them, with a code neither knows.
void play_motion_state_seeds(seed_folder& seeds)
{
    seeds.add("graph_state", joined({{0x28}, archive_bytes(0, [&](u_archive& out) {
                                         out.w_u32(0, "blocks", "u32", 4);
                                         for (const bool finished : {false, true, true, false})
                                             vfx::write_action_state(out, finished);
                                     })}));
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         for (const char* code : {"action:on_end", "action:on_end",
                                                                  "action_play_motion:on_nothing"})
                                             for (u16 block = 2; block < 4; ++block)
                                                 write_world_callback(out, block, code);
                                     })}));
}

// The station blocks' saved callbacks by name, aimed at the fuzz world's
// colour animations (blocks of other types, which refuse them) and under
// names nobody registered, and an action state whose "finish_sig" is 7.
void station_callback_seeds(seed_folder& seeds)
{
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         for (const char* code :
                                              {"drezina_goto_target:do_finished", "drezina_goto_target:on_approached",
                                               "drezina_hand_stop:on_finish", "drezina_driver_mode_hand:pin_pump_medium_cb",
                                               "action_npc_state:on_blend_started", "action_npc_state:on_started",
                                               "drezina_goto_target:do_nothing_such", "action_npc_state:on_end"})
                                             write_world_callback(out, 0, code);
                                     })}));
    seeds.add("graph_state", joined({{0x28}, archive_bytes(0, [&](u_archive& out) {
                                         out.w_u32(0, "blocks", "u32", 2);
                                         out.w_u8(0, "finish_sig", "bool", 7);
                                         vfx::write_action_state(out, false);
                                     })}));
}

// The delays' save-game states in the fuzz world's fourth graph (a delay,
// a repeating delay, a boosted countdown, a state block), and their saved
// timer step restored onto each.
void delay_seeds(seed_folder& seeds)
{
    for (const float speed : {1.5f, -2.0f}) {
        seeds.add("graph_state", joined({{0x18}, archive_bytes(0, [&](u_archive& out) {
                                             out.w_u32(0, "blocks", "u32", 4);
                                             vfx::write_delay_state(out, true, u32(-700));
                                             vfx::write_delay_state(out, true, 0xFFFFFFFEu);
                                             out.w_u32(0, "_cur_time", "u32", 250);
                                             vfx::write_delay_net_state(out, true, u32(-3000), 4000, 120000);
                                             vfx::write_delay_hq_state(out, {1000, 5000, 0.5f, speed, 1.0f});
                                             out.w_u32(0, "value", "u32", 9);
                                             out.w_str(0, "text", "stringz", str_shared("kept"));
                                         })}));
    }
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         for (u16 block = 0; block < 4; ++block) {
                                             out.w_bool(0, "has_data", "bool", false);
                                             out.w_u8(0, "type", "u8", 1);
                                             out.w_u16(0, "entity", "u16", 300);
                                             out.w_str(0, "name", "stringz", str_shared("second"));
                                             out.w_u16(0, "idx", "u16", 2);
                                             out.w_u16(0, "block", "u16", block);
                                             out.w_u32(0, "code", "u32", crc32_of("delay:on_timer"));
                                         }
                                     })}));

    // Delays behind a fuzz block's outputs, so that signalling starts them.
    vfx::script_graph graph;
    const s16 source = graph.add({"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x0C); }});
    const s16 once = graph.add(vfx::delay_block({0, 0, false, true}));
    const s16 repeating = graph.add(vfx::delay_ex_block({300, 900, true, true}, 2, 50));
    const s16 countdown = graph.add(vfx::delay_hq_block({{10000, 0, true, true}, 100, true, 0.5f}));
    graph.link(source, 0, once, 0);
    graph.link(source, 1, repeating, 0);
    graph.link(source, 2, countdown, 0);
    graph.link(once, 0, repeating, 7);
    graph.link(countdown, 0, repeating, 1);
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph",
                  joined({{0x00}, archive_bytes(options, [&](u_archive& out) { vfx::write_script_graph(out, graph); })}));
}

// Lockers, conditions, the hub and counters in one chain, then their
// save-game state (counts and input bits out of range, an unset counter);
// "quant" from 0 to 255; held passes and queued evaluations saved as
// callbacks aimed at blocks of other types.
void logic_flow_seeds(seed_folder& seeds)
{
    for (const u8 quant : {u8(0), u8(2), u8(255)}) {
        vfx::script_graph graph;
        const s16 locker = graph.add(vfx::locker_block("logic/locker_base", 0xF2));
        const s16 heavy = graph.add(vfx::locker_block("logic/locker", 0x04));
        const s16 exposed = graph.add(vfx::locker_block("logic/exposed_locker", 0x09, "gate"));
        const s16 both = graph.add(vfx::condition_block("logic/and-2", false));
        const s16 ext = graph.add(vfx::condition_block("logic/adv/and-2-ext", true));
        const s16 odd = graph.add(vfx::condition_block("logic/xor-3", true));
        const s16 hub = graph.add({"logic/hub", {}});
        const s16 counter = graph.add(vfx::counter_block(3));
        const s16 ref = graph.add(vfx::counter_ref_block(true, 1, 2));
        const s16 quiet = graph.add(vfx::counter_ref_block(false, -2147483647, 0));
        const s16 sel = graph.add(vfx::counter_sel_block(1, quant));
        graph.link(locker, 0, heavy, 2);
        graph.link(heavy, 1, exposed, 0);
        graph.link(exposed, 0, both, 2);
        graph.link(both, 0, ext, 3);
        graph.link(ext, 1, odd, 4);
        graph.link(odd, 0, hub, 0);
        graph.link(hub, 0, counter, 1);
        graph.link(counter, 0, ref, 2);
        graph.link(ref, 3, quiet, 0);
        graph.link(quiet, 0, sel, 1);
        graph.link(sel, 2, locker, 0);
        for (const u8 options : {u8(0), u8(archive_def::debug_info)})
            seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                                   vfx::write_script_graph(out, graph);
                                                   vfx::write_locker_state(out, 2);
                                                   vfx::write_locker_state(out, 0x12345);
                                                   vfx::write_locker_state(out, -1);
                                                   vfx::write_condition_state(out, 0xFF);
                                                   vfx::write_condition_state(out, 0x01);
                                                   vfx::write_condition_state(out, 0x05);
                                                   vfx::write_counter_state(out, -2147483647, 3);
                                                   vfx::write_counter_state(out, 2147483647, 1);
                                                   vfx::write_counter_state(out, 0, -2147483647);
                                                   vfx::write_counter_state(out, -1, 1);
                                               })}));
    }
    const icallback_targets::block_ref first_block{300, str_shared("second"), 1, 0};
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         for (const char* code :
                                              {"locker:on_input_def", "locker:on_input_def2", "condition_2:on_activate"}) {
                                             out.w_bool(0, "has_data", "bool", true);
                                             write_block_ref(out, first_block);
                                             out.w_u8(0, "type", "u8", 1);
                                             write_block_ref(out, first_block);
                                             out.w_u32(0, "code", "u32", crc32_of(code));
                                         }
                                     })}));
}

// Switches and selectors of every form, fed and listened to by fuzz
// blocks, counts 0 to 255 among them; on the state road their saved
// positions follow, some past their counts.
void flow_output_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 feed = graph.add({"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x05); }});
    const s16 listen = graph.add({"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x05); }});
    std::vector<s16> flow;
    for (const char* type : {"logic/switch-2", "logic/switch-3", "logic/switch-4", "logic/switch-5"})
        flow.push_back(graph.add(vfx::switch_block(type, 9, u8(flow.size()))));
    for (const u8 quant : {u8(0), u8(12), u8(255)})
        flow.push_back(graph.add(vfx::switch_block("logic/switch_param", quant, 0)));
    for (const char* type : {"logic/select-2", "logic/select-3", "logic/select-4", "logic/select-5"})
        flow.push_back(graph.add(vfx::selector_block(type, 1, flow.size() % 2 == 0)));
    for (const u8 quant : {u8(0), u8(4), u8(255)})
        flow.push_back(graph.add(vfx::selector_block("logic/select_param", quant, true)));
    for (const s16 block : flow) {
        graph.link(feed, 0, block, 0);
        graph.link(feed, 0, block, 1);  // "reset" of a switch, "sel-0" of a selector
        graph.link(block, 0, listen, 0);
    }
    graph.link(listen, 0, feed, 0);
    const u8 saved[] = {1, 7, 255, 3, 0, 11, 254, 1, 9, 2, 4, 0, 3, 200};
    for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                           })}));
        seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                               for (const u8 current : saved)
                                                   vfx::write_current_output(out, current);
                                           })}));
    }
}

// Random blocks of every form and graph paths, fed and listened to by fuzz
// blocks: counts 0 to 255 among them (past the 30 outputs a pick uses, past
// the 32 vertices an edge joins), a graph of format version 1 (no weights),
// and on the state road the graph paths' route ends, some past their
// vertices.
void random_choice_seeds(seed_folder& seeds)
{
    std::vector<vfx::graph_vertex> many(40);
    for (u32 i = 0; i < many.size(); ++i)
        many[i].edges = i + 1 < 40 ? 1u << ((i + 1) % 32) : 0xFFFFFFFFu;
    for (const u16 version : {u16(1), u16(20)}) {
        vfx::script_graph graph;
        graph.version = version;
        const s16 feed = graph.add({"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x05); }});
        const s16 listen = graph.add({"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x05); }});
        std::vector<s16> flow;
        for (const u8 quant : {u8(0), u8(1), u8(31), u8(255)}) {
            flow.push_back(graph.add(vfx::random_block("logic/random", quant)));
            flow.push_back(graph.add(vfx::random_chooser_block("logic/random-chooser", quant, {0.5f, -1.0f, 2.0f})));
            flow.push_back(graph.add(vfx::random_ex_block("logic/adv/randomex", quant, {{true, 3}, {false, 0}, {}})));
        }
        flow.push_back(graph.add(vfx::random_block("logic/random-5", 9)));
        flow.push_back(graph.add(vfx::random_chooser_block("logic/random-chooser-3", 3, {})));
        flow.push_back(graph.add(vfx::random_ex_block("logic/adv/randomex-4", 2, {{false, 1}})));
        flow.push_back(graph.add(vfx::random_selector_block(0.5f, true, false)));
        const s16 chain = graph.add(vfx::graph_path_block({1, 2, 0, 9}, {{"a", 0b010}, {"b", 0b101}, {"c", 0}}));
        const s16 wide = graph.add(vfx::graph_path_block({3}, many, 255));
        const s16 cut = graph.add(vfx::graph_path_block({1}, many, 7));
        for (const s16 block : flow) {
            graph.link(feed, 0, block, 0);
            graph.link(block, 0, listen, 0);
        }
        for (const s16 path : {chain, wide, cut}) {
            graph.link(feed, 0, path, 5);
            graph.link(feed, 0, path, 6);
            graph.link(feed, 0, path, 0);
            graph.link(feed, 0, path, 1);
            graph.link(path, 1, listen, 0);
        }
        graph.link(listen, 0, feed, 0);
        for (const u8 options : {u8(0), u8(archive_def::debug_info)}) {
            seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                                   vfx::write_script_graph(out, graph);
                                               })}));
            seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                                   vfx::write_script_graph(out, graph);
                                                   for (const u8 end : {0, 2, 1, 0xFF, 200, 39})
                                                       out.w_u8(0, "_from", "u8", end);
                                               })}));
        }
    }
}

// Entity-event and zone triggers: links to entity ids that exist nowhere,
// a zone and an effect named by reference, and their saved states (the
// zone trigger's "count", the trigger base's bytes) whole and cut short.
void world_event_trigger_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 zone = graph.add(vfx::zone_trigger_block(true, 2, 4321));
    const s16 anim = graph.add(vfx::anim_event_block(true, 0xFFFE, "step"));
    const s16 attach = graph.add(vfx::trigger_block("triggers/attach-detach", false));
    const s16 absent = graph.add(vfx::entity_ref_block(777));
    const s16 self = graph.add({"entities/entity self", {}});
    graph.link(zone, 2, absent, 0);
    graph.link(anim, 1, self, 0);
    graph.link(attach, 0, self, 0);
    graph.link(attach, 0, absent, 0);
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                               vfx::write_zone_trigger_state(out, 1, 0, 1);
                                               vfx::write_trigger_state(out, 3, 2);
                                               vfx::write_trigger_state(out, 2, 1);
                                           })}));
    const bytes state = archive_bytes(0, [](u_archive& out) {
        out.w_u32(0, "value", "u32", 5);
        out.w_str(0, "text", "stringz", str_shared("kept"));
        vfx::write_trigger_state(out, 1, 0);
        vfx::write_zone_trigger_state(out, 1, 2, 7);
        vfx::write_trigger_state(out, 3, 0);
        vfx::write_trigger_state(out, 0, 0);
    });
    seeds.add("graph_state", joined({{0x00}, state}));
    seeds.add("graph_state", joined({{0x00}, bytes(state.begin(), state.end() - 3)}));
}

// The zone filter, capture and headquarters triggers: their level records
// at the edges of their fields (friend types 0 and 6, team 3, no
// property, no filters, reaction counts -1, 0, 1 and 2^31 - 1) in a graph
// with their save-game states after it; and, in the state target's fifth
// graph (fuzz/objects/graph_state.cpp), states beyond every limit (capture
// state 9, counts 255, holder 0xFF, filter counter 0), whole and cut short.
void zone_filter_trigger_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    graph.add(vfx::zone_filter_block("triggers/generic-no-player", true, -1, 4321));
    graph.add(vfx::zone_filter_block("triggers/player", true, 0, 4321));
    graph.add(vfx::any_player_block(true, 1, 4321, 0, 3));
    graph.add(vfx::any_player_block(false, 0x7FFFFFFF, 0xFFFF, 6, 0));
    graph.add(vfx::zone_filter_block("triggers/npc", true, 2, 4321));
    graph.add(vfx::object_zone_block(true, -1, 4321, 777));
    graph.add(vfx::player_npc_special_block(true, 1, 0));
    graph.add(vfx::any_player_special_block(true, -1, 255, 6, 3));
    const s16 ctf = graph.add(vfx::ctf_block(true, -1, 4321, 0xFFFFFFFF));
    graph.add(vfx::hq_block(true, 0, 4321, 0));
    const s16 absent = graph.add(vfx::entity_ref_block(777));
    graph.link(ctf, 19, absent, 0);
    graph.link(ctf, 18, absent, 0);
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                               for (int zone = 0; zone < 8; ++zone)
                                                   vfx::write_zone_trigger_state(out, 1, 0, zone - 1);
                                               vfx::write_ctf_state(out, 1, 0, -1, {.allow = true, .state = 3, .flag = 1});
                                               vfx::write_hq_state(out, 1, 0, -1, {.state = 1, .red = 2, .holder = 1});
                                           })}));
    const bytes state = archive_bytes(0, [](u_archive& out) {
        out.w_u32(0, "blocks", "u32", 9);
        for (const s32 count : {-1, 0, 1, 0x7FFFFFFF, 2, -1, 1})
            vfx::write_zone_trigger_state(out, 1, 0, count);
        vfx::write_ctf_state(out, 1, 0, -1,
                             {.allow = true, .state = 9, .flag = 3, .flag_owner = 255, .red = 255, .green = 255});
        vfx::write_hq_state(out, 1, 0, -1, {.state = 9, .red = 255, .green = 255, .holder = 0xFF, .filter_counter = 0});
    });
    seeds.add("graph_state", joined({{0x20}, state}));
    seeds.add("graph_state", joined({{0x20}, bytes(state.begin(), state.end() - 5)}));
    // Counts below -1 and a trigger state beyond its four values.
    const bytes beyond = archive_bytes(0, [](u_archive& out) {
        out.w_u32(0, "blocks", "u32", 9);
        for (const s32 count : {-5, -5, 0, 1, 2, -1, -5})
            vfx::write_zone_trigger_state(out, 7, 3, count);
    });
    seeds.add("graph_state", joined({{0x20}, beyond}));

    // Every zone trigger's record in both layouts (zone link, zone type)
    // at the edges of each field, with the lamp-death and web-burn
    // triggers.
    vfx::script_graph edges;
    for (const s32 count : {-1, 0, 0x7FFFFFFF}) {
        for (const char* type : {"triggers/generic-no-player", "triggers/player", "triggers/npc"})
            edges.add(vfx::zone_filter_block(type, true, count, 4321));
        edges.add(vfx::object_zone_block(true, count, 0xFFFF, 777));
        edges.add(vfx::player_npc_special_block(true, count, 255));
        for (const u8 friend_type : {u8(0), u8(6)}) {
            edges.add(vfx::any_player_block(true, count, 4321, friend_type, 4));
            edges.add(vfx::any_player_special_block(true, count, 255, friend_type, 4));
        }
    }
    edges.add(vfx::lamp_die_trigger_block(true, 0xFF));
    edges.add(vfx::lamp_die_trigger_block(false, 0));
    edges.add(vfx::web_burn_trigger_block(true, false));
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, edges);
                                           })}));
}

// The NPC movement blocks' level records: the old movement name, an
// arrival type past the table, negative ranges, every flag bit and a start
// link that names nobody, and follow and lead orders with empty, reversed and NaN
// bands; both flavours of record.
void npc_movement_block_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 go = graph.add(vfx::goto_target_block({.target_range = -2.0f, .not_going_range = -1.0e30f,
                                                     .movement_type = 7, .arrival_type = 9, .flags = 0xFF,
                                                     .version0 = true}));
    graph.add(vfx::goto_target_block({.target_range = 3.0f, .movement_type = 2, .arrival_type = 1}));
    graph.add(vfx::fallback_block(0xFFFFFFFFu, 0));
    const s16 walk = graph.add(vfx::play_path_block(0xFFFE, true));
    graph.add(vfx::check_movement_block(-4.0f, 1.0e30f, true));
    vfx::play_patrol_path_record patrol{.start_point = 0xFFFE, .flags0 = 0xFF};
    patrol.state = {.movement_type = "crawl", .target = 0x9999, .flags = 0xFFFFFFFF, .approach_speed = -1.0e30f};
    const s16 patrol_walk = graph.add(vfx::play_patrol_path_block(patrol));
    // Follow orders: all bands 0, reversed bands, NaN and negative
    // distances, every flag bit, a leader link that names nobody.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const s16 follow = graph.add(vfx::follow_block({.leader = 0xFFFE, .far_min = 0, .far_max = 0, .follow_min = 0,
                                                    .follow_max = 0, .near_min = 0, .near_max = 0}));
    graph.add(vfx::follow_block({.wait_point = 0xFFFE, .flags = 0xFFFFFFFF, .far_min = 10, .far_max = 8,
                                 .follow_min = 6, .follow_max = 2, .near_delay_min = 0xFFFFFFFF,
                                 .near_delay_max = 0}));
    graph.add(vfx::follow_block({.flags = 0, .far_min = nan, .follow_min = -3, .near_max = nan,
                                 .max_distance = -1}));
    // Lead orders the same way: all bands 0, reversed, NaN and negative,
    // every flag bit, links that name nobody.
    const s16 lead = graph.add(vfx::lead_block({.follower = 0xFFFE, .goal_point = 0xFFFE, .lead_min = 0, .lead_max = 0,
                                                .retrieve_min = 0, .retrieve_max = 0}));
    graph.add(vfx::lead_block({.next_point = 0xFFFE, .wait_point = 0xFFFE, .flags = 0xFFFFFFFF, .wait_min = 3,
                               .wait_max = 1, .lead_min = 7, .lead_max = 5, .retrieve_min = 10, .retrieve_max = 8}));
    graph.add(vfx::lead_block({.flags = 0, .wait_max = nan, .lead_min = -3, .retrieve_max = nan,
                               .success_distance = nan, .max_distance = -1}));
    const s16 npc = graph.add(vfx::entity_ref_block(777));
    // A go-to whose point is an evaluator with no distance at all, and its
    // types out of range.
    const s16 go_evaluated = graph.add(vfx::goto_target_block({.target_range = 0, .not_going_range = 0,
                                                               .movement_type = 254, .arrival_type = 200}));
    const s16 no_band = graph.add(vfx::nearest_evaluator_block(0, 0, 0, 0));
    graph.link(go, 0, npc, 0);
    graph.link(go_evaluated, 0, no_band, 0);
    graph.link(go_evaluated, 1, npc, 0);
    graph.link(walk, 3, npc, 0);
    graph.link(patrol_walk, 3, npc, 0);
    graph.link(follow, 0, npc, 0);
    graph.link(lead, 0, npc, 0);
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                           })}));
}

// The cover-path blocks of both forms with every switch and every pin
// linked: the NPC, a cover that exists nowhere and a cover the level
// lacks, "success", "failed" and "canceled" into a fuzz block.
void npc_cover_path_block_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 plain = graph.add(vfx::cover_path_block({.fast_switch = true, .fast_callback = true,
                                                       .take_last_cover = true}));
    const s16 ex = graph.add(vfx::cover_path_block({.ex = true, .fast_callback = true}));
    const s16 npc = graph.add(vfx::entity_ref_block(777));
    const s16 from = graph.add(vfx::cover_ref_block(0));
    const s16 to = graph.add(vfx::cover_ref_block(0xFFFE));
    const s16 hear = graph.add({"fuzz/block", [](u_archive& out) { out.w_u8(0, "pins", "u8", 0x05); }});
    for (const s16 path : {plain, ex}) {
        graph.link(path, 0, npc, 0);
        graph.link(path, 1, from, 0);
        graph.link(path, 2, to, 0);
        for (s16 output = 3; output < 6; ++output)
            graph.link(path, output, hear, 0);
    }
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                           })}));
}

// The NPC fire and weapon blocks' level records: bursts with the longest
// below the shortest, every flag bit, not-a-number and negative
// dispersions and hit power, a band with min_cnt above max_cnt, a
// set-enemy record with both threat and lock, links that name nobody.
void npc_fire_block_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 fire = graph.add(vfx::open_fire_block({.target = 0xFFFE, .min_queue_size = 9, .max_queue_size = 2,
                                                     .min_queue_interval = 0xFFFFFFFFu, .max_queue_interval = 1,
                                                     .flags0 = 0xFF}));
    graph.add(vfx::one_shot_block(0xFF));
    graph.add(vfx::set_enemy_block({.enemy = 0xFFFE, .point = 0x9999, .threat = true, .lock = true}));
    graph.add(vfx::dispersion_block(std::numeric_limits<float>::quiet_NaN()));
    graph.add(vfx::dispersion_block(-1.0e30f));
    graph.add(vfx::hit_power_block(-std::numeric_limits<float>::infinity()));
    graph.add(vfx::npc_reload_block(true));
    const s16 spend = graph.add(vfx::ammo_spend_block(true, 0xFFFFFFFFu, 3));
    for (const char* plain : {"actions/scripted fire", "actions/freegun", "actions/animated_gunmode"})
        graph.add(vfx::plain_npc_block(plain));
    const s16 npc = graph.add(vfx::entity_ref_block(777));
    graph.link(fire, 0, npc, 0);
    graph.link(spend, 0, npc, 0);
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x00}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                           })}));
}

// The cover, orientation, world and network triggers: their level records
// in a graph with their save-game state after it, and, in the state
// target's first graph (state, trigger, die, zone, animation event,
// attach, take cover, after cloned, player state), their state and
// restored steps; entity links name ids that are not there.
void world_trigger_seeds(seed_folder& seeds)
{
    vfx::script_graph graph;
    const s16 take_cover = graph.add(vfx::trigger_block("triggers/game/take_cover", true));
    const s16 cover = graph.add(vfx::cover_ref_block(0));
    const s16 npc = graph.add(vfx::entity_ref_block(777));
    const s16 orientation = graph.add(vfx::orientation_block(1.0f, 6.2831855f, -1.0f, 1.0e30f));
    const s16 track = graph.add(vfx::camera_track_block(true, "door"));
    const s16 signal = graph.add(vfx::signal_trigger_block(false, "bell"));
    const s16 cloned = graph.add(vfx::after_cloned_block(true, "red"));
    const s16 net = graph.add(vfx::trigger_block("triggers/net/state", true));
    graph.add(vfx::trigger_block("triggers/net/xbox_session", false));
    graph.add(vfx::trigger_block("triggers/net/net_signin", true));
    graph.add({"triggers/net/log_start_game", {}});
    graph.add(vfx::win_game_block(2));
    const s16 spawn = graph.add({"triggers/net/log_spawn", {}});
    graph.link(take_cover, 0, cover, 0);
    graph.link(orientation, 0, npc, 0);
    graph.link(orientation, 1, npc, 0);
    graph.link(track, 0, orientation, 0);
    graph.link(signal, 0, orientation, 0);
    graph.link(cloned, 0, take_cover, 0);
    graph.link(net, 6, npc, 0);
    graph.link(spawn, 0, npc, 0);
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                               vfx::write_take_cover_state(out, 2, {777, 0xFFFF}, 777);
                                               vfx::write_trigger_state(out, 1, 0);
                                               vfx::write_trigger_state(out, 3, 1);
                                               vfx::write_trigger_state(out, 1, 0);
                                               vfx::write_trigger_state(out, 1, 2);
                                           })}));

    seeds.add("graph_state", joined({{0x00}, archive_bytes(0, [&](u_archive& out) {
                                         out.w_u32(0, "blocks", "u32", 6);
                                         out.w_u32(0, "value", "u32", 1);
                                         out.w_str(0, "text", "stringz", str_shared("kept"));
                                         vfx::write_trigger_state(out, 1, 0);
                                         vfx::write_take_cover_state(out, 1, {12, 999}, 999);
                                         vfx::write_trigger_state(out, 1, 0);
                                         vfx::write_trigger_state(out, 0, 2);
                                     })}));
    seeds.add("graph_state", joined({{0x01}, archive_bytes(0, [&](u_archive& out) {
                                         for (const auto& [block, step] :
                                              {std::pair<u16, const char*>{6, "trigger_take_cover:on_signal"},
                                               std::pair<u16, const char*>{7, "trigger_after_cloned:on_after_cloned"},
                                               std::pair<u16, const char*>{2, "trigger_take_cover:on_signal"}}) {
                                             out.w_bool(0, "has_data", "bool", false);
                                             out.w_u8(0, "type", "u8", 1);
                                             out.w_u16(0, "entity", "u16", 12);
                                             out.w_str(0, "name", "stringz", str_shared("first"));
                                             out.w_u16(0, "idx", "u16", 0);
                                             out.w_u16(0, "block", "u16", block);
                                             out.w_u32(0, "code", "u32", crc32_of(step));
                                         }
                                     })}));
}

// The respawn timer and the reporting countdown, linked to each other,
// with their save-game states; the second graph stores record counts that
// disagree with each other and with the times there.
// Model files of versions 6 to 9 and kinds 2, 3 and 13 with embedded
// skeletons, material tables with sets and substitutions; hit presets in
// both archive layouts.
// Constrained-bone records of an animation graph's block: a position and
// orientation bone with two parents each, a look-at bone, one naming bones
// the skeleton lacks, one without parents; plain and with field names.
void constrained_bone_seeds(seed_folder& seeds)
{
    const std::vector<procedural::constrained_bone> records = {
        vfx::constrained_record("spine", {{0.5f, "pelvis"}, {0.5f, "head"}}, {{0.3f, "l_thigh"}, {0.3f, "r_thigh"}}, 0),
        vfx::constrained_record("head", {{1.0f, "l_foot"}}, {}, 3),
        vfx::constrained_record("tail", {{0.7f, "nowhere"}}, {{0.2f, "spine"}}, 0),
        vfx::constrained_record("pelvis", {}, {}, 0),
    };
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("constrained_bones", vfx::constrained_bones_bytes(records, options));
}

void model_seeds(seed_folder& seeds)
{
    vfx::model_file file = vfx::demo_body_model();
    file.embedded_skeleton = vfx::skeleton_bytes(vfx::demo_body_skeleton());
    file.materials.sets = {{"wet", {{0, "mud"}, {2, "flesh"}}}};
    file.step_collections.entries = {{5, "steps"}};
    file.substitutions = {{"walk", "idle"}};
    const u8 kinds[] = {2, 3, 13, 13};
    for (u8 version = 6; version <= 9; ++version) {
        file.version = version;
        file.kind = kinds[version - 6];
        seeds.add("model_file", vfx::model_bytes(file));
    }
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("hit_preset", vfx::hit_preset_bytes("demo_body", vfx::demo_hit_preset(), options));
    constrained_bone_seeds(seeds);
}

// Render model files: a box with presets in each version layout, a level
// piece, a model without mesh and one without geometry; and a level's
// render files, each behind its u32 length, with and without the layout
// line.
void render_seeds(seed_folder& seeds)
{
    const std::vector<vfx::render_preset> presets = {{"red", "hits", "voice", 0, {{"body", "red", ""}}},
                                                     {"dirty", "", "", 1, {{"body", "", "dirt"}}}};
    for (u8 version : {u8(11), u8(12), u8(16), u8(21), u8(23)}) {
        vfx::render_model_file box = vfx::box_model(1.0f);
        box.version = version;
        box.presets = presets;
        seeds.add("render_model", vfx::render_model_bytes(box));
    }
    vfx::render_model_file piece = vfx::box_model(1.0f);
    piece.piece = vfx::level_piece{4, 0, 4, 0, 6};
    seeds.add("render_model", vfx::render_model_bytes(piece));
    vfx::render_model_file no_mesh = vfx::demo_crate_render_model();
    no_mesh.material_flags = 8;
    seeds.add("render_model", vfx::render_model_bytes(no_mesh));
    vfx::render_model_file soft_body = vfx::box_model(1.0f);
    soft_body.kind = 8;
    soft_body.shader = "deffer_%s";
    soft_body.write_geometry = false;
    seeds.add("render_model", vfx::render_model_bytes(soft_body));
    // Skins of both index layouts, a hierarchy with two LODs, and a
    // skeletal model whose meshes are nested (chunk 15).
    const float centre[3] = {0, 0, 0};
    for (u8 version : {u8(16), u8(17)})
        seeds.add("render_model", vfx::render_model_bytes(vfx::skin_box_model({0, 1, 4}, 1.0f, centre, version)));
    vfx::render_model_file hierarchy;
    hierarchy.kind = 1;
    hierarchy.write_material = hierarchy.write_geometry = false;
    hierarchy.children = {vfx::render_model_bytes(vfx::box_model(1.0f)), vfx::render_model_bytes(vfx::box_model(2.0f))};
    hierarchy.lod1 = vfx::render_model_bytes(vfx::box_model(1.0f));
    hierarchy.lod2 = vfx::render_model_bytes(vfx::box_model(0.5f));
    seeds.add("render_model", vfx::render_model_bytes(hierarchy));
    seeds.add("render_model", vfx::render_model_bytes(vfx::demo_stroke_render_model()));
    vfx::model_file skeletal = vfx::demo_ragdoll_skeletal_model();
    skeletal.lod_meshes.reset();
    skeletal.nested_meshes.emplace_back();
    for (const auto& [name, mesh] : vfx::demo_ragdoll_meshes())
        skeletal.nested_meshes.back().push_back(mesh);
    seeds.add("render_model", vfx::model_bytes(skeletal));

    const auto part = [](const bytes& data) {
        bytes out;
        vfx::put_le32(out, u32(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    vfx::chunk_file level;
    for (const auto& [id, data] : vfx::demo_level_render_chunks())
        level.chunk(id, data);
    vfx::geometry_layout layout;
    const bytes geometry = vfx::geometry_bytes(vfx::demo_level_geometry(), &layout);
    const bytes decals = vfx::decals_bytes({{"mark", vfx::render_model_bytes(vfx::box_model(0.5f))}});
    const vfx::geometry_layout* const layouts[] = {&layout, nullptr};
    for (const vfx::geometry_layout* with : layouts) {
        const std::string pf = vfx::prefetch_text({"crate", "$local"}, with);
        bytes input = part(level.get());
        for (const bytes& more : {bytes(pf.begin(), pf.end()), geometry, decals}) {
            const bytes next = part(more);
            input.insert(input.end(), next.begin(), next.end());
        }
        seeds.add("level_render", input);
    }

    // The two-room level with its door in every portal version, with and
    // without the sound block, and damaged portal chunks.
    const vfx::two_rooms rooms = vfx::two_room_level();
    vfx::chunk_file room_level;
    for (const auto& [id, data] : rooms.level_chunks)
        room_level.chunk(id, data);
    const bytes sound = vfx::sound_occlusion_bytes(1, 2, {rooms.door});
    vfx::portal_record nine = rooms.door;
    nine.points.resize(9, {0, 3, 0});
    bytes damaged_count = vfx::portal_chunk_bytes(2, rooms.door);
    damaged_count[0] = 100;
    std::vector<bytes> portal_files;
    for (u32 version : {0u, 1u, 2u})
        for (const bytes& block : {bytes{}, sound})
            portal_files.push_back(vfx::portals_bytes(version, {rooms.door, rooms.door}, block));
    portal_files.push_back(vfx::portals_bytes(2, {rooms.door}, vfx::sound_occlusion_bytes(1, 0, {})));
    portal_files.push_back(vfx::chunk_file()
                               .chunk(0xFFFF, {2, 0, 0, 0})
                               .chunk(0, damaged_count)
                               .chunk(1, vfx::portal_chunk_bytes(2, nine))
                               .chunk(0xFFFF, {1, 0, 0, 0})
                               .chunk(2, {1, 2, 3})
                               .get());
    for (const bytes& portals : portal_files) {
        bytes input = part(room_level.get());
        for (const bytes& more : {rooms.geometry, portals}) {
            const bytes next = part(more);
            input.insert(input.end(), next.begin(), next.end());
        }
        seeds.add("level_portals", input);
    }
}

// Collision-mesh files of every version from 5 to 11 in both byte orders,
// by names and by material index, and the demo's; cooked triangle blobs
// with 16- and 32-bit indices and a convex blob.
void physics_seeds(seed_folder& seeds)
{
    vfx::collision_mesh_record named;
    named.shader = "static";
    named.textures = "t\\brick";
    named.material = "brick";
    named.key = 7;
    named.group = 3;
    named.raycast = false;
    named.cooked = vfx::cooked_box({0, 0, 0}, {1, 1, 1}, true);
    vfx::collision_mesh_record indexed;
    indexed.by_index = true;
    indexed.material_index = 2;
    indexed.cooked = vfx::cooked_grid(2, 4);
    for (bool big : {false, true})
        for (u32 version = 5; version <= 11; ++version) {
            vfx::collision_mesh_file file;
            file.version = version;
            file.big_endian = big;
            file.level = version >= 8;
            file.meshes = {named, indexed};
            seeds.add("collision_mesh_file", vfx::nxcform_file(file));
        }
    seeds.add("collision_mesh_file", vfx::nxcform_file(vfx::demo_level_collision()));
    seeds.add("collision_mesh_file", vfx::nxcform_file(vfx::demo_crate_collision()));
    seeds.add("collision_mesh_file",
              vfx::nxcform_file(vfx::character_scene_collision(vfx::character_test_scene())));
    seeds.add("cooked_mesh", vfx::cooked_box({0, 1, 0}, {1, 1, 1}, false));
    seeds.add("cooked_mesh", vfx::cooked_box({0, 1, 0}, {1, 1, 1}, true));
    seeds.add("cooked_mesh", vfx::cooked_grid(3, 6));
    seeds.add("cooked_mesh", vfx::cooked_convex_mesh({{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}, {0, 0, 1}}));
}

// Physics-model files: the demo's two in both byte orders, single-record
// files, every shape and joint kind (the unknown ones too), a triangle mesh
// of double points and a file without the optional shape fields.
void physics_model_seeds(seed_folder& seeds)
{
    for (bool big : {false, true}) {
        vfx::physics_model ragdoll = vfx::demo_ragdoll_physics(), crate = vfx::demo_crate_physics();
        ragdoll.big_endian = crate.big_endian = big;
        seeds.add("physics_collection", vfx::physics_model_file(ragdoll));
        seeds.add("physics_collection", vfx::physics_model_single(crate));
        seeds.add("physics_collection", vfx::physics_model_file(crate));
    }
    vfx::physics_model shapes = vfx::demo_crate_physics();
    shapes.actors[0].shapes.clear();
    shapes.convexes = vfx::demo_ragdoll_physics().convexes;
    shapes.triangle_meshes.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, vfx::cooked_grid(1, 1)});
    for (u32 type = 0; type <= 8; ++type) {
        vfx::pm_shape shape;
        shape.type = type;
        shapes.actors[0].shapes.push_back(shape);
        vfx::physics_model one = vfx::demo_crate_physics();
        one.actors[0].shapes = {shape};
        seeds.add("physics_collection", vfx::physics_model_single(one));
    }
    shapes.actors[0].shapes.resize(7);
    seeds.add("physics_collection", vfx::physics_model_file(shapes));
    // A triangle mesh whose points are doubles (stride 24).
    shapes.triangle_meshes.back().double_points = true;
    seeds.add("physics_collection", vfx::physics_model_file(shapes));
    vfx::physics_model joints = vfx::demo_ragdoll_physics();
    for (u32 kind = 0; kind <= 10; ++kind) {
        vfx::pm_joint joint;
        joint.kind = kind;
        joint.actor0 = 0;
        joint.actor1 = 1;
        joint.kind_flags = 3;
        joint.planes.push_back({{0, 1, 0}, 1, {0, 0, 0}});
        joints.models[0].joints.push_back(joint);
        vfx::physics_model one;
        one.joints = {joint};
        seeds.add("physics_collection", vfx::physics_model_single(one));
    }
    joints.models[0].joints.pop_back();
    seeds.add("physics_collection", vfx::physics_model_file(joints));
    vfx::physics_model material;
    material.materials.push_back({});
    material.materials[0].spring = true;
    seeds.add("physics_collection", vfx::physics_model_single(material));
}

// Soft-model files: a sheet in every version and both byte orders, the
// demo's cloth, and counts beyond the limits and the data.
void soft_model_seeds(seed_folder& seeds)
{
    for (u32 version = 0; version <= 5; ++version) {
        for (bool big : {false, true}) {
            vfx::soft_model_file file = vfx::soft_sheet(2, 1, 1, 1);
            file.version = version;
            file.big_endian = big;
            seeds.add("soft_model", vfx::soft_model_bytes(file));
        }
    }
    seeds.add("soft_model", vfx::soft_model_bytes(vfx::soft_sheet(8, 8, 2, 2)));
    vfx::soft_model_file huge = vfx::soft_sheet(1, 1, 1, 1);
    huge.index_count = 0x10000;
    seeds.add("soft_model", vfx::soft_model_bytes(huge));
    huge = vfx::soft_sheet(1, 1, 1, 1);
    huge.vertex_count = 0x7FFFFFFF;
    seeds.add("soft_model", vfx::soft_model_bytes(huge));
}

// Skeleton archives of every version gate in the plain and tagged layouts,
// and motion files of every version with each curve encoding, the optional
// chunks and a bare data block.
// Sequence files of the demo body in both layouts: one-motion sequences,
// a grid of the two parameters with an empty point, a graph with numbered
// variants; and records the reader drops.
void sequence_file_seeds(seed_folder& seeds)
{
    vfx::sequence_set file;
    file.sequences = {vfx::sequence("idle", {"idle"}), vfx::sequence("walk", {"walk"})};
    vfx::sequence_record grid = vfx::sequence("move", {"idle", "walk", "", "walk"});
    grid.params = {{"speed", {0, 5}}, {"direction", {-90, 90}}};
    grid.accrue = 2;
    grid.looped = true;
    file.sequences.push_back(grid);
    file.graph = {{"idle", "move", 0.2f}, {"walk", "stand", 0.1f}, {"move", "idle", 0.3f}};
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("sequence_file", vfx::sequence_archive(file, options));
    vfx::player_state player;
    player.description.sequences.resize(4, {5, 5, true, true, false});
    player.description.graph = {{"idle", "walk", 0.2f}};
    player.description.max_param_cnt = 1;
    player.last_time_age = 40;
    player.blends.resize(32);
    player.blends[0] = {2, "idle", 0, 0xFFFF, 0.5f, 0.2f, 5, 5, 1, 1, 1, {{true, 0, 100}, {false, 0, 101}}, {}, 0x02};
    player.blends[3] = {3, "move", 1, 0xFFFF, 0.3f, 0.1f, 5, 5, 1, 1, 1, {{false, 0, 106}, {false, 0, 107}},
                        {{true, 2.5f}}, 0x22};
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("sequence_state", vfx::sequence_player_state(player, options));
    player.blend_count = 33;
    seeds.add("sequence_state", vfx::sequence_player_state(player));
    // A good blend, then one with more slots than the player has: the
    // state is refused whole.
    player.blend_count = -1;
    player.blends.resize(2);
    player.blends[1] = player.blends[0];
    player.blends[1].slots.resize(17);
    seeds.add("sequence_state", vfx::sequence_player_state(player));
    vfx::sequence_set bad = file;
    bad.sequences[2].params[1].name = "height";
    bad.sequences[2].key_rows = {{0, 0}, {1, 0}, {0, 1}, {9, 1}};
    seeds.add("sequence_file", vfx::sequence_archive(bad, 0));
}

// Tagged values of every kind in both layouts, and kinds past the last
// one.
void variant_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0x00), u8(0x01)}) {
        for (const uskeleton::variant& value : vfx::every_variant_kind())
            seeds.add("variant_value", vfx::variant_record(value, options));
        for (u8 kind : {u8(14), u8(255)})
            seeds.add("variant_value", vfx::archive_bytes(options, [&](u_archive& out) {
                          out.w_u8(0, "_value_type", "u8", kind);
                          out.w_u32(0, "value", "u32", 7);
                      }));
    }
}

void animation_seeds(seed_folder& seeds)
{
    for (u32 version : {5u, 6u, 7u, 8u}) {
        vfx::skeleton_file file = vfx::demo_body_skeleton();
        file.version = version;
        procedural::driven_bone driven;
        driven.e_init(str_shared("spine"));
        driven.driver = str_shared("loc_speech");
        driven.twister = str_shared("twist");
        file.driven_bones = {driven};
        procedural::dynamic_bone dynamic;
        dynamic.e_init(str_shared("head"));
        file.dynamic_bones = {dynamic};
        for (u8 options : {u8(0x00), u8(0x01)})
            seeds.add("skeleton_file", vfx::skeleton_bytes(file, options));
    }
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("skeleton_file", vfx::skeleton_bytes(vfx::proc_body_skeleton(), options));
    for (bool walk : {false, true})
        seeds.add("motion_file", vfx::motion_file_bytes(vfx::demo_motion(walk)));
    seeds.add("motion_file", vfx::motion_file_bytes(vfx::proc_stand_motion(true)));
    // Locator tracks with keyed and constant parent curves.
    for (bool additive : {false, true})
        seeds.add("motion_file", vfx::motion_file_bytes(vfx::test_rig_locator_motion(additive)));
    model_seeds(seeds);
    render_seeds(seeds);
    vfx::motion_file file = vfx::demo_motion(true);
    const u32 encodings[] = {1, 2, 3, 4, 6, 7};
    for (u32 i = 0; i < 3; ++i) {
        vfx::motion_curve& position = file.curves[3 * i + 1];
        position.encoding = encodings[i % 6];
        position.values.resize(position.times.size() * 3, 0.5f);
    }
    for (u32 version = 5; version <= 14; ++version) {
        file.version = version;
        seeds.add("motion_file", vfx::motion_file_bytes(file));
    }
    vfx::bytes block = vfx::motion_block(file);
    uskeleton::motion_data::convert2be(block.data(), u32(block.size()));
    seeds.add("motion_file", block);
}

// Animation scripts: every kind with nested states in both section forms,
// version-1 class names, sections by count, an unknown id, indexes out of
// range, a pin cycle, and counts the data cannot hold. Stand-in kinds of
// the fuzz targets: "test/leaf" and "test/holder" (its sources count after
// the blender fields).
vfx::script_block standin_leaf()
{
    return vfx::anim_block("test/leaf");
}

vfx::script_block standin_holder(u8 sources)
{
    return {"test/holder", [sources](u_archive& out) {
                out.w_str(0, "caption", "stringz", str_shared());
                vfx::write_blender_fields(out, 0, {"step"});
                out.w_u8(0, "source_count", "u8", sources);
            }};
}

// "test/condition": the editor data, then a transition condition.
vfx::script_block standin_condition(const vfx::condition_settings& settings)
{
    return {"test/condition", [settings](u_archive& out) {
                out.w_str(0, "caption", "stringz", str_shared());
                vfx::write_condition(out, settings);
            }};
}

// A condition that tests every variant code the script form knows and some
// it stores nothing of, with events and thresholds.
vfx::condition_settings every_variant_condition()
{
    vfx::condition_settings out;
    out.request = "jump";
    out.events = {"land", "step"};
    out.flags = 0x03;
    out.progress = 0.5f;
    out.current_time = 0.25f;
    const vfx::variant_setting number = vfx::variant_number(1.5f), text = vfx::variant_text("walk"),
                               short_number = vfx::variant_u16(3), other = vfx::variant_of_type(12);
    vfx::variant_setting changed = vfx::variant_number(0);
    changed.second_type = 6;
    for (u8 op : {0, 1, 2, 7})
        out.params.push_back({"speed", number, changed, op});
    out.params.push_back({"mode", text, vfx::variant_setting(), 2});
    out.params.push_back({"pose", short_number, other, 2});
    return out;
}

// Static and cover motions over each script flag bit and all of them,
// with forced speeds a half float rounds, overflows or loses, and forced
// frames; the cover motions also with each of the ideal move's switches,
// targets named, unnamed and unknown, and offsets that are not numbers.
void static_motion_script_seeds(seed_folder& seeds)
{
    const float nan = std::nanf("");
    const float speeds[] = {1.1f, 70000.0f, 65504.0f, 1e-8f, -0.0f, nan};
    const char* targets[] = {"cover", "", "nosuch"};
    for (u32 bit = 0; bit <= 8; ++bit) {
        const u8 flags = bit == 8 ? u8(0xFF) : u8(1u << bit);
        const vfx::static_motion_settings motion{"walk", u8(bit & 3), speeds[bit % 6], u8(bit * 7), u8(255 - bit),
                                                 1.0f, flags};
        vfx::anim_state script;
        script.parent_link = u32(script.graph.add(vfx::static_motion_block(motion)));
        seeds.add("anim_script", vfx::anim_script(script));
        vfx::cover_settings cover{targets[bit % 3], targets[(bit + 1) % 3], bit % 2 ? "root" : ""};
        cover.switches = bit == 8 ? u8(0xFF) : u8(1u << (bit % 3));
        cover.offset_t[2] = bit == 5 ? nan : 0.25f;
        cover.offset_q[0] = bit == 7 ? nan : 0.0f;
        script.graph.blocks[0] = vfx::cover_motion_block(motion, cover);
        seeds.add("anim_script", vfx::anim_script(script));
    }
}

// The motions chosen at run time: signal names, a substitution of an
// unknown motion, parametric and gesture motions over known, unknown and
// unnamed parameters, each also cut inside its fields.
void run_time_motion_script_seeds(seed_folder& seeds)
{
    const char* params[] = {"speed", "nosuch", ""};
    for (u32 i = 0; i < 3; ++i) {
        vfx::anim_state script;
        vfx::param_motion_settings played;
        played.param = params[i];
        played.synch_type = i;
        played.events = {"step", params[i]};
        played.move = {params[(i + 1) % 3], params[(i + 2) % 3], "", u8(1u << i)};
        script.parent_link = u32(script.graph.add(vfx::param_motion_block(played)));
        script.graph.add(vfx::gesture_motion_block(params[i], i == 2 ? "" : "wave"));
        script.graph.add(vfx::signal_motion_block({"walk", 0, -1.0f, 0, 0, 1.0f, u8(0x04 * i)},
                                                  {params[i], std::string(300, 'x'), "done"}));
        script.graph.add(vfx::subst_motion_block(i == 0 ? "walk" : params[i]));
        const bytes whole = vfx::anim_script(script);
        seeds.add("anim_script", whole);
        seeds.add("anim_script", bytes(whole.begin(), whole.begin() + whole.size() * (i + 1) / 4));
    }
}

// Redirectors, locks and choosers over static motions, conditions and
// constrained bones, with damaged counts.
void anim_forwarding_seeds(seed_folder& seeds)
{
    vfx::anim_state forwarding;
    const s16 redir = forwarding.graph.add(vfx::anim_block("state/redir"));
    const s16 lock = forwarding.graph.add(vfx::anim_block("state/lock_movement"));
    const s16 walk = forwarding.graph.add(vfx::static_motion_block({"walk", 0, -1, 0, 0, 1.0f, 0x04}));
    forwarding.graph.link(redir, 0, lock, 0);
    forwarding.graph.link(lock, 0, walk, 0);
    forwarding.parent_link = u32(redir);
    seeds.add("anim_script", vfx::anim_script(forwarding));
    seeds.add("anim_script", vfx::anim_script(vfx::proc_body_script()));
    for (u32 count : {0u, 1u, 40u}) {
        vfx::anim_state choosing;
        vfx::chooser_settings settings;
        settings.sources = count;
        settings.probs.assign(count, 0.25f);
        settings.choose_once = count != 40;
        settings.use_movement = count == 1;
        const s16 top = choosing.graph.add(vfx::chooser_block(settings));
        for (u32 i = 0; i < count; ++i) {
            const bool idle = i % 2 == 0;
            choosing.graph.link(top, s16(i), choosing.graph.add(vfx::static_motion_block({idle ? "idle" : "walk"})),
                                0);
        }
        choosing.parent_link = u32(top);
        seeds.add("anim_script", vfx::anim_script(choosing));
    }
    vfx::anim_state damaged;
    vfx::chooser_settings probs;
    probs.sources = 5;
    probs.probs = {0.5f, 0.2f, 0.1f};
    damaged.graph.add(vfx::chooser_block(probs));
    damaged.graph.add(standin_condition(every_variant_condition()));
    seeds.add("anim_script", vfx::anim_script(damaged));
    seeds.add("anim_script", vfx::anim_script(damaged, 0x04));
    vfx::condition_settings cut = every_variant_condition();
    cut.pre_count = 0x7FFFFFFF;
    vfx::anim_state counts;
    counts.graph.add(standin_condition(cut));
    seeds.add("anim_script", vfx::anim_script(counts));
    cut.pre_count = -1;
    cut.final_count = 9;
    counts.graph.blocks[0] = standin_condition(cut);
    seeds.add("anim_script", vfx::anim_script(counts));
    // Constrained bones over a motion, one naming no bone, a final count
    // above the first, and one past the list's room.
    vfx::anim_state constrained;
    const std::vector<procedural::constrained_bone> bones = {
        vfx::constrained_record("spine", {{0.5f, "pelvis"}, {0.5f, "head"}}, {{1.0f, "l_thigh"}}),
        vfx::constrained_record("tail", {{1.0f, "nowhere"}}, {}, 3)};
    const s16 top = constrained.graph.add(vfx::constrained_bone_block(bones, "procedural/constrained", 3));
    constrained.graph.link(top, 0, constrained.graph.add(vfx::static_motion_block({"walk", 0, -1, 0, 0, 1.0f, 0x04})),
                           0);
    constrained.parent_link = u32(top);
    seeds.add("anim_script", vfx::anim_script(constrained));
    constrained.graph.blocks[0] = vfx::constrained_bone_block(bones, "procedural/dynamic", 0x10000);
    seeds.add("anim_script", vfx::anim_script(constrained));
}

// Multi blenders: four parameters (one dropped), 40 sources fanned around
// one by triangles and quadrilaterals, corners past the points, a
// collinear triangle, a damaged point count.
template <class Motion>
void anim_multi_blender_seeds(seed_folder& seeds, Motion motion)
{
    vfx::multi_blender_settings wide;
    wide.synch_type = 1;
    wide.params = {"speed", "direction", "speed", "direction"};
    wide.points.push_back({0, 0, 0, 0});
    for (u32 i = 1; i < 40; ++i)
        wide.points.push_back({float(i % 3), float(i) * 9.0f, 1.0f});
    for (u32 i = 1; i + 1 < 40; i += 2)
        wide.groups.push_back({0, u8(i), u8(i + 1), u8(i % 4 ? 255 : i + 2)});
    wide.groups.push_back({0, 1, 200, 255});
    wide.groups.push_back({1, 2, 3, 250});
    vfx::anim_state script;
    const s16 space = script.graph.add(vfx::multi_blender_block(wide));
    for (u32 i = 0; i < 40; ++i)
        if (i != 7)
            script.graph.link(space, s16(i), motion(script, i % 2 ? "walk" : "idle"), 0);
    script.parent_link = u32(space);
    seeds.add("anim_script", vfx::anim_script(script));

    vfx::multi_blender_settings flat;
    flat.params = {"speed"};
    flat.points = {{0}, {1}, {2}};
    flat.groups = {{0, 1, 2, 255}, {0, 1, 2, 3}};
    flat.fix_param = true;
    for (s64 count : {s64(-1), s64(0xFFFFFFFF)}) {
        flat.blend_count = count;
        vfx::anim_state line;
        const s16 block = line.graph.add(vfx::multi_blender_block(flat));
        line.graph.link(block, 0, motion(line, "idle"), 0);
        line.graph.link(block, 1, motion(line, "walk"), 0);
        line.parent_link = u32(block);
        seeds.add("anim_script", vfx::anim_script(line));
    }
}

// Blenders over the fuzz skeleton's motions: a parameter blender of one
// source, of eleven and with unlinked pins, with damaged key counts; the
// two-input blenders in every weight mode, in add mode and half linked; an
// IK blender of 300 locks with unknown chains and a damaged count; bone
// filters with unknown names, names past the masks and damaged id arrays.
// Locomotion and detached states over the fuzz skeleton's motions: a
// locomotion set "walkers" of two motions, one the skeleton lacks, and two
// blenders that feed each other (its entry a blender, a motion, a block
// past the list), and a detached state that the root can leave by a
// transition carrying the name it takes itself.
void anim_state_kind_seeds(seed_folder& seeds)
{
    for (u32 entry : {3u, 0u, 40u}) {
        vfx::anim_state set;
        const s16 idle = set.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1.0f, 0x04}));
        const s16 walk = set.graph.add(vfx::static_motion_block({"walk", 0, -1, 0, 0, 1.0f, 0x10}));
        const s16 lost = set.graph.add(vfx::static_motion_block({"lost"}));
        const s16 speed = set.graph.add(vfx::blender_block({0, {}, "speed", {0.0f, 1.0f, 2.0f}}));
        const s16 turn = set.graph.add(vfx::blender_block({0, {}, "direction", {0.0f, 1.0f}}));
        set.graph.link(speed, 0, idle, 0);
        set.graph.link(speed, 1, turn, 0);
        set.graph.link(speed, 2, lost, 0);
        set.graph.link(turn, 0, walk, 0);
        set.parent_link = u32(speed);
        set.loco_link = entry;
        set.loco_group_id = "walkers";
        vfx::anim_state root;
        root.parent_link = u32(root.graph.add(vfx::anim_state_block(set, "state/locomotion state")));
        seeds.add("anim_script", vfx::anim_script(root));
    }
    vfx::anim_state detached;
    const s16 d0 = detached.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1.0f, 0x04}));
    const s16 d1 = detached.graph.add(vfx::static_motion_block({"walk", 0, -1, 0, 0, 1.0f, 0x04}));
    detached.parent_link = u32(d0);
    vfx::transition_settings to_walk;
    to_walk.condition.request = "walk";
    (void)vfx::add_transition(detached, to_walk, d0, d1);
    vfx::derive_transition_lists(detached);
    vfx::anim_state root;
    const s16 d = root.graph.add(vfx::anim_state_block(detached, "state/detached state"));
    const s16 idle = root.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1.0f, 0x04}));
    root.parent_link = u32(d);
    (void)vfx::add_transition(root, to_walk, d, idle);
    vfx::derive_transition_lists(root);
    seeds.add("anim_script", vfx::anim_script(root));
}

// Ideal-move settings as a block carries them (fuzz/animation/anim_script
// reads every input so too): parameters the demo skeleton has and lacks,
// every switch, and offsets that are not numbers or of no length.
void anim_move_ideal_seeds(seed_folder& seeds)
{
    const float nan = std::nanf("");
    struct offset {
        std::array<float, 4> q;
        std::array<float, 3> t;
    };
    for (const offset& o : {offset{{0, 0.38268343f, 0, 0.9238795f}, {0, 0, 1.5f}}, offset{{nan, 0, 0, 1}, {0, 0, 0}},
                            offset{{0, 0, 0, 0}, {0, INFINITY, 0}}}) {
        seeds.add("anim_script", archive_bytes(0x10, [&](u_archive& out) {
            out.w_str(0, "pos_target", "stringz", str_shared("speed"));
            out.w_str(0, "rot_target", "stringz", str_shared("nobody"));
            out.w_str(0, "attp_offset", "stringz", str_shared());
            for (const char* key : {"move_to", "precise_dest", "freeze_posrot_targets"})
                out.w_bool(0, key, "bool", true);
            out.w_vec4f(0, "dest_offset_Q", "vec4f", {o.q[0], o.q[1], o.q[2], o.q[3]});
            out.w_vec3f(0, "dest_offset_T", "vec3f", {o.t[0], o.t[1], o.t[2]});
            out.w_str(0, "target_pose", "stringz", str_shared("walk"));
            out.w_u8(0, "cover_pose", "u8", 6);
        }));
    }
}

void anim_blender_seeds(seed_folder& seeds)
{
    auto motion = [](vfx::anim_state& script, const char* name, u8 flags = 0x04) {
        return script.graph.add(vfx::static_motion_block({name, 0, -1, 0, 0, 1.0f, flags}));
    };
    for (u32 count : {1u, 2u, 11u}) {
        vfx::anim_state script;
        std::vector<float> keys;
        for (u32 i = 0; i < count; ++i)
            keys.push_back(float(i) * 0.5f);
        const s16 blender = script.graph.add(vfx::blender_block({count == 11 ? 1u : 2u, {"step"}, "speed", keys}));
        for (u32 i = 0; i < count; ++i)
            if (i != 1 || count != 2)
                script.graph.link(blender, s16(i), motion(script, i % 2 ? "walk" : "idle"), 0);
        script.parent_link = u32(blender);
        seeds.add("anim_script", vfx::anim_script(script));
    }
    for (s64 damaged : {s64(0), s64(70000), s64(0xFFFFFFFF)}) {
        vfx::anim_state script;
        script.parent_link =
            u32(script.graph.add(vfx::blender_block({0, {}, "direction", {0.0f, 90.0f}, true, damaged, 3})));
        seeds.add("anim_script", vfx::anim_script(script));
    }
    for (u8 mode : {u8(0), u8(1), u8(2), u8(7)}) {
        vfx::anim_state script;
        const s16 blend = script.graph.add(vfx::double_blender_block({mode, {"step"}, mode == 2, mode}));
        script.graph.link(blend, 0, motion(script, "walk"), 0);
        if (mode != 7)
            script.graph.link(blend, 1, motion(script, "idle", mode == 2 ? 0x0C : 0x04), 0);
        script.parent_link = u32(blend);
        seeds.add("anim_script", vfx::anim_script(script));
    }
    std::vector<vfx::ik_lock_setting> locks;
    for (u32 i = 0; i < 300; ++i)
        locks.push_back({1.0f, i % 3 ? 1.0f : 0.0f, u16(i), i % 2 ? "l_leg" : (i % 5 ? "r_leg" : "tail")});
    for (s64 count : {s64(-1), s64(0x7FFFFFFF)}) {
        vfx::anim_state script;
        const s16 ik = script.graph.add(vfx::ik_blender_block({}, locks, count));
        script.graph.link(ik, 0, motion(script, "walk"), 0);
        script.graph.link(ik, 1, motion(script, "idle"), 0);
        script.parent_link = u32(ik);
        seeds.add("anim_script", vfx::anim_script(script));
    }
    vfx::bone_filter_settings filter;
    filter.bones = {"spine", "nobody", "head", "loc_speech", "", "aux_eyes"};
    filter.filtered_matters = true;
    filter.loc_add_mode = true;
    for (bool damaged : {false, true}) {
        if (damaged)
            filter.bones_ids = {0xFFFFFFFFu, 3};
        vfx::anim_state script;
        const s16 split = script.graph.add(vfx::bone_filter_block(filter));
        script.graph.link(split, 0, motion(script, "walk"), 0);
        script.graph.link(split, 1, motion(script, "idle"), 0);
        script.parent_link = u32(split);
        seeds.add("anim_script", vfx::anim_script(script));
    }
    anim_multi_blender_seeds(seeds, motion);
}

// Facial actors, good and damaged, and saved speech of every kind.
void face_seeds(seed_folder& seeds)
{
    const vfx::face_actor_file actor = vfx::demo_face_actor();
    seeds.add("face_actor", vfx::face_actor_bytes(actor));
    for (const vfx::damaged_file& damaged : vfx::damaged_face_actors(actor))
        seeds.add("face_actor", damaged.data);
    for (u8 options : {u8(0x00), u8(0x01)}) {
        seeds.add("face_speech", vfx::saved_speech_bytes({}, options));
        seeds.add("face_speech", vfx::saved_speech_bytes({.flags = 7,
                                                          .start_time = 400,
                                                          .group = vfx::demo_face_group,
                                                          .anim = "hello",
                                                          .time = 0.3f,
                                                          .sound_name = "demo_speech\\hello",
                                                          .volume = 0.8f,
                                                          .audio_time = 0.3f,
                                                          .bus = 5,
                                                          .position = {1, 2, 3}},
                                                         options));
        seeds.add("face_speech", vfx::saved_speech_bytes({.flags = 10, .sound_name = "plain", .audio_time = -0.2f},
                                                         options));
        seeds.add("face_speech", vfx::saved_speech_bytes({.flags = 1, .start_time = 0xFFFFFFFE,
                                                          .group = vfx::demo_face_group, .anim = "missing",
                                                          .time = NAN},
                                                         options));
    }
}

void anim_script_seeds(seed_folder& seeds)
{
    const vfx::anim_state every = vfx::every_kind_script({"idle", "walk"});
    for (u8 options : {u8(0x10), u8(0x00)})
        seeds.add("anim_script", vfx::anim_script(every, options));
    vfx::anim_state named;
    named.graph.version = 1;
    named.graph.add(vfx::transition_block({}));
    named.graph.add(vfx::static_motion_block({"idle"}));
    named.graph.add(vfx::anim_block(""));
    named.trans = {0, 1, 9};
    named.pure_from = {1, 7, 0};
    named.trans_graph = {{0, 5}, {}, {2}};
    named.parent_link = 1;
    seeds.add("anim_script", vfx::anim_script(named, 0x00));
    vfx::anim_state counted = named;
    counted.graph.version = 2;
    counted.graph.section_form = true;
    seeds.add("anim_script", vfx::anim_script(counted));
    vfx::anim_state linked;
    const s16 top = linked.graph.add(standin_holder(2));
    const s16 other = linked.graph.add(standin_holder(1));
    linked.graph.add(standin_leaf());
    linked.graph.link(top, 0, other, 0);
    linked.graph.link(top, 1, 2, 0);
    linked.graph.link(other, 0, 2, 0);
    linked.graph.link(top, -1, 9, 4);
    seeds.add("anim_script", vfx::anim_script(linked));
    linked.graph.link(other, 0, top, 0);
    seeds.add("anim_script", vfx::anim_script(linked));
    vfx::anim_state unknown;
    vfx::script_block odd = vfx::anim_block("empty");
    odd.raw_id = true;
    odd.id = 0x0BADF00Du;
    unknown.graph.add(odd);
    seeds.add("anim_script", vfx::anim_script(unknown, 0x00));
    // A walk played backwards and looped: the target evaluates its pose.
    vfx::anim_state walking;
    walking.parent_link = u32(walking.graph.add(vfx::static_motion_block({"walk", 0, -1, 0, 0, 1.0f, 0x05})));
    seeds.add("anim_script", vfx::anim_script(walking));
    // Every transition kind with speeds at and past the kept range, weights
    // past a byte, an unknown synchronisation and a damaged chooser count.
    vfx::anim_state transitions;
    const s16 from = transitions.graph.add(vfx::static_motion_block({"idle"}));
    const s16 to = transitions.graph.add(vfx::static_motion_block({"walk"}));
    const struct {
        const char* kind;
        float speed;
        s32 weight;
        u32 synch_type;
    } kinds[] = {{"state/transition", 0.009f, 300, 3},
                 {"state/transition_match_events", 0.011f, -1, 2},
                 {"state/param_transition", 2000.0f, 1, 1},
                 {"state/random_transition", 2.0f, 127, 0},
                 {"state/dg_transition", 1.0f, -128, 0}};
    for (const auto& each : kinds) {
        vfx::transition_settings settings;
        settings.speed = each.speed;
        settings.weight = each.weight;
        settings.synch_type = each.synch_type;
        settings.events = {"step"};
        settings.condition = every_variant_condition();
        settings.on_start = "go";
        settings.param = "speed";
        settings.chooser.sources = 3;
        const s16 index = transitions.graph.add(vfx::transition_block(settings, each.kind));
        transitions.graph.link(index, 0, from, 0);
        transitions.graph.link(index, 1, to, 0);
        transitions.trans.push_back(u32(index));
        transitions.pure_from.push_back(u32(from));
    }
    transitions.parent_link = u32(from);
    transitions.trans_graph.assign(transitions.graph.blocks.size(), {});
    transitions.trans_graph[u32(to)] = {0, 1, 2, 3, 4};
    seeds.add("anim_script", vfx::anim_script(transitions));
    // A distance-grid transition with more point lists than targets, frames
    // at the 16-bit limit and a travel limit by parameter.
    vfx::anim_state matching;
    vfx::transition_settings match;
    match.dg.points = {{{12.5f, 3, 65535}, {0.0f, 0, 0}}, {}, {{39.0f, 65535, 1}}};
    match.dg.max_distance = "speed";
    const s16 matcher = matching.graph.add(vfx::transition_block(match, "state/dg_transition"));
    matching.graph.link(matcher, 0, matching.graph.add(vfx::static_motion_block({"idle"})), 0);
    matching.graph.link(matcher, 1, matching.graph.add(vfx::static_motion_block({"walk"})), 0);
    seeds.add("anim_script", vfx::anim_script(matching));
    // States whose requests take paths: the demo state (a path of three
    // steps), one whose chain costs would wrap a byte, and one whose
    // transition graph names sources and transitions past its lists.
    seeds.add("anim_script", vfx::anim_script(vfx::demo_body_state()));
    vfx::anim_state dear;
    const s16 a = dear.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1.0f, 0x04}));
    const s16 m = dear.graph.add(vfx::static_motion_block({"walk", 0, -1, 0, 0, 1.0f, 0x04}));
    const s16 d = dear.graph.add(vfx::static_motion_block({"idle", 0, -1, 0, 0, 1.0f, 0x01}));
    dear.parent_link = u32(a);
    vfx::transition_settings costly;
    costly.condition.request = "walk";
    costly.weight = 120;
    (void)vfx::add_transition(dear, costly, a, d);
    costly.weight = 100;
    (void)vfx::add_transition(dear, costly, m, d);
    costly.condition.request.clear();
    (void)vfx::add_transition(dear, costly, a, m);
    vfx::derive_transition_lists(dear);
    seeds.add("anim_script", vfx::anim_script(dear));
    dear.pure_from = {7, 0xFFFFFFFFu, 1};
    dear.trans_graph = {{0, 9}, {2, 2}, {1}, {0}, {40}};
    seeds.add("anim_script", vfx::anim_script(dear));
    // Cut short: the counts promise records the data no longer holds.
    vfx::bytes cut = vfx::anim_script(every);
    cut.resize(cut.size() / 2);
    seeds.add("anim_script", cut);
}

// A runner's active data over the fuzz target's graph: a holder of
// seventeen sources (leaves on pins 0 and 1, a state of three leaves and
// two transitions on pin 2, a static motion on pin 3, a redirector of a
// leaf on pin 4, a chooser of two leaves on pin 5, then the blenders of
// blender_state_seeds on pins 6 to 13 and the kinds of state of
// state_kind_state_seeds on pins 14 to 16); valid, with move ideals, with a
// source count that differs, with a leaf's record where the state's
// belongs, and with forwarding records whose saved target is no block of a
// state (the runner's root has none). The state's records: idle, on a path
// of two steps, mid-blend with a transition's record in a path node, and
// damaged (a path of another length than the transitions, a current block
// that is no child).
constexpr u32 anim_state_pins = 19;

vfx::record_writer leaf_record(u32 value)
{
    return [value](u_archive& out) {
        vfx::write_no_p2p(out);
        out.w_u32(0, "value", "u32", value);
    };
}

// A runner that was updated at time 0 and has a run; nothing moved.
vfx::runner_head running_head()
{
    vfx::runner_head head;
    head.stored_time = 0xFFFFFFFEu;
    head.has_data = true;
    return head;
}

// The holder's record after the runner's head: pins 0 to 5 as
// anim_state_seeds says, then the records of pins 6 on (those not given
// saved as not running). `motion` writes the static motion's record on
// pin 3 in place of a sound one.
bytes holder_state(u32 sources, const vfx::state_active* pin2, bool leaf_on_pin2, bool moves, u32 target,
                   const std::vector<vfx::record_writer>& blenders = {}, const vfx::record_writer& root_p2p = {},
                   const vfx::runner_head& head = running_head(), const vfx::record_writer& motion = {})
{
    return archive_bytes(0x10, [=](u_archive& out) {
        vfx::write_runner_head(out, head);
        if (root_p2p)
            root_p2p(out);
        else
            vfx::write_p2p(out, moves, 0.5f);
        vfx::write_sources_count(out, sources);
        for (u32 i = 0; i < sources; ++i) {
            const vfx::record_writer* blender = i >= 6 && i - 6 < blenders.size() ? &blenders[i - 6] : nullptr;
            const bool valid = i < 6 ? i != 2 || pin2 || leaf_on_pin2 : blender && *blender;
            vfx::write_source_valid(out, valid);
            if (!valid)
                continue;
            if (blender) {
                (*blender)(out);
            } else if (i == 2 && pin2) {
                vfx::write_state_active(out, *pin2);
            } else if (i == 3 && motion) {
                motion(out);
            } else if (i == 3) {
                vfx::write_no_p2p(out);
                vfx::write_static_motion_state(out, 40, 0.25f, 1.0f, 1.0f, 0x03);
            } else if (i >= 4) {
                vfx::write_p2p(out, moves && i == 5);
                out.w_u32(0, "process", "u32", target);
                if (target == 0xFFFFFFFFu)
                    continue;
                out.w_bool(0, "has_data", "bool", true);
                vfx::write_no_p2p(out);
                out.w_u32(0, "value", "u32", 3);
            } else {
                vfx::write_p2p(out, moves && i == 0);
                out.w_u32(0, "value", "u32", 7 + i);
            }
        }
    });
}

void anim_state_seeds(seed_folder& seeds)
{
    const vfx::record_writer leaf = leaf_record(7);
    const vfx::record_writer blend = [leaf](u_archive& out) { vfx::write_transition_active(out, leaf, leaf, 30, 0.5f); };
    const auto path_of = [](u32 count, u16 level) {
        std::vector<vfx::state_path_node> path(count);
        for (u32 i = 0; i < count; ++i)
            path[i] = {u16(i + 1 <= level ? i + 1 : 0), 0, s8(i + 1), false};
        return path;
    };
    vfx::state_active idle;
    idle.process = 0;
    idle.current = leaf;
    vfx::state_active on_path = idle;
    on_path.request = "far";
    on_path.level = 2;
    on_path.path = path_of(2, 2);
    vfx::state_active mid_blend = on_path;
    mid_blend.process = 3;
    mid_blend.current = blend;
    mid_blend.level = 1;
    mid_blend.path = path_of(2, 1);
    mid_blend.path[1].valid_data = true;
    mid_blend.node = [blend](u_archive& out, u32) { blend(out); };
    vfx::state_active long_path = on_path;
    long_path.path = path_of(3, 2);
    vfx::state_active stranger = idle;
    stranger.process = 9;
    // One past its five children (three leaves, two transitions).
    vfx::state_active past_end = idle;
    past_end.process = 5;
    const u32 pins = anim_state_pins;
    const u32 none = 0xFFFFFFFFu;
    seeds.add("anim_state", holder_state(pins, nullptr, false, false, none));
    seeds.add("anim_state", holder_state(pins, nullptr, false, true, none));
    seeds.add("anim_state", holder_state(pins - 1, nullptr, false, false, none));
    seeds.add("anim_state", holder_state(pins, nullptr, true, false, none));
    seeds.add("anim_state", holder_state(pins, nullptr, false, true, 1));
    for (const vfx::state_active* pin2 : {&idle, &on_path, &mid_blend, &long_path, &stranger, &past_end})
        seeds.add("anim_state", holder_state(pins, pin2, false, false, none));
    seeds.add("anim_state", archive_bytes(0x10, [](u_archive& out) { vfx::write_runner_head(out, 0xFFFFFFFFu, false); }));
    // The root's point-to-point move with every flag set, keys that are
    // not numbers, and a progress past its end.
    const float nan = std::nanf("");
    for (const auto& [t, progress, flags] : {std::tuple{0.5f, 0.25f, 0xFFFFFFFFu}, std::tuple{nan, 0.25f, 0x20u},
                                             std::tuple{INFINITY, 0.5f, 0x0Fu}, std::tuple{0.0f, 7.0f, 0xBA0u}})
        seeds.add("anim_state", holder_state(pins, nullptr, false, false, none, {},
                                             [t = t, progress = progress, flags = flags](u_archive& out) {
                                                 vfx::write_p2p_keys(out, t, progress, flags);
                                             }));
}

// The parametric motion's record on pin 17 (mid-blend, speeds of both
// marks, not a number, motions the skeleton lacks) and the gesture
// motion's on pin 18 ("count" 0, eight channels, "datas" 9 and 255, a
// record cut inside its channels).
void anim_run_time_motion_seeds(seed_folder& seeds)
{
    const u32 none = 0xFFFFFFFFu;
    const auto on_pin = [](u32 pin, const vfx::record_writer& record) {
        std::vector<vfx::record_writer> blenders(pin - 6);
        blenders.push_back(record);
        return holder_state(anim_state_pins, nullptr, false, false, none, blenders);
    };
    const vfx::record_writer walk = vfx::dynamic_motion_record("walk");
    const vfx::record_writer idle = vfx::dynamic_motion_record("idle", 0.5f, 2);
    const float nan = std::nanf("");
    const struct {
        bool source, target;
        const char* cur;
        float speed, next_speed;
    } params[] = {{true, true, "idle", 5.0f, 2.0f}, {false, true, "walk", -1.0f, -2.0f},
                  {true, false, "", 1.70141e38f, -1.0f}, {true, true, "no_such_motion", nan, INFINITY}};
    for (const auto& p : params)
        seeds.add("anim_state", on_pin(17, [&, p](u_archive& out) {
                      vfx::write_param_motion_active(out, p.source ? walk : vfx::record_writer{},
                                                     p.target ? idle : vfx::record_writer{}, p.cur, "walk", 20,
                                                     p.speed, p.next_speed);
                  }));
    const std::vector<vfx::record_writer> eight(8, walk);
    const std::vector<vfx::record_writer> nine(9, idle);
    const struct {
        u32 count, datas;
        const std::vector<vfx::record_writer>* channels;
    } gestures[] = {{0, 0, &eight}, {8, 8, &eight}, {8, 9, &nine}, {8, 255, &nine}, {1, 3, &eight}};
    for (const auto& g : gestures)
        seeds.add("anim_state", on_pin(18, [&, g](u_archive& out) {
                      vfx::write_gesture_active(out, "walk", 0x03, g.count, g.datas, *g.channels);
                  }));
    bytes cut = on_pin(18, [&](u_archive& out) { vfx::write_gesture_active(out, "walk", 0x01, 8, 8, eight); });
    cut.resize(cut.size() * 2 / 3);
    seeds.add("anim_state", cut);
}

// The runner's own fields before the root's record: a run that moved (a
// turn, an absolute placement, a cycle of 1.5 s), movements and cycles
// that are not numbers, a negative cycle, and the moved head cut inside
// its move ideal.
void anim_state_head_seeds(seed_folder& seeds)
{
    vfx::runner_head moved;
    moved.stored_time = 16;
    moved.movement = {{0, 0.38268343f, 0, 0.9238795f}, {0.5f, 0, 1.25f}};
    moved.cycle = {{0, 0, 0, 1}, {0, 0, 2.5f}};
    moved.ideal_t = 0.25f;
    moved.ideal_flags = 0x01;
    moved.absolute = true;
    moved.movement_valid = true;
    moved.cycle_length = 1.5f;
    moved.has_data = true;
    const auto with_root = [](const vfx::runner_head& head) {
        return holder_state(anim_state_pins, nullptr, false, false, 0xFFFFFFFFu, {}, {}, head);
    };
    seeds.add("anim_state", with_root(moved));
    const float nan = std::nanf("");
    vfx::runner_head damaged = moved;
    damaged.movement.t = {nan, 0, 0};
    seeds.add("anim_state", with_root(damaged));
    damaged = moved;
    damaged.cycle.q = {0, 0, INFINITY, 1};
    seeds.add("anim_state", with_root(damaged));
    damaged = moved;
    damaged.cycle_length = -2.0f;
    seeds.add("anim_state", with_root(damaged));
    bytes cut = with_root(moved);
    cut.resize(cut.size() / 2);
    seeds.add("anim_state", cut);
}

// The static motion's record on pin 3: lengths of no time, times that are
// not numbers, a next tag past any motion's tags, fire times not a number
// or far behind, a record cut inside its times.
void static_motion_state_seeds(seed_folder& seeds)
{
    const float nan = std::nanf("");
    const struct {
        float time, length, speed;
        u16 e_id = 0;
        float fire = 3.4028235e38f;
    } records[] = {{0.25f, 0.0f, 1.0f},  {0.25f, -1.0f, 1.0f},      {nan, 1.0f, 1.0f},
                   {0.25f, INFINITY, 1.0f}, {0.25f, 1.0f, nan},     {1e30f, 1e-30f, 1e30f},
                   {0.25f, 1.0f, 1.0f, 900, 0.5f}, {0.25f, 1.0f, 1.0f, 1, nan}, {0.25f, 1.0f, 1.0f, 0, -1e30f}};
    for (const auto& r : records) {
        const vfx::record_writer motion = [r](u_archive& out) {
            vfx::write_no_p2p(out);
            vfx::write_static_motion_state(out, 40, r.time, r.length, r.speed, 0x03, r.e_id, r.fire);
        };
        seeds.add("anim_state", holder_state(anim_state_pins, nullptr, false, false, 0xFFFFFFFFu, {}, {},
                                             running_head(), motion));
    }
    bytes cut = holder_state(anim_state_pins, nullptr, false, false, 0xFFFFFFFFu, {}, {}, running_head(),
                             [](u_archive& out) {
                                 vfx::write_no_p2p(out);
                                 out.w_u32(0, "cur_time", "u32", 40);
                                 out.w_fp32(0, "cur_time_f", "fp32", 0.25f);
                             });
    seeds.add("anim_state", cut);
    // A sound record at a speed near the floats' end (the state on pin 2
    // idle), saved long before the runner's last update: the first step
    // carries its time past the floats.
    vfx::state_active idle;
    idle.process = 0;
    idle.current = leaf_record(7);
    vfx::runner_head long_ago = running_head();
    long_ago.stored_time = 0xFEFFFFFEu;
    seeds.add("anim_state", holder_state(anim_state_pins, &idle, false, false, 0xFFFFFFFFu, {}, {}, long_ago,
                                         [](u_archive& out) {
                                             vfx::write_no_p2p(out);
                                             vfx::write_static_motion_state(out, 40, 0.25f, 1.0f, 1.329228e36f, 0x03);
                                         }));
}

// Dynamic motion records over the target's walk and one-frame motion:
// sound ones (forced speeds, last frames, every looping mode), one naming
// a motion the skeleton lacks or none, damaged times and speeds (not
// numbers, no length, a next tag past the tags), and records cut short.
void dynamic_motion_state_seeds(seed_folder& seeds)
{
    const float nan = std::nanf("");
    const struct {
        float time, length, speed, force_speed;
        u16 last;
        const char* motion;
        u8 looped;
        u16 e_id = 0;
    } records[] = {{0.25f, 1.0f, 1.0f, -1.0f, 0, "walk", 0},     {0.5f, 1.0f, 2.0f, 2.0f, 10, "walk", 2},
                   {0.0f, 1.0f / 30, 1.0f, 0.0005f, 0, "blink", 1}, {0.25f, 1.0f, 1.0f, -1.0f, 0, "missing", 0},
                   {0.25f, 1.0f, 1.0f, -1.0f, 0, "", 7},          {nan, 1.0f, 1.0f, -1.0f, 0, "walk", 0},
                   {0.25f, 0.0f, 1.0f, -1.0f, 0, "walk", 0},     {0.25f, 1.0f, 1.0f, nan, 0, "walk", 0},
                   {0.25f, 1.0f, 1.0f, INFINITY, 65535, "blink", 255}, {0.25f, 1.0f, 1.0f, -1.0f, 0, "walk", 0, 900},
                   {1e30f, 1e-30f, 1e30f, 1e30f, 0, "walk", 1}};
    for (u8 options : {u8(0x00), u8(0x10)})
        for (const auto& r : records) {
            const bytes record = archive_bytes(options, [&r](u_archive& out) {
                vfx::write_no_p2p(out);
                vfx::write_static_motion_state(out, 40, r.time, r.length, r.speed, 0x03, r.e_id);
                vfx::write_dynamic_motion_options(out, r.force_speed, r.last, r.motion, r.looped);
            });
            seeds.add("dynamic_motion_state", record);
            if (options == 0 && r.motion[0] == 'w')
                seeds.add("dynamic_motion_state", bytes(record.begin(), record.begin() + record.size() * 3 / 4));
        }
}

// Cover motion records over the target's walk: sound ones (a valid move,
// one frozen, none yet), damaged times and move values, and records cut
// within the move.
void cover_motion_state_seeds(seed_folder& seeds)
{
    const float nan = std::nanf("");
    const struct {
        float time, length, progress;
        u32 flags;
    } records[] = {{0.25f, 1.0f, 0.25f, 0x20 | 0x40 | 0x01}, {0.5f, 1.0f, 0.5f, 0x40}, {0.0f, 1.0f, 0.0f, 0},
                   {nan, 1.0f, 0.25f, 0x20},                  {0.25f, 0.0f, 0.25f, 0x20}, {0.25f, 1.0f, nan, 0x20},
                   {0.25f, 1.0f, 1e30f, 0xFFFFFFFFu}};
    for (u8 options : {u8(0x00), u8(0x10)})
        for (const auto& r : records) {
            const bytes record = archive_bytes(options, [&r](u_archive& out) {
                vfx::write_no_p2p(out);
                vfx::write_static_motion_state(out, 40, r.time, r.length, 1.0f, 0x03);
                vfx::write_cover_move(out, r.progress, r.flags);
            });
            seeds.add("cover_motion_state", record);
            if (options == 0 && r.flags == 0x40)
                seeds.add("cover_motion_state", bytes(record.begin(), record.begin() + record.size() * 9 / 10));
        }
}

// The blenders of the fuzz target's graph, on the holder's pins 6 to 13: a
// parameter blender of three leaves, a phased one whose middle pin is
// unlinked, one of a single leaf, an additive two-input blender, a
// replacing one whose second input is unlinked, an IK blender, a bone
// filter, a multi blender of four leaves. Sound records (running, fresh,
// fixed parameters), then damaged ones: source counts other than the pins,
// a count past the data, records for unlinked inputs, four parameter values
// and a value count past the data, and the whole cut short.
void blender_state_seeds(seed_folder& seeds)
{
    const auto leaves = [](u32 count) {
        std::vector<vfx::record_writer> out;
        for (u32 i = 0; i < count; ++i)
            out.push_back(leaf_record(20 + i));
        return out;
    };
    const auto param_blender = [](const vfx::blender_active& record) {
        return [record](u_archive& out) { vfx::write_blender_active(out, record); };
    };
    const auto multi_blender = [](const vfx::blender_active& record) {
        return [record](u_archive& out) { vfx::write_multi_blender_active(out, record); };
    };
    const auto two_input = [](const vfx::record_writer& first, const vfx::record_writer& second) {
        return [first, second](u_archive& out) { vfx::write_double_blender_active(out, first, second); };
    };
    const vfx::record_writer leaf = leaf_record(9);
    vfx::blender_active three{leaves(3), true, {1.5f}};
    vfx::blender_active gapped{leaves(3), true, {0.5f}};
    gapped.sources[1] = nullptr;
    vfx::blender_active single{leaves(1), false, {1.0f}};
    vfx::blender_active space{leaves(4), true, {1.5f, 10.0f}};
    const std::vector<vfx::record_writer> sound = {
        param_blender(three), param_blender(gapped), param_blender(single), two_input(leaf, leaf),
        two_input(leaf, nullptr), two_input(leaf, leaf), two_input(nullptr, leaf), multi_blender(space)};
    const u32 pins = anim_state_pins;
    const u32 none = 0xFFFFFFFFu;
    const auto add = [&](const std::vector<vfx::record_writer>& blenders) {
        seeds.add("anim_state", holder_state(pins, nullptr, false, false, none, blenders));
    };
    add(sound);
    // Fresh: every blender started, nothing weighed yet; then the values
    // kept ("fix_param" off, so the runner's values replace them).
    std::vector<vfx::record_writer> fresh = sound;
    for (vfx::blender_active* record : {&three, &gapped, &single, &space}) {
        record->valid = false;
        record->updated = false;
    }
    fresh[0] = param_blender(three);
    fresh[1] = param_blender(gapped);
    fresh[2] = param_blender(single);
    fresh[7] = multi_blender(space);
    add(fresh);
    // Damaged: each blender alone, so one fault stops the load.
    vfx::blender_active eleven{leaves(11), true, {1.0f}};
    vfx::blender_active linked_gap{leaves(3), true, {1.0f}};
    vfx::blender_active many_values{leaves(4), true, {1.0f, 2.0f, 3.0f, 4.0f}};
    vfx::blender_active values_past{leaves(4), true, {1.0f}};
    values_past.values_count = 0x40000000;
    const std::pair<u32, vfx::record_writer> damaged[] = {
        {0, param_blender(eleven)},
        {1, param_blender(linked_gap)},
        {4, two_input(leaf, leaf)},
        {7, multi_blender(many_values)},
        {7, multi_blender(values_past)},
        {7, multi_blender(vfx::blender_active{leaves(1), true, {}})},
    };
    for (const auto& [pin, record] : damaged) {
        std::vector<vfx::record_writer> alone(8);
        alone[pin] = record;
        add(alone);
    }
    // A bone filter with neither input running; a source count past the
    // data.
    add({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, two_input(nullptr, nullptr)});
    add({[](u_archive& out) {
        vfx::write_no_p2p(out);
        vfx::write_sources_count(out, 0xFFFFFFF0u);
    }});
    bytes cut = holder_state(pins, nullptr, false, false, none, sound);
    cut.resize(cut.size() * 3 / 4);
    seeds.add("anim_state", cut);
}

// The kinds of state of the fuzz target's graph, on the holder's pins 14
// to 16: a locomotion set playing its speed blender; a detached state idle
// and mid-transition; a state mid-way through its distance-grid
// transition at a stored point, at none, and at points past its lists.
void state_kind_state_seeds(seed_folder& seeds)
{
    const vfx::record_writer leaf = leaf_record(5);
    vfx::state_active loco;
    loco.process = 0;
    loco.current = [leaf](u_archive& out) { vfx::write_blender_active(out, {{leaf, leaf}, true, {0.5f}}); };
    vfx::state_active idle;
    idle.process = 0;
    idle.current = leaf;
    vfx::state_active walking;
    walking.process = 2;
    walking.current = [leaf](u_archive& out) { vfx::write_transition_active(out, leaf, leaf, 30, 0.5f); };
    const auto matching = [leaf](u32 source_idx, u32 trans_idx) {
        vfx::state_active record;
        record.process = 2;
        record.current = [=](u_archive& out) {
            vfx::write_dg_transition_active(out, 1, leaf, leaf, source_idx, trans_idx);
        };
        return record;
    };
    const auto state = [](const vfx::state_active& record) {
        return [record](u_archive& out) { vfx::write_state_active(out, record); };
    };
    const u32 none = 0xFFFFFFFFu;
    const auto add = [&](const vfx::record_writer& set, const vfx::record_writer& detached,
                         const vfx::record_writer& match) {
        std::vector<vfx::record_writer> records(8);
        records.insert(records.end(), {set, detached, match});
        seeds.add("anim_state", holder_state(anim_state_pins, nullptr, false, false, none, records));
    };
    add(state(loco), state(idle), state(matching(0, 1)));
    add(nullptr, state(walking), state(matching(none, none)));
    for (const auto& [source_idx, trans_idx] : {std::pair{0u, 2u}, {1u, 0u}, {none, 0u}})
        add(nullptr, nullptr, state(matching(source_idx, trans_idx)));
}

void countdown_seeds(seed_folder& seeds)
{
    vfx::delay_hud_settings hud;
    hud.base.min = 3000;
    hud.respawn_time = true;
    hud.delta = 500;
    hud.font_color[0] = -2.0f;
    hud.font_color[1] = 300.0f;
    vfx::delay_hq_ex_settings counting;
    counting.base.add_val = 25;
    counting.times = {0, 2500, 500, 0xFFFFFFFFu};
    counting.out2timer = true;
    counting.delta = 1000;
    counting.team = 2;
    vfx::script_graph graph;
    const s16 timer = graph.add(vfx::delay_hud_block(hud));
    const s16 countdown = graph.add(vfx::delay_hq_ex_block(counting));
    graph.link(timer, 0, countdown, 0);
    graph.link(countdown, 2, timer, 5);
    graph.link(countdown, 4, timer, 7);
    for (const u8 options : {u8(0), u8(archive_def::debug_info)})
        seeds.add("script_graph", joined({{0x02}, archive_bytes(options, [&](u_archive& out) {
                                               vfx::write_script_graph(out, graph);
                                               vfx::write_delay_net_state(out, true, 0xFFFFFF00u, 2000, 1000);
                                               out.w_bool(0, "timer_locked", "bool", true);
                                               vfx::write_delay_net_state(out, true, 0xFFFFFFFEu, 0, 0);
                                               vfx::write_delay_hq_state(out, {100, 5000, 0.25f, 1.5f, 1.0f});
                                               vfx::write_delay_hq_ex_done(out, {true, false, true, false});
                                           })}));

    counting.old_count = 0x10000;
    counting.count = 3;
    vfx::script_graph counts;
    counts.add(vfx::delay_hq_ex_block(counting));
    counting.old_count = 2;
    counting.count = 0xFFFFFFFFu;
    counts.add(vfx::delay_hq_ex_block(counting));
    seeds.add("script_graph", joined({{0x00}, archive_bytes(0, [&](u_archive& out) {
                                          vfx::write_script_graph(out, counts);
                                      })}));
}

// The NPC class record: the demo player's record with and without field
// names, a record cut after the camera sections, step volumes 5 and -1, a
// hill byte of 7, push factors that are no numbers, step intervals 0 and
// 0xFFFFFFFF with every step event empty or all the same name.
void npc_class_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("npc_params", vfx::player_class_record(vfx::demo_player_class(), options));
    const vfx::bytes whole = vfx::npc_static_data_record({}, {}, {}, {});
    const vfx::bytes own = archive_bytes(0, [](u_archive& out) { vfx::write_npc_class_fields(out, {}); });
    if (whole.size() > own.size())
        seeds.add("npc_params", vfx::bytes(whole.begin(), whole.end() - std::ptrdiff_t(own.size())));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    seeds.add("npc_params", vfx::npc_static_data_record({}, {}, {}, {},
                                                        {.min_pforce_coef = nan,
                                                         .max_pforce_coef = nan,
                                                         .foot_step_volume = 5,
                                                         .net_foot_step_volume = -1,
                                                         .correct_hill_orient = 7}));
    // Step intervals 0 and the largest, event names empty and repeated.
    for (const u32 interval : {0u, 0xFFFFFFFFu}) {
        vfx::npc_class_fields steps = vfx::demo_human_class_fields();
        steps.footsteps_min_interval = interval;
        for (std::string& event : steps.events)
            event = interval ? "step" : "";
        seeds.add("npc_params", vfx::npc_static_data_record({}, {}, {}, {}, steps));
    }
}

// The player's class records: versions 26 and 27, plain, tagged and in
// place, with the six motions; short balance and health arrays; cut.
void player_class_seeds(seed_folder& seeds)
{
    vfx::player_class_fields fields = vfx::demo_player_class();
    fields.motions = {"g2p", "p2g", "g2g", "mask_on", "mask_off", "stab"};
    fields.money_name = "money";
    for (u16 version : {u16(26), u16(27)})
        for (u8 options : {u8(0x00), u8(0x01), u8(0x10)}) {
            fields.version = version;
            seeds.add("player_params", vfx::player_class_record(fields, options));
        }
    vfx::player_class_fields shortened = fields;
    shortened.balance_sets.resize(2);
    shortened.health_sets.resize(1);
    seeds.add("player_params", vfx::player_class_record(shortened, 0));
    shortened.balance_sets.clear();
    shortened.health_sets.clear();
    seeds.add("player_params", vfx::player_class_record(shortened, 0x01));
    for (u32 cut : {3u, 40u, 120u}) {
        fields.cut = cut;
        seeds.add("player_params", vfx::player_class_record(fields, 0));
    }
}

// Balance factors outside what a record stores (negative, past 511.99, not a
// number, a hit speed of 0) in both balance arrays.
void player_balance_seeds(seed_folder& seeds)
{
    vfx::player_class_fields fields = vfx::demo_player_class();
    float* factors = fields.balance_sets[0].factors;
    factors[0] = -1.0f;
    factors[1] = 600.0f;
    factors[2] = std::nanf("");
    factors[17] = 0.0f;
    fields.balance_sets_xbox = fields.balance_sets;
    seeds.add("player_params", vfx::player_class_record(fields, 0));
}

// The pneumatic rifle's (kind 14), rotary gun's (15) and crossbow's (16) records,
// plain and tagged, in both key versions; one with the divisors of the
// shot factor and the hiss at zero and a pump delay of 0xFFFFFFFF; the
// flamethrower's (8) with its flame table, burner and lights, and one with
// more flame records than an 8-bit index reaches.
void pneumatic_seeds(seed_folder& seeds, vfx::weapon_record_fields weapon, vfx::firearm_fields firearm)
{
    firearm.pneumo.sounds[5] = "weapons\\hiss";
    firearm.pneumo_hud.pump_in_track = "pump_kick";
    firearm.helsing = {.anim_clip_prefix = "clip_", .anim_oboyma_idle_prefix = "drum_"};
    for (const auto& [kind, name] :
         {std::pair<u8, const char*>{14, "WEAPON_TIHAR"}, {15, "WEAPON_GATLING"}, {16, "WEAPON_HELSING"}})
        for (u16 version : {u16(26), u16(30)})
            for (u8 options : {u8(0), u8(1)}) {
                weapon.version = version;
                seeds.add("weapon_params", joined({{kind}, vfx::firearm_static_record(name, weapon, firearm, options)}));
            }
    vfx::firearm_fields flame = firearm;
    flame.flame_sdata_key = 0x2D0;
    flame.flamethrower.burner_particles = "weapons\\burner";
    flame.flamethrower.snd_burner = "weapons\\burner";
    flame.flamethrower.burn_particles = {{"weapons\\flame_slow", 200}, {"weapons\\flame_fast", 600}};
    flame.flamethrower.flame_light.radius = 900;
    for (u8 options : {u8(0), u8(1)})
        seeds.add("weapon_params", joined({{8}, vfx::firearm_static_record("WEAPON_FLAMETHROWER", weapon, flame, options)}));
    flame.flamethrower.burn_particles.assign(260, {"weapons\\flame", 1});
    seeds.add("weapon_params", joined({{8}, vfx::firearm_static_record("WEAPON_FLAMETHROWER", weapon, flame, 1)}));
    firearm.pneumo.pressure_low = 0;
    firearm.pneumo.pressure_normal = firearm.pneumo.pressure_max = 3;
    firearm.pneumo.pump_delay = 0xFFFFFFFF;
    seeds.add("weapon_params", joined({{14}, vfx::firearm_static_record("WEAPON_TIHAR", weapon, firearm, 1)}));
}

// The plain magazine weapon's record and its view model's (kind 10), keys
// of versions 26 and 27, tagged and untagged.
void magazine_weapon_seeds(seed_folder& seeds, vfx::weapon_record_fields weapon, const vfx::firearm_fields& firearm)
{
    for (u8 options : {u8(0x00), u8(0x01)})
        for (u16 version : {u16(26), u16(27)}) {
            weapon.version = version;
            seeds.add("weapon_params",
                      joined({{10}, vfx::firearm_static_record("WEAPON_MAGAZINED", weapon, firearm, options)}));
        }
}

// The 5.45 rifles' records (kinds 17 to 20) in both key versions, the
// golden kind named and keyed, an empty golden name, tagged and untagged.
void rifle_seeds(seed_folder& seeds, vfx::weapon_record_fields weapon, vfx::firearm_fields firearm)
{
    const std::pair<u8, const char*> kinds[] = {
        {17, "WEAPON_AK_74"}, {18, "WEAPON_PADONAG"}, {19, "WEAPON_VSV"}, {20, "WEAPON_2012"}};
    firearm.rifle = {.gold_ammo_class = 0x66,
                     .gold_ammo_class_name = "golden_545",
                     .golden_cartridge = {.k_power = 4},
                     .golden_flame_particles = "golden_flame",
                     .anim_noob_bomb_exchange = "exchange",
                     .noob_bomb_exchange_track = "exchange_track",
                     .snd_golden_shoot_prefix = "golden_shot",
                     .golden_bullet_tex = "patron_gold",
                     .mask_clear = "mask_clear",
                     .lock_return = "lock_return",
                     .anim_reload_empty = "reload_locked"};
    for (const auto& [kind, name] : kinds)
        for (u8 options : {u8(0x00), u8(0x01)})
            for (u16 version : {u16(26), u16(27)}) {
                weapon.version = version;
                seeds.add("weapon_params", joined({{kind}, vfx::firearm_static_record(name, weapon, firearm, options)}));
            }
    firearm.rifle.gold_ammo_class_name.clear();
    weapon.version = 26;
    seeds.add("weapon_params", joined({{17}, vfx::firearm_static_record("WEAPON_AK_74", weapon, firearm, 1)}));
    // The bolt-cycling rifle (0xF0), the padonag with its view model's bolt
    // (0xF1) and the aimed-reload gun (0xF2), named parts and motions that
    // no model holds, tagged and untagged.
    firearm.rifle.anim_lock_shoot = "lock_shoot";
    firearm.rifle.lock_aim_shoot_track = "lock_aim_track";
    firearm.rifle.event_fire = "event_fire";
    firearm.rifle.need_lock = true;
    firearm.rifle.bone_part_lock = "lock";
    firearm.rifle.anim_zatvor_in = "zatvor_in";
    firearm.rifle.reload_empty_track = "reload_locked_track";
    firearm.rifle.bone_part_boyek = "boyek";
    firearm.rifle.anim_aim_reload = "aim_reload";
    firearm.rifle.ashot_attack_empty = "attack_empty";
    firearm.rifle.reload_aim_track = "reload_aim_track";
    const std::pair<u8, const char*> bolts[] = {{0xF0, "WEAPON_VENTIL"}, {0xF1, "WEAPON_PADONAG"}, {0xF2, "WEAPON_ASHOT"}};
    for (const auto& [kind, name] : bolts)
        for (u8 options : {u8(0x00), u8(0x01)}) {
            weapon.version = 27;
            seeds.add("weapon_params", joined({{kind}, vfx::firearm_static_record(name, weapon, firearm, options)}));
        }
}

// The overheating rifle's record (kind 21) tagged and untagged, its heat
// bounds equal and crossed; the revolver's (kind 5) with chamber bones and
// drum poses; level data of the overheating rifle warm, jammed, with the
// radiator and with temperatures that are no numbers.
void heat_seeds(seed_folder& seeds, vfx::weapon_record_fields weapon, vfx::firearm_fields firearm)
{
    weapon.version = 30;
    firearm.ubludok.anim_oblom = "oblom";
    firearm.ubludok.steam_particles = "steam";
    firearm.ubludok.anim_oboyma_reload_prefix = "clip_reload_";
    firearm.ubludok.oblom_camera_track = "oblom_track";
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("weapon_params", joined({{21}, vfx::firearm_static_record("WEAPON_UBLUDOK", weapon, firearm, options)}));
    firearm.ubludok.min_heating = firearm.ubludok.max_heating = 50;
    seeds.add("weapon_params", joined({{21}, vfx::firearm_static_record("WEAPON_TUMAK", weapon, firearm, 1)}));
    firearm.ubludok.min_heating = 100;
    firearm.ubludok.max_heating = 20;
    seeds.add("weapon_params", joined({{21}, vfx::firearm_static_record("WEAPON_UBLUDOK", weapon, firearm, 1)}));
    firearm.mag_size = 12;
    firearm.revolver = {.anim_blank_fire = "blank", .bone_patron_prefix = "patron_", .bone_gilza_prefix = "gilza_",
                        .anim_oboyma_idle_prefix = "drum_"};
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("weapon_params", joined({{5}, vfx::firearm_static_record("WEAPON_REVOLVER", weapon, firearm, options)}));
    const float at[3] = {0, 0, 0};
    const struct {
        float temperature, temperature_old;
        u32 flags;
        u64 attaches;
    } warm[] = {{50, 50, 0, 0}, {100, 99, 8, u64(1) << 20}, {NAN, INFINITY, 0xFFFFFFFF, ~u64(0)}};
    for (const auto& row : warm)
        seeds.add("entity_list",
                  vfx::entity_list({vfx::firearm_entity(312, "ubludok", "WEAPON_UBLUDOK", at, 1,
                                                        {.attaches = row.attaches,
                                                         .bp_flags_c = row.flags,
                                                         .temperature = row.temperature,
                                                         .temperature_old = row.temperature_old})}));
    seeds.add("entity_list", vfx::entity_list({vfx::firearm_entity(313, "revolver", "WEAPON_REVOLVER", at, 1)}));
}

// The double-barrelled shotgun's (kind 6), the drum shotgun's (kind 7) and
// the dynamite launcher's (kind 9) records with their own parts filled (four
// barrels, a drum of nine, a format with no integer); their level data (the
// grips, the fuse line) and the drum's saved indices past its tables.
void shotgun_class_seeds(seed_folder& seeds, vfx::weapon_record_fields weapon, vfx::firearm_fields firearm)
{
    weapon.version = 30;
    firearm.mag_size = 4;
    firearm.duplet.anim_reload_double = "reload_dbl";
    firearm.duplet.doubletap_smoke = "dbl_smoke";
    firearm.duplet.particles_smoke = "barrel_smoke";
    firearm.duplet.camera_track_reload[0] = "open_track";
    firearm.duplet.shell_bones[0] = "shell_l";
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("weapon_params", joined({{6}, vfx::firearm_static_record("WEAPON_DUPLET", weapon, firearm, options)}));
    firearm.mag_size = 9;
    firearm.uboynicheg = {.anim_reload_shell = "reload_shell",
                          .anim_baraban_shoot_prefix = "drum_turn_",
                          .anim_patron_shoot_prefix = "thrown_",
                          .anim_oboyma_idle_prefix = "drum_",
                          .hud_anim_reload_shell = "reload_shell"};
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("weapon_params",
                  joined({{7}, vfx::firearm_static_record("WEAPON_UBOYNICHEG", weapon, firearm, options)}));
    firearm.mag_size = 3;
    firearm.medved = {.event_fire_dynamite = "event_fire_dynamite",
                      .anim_clip_prefix = "clip_",
                      .bone_dulo_prefix = "dulo_",
                      .anim_oboyma_idle_prefix = "clip_idle_",
                      .reload_out_track = "out_track"};
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("weapon_params", joined({{9}, vfx::firearm_static_record("WEAPON_MEDVED", weapon, firearm, options)}));
    const float at[3] = {0, 0, 0};
    seeds.add("entity_list",
              vfx::entity_list({vfx::firearm_entity(314, "duplet", "WEAPON_DUPLET", at, 1, {.attaches = u64(3) << 26}),
                                vfx::firearm_entity(315, "medved", "WEAPON_MEDVED", at, 1, {.medved_line = true})}));
    for (const u8 index : {u8(3), u8(6), u8(255)})
        seeds.add("object_active", joined({{object_active_class(CLSID_WEAPON_UBOYNICHEG), 30, 0},
                                           vfx::magazined_active_data({.weapon = {.object = {.id = 335}}, .ammo_loaded = 9}),
                                           archive_bytes(0, [&](u_archive& out) {
                                               out.w_u8(0, "_shells", "u8", 0xFF);
                                               out.w_u8(0, "_reload_state", "u8", 19);
                                               out.w_u8(0, "_shell_to_reload", "u8", index);
                                               out.w_u8(0, "_baraban_idle_idx", "u8", index);
                                           })}));
    // A silencer's per-firearm record for the duplet: its double shot's
    // sound, echo and particles.
    vfx::attachment_firearm_fields silenced;
    silenced.weapon_sdata_key = "duplet";
    silenced.sounds = {"shot", "", "", "", "", "", "", "dbl_echo", "doubletap"};
    silenced.need_doubletap_particles = true;
    silenced.need_echo = false;
    silenced.doubletap_particles.smoke_particles = "silenced_smoke";
    silenced.doubletap_particles.flame_particles_hud = "silenced_flame";
    vfx::attachment_record_fields silencer = {.attach_hud_loc = "loc_silencer", .kinds = {1}};
    silencer.modifiers = {silenced};
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("attachment_params", vfx::attachment_static_record(silencer, options));
}

// The standalone shotgun's record (kind 11) in both key versions, its
// shells named (an empty name too) and keyed; the under-barrel shotgun's
// record for the attachment records' target; the under-barrel one's level
// data.
void shotgun_seeds(seed_folder& seeds, vfx::weapon_record_fields weapon, vfx::firearm_fields firearm)
{
    for (u16 version : {u16(26), u16(30)})
        for (const char* name : {"shells", ""}) {
            weapon.version = version;
            firearm.shotgun = {.ammo_key = 7, .ammo_name = name, .cartridge = {.buck_shot = 300}};
            seeds.add("weapon_params", joined({{11}, vfx::firearm_static_record("WEAPON_SHOTGUN", weapon, firearm, 1)}));
        }
    vfx::attachment_record_fields item = {.version = 30, .attach_hud_loc = "loc_noobegun", .kinds = {13}};
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("attachment_params",
                  vfx::shotgun_item_static_record(item, {.ammo_key = 7, .cartridge = {.buck_shot = 8}}, options));
    seeds.add("entity_list", vfx::entity_list({vfx::noobegun_entity(330, "noobegun", {0, 0, 0}, 4),
                                               vfx::noobegun_entity(331, "full", {0, 0, 0}, 0xFFFFFFFF)}));
}

// The grenade launchers: the under-barrel launcher's record with its
// kinds as names (version 26, an empty name among them) and as keys (27),
// with an empty kind list, and the four attachment classes' records; the
// launcher's level data in an entity list (a count that would wrap) and
// both launchers' saved state with a kind past the list.
void launcher_seeds(seed_folder& seeds)
{
    vfx::attachment_record_fields item = {.attach_hud_loc = "loc_noobetube", .kinds = {12}, .magazine_size = 1};
    for (u16 version : {u16(26), u16(27)}) {
        item.version = version;
        const vfx::launcher_fields block = {.grenade_keys = {7, 8}, .grenade_names = {"grenade", ""},
                                            .cartridge = {.k_power = 3}};
        for (u8 options : {u8(0x00), u8(0x01)})
            seeds.add("attachment_params", vfx::launcher_item_static_record(item, block, options));
    }
    seeds.add("attachment_params", vfx::launcher_item_static_record(item, {}));
    item.version = 30;
    seeds.add("attachment_params", vfx::attachment_static_record(item));
    seeds.add("attachment_params", vfx::shotgun_item_static_record(item, {.ammo_key = 9}));
    seeds.add("attachment_params", vfx::laser_static_record(item, {}, {}));
    seeds.add("entity_list", vfx::entity_list({vfx::noobetube_entity(332, "noobetube", {0, 0, 0}, 2),
                                               vfx::noobetube_entity(333, "wraps", {0, 0, 0}, 0xFFFFFFFF)}));
    for (const vfx::launcher_active_fields state : {vfx::launcher_active_fields{.fired_dynamite = true, .ammo_type = 1},
                                                   vfx::launcher_active_fields{.ammo_type = 200}}) {
        seeds.add("object_active", joined({{object_active_class(CLSID_WEAPON_ITEM_NOOBETUBE), 30, 0},
                                           archive_bytes(0, [&](u_archive& out) {
                                               vfx::write_item_active_part(out, {});
                                               vfx::write_object_state(out, {.id = 332});
                                               vfx::write_effect_state(out, {});
                                               vfx::write_entity_state(out, {});
                                               out.w_u8(0, "_wish_spatial_register", "u8", 0);
                                               vfx::write_launcher_active_part(out, state);
                                           })}));
        seeds.add("object_active",
                  joined({{object_active_class(CLSID_WEAPON_MEDVED), 30, 0},
                          vfx::magazined_active_data(
                              {.weapon = {.object = {.id = 334}}, .ammo_loaded = 2, .launcher = state})}));
    }
}

// Cartridge blocks, ammunition records and the seven firearms' records for
// the weapon records' target (kinds 1, 2 and 3 to 9), the firearms in both
// key versions; a box's level data and its saved count.
void ammo_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0x00), u8(0x01)}) {
        seeds.add("weapon_params", joined({{1}, archive_bytes(options, [](u_archive& out) {
                                               vfx::write_cartridge(out, {.k_material = "metal", .flags0 = 0x1F});
                                           })}));
        seeds.add("weapon_params", joined({{2}, vfx::ammo_static_record({.box_size = 0x12345}, options)}));
        seeds.add("weapon_params", joined({{12}, vfx::arrow_static_record({}, options)}));
    }
    vfx::weapon_record_fields weapon = vfx::demo_weapon_record();
    weapon.hud_model.clear();
    const vfx::firearm_fields firearm = {.ammo_class_name = "ammo", .spawner_keys = {1, 2},
                                         .grenade_keys = {3}, .grenade_names = {"a", ""}};
    u8 kind = 3;
    for (const std::string& name : vfx::firearm_classes()) {
        for (u16 version : {u16(26), u16(30)}) {
            weapon.version = version;
            seeds.add("weapon_params", joined({{kind}, vfx::firearm_static_record(name, weapon, firearm, 1)}));
        }
        ++kind;
    }
    magazine_weapon_seeds(seeds, weapon, firearm);
    rifle_seeds(seeds, weapon, firearm);
    heat_seeds(seeds, weapon, firearm);
    shotgun_class_seeds(seeds, weapon, firearm);
    shotgun_seeds(seeds, weapon, firearm);
    pneumatic_seeds(seeds, weapon, firearm);
    launcher_seeds(seeds);
    seeds.add("entity_list", vfx::entity_list({vfx::ammo_entity(311, "box", {0, 0, 0}, {.box_min = 5}),
                                               vfx::ammo_entity(312, "box", {0, 0, 0}, {.box_value = 65534})}));
    seeds.add("object_active", joined({{object_active_class(CLSID_AMMO), 30, 0}, archive_bytes(0x10, [](u_archive& out) {
                                           vfx::write_item_active_part(out, {});
                                           vfx::write_object_state(out, {.id = 311});
                                           vfx::write_effect_state(out, {});
                                           vfx::write_entity_state(out, {});
                                           out.w_u8(0, "_wish_spatial_register", "u8", 0);
                                           out.w_u16(0, "_box_curr", "u16", 0xFFFF);
                                       })}));
}

// Attachment records, plain, tagged and in place: kinds, per-firearm
// records with motions, turns, left-hand records and a view model, a
// keyless record, and one claiming more records than it holds.
void attachment_seeds(seed_folder& seeds)
{
    vfx::attachment_firearm_fields firearm;
    firearm.weapon_sdata_key = "abzac";
    firearm.hud_visual = "abzac_hud";
    firearm.weapon_motions = {{"idle", {{"idle_scope", "track", 0xFFFF}, {"", "", 2}}}};
    firearm.default_anim = {{"turn", "turn_aim", "turn_lh", 0xFFFF}};
    firearm.sounds = {"shot"};
    firearm.idle_motions = {"jump", "long"};
    firearm.left_hand = {{3, "lh"}};
    vfx::attachment_record_fields fields = {.attach_hud_loc = "loc_scope", .priority = 3, .kinds = {0, 2}};
    fields.modifiers = {firearm, {}};
    for (u8 options : {u8(0x00), u8(0x01), u8(0x10)})
        seeds.add("attachment_params", vfx::attachment_static_record(fields, options));
    fields.claimed_modifiers = 40;
    seeds.add("attachment_params", vfx::attachment_static_record(fields));
    fields.claimed_modifiers = -1;
    vfx::laser_hud_fields laser;
    laser.light_pos = {{7, {0, 0, 0.5f}, {0.1f, 0, 0}}, {}};
    for (u8 options : {u8(0x00), u8(0x01), u8(0x10)})
        seeds.add("attachment_params", vfx::archive_bytes(options, [&](u_archive& out) {
                      out.w_u16(0, "version", "u16", fields.version);
                      vfx::write_attachment_part(out, fields);
                      vfx::write_laser_world_part(out, {});
                      vfx::write_laser_hud_part(out, laser);
                  }));
    laser.claimed_positions = 5000;
    seeds.add("attachment_params", vfx::archive_bytes(0x01, [&](u_archive& out) {
                  out.w_u16(0, "version", "u16", fields.version);
                  vfx::write_attachment_part(out, fields);
                  vfx::write_laser_world_part(out, {});
                  vfx::write_laser_hud_part(out, laser);
              }));
}

// The shooting part inside a weapon record: scatter axes, rates of 0 and
// below, no bones, and a 255-character shell particle name.
void shooting_part_seeds(seed_folder& seeds, vfx::weapon_record_fields fields)
{
    fields.shot.claimed_tracks = -1;
    fields.shot.axes[0] = 0.5f, fields.shot.axes[1] = 1, fields.shot.axes[2] = 0.5f, fields.shot.axes[3] = 0;
    fields.shot.noobtube_rpm = 0;
    fields.shot.noobgun_rpm = -120;
    fields.shot.fire_bone.clear();
    fields.shot.shell_bone.clear();
    fields.shot.shell_particles = std::string(255, 'p');
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("weapon_params", joined({{0}, vfx::weapon_static_record(fields, options)}));
}

// The machete's records (kind 13), plain and tagged, its ammunition classes
// as names (version 26, one empty) and as identifiers.
void macheta_seeds(seed_folder& seeds, vfx::weapon_record_fields weapon)
{
    vfx::macheta_fields fields;
    fields.motions[0] = "idle";
    fields.tracks[5] = "hand_0";
    fields.blows[0] = {.ammo_class = 7, .ammo_class_name = "knife", .cartridge = {.k_material = "metal"}};
    fields.blows[1] = {.ammo_class = 8, .ammo_class_name = ""};
    for (u16 version : {u16(26), u16(30)})
        for (u8 options : {u8(0x00), u8(0x01)}) {
            weapon.version = version;
            seeds.add("weapon_params", joined({{13}, vfx::macheta_static_record(weapon, fields, options)}));
        }
}

// The item part of a weapon record at its edges: a slot of 200, slot
// limits of 0 and all ones, run times of 25 s and negative, an empty icon
// section; a saved item
// whose clone lock nearly wraps and whose slot is 200; level data whose
// "flags0" has every bit set, and whose forced slot is 40.
void item_part_seeds(seed_folder& seeds, vfx::weapon_record_fields fields)
{
    const vfx::item_part_fields base = fields.item;
    vfx::item_part_fields edges[] = {base, base, base, base, base};
    edges[0].slot = 200;
    edges[1].slot_max_num = 0;
    edges[2].slot_max_num = 0xFFFFFFFF;
    edges[2].sprint2run_time = 25000;
    edges[3].run2sprint_time = 0xFFFFFF00;
    edges[4].icon_fields = false;
    for (const vfx::item_part_fields& item : edges) {
        fields.item = item;
        seeds.add("weapon_params", joined({{0}, vfx::weapon_static_record(fields, 0x01)}));
    }
    seeds.add("object_active", joined({{object_active_class(CLSID_WEAPON), 30, 0},
                                       vfx::weapon_active_data({.object = {.id = 311},
                                                                .item = {.just_cloned = 0xFFFFFFF0, .inv_slot = 200}})}));
    seeds.add("entity_list", vfx::entity_list({vfx::weapon_entity(311, "gun", "crate", {0, 0, 0}, {.flags0 = 0xFF})}));
    seeds.add("entity_list", vfx::entity_list({vfx::weapon_entity(312, "gun", "crate", {0, 0, 0},
                                                                  {.flags0 = 0x20, .ui_force_slot_id = 40})}));
}

// Weapon records (a byte picking the kind first), plain and tagged, with
// attack camera tracks (and one claiming more than it holds); the demo
// weapon's level data in an entity list; its saved-game data for the
// object-state target.
void weapon_seeds(seed_folder& seeds)
{
    vfx::weapon_record_fields fields = vfx::demo_weapon_record();
    fields.hud_model.clear();
    for (u8 options : {u8(0x00), u8(0x01), u8(0x10)})
        seeds.add("weapon_params", joined({{0}, vfx::weapon_static_record(fields, options)}));
    // The hud-container part with its seven timer motions and no hud
    // animation.
    vfx::weapon_record_fields timed = fields;
    timed.hud_motions = {{"time_in", "time", "time_out", "lighter_in", "lighter", "lighter_out", "lighter_fast"}};
    timed.disable_hud_anim = true;
    for (u8 options : {u8(0x00), u8(0x01)})
        seeds.add("weapon_params", joined({{0}, vfx::weapon_static_record(timed, options)}));
    fields.shot.claimed_tracks = 40;
    seeds.add("weapon_params", joined({{0}, vfx::weapon_static_record(fields)}));
    shooting_part_seeds(seeds, fields);
    macheta_seeds(seeds, fields);
    ammo_seeds(seeds);
    seeds.add("entity_list", vfx::entity_list({vfx::weapon_entity(310, "gun", "crate", {0, 0, 0},
                                                                  {.dlc_model_name = "crate", .flags0 = 0x04,
                                                                   .ignore_difficulty = true})}));
    seeds.add("object_active", joined({{object_active_class(CLSID_WEAPON), 30, 0},
                                       vfx::weapon_active_data({.was_aiming = true,
                                                                .object = {.id = 310},
                                                                .flags_active = 0x02})}));
    item_part_seeds(seeds, fields);
}

// The pneumatic rifle's and rotary gun's level data in an entity list (the
// tanks, engines and stabilizer; a pressure of NaN and one beyond every
// limit) and their saved-game data ("_pressure" NaN, infinite, negative).
void pneumatic_level_seeds(seed_folder& seeds)
{
    const float at[3] = {0, 0, 0};
    for (const float pressure : {2.5f, NAN, 3e38f}) {
        vfx::entity_fields rifle = vfx::firearm_entity(312, "air_rifle", "WEAPON_TIHAR", at, 1);
        rifle.kind_data = [magazined = rifle.kind_data, pressure](u_archive& out) {
            magazined(out);
            vfx::write_tihar_level_part(out, {.pressure = pressure, .tank = true, .tank_2 = false});
        };
        vfx::entity_fields gatling = vfx::firearm_entity(313, "gatling", "WEAPON_GATLING", at, 1);
        gatling.kind_data = [magazined = gatling.kind_data, pressure](u_archive& out) {
            magazined(out);
            out.w_fp32(0, "pressure", "fp32", pressure);
            for (const char* key : {"ad_engine", "ad_engine_2", "ad_stabilizer"})
                out.w_bool(0, key, "bool", true);
        };
        seeds.add("entity_list", vfx::entity_list({rifle, gatling}));
    }
    for (const u32 class_id : {CLSID_WEAPON_TIHAR, CLSID_WEAPON_GATLING})
        for (const float pressure : {1.0f, NAN, INFINITY, -5.0f})
            seeds.add("object_active", joined({{object_active_class(class_id), 30, 0},
                                               vfx::pneumo_active_data({.weapon = {.object = {.id = 312}},
                                                                        .ammo_loaded = 3},
                                                                       pressure, 0x10)}));
}

// A magazine weapon's level data in an entity list (every attachment flag,
// both under-barrel add-ons, an overfull chamber) and its saved-game data
// (each "flags0" byte pattern, a box link, a loaded count that would wrap).
void magazined_seeds(seed_folder& seeds)
{
    const float at[3] = {0, 0, 0};
    for (const vfx::magazined_level_fields level :
         {vfx::magazined_level_fields{.attaches = 0x1FFFF, .bullets_in_burrel = 255},
          vfx::magazined_level_fields{.attaches = (u64(1) << 15) | (u64(1) << 16) | 1, .bullets_in_burrel = 1}})
        seeds.add("entity_list", vfx::entity_list({vfx::firearm_entity(311, "rifle", "WEAPON_AK_74", at, 1, level)}));
    const u8 index = object_active_class(CLSID_WEAPON_AK_74);
    for (const u8 flags0 : {u8(0x00), u8(0xFF), u8(0xA9)})
        for (const u8 options : {u8(0x00), u8(0x01)})
            seeds.add("object_active", joined({{index, 30, 0},
                                               vfx::magazined_active_data({.weapon = {.object = {.id = 311}},
                                                                           .flags0 = flags0,
                                                                           .ammo = 310,
                                                                           .bullets_in_burrel = 200,
                                                                           .ammo_loaded = 0xFFFFFFFFu,
                                                                           .queue_size = 3,
                                                                           .shot_num = 1},
                                                                          options)}));
    // The 5.45 rifles: "golden_loot" placed, a padonag with and without
    // "ad_autofire"; saved kinds inside and past the four, an exchange
    // pending, and the two keys cut off.
    seeds.add("entity_list", vfx::entity_list({vfx::firearm_entity(311, "rifle", "WEAPON_AK_74", at, 1,
                                                                   {.bp_flags_c = 0xFFFFFFFF})}));
    for (const u64 autofire : {u64(0), u64(1) << 14})
        seeds.add("entity_list", vfx::entity_list({vfx::firearm_entity(311, "padonag", "WEAPON_PADONAG", at, 1,
                                                                       {.attaches = autofire, .bp_flags_c = 4})}));
    // The bolt-cycling rifles with and without "ad_flashhider", and an
    // aimed-reload gun's level data.
    for (const char* ventil : {"WEAPON_VENTIL", "WEAPON_VYHLOP"})
        for (const u64 flashhider : {u64(0), u64(1) << 19})
            seeds.add("entity_list", vfx::entity_list({vfx::firearm_entity(311, "ventil", ventil, at, 1,
                                                                           {.attaches = flashhider})}));
    seeds.add("entity_list", vfx::entity_list({vfx::firearm_entity(311, "ashot", "WEAPON_ASHOT", at, 1, {})}));
    for (const u8 kind : {u8(0), u8(3), u8(4), u8(0xFF)})
        seeds.add("object_active", joined({{index, 30, 0}, vfx::archive_bytes(0x10, [&](u_archive& out) {
                                               vfx::write_magazined_active_part(out, {.ammo_loaded = 5});
                                               out.w_u8(0, "_golden_ammo", "u8", kind);
                                               out.w_bool(0, "_is_noob_special_reload", "bool", kind == 3);
                                           })}));
    seeds.add("object_active", joined({{index, 30, 0}, vfx::magazined_active_data({.ammo_loaded = 5}, 0x10)}));
}

// One camera track's archive: every key shape and behaviour, tags, sounds
// and particles, plain and tagged; then the damaged forms: a frame rate of
// 0, a 39th envelope record, records cut short.
void camera_track_seeds(seed_folder& seeds)
{
    vfx::camera_track_record full;
    full.name = "tracks\\seed";
    full.time_end = 120;
    for (u32 c = 0; c < 38; ++c) {
        vfx::envelope_record e;
        e.pre = u8(c % 6);
        e.post = u8((c + 2) % 7);
        for (u32 k = 0; k < 4; ++k)
            e.keys.push_back({float(k), float(k * 40), u8((c + k) % 6), 0.1f, -0.2f, 0.3f, {0.5f, -0.5f, 0.25f, 1}});
        full.envelopes.push_back(e);
    }
    full.tags = {{"start", 0, 1}, {"end", 4, 2}};
    full.flags = 0x4;
    vfx::sound_record sound;
    sound.name = "seed_sound";
    sound.volume.keys = {{1, 0, 3}, {0, 2, 3}};
    sound.time = 1;
    sound.sound_end = 3;
    full.sounds = {sound};
    full.particles = {{"seed_sparks", 2, 0, 1, 3, 0, 1}, {"", 3, 0, 0, 0, 1, 0}};
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        seeds.add("camera_track", vfx::camera_track_archive(full, options));
        vfx::camera_track_record no_rate = full;
        no_rate.fps = 0;
        seeds.add("camera_track", vfx::camera_track_archive(no_rate, options));
        vfx::camera_track_record extra = full;
        extra.envelopes.push_back(full.envelopes[0]);
        seeds.add("camera_track", vfx::camera_track_archive(extra, options));
        const size_t whole = vfx::camera_track_archive(full, options).size();
        for (size_t cut : {whole / 5, whole / 2, whole - 3}) {
            vfx::camera_track_record short_record = full;
            short_record.cut_archive_to = cut;
            seeds.add("camera_track", vfx::camera_track_archive(short_record, options));
        }
    }
}

// The camera manager's saved state (the fields as it writes them), over
// the demo's tracks: none playing, a known and an unknown name, and cuts.
vfx::bytes camera_state(u8 options, const std::vector<const char*>& names)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        out.w_vec3f(0, "_position", "vec3f", {1, 2, 3});
        out.w_vec3f(0, "_direction", "vec3f", {0, 0, 1});
        out.w_vec3f(0, "_normal", "vec3f", {0, 1, 0});
        out.w_vec3f(0, "_right", "vec3f", {1, 0, 0});
        out.w_fp32(0, "_yfov", "fp32", 50);
        out.w_fp32(0, "_aspect", "fp32", 1.5f);
        out.w_fp32(0, "_slowmo", "fp32", 1);
        out.w_bool(0, "_lock", "bool", false);
        out.w_fp32(0, "r_view_distance", "fp32", 300);
        out.w_fp32(0, "r_view_distance_target", "fp32", 300);
        out.w_fp32(0, "r_view_distance_speed", "fp32", 0);
        out.w_u32(0, "_now_playing", "u32", u32(names.size()));
        for (const char* name : names) {
            out.w_str(0, "name", "stringz", str_shared(name));
            out.w_fp32(0, "time", "fp32", 0.5f);
            ccamera_track track;
            track.name = str_shared(name);
            track.save_active(out);
        }
    });
}

// The player's camera target: none, the living target with and without
// its optional parts, a dead one, and cuts of the whole record.
void camera_target_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        seeds.add("camera_target", vfx::player_camera_target_bytes({}, options));
        for (u8 flags : {u8(0), u8(1), u8(2), u8(3)}) {
            vfx::player_camera_target_state state;
            state.target = 5;
            state.flags = flags;
            state.attp_id = flags == 0 ? 0xFFFF : 3;
            state.inertion = 0.5f;
            state.noinput_delay = 400;
            seeds.add("camera_target", vfx::player_camera_target_bytes(state, options));
        }
        vfx::player_camera_target_state whole;
        whole.target = 6;
        whole.flags = 3;
        const vfx::bytes bytes = vfx::player_camera_target_bytes(whole, options);
        seeds.add("camera_target", bytes);
        for (size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 2})
            seeds.add("camera_target", vfx::bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
    }
}

// The scripted-walk points: none, two, and a count past the list's limit.
void automove_seeds(seed_folder& seeds)
{
    for (u32 count : {0u, 2u, 65536u})
        seeds.add("automove_points", vfx::archive_bytes(archive_def::debug_info, [&](u_archive& out) {
                      out.w_u32(0, "automove", "u32", count);
                      for (u32 i = 0; i < 2 && i < count; ++i) {
                          out.w_fp32(0, "dt", "fp32", 0.5f * float(i + 1));
                          out.w_vec3f(0, "pos", "vec3f", {float(i), 0, 1});
                      }
                  }));
}

// The player's two layers: its placement in a list (links, records, a
// count past its records, cut), its save-game state for the registered
// class (both ammunition forms, randomised controls, a camera target, a
// "dlc_" level's shape, cut).
void player_layer_seeds(seed_folder& seeds)
{
    constexpr float at[3] = {0, 0, 0};
    vfx::player_dynamic_fields placed;
    placed.links[0] = 5;
    placed.private_data = {"note"};
    placed.achievements = {{"scout", 1, 3}};
    placed.points_data = {{4, "first"}};
    placed.seen_weapon_items = {{7, 3}};
    const vfx::bytes list = vfx::entity_list({vfx::player_entity(CLSID_PLAYER, 5, "player", at, placed)});
    seeds.add("entity_list", list);
    seeds.add("entity_list", vfx::bytes(list.begin(), list.begin() + list.size() * 2 / 3));
    vfx::player_dynamic_fields counted = placed;
    counted.achievement_count = 0x7FFFFFFF;
    seeds.add("entity_list", vfx::entity_list({vfx::player_entity(CLSID_PLAYER, 5, "player", at, counted)}));
    // The arms of a suit named, and cut short in the name.
    vfx::player_dynamic_fields suited = placed;
    suited.suit_visual = "demo_arms_suit";
    const vfx::bytes suited_list = vfx::entity_list({vfx::player_entity(CLSID_PLAYER, 5, "player", at, suited)});
    seeds.add("entity_list", suited_list);
    seeds.add("entity_list", vfx::bytes(suited_list.begin(), suited_list.begin() + suited_list.size() / 2));
    // The item in the hands names the crate beside the player: no item.
    vfx::player_dynamic_fields crate_in_hands = placed;
    crate_in_hands.active_item = 300;
    vfx::entity_fields crate;
    crate.spawn = {.class_id = CLSID_ENTITY, .id = 300};
    crate.object = {.name = "crate", .visual = "crate"};
    seeds.add("entity_list",
              vfx::entity_list({vfx::player_entity(CLSID_PLAYER, 5, "player", at, crate_in_hands), crate}));

    const u8 index = object_active_class(CLSID_PLAYER);
    vfx::player_active_fields plain;
    vfx::player_active_fields full = plain;
    full.flags0 = 0xFF;
    full.camera_target = {.target = 5, .flags = 1, .attp_id = 2};
    full.automove = {{0.5f, {1, 2, 3}}};
    full.ammo_spawns = {"shells"};
    full.ammo_subst = {{"ak", "ak_gold"}, {"ak", "ak_rusty"}};
    full.state_target = 0x811;
    full.heap_timer = 1500;
    // A civil mode of a block no graph holds, then one without an owner.
    full.custom_civil = {{.has_owner = true, .entity = 5, .name = "gone", .flags = 0x2}, {.flags = 0x5}};
    // Script speed factors mid-blend: a factor that forbids its gait, one
    // below zero, one that is no number, an endless blend rate.
    vfx::player_active_fields speeds = full;
    speeds.vs_speed_blend = std::numeric_limits<float>::infinity();
    speeds.speed_current[0] = 0, speeds.speed_current[3] = -1, speeds.speed_current[4] = std::nanf("");
    speeds.speed_target[2] = 3.5f, speeds.speed_target[5] = -0.5f;
    vfx::player_active_fields named = full;
    named.version = 26;
    vfx::player_active_fields dlc = full;
    dlc.dlc = true;
    // The watches: one with a borrowed item (bit 4) and its state, then
    // "_param_values" of 0 with a script callback, 9, and 70,000 (past the
    // data).
    vfx::player_active_fields hands = full;
    const gtl::intrusive_ptr<chud_item> watch_item(new chud_item(gtl::intrusive_ptr<urender::model>()));
    hands.watches[0] = {.flags0 = 0x1D, .anim = "watch_time_in", .anim_mark = 5, .values = {1, 2},
                        .item_state = [watch_item](u_archive& out) { watch_item->save_active(out); }};
    hands.watches[1] = {.flags0 = 0x03, .values = {}, .finish_target = "chud_item_container:on_serial_destroy_hud_item"};
    vfx::player_active_fields hands_past = hands;
    hands_past.watches[0] = {.values = {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    hands_past.watches[1] = {.values = {1, 2, 3}, .value_count = 70000};
    for (const vfx::player_active_fields* fields : {&plain, &full, &speeds, &named, &dlc, &hands, &hands_past})
        for (const u8 options : {u8(0x10), u8(0x34)}) {
            const vfx::bytes state = archive_bytes(options, [fields](u_archive& out) {
                vfx::write_object_state(out, {.id = 5});
                vfx::write_player_active(out, *fields);
                vfx::write_player_new_active(out, {.state = 0xE735, .global_motion = "vault", .camera_pos = {1, 2, 3}});
            });
            seeds.add("object_active", joined({{index, u8(fields->version), 0}, state}));
            seeds.add("object_active",
                      joined({{index, u8(fields->version), 0}, vfx::bytes(state.begin(), state.begin() + state.size() / 2)}));
        }

    // The player's inventory state after its own: phase codes 7 and 9, an
    // item kind 4, a civil count of 70,000, a step mode 200 and a fast slot
    // 99, and a spawn key.
    vfx::player_new_active_fields odd_hands = {.state = 0xE735, .global_motion = "vault"};
    odd_hands.owner = {.inventory = {.item = 4, .action = 7, .civil = {0x20}, .civil_count = 70000, .fast_slot = 99,
                                     .fsm_update_mode = 200},
                       .item_to_spawn = "ammo_box",
                       .ammo_in_box_to_spawn = 30};
    odd_hands.owner.inventory.phases[1] = 9;
    const vfx::bytes odd_state = archive_bytes(0x10, [&](u_archive& out) {
        vfx::write_object_state(out, {.id = 5});
        vfx::write_player_active(out, full);
        vfx::write_player_new_active(out, odd_hands);
    });
    seeds.add("object_active", joined({{index, u8(full.version), 0}, odd_state}));

    // The registered player carried to the next level, with its state.
    vfx::entity_fields gun;
    gun.spawn = {.class_id = CLSID_ENTITY, .id = 4, .parent_id = 5};
    gun.object = {.name = "gun", .visual = "crate"};
    vfx::player_data_fields carried{.entities = {vfx::player_entity(CLSID_PLAYER, 5, "player", at, placed), gun}};
    carried.states = std::vector<vfx::carried_state>{vfx::carried_player_state({.id = 5}, full), {.object = {.id = 4}}};
    seeds.add("player_carry", vfx::player_data_chunk(carried));
    // Carried in a suit, its arms' hud state with it.
    vfx::player_data_fields suited_carry{.entities = {vfx::player_entity(CLSID_PLAYER, 5, "player", at, suited), gun}};
    suited_carry.states = std::vector<vfx::carried_state>{vfx::carried_player_state({.id = 5}, hands), {.object = {.id = 4}}};
    seeds.add("player_carry", vfx::player_data_chunk(suited_carry));
    vfx::player_data_fields odd_carry = carried;
    odd_carry.states = std::vector<vfx::carried_state>{vfx::carried_player_state({.id = 5}, full, odd_hands),
                                                       {.object = {.id = 4}}};
    seeds.add("player_carry", vfx::player_data_chunk(odd_carry));
}

// The hand device's record whole, tagged and not, with its view model's
// block, cut in its own keys, before its tracks and one byte short; its
// static data under "DEVICE"; and a saved device whose item part is
// followed by the operable bytes of 0, 0x7F and 0xFF.
// The gas mask's saved state after the device's: worn with its filter
// times, the activated flag bit, its own flag bits (take-off started and
// sent, a broken mask's removal and drop), the last state and a take-off
// mark (none,
// due at once, far ahead); times that are negative, no number or past the
// capacity; cut inside its times. Its level data naming the filter stock it
// was loaded from, a stock nobody has, and itself.
void gasmask_state_seeds(seed_folder& seeds)
{
    struct mask_state {
        u8 flags0;
        u32 flags_active;
        float current_time, total_time;
        u32 last_state, take_off_mark;
    };
    const float nan = std::nanf("");
    const mask_state states[] = {
        {0x46, 0, 60, 60, 6, 0xFFFFFFFFu},
        {0x47, 0x100, 25, 60, 6, 0},
        {0x47, 0x300, 0, 0, 9, 0xFFFFFFFEu},
        {0x47, 0xC00, -5, 60, 8, 5000},
        {0x47, 0xFFFFFFFFu, nan, nan, 0xFFFFFFFFu, 1},
        {0x47, 0x400, 70000, 1e30f, 3, 2500},
    };
    const u8 index = object_active_class(CLSID_GASMASK);
    for (const mask_state& mask : states) {
        vfx::bytes data = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_item_active_part(out, {.flags0 = mask.flags0, .flags_active = mask.flags_active});
            vfx::write_object_state(out, {.id = 871});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            out.w_u8(0, "_wish_spatial_register", "u8", 0);
            out.w_u8(0, "_state", "u8", 4);
            out.w_u8(0, "_target_state", "u8", 4);
            out.w_u8(0, "_input_state", "u8", 0);
            out.w_fp32(0, "current_time", "fp32", mask.current_time);
            out.w_fp32(0, "total_time", "fp32", mask.total_time);
            out.w_u32(0, "LAST_STATE", "u32", mask.last_state);
            out.w_u32(0, "_take_off_timemark", "u32", mask.take_off_mark);
        });
        seeds.add("object_active", joined({{index, 30, 0}, data}));
        data.resize(data.size() - 10);
        seeds.add("object_active", joined({{index, 30, 0}, data}));
    }
    const float at[3] = {0, 0, 0};
    for (u16 stock : {u16(vfx::demo_carried_filter_id), u16(9999), u16(vfx::demo_carried_gasmask_id)}) {
        vfx::entity_fields mask = vfx::demo_gasmask_entity(0xFFFF, at);
        mask.kind_head = [](u_archive& out) { vfx::write_item_level_part(out, {.flags0 = 0x47}); };
        mask.kind_data = [stock](u_archive& out) {
            vfx::write_device_level_part(out, false);
            vfx::write_gasmask_level_part(out, 40, 60, 0.3f, stock);
        };
        seeds.add("entity_list", vfx::entity_list({vfx::demo_filter_entity(0xFFFF, at), mask}));
    }
    // Filters whose "timer" is negative, not a number or past what whole
    // seconds count.
    for (const float timer : {-1.0f, std::nanf(""), 1e30f}) {
        vfx::entity_fields stock = vfx::demo_filter_entity(0xFFFF, at);
        stock.kind_head = [](u_archive& out) { vfx::write_item_level_part(out, {.flags0 = 0x42}); };
        stock.kind_data = [timer](u_archive& out) {
            vfx::write_device_level_part(out, false);
            vfx::write_filter_level_part(out, timer);
        };
        seeds.add("entity_list", vfx::entity_list({stock}));
    }
}

// The charger's record (its view model with tracks and motions) and the
// night vision's with lamp ranges 0, 700 and no number; their saved states:
// a "_voltage" of -1, 2 and no number, and the night vision's three flag
// bits (switched on, below the warning, held off).
void battery_seeds(seed_folder& seeds)
{
    vfx::charger_record crank = vfx::demo_charger_record();
    crank.anim_idle_long_prefix = "idle_long";
    crank.camera_track_time_in = "time_in";
    for (bool tagged : {false, true}) {
        seeds.add("device_params", vfx::charger_static_data(crank, tagged));
        seeds.add("static_data", vfx::charger_static_data(crank, tagged));
    }
    for (float range : {0.0f, 700.0f, std::nanf("")}) {
        vfx::nightvision_record vision = vfx::demo_nightvision_record();
        vision.light_range = range;
        seeds.add("device_params", vfx::nightvision_static_data(vision, range == 0));
    }
    seeds.add("static_data", vfx::nightvision_static_data(vfx::demo_nightvision_record(), false));
    const struct {
        u32 class_id;
        u16 id;
        float voltage;
        u32 flags_active;
    } states[] = {
        {CLSID_CHARGER, vfx::demo_carried_charger_id, -1.0f, 0},
        {CLSID_CHARGER, vfx::demo_carried_charger_id, 2.0f, 0},
        {CLSID_CHARGER, vfx::demo_carried_charger_id, std::nanf(""), 0},
        {CLSID_NIGHTVISION, vfx::demo_carried_nightvision_id, 0, 0x100},
        {CLSID_NIGHTVISION, vfx::demo_carried_nightvision_id, 0, 0x500},
        {CLSID_NIGHTVISION, vfx::demo_carried_nightvision_id, 0, 0xD00},
    };
    for (const auto& state : states) {
        const vfx::bytes data = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_item_active_part(out, {.flags0 = 0x47, .flags_active = state.flags_active, .p1_fp32 = state.voltage});
            vfx::write_object_state(out, {.id = state.id});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            out.w_u8(0, "_wish_spatial_register", "u8", 0);
            out.w_u8(0, "_state", "u8", 3);
            out.w_u8(0, "_target_state", "u8", 3);
            out.w_u8(0, "_input_state", "u8", 0);
        });
        seeds.add("object_active", joined({{object_active_class(state.class_id), 30, 0}, data}));
    }
}

// The medkit's, the lighter's (with its wick, offsets of 1e30 either way
// and no number) and the shield's records; medkits in level data with
// "ampulas_num" 0, 5, 7 and 255, and saved with an injected ampoule 3, 9
// and all ones.
void hand_item_seeds(seed_folder& seeds)
{
    for (bool tagged : {false, true}) {
        seeds.add("device_params", vfx::medkit_static_data(vfx::demo_medkit_record(), tagged));
        seeds.add("device_params", vfx::shield_static_data({.device_no_hud = "shield_idle"}, tagged));
    }
    seeds.add("static_data", vfx::medkit_static_data(vfx::demo_medkit_record(), false));
    for (float offset : {0.1f, 1e30f, -1e30f, std::nanf("")}) {
        vfx::lighter_record flame;
        flame.wick.wick_light_offset[0] = offset;
        flame.wick.wick_light_offset[1] = -offset;
        seeds.add("device_params", vfx::lighter_static_data(flame, offset == 0.1f));
    }
    const float at[3] = {0, 0, 0};
    for (u32 count : {0u, 5u, 7u, 255u}) {
        vfx::entity_fields kit = vfx::demo_medkit_entity(0xFFFF, at);
        kit.kind_data = [count](u_archive& out) {
            vfx::write_device_level_part(out, false);
            vfx::write_medkit_level_part(out, count);
        };
        seeds.add("entity_list", vfx::entity_list({kit}));
    }
    for (u32 used : {3u, 9u, 0xFFFFFFFFu}) {
        const vfx::bytes data = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_item_active_part(out, {.flags0 = 0x47, .p2_u32 = used});
            vfx::write_object_state(out, {.id = vfx::demo_carried_medkit_id});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            out.w_u8(0, "_wish_spatial_register", "u8", 0);
            out.w_u8(0, "_state", "u8", 1);
            out.w_u8(0, "_target_state", "u8", 1);
            out.w_u8(0, "_input_state", "u8", 0);
        });
        seeds.add("object_active", joined({{object_active_class(CLSID_MEDKIT), 30, 0}, data}));
    }
}

// The player map's record with its 16 pose motions named and the rest of
// its names empty (tagged and not); maps saved with "_map_texts" of 0, 1
// and 65,535 entries (the last with only two written), the keys 300
// characters long.
void map_seeds(seed_folder& seeds)
{
    vfx::player_map_record poses = vfx::demo_map_record();
    for (std::string& motion : poses.motions)
        motion.clear();
    for (u32 i = 0; i < 16; ++i)
        poses.motions[i] = "map_pose_" + std::to_string(i);
    for (bool tagged : {false, true})
        seeds.add("device_params", vfx::player_map_static_data(poses, tagged));
    const std::string long_key(300, 'k');
    for (u32 count : {0u, 1u, 65535u}) {
        const vfx::bytes data = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_item_active_part(out, {.flags0 = 0x46});
            vfx::write_object_state(out, {.id = vfx::demo_carried_map_id});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            out.w_u8(0, "_wish_spatial_register", "u8", 0);
            out.w_bool(0, "_map_texts_changed", "bool", true);
            out.w_u32(0, "_map_texts", "u32", count);
            for (u32 i = 0; i < std::min(count, 2u); ++i) {
                out.w_str(0, "key", "choice", str_shared(long_key.c_str()));
                out.w_u8(0, "type", "u8", u8(i));
                out.w_u8(0, "order", "u8", u8(2 - i));
            }
        });
        seeds.add("object_active", joined({{object_active_class(CLSID_PLAYER_MAP), 30, 0}, data}));
    }
}

void device_seeds(seed_folder& seeds)
{
    vfx::device_record plain;
    vfx::device_record by_event;
    by_event.device = {.snd_dress = "dress", .snd_remove = "remove", .device_time_anim = "time",
                       .snd_idle = "idle", .hud_device_id = 3, .dress_by_event = true, .event_dress = "event_dress"};
    by_event.view = {.camera_track_idle = "camera_track_idle", .camera_track_dress = "camera_track_dress",
                     .camera_track_remove = "camera_track_remove"};
    for (const vfx::device_record& record : {plain, by_event})
        for (bool tagged : {false, true}) {
            seeds.add("device_params", vfx::device_static_data(record, tagged));
            seeds.add("static_data", vfx::device_static_data(record, tagged));
        }
    for (vfx::device_damage damage : {vfx::device_damage::cut_in_device_part, vfx::device_damage::cut_before_tracks,
                                      vfx::device_damage::last_byte_missing})
        seeds.add("device_params", vfx::damaged_device_static_data(by_event, damage));

    // The gas mask's record with no stage, one, and a count of 70,000 that
    // its data cannot hold; its static data under "GASMASK".
    vfx::gasmask_record mask;
    mask.camera_track_take_off = "camera_track_take_off";
    mask.camera_gasmask_blink = "camera_gasmask_blink";
    seeds.add("device_params", vfx::gasmask_static_data(mask, false));
    mask.stages = {{.threshold = 0.5f, .crash_bone = "crack_1", .gh_sound = "crack"}};
    for (bool tagged : {false, true}) {
        seeds.add("device_params", vfx::gasmask_static_data(mask, tagged));
        seeds.add("static_data", vfx::gasmask_static_data(mask, tagged));
    }
    mask.claimed_stage_count = 70000;
    seeds.add("device_params", vfx::gasmask_static_data(mask, false));
    // The filter stock's record, and the demo's.
    for (bool tagged : {false, true}) {
        vfx::filter_record stock;
        stock.spent_threshold = tagged ? 0.25f : 0.0f;
        seeds.add("device_params", vfx::filter_static_data(stock, tagged));
        seeds.add("device_params", vfx::filter_static_data(vfx::demo_filter_record(), tagged));
    }

    const u8 index = object_active_class(CLSID_DEVICE);
    for (u8 state : {u8(0), u8(0x7F), u8(0xFF)}) {
        const vfx::bytes data = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_item_active_part(out, {});
            vfx::write_object_state(out, {.id = 870});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            out.w_u8(0, "_wish_spatial_register", "u8", 0);
            out.w_u8(0, "_state", "u8", state);
            out.w_u8(0, "_target_state", "u8", state);
            out.w_u8(0, "_input_state", "u8", state);
        });
        seeds.add("object_active", joined({{index, 30, 0}, data}));
    }
    gasmask_state_seeds(seeds);
    battery_seeds(seeds);
}

// A remote player's snapshots: {u32 age, u8 length, state}, the state the
// body's three half-float offsets, yaw and pitch codes, then the two light
// levels; one later snapshot turned across the back, one cut short, one
// whose offset is no number.
// ---- the trip mine ----------------------------------------------------------------------
// Its record with the view model's block (the ammunition class by name in
// version 26 and by identifier in 27, an empty name, a pellet count far
// past a blast's), its level data (a trigger size that is no size, armed
// and not), its saved state (in water with a zone nobody has, activated
// with the trigger form's own state, cut short), the zone's "_active", and
// its 7-byte snapshots (NaN halves, yaw bytes 0 and 255, equal times, one
// cut short).
void claymore_seeds(seed_folder& seeds)
{
    vfx::claymore_record nameless = {.version = 26};
    nameless.ammo_class_name.clear();
    vfx::claymore_record greedy;
    greedy.cartridge.buck_shot = 0x7FFFFFFF;
    for (const vfx::claymore_record& record : {vfx::claymore_record{.version = 26}, vfx::claymore_record{}, nameless,
                                              greedy})
        for (bool tagged : {false, true})
            seeds.add("throwable_params", vfx::claymore_static_data(record, tagged));

    const auto mine = [](u16 id, const vfx::claymore_level_record& record) {
        vfx::entity_fields fields;
        fields.spawn = {.class_id = CLSID_WEAPON_CLAYMORE, .id = id, .parent_id = 0xFFFF};
        fields.object.name = "claymore";
        fields.is_effect = true;
        fields.is_entity = true;
        vfx::put_item_level_part(fields, {.flags0 = 0x46});
        fields.kind_data = [record](u_archive& out) { vfx::write_claymore_level_part(out, record); };
        return fields;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    seeds.add("entity_list", vfx::entity_list({mine(860, {.active_on_level = true}), mine(861, {})}));
    seeds.add("entity_list", vfx::entity_list({mine(862, {.trigger_size = {-1, 1, 1}, .active_on_level = true}),
                                               mine(863, {.trigger_size = {nan, 1, 1}, .active_on_level = true})}));

    const u8 index = object_active_class(CLSID_WEAPON_CLAYMORE);
    const vfx::claymore_state_record states[] = {
        {.flags = 0x03, .water_zone = 9999},
        {.device_state = 3, .missile = {.missile_state = 1}, .flags = 0x06, .form_dynamic = true},
        {.device_state = 200, .flags = 0xFF, .water_zone = 0xFFFF},
    };
    for (const vfx::claymore_state_record& state : states) {
        vfx::bytes data = archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_item_active_part(out, {});
            vfx::write_object_state(out, {.id = 860});
            vfx::write_effect_state(out, {});
            vfx::write_entity_state(out, {});
            out.w_u8(0, "_wish_spatial_register", "u8", 0);
            vfx::write_claymore_state_part(out, state, 30);
        });
        seeds.add("object_active", joined({{index, 30, 0}, data}));
        data.resize(data.size() - 3);
        seeds.add("object_active", joined({{index, 30, 0}, data}));
    }
    const u8 zone = object_active_class(CLSID_CLAYMORE_ZONE);
    for (bool active : {false, true})
        seeds.add("object_active", joined({{zone, 30, 0}, archive_bytes(0, [active](u_archive& out) {
                                               vfx::write_object_state(out, {.id = 320});
                                               out.w_bool(0, "cform_writed", "bool", false);
                                               vfx::write_claymore_zone_state_part(out, active);
                                           })}));

    const auto record = [](u32 age, bytes state) { return joined({le(age, 4), {u8(state.size())}, state}); };
    const bytes ahead = vfx::claymore_net_record({1, 0.5f, -2}, 128);
    const bytes behind = vfx::claymore_net_record({1, 0.5f, -2}, 255);
    const bytes turned = vfx::claymore_net_record({0, 0, 0}, 0);
    const bytes nan_halves = vfx::claymore_net_record_raw({0x7E00, 0x7C00, 0xFE00}, 200);
    seeds.add("object_net_state", joined({record(90, ahead), record(30, behind), record(30, turned)}));
    seeds.add("object_net_state", joined({record(40, behind), record(40, turned), record(0, nan_halves)}));
    seeds.add("object_net_state", joined({record(20, ahead), record(0, bytes(ahead.begin(), ahead.begin() + 6))}));
    // The three records cut at each of their boundaries: after an age,
    // after a length, after a state, and one byte into the next field.
    const bytes three = joined({record(90, ahead), record(30, behind), record(30, turned)});
    for (size_t at = 0, each = 0; each < 3; ++each) {
        const size_t state_size = (each == 0 ? ahead : each == 1 ? behind : turned).size();
        for (size_t cut : {at + 4, at + 5, at + 5 + state_size})
            for (size_t more : {size_t(0), size_t(1)})
                if (cut + more < three.size())
                    seeds.add("object_net_state", bytes(three.begin(), three.begin() + long(cut + more)));
        at += 5 + state_size;
    }
    // The NPC bodies' and humans' snapshots: whole, with the angle codes
    // at both ends (0 and 255), cut before the brain's words (8 bytes) and
    // one byte short of the body's (7), at ages 0 and 0xFFFFFFFF.
    const bytes level = vfx::npc_snapshot_record({.position = {1, 0, -2}, .state = 0xFFFF000000001234ull});
    const bytes low = vfx::npc_snapshot_record({.position = {2, 0, -2}, .yaw = -4, .pitch = -2});
    const bytes high = vfx::npc_snapshot_record({.position = {3, 0.5f, -2}, .yaw = 4, .pitch = 2, .state = 5ull << 44});
    const bytes body_only(level.begin(), level.begin() + 8);
    const bytes short_body(level.begin(), level.begin() + 7);
    seeds.add("object_net_state", joined({record(0, level), record(40, low), record(20, high)}));
    seeds.add("object_net_state", joined({record(30, level), record(0, body_only), record(0, high)}));
    seeds.add("object_net_state", joined({record(0, short_body), record(0xFFFFFFFF, level), record(10, high)}));
    seeds.add("object_net_state", joined({record(0xFFFFFFFF, low), record(0xFFFFFFFF, body_only)}));
}

void player_net_state_seeds(seed_folder& seeds)
{
    const auto record = [](u32 age, bytes state) { return joined({le(age, 4), {u8(state.size())}, state}); };
    const bytes ahead = vfx::player_network_record({.position = {0x3C00, 0, 0}, .luminosity = 200, .state = 0x2035});
    const bytes turned = vfx::player_network_record(
        {.position = {0x4000, 0, 0x3C00}, .yaw_code = 250, .pitch_code = 60, .luminosity = 10, .health = 0,
         .state = 0xFFFF, .inventory = 2});
    seeds.add("player_net_state", joined({record(90, ahead), record(30, turned)}));
    seeds.add("player_net_state", joined({record(60, ahead), record(0, bytes(ahead.begin(), ahead.begin() + 7))}));
    seeds.add("player_net_state", joined({record(60, turned), record(0, bytes(ahead.begin(), ahead.end() - 2))}));
    seeds.add("player_net_state", record(10, vfx::player_network_record({.position = {0x7C00, 0, 0}, .yaw_code = 0,
                                                                         .pitch_code = 255, .health = 0})));
    // Inventory bytes whose slot bits name no slot (23, 31), and the gas
    // mask's bit 5 on a body that carries none.
    for (u8 inventory : {u8(23), u8(31), u8(0x20 | 2)})
        seeds.add("player_net_state", record(20, vfx::player_network_record({.position = {0x3C00, 0, 0},
                                                                             .inventory = inventory})));
}

// NPC bodies' snapshots: in order, late, at equal times, 1200 ms apart,
// and records cut short or one byte long.
void npc_net_state_seeds(seed_folder& seeds)
{
    const auto record = [](u32 age, bytes state) { return joined({le(age, 4), {u8(state.size())}, state}); };
    const bytes here = vfx::npc_snapshot_record({.position = {1, 0, -2}, .yaw = 0.5f, .state = 0xFFFF000000001234ull});
    const bytes there = vfx::npc_snapshot_record({.position = {3, 0.5f, -2}, .yaw = -3.2f, .pitch = 2});
    seeds.add("npc_net_state", joined({record(100, here), record(50, there), record(0, here)}));
    seeds.add("npc_net_state", joined({record(0, here), record(80, there), record(40, here)}));
    seeds.add("npc_net_state", joined({record(30, here), record(30, there), record(30, here)}));
    seeds.add("npc_net_state", joined({record(1300, here), record(100, there)}));
    seeds.add("npc_net_state", joined({record(20, here), record(0, bytes(here.begin(), here.begin() + 8)),
                                       record(0, joined({there, {0}}))}));
    // A cover action's words naming the last of the 302 action names, the
    // first index past them and no name (0xFFFF), each a new part.
    u64 counter = 1;
    for (const u64 action : {u64(301), u64(302), u64(0xFFFF)}) {
        const u64 word = u64(ai::part_cover_action) << 13 | (counter++ & 0x1F) << 21 | action << 48;
        seeds.add("npc_net_state",
                  joined({record(40, here), record(20, vfx::npc_snapshot_record({.position = {1, 0, -2}, .state = word}))}));
    }
}

void camera_state_seeds(seed_folder& seeds)
{
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        seeds.add("camera_state", camera_state(options, {}));
        const vfx::bytes two = camera_state(options, {"levels_tracks\\000_start", "levels_tracks\\unknown"});
        seeds.add("camera_state", two);
        for (size_t cut : {two.size() / 3, two.size() - 5})
            seeds.add("camera_state", vfx::bytes(two.begin(), two.begin() + std::ptrdiff_t(cut)));
    }
    const std::vector<vfx::camera_track_record> tracks = vfx::demo_camera_tracks();
    seeds.add("anims_file", vfx::anims_file(tracks, 0));
    seeds.add("anims_file", vfx::anims_file(tracks, archive_def::debug_info));
    seeds.add("anims_file", vfx::anims_file(tracks, 0, 1, true));
    vfx::bytes cut = vfx::anims_file(tracks, 0);
    cut.resize(cut.size() / 2);
    seeds.add("anims_file", cut);
    std::vector<vfx::color_anim_record> anims = vfx::demo_color_anims();
    anims.push_back({"odd", 10, 3, {{20, {1, 2, 3, 4}}, {-5, {0, 0, 0, 0}}, {5, {1, 1, 1, 1}}, {5, {2, 2, 2, 2}}}});
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::bytes lib = vfx::color_anim_library(anims, options);
        seeds.add("color_anim_lib", lib);
        seeds.add("color_anim_lib", vfx::bytes(lib.begin(), lib.begin() + std::ptrdiff_t(lib.size() / 2)));
    }
    seeds.add("fly_path", vfx::fly_path({vfx::fly_key_at(0, 0, 0), vfx::fly_key_at(1, 2, 3), vfx::fly_key_at(4, 0, 1)}));
    seeds.add("fly_path", vfx::fly_path({{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1}}));
    seeds.add("fly_path", vfx::bytes(100, 0x3f));
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        seeds.add("body_cameras", vfx::shot_effector_state_bytes({}, options));
        const vfx::bytes kicked =
            vfx::shot_effector_state_bytes({0.1f, 0.5f, -0.2f, 0.01f, 0.02f, 0.03f, 77, 0x7, 0.05f, 0.1f}, options);
        seeds.add("body_cameras", kicked);
        seeds.add("body_cameras", vfx::bytes(kicked.begin(), kicked.begin() + std::ptrdiff_t(kicked.size() / 2)));
        vfx::camera_base_state blending;
        blending.att_entity = 12;
        blending.att_attp_crc = 0x1234;
        blending.use_rotation_target = 1;
        blending.use_rotation_speed = 2;
        blending.blend_start_age = 500;
        blending.blend_finish_age = u32(-1500);
        blending.limits_to = {{-1, 1}, {-0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.25f, 0.25f}, 2};
        blending.with_limits_from = true;
        blending.limits_from = {{-2, 2}, {-1, 1}, {-1, 1}, {-0.5f, 0.5f}, 1};
        for (const vfx::camera_base_state& camera : {vfx::camera_base_state{}, blending}) {
            const vfx::bytes both = vfx::archive_bytes(options, [&](u_archive& out) {
                vfx::write_shot_effector_state(out, {});
                vfx::write_camera_base_state(out, camera);
            });
            seeds.add("body_cameras", both);
            seeds.add("body_cameras", vfx::bytes(both.begin(), both.end() - 6));
        }
        // The effector and the four kinds: first eye, look, free look, station.
        vfx::look_camera_state look;
        look.base = blending;
        look.prev_dist = 1.5f, look.dist = 2;
        vfx::station_camera_state station;
        station.last_yaw = -0.3f, station.side_factor = true;
        station.hpivot = {1, 0, 1}, station.vpivot = {0, 2, 0};
        station.hpivot_dist = 1, station.vpivot_dist = 0.5f;
        const vfx::bytes kinds = vfx::archive_bytes(options, [&](u_archive& out) {
            vfx::write_shot_effector_state(out, {0.1f, 0.5f, -0.2f, 0.01f, 0.02f, 0.03f, 77, 0x7, 0.05f, 0.1f});
            vfx::write_camera_base_state(out, {});
            vfx::write_look_camera_state(out, look);
            vfx::write_look_camera_state(out, {});
            vfx::write_station_camera_state(out, station);
        });
        seeds.add("body_cameras", kinds);
        seeds.add("body_cameras", vfx::bytes(kinds.begin(), kinds.end() - 10));
        // Then a camera set's record and an attach request: a live, a
        // removed and no target, blends at once, of exactly 1000, of none
        // and endless.
        vfx::camera_set_state riding;
        riding.amount = 0.25f, riding.speed = 2, riding.cam_active = 5, riding.third_person_view = 1;
        riding.first_eye = blending, riding.station = station;
        const vfx::camera_attach_request requests[] = {
            {1, 1, 2, 2, false},
            {2, 1, 1000, 1000, true},
            {0, 1, 0, 0, true},
            {1, 0xFFFF, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), false},
        };
        for (const vfx::camera_attach_request& request : requests) {
            const vfx::bytes set = vfx::archive_bytes(options, [&](u_archive& out) {
                vfx::write_shot_effector_state(out, {});
                vfx::write_camera_base_state(out, {});
                vfx::write_look_camera_state(out, {});
                vfx::write_look_camera_state(out, {});
                vfx::write_station_camera_state(out, {});
                vfx::write_camera_set_state(out, riding);
                vfx::write_camera_attach_request(out, request);
            });
            seeds.add("body_cameras", set);
            seeds.add("body_cameras", vfx::bytes(set.begin(), set.end() - 12));
        }
    }
}

// "sounds.bin": the demo's file in both archive kinds, the cuts at each
// node, a table past its 65,535 definitions, a kind the reader does not
// know, a mask naming a bank and an item index outside the table.
// A sound file after its record's 64 bits: channels in bits 61-62, frames
// in bits 32-60.
bytes sound_file_seed(u32 channels, u32 frames, const bytes& file)
{
    const u64 record = (u64(channels) << 61) | (u64(frames) << 32);
    bytes out(8);
    std::memcpy(out.data(), &record, 8);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

void sound_file_seeds(seed_folder& seeds)
{
    vfx::sound_wave mono;
    mono.frames = 30000;
    vfx::sound_wave stereo = mono;
    stereo.channels = 2;
    stereo.kind = vfx::sound_wave::noise_burst;
    vfx::sound_wave other_rate = mono;
    other_rate.rate = 22050;
    const bytes whole = vfx::sound_file_bytes(mono);
    vfx::sound_file_options cut, hole;
    cut.cut_to = u32(whole.size() / 2);
    hole.hole = true;
    seeds.add("sound_file", sound_file_seed(1, mono.frames, whole));
    seeds.add("sound_file", sound_file_seed(2, stereo.frames, vfx::sound_file_bytes(stereo)));
    seeds.add("sound_file", sound_file_seed(1, mono.frames, vfx::sound_file_bytes(mono, cut)));
    seeds.add("sound_file", sound_file_seed(1, other_rate.frames, vfx::sound_file_bytes(other_rate)));
    seeds.add("sound_file", sound_file_seed(1, 2 * mono.frames, whole));
    seeds.add("sound_file", sound_file_seed(1, mono.frames, vfx::sound_file_bytes(mono, hole)));
}

void sound_metadata_seeds(seed_folder& seeds)
{
    const vfx::sound_metadata demo = vfx::demo_sounds();
    seeds.add("sound_metadata", vfx::sound_metadata_bytes(demo, 0));
    seeds.add("sound_metadata", vfx::sound_metadata_bytes(demo, archive_def::debug_info));
    for (const bytes& cut : vfx::sound_metadata_cuts(demo, archive_def::debug_info))
        seeds.add("sound_metadata", cut);
    vfx::sound_metadata many = vfx::sound_metadata::with_presets();
    char name[16];
    for (u32 i = 0; i < 70000; ++i) {
        std::snprintf(name, sizeof name, "s%u", i);
        many.definitions.push_back(vfx::sound_definition::source(name));
    }
    seeds.add("sound_metadata", vfx::sound_metadata_bytes(many, 0));
    vfx::sound_metadata odd = vfx::sound_metadata::with_presets();
    vfx::sound_definition unknown = vfx::sound_definition::source("unknown");
    unknown.type = 9;
    odd.definitions = {vfx::sound_definition::source("a"), unknown, vfx::sound_definition::bank("b", {{"a", 1}}),
                       vfx::sound_definition::mask("m")};
    odd.masks = {{2, {0}}, {3, {0, 0xFFFFFFFF}}};
    seeds.add("sound_metadata", vfx::sound_metadata_bytes(odd, archive_def::debug_info));
    // Trees that reach themselves, levels of 40 items and a chooser whose
    // "items" list is empty.
    vfx::sound_metadata trees = vfx::sound_metadata::with_presets();
    vfx::sound_definition pair;
    pair.type = 5;
    pair.name = "own_master";
    pair.master = "own_master";
    pair.slave = "a";
    std::vector<std::pair<std::string, float>> forty;
    for (u32 i = 0; i < 40; ++i)
        forty.push_back({"a", 1});
    trees.definitions = {vfx::sound_definition::source("a"),
                         vfx::sound_definition::bank("itself", {{"itself", 1}, {"a", 1}}),
                         pair,
                         vfx::sound_definition::bank("forty", forty),
                         vfx::sound_definition::mask("empty"),
                         vfx::sound_definition::mask("wide"),
                         vfx::sound_definition::mask("loop")};
    trees.masks = {{4, {}}, {5, std::vector<u32>(40, 0)}, {6, {6, 1}}};
    seeds.add("sound_metadata", vfx::sound_metadata_bytes(trees, archive_def::debug_info));
    seeds.add("sound_metadata", vfx::sound_metadata_bytes(trees, 0));
    // What the emitters meet: a loop of 10 ms, a stereo loop, a source
    // peaking at nothing (stored 0), subtitles near and anywhere.
    vfx::sound_metadata played = vfx::sound_metadata::with_presets();
    vfx::sound_definition silent = vfx::sound_definition::source("silent");
    silent.file.rms_peak = 0;
    silent.file.rms_begin = 0;
    played.definitions = {vfx::sound_definition::looped("loop_10ms", 441),
                          vfx::sound_definition::looped("loop_stereo", 44100, 3, 2), silent,
                          vfx::sound_definition::subtitled("said_near", 5),
                          vfx::sound_definition::subtitled("said_anywhere", 127)};
    seeds.add("sound_metadata", vfx::sound_metadata_bytes(played, archive_def::debug_info));
}

// The player map's saved texts: none, one, a count of 65,535 over one text,
// and a key of 300 characters; each plain and with debug tags.
void map_texts_seeds(seed_folder& seeds)
{
    const std::string long_key(300, 'k');
    const struct {
        u32 count;
        const char* key;
    } lists[] = {{0, ""}, {1, "heading"}, {0xFFFF, "task_a"}, {1, long_key.c_str()}};
    for (u8 options : {u8(0), u8(archive_def::debug_info)})
        for (const auto& list : lists)
            seeds.add("map_texts", archive_bytes(options, [&](u_archive& out) {
                out.w_bool(0, "_map_texts_changed", "bool", true);
                out.w_u32(0, "_map_texts", "u32", list.count);
                // One text is written whatever the count claims.
                if (list.count > 0) {
                    out.w_str(0, "key", "choice", str_shared(list.key));
                    out.w_u8(0, "type", "u8", 1);
                    out.w_u8(0, "order", "u8", 0);
                }
            }));
}

// A play feedback's end callback as a save holds it: a known target, one
// past the known ones, an unknown code, a block target nobody has, a cut
// record and an empty callback.
void sound_feedback_seeds(seed_folder& seeds)
{
    struct saved_callback {
        u8 type;
        u16 entity;
        const char* code;
    };
    const saved_callback callbacks[] = {{2, 1, "fuzz_sound_owner:on_end"},
                                        {2, 9, "fuzz_sound_owner:on_end"},
                                        {2, 0, "fuzz_sound_owner:gone"},
                                        {1, 7, "fuzz_sound_owner:on_end"},
                                        {0, 0, ""}};
    for (u8 options : {u8(0x00), u8(0x01)})
        for (const saved_callback& each : callbacks) {
            const bytes record = archive_bytes(options, [&](u_archive& out) {
                out.w_u8(0, "type", "u8", each.type);
                if (each.type == 2) {
                    out.w_u8(0, "valid", "u8", 1);
                    out.w_str(0, "name", "stringz", str_shared("owner"));
                    out.w_u16(0, "entity", "u16", each.entity);
                } else if (each.type == 1) {
                    out.w_u16(0, "entity", "u16", each.entity);
                    out.w_str(0, "name", "stringz", str_shared("main"));
                    out.w_u16(0, "idx", "u16", 0);
                    out.w_u16(0, "block", "u16", 2);
                }
                if (each.type != 0)
                    out.w_u32(0, "code", "u32", crc32_of(each.code));
            });
            seeds.add("sound_feedback", record);
            seeds.add("sound_feedback", bytes(record.begin(), record.begin() + record.size() / 2));
        }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    memory();
    seed_folder seeds(argv[1]);
    archive_seeds(seeds);
    level_table_seeds(seeds);
    level_state_seeds(seeds);
    environment_file_seeds(seeds);
    dlc_seeds(seeds);
    timer_queue_seeds(seeds);
    callback_list_seeds(seeds);
    game_data_seeds(seeds);
    game_material_seeds(seeds);
    particle_file_seeds(seeds);
    nav_map_seeds(seeds);
    ai_state_seeds(seeds);
    ai_script_seeds(seeds);
    common_combat_state_seeds(seeds);
    task_state_seeds(seeds);
    look_active_seeds(seeds);
    human_brain_state_seeds(seeds);
    npc_level_data_seeds(seeds);
    cover_file_seeds(seeds);
    bullet_params_seeds(seeds);
    explosive_data_seeds(seeds);
    throwable_params_seeds(seeds);
    missile_state_seeds(seeds);
    inventory_active_seeds(seeds);
    throw_event_seeds(seeds);
    loot_record_seeds(seeds);
    loot_event_seeds(seeds);
    arrow_state_seeds(seeds);
    simple_npc_state_seeds(seeds);
    monster_state_seeds(seeds);
    ziruver_state_seeds(seeds);
    lurker_state_seeds(seeds);
    librarian_seeds(seeds);
    ziruver_female_state_seeds(seeds);
    watchman_state_seeds(seeds);
    aqua_state_seeds(seeds);
    npc_state_seeds(seeds);
    npc_class_seeds(seeds);
    monster_class_seeds(seeds);
    joystick_delay_seeds(seeds);
    content_seeds(seeds);
    packing_seeds(seeds);
    index_seeds(seeds);
    text_seeds(seeds);
    network_seeds(seeds);
    network_event_seeds(seeds);
    network_snapshot_seeds(seeds);
    network_qsave_seeds(seeds);
    platform_seeds(seeds);
    uber_shader_seeds(seeds);
    shader_seeds(seeds);
    entity_seeds(seeds);
    sub_entity_seeds(seeds);
    gameplay_entity_seeds(seeds);
    restrictor_seeds(seeds);
    explosion_seeds(seeds);
    kulemet_seeds(seeds);
    drezina_seeds(seeds);
    station_seeds(seeds);
    dagger_seeds(seeds);
    // The trip mine.
    claymore_seeds(seeds);
    device_seeds(seeds);
    hand_item_seeds(seeds);
    map_seeds(seeds);
    loot_seeds(seeds);
    level_kind_seeds(seeds);
    animated_object_seeds(seeds);
    table_seeds(seeds);
    type_record_seeds(seeds);
    weapon_table_seeds(seeds);
    script_graph_seeds(seeds);
    npc_movement_block_seeds(seeds);
    npc_cover_path_block_seeds(seeds);
    npc_fire_block_seeds(seeds);
    block_table_seeds(seeds);
    trade_trigger_seeds(seeds);
    trade_block_seeds(seeds);
    entity_event_trigger_seeds(seeds);
    reference_trigger_seeds(seeds);
    player_state_trigger_seeds(seeds);
    use_trigger_state_seeds(seeds);
    world_look_callback_seeds(seeds);
    velocity_trigger_state_seeds(seeds);
    flow_action_seeds(seeds);
    hint_action_seeds(seeds);
    world_action_seeds(seeds);
    menu_marker_action_seeds(seeds);
    world_text_action_seeds(seeds);
    engine_action_seeds(seeds);
    civil_mode_action_seeds(seeds);
    map_text_action_seeds(seeds);
    sound_action_seeds(seeds);
    particle_video_action_seeds(seeds);
    motion_action_seeds(seeds);
    move_action_seeds(seeds);
    attach_clone_seeds(seeds);
    entity_action_seeds(seeds);
    session_action_seeds(seeds);
    cubemap_seeds(seeds);
    video_seeds(seeds);
    level_file_seeds(seeds);
    serial_clone_seeds(seeds);
    graph_state_seeds(seeds);
    trade_block_state_seeds(seeds);
    npc_combat_block_state_seeds(seeds);
    world_trigger_seeds(seeds);
    zone_filter_trigger_seeds(seeds);
    delay_seeds(seeds);
    coloranim_state_seeds(seeds);
    play_motion_state_seeds(seeds);
    station_callback_seeds(seeds);
    save_file_seeds(seeds);
    save_chunk_seeds(seeds);
    save_load_seeds(seeds);
    player_carry_seeds(seeds);
    player_net_state_seeds(seeds);
    npc_net_state_seeds(seeds);
    player_layer_seeds(seeds);
    loading_screen_seeds(seeds);
    font_seeds(seeds);
    mov_control_seeds(seeds);
    force_field_seeds(seeds);
    npc_body_seeds(seeds);
    shell_state_seeds(seeds);
    game_flow_seeds(seeds);
    logic_flow_seeds(seeds);
    flow_output_seeds(seeds);
    random_choice_seeds(seeds);
    world_event_trigger_seeds(seeds);
    countdown_seeds(seeds);
    texture_file_seeds(seeds);
    animation_seeds(seeds);
    anim_script_seeds(seeds);
    anim_forwarding_seeds(seeds);
    anim_blender_seeds(seeds);
    anim_move_ideal_seeds(seeds);
    anim_state_kind_seeds(seeds);
    face_seeds(seeds);
    anim_state_seeds(seeds);
    anim_state_head_seeds(seeds);
    anim_run_time_motion_seeds(seeds);
    static_motion_script_seeds(seeds);
    run_time_motion_script_seeds(seeds);
    static_motion_state_seeds(seeds);
    dynamic_motion_state_seeds(seeds);
    cover_motion_state_seeds(seeds);
    blender_state_seeds(seeds);
    state_kind_state_seeds(seeds);
    variant_seeds(seeds);
    sequence_file_seeds(seeds);
    physics_seeds(seeds);
    physics_model_seeds(seeds);
    soft_model_seeds(seeds);
    weapon_seeds(seeds);
    magazined_seeds(seeds);
    pneumatic_level_seeds(seeds);
    attachment_seeds(seeds);
    player_class_seeds(seeds);
    player_balance_seeds(seeds);
    camera_track_seeds(seeds);
    camera_state_seeds(seeds);
    camera_target_seeds(seeds);
    automove_seeds(seeds);
    hud_config_seeds(seeds);
    menu_page_seeds(seeds);
    menu_page_open_seeds(seeds);
    menu_control_seeds(seeds);
    menu_file_seeds(seeds);
    text_markup_seeds(seeds);
    player_arms_seeds(seeds);
    hud_container_seeds(seeds);
    hud_item_state_seeds(seeds);
    timer_state_seeds(seeds);
    hud_left_hand_seeds(seeds);
    sound_metadata_seeds(seeds);
    sound_feedback_seeds(seeds);
    sound_file_seeds(seeds);
    map_texts_seeds(seeds);
    if (seeds.failed())
        return 1;
    std::printf("fuzz_seeds: seeds in '%s'\n", argv[1]);
    return 0;
}
