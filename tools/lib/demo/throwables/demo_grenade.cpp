#include "demo/throwables/demo_grenade.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "graphics/material_writers.h"
#include "models/motion_writer.h"
#include "models/physics_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {
namespace {

constexpr const char* burn_bone = "fuse";
// The hands' locators: the grenade, the lighter's and the fuse's flames
// and the remote charge's detonator.
const std::vector<std::string> hand_points = {"bone_grenade", "lighter", "burn", "detonator"};

// The hands' motions: still poses of half a second whose tags light and
// throw at their middle.
std::vector<std::pair<std::string, motion_file>> hand_motions()
{
    const u16 bones = u16(1 + 2 + hand_points.size());
    constexpr u32 frames = 15;
    const float end = float(frames - 1) / 30.0f;
    auto still = [&](std::vector<motion_tag> tags) {
        motion_file file = still_root_motion(weapon_skeleton_crc, bones, frames);
        file.tags = std::move(tags);
        return file;
    };
    auto at = [end](float share, const char* name) { return motion_tag{.time = end * share, .name = name, .value = 1}; };
    return {{"draw", still({})},
            {"holster", still({})},
            {"idle", still({})},
            {"prepare", still({at(0.2f, "lighter_start"), at(0.5f, "fire"), at(0.8f, "lighter_end")})},
            {"attack_idle", still({})},
            {"attack_0", still({at(0.5f, "throw")})},
            {"attack_1", still({at(0.5f, "throw")})},
            {"fast_attack", still({at(0.5f, "throw")})},
            {"blank_throw", still({at(0.5f, "blank_throw")})},
            {"control_panel", still({})}};
}

// One small dynamic box round the model's skin box, so that a grenade let
// go of has a body to fly, land and be carried kinematically with.
physics_model grenade_physics()
{
    physics_model m;
    pm_actor body;
    body.mass = 0.4f;
    pm_shape box;
    box.half_extents = {0.1f, 0.1f, 0.1f};
    box.position = {0, 0, 0.3f};
    body.shapes.push_back(box);
    m.actors.push_back(body);
    return m;
}

} // namespace

grenade_record demo_grenade_record(u32 static_id)
{
    grenade_record r;
    r.weapon.caption = static_id == demo_touch_grenade_static_id ? "demo_touch_grenade" : "demo_grenade";
    r.weapon.item.slot = demo_grenade_slot;
    r.weapon.ui.id = demo_grenade_ui_type;
    r.weapon.ui.description = "demo_grenade_desc";
    r.weapon.ui.long_description = "demo_grenade_long_desc";
    r.explosive.explode_particles = "demo\\explosion";
    r.own.burn_particles.clear();
    r.own.burn_light_bone = burn_bone;
    r.own.explode_prob = 1;
    r.own.explode_min_dist = 0;
    r.own.collision_exp = static_id == demo_touch_grenade_static_id;
    r.own.blast.frag_hit = 0;
    // Wide and mild: a grenade the demo player throws reaches what stands
    // round where it lands, the player too, without killing it.
    r.own.blast.blast_radius_max = 15;
    r.own.blast.blast_hit_max = 20;
    r.weapon.hud_model = demo_grenade_hud_model;
    r.weapon.motions = {{"anim_idle", "idle"}, {"anim_draw", "draw"}, {"anim_holster", "holster"}};
    r.own.event_lighter_start = "lighter_start";
    r.own.event_lighter_end = "lighter_end";
    r.own.event_fire = "fire";
    r.own.event_throw = "throw";
    return r;
}

grenade_record demo_charge_record(u8 kind)
{
    grenade_record r = demo_grenade_record(demo_grenade_static_id);
    r.charge.kind = kind;
    r.weapon.caption = kind == charge_remote ? "demo_c4" : "demo_sticky";
    r.weapon.item.slot = kind == charge_remote ? demo_c4_slot : demo_sticky_slot;
    r.weapon.item.keepsakes_count = kind == charge_remote ? 1 : 0;
    r.missile.can_attach = true;
    // The sticky charge sticks where the surface lets thrown objects in:
    // the demo arrows' collection lets them in everywhere (the remote
    // charge sticks to every surface by itself).
    if (kind == charge_sticky)
        r.missile.material = demo_arrow_bullet_collection;
    r.own.explode_prob = 0;
    return r;
}

