#include "demo/devices/demo_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "animation/skeleton/cskeleton.h"
#include "core/math/matrix4.h"
#include "demo/demo_frames.h"
#include "demo/devices/demo_devices.h"
#include "formats/content_writers.h"
#include "formats/static_data_writer.h"
#include "game/items/inventory_player.h"
#include "game/items/map/map_pointer.h"
#include "game/items/map/player_map.h"
#include "game_data/weapon_data_writer.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/sequence_writer.h"
#include "models/skeleton_writer.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "uRender/models/model.h"
#include "vEdiroz/services/locale.h"

namespace vfx {

namespace {

constexpr u32 map_key = 41;
constexpr u32 map_skeleton_crc = 0x4D415031u;
// The root, which every pose motion turns, and the pointer's bone.
constexpr u16 map_bones = 2;
constexpr u32 root_bone = 0, pointer_bone = 1;
// Frames of its motions (30 a second).
constexpr u32 draw_frames = 12, holster_frames = 9, idle_frames = 30, pose_frames = 6, pointer_frames = 30;
constexpr const char* draw_motion = "map_0_draw";
constexpr const char* flame_motion = "map_flame";

// In hud space (the eye at the origin looking along +z): the map held low
// in the middle of the view, the page on the right, the cover on the left.
constexpr float page_centre[3] = {0.07f, -0.06f, 0.30f}, page_half[3] = {0.07f, 0.06f, 0.002f};
constexpr float cover_centre[3] = {-0.07f, -0.06f, 0.301f};
// The text plane, a little before the page's face.
constexpr float text_z = 0.296f;
// The pointer: a needle at the page's right edge, below the texts and in
// view while the map is held, upright at rest and turning about its foot
// in the page's plane.
constexpr float pointer_pivot[3] = {0.12f, -0.075f, 0.297f};
constexpr float pointer_centre[3] = {0.12f, -0.065f, 0.297f}, pointer_half[3] = {0.0015f, 0.01f, 0.0005f};
// The "pointer" parameter's keys (degrees) and their motions "arrow_<key>".
constexpr u32 pointer_keys[] = {0, 90, 180, 270, 360};
// What the pointer is set on, and how far from upright it must turn and
// how near its bearing and the map's angle it must stand (radians).
constexpr const char* map_way_point_name = "demo_ak74";
constexpr float pointer_turn_seen = 0.05f, pointer_tolerance = 0.05f;

// The root's turn about the view's x axis in each pose (radians; a
// negative turn lifts the map): held, lit, aimed (raised toward the eye's
// line), aimed and lit; and where the draw starts and the holster ends,
// below the view.
constexpr float pose_turn[4] = {0.0f, 0.04f, -0.12f, -0.08f};
constexpr float lowered_turn = 0.6f;

// Every motion of the view model: its name, its frames and the root's turn
// from its first frame to its last.
struct map_motion {
    std::string name;
    u32 frames;
    float from, to;
};

std::string pose_name(const char* what, u32 pose) { return "map_" + std::to_string(pose) + "_" + what; }
std::string change_name(u32 from, u32 to) { return "map_" + std::to_string(from) + "_to_" + std::to_string(to); }

std::vector<map_motion> map_motions()
{
    std::vector<map_motion> motions = {{draw_motion, draw_frames, lowered_turn, pose_turn[0]},
                                       {flame_motion, pose_frames, pose_turn[1], pose_turn[1]}};
    for (u32 pose = 0; pose < 4; ++pose) {
        motions.push_back({pose_name("idle", pose), idle_frames, pose_turn[pose], pose_turn[pose]});
        motions.push_back({pose_name("holster", pose), holster_frames, pose_turn[pose], lowered_turn});
    }
    // The changes between poses: 0 and 1 by the lighter, 0 and 2 by the
    // aim, 1 and 3 by the aim, 2 and 3 by the lighter.
    const std::pair<u32, u32> changes[] = {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 3}, {3, 1}, {2, 3}, {3, 2}};
    for (auto [from, to] : changes)
        motions.push_back({change_name(from, to), pose_frames, pose_turn[from], pose_turn[to]});
    return motions;
}

// The pointer at `degrees` of the "pointer" parameter: turned that far
// clockwise on the page (the way point to the right turns it right).
motion_file pointer_motion(u32 degrees)
{
    const float angle = float(degrees) * 3.14159265f / 180.0f;
    motion_file motion =
        twist_motion(map_skeleton_crc, map_bones, pointer_bone, pointer_pivot, angle, pointer_frames, 2, angle);
    motion.flags = 0x0002;
    return motion;
}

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
    skeleton_point pointer{.name = "pointer", .parent = "root"};
    std::copy(std::begin(pointer_pivot), std::end(pointer_pivot), pointer.t);
    file.bones = {{.name = "root", .parent = ""}, pointer};
    // The "pointer" parameter steers the pointer's grid (0 to 360 degrees).
    file.params = {{.name = "pointer", .b = 0, .e = 360, .loop = 0}};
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
    // A device put away before (the charger) takes the keys until it is,
    // and the inventory takes the map only with the hands at rest: a press
    // while another item is still going back into them (the rifle after
    // the medkit's injection) is dropped, as a person's would be.
    (void)demo_frames_until([&] { return !hero->charger_is_hidding(); }, frame_limit);
    inventory* carried = hero->player_inventory();
    auto* items = carried ? static_cast<inventory_player*>(carried) : nullptr;
    (void)demo_frames_until([&] { return items && items->global_idle(1, 0); }, frame_limit);
    // With a firearm in the hands a tap of the key is the lighter's and a
    // hold the map's: the key stays down until the map moves.
    const u8 from = map->current_state();
    (void)hero->rcv_key_press(map_key, 0, 0, 0);
    (void)demo_frames_until([&] { return map->current_state() != from; }, frame_limit);
    (void)hero->rcv_key_release(map_key, 0, 0, 0);
    return demo_frames_until([&] { return resting(*map, state) && (state == 0 || map->map_hud()); }, frame_limit);
}

