/*
 * Turns one box description into four files in the same folder (skeleton, model, mesh and
 * physics), which refer to each other by names built from `box.name`.
 */
#include "models/box_model_writer.h"

#include "formats/content_writers.h"
#include "models/model_writer.h"
#include "models/physics_model_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

bool write_box_model(const std::filesystem::path& meshes, const box_model_fields& box)
{
    skeleton_file skeleton;
    skeleton.crc = box.skeleton_crc;
    // The skin binds to this bone by index 0 and the physics box by the name "root", so both
    // depend on this entry.
    skeleton.bones = {{.name = "root", .parent = ""}};
    model_file model;
    model.skeleton_name = box.name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{box.name + "_lod0"};
    model.hit_preset.clear();
    model.physics_models = {box.name};
    // Raised by its half height: with `half[1]` 0.5 the box spans y 0 to 1.
    const float centre[3] = {0, box.half[1], 0};
    render_model_file skin = stretched_skin_box(0, centre, box.half);
    skin.texture = box.texture;
    // On the bone, like the mesh: the box stands on its origin.
    const physics_model physics = bone_box_physics("root", box.mass, {box.half[0], box.half[1], box.half[2]},
                                                   {0, box.half[1], 0});
    // The chain stops at the first failed write, leaving earlier files on disk.
    return write_file(meshes / (box.name + ".skeleton.bin"), skeleton_bytes(skeleton)) &&
           write_file(meshes / (box.name + ".model"), model_bytes(model)) &&
           write_file(meshes / (box.name + "_lod0.mesh"),
                      render_model_bytes(skin_mesh_file({skin}, box.skeleton_crc))) &&
           write_file(meshes / (box.name + ".pbi33x"), physics_model_file(physics));
}

} // namespace vfx
