/*
 * Builds the files and level data of a mounted gun and its temperature gauge, then fires the gun
 * in a running level until it overheats. Skeleton, mesh and level data draw on shared heights and
 * one belt count, so the model and the placed gun agree. The pieces are tied together by model
 * name, static-data id and parent id. At run time the shots are counted from console echoes, which
 * a log callback picks up. Attaching, manning, firing, dismounting and detaching run in that
 * order, with frames in between for each step to take effect.
 */
#include "demo/throwables/demo_kulemet.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/matrix4.h"
#include "formats/static_data_writer.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "level/world_action_writer.h"
#include "game/throwables/kulemet.h"
#include "game/world/station.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/sequence_writer.h"
#include "models/skeleton_writer.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

constexpr u32 gun_skeleton_crc = 0x4B4D4731u;
constexpr u32 gauge_skeleton_crc = 0x4B4D4732u;
// Bone indices of the gun's skeleton, in its order.
constexpr u8 bone_root = 0, bone_hpivot = 1, bone_vpivot = 2, bone_shell = 3, bone_first_patron = 4;
constexpr float post_height = 1.0f, vpivot_height = 0.4f;
constexpr float tilt_height = post_height + vpivot_height;
constexpr float patron_spacing = 0.04f;

// The order of the bones fixes the indices that gun_mesh() skins to: four fixed bones, then
// patron_0 at 4 up to patron_9 at 13. A bone inserted before the belt would shift the boxes onto
// the wrong bones.
skeleton_file gun_skeleton()
{
    skeleton_file file;
    file.crc = gun_skeleton_crc;
    file.bones = {{.name = "root", .parent = ""},
                  {.name = "hpivot", .parent = "root", .t = {0, post_height, 0}},
                  {.name = "vpivot", .parent = "hpivot", .t = {0, vpivot_height, 0}},
                  {.name = "shell", .parent = "vpivot", .t = {0.1f, 0, 0.1f}}};
    // The belt hangs down the barrel's right side, index 0 nearest it.
    for (u32 i = 0; i < demo_kulemet_belt; ++i)
        file.bones.push_back({.name = "patron_" + std::to_string(i),
                              .parent = "vpivot",
                              .t = {0.12f, -patron_spacing * float(i + 1), 0.1f}});
    // The fire point lies 1.0 m ahead of the tilt, where the barrel box ends (centre 0.4 plus half
    // length 0.6).
    file.locators = {{.name = "forward", .parent = "root"},
                     {.name = "firepoint", .parent = "vpivot", .t = {0, 0, 1.0f}}};
    return file;
}

// Boxes in the model's rest pose: the post, the barrel on the tilt and
// one cartridge on each belt bone.
render_model_file gun_mesh()
{
    std::vector<render_model_file> skins;
    const float post_centre[3] = {0, post_height * 0.5f, 0}, post_half[3] = {0.05f, post_height * 0.5f, 0.05f};
    skins.push_back(stretched_skin_box(bone_root, post_centre, post_half));
    const float barrel_centre[3] = {0, tilt_height, 0.4f}, barrel_half[3] = {0.06f, 0.06f, 0.6f};
    skins.push_back(stretched_skin_box(bone_vpivot, barrel_centre, barrel_half));
    // Boxes are placed from the model's origin, not from their bone, so the tilt's height is added
    // back: cartridge 0 lies at 1.4 - 0.04 = 1.36 m, cartridge 9 at 1.4 - 0.4 = 1.0 m.
    for (u32 i = 0; i < demo_kulemet_belt; ++i) {
        const float centre[3] = {0.12f, tilt_height - patron_spacing * float(i + 1), 0.1f};
        const float half[3] = {0.015f, 0.015f, 0.04f};
        skins.push_back(stretched_skin_box(u8(bone_first_patron + i), centre, half));
    }
    return skin_mesh_file(skins, gun_skeleton_crc);
}

