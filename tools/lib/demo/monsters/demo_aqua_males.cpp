/*
 * Builds the level entities and the class records of two aqua males from shared helpers. An entity
 * here holds callbacks that write its bytes into an archive later, so they capture their values by
 * copy, and the order of the calls inside them is the order of the data.
 */
#include "demo/monsters/demo_aqua_males.h"

#include "demo/demo_sight.h"
#include "game_data/monster_writer.h"
#include "level/demo/demo_monster.h"
#include "models/monster_model_writer.h"
#include "objects/spawning/clsid.h"

namespace vfx {

namespace {

// The medium the brain's level data sets: 1 in water, 0 on the surface.
entity_fields aqua_male(u16 id, const char* name, const char* class_name, const float (&position)[3], u8 medium,
                        bool water_part)
{
    const entity_spawn_fields spawn = {
        .health = demo_aqua_male_health, .friend_type = demo_enemy_friend_type, .physics_flags = 0x40};
    entity_fields body = gameplay_entity(id, name, demo_monster_model_name, position, spawn, class_name);
    npc_level_fields npc;
    // The medium and the tired flag come after the common monster brain data in the archive.
    npc.brain = [medium](u_archive& out) {
        write_monster_brain_level_data(out, {});
        out.w_u8(0, "am_state", "u8", medium);
        out.w_bool(0, "tired_closed", "bool", false);
    };
    // Set before the two lambdas below copy npc; presets added after them would not reach the
    // written data.
    if (water_part)
        npc.presets = [](u_archive& out) {
            for (const char* key : {"water_damage_handle_preset", "climb_damage_handle_preset",
                                    "closed_damage_handle_preset", "sprint_damage_handle_preset"})
                out.w_u32(0, key, "u32", 0);
        };
    body.kind_head = [npc](u_archive& out) { write_npc_level_head(out, npc); };
    // The big male's data ends with the common part, while the small one's goes on with a head
    // link and the water level, so water_part has to fit the class the entity is given.
    body.kind_data = [npc, water_part](u_archive& out) {
        write_npc_level_data(out, npc);
        if (!water_part)
            return;
        out.w_entity_link(0, "head", "entity_link", 0xFFFF);
        out.w_fp32(0, "water_level", "fp32", demo_aqua_water_level);
    };
    body.object.oflags |= oflag::fixed_sector;
    return body;
}

// Both records take the same bones, since both entities stand on the demo monster's model.
monster_fields aqua_male_fields()
{
    monster_fields fields;
    fields.bones = {.head = "head", .capsule_hit = demo_monster_hit_bone};
    return fields;
}

} // namespace

std::vector<entity_fields> demo_aqua_male_entities()
{
    return {aqua_male(demo_aqua_male_small_id, demo_aqua_male_small_name, "AQUA_MALE_SMALL",
                      demo_aqua_male_small_position, 1, true),
            aqua_male(demo_aqua_male_big_id, demo_aqua_male_big_name, "AQUA_MALE_BIG", demo_aqua_male_big_position, 0,
                      false)};
}

void add_demo_aqua_male_static_data(chunk_file& config)
{
    const u32 small = class_id_of("AQUA_MALE_SMALL"), big = class_id_of("AQUA_MALE_BIG");
    aqua_male_small_fields small_fields;
    // Each hide the demo waits out lasts about this long, so a larger value needs a larger frame
    // limit in the hide step.
    small_fields.hide_delta_cooldown = demo_aqua_male_hide_ms;
    config.chunk(static_data_chunk_id(small, small, 0),
                 aqua_male_small_static_record({.caption = "AQUA_MALE_SMALL", .collideable = true}, aqua_male_fields(),
                                               small_fields));
    config.chunk(static_data_chunk_id(big, big, 0),
                 aqua_male_big_static_record({.caption = "AQUA_MALE_BIG", .collideable = true}, aqua_male_fields(),
                                             {}));
}

} // namespace vfx
