/*
 * Builds the demo rat's level entity and the config record of its class; the class name "RAT" ties
 * the two together.
 */
#include "level/demo/demo_rat.h"

#include "formats/static_data_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

entity_fields demo_rat_entity()
{
    entity_fields body = gameplay_entity(demo_rat_id, demo_rat_name, "demo_body", demo_rat_position, {}, "RAT");
    const npc_level_fields npc;
    // Both writers hold their own copy of npc, so they can run after this function returns and
    // still write the same field values.
    body.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
    body.kind_data = [npc](u_archive& out) { write_npc_level_data(out, npc); };
    body.object.oflags |= oflag::fixed_sector;
    // A network game's snapshots carry it to the joiners.
    body.object.sflags |= sflag::net_relevant;
    return body;
}

void add_demo_rat_static_data(chunk_file& config)
{
    const u32 rat = class_id_of("RAT");
    config.chunk(static_data_chunk_id(rat, rat, 0),
                 npc_static_data_record({.caption = "RAT", .collideable = true}, {}, {}, {}));
}

} // namespace vfx