// The motion folder has the model's name, where write_demo_kulemet() puts "arrow.m2". The
// partition holds one entry for each of the two bones, so another bone needs another entry here
// and a higher gauge_bones there.
skeleton_file gauge_skeleton()
{
    skeleton_file file;
    file.crc = gauge_skeleton_crc;
    file.motions = demo_kulemet_gauge_model;
    file.bones = {{.name = "root", .parent = ""}, {.name = "arrow", .parent = "root", .t = {0, 0, 0.02f}}};
    file.params = {{.name = "temperature"}};
    file.partitions = {{"default", {255, 255}}};
    return file;
}

// The needle's box reaches from y -0.02 to 0.08, mostly to one side of its bone, so that a turn of
// the bone shows.
render_model_file gauge_mesh()
{
    const float dial_centre[3] = {0, 0, 0}, dial_half[3] = {0.08f, 0.08f, 0.01f};
    const float arrow_centre[3] = {0, 0.03f, 0.02f}, arrow_half[3] = {0.008f, 0.05f, 0.005f};
    return skin_mesh_file(
        {stretched_skin_box(0, dial_centre, dial_half), stretched_skin_box(1, arrow_centre, arrow_half)},
        gauge_skeleton_crc);
}

// These names carry no file extension and must match the files write_model() puts beside the
// model.
model_file skeletal_model(const std::string& name)
{
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    return model;
}

// Stops at the first file that fails; those already written stay on disk.
bool write_model(const std::filesystem::path& meshes, const std::string& name, const skeleton_file& skeleton,
                 const render_model_file& mesh)
{
    return write_file(meshes / (name + ".skeleton.bin"), skeleton_bytes(skeleton)) &&
           write_file(meshes / (name + ".model"), model_bytes(skeletal_model(name))) &&
           write_file(meshes / (name + "_lod0.mesh"), render_model_bytes(mesh));
}

// The mode block's echoes of the gun's shots and of its overheating.
std::atomic<u32> s_shots{0}, s_overheats{0};

// Matches by substring, so text the log puts round the echo does no harm. A line counts once at
// most, as a shot or as an overheating. The counters are atomic, so the count holds whichever
// thread logs the line.
void count_kulemet_lines(const char* line)
{
    if (std::strstr(line, demo_kulemet_shot_line))
        ++s_shots;
    else if (std::strstr(line, demo_kulemet_overheat_line))
        ++s_overheats;
}

// The gun's graph: its mode block over the gun, its steps taken as they
// come, two outputs echoed.
script_graph demo_kulemet_graph()
{
    // The mode's outputs: "target", "finish", the station mode's five
    // ("show_hands" and "hide_hands" first), then the gun's, "on_shot"
    // third and "overheat" fifth. Its third input is "do_next".
    constexpr s16 show_hands_pin = 2, hide_hands_pin = 3, on_shot_pin = 9, overheat_pin = 11, do_next_pin = 2;
    script_graph graph;
    const s16 self = graph.add({"entities/entity self", {}});
    const s16 mode = graph.add(kulemet_mode_block({}));
    graph.link(mode, 0, self, 0);  // "target"
    // The block drives itself on: both hand outputs trigger its own third input, which leads to
    // the seated and free states fire_demo_kulemet() waits for.
    graph.link(mode, show_hands_pin, mode, do_next_pin);
    graph.link(mode, hide_hands_pin, mode, do_next_pin);
    graph.link(mode, on_shot_pin, graph.add(console_action_block("actions/console echo", demo_kulemet_shot_line)), 0);
    graph.link(mode, overheat_pin,
               graph.add(console_action_block("actions/console echo", demo_kulemet_overheat_line)), 0);
    return graph;
}

} // namespace

kulemet_record demo_kulemet_record()
{
    kulemet_record r;
    r.cartridge.buck_shot = s32(demo_kulemet_pellets);
    r.shot.rpm = 600;
    return r;
}

