#include "demo/devices/demo_map.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo_frames.h"
#include "demo/devices/demo_devices.h"
#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "game/items/map/player_map.h"
#include "game_data/weapon_data_writer.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/services/locale.h"

namespace vfx {

namespace {

constexpr u32 map_key = 41;
constexpr u32 map_skeleton_crc = 0x4D415031u;
// Frames of its motions (30 a second).
constexpr u32 draw_frames = 12, holster_frames = 9, idle_frames = 30, pose_frames = 6;
constexpr const char* draw_motion = "map_draw";
constexpr const char* holster_motion = "map_holster";
constexpr const char* idle_motion = "map_idle";
constexpr const char* pose_motion = "map_pose";

// In hud space (the eye at the origin looking along +z): the map held low
// in the middle of the view, the page on the right, the cover on the left.
constexpr float page_centre[3] = {0.07f, -0.06f, 0.30f}, page_half[3] = {0.07f, 0.06f, 0.002f};
constexpr float cover_centre[3] = {-0.07f, -0.06f, 0.301f};
// The text plane, a little before the page's face.
constexpr float text_z = 0.296f;

} // namespace

player_map* demo_carried_map()
{
    uobject* object = g_entities ? g_entities->e_find(str_shared(demo_carried_map_name)).get() : nullptr;
    inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
    return item ? item->dcast_player_map() : nullptr;
}

namespace {

skeleton_file map_skeleton()
{
    skeleton_file file;
    file.crc = map_skeleton_crc;
    file.motions = demo_map_hud_model;
    file.bones = {{.name = "root", .parent = ""}};
    // Both page locators turned half a turn about x: their y runs down the
    // page and their z toward the eye.
    const float top = page_centre[1] + page_half[1];
    skeleton_point corner{.name = "loc_right_page_0", .parent = "root", .q = {1, 0, 0, 0}};
    corner.t[0] = page_centre[0] - page_half[0];
    corner.t[1] = top;
    corner.t[2] = text_z;
    skeleton_point far_corner = corner;
    far_corner.name = "loc_right_page_1";
    far_corner.t[0] = page_centre[0] + page_half[0];
    file.locators = {corner, far_corner};
    return file;
}

bool resting(const player_map& map, u8 state)
{
    return map.current_state() == state && player_map_states::rests(state);
}

bool press_map_key_until(u8 state, int frame_limit)
{
    player_map* map = demo_carried_map();
    cplayer* hero = demo_level_player();
    if (!map || !hero)
        return false;
    // A device put away before (the charger) takes the keys until it is.
    (void)demo_frames_until([&] { return !hero->charger_is_hidding(); }, frame_limit);
    // With a firearm in the hands a tap of the key is the lighter's and a
    // hold the map's: the key stays down until the map moves.
    const u8 from = map->current_state();
    (void)hero->rcv_key_press(map_key, 0, 0, 0);
    (void)demo_frames_until([&] { return map->current_state() != from; }, frame_limit);
    (void)hero->rcv_key_release(map_key, 0, 0, 0);
    return demo_frames_until([&] { return resting(*map, state) && (state == 0 || map->map_hud()); }, frame_limit);
}

} // namespace

player_map_record demo_map_record()
{
    player_map_record r;
    r.caption = "demo_map";
    r.hud_model = demo_map_hud_model;
    r.map_texture = demo_map_picture;
    // Large letters: the page is a hand's width across.
    r.header_font_size = 64;
    r.header_offset = 16;
    r.task_font_size = 48;
    r.task_offset = 8;
    std::vector<std::string>& m = r.motions;
    m[player_map::draw_0] = draw_motion;
    for (u32 set : {player_map::holster_0, player_map::holster_1, player_map::holster_2, player_map::holster_3})
        m[set] = holster_motion;
    for (u32 set : {player_map::idle_0, player_map::walk_0, player_map::run_0, player_map::sprint_0, player_map::idle_1,
                    player_map::walk_1, player_map::run_1, player_map::idle_2, player_map::walk_2, player_map::run_2,
                    player_map::idle_3, player_map::walk_3, player_map::run_3})
        m[set] = idle_motion;
    for (u32 set : {player_map::to_1_from_0, player_map::to_2_from_0, player_map::to_0_from_1, player_map::to_3_from_1,
                    player_map::to_0_from_2, player_map::to_3_from_2, player_map::to_1_from_3, player_map::to_2_from_3,
                    player_map::flame_in, player_map::flame_out})
        m[set] = pose_motion;
    return r;
}

void add_demo_map_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_PLAYER_MAP, CLSID_PLAYER_MAP, demo_map_static_id),
                 player_map_static_data(demo_map_record(), false));
}

