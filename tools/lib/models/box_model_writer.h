#pragma once
// A world model that is one textured box standing on its origin: a
// skeleton of one bone "root", the box's mesh on it and a physics model of
// one box of the same size on the bone, so that the model gets a collision
// form (rays and the player's pickup meet it) and, for a physics entity, a
// shell of `mass`.
//
// Tools code: plain values in, files out; single-threaded.

#include <filesystem>
#include <string>

#include "core/types.h"

namespace vfx {

struct box_model_fields {
    std::string name;
    u32 skeleton_crc = 0;
    // Half the box's sides along x, y and z.
    float half[3] = {0.5f, 0.5f, 0.5f};
    float mass = 1;
    std::string texture = "demo\\crate";
};

// The model's files in `meshes` (the content's "meshes" folder):
// "<name>.skeleton.bin", "<name>.model", "<name>_lod0.mesh" and
// "<name>.pbi33x".
bool write_box_model(const std::filesystem::path& meshes, const box_model_fields& box);

} // namespace vfx