// The pointer bone's turn on the page now (radians, to the right
// positive; its y axis is upright at rest, and the matrix acts on row
// vectors); NaN without a posed view model.
float pointer_turn(player_map& map)
{
    player_map_hud_item* view = map.map_hud();
    uskeleton::skeleton* control = view && view->hud_model ? view->hud_model->control() : nullptr;
    cskeleton* skeleton = control ? control->is_cskeleton() : nullptr;
    if (!skeleton || !skeleton->bones() || skeleton->bone_count() <= pointer_bone)
        return NAN;
    const _matrix pose = matrix4::from_43T(skeleton->bones()[pointer_bone].model);
    return std::atan2(pose.j.x, pose.j.y);
}

} // namespace

bool demo_map_holds_the_scripts_text(const player_map& map)
{
    const auto& texts = map.texts().texts();
    return texts.size() == 1 && texts[0].key == str_shared(demo_map_objective) && texts[0].type == 1;
}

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
    // Each set its own motion, named as its key less "anim_"; the walks,
    // runs and the sprint stand as their pose's idle, and both flame sets
    // are the one flame motion.
    std::vector<std::string>& m = r.motions;
    for (u32 set = 0; set < player_map::motion_count; ++set)
        m[set] = std::string(player_map::motion_names[set]).substr(std::strlen("anim_"));
    const std::pair<u32, u32> as_idle[] = {{player_map::walk_0, 0}, {player_map::run_0, 0}, {player_map::sprint_0, 0},
                                           {player_map::walk_1, 1}, {player_map::run_1, 1}, {player_map::walk_2, 2},
                                           {player_map::run_2, 2},  {player_map::walk_3, 3}, {player_map::run_3, 3}};
    for (auto [set, pose] : as_idle)
        m[set] = pose_name("idle", pose);
    for (u32 set : {player_map::flame_in, player_map::flame_idle, player_map::flame_out})
        m[set] = flame_motion;
    return r;
}

