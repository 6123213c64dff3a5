/*
 * Puts things into the running level from code: a light the renderer creates and that is then set
 * up in place, and an object whose fields are written to bytes and read back by the entity
 * registry as a list record.
 */
#include "demo/demo_scene.h"

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "level/entity_list_writer.h"
#include "objects/entities/entities_core.h"
#include "uRender/front/server.h"
#include "uRender/lights/light.h"
#include "uRender/lights/light_proxy.h"

namespace vfx {

gtl::intrusive_ptr<urender::light_proxy> add_demo_lamp(const float (&at)[3])
{
    gtl::intrusive_ptr<urender::light_proxy> lamp = g_render ? g_render->create_light() : nullptr;
    if (!lamp)
        return lamp;
    lamp->notify_change(true);
    urender::light_data& data = lamp->data;
    // Only the type bits are cleared first, so the other flags the new light came with stay set.
    data.flags = (data.flags & ~urender::light_flags::type_mask) | urender::light_spot_shadowed |
                 urender::light_flags::enabled;
    // A point at height 0 puts the lamp at 2.5, so its range of 5 reaches past the point.
    data.position = {at[0], at[1] + 2.5f, at[2]};
    data.direction = {0, -1, 0};
    data.axis = {1, 0, 0};
    data.cone = 1.9f;
    data.range = 5;
    data.color = {1.6f, 0.7f, 0.25f, 1};
    return lamp;
}

uobject* spawn_entity(const entity_fields& fields)
{
    const bytes record = archive_bytes(entity_list_options, [&](u_archive& out) { write_entity(out, fields); });
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(record.data(), s32(record.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    return in && g_entities ? g_entities->e_spawn(entities_core::list_version, *in, 0, 0, entities_core::no_id).get()
                            : nullptr;
}

} // namespace vfx
