#include "level/demo/demo_monster.h"

#include "demo/demo_sight.h"
#include "models/monster_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

monster_fields demo_monster_fields()
{
    monster_fields fields;
    // Bullets meet the body's capsule: its hits land on the head.
    fields.bones = {.head = "head", .capsule_hit = demo_monster_vulnerable_bone};
    fields.vulnerable_motions = {"attack_0"};
    fields.vulnerable_bones = {demo_monster_vulnerable_bone};
    fields.vulnerability_factor = demo_monster_vulnerability;
    fields.throw_weapon_locator = demo_monster_throw_locator;
    return fields;
}

entity_fields demo_monster_entity()
{
    // A collision form, so that bullets meet the body's bones; hostile to
    // the player, so that its memory makes the player its enemy.
    const entity_spawn_fields spawn = {
        .health = demo_monster_health, .friend_type = demo_enemy_friend_type, .physics_flags = 0x40};
    entity_fields body = gameplay_entity(demo_monster_id, demo_monster_name, demo_monster_model_name,
                                         demo_monster_position, spawn, "DARK");
    npc_level_fields npc;
    npc.brain = [](u_archive& out) { write_monster_brain_level_data(out, {}); };
    body.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
    body.kind_data = [npc](u_archive& out) { write_npc_level_data(out, npc); };
    body.object.oflags |= oflag::fixed_sector;
    return body;
}

void add_demo_monster_static_data(chunk_file& config)
{
    const u32 dark = class_id_of("DARK");
    config.chunk(static_data_chunk_id(dark, dark, 0),
                 monster_static_record({.caption = "DARK", .collideable = true}, {}, demo_monster_fields()));
}

} // namespace vfx