// Heat goes 0.25, 0.5, 0.75, 1.0 over four shots. With no fading the count does not depend on the
// time between shots, and 50 rounds outlast it. The tilt height and the belt length must match the
// skeleton's.
kulemet_level_record demo_kulemet_level(u16 gauge)
{
    kulemet_level_record r;
    r.vpivot_height = vpivot_height;
    r.ammo_num = 50;
    r.ammo_visible = demo_kulemet_belt;
    r.heat_boost = 0.25f;
    r.heat_fade = 0;
    r.yaw_max = 45;
    r.gauge = gauge;
    return r;
}

void add_demo_kulemet_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_KULEMET, CLSID_KULEMET, demo_kulemet_static_id),
                 kulemet_static_data(demo_kulemet_record(), false));
}

// The sequence's name is what the gauge entity starts with, and its motion is the "arrow" file
// written for the gauge.
void add_demo_kulemet_sequences(chunk_file& config)
{
    sequence_set gauge;
    sequence_record arrow = sequence("arrow", {"arrow"});
    arrow.looped = true;
    gauge.sequences.push_back(arrow);
    config.chunk(sequence_chunk_id(demo_kulemet_gauge_model), sequence_archive(gauge));
}

bool write_demo_kulemet(const std::filesystem::path& tree)
{
    const std::filesystem::path meshes = tree / "content" / "meshes";
    constexpr u16 gauge_bones = 2;
    constexpr u32 gauge_frames = 6;
    return write_model(meshes, demo_kulemet_model, gun_skeleton(), gun_mesh()) &&
           write_model(meshes, demo_kulemet_gauge_model, gauge_skeleton(), gauge_mesh()) &&
           write_file(tree / "content" / "motions" / demo_kulemet_gauge_model / "arrow.m2",
                      motion_file_bytes(still_root_motion(gauge_skeleton_crc, gauge_bones, gauge_frames)));
}

entity_fields demo_kulemet_entity(u16 id, const std::string& name, const float (&position)[3], u16 gauge)
{
    entity_fields fields = gameplay_entity(id, name, demo_kulemet_model, position, {}, "KULEMET");
    fields.spawn.static_id = demo_kulemet_static_id;
    const kulemet_level_record level = demo_kulemet_level(gauge);
    // The record is captured by value, because the writer runs after this function has returned.
    fields.kind_data = [level](u_archive& out) { write_kulemet_level_part(out, level); };
    return fields;
}

// The pose is in level coordinates although the gauge is the gun's child: a gun at (-9, 0, 2) puts
// it at (-8.85, 0.8, 2).
entity_fields demo_kulemet_gauge_entity(u16 id, u16 gun, const float (&gun_position)[3])
{
    entity_fields gauge;
    gauge.spawn = {.class_id = CLSID_ANIM_OBJECT, .id = id};
    gauge.spawn.parent_id = gun;
    gauge.object.name = demo_kulemet_name + std::string("_gauge");
    const float offset[3] = {0.15f, post_height - 0.2f, 0};
    for (int axis = 0; axis < 3; ++axis)
        gauge.object.pose[3][axis] = gun_position[axis] + offset[axis];
    gauge.object.visual = demo_kulemet_gauge_model;
    gauge.is_effect = true;
    gauge.effect.startup_animation = "arrow";
    return gauge;
}

std::vector<entity_fields> demo_kulemet_entities()
{
    // Gun and gauge name each other: the gun's level data holds the gauge's id, the gauge's spawn
    // data the gun's id as parent.
    return {with_graph(demo_kulemet_entity(demo_kulemet_id, demo_kulemet_name, demo_kulemet_position,
                                           demo_kulemet_gauge_id),
                       demo_kulemet_graph),
            demo_kulemet_gauge_entity(demo_kulemet_gauge_id, demo_kulemet_id, demo_kulemet_position)};
}

