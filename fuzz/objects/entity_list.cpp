// Entity lists come from level files and saves. The input is a whole list
// archive (its own options byte first): the parameters, then the array
// "entities"; every record is spawned into a fresh registry with the
// engine's classes, as a level loads it, attachments are performed, the
// registry is saved again and everything is destroyed.
//
// The class of entities carrying a sub-entity (anim_entitym) has no class
// id in the game, so no level's list could name it: the target registers it
// under a name of its own (vfx::sub_entity_class_name), and its records
// reach the sub-entity's reader through the registry as any level's do.
#include <cstdint>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "entity_fuzz.h"
#include "level/entity_list_writer.h"
#include "objects/kinds/anim_entity.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "fuzz_target.h"

namespace {

void register_sub_entity_class()
{
    static const bool registered = obj_factory().register_constructor(
        new object_manager<anim_entitym, 1, 25>(class_id_of(vfx::sub_entity_class_name)));
    (void)registered;
}

} // namespace

FUZZ_TARGET(entity_list)(const uint8_t* data, size_t size)
{
    entity_fuzz::session session;
    register_sub_entity_class();
    entities_server& registry = session.registry;
    {
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data, s32(size)));
        u_archive_ptr in = create_u_archive_stream(reader);
        u16 version = entities_core::list_version;
        if (in && entities_core::e_load_params(*in, version)) {
            u_vector<entities_core::object_ref> loaded;
            if (auto records = in->r_array(0, "entities", "rec_%04d"))
                registry.e_load_recursive(version, loaded, *records, 0);
        }
    }
    registry.e_perform_deff_actions();
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    u_archive_ptr out = create_u_archive_stream(storage, 0x10);
    if (out)
        registry.e_save(*out);
    return 0;
}
