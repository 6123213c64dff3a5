// The demo's screen model (screen_writer.h).

#include "models/screen_writer.h"

#include "level/level_writer.h"
#include "models/model_writer.h"

namespace vfx {

skeleton_file demo_screen_skeleton()
{
    skeleton_file file;
    file.crc = demo_screen_crc;
    skeleton_point root;
    root.name = "root";
    file.bones = {root};
    skeleton_point centre;
    centre.name = "locator_center";
    centre.parent = "root";
    // With y at 1 and w at 0 the rotation is a half turn about y, which points the locator's z
    // axis to -z, out of the front face. At z -0.52 it sits 0.02 in front of the box, whose half
    // side is 0.5.
    centre.q[1] = 1;
    centre.q[3] = 0;
    for (int axis = 0; axis < 3; ++axis)
        centre.t[axis] = demo_screen_centre[axis];
    file.locators = {centre};
    return file;
}

std::vector<std::pair<std::string, bytes>> demo_screen_files()
{
    model_file model;
    model.embedded_skeleton = skeleton_bytes(demo_screen_skeleton());
    // The model lists this name and the mesh file is named after it, so both must come from the
    // one string. In the same way the skeleton and the mesh both take demo_screen_crc.
    const std::string mesh = std::string(demo_screen_model) + "_lod0";
    model.lod_meshes = std::vector<std::string>{mesh};
    model.materials.entries = {{0, "metal"}};
    // The skin's box lies in the bone's space, the bone at the origin.
    const float centre[3] = {0, demo_screen_side / 2, 0};
    const render_model_file box = skin_box_model({0}, demo_screen_side, centre);
    return {{std::string(demo_screen_model) + ".model", model_bytes(model)},
            {mesh + ".mesh", render_model_bytes(skin_mesh_file({box}, demo_screen_crc))}};
}

entity_fields demo_screen_entity()
{
    entity_fields screen = gameplay_entity(demo_screen_id, "demo_screen", demo_screen_model, demo_screen_position, {});
    // The scale on the pose's diagonal makes the unit box 4 units a side, which puts its front
    // face at z 12 - 2 = 10.
    for (int axis = 0; axis < 3; ++axis)
        screen.object.pose[axis][axis] = demo_screen_scale;
    screen.object.oflags |= oflag::fixed_sector;
    return screen;
}

script_graph demo_screen_news_graph()
{
    script_graph graph;
    const s16 start = graph.add(level_start_block(true, 0));
    const s16 news = graph.add({"actions/engine/game news", {}});
    // The reference goes by id, so it must be the id that demo_screen_entity gives the screen.
    const s16 screen = graph.add(entity_ref_block(demo_screen_id));
    graph.link(start, 0, news, 0);
    graph.link(news, 0, screen, 0);  // the action's "target"
    return graph;
}

entity_fields demo_screen_news_entity()
{
    return with_graph(script_holder_entity(demo_screen_news_id, "demo_screen_news", {0, 0, 0}),
                      demo_screen_news_graph);
}

} // namespace vfx
