#include "level/demo/demo_stand.h"

#include <iterator>
#include <string>
#include <vector>

#include "level/level_writer.h"
#include "level/station_writer.h"
#include "level/world_action_writer.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/physics_model_writer.h"
#include "models/sequence_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

namespace {

constexpr u32 stand_skeleton_crc = 0x53544E44u;
constexpr float stand_post_height = 1.1f;
constexpr u32 stand_frames = 6;
constexpr float stand_pi = 3.1415927f;
// The keys of the "kulemet_yaw" grid (degrees): the sequence blends the two
// motions round the stand's angle, each holding the yoke at its key's turn,
// so the yoke follows the angle.
constexpr float stand_yaw_keys[] = {-180, -90, 0, 90, 180};
// The stand's angle grows as it turns left. The engine's heading (atan2 of
// x over z) grows to the right, and a motion's turn about the bone's y axis
// by an angle takes the bone's heading down by it: each key's motion turns
// the yoke by the key itself, so the yoke swings left as the angle grows.

std::string yaw_motion_name(u32 key) { return "kulemet_yaw_" + std::to_string(key); }

skeleton_file stand_skeleton()
{
    skeleton_file file;
    file.crc = stand_skeleton_crc;
    file.motions = demo_stand_model;
    // The yoke's bone stands at the model's origin, on the post's axis: it
    // turns the yoke about the post whatever offset its motions carry.
    file.bones = {{.name = "root", .parent = ""}, {.name = "yoke", .parent = "root"}};
    file.locators = {{.name = "forward", .parent = "root"}};
    file.params = {{.name = "kulemet_yaw"}};
    file.partitions = {{"default", {255, 255}}};
    return file;
}

// The post, and the yoke across it with a long arm forward, whose swing
// shows the stand's turn.
render_model_file stand_mesh()
{
    const float post_centre[3] = {0, stand_post_height / 2, 0}, post_half[3] = {0.06f, stand_post_height / 2, 0.06f};
    const float yoke_centre[3] = {0, stand_post_height, 0}, yoke_half[3] = {0.3f, 0.05f, 0.12f};
    const float arm_centre[3] = {0, stand_post_height + 0.08f, 0.45f}, arm_half[3] = {0.04f, 0.04f, 0.45f};
    render_model_file post = stretched_skin_box(0, post_centre, post_half);
    render_model_file yoke = stretched_skin_box(1, yoke_centre, yoke_half);
    render_model_file arm = stretched_skin_box(1, arm_centre, arm_half);
    post.texture = yoke.texture = arm.texture = "demo\\crate";
    return skin_mesh_file({post, yoke, arm}, stand_skeleton_crc);
}

// Block pins of the station mode that mounts the stand (a mounted gun's
// mode over it) and of the stand mode that turns it.
namespace pin {
constexpr s16 activate = 0, deactivate = 1, do_next = 2;
constexpr s16 target = 0, show_hands = 2, hide_hands = 3;
constexpr s16 left_idle = 1, left = 2;
} // namespace pin

} // namespace

void add_demo_stand_sequences(chunk_file& config)
{
    sequence_set stand;
    std::vector<std::string> motions;
    for (u32 key = 0; key < std::size(stand_yaw_keys); ++key)
        motions.push_back(yaw_motion_name(key));
    sequence_record yaw = sequence("kulemet_yaw", motions);
    yaw.params = {{"kulemet_yaw", std::vector<float>(std::begin(stand_yaw_keys), std::end(stand_yaw_keys))}};
    yaw.action = "kulemet_yaw";
    yaw.looped = true;
    stand.sequences.push_back(yaw);
    config.chunk(sequence_chunk_id(demo_stand_model), sequence_archive(stand));
}

