/*
 * Builds one squad monster with a tunable brain, and the static-data record of its class. The
 * brain's values come from a separate function that is also the entity's default argument, so a
 * caller can place the same monster with other values. They travel inside the entity's writers and
 * reach the archive only when those are called.
 */
#include "level/demo/monsters/demo_librarian.h"

#include "level/demo/demo_monster.h"
#include "models/monster_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

librarian_brain_level_fields demo_librarian_brain()
{
    librarian_brain_level_fields brain;
    brain.angry_idle_interval_min = 1.0f;
    brain.angry_idle_interval_max = 1.5f;
    brain.look_timeout_min = 60;
    brain.look_timeout_max = 70;
    brain.not_look_agression_time = 2;
    brain.look_radius_min = 4;
    brain.look_radius_max = 14;
    brain.aggression_radius = 2;
    brain.look_eye_fov = 30;
    return brain;
}

entity_fields demo_librarian_entity(const librarian_brain_level_fields& brain)
{
    const entity_spawn_fields spawn = {
        .health = demo_monster_health, .friend_type = demo_librarian_neutral, .physics_flags = 0x40};
    entity_fields body = gameplay_entity(demo_librarian_id, demo_librarian_name, demo_monster_model_name,
                                         demo_librarian_position, spawn, "LIBRARIAN");
    // Facing -z: half a turn about the vertical axis.
    body.object.pose[0][0] = -1, body.object.pose[2][2] = -1;
    npc_level_fields npc;
    npc.brain_base.group = demo_librarian_squad;
    npc.brain_base.in_squad = true;
    npc.brain_base.memory = true;
    // The brain is captured by value: the parameter is a reference, and with the default argument
    // it refers to a temporary that ends with the call, while this writer lives on in the entity.
    // The monster's gait values go out first and the librarian's own after them, an order the
    // reader of the level data depends on.
    npc.brain = [brain](u_archive& out) {
        write_monster_brain_level_data(out, {});
        write_librarian_brain_level_data(out, brain);
    };
    body.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
    body.kind_data = [npc](u_archive& out) { write_npc_level_data(out, npc); };
    body.object.oflags |= oflag::fixed_sector;
    return body;
}

void add_demo_librarian_static_data(chunk_file& config)
{
    const u32 librarian = class_id_of("LIBRARIAN");
    monster_fields monster;
    monster.bones = {.head = "head", .capsule_hit = demo_monster_hit_bone};
    config.chunk(static_data_chunk_id(librarian, librarian, 0),
                 monster_static_record({.caption = "LIBRARIAN", .collideable = true}, {}, monster));
}

} // namespace vfx
