#pragma once
// The second demo level's unarmed walkers' models, both the demo body's
// meshes, hit preset and physics model on skeletons of their own:
//   - "demo_woman": the demo skeleton over the motion folder "demo_woman",
//     "idle" and "walk" (its "stand" collection);
//   - "demo_darkchild": the same with the parameter "mode" (0 or 1: the
//     idle style the dark child draws), the motion folder "demo_darkchild"
//     with its two idles "idle_0" and "idle_1" and "walk".
//
// Tools code: plain values in, files out.

#include <filesystem>

#include "models/model_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

inline constexpr const char* demo_woman_model_name = "demo_woman";
inline constexpr const char* demo_darkchild_model_name = "demo_darkchild";

skeleton_file demo_woman_skeleton();
skeleton_file demo_darkchild_skeleton();
// The demo body's model on the skeleton "<name>.skeleton".
model_file demo_walker_model(const char* name);

// "content/meshes/<name>.skeleton.bin" and ".model" of both, and their
// motions in "content/motions/<name>/" below the tree. False, with a line
// on standard error, when a file cannot be written.
bool write_demo_walker_models(const std::filesystem::path& tree);

} // namespace vfx
