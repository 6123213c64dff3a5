/*
 * Derives both walkers from the demo body: its skeleton and model are fetched, the few fields that
 * tie them to one walker are replaced, and the results go to disk together with the walker's
 * motions. One name binds the pieces, serving as motion folder, skeleton file stem and the model's
 * skeleton reference, so these have to change together.
 */
#include "models/woman_model_writer.h"

#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "models/motion_writer.h"

namespace vfx {

namespace {

skeleton_file walker_skeleton(const char* motions, std::vector<std::pair<std::string, float>> stand)
{
    skeleton_file file = demo_body_skeleton();
    file.motions = motions;
    // Cleared because the skeleton arrives filled in from the demo body; whatever is not assigned
    // here stays as the body has it.
    file.facefx.clear();
    file.collections = {{"stand", motions, std::move(stand)}};
    return file;
}

bool write_walker(const std::filesystem::path& tree, const char* name, const skeleton_file& skeleton,
                  const std::vector<std::pair<const char*, motion_file>>& motions)
{
    const std::filesystem::path folder = tree / "content" / "motions" / name;
    for (const auto& [motion, file] : motions)
        if (!write_file(folder / (std::string(motion) + ".m2"), motion_file_bytes(file)))
            return false;
    const std::filesystem::path meshes = tree / "content" / "meshes";
    return write_file(meshes / (std::string(name) + ".skeleton.bin"), skeleton_bytes(skeleton)) &&
           write_file(meshes / (std::string(name) + ".model"), model_bytes(demo_walker_model(name)));
}

} // namespace

skeleton_file demo_woman_skeleton()
{
    return walker_skeleton(demo_woman_model_name, {{"idle", 1.0f}, {"walk", 1.0f}});
}

skeleton_file demo_darkchild_skeleton()
{
    skeleton_file file = walker_skeleton(demo_darkchild_model_name, {{"idle_0", 1.0f}, {"idle_1", 1.0f}, {"walk", 1.0f}});
    // Appended, so parameters the body's skeleton already holds keep their positions.
    file.params.push_back({"mode", 0, 1, 0});
    return file;
}

model_file demo_walker_model(const char* name)
{
    model_file file = demo_body_model();
    file.skeleton_name = std::string(name) + ".skeleton";
    return file;
}

bool write_demo_walker_models(const std::filesystem::path& tree)
{
    // The motion names repeat those in each skeleton's "stand" collection, so edit both lists
    // together. A failure in the first walker skips the second, and files already written stay on
    // disk.
    return write_walker(tree, demo_woman_model_name, demo_woman_skeleton(),
                        {{"idle", demo_motion(false)}, {"walk", demo_motion(true)}}) &&
           write_walker(tree, demo_darkchild_model_name, demo_darkchild_skeleton(),
                        {{"idle_0", demo_motion(false)}, {"idle_1", demo_motion(false)}, {"walk", demo_motion(true)}});
}

} // namespace vfx
