#include "game_data/dagger_demo.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "models/motion_writer.h"
#include "models/physics_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {
namespace {

constexpr const char* knife_bone = "weapon_knife_bone";
constexpr const char* throw_tag = "throwing_hit";

// Still poses of half a second; the quick throw lets the knife go halfway.
std::vector<std::pair<std::string, motion_file>> knife_hand_motions()
{
    // The root, "fire", "shell" and the knife's bone.
    constexpr u16 bones = 4;
    constexpr u32 frames = 15;
    const float end = float(frames - 1) / 30.0f;
    auto still = [&](std::vector<motion_tag> tags) {
        motion_file file = still_root_motion(weapon_skeleton_crc, bones, frames);
        file.tags = std::move(tags);
        return file;
    };
    return {{"draw", still({})},
            {"holster", still({})},
            {"idle", still({})},
            {"fast_attack", still({motion_tag{.time = end * 0.5f, .name = throw_tag, .value = 1}})}};
}

physics_model knife_physics()
{
    physics_model m;
    pm_actor body;
    body.mass = 0.2f;
    pm_shape box;
    box.half_extents = {0.02f, 0.02f, 0.12f};
    box.position = {0, 0, 0.1f};
    body.shapes.push_back(box);
    m.actors.push_back(body);
    return m;
}

bool write_model(const std::filesystem::path& tree, const std::string& name, const std::vector<std::string>& points)
{
    for (auto [path, data] : weapon_model_files(name, points, name)) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    return true;
}

} // namespace

dagger_record demo_knife_record()
{
    dagger_record r;
    r.weapon.version = 27;
    r.weapon.caption = "demo_knife";
    r.weapon.ui.id = demo_knife_ui_type;
    r.weapon.ui.description = "demo_knife_desc";
    r.weapon.ui.long_description = "demo_knife_long_desc";
    r.weapon.hud_model = demo_knife_hud_model;
    r.weapon.motions = {{"anim_idle", "idle"}, {"anim_draw", "draw"}, {"anim_holster", "holster"}};
    r.own.event_throwing_hit = throw_tag;
    r.own.max_in_slot = 3;
    r.own.melee_distance = 1.5f;
    r.weapon_knife_bone = knife_bone;
    return r;
}

void add_demo_knife_static_data(chunk_file& config)
{
    config.chunk(static_data_chunk_id(CLSID_WEAPON_DAGGER, CLSID_WEAPON_DAGGER, demo_knife_static_id),
                 dagger_static_data(demo_knife_record(), false));
}

bool write_demo_knife(const std::filesystem::path& tree)
{
    if (!write_model(tree, demo_knife_model, {}) ||
        !write_file(tree / "content" / "meshes" / (std::string(demo_knife_model) + ".pbi33x"),
                    physics_model_single(knife_physics())) ||
        !write_model(tree, demo_knife_hud_model, {knife_bone}))
        return false;
    for (const auto& [name, motion] : knife_hand_motions())
        if (!write_file(tree / "content" / "motions" / demo_knife_hud_model / (name + ".m2"), motion_file_bytes(motion)))
            return false;
    return true;
}

entity_fields demo_knife_entity(u16 id, const std::string& name, const float (&position)[3], u16 count)
{
    entity_fields fields =
        weapon_entity(id, name, demo_knife_model, position, {}, demo_knife_static_id, "WEAPON_DAGGER");
    // A body of its own while it lies free.
    fields.entity.physics_flags = 0x01;
    fields.kind_data = [weapon = fields.kind_data, count](u_archive& out) {
        weapon(out);
        out.w_u16(0, "count", "u16", count);
    };
    return fields;
}

entity_fields demo_carried_knives(u16 player_id, const float (&at)[3])
{
    entity_fields knives = demo_knife_entity(demo_carried_knives_id, "demo_knives", at, demo_carried_knife_count);
    knives.spawn.parent_id = player_id;
    return knives;
}

} // namespace vfx
