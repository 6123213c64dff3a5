/*
 * Supplies the demo grenades in three parts that must agree: static data records, the model with
 * its motions, and level entities. An entity finds its record by the static id it is given, and
 * its looks by the shared model name.
 */
#include "demo/demo_grenade.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "formats/static_data_writer.h"
#include "game_data/weapon_data_writer.h"
#include "models/motion_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {
namespace {

// Shared by the record's burn light and the written skeleton, so the bone the record names exists
// in the model.
constexpr const char* burn_bone = "fuse";

} // namespace

grenade_record demo_grenade_record(u32 static_id)
{
    grenade_record r;
    r.weapon.caption = static_id == demo_touch_grenade_static_id ? "demo_touch_grenade" : "demo_grenade";
    r.weapon.ui.id = demo_grenade_ui_type;
    r.weapon.ui.description = "demo_grenade_desc";
    r.weapon.ui.long_description = "demo_grenade_long_desc";
    r.explosive.explode_particles.clear();
    r.own.burn_particles.clear();
    r.own.burn_light_bone = burn_bone;
    r.own.explode_prob = 1;
    r.own.explode_min_dist = 0;
    // True for the touch grenade's id alone; any other id gets false.
    r.own.collision_exp = static_id == demo_touch_grenade_static_id;
    r.own.blast.frag_hit = 0;
    return r;
}

void add_demo_grenade_static_data(chunk_file& config)
{
    for (u32 id : {demo_grenade_static_id, demo_touch_grenade_static_id})
        config.chunk(static_data_chunk_id(CLSID_WEAPON_DYNAMITE, CLSID_WEAPON_DYNAMITE, id),
                     grenade_record_bytes(demo_grenade_record(id), false));
}

bool write_demo_grenade(const std::filesystem::path& tree)
{
    for (auto [path, data] : weapon_model_files(demo_grenade_model, {burn_bone}, demo_grenade_model)) {
        // The paths may hold backslashes, which POSIX would take as part of one file name instead
        // of as folders.
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    // The root and the bones "fire", "shell" and "fuse".
    constexpr u16 bones = 4;
    // The count must match the skeleton written above: another bone in that list makes this 5.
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
    // The capture copies the old writer before the assignment replaces it, so the weapon's fields
    // are written first, then these two.
    fields.kind_data = [weapon = fields.kind_data, count](u_archive& out) {
        weapon(out);
        out.w_u16(0, "count", "u16", count);
        out.w_u16(0, "box_value", "u16", 0xFFFF);
    };
    return fields;
}

} // namespace vfx
