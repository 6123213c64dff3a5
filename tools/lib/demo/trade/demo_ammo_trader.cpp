/*
 * Lays out a trader, its table and four goods as level entities, wires a use trigger to a trade
 * trigger in a script graph, and then takes the player through the exchange screen they open.
 * Entity ids tie the three parts together: the graph's reference blocks name the ids the entity
 * list creates, and the visit waits until the trader's id is the one offered for use. The visit
 * therefore needs a loaded level that holds both the entities and the triggers. It passes only if
 * the screen opens, enters a group, leaves it and closes.
 */
#include "demo/trade/demo_ammo_trader.h"

#include <cstdio>
#include <numbers>

#include "core/math/matrix.h"
#include "demo/devices/demo_devices.h"
#include "demo/devices/demo_medkit.h"
#include "demo/throwables/demo_grenade.h"
#include "demo/trade/demo_trade.h"
#include "game/hud/chudmanager.h"
#include "game/items/trade/trade_screens.h"
#include "game_data/weapon_data_writer.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "level/trade_trigger_writer.h"
#include "models/physics_model_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

namespace vfx {

namespace ammo_goods {

// The goods along the table's top, from its north end.
constexpr float goods_y = demo_trade_table_size[1];
constexpr float goods_x = demo_ammo_table_position[0];
// The goods lie 0.4 m apart in z, from -4.0 to -5.2, which centres the row on the table's own z of
// -4.6.
constexpr float box_position[3] = {goods_x, goods_y, -4.0f};
// The grenade's model reaches some 10 cm below its origin.
constexpr float grenade_lift = 0.11f;
constexpr float grenade_position[3] = {goods_x, goods_y + grenade_lift, -4.4f};
constexpr float medkit_position[3] = {goods_x, goods_y, -4.8f};
constexpr float filter_position[3] = {goods_x, goods_y, -5.2f};
// The trader's goods carry no take permission (bit 1 of the item flags).
constexpr u8 goods_flags = 0x44;

} // namespace ammo_goods

std::vector<entity_fields> demo_ammo_trader_entities()
{
    using namespace ammo_goods;
    entity_fields trader = gameplay_entity(demo_ammo_trader_id, "demo_ammo_trader", demo_statue_model,
                                           demo_ammo_trader_position, {.physics_flags = 0x40});
    trader.object.oflags |= oflag::fixed_sector;
    entity_fields box = ammo_entity(demo_ammo_box_id, "demo_ammo_trade_box", box_position,
                                    {.flags0 = goods_flags, .box_value = demo_pickup_box_count},
                                    demo_rifle_ammo_static_id);
    box.object.visual = "demo_weapon";
    // On the table without a body of its own, as the weapon trader's
    // goods lie: a body settling there would move under a save.
    entity_fields grenade = demo_grenade_entity(demo_ammo_grenade_id, "demo_ammo_trade_grenade", grenade_position,
                                                demo_grenade_static_id);
    // Cleared after the builder has filled the record, so that it overrides whatever flags the
    // builder set.
    grenade.entity.physics_flags = 0;
    return {trader,
            crate_prop(demo_ammo_table_id, "demo_ammo_table", demo_ammo_table_position, demo_trade_table_size),
            box,
            grenade,
            demo_medkit_entity(demo_ammo_medkit_id, "demo_ammo_trade_medkit", 0xFFFF, medkit_position, goods_flags),
            demo_filter_entity(demo_ammo_filter_id, "demo_ammo_trade_filter", 0xFFFF, filter_position, goods_flags)};
}

void add_demo_ammo_trader(script_graph& graph)
{
    // Each call adds a block of its own, so no two outputs share an echo.
    const auto echo = [&](const char* text) { return graph.add(console_action_block("actions/console echo", text)); };
    const auto entity = [&](u16 id) { return graph.add(entity_ref_block(id)); };
    trade_trigger_settings settings;
    settings.trade_type = 1;
    settings.objects_count = 4;
    settings.reserved = {0, 0, 0, 0};
    const s16 trade = graph.add(trade_trigger_block(settings));
    // The pin numbers are worked out from the object count, so this must be the count the block
    // was built with.
    const trade_trigger_pins pins{settings.objects_count};
    // In the order of the trigger's outputs, which a saved graph keeps.
    graph.link(trade, pins.object_browse(), echo("demo: exchange browse"), 0);
    graph.link(trade, pins.trade_start(), echo("demo: exchange start"), 0);
    // The place in this array is the object's index at the trigger: 0 is the box, 3 the filter.
    // Its length, the loop's bound and objects_count have to change together.
    const u16 goods[] = {demo_ammo_box_id, demo_ammo_grenade_id, demo_ammo_medkit_id, demo_ammo_filter_id};
    for (u32 i = 0; i < 4; ++i)
        graph.link(trade, pins.object(i), entity(goods[i]), 0);

    use_trigger_settings use;
    use.use_action = demo_trade_action;
    const s16 used = graph.add(use_trigger_block(use));
    // Output 0 runs the trade trigger when the use happens; output 2 refers to the trader as the
    // entity to be used.
    graph.link(used, 0, trade, 0);
    graph.link(used, 2, entity(demo_ammo_trader_id), 0);
}

// ---- the demo's visit ----------------------------------------------------------------------------

namespace ammo_exchange_steps {

constexpr int exchange_return_key = 28, exchange_escape_key = 1;
// The bound holds for each wait, not for the whole visit: three waits of 600 and four single
// frames make 1804 frames at most.
constexpr int exchange_frames = 600;

// The condition is tested before the first frame, so one that already holds costs no frame. It is
// tested once more on return, which counts a success in the last frame but means it must bear
// being called again.
template <class Done>
bool exchange_frames_until(void (*frame)(), Done done)
{
    for (int i = 0; i < exchange_frames && !done(); ++i)
        frame();
    return done();
}

// Before the trader, facing it (-x), until its use is offered.
bool face_trader(cplayer& player, void (*frame)())
{
    // The player stands 1.6 m east of the trader (-8.9 against -10.5). The up axis stays that of
    // the identity; i and k are turned together so that the axes remain a rotation. The head is
    // then turned to the same side, a little downwards.
    _matrix facing = m4f_identity;
    facing.i = {0, 0, 1, 0};
    facing.k = {-1, 0, 0, 0};
    facing.c = {demo_ammo_trader_stand_x, 0, demo_ammo_trader_position[2], 1};
    player.force_transform(facing, 0);
    player.head_angles(0.3f, -std::numbers::pi_v<float> / 2, 0);
    return exchange_frames_until(frame, [&] {
        // Nothing may be chosen in the first frames, and another object nearby may be chosen
        // instead, hence both the null test and the id.
        const uobject* chosen = player.nearest_item.get();
        return chosen && chosen->id == demo_ammo_trader_id;
    });
}

} // namespace ammo_exchange_steps

using namespace ammo_exchange_steps;

bool demo_ammo_exchange(cplayer& player, void (*frame)(), void (*press_use)(bool down))
{
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud) {
        std::printf("demo_trade: no HUD\n");
        return false;
    }
    cui_bullet_exchange& screen = hud->bullet_exchange();
    const bool faced = face_trader(player, frame);
    // The button stays down while the screen is awaited and is released whatever the outcome, so a
    // failed visit does not leave it pressed. It is pressed even if the trader was not in sight,
    // and the message below reports both results.
    press_use(true);
    const bool opened = exchange_frames_until(frame, [&] { return screen.active(); });
    press_use(false);
    frame();
    if (!faced || !opened) {
        std::printf("demo_trade: the ammunition trader %s, the exchange screen %s\n",
                    faced ? "was in sight" : "was not in sight", opened ? "opened" : "did not open");
        // The screen may have opened although the trader was never seen in sight.
        hud->bullet_exchange_hide();
        return false;
    }
    const u32 groups = screen.group_bar.slots.size();
    std::printf("demo_trade: exchange groups %u\n", groups);
    // The first group is the ammunition's: Return opens its bar, Escape
    // comes back to the groups, Escape again closes the screen.
    screen.r_on_key_press(0, exchange_return_key, 0, 0);
    // Read straight after the key and before a frame runs: the key handler itself has to switch
    // the bars.
    const bool into = screen.group_bar.child_bar == &screen.ammo_bar;
    frame();
    screen.r_on_key_press(0, exchange_escape_key, 0, 0);
    // Escape must leave one level only: the bar is gone while the screen is still active.
    const bool back = !screen.group_bar.child_bar && screen.active();
    frame();
    screen.r_on_key_press(0, exchange_escape_key, 0, 0);
    const bool closed = exchange_frames_until(frame, [&] { return !screen.active(); });
    frame();
    if (into && back && closed)
        std::printf("demo_trade: exchange: Escape in the ammunition bar went back to the groups, Escape in the "
                    "groups closed the screen\n");
    else
        std::printf("demo_trade: exchange: the ammunition bar %s, Escape %s, the screen %s\n",
                    into ? "opened" : "did not open", back ? "went back" : "did not go back",
                    closed ? "closed" : "stayed open");
    // The group count was printed above but is judged only here.
    return groups == 3 && into && back && closed;
}

} // namespace vfx
