/*
 * Supplies a placed explosion and a breakable crate as level rows with their static data, and sets
 * the explosion off in a running level. The blast's figures travel in the entity's own level part,
 * while its particles come from the class's static-data chunk. set_off_demo_blast finds the object
 * by name, triggers it and counts the hits from the explosion manager's counter; blasts_delivered
 * tells when nothing is left queued.
 */
#include "demo/throwables/demo_blast.h"

#include "formats/content_writers.h"
#include "game/throwables/explosion_manager.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "models/physics_writers.h"
#include "formats/static_data_writer.h"
#include "game_data/throwable_writer.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

explosive_data_record demo_blast_record()
{
    explosive_data_record blast;
    // The crate is 0.5 below and 1.5 along z from the blast, about 1.6 away and so inside this
    // radius; moving either changes that.
    blast.blast_radius_min = 2;
    blast.blast_radius_max = 6;
    blast.blast_hit_min = 10;
    blast.blast_hit_max = 100;
    blast.flame_time = 1000;
    blast.flame_interval = 100;
    blast.frags_num = 12;
    return blast;
}

} // namespace

entity_fields demo_blast_entity()
{
    entity_fields fields;
    fields.spawn = {.class_id = CLSID_EXPLOSION, .id = demo_blast_id};
    // set_off_demo_blast looks the object up by this name.
    fields.object.name = "demo_blast";
    for (int axis = 0; axis < 3; ++axis)
        fields.object.pose[3][axis] = demo_blast_position[axis];
    // Captures nothing and builds the record when called, so it can outlive this function.
    fields.kind_data = [](u_archive& out) { write_explosion_level_part(out, demo_blast_record(), "demo_blast"); };
    return fields;
}

entity_fields demo_blast_crate_entity()
{
    return static_prop_entity(demo_blast_crate_id, "demo_blast_crate", demo_crate_model, demo_blast_crate_position,
                              {.flags = 0x05, .breakable = true, .health = 50});
}

void add_demo_blast_static_data(chunk_file& config)
{
    const u32 breakable = class_id_of("STATICPROP_BREAKABLE");
    config.chunk(static_data_chunk_id(breakable, breakable, 0), static_data_record({.caption = "STATICPROP_BREAKABLE"}));
    config.chunk(static_data_chunk_id(CLSID_EXPLOSION, CLSID_EXPLOSION, 0), archive_bytes(0, [](u_archive& out) {
                     out.w_u16(0, "version", "u16", 26);
                     write_object_fields(out, {.caption = "demo_blast"});
                     explosive_params_record params;
                     params.explode_particles = "demo\\explosion";
                     write_explosive_params(out, params);
                 }));
}

demo_blast_result set_off_demo_blast(void (*frame)(), int frame_limit)
{
    demo_blast_result result;
    // Held weakly, so the loop below can see the object go.
    gtl::weak_ptr<uobject> blast = g_entities ? g_entities->e_find(str_shared("demo_blast")) : gtl::weak_ptr<uobject>();
    if (!blast.get()) {
        result.missing = "the explosion 'demo_blast'";
        return result;
    }
    // The counter is not reset here, so the result is a difference: 40 before and 52 after give
    // 12. Hits of another blast delivered meanwhile count too.
    const u32 before = explosion_manager::instance().hits_delivered();
    const explode_action action(g_level ? g_level->player() : nullptr);
    blast.get()->vs_explode(&action, {});
    for (int count = 0; count < frame_limit && blast.get(); ++count)
        frame();
    // The last blast's stages run a few frames after the object went.
    for (int count = 0; count < 30; ++count)
        frame();
    result.hits = explosion_manager::instance().hits_delivered() - before;
    return result;
}

bool blasts_delivered()
{
    // A blast may be in either list, and its hits may still be queued in the registry after both
    // are empty. With no registry that last test counts as done.
    return explosion_manager::instance().active().empty() && explosion_manager::instance().prepared().empty() &&
           !(g_entities && g_entities->deff_actions_pending());
}

} // namespace vfx
