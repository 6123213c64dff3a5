/*
 * Builds two pack monsters and the static-data record of their class. Each entity starts as a
 * common gameplay entity and then receives writers that put its level data into an archive when
 * they are called, while the class record carries the bones and pack behaviour that both share.
 * The level data set here names no squad.
 */
#include "level/demo/demo_ziruvers.h"

#include "demo/demo_sight.h"
#include "level/demo/demo_monster.h"
#include "models/monster_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

monster_fields demo_ziruver_fields()
{
    monster_fields fields;
    fields.bones = {.head = "head", .capsule_hit = demo_monster_hit_bone};
    fields.group_behavior = true;
    fields.orbit_radius = 4;
    fields.crit_cooldown = demo_ziruver_crit_cooldown;
    return fields;
}

std::vector<entity_fields> demo_ziruver_entities()
{
    std::vector<entity_fields> pack;
    for (u32 i = 0; i < 2; ++i) {
        // The two stand 2 m apart around the monster's x: i = 0 gives x - 1 and i = 1 gives x + 1,
        // both at its z + 3.
        const float position[3] = {demo_monster_position[0] - 1.0f + 2.0f * float(i), 0, demo_monster_position[2] + 3};
        const entity_spawn_fields spawn = {
            .health = demo_ziruver_health, .friend_type = demo_enemy_friend_type, .physics_flags = 0x40};
        entity_fields body = gameplay_entity(demo_ziruver_ids[i], demo_ziruver_names[i], demo_monster_model_name,
                                             position, spawn, "ZIRUVER");
        npc_level_fields npc;
        npc.brain = [](u_archive& out) { write_monster_brain_level_data(out, {}); };
        // npc is captured by value because the writers leave with the pack, after this iteration's
        // npc is gone.
        body.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
        body.kind_data = [npc](u_archive& out) { write_npc_level_data(out, npc); };
        body.object.oflags |= oflag::fixed_sector;
        pack.push_back(std::move(body));
    }
    return pack;
}

void add_demo_ziruver_static_data(chunk_file& config)
{
    const u32 ziruver = class_id_of("ZIRUVER");
    config.chunk(static_data_chunk_id(ziruver, ziruver, 0),
                 monster_static_record({.caption = "ZIRUVER", .collideable = true}, {}, demo_ziruver_fields()));
}

} // namespace vfx