void add_demo_map_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_PLAYER_MAP, CLSID_PLAYER_MAP, demo_map_static_id),
                 player_map_static_data(demo_map_record(), false));
    // The pointer's motions are a sequence the view model finds by its
    // action "arrow": a grid over the parameter "pointer" (degrees). With
    // a sequence set the view model times its motions by the set, so every
    // motion of the record is a sequence of its own name too (else each
    // would end on a guess after a tenth of a second, and the map would
    // step through its states untimed).
    sequence_set pointer;
    std::vector<std::string> turns;
    for (u32 key : pointer_keys)
        turns.push_back("arrow_" + std::to_string(key));
    sequence_record arrow = sequence("arrow", turns);
    arrow.action = "arrow";
    arrow.params = {{.name = "pointer", .keys = {}}};
    for (u32 key : pointer_keys)
        arrow.params[0].keys.push_back(float(key));
    arrow.looped = true;
    pointer.sequences = {arrow};
    for (const map_motion& each : map_motions())
        pointer.sequences.push_back(sequence(each.name, {each.name}));
    config.chunk(sequence_chunk_id(demo_map_hud_model), sequence_archive(pointer));
}

bool write_demo_map_model(const std::filesystem::path& tree)
{
    std::vector<render_model_file> skins = {stretched_skin_box(root_bone, page_centre, page_half),
                                            stretched_skin_box(root_bone, cover_centre, page_half),
                                            stretched_skin_box(pointer_bone, pointer_centre, pointer_half)};
    skins[0].texture = "_mapright";
    skins[1].texture = "demo\\crate";
    skins[2].texture = "demo\\ragdoll";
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
    // The root turns about the view's x axis at the eye: the whole map
    // rises and tilts toward the eye's line, the page with it.
    constexpr float eye[3] = {0, 0, 0};
    for (const map_motion& each : map_motions())
        if (!write_file(folder / (each.name + ".m2"),
                        motion_file_bytes(twist_motion(map_skeleton_crc, map_bones, root_bone, eye, each.to,
                                                       each.frames, 0, each.from))))
            return false;
    for (u32 key : pointer_keys)
        if (!write_file(folder / ("arrow_" + std::to_string(key) + ".m2"), motion_file_bytes(pointer_motion(key))))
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

float demo_point_map_to_way_point(int frame_limit)
{
    player_map* map = demo_carried_map();
    cplayer* hero = demo_level_player();
    uobject* point = g_entities ? g_entities->e_find(str_shared(map_way_point_name)).get() : nullptr;
    if (!map || !hero || !point)
        return NAN;
    hero->vs_action_set_way_point(point);
    // The pointer has come to rest on the way point's bearing and the bone
    // drawn stands there too: a check while it still turns would report
    // where it passed, not where it points.
    const auto pointed = [&] {
        return std::fabs(map->pointer_angle()) > pointer_turn_seen &&
               std::fabs(map_pointer::wrapped(map->pointer_target() - map->pointer_angle())) < pointer_tolerance &&
               std::fabs(map_pointer::wrapped(pointer_turn(*map) - map->pointer_angle())) < pointer_tolerance;
    };
    return demo_frames_until(pointed, frame_limit) ? pointer_turn(*map) * 180.0f / 3.14159265f : NAN;
}

void demo_clear_way_point()
{
    if (cplayer* hero = demo_level_player())
        hero->vs_action_set_way_point(nullptr);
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
    // The level's script wrote two objectives as the lighter burned and
    // removed one: the page copies the one left once the map is held.
    (void)demo_frames_until([&] { return map->map_hud() && map->map_hud()->text_count() == 1; }, frame_limit);
    result.texts = map->map_hud() ? map->map_hud()->text_count() : 0;
    if (!demo_map_holds_the_scripts_text(*map)) {
        result.failed = "the map does not hold the script's one objective (" +
                        std::to_string(map->texts().texts().size()) + " texts)";
        (void)demo_put_away_map(frame_limit);
        return result;
    }
    result.pointer_degrees = demo_point_map_to_way_point(frame_limit);
    result.pointed = !std::isnan(result.pointer_degrees);
    const float turn = pointer_turn(*map);
    demo_clear_way_point();
    result.put_away = demo_put_away_map(frame_limit);
    if (!result.pointed)
        result.failed = "the pointer did not turn toward the way point (the map's angle " +
                        std::to_string(map->pointer_angle()) + " radians toward " +
                        std::to_string(map->pointer_target()) + ", the pointer's " + std::to_string(turn) + ")";
    else if (!result.put_away)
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
    std::printf("demo_devices: the map's pointer turned %.0f degrees toward the way point\n", result.pointer_degrees);
    return result.drawn && result.pointed && result.put_away && result.texts == 1;
}

} // namespace vfx
