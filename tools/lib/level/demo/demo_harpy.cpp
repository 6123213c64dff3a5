/*
 * Builds the level entities and the class records of two monsters that share one model. A common
 * helper makes both bodies, and the differences come in as arguments: the class name, the
 * position, the harpy's extra field and an optional squad. The class records are added to the
 * config by a separate call, under the same class names as the entities use.
 */
#include "level/demo/demo_harpy.h"

#include "ai/cover_writer.h"
#include "demo/demo_sight.h"
#include "level/demo/demo_monster.h"
#include "models/monster_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// `squad` names a squad of its own for a body whose senses feed a memory
// (a brain keeps one only in a squad); none for null.
entity_fields yard_monster(u16 id, const char* name, const char* class_name, const float (&position)[3],
                           bool harpy_data, const char* squad = nullptr)
{
    const entity_spawn_fields spawn = {
        .health = demo_harpy_health, .friend_type = demo_enemy_friend_type, .physics_flags = 0x40};
    entity_fields body = gameplay_entity(id, name, demo_monster_model_name, position, spawn, class_name);
    npc_level_fields npc;
    npc.brain = [](u_archive& out) { write_monster_brain_level_data(out, {}); };
    if (squad) {
        npc.brain_base.group = squad;
        npc.brain_base.in_squad = true;
        npc.brain_base.memory = true;
    }
    // Both writers take npc by value because they are stored in the body and can run after this
    // function has returned. The squad settings must therefore be filled in above, as a later
    // change to npc would not reach the copies.
    body.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
    body.kind_data = [npc, harpy_data](u_archive& out) {
        write_npc_level_data(out, npc);
        // The harpy's one extra field follows the common NPC data, so the female's record simply
        // ends sooner.
        if (harpy_data)
            out.w_bool(0, "always_crack_ice", "bool", false);
    };
    body.object.oflags |= oflag::fixed_sector;
    return body;
}

monster_fields yard_monster_fields()
{
    monster_fields fields;
    fields.bones = {.head = "head", .capsule_hit = demo_monster_hit_bone};
    return fields;
}

} // namespace

std::vector<entity_fields> demo_yard_monster_entities()
{
    const cover_files::level_spec perches = cover_files::yard_level();
    // Points into perches, which has to stay a named local while the position is read.
    const float* at = perches.covers[0].position;
    // The helper takes a reference to an array of exactly three floats, which a pointer cannot
    // bind to, hence the copy.
    const float perch[3] = {at[0], at[1], at[2]};
    // The harpy passes no squad and so gets no memory here; the female's own name doubles as her
    // squad's.
    return {yard_monster(demo_harpy_id, demo_harpy_name, "HARPY", perch, true),
            yard_monster(demo_ziruver_female_id, demo_ziruver_female_name, "ZIRUVER_FEMALE",
                         cover_files::yard_wall_position, false, demo_ziruver_female_name)};
}

void add_demo_yard_monster_static_data(chunk_file& config)
{
    const u32 harpy = class_id_of("HARPY"), female = class_id_of("ZIRUVER_FEMALE");
    config.chunk(static_data_chunk_id(harpy, harpy, 0),
                 harpy_static_record({.caption = "HARPY", .collideable = true}, yard_monster_fields(), {}));
    config.chunk(static_data_chunk_id(female, female, 0),
                 ziruver_female_static_record({.caption = "ZIRUVER_FEMALE", .collideable = true},
                                              yard_monster_fields(), {}));
}

} // namespace vfx
