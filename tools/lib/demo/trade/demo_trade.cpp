/*
 * Fills in the entity records and script-graph blocks of two traders, one that offers goods and
 * echoes what happens, and one that makes a complete sale. The entity functions and the graph
 * functions meet through the shared id constants: a graph names an object by an entity block
 * holding its id, so the level needs both halves. In each graph a use trigger on the trader
 * activates a trade trigger, whose outputs either name objects or fire further blocks. The stall's
 * graph carries on from there through deal, purge and take, in that order.
 */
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
    // Or-ed in, so the flags that gameplay_entity has already set stay.
    trader.object.oflags |= oflag::fixed_sector;
    return trader;
}

std::vector<entity_fields> demo_trade_entities()
{
    // Both are in the order x, height, z, like demo_trade_table_size. The stand is 5 cm high and
    // its position starts at the table's height of 0.75, so it rests on the top, while the storage
    // crate starts at the floor.
    constexpr float storage_size[3] = {0.5f, 0.5f, 0.5f}, stand_size[3] = {0.3f, 0.05f, 0.15f};
    entity_fields box = ammo_entity(demo_trade_box_id, "demo_trade_box", demo_trade_box_position,
                                    {.flags0 = 0x40, .box_value = demo_pickup_box_count}, demo_rifle_ammo_static_id);
    // Set after ammo_entity has filled the record, so this visual is the one that stays.
    box.object.visual = "demo_weapon";
    return {crate_prop(demo_trade_table_id, "demo_trade_table", demo_trade_table_position, demo_trade_table_size),
            firearm_entity(demo_trade_rifle_id, "demo_trade_rifle", "WEAPON_AK_74", demo_trade_rifle_position,
                           demo_carried_ak74_static_id, {}, 0),
            firearm_entity(demo_trade_revolver_id, "demo_trade_revolver", "WEAPON_REVOLVER",
                           demo_trade_revolver_position, 0, {}, 0),
            box,
            crate_prop(demo_trade_storage_id, "demo_trade_storage", demo_trade_storage_position, storage_size),
            crate_prop(demo_trade_stand_id, "demo_trade_stand", demo_trade_stand_position, stand_size)};
}

void add_demo_trader(script_graph& graph)
{
    // Each call adds a new block and returns its index for link, so no two outputs here share an
    // echo block.
    const auto echo = [&](const char* text) { return graph.add(console_action_block("actions/console echo", text)); };
    trade_trigger_settings settings;
    // The count shapes the block and, through trade_trigger_pins, the numbering of its outputs. A
    // fourth offer needs a count of 4, a fourth entry in reserved and a link from pins.object(3).
    settings.objects_count = 3;
    settings.reserved = {0, 0, 0};
    const s16 trade = graph.add(trade_trigger_block(settings));
    const trade_trigger_pins pins{settings.objects_count};
    const auto entity = [&](u16 id) { return graph.add(entity_ref_block(id)); };
    // In the order of the trigger's outputs, which a saved graph keeps.
    graph.link(trade, pins.success(), echo("demo: trade success"), 0);
    // A link to an entity block hands the trigger an object; it is not a signal that fires
    // something.
    graph.link(trade, pins.target(), entity(demo_trade_storage_id), 0);
    graph.link(trade, pins.customize_point(), entity(demo_trade_stand_id), 0);
    graph.link(trade, pins.object_browse(), echo("demo: trade slot browse"), 0);
    graph.link(trade, pins.context_browse(), echo("demo: trade menu browse"), 0);
    graph.link(trade, pins.trade_start(), echo("demo: trade start"), 0);
    graph.link(trade, pins.trade_finish(), echo("demo: trade finish"), 0);
    // Offers count from 0, and demo_trade_deal relies on this order: it buys the offer selected at
    // first as the rifle, then presses Right once to reach the revolver at index 1.
    graph.link(trade, pins.object(0), entity(demo_trade_rifle_id), 0);
    graph.link(trade, pins.object(1), entity(demo_trade_revolver_id), 0);
    graph.link(trade, pins.object(2), entity(demo_trade_box_id), 0);

    // "Begin", "End", "target" of the use trigger; "activate" of the trade
    // trigger.
    use_trigger_settings use;
    use.use_action = demo_trade_action;
    const s16 used = graph.add(use_trigger_block(use));
    // Output 0 has two links, so one use both opens the trade and echoes; output 2 names the
    // entity that has to be used.
    graph.link(used, 0, trade, 0);
    graph.link(used, 0, echo("demo: trader used"), 0);
    graph.link(used, 2, entity(demo_trader_id), 0);
}

