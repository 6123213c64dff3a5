#include "level/demo/demo_handcar.h"

#include <string>

#include "formats/static_data_writer.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "level/entity_list_writer.h"
#include "level/world_action_writer.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/physics_model_writer.h"
#include "models/skeleton_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

constexpr u32 handcar_skeleton_crc = 0xD7E21A01u;
constexpr float deck_half[3] = {0.8f, 0.15f, 0.6f}, deck_centre[3] = {0, 0.3f, 0};
constexpr u32 track_frames = u32(demo_handcar_track_s * 30) + 1;

skeleton_file handcar_skeleton()
{
    skeleton_file file;
    file.crc = handcar_skeleton_crc;
    file.motions = demo_handcar_model;
    file.bones = {{.name = "root", .parent = ""}};
    // The driver's view turns about the handcar's own z axis.
    file.locators = {{.name = "forward", .parent = "root"}};
    file.partitions = {{"default", {255}}};
    return file;
}

// The driving numbers: a pump of 0.2 a stroke up to 1 gives up to a metre
// a second, fading by a tenth a second; a metre between rail joints.
drezina_driver_settings driver_settings()
{
    drezina_driver_settings s;
    const float data[11] = {1, 1, 0, 1, 2, 0, 0, 0.2f, 0.1f, 0, 0};
    for (int i = 0; i < 11; ++i)
        s.data[i] = data[i];
    s.tuk_tuk_len = 1;
    s.tuk_tuk_my_len = 0.8f;
    return s;
}

// Each pump stroke ("pump_easy", "pump_medi", "pump_hard") checks the
// pump; its middle band ("medi") echoes.
void add_pump_check(script_graph& graph, s16 self, s16 mode)
{
    constexpr s16 first_stroke_pin = 17, medi_pin = 3;
    const s16 check = graph.add(drezina_check_pumping_block());
    for (s16 stroke = first_stroke_pin; stroke < first_stroke_pin + 3; ++stroke)
        graph.link(mode, stroke, check, 0);
    graph.link(check, 0, self, 0);  // "drezina"
    graph.link(check, medi_pin, graph.add(console_action_block("actions/console echo", demo_handcar_medi_line)), 0);
}

// From level start the go-to drives the handcar toward the end marker.
void add_goto_end(script_graph& graph, s16 self, s16 start)
{
    constexpr s16 drezina_pin = 0, target_pin = 1, finished_pin = 2, approached_pin = 3;
    const s16 go = graph.add(drezina_goto_block({.smooth_approach = false}));
    link_in_save_order(graph, start, 0, go, 0);
    graph.link(go, drezina_pin, self, 0);
    graph.link(go, target_pin, graph.add(entity_ref_block(demo_handcar_marker_id)), 0);
    graph.link(go, approached_pin,
               graph.add(console_action_block("actions/console echo", demo_handcar_approached_line)), 0);
    graph.link(go, finished_pin, graph.add(console_action_block("actions/console echo", demo_handcar_arrived_line)),
               0);
}

// The go-to's end marker: a small untyped zone under the track, facing
// along it (+x), so that the handcar is behind it until it passes.
entity_fields handcar_marker()
{
    restrictor_fields fields;
    fields.shapes = {restrictor_shape{.type = 1}};
    const float at[3] = {demo_handcar_position[0] + demo_handcar_marker_travel, demo_handcar_position[1] - 3,
                         demo_handcar_position[2]};
    entity_fields marker = zone_entity(demo_handcar_marker_id, demo_handcar_marker_name, at, fields, 0);
    const float axes[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
    for (int row = 0; row < 3; ++row)
        for (int axis = 0; axis < 3; ++axis)
            marker.object.pose[row][axis] = axes[row][axis];
    return marker;
}

} // namespace

drezina_static_record demo_handcar_record()
{
    return {.hand = true, .pump_keyboard = true, .click_power_max = 1, .left_right_pump = true};
}

void add_demo_handcar_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_DREZINA_HAND, CLSID_DREZINA_HAND, demo_handcar_static_id),
                 drezina_static_data(demo_handcar_record()));
}

