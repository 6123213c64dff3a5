/*
 * Supplies the demo's mounted gun in two parts that meet through one static-data id: the record of
 * its kind in the configuration and the placed entity with its own level data.
 */
#include "demo/demo_kulemet.h"

#include "formats/static_data_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

kulemet_record demo_kulemet_record()
{
    kulemet_record r;
    r.cartridge.buck_shot = s32(demo_kulemet_pellets);
    r.shot.rpm = 600;
    return r;
}

kulemet_level_record demo_kulemet_level()
{
    kulemet_level_record r;
    r.locator_forward = {};
    r.bone_hpivot = r.bone_vpivot = r.locator_firepoint = {};
    r.ammo_num = 50;
    r.heat_boost = 0.25f;
    r.heat_fade = 0;
    r.yaw_max = 45;
    return r;
}

void add_demo_kulemet_static_data(chunk_file& config)
{
    // The id here must match the entity's spawn.static_id, or the gun would name another record.
    config.chunk(static_data_chunk_id(CLSID_KULEMET, CLSID_KULEMET, demo_kulemet_static_id),
                 kulemet_static_data(demo_kulemet_record(), false));
}

entity_fields demo_kulemet_entity(u16 id, const std::string& name, const float (&position)[3])
{
    entity_fields fields = gameplay_entity(id, name, "", position, {}, "KULEMET");
    fields.spawn.static_id = demo_kulemet_static_id;
    const kulemet_level_record level = demo_kulemet_level();
    // The level record is captured by value because the writer may run after this function has
    // returned.
    fields.kind_data = [level](u_archive& out) { write_kulemet_level_part(out, level); };
    return fields;
}

} // namespace vfx
