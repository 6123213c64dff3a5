#include "demo/trade/demo_trade.h"

#include "game_data/weapon_data_writer.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "level/trade_trigger_writer.h"
#include "models/physics_model_writer.h"

namespace vfx {

entity_fields demo_trader_entity()
{
    entity_fields trader = gameplay_entity(demo_trader_id, "demo_trader", demo_statue_model, demo_trader_position,
                                           {.physics_flags = 0x40});
    trader.object.oflags |= oflag::fixed_sector;
    return trader;
}

entity_fields demo_trade_rifle_entity()
{
    return firearm_entity(demo_trade_rifle_id, "demo_trade_rifle", "WEAPON_AK_74", demo_trade_rifle_position,
                          demo_carried_ak74_static_id, {}, 0);
}

entity_fields demo_trade_revolver_entity()
{
    return firearm_entity(demo_trade_revolver_id, "demo_trade_revolver", "WEAPON_REVOLVER",
                          demo_trade_revolver_position, 0, {}, 0);
}

void add_demo_trader(script_graph& graph)
{
    const auto echo = [&](const char* text) { return graph.add(console_action_block("actions/console echo", text)); };
    trade_trigger_settings settings;
    settings.objects_count = 2;
    settings.reserved = {0, 0};
    const s16 trade = graph.add(trade_trigger_block(settings));
    const trade_trigger_pins pins{settings.objects_count};
    // In the order of the trigger's outputs, which a saved graph keeps.
    graph.link(trade, pins.success(), echo("demo: trade success"), 0);
    graph.link(trade, pins.trade_finish(), echo("demo: trade finish"), 0);
    graph.link(trade, pins.object(0), graph.add(entity_ref_block(demo_trade_rifle_id)), 0);
    graph.link(trade, pins.object(1), graph.add(entity_ref_block(demo_trade_revolver_id)), 0);

    // "Begin", "End", "target" of the use trigger; "activate" of the trade
    // trigger.
    use_trigger_settings use;
    use.use_action = demo_trade_action;
    const s16 used = graph.add(use_trigger_block(use));
    graph.link(used, 0, trade, 0);
    graph.link(used, 0, echo("demo: trader used"), 0);
    graph.link(used, 2, graph.add(entity_ref_block(demo_trader_id)), 0);
}

} // namespace vfx
