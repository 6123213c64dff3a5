/*
 * Builds two demo creatures from the shared demo body and writes their files below a content tree.
 * Each skeleton and model starts as the body's and then has some fields replaced or added to, so
 * whatever is left alone is the body's. The two write functions pair motions with file names,
 * write those first, then the skeleton and the model, and stop at the first failure. Names hold
 * the results together: the motion folder in a skeleton, the skeleton name in a model and the
 * motion names in a sequence have to match the paths written.
 */
#include "models/monster_model_writer.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "models/physics_model_writer.h"

namespace vfx {

skeleton_file demo_monster_skeleton()
{
    skeleton_file file = demo_body_skeleton();
    file.motions = "demo_monster";
    file.facefx.clear();
    file.locators.push_back({demo_monster_throw_locator, "spine", {0, 0, 0, 1}, {0, 0.2f, 0.35f}, 0, 0});
    // Parameters are appended, so those of the body keep their positions in the list.
    file.params.push_back({"passive", 0, 1, 0});
    file.params.push_back({"turn_on_place", 0, 1, 0});
    file.params.push_back({"mode", 0, 3, 0});
    // The watchman's: its avoid and pack phase, its turn and distance to
    // the enemy when it calls reinforcements.
    file.params.push_back({"state", 0, 1000, 0});
    file.params.push_back({"turn_yaw", -180, 180, 0});
    file.params.push_back({"dist", 0, 100, 0});
    // An assignment, so it replaces the collections that came with the body skeleton.
    file.collections = {{"stand", "demo_monster", {{"idle", 1.0f}, {"walk", 1.0f}}}};
    // Body parts, which tell a blast on the upper body from one on the legs
    // (the watchman's hard deaths): the lower trunk, the upper trunk, the
    // head, the left leg, the right leg.
    const u16 parts[] = {3, 8, 2, 6, 6, 6, 7, 7, 7};
    // The table runs in bone order: bone 0 gets 3, bone 1 gets 8, bones 3 to 5 get 6. The shorter
    // of the two lists ends the loop, so a bone past the ninth would keep the body part it came
    // with.
    for (u32 i = 0; i < file.bones.size() && i < std::size(parts); ++i)
        file.bones[i].bp = parts[i];
    return file;
}

model_file demo_monster_model()
{
    model_file file = demo_body_model();
    // The name goes without the ".bin" that the file on disk carries.
    file.skeleton_name = "demo_monster.skeleton";
    file.hit_preset = demo_monster_model_name;
    file.physics_models = {demo_monster_model_name};
    return file;
}

physics_model demo_monster_physics()
{
    return bone_box_physics(demo_monster_hit_bone, 60, {0.3f, 0.9f, 0.3f}, {0, 1.0f, 0});
}

motion_file demo_monster_tagged_motion(bool looped, std::vector<motion_tag> tags)
{
    motion_file motion = demo_motion(looped);
    // Takes the place of the demo motion's own tags: "breath", or the two step tags when looped,
    // do not survive.
    motion.tags = std::move(tags);
    return motion;
}

motion_file demo_monster_throw_motion()
{
    motion_file motion = demo_motion(false);
    motion.tags = std::vector<motion_tag>{{demo_monster_grenade_time, "grenade", 0}};
    return motion;
}

bool write_demo_monster_model(const std::filesystem::path& tree)
{
    const std::filesystem::path motions = tree / "content" / "motions" / "demo_monster";
    const std::vector<std::pair<const char*, motion_file>> files = {
        {"idle", demo_motion(false)},    {"walk", demo_motion(true)},
        // A watchman running at its enemy leaps aside when the enemy is off
        // to one side.
        {"run", demo_monster_tagged_motion(true, {{0.5f, "jump_avoid", 0}})},
        {"attack_0", demo_motion(false)}, {"attack_1", demo_motion(false)}, {"attack_throw", demo_monster_throw_motion()},
        {"melee_attack_0", demo_motion(false)}, {"melee_attack_1", demo_motion(false)},
        // The watchman's pack: its roar, fear, jump back, leap aside and
        // reinforcement call.
        {"roar", demo_motion(false)}, {"fear", demo_motion(false)}, {"jumpback", demo_motion(false)},
        {"avoid", demo_motion(false)},
        {"get_reinforcements", demo_monster_tagged_motion(false, {{0.5f, "summon_wath", 0}})},
        // The watchman's special deaths, played once.
        {"die_hard_upper_body", demo_motion(false)}, {"die_hard_lower_body", demo_motion(false)},
        {"die_howl", demo_motion(false)}, {"die_running", demo_motion(false)}, {"die_walking", demo_motion(false)},
    };
    // Files written before a failure stay in the tree; a second run writes them again from the
    // start.
    for (const auto& [name, motion] : files)
        if (!write_file(motions / (std::string(name) + ".m2"), motion_file_bytes(motion)))
            return false;
    return write_file(tree / "content" / "meshes" / "demo_monster.skeleton.bin",
                      skeleton_bytes(demo_monster_skeleton())) &&
           write_file(tree / "content" / "meshes" / "demo_monster.model", model_bytes(demo_monster_model())) &&
           write_file(tree / "content" / "meshes" / "demo_monster.pbi33x", physics_model_file(demo_monster_physics()));
}

// ---- the large biomass ----------------------------------------------------------------------

namespace {

// Body parts, locators and collections stay as the body skeleton has them, unlike in
// demo_monster_skeleton.
skeleton_file demo_biomass_skeleton()
{
    skeleton_file file = demo_body_skeleton();
    file.motions = demo_biomass_model_name;
    file.facefx.clear();
    file.params.push_back({"attack_dist", -20, 20, 0});
    file.params.push_back({"attack_yaw", -20, 20, 0});
    return file;
}

} // namespace

sequence_set demo_biomass_sequences()
{
    sequence_set set;
    sequence_record idle = sequence("idle", {"idle"});
    // Set on idle alone, to agree with its motion, the one built from the looped demo motion.
    idle.looped = true;
    set.sequences = {idle, sequence("attack", {"attack"}), sequence("attack_center", {"attack_center"})};
    return set;
}

bool write_demo_biomass_model(const std::filesystem::path& tree)
{
    const std::filesystem::path motions = tree / "content" / "motions" / demo_biomass_model_name;
    const std::vector<std::pair<const char*, motion_file>> files = {
        {"idle", demo_motion(true)},
        {"attack", demo_monster_tagged_motion(false, {{0.5f, demo_biomass_hit_left, 0}})},
        {"attack_center", demo_monster_tagged_motion(false, {{0.5f, demo_biomass_hit_right, 0}})},
    };
    for (const auto& [name, motion] : files)
        if (!write_file(motions / (std::string(name) + ".m2"), motion_file_bytes(motion)))
            return false;
    // Just the skeleton name changes, so the hit preset and physics models remain the body's, and
    // no physics file is written here.
    model_file model = demo_body_model();
    model.skeleton_name = std::string(demo_biomass_model_name) + ".skeleton";
    const std::string meshes = std::string(demo_biomass_model_name);
    return write_file(tree / "content" / "meshes" / (meshes + ".skeleton.bin"), skeleton_bytes(demo_biomass_skeleton())) &&
           write_file(tree / "content" / "meshes" / (meshes + ".model"), model_bytes(model));
}

} // namespace vfx
