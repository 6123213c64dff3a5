#pragma once
// The second demo level's dark child's model, "demo_darkchild": the demo
// body's meshes, hit preset and physics model on a skeleton of its own, the
// demo skeleton with the parameter "mode" (0 or 1: the idle style the dark
// child draws) over the motion folder "demo_darkchild" with its two idles
// "idle_0" and "idle_1" and "walk" (its "stand" collection). The woman
// walks by planned steps on the step model (soldier_writer.h).
//
// Tools code: plain values in, files out.

#include <filesystem>

#include "models/model_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

inline constexpr const char* demo_darkchild_model_name = "demo_darkchild";

skeleton_file demo_darkchild_skeleton();
// The demo body's model on the skeleton "<name>.skeleton".
model_file demo_walker_model(const char* name);

// "content/meshes/<name>.skeleton.bin" and ".model", and the motions in
// "content/motions/<name>/" below the tree. False, with a line
// on standard error, when a file cannot be written.
bool write_demo_walker_models(const std::filesystem::path& tree);

} // namespace vfx
