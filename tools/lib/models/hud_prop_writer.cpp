#include "models/hud_prop_writer.h"

#include "formats/content_writers.h"
#include "models/model_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

bool write_demo_hud_prop(const std::filesystem::path& tree)
{
    const std::string name = demo_hud_prop_model;
    skeleton_file skeleton;
    skeleton.crc = demo_hud_prop_skeleton_crc;
    skeleton.motions = name;
    skeleton.bones = {{.name = "root", .parent = ""}};
    skeleton.partitions = {{"default", {255, 255}}};
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    const float centre[3] = {0, 0, 0}, half[3] = {0.03f, 0.03f, 0.03f};
    render_model_file box = stretched_skin_box(0, centre, half);
    box.texture = "demo\\sun";
    const std::filesystem::path meshes = tree / "content" / "meshes";
    return write_file(meshes / (name + ".skeleton.bin"), skeleton_bytes(skeleton)) &&
           write_file(meshes / (name + ".model"), model_bytes(model)) &&
           write_file(meshes / (name + "_lod0.mesh"),
                      render_model_bytes(skin_mesh_file({box}, demo_hud_prop_skeleton_crc)));
}

} // namespace vfx
