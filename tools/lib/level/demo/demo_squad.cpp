#include "level/demo/demo_squad.h"

#include "demo/demo_sight.h"

namespace vfx {

namespace {

entity_fields demo_guard(u16 id, const char* name, const float (&at)[3])
{
    entity_spawn_fields entity;
    entity.friend_type = demo_enemy_friend_type;
    npc_level_fields npc;
    npc.brain_base.group = demo_squad_name;
    npc.brain_base.in_squad = true;
    npc.brain_base.memory = true;
    return simple_npc_entity(id, name, "demo_body", at, entity, npc);
}

} // namespace

std::vector<entity_fields> demo_squad_entities()
{
    std::vector<entity_fields> guards = {demo_guard(demo_guard_a_id, demo_guard_a_name, demo_guard_a_position),
                                         demo_guard(demo_guard_b_id, demo_guard_b_name, demo_guard_b_position)};
    // The second faces its mate (-z): a half turn about the vertical axis.
    entity_fields& b = guards[1];
    b.object.pose[0][0] = -1, b.object.pose[2][2] = -1;
    return guards;
}

} // namespace vfx
