/*
 * Assembles the door's four files in memory, then writes them in order below a tree. Skeleton,
 * mesh and motion carry one checksum and count on the same bone order, so a change to the bones
 * has to reach all three.
 */
#include "models/door_writer.h"

#include <algorithm>

#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

namespace {

// The hinge's index is its place in the skeleton's bone list, which mesh and motion use in place
// of its name.
constexpr u16 door_bones = 2, hinge_bone = 1;

skeleton_file door_skeleton()
{
    skeleton_file file;
    file.crc = demo_door_skeleton_crc;
    file.motions = demo_door_model;
    file.bones = {{.name = "root", .parent = ""}, {.name = "hinge", .parent = "root"}};
    // One weight per bone, in bone order: 0 leaves the root out, 255 takes the hinge in full.
    file.partitions = {{demo_door_partition, {0, 255}}, {"default", {255, 255}}};
    return file;
}

} // namespace

std::vector<std::pair<std::string, bytes>> demo_door_files()
{
    const std::string name = demo_door_model;
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    // Centre 0.5 with half width 0.5 spans x from 0 to 1, putting the panel's edge on the hinge.
    const float panel_at[3] = {0.5f, 1, 0}, panel_half[3] = {0.5f, 1, 0.025f};
    const float still[3] = {0, 0, 0};
    return {{"content\\meshes\\" + name + ".skeleton.bin", skeleton_bytes(door_skeleton())},
            {"content\\meshes\\" + name + ".model", model_bytes(model)},
            {"content\\meshes\\" + name + "_lod0.mesh",
             render_model_bytes(skin_mesh_file({stretched_skin_box(hinge_bone, panel_at, panel_half)},
                                               demo_door_skeleton_crc))},
            {"content\\motions\\" + name + "\\" + demo_door_motion + ".m2",
             motion_file_bytes(twist_motion(demo_door_skeleton_crc, door_bones, hinge_bone, still,
                                            demo_door_open_angle, demo_door_open_frames))}};
}

bool write_demo_door(const std::filesystem::path& tree)
{
    for (auto [path, data] : demo_door_files()) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    return true;
}

} // namespace vfx
