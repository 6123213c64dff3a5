// Static-data records come from "content\config.bin" unchecked. The input is
// read as an engine kind's record, a gameplay entity's record, a hand-held
// kind's record (the item's fields, then its hud item's), the hand
// device's record (the device's part, then its view model's), the gas
// mask's (the device's, the mask's keys and stages, its view model's) and
// the hand handcar's and the large biomass's records through the managers'
// reader; then an object is made over each record and its flags are
// recomputed from it. Last it is read as
// an NPC class's record (the human's: its brain's record inline), whose
// brain record's counts and distances are held against the data.
#include <cstdint>

#include "core/fs/reader.h"
#include "game/items/device.h"
#include "game/items/gasmask.h"
#include "game/monsters/biomass/biomass_large.h"
#include "game/world/drezina_hand.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/placeholder_kind.h"
#include "fuzz_target.h"

namespace {

using engine_records = object_manager<placeholder_kind<uobject>, 1, 25>;
using entity_records = object_manager<centity, 1, 25>;
using hud_records = object_manager_hud<placeholder_item<uobject>, placeholder_hud_item, 0>;
using handcar_records = object_manager<drezina_hand, 0, 25>;
using device_records = object_manager_hud<device, device_hud_item, 0>;
using gasmask_records = object_manager_hud<gasmask, gasmask_hud_item, 0>;
using biomass_records = object_manager<biomass_large, 1, 25>;

u_archive_ptr archive_over(const uint8_t* data, size_t size)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data, s32(size))));
}

template <class Manager>
void read_and_use(Manager& records, u32 class_id, const uint8_t* data, size_t size)
{
    const create_info key{class_id, 1};
    records.load_static_data(key, archive_over(data, size));
    auto* object = static_cast<uobject*>(records.object_instance(1));
    if (!object || !object->params)
        __builtin_trap();
    object->update_flags();
    (void)object->usage_distance(nullptr);
    factory_destroy(object);
    records.clear_cache();
}

} // namespace

FUZZ_TARGET(static_data)(const uint8_t* data, size_t size)
{
    static engine_records engine_kind(CLSID_ENTITY);
    static entity_records entity_kind(CLSID_PHYSICS_OBJECT_DEPRECATED);
    static hud_records hud_kind(CLSID_WEAPON_AK_74);
    read_and_use(engine_kind, CLSID_ENTITY, data, size);
    read_and_use(entity_kind, CLSID_PHYSICS_OBJECT_DEPRECATED, data, size);
    read_and_use(hud_kind.cache(), CLSID_WEAPON_AK_74, data, size);
    static handcar_records handcar_kind(CLSID_DREZINA_HAND);
    read_and_use(handcar_kind, CLSID_DREZINA_HAND, data, size);
    static device_records device_kind(CLSID_DEVICE);
    read_and_use(device_kind.cache(), CLSID_DEVICE, data, size);
    static gasmask_records gasmask_kind(CLSID_GASMASK);
    read_and_use(gasmask_kind.cache(), CLSID_GASMASK, data, size);
    static biomass_records biomass_kind(CLSID_BIOMASS_LARGE);
    read_and_use(biomass_kind, CLSID_BIOMASS_LARGE, data, size);
    base_npc::static_params npc;
    npc.load(*archive_over(data, size), 0);
    if (npc.brain.melee_attacks.size() > ai_brain_unit_static_params::max_records ||
        npc.brain.delta_presets.size() > ai_brain_unit_static_params::max_records)
        __builtin_trap();
    return 0;
}
