#include "level/demo/demo_hurt_zone.h"

#include "level/level_writer.h"
#include "level/world_action_writer.h"

namespace vfx {

entity_fields demo_hurt_zone_entity()
{
    restrictor_fields fields;
    restrictor_shape box{.type = 1};
    box.half_size[0] = box.half_size[2] = demo_hurt_zone_half;
    // Up past the player's middle, which the zone's test places.
    box.half_size[1] = demo_hurt_zone_height;
    fields.shapes = {box};
    return zone_entity(demo_hurt_zone_id, "demo_hurt_zone", demo_hurt_zone_position, fields, demo_hurt_zone_type);
}

void add_demo_hurt_zone(script_graph& graph)
{
    constexpr s16 activate = 0, entered = 0, target = 0, finish = 1;
    constexpr u16 no_initiator = 0xFFFF;
    constexpr u8 any_friend = 6, any_team = 0;
    // A player-only trigger: the player-and-NPC kind spends its one
    // reaction on the first NPC body to cross the zone, and the player
    // walking in after it was never hurt.
    const s16 zone = graph.add(any_player_special_block(true, 1, demo_hurt_zone_type, any_friend, any_team));
    const s16 hurt = graph.add(hit_action_block(no_initiator, demo_hurt_amount, ""));
    graph.link(zone, entered, hurt, activate);
    graph.link(hurt, target, graph.add(entity_ref_block(demo_player_id, true)), activate);
    graph.link(hurt, finish, graph.add(console_action_block("actions/console echo", demo_hurt_line)), activate);
}

} // namespace vfx