namespace {

// The player hangs on the gun's root, half a metre behind its post, as a
// level graph's attach block would hang it (carried out in the registry's
// next attach pass).
bool attach_to_gun(cplayer& player, kulemet& gun, void (*frame)())
{
    _matrix place = m4f_identity;
    place.c = {0, 0, -0.5f, 1};
    const matrix_43T behind = matrix4::to_43T(place);
    if (!attach(gtl::weak_ptr<uobject>(&player), gtl::weak_ptr<uobject>(&gun), str_shared("root"), &behind))
        return false;
    // The attachment is only queued by the call above, so up to 60 frames run until the player's
    // parent is the gun.
    for (int i = 0; i < 60 && player.parent.get() != &gun; ++i)
        frame();
    return player.parent.get() == &gun;
}

// Tests the state before each frame, so a gun already in `state` costs none. The final test also
// accepts a state reached in the last allowed frame.
bool frames_until_state(kulemet& gun, u32 state, void (*frame)(), int limit)
{
    for (int i = 0; i < limit && gun.state != state; ++i)
        frame();
    return gun.state == state;
}

// Passes the player's current transform, then waits up to 60 frames for the parent to clear. A
// timeout is not reported.
void let_go(cplayer& player, void (*frame)())
{
    unparent(gtl::weak_ptr<uobject>(&player), player.xform);
    for (int i = 0; i < 60 && player.parent.get(); ++i)
        frame();
}

} // namespace

// Each failed step fills `missing` and returns early. `frame_limit` applies to each wait
// separately, so a whole run can take several times as many frames.
demo_kulemet_result fire_demo_kulemet(void (*frame)(), int frame_limit)
{
    demo_kulemet_result result;
    uobject* found = g_entities ? g_entities->e_find(str_shared(demo_kulemet_name)).get() : nullptr;
    kulemet* gun = found ? found->dcast_kulemet() : nullptr;
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!gun || !player) {
        result.missing = gun ? "player" : demo_kulemet_name;
        return result;
    }
    // The mode block of the gun's graph, registered when the graph linked;
    // manned as its activation does, in its steps.
    station_control* mode = gun->vs_control;
    if (!mode) {
        result.missing = "mode block at the mounted gun";
        return result;
    }
    if (!attach_to_gun(*player, *gun, frame)) {
        result.missing = "player attached to the mounted gun";
        return result;
    }
    gun->vs_station_mode(mode, true);
    // The seated state alone is not enough: the gun must also name a user. On failure the mode is
    // switched off and the player detached, so the level is not left with a half-manned gun.
    if (!frames_until_state(*gun, station::state_seated, frame, frame_limit) || !gun->player_user().get()) {
        result.missing = "player in control of the mounted gun (state " + std::to_string(gun->state) + ")";
        gun->vs_station_mode(mode, false);
        (void)frames_until_state(*gun, station::state_free, frame, frame_limit);
        let_go(*player, frame);
        return result;
    }
    // Cleared before the callback is added, so that a second run does not start with the first
    // one's counts.
    s_shots = 0, s_overheats = 0;
    log_add_callback(count_kulemet_lines);
    gun->fire_start();
    // Waits for the overheating echo, not for a number of shots; without one it gives up after
    // `frame_limit` frames.
    for (int i = 0; i < frame_limit && s_overheats.load() == 0; ++i)
        frame();
    gun->vs_station_mode(mode, false);
    // The last echoes come with the next frame's deferred actions, the
    // dismounting's end with "hide_hands".
    for (int i = 0; i < 3; ++i)
        frame();
    // Removed only after the extra frames, since echoes arriving later would be lost from the
    // counts read next.
    log_rem_callback(count_kulemet_lines);
    result.shots = s_shots.load();
    result.overheated = s_overheats.load() > 0;
    // The counts are kept even when this wait fails, but print_demo_kulemet() then prints only
    // what is missing.
    if (!frames_until_state(*gun, station::state_free, frame, frame_limit))
        result.missing = "mounted gun let go (state " + std::to_string(gun->state) + ")";
    let_go(*player, frame);
    return result;
}

bool print_demo_kulemet(const demo_kulemet_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", result.missing.c_str());
        return false;
    }
    std::printf("demo_combat: the mounted gun fired %u shots and %s\n", result.shots,
                result.overheated ? "overheated" : "did not overheat");
    // Exactly four shots pass, which follows from the heat of 0.25 a shot in demo_kulemet_level();
    // change both together.
    return result.shots == 4 && result.overheated;
}

} // namespace vfx