bool write_demo_map_model(const std::filesystem::path& tree)
{
    std::vector<render_model_file> skins = {stretched_skin_box(0, page_centre, page_half),
                                            stretched_skin_box(0, cover_centre, page_half)};
    skins[0].texture = "_mapright";
    skins[1].texture = "demo\\crate";
    model_file model;
    model.skeleton_name = std::string(demo_map_hud_model) + ".skeleton";
    model.lod_meshes = std::vector<std::string>{std::string(demo_map_hud_model) + "_lod0"};
    model.hit_preset.clear();
    const std::filesystem::path meshes = tree / "content" / "meshes";
    const std::string name = demo_map_hud_model;
    if (!write_file(meshes / (name + ".skeleton.bin"), skeleton_bytes(map_skeleton())) ||
        !write_file(meshes / (name + ".model"), model_bytes(model)) ||
        !write_file(meshes / (name + "_lod0.mesh"), render_model_bytes(skin_mesh_file(skins, map_skeleton_crc))))
        return false;
    const std::filesystem::path folder = tree / "content" / "motions" / demo_map_hud_model;
    const std::pair<const char*, u32> motions[] = {
        {draw_motion, draw_frames}, {holster_motion, holster_frames}, {idle_motion, idle_frames},
        {pose_motion, pose_frames}};
    for (const auto& [motion, frames] : motions)
        if (!write_file(folder / (std::string(motion) + ".m2"),
                        motion_file_bytes(still_root_motion(map_skeleton_crc, 1, frames))))
            return false;
    return true;
}

bool demo_take_out_map(int frame_limit)
{
    return press_map_key_until(1, frame_limit);
}

bool demo_put_away_map(int frame_limit)
{
    return press_map_key_until(0, frame_limit);
}

entity_fields demo_map_entity(u16 parent_id, const float (&position)[3])
{
    entity_fields fields = gameplay_entity(demo_carried_map_id, demo_carried_map_name, "", position, {}, "PLAYER_MAP");
    fields.spawn.static_id = demo_map_static_id;
    fields.spawn.parent_id = parent_id;
    put_item_level_part(fields, {.flags0 = 0x46});
    return fields;
}

demo_map_result demo_read_map(int frame_limit)
{
    demo_map_result result;
    player_map* map = demo_carried_map();
    if (!map || !demo_level_player()) {
        result.failed = map ? "no player" : "no map";
        return result;
    }
    result.drawn = demo_take_out_map(frame_limit);
    if (!result.drawn) {
        result.failed = "the map was not drawn (state " + std::to_string(map->current_state()) + ")";
        return result;
    }
    map->add_wm_text(locale{.key = str_shared(demo_map_removed)}, 0, 2);
    map->add_wm_text(locale{.key = str_shared(demo_map_objective)}, 1, 1);
    map->delete_wm_text(locale{.key = str_shared(demo_map_removed)});
    (void)demo_frames_until([&] { return map->map_hud() && map->map_hud()->text_count() == 1; }, frame_limit);
    result.texts = map->map_hud() ? map->map_hud()->text_count() : 0;
    result.put_away = demo_put_away_map(frame_limit);
    if (!result.put_away)
        result.failed = "the map was not put away (state " + std::to_string(map->current_state()) + ")";
    return result;
}

bool print_demo_map(const demo_map_result& result)
{
    if (!result.failed.empty()) {
        std::printf("demo_devices: the map failed: %s\n", result.failed.c_str());
        return false;
    }
    std::printf("demo_devices: the map showed %u text%s\n", result.texts, result.texts == 1 ? "" : "s");
    return result.drawn && result.put_away && result.texts == 1;
}

} // namespace vfx
