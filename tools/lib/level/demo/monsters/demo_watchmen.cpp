#include "level/demo/monsters/demo_watchmen.h"

#include "game_data/throwable_writer.h"
#include "level/demo/demo_monster.h"
#include "models/monster_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

watchman_fields demo_watchman_fields()
{
    watchman_fields fields;
    fields.default_orbit_radius = 5;
    fields.aggressive_orbit_radius = 3;
    fields.fear_orbit_radius = 14;
    fields.fear_start_time = 300;
    fields.fear_distance = 40;
    fields.fear_time = 30000;
    // The survivors roar at the group change when they take it up, which
    // may wait for a leap aside they are making.
    fields.roar_start_time = 20000;
    return fields;
}

std::vector<entity_fields> demo_watchman_entities()
{
    std::vector<entity_fields> pack;
    for (u32 i = 0; i < 3; ++i) {
        const float position[3] = {demo_watchmen_position[0], 0, demo_watchmen_position[2] - 1.5f + 1.5f * float(i)};
        const entity_spawn_fields spawn = {
            .health = demo_watchman_health, .friend_type = demo_watchmen_neutral, .physics_flags = 0x40};
        entity_fields body = gameplay_entity(demo_watchman_ids[i], demo_watchman_names[i], demo_monster_model_name,
                                             position, spawn, "WATCHMAN");
        // Facing +x: a quarter turn about the vertical axis.
        body.object.pose[0][0] = 0, body.object.pose[0][2] = -1;
        body.object.pose[2][0] = 1, body.object.pose[2][2] = 0;
        npc_level_fields npc;
        npc.brain_base.group = demo_watchmen_squad;
        npc.brain_base.in_squad = true;
        // A member that joins at the level's load keeps the memory its
        // squad made only with the memory's parameters.
        npc.brain_base.memory = true;
        npc.brain = [](u_archive& out) { write_watchman_brain_level_data(out, {}, 1); };
        body.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
        body.kind_data = [npc](u_archive& out) { write_npc_level_data(out, npc); };
        body.object.oflags |= oflag::fixed_sector;
        pack.push_back(std::move(body));
    }
    pack.push_back(demo_watchman_grenade_entity());
    return pack;
}

entity_fields demo_watchman_grenade_entity()
{
    entity_fields fields;
    fields.spawn = {.class_id = CLSID_EXPLOSION, .id = demo_watchman_grenade_id};
    fields.object.name = demo_watchman_grenade_name;
    for (int axis = 0; axis < 3; ++axis)
        fields.object.pose[3][axis] = demo_watchmen_position[axis];
    fields.object.pose[3][1] = 0.5f;
    explosive_data_record blast;
    blast.blast_radius_min = 1;
    blast.blast_radius_max = 3;
    blast.frags_num = 0;
    fields.kind_data = [blast](u_archive& out) { write_explosion_level_part(out, blast, demo_watchman_grenade_name); };
    return fields;
}

void add_demo_watchman_static_data(chunk_file& config)
{
    const u32 watchman = class_id_of("WATCHMAN");
    monster_fields monster;
    // A blast reaches the upper trunk: the hard death of the upper body.
    monster.bones = {.head = "head", .explosion_hit = "spine", .capsule_hit = demo_monster_hit_bone};
    monster.group_behavior = true;
    monster.orbit_radius = 5;
    monster.crit_cooldown = 1500;
    config.chunk(static_data_chunk_id(watchman, watchman, 0),
                 watchman_static_record({.caption = "WATCHMAN", .collideable = true}, monster, demo_watchman_fields()));
}

} // namespace vfx