bool write_demo_stand(const std::filesystem::path& tree)
{
    const std::filesystem::path meshes = tree / "content" / "meshes";
    const std::string name = demo_stand_model;
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    // Its collision form: the post's box, which the player's use finds.
    model.physics_models = {name};
    const float half = stand_post_height / 2;
    bool written = write_file(meshes / (name + ".skeleton.bin"), skeleton_bytes(stand_skeleton())) &&
                   write_file(meshes / (name + ".pbi33x"),
                              physics_model_file(bone_box_physics("root", 50, {0.3f, half, 0.3f}, {0, half, 0}))) &&
                   write_file(meshes / (name + ".model"), model_bytes(model)) &&
                   write_file(meshes / (name + "_lod0.mesh"), render_model_bytes(stand_mesh()));
    // The yoke held at each key's turn about the post, at its rest place.
    const float yoke_at[3] = {0, 0, 0};
    for (u32 key = 0; written && key < std::size(stand_yaw_keys); ++key) {
        const float turn = stand_yaw_keys[key] * stand_pi / 180;
        written = write_file(tree / "content" / "motions" / demo_stand_model / (yaw_motion_name(key) + ".m2"),
                             motion_file_bytes(twist_motion(stand_skeleton_crc, 2, 1, yoke_at, turn, stand_frames, 1,
                                                            turn)));
    }
    return written;
}

script_graph demo_stand_graph()
{
    script_graph graph;
    const s16 self = graph.add({"entities/entity self", {}});
    const s16 player = graph.add(entity_ref_block(demo_player_id, true));
    use_trigger_settings use;
    use.use_action = demo_stand_use_action;
    use.usage_distance = 2.5f;
    const s16 used = graph.add(use_trigger_block(use));
    graph.link(used, 2, self, 0); // "target"
    // The player is attached first; the mode finds it among the stand's
    // children once the registry's attach pass has run (a serial frame on
    // the main thread): half a second gives it several frames.
    const s16 attach = graph.add(attach_block(demo_stand_id, "root", {0, 0, -0.8f}, false));
    graph.link(used, 0, attach, 0);
    graph.link(attach, 0, player, 0);
    graph.link(attach, 2, self, 0); // "owner"
    const s16 settle = graph.add(delay_block({demo_stand_attach_ms, 0, false, true}));
    graph.link(attach, 1, settle, 0);
    const s16 mode = graph.add(kulemet_mode_block({}));
    graph.link(mode, pin::target, self, 0);
    graph.link(settle, 0, mode, pin::activate);
    const s16 turner = graph.add(station_stand_mode_block({.rotation_speed = demo_stand_speed}));
    graph.link(turner, pin::target, self, 0);
    // Hands shown: in control, then a turn to the left and off again.
    graph.link(mode, pin::show_hands, mode, pin::do_next);
    graph.link(mode, pin::show_hands, graph.add(console_action_block("actions/console echo", demo_stand_control_line)),
               0);
    graph.link(mode, pin::show_hands, turner, pin::left);
    const s16 turn = graph.add(delay_block({demo_stand_turn_ms, 0, false, true}));
    graph.link(mode, pin::show_hands, turn, 0);
    graph.link(turn, 0, turner, pin::left_idle);
    graph.link(turn, 0, mode, pin::deactivate);
    // Hands hidden: the station is let go and the player with it.
    graph.link(mode, pin::hide_hands, mode, pin::do_next);
    const s16 detach = graph.add(detach_block(demo_stand_id));
    graph.link(mode, pin::hide_hands, detach, 0);
    graph.link(detach, 0, player, 0);
    graph.link(detach, 2, self, 0); // "owner"
    graph.link(mode, pin::hide_hands, graph.add(console_action_block("actions/console echo", demo_stand_free_line)), 0);
    return graph;
}

entity_fields demo_stand_entity()
{
    entity_fields stand = gameplay_entity(demo_stand_id, demo_stand_name, demo_stand_model, demo_stand_position,
                                          {.physics_flags = 0x40}, "STATION_STAND");
    stand.kind_data = [](u_archive& out) { write_stand_level_part(out, {}, 0); };
    return with_graph(stand, demo_stand_graph);
}

} // namespace vfx