bool write_demo_handcar(const std::filesystem::path& tree)
{
    const std::filesystem::path meshes = tree / "content" / "meshes";
    const std::string name = demo_handcar_model;
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    model.physics_models = {name};
    render_model_file deck = stretched_skin_box(0, deck_centre, deck_half);
    deck.texture = "demo\\crate";
    const motion_file track = track_motion(handcar_skeleton_crc, 1, track_frames, 0, demo_handcar_travel);
    return write_file(meshes / (name + ".skeleton.bin"), skeleton_bytes(handcar_skeleton())) &&
           write_file(meshes / (name + ".model"), model_bytes(model)) &&
           write_file(meshes / (name + "_lod0.mesh"),
                      render_model_bytes(skin_mesh_file({deck}, handcar_skeleton_crc))) &&
           write_file(meshes / (name + ".pbi33x"),
                      physics_model_file(bone_box_physics("root", 200, {deck_half[0], deck_half[1], deck_half[2]},
                                                          {deck_centre[0], deck_centre[1], deck_centre[2]}))) &&
           write_file(tree / "content" / "motions" / demo_handcar_model / "track.m2", motion_file_bytes(track));
}

script_graph demo_handcar_graph()
{
    script_graph graph;
    const s16 self = graph.add({"entities/entity self", {}});
    const s16 start = graph.add(level_start_block(true, 0));
    const s16 track = graph.add(drezina_start_block({.animation = "track", .speed = 0}));
    link_in_save_order(graph, start, 0, track, 0);
    graph.link(track, 0, self, 0);  // "target"
    use_trigger_settings use;
    use.use_action = demo_handcar_use_action;
    use.usage_distance = 2.5f;
    const s16 used = graph.add(use_trigger_block(use));
    graph.link(used, 2, self, 0);  // "target"
    // The player rides on the handcar, hung where it stands; the mode finds
    // it among the handcar's children once the registry's attach pass has
    // run, and mounts it in steps, "do_next" taking each on.
    const s16 player = graph.add(entity_ref_block(demo_player_id, true));
    const s16 attach = graph.add(attach_block(demo_handcar_id, "root", {0, 0, 0}, true));
    graph.link(used, 0, attach, 0);  // "Begin"
    graph.link(attach, 0, player, 0);  // "target"
    graph.link(attach, 2, self, 0);  // "owner"
    const s16 settle = graph.add(delay_block({demo_handcar_attach_ms, 0, false, true}));
    graph.link(attach, 1, settle, 0);
    const s16 mode = graph.add(drezina_driver_block(driver_settings(), true));
    graph.link(settle, 0, mode, 0);  // activate
    graph.link(mode, 0, self, 0);  // "target"
    constexpr s16 do_next_pin = 2, show_hands_pin = 2, hide_hands_pin = 3;
    graph.link(mode, show_hands_pin, mode, do_next_pin);
    graph.link(mode, hide_hands_pin, mode, do_next_pin);
    const s16 detach = graph.add(detach_block(demo_handcar_id));
    graph.link(mode, hide_hands_pin, detach, 0);
    graph.link(detach, 0, player, 0);  // "target"
    graph.link(detach, 2, self, 0);  // "owner"
    // The driver mode's outputs after "target", "finish" and the station
    // mode's five.
    constexpr s16 tuk_start_pin = 9, track_end_pin = 16;
    graph.link(mode, tuk_start_pin, graph.add(console_action_block("actions/console echo", demo_handcar_tuk_line)), 0);
    graph.link(mode, track_end_pin, graph.add(console_action_block("actions/console echo", demo_handcar_end_line)),
               0);
    add_pump_check(graph, self, mode);
    add_goto_end(graph, self, start);
    return graph;
}

std::vector<entity_fields> demo_handcar_entities()
{
    entity_fields car = gameplay_entity(demo_handcar_id, demo_handcar_name, demo_handcar_model, demo_handcar_position,
                                        {.physics_flags = 0x40}, "DREZINA_HAND");
    car.spawn.static_id = demo_handcar_static_id;
    car.kind_data = [](u_archive& out) { write_drezina_level_part(out, {.locator_forward = "forward"}); };
    entity_fields hands;
    hands.spawn = {.class_id = CLSID_HANDS_FOR_DREZINA, .id = demo_handcar_hands_id};
    hands.spawn.parent_id = demo_handcar_id;
    hands.object.name = std::string(demo_handcar_name) + "_hands";
    for (int axis = 0; axis < 3; ++axis)
        hands.object.pose[3][axis] = demo_handcar_position[axis];
    hands.is_effect = true;
    return {with_graph(car, demo_handcar_graph), hands, handcar_marker()};
}

} // namespace vfx