void add_demo_grenade_static_data(chunk_file& config)
{
    for (u32 id : {demo_grenade_static_id, demo_touch_grenade_static_id})
        config.chunk(static_data_chunk_id(CLSID_WEAPON_DYNAMITE, CLSID_WEAPON_DYNAMITE, id),
                     grenade_static_data(demo_grenade_record(id), false));
    config.chunk(static_data_chunk_id(CLSID_WEAPON_STICKY_DYNAMITE, CLSID_WEAPON_STICKY_DYNAMITE,
                                      demo_charge_static_id),
                 grenade_static_data(demo_charge_record(charge_sticky), false));
    config.chunk(static_data_chunk_id(CLSID_WEAPON_C4_DYNAMITE, CLSID_WEAPON_C4_DYNAMITE, demo_charge_static_id),
                 grenade_static_data(demo_charge_record(charge_remote), false));
}

bool write_demo_grenade(const std::filesystem::path& tree)
{
    // The scripted flight plays "motion_5m" on the "default" part, which
    // takes the root, "fire", "shell" and the fuse's bone.
    const std::vector<skeleton_partition> parts = {{"default", {255, 255, 255, 255}}};
    for (auto [path, data] : weapon_model_files(demo_grenade_model, {burn_bone}, demo_grenade_model, parts)) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    if (!write_file(tree / "content" / "meshes" / (std::string(demo_grenade_model) + ".pbi33x"),
                    physics_model_single(grenade_physics())))
        return false;
    for (auto [path, data] : weapon_model_files(demo_grenade_hud_model, hand_points, demo_grenade_hud_model)) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    for (const auto& [name, motion] : hand_motions())
        if (!write_file(tree / "content" / "motions" / demo_grenade_hud_model / (name + ".m2"),
                        motion_file_bytes(motion)))
            return false;
    // The root and the bones "fire", "shell" and "fuse".
    constexpr u16 bones = 4;
    const motion_file still = still_root_motion(weapon_skeleton_crc, bones, demo_grenade_motion_frames);
    for (const char* name : {"motion_5m", "motion_5m_up"})
        if (!write_file(tree / "content" / "motions" / demo_grenade_model / (std::string(name) + ".m2"),
                        motion_file_bytes(still)))
            return false;
    return true;
}

entity_fields demo_grenade_entity(u16 id, const std::string& name, const float (&position)[3], u32 static_id,
                                  u16 count)
{
    entity_fields fields = weapon_entity(id, name, demo_grenade_model, position, {}, static_id, "WEAPON_DYNAMITE");
    // A body of its own while it lies free.
    fields.entity.physics_flags = 0x01;
    fields.kind_data = [weapon = fields.kind_data, count](u_archive& out) {
        weapon(out);
        out.w_u16(0, "count", "u16", count);
        out.w_u16(0, "box_value", "u16", 0xFFFF);
    };
    return fields;
}

entity_fields demo_charge_entity(u16 id, const std::string& name, const float (&position)[3], u8 kind, u16 count)
{
    entity_fields fields = demo_grenade_entity(id, name, position, demo_charge_static_id, count);
    fields.spawn.class_id = kind == charge_remote ? CLSID_WEAPON_C4_DYNAMITE : CLSID_WEAPON_STICKY_DYNAMITE;
    return fields;
}

std::vector<entity_fields> demo_carried_throwables(u16 player_id, const float (&at)[3])
{
    std::vector<entity_fields> carried = {
        demo_grenade_entity(demo_carried_grenade_ids[0], "demo_grenade_0", at, demo_grenade_static_id),
        demo_grenade_entity(demo_carried_grenade_ids[1], "demo_grenade_1", at, demo_grenade_static_id),
        demo_charge_entity(demo_carried_c4_ids[0], "demo_c4_0", at, charge_remote),
        demo_charge_entity(demo_carried_c4_ids[1], "demo_c4_1", at, charge_remote),
    };
    // Carried, each has no body; its physics model is read with the level
    // all the same, so that a throw finds it ready.
    for (entity_fields& item : carried)
        item.spawn.parent_id = player_id;
    return carried;
}

} // namespace vfx