// ---- the deal stall ------------------------------------------------------------------------------

std::vector<entity_fields> demo_stall_entities()
{
    entity_fields trader = gameplay_entity(demo_stall_trader_id, "demo_stall_trader", demo_statue_model,
                                           demo_stall_trader_position, {.physics_flags = 0x40});
    trader.object.oflags |= oflag::fixed_sector;
    return {trader,
            crate_prop(demo_stall_table_id, "demo_stall_table", demo_stall_table_position, demo_trade_table_size),
            firearm_entity(demo_deal_rifle_id, "demo_deal_rifle", "WEAPON_AK_74", demo_deal_rifle_position,
                           demo_carried_ak74_static_id, {}, 0)};
}

void add_demo_stall(script_graph& graph)
{
    const auto echo = [&](const char* text) { return graph.add(console_action_block("actions/console echo", text)); };
    const auto entity = [&](u16 id) { return graph.add(entity_ref_block(id)); };
    trade_trigger_settings settings;
    settings.objects_count = 1;
    settings.reserved = {0};
    const s16 trade = graph.add(trade_trigger_block(settings));
    const trade_trigger_pins pins{settings.objects_count};
    // The cost is the price before the trade-in: with an old weapon worth 300 the player pays 500
    // - 300 = 200.
    const s16 deal = graph.add(trade_deal_block(demo_deal_cost, "demo_deal_rifle"));
    const s16 purge = graph.add(
        trade_purge_slot_block({.slot = demo_deal_slot, .counter = 1, .attach_entity = true, .version = graph.version}));
    // The rifle is the trader's (no take permission): the take relaxes the
    // rifle's own conditions (bit 2) beside the reparent flag.
    const s16 take = graph.add(trade_take_item_block(0x6));
    // The trigger's outputs in their order: the chosen rifle commits the
    // deal.
    graph.link(trade, pins.object_activate(0), deal, trade_deal_pins::commit);
    // The rifle's id is linked three times, as the trigger's offer, the deal's reference and the
    // take's target. All three have to name the same entity, or the player would pay for one thing
    // and receive another.
    graph.link(trade, pins.object(0), entity(demo_deal_rifle_id), 0);
    graph.link(deal, trade_deal_pins::reference, entity(demo_deal_rifle_id), 0);
    graph.link(deal, trade_deal_pins::nomoney, echo("demo: deal nomoney"), 0);
    // The purge comes before the take so that slot 2 is free when the rifle arrives; fired
    // straight from success, the take would meet the old weapon still in its slot.
    graph.link(deal, trade_deal_pins::success, purge, 0);
    graph.link(deal, trade_deal_pins::toomany, echo("demo: deal toomany"), 0);
    graph.link(purge, trade_purge_slot_pins::destination, entity(demo_stall_table_id), 0);
    graph.link(purge, trade_purge_slot_pins::finished, take, 0);
    graph.link(take, trade_take_item_pins::target, entity(demo_deal_rifle_id), 0);
    graph.link(take, trade_take_item_pins::finish, echo("demo: bought"), 0);
    graph.link(take, trade_take_item_pins::toomany, echo("demo: deal toomany"), 0);

    use_trigger_settings use;
    use.use_action = demo_trade_action;
    const s16 used = graph.add(use_trigger_block(use));
    graph.link(used, 0, trade, 0);
    graph.link(used, 2, entity(demo_stall_trader_id), 0);
}

} // namespace vfx
