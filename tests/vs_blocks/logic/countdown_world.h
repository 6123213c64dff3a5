#pragma once
// A world for the countdowns that report to the player: the engine clock
// moved by hand with the real timer queue and the game's callback list run
// after every millisecond, a network core whose local slot and player
// records a test sets, a level whose controlled object a test names, a
// main menu that notes what the respawn screen is told, and players that
// note what their HUD timer is told.
//
//   auto hero = spawn_player(300, "hero");
//   auto& timer = add(graph_of(nullptr), new vs::delay_hud);
//   target(timer.target, *hero);
//   timer.on_start(10000);
//   run_for(1000);                 // menu.reports: 10000, then about 9000

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "menu/menu_manager.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_server.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/refs/entity_refs.h"

namespace countdown_test {

using strings = std::vector<std::string>;

// One call of the respawn screen's set_resp_data, its first four values.
struct resp_report {
    u32 time;
    bool locked;
    bool allowed;
    bool finished;
    friend bool operator==(const resp_report&, const resp_report&) = default;
};

class respawn_menu final : public umainmenu::menu_manager {
public:
    void set_resp_data(u32 time, bool locked, bool allowed, bool finished, bool buy, u32 cost, float buy_time,
                       u8 buy_coeff, float buy_cost_coeff, bool ctf, u32 max_time) override
    {
        reports.push_back({time, locked, allowed, finished});
        menu_manager::set_resp_data(time, locked, allowed, finished, buy, cost, buy_time, buy_coeff,
                                    buy_cost_coeff, ctf, max_time);
    }
    void set_resp_allow(bool allow, const char* caller) override
    {
        allows.push_back(caller);
        menu_manager::set_resp_allow(allow, caller);
    }

    std::vector<resp_report> reports;
    strings allows;
};

// A player that notes each HUD-timer call ("time 9000", "on 1",
// "boost 2.00") and keeps the values as every player does.
class hud_player_kind : public cplayer {
public:
    bool is_alive() const override { return alive; }
    void vs_delay_time(u32 time) override
    {
        journal.push_back("time " + std::to_string(time));
        cplayer::vs_delay_time(time);
    }
    void vs_delay_time_activate(int on) override
    {
        journal.push_back("on " + std::to_string(on));
        cplayer::vs_delay_time_activate(on);
    }
    void vs_delay_time_boost(float speed) override
    {
        char text[32];
        std::snprintf(text, sizeof(text), "boost %.2f", double(speed));
        journal.push_back(text);
        cplayer::vs_delay_time_boost(speed);
    }

    bool alive = true;
    strings journal;
};
using hud_player = uobject_t<hud_player_kind, 0, 25>;
using hud_player_ptr = gtl::intrusive_ptr<hud_player>;

// The host (slot 0) unless a test moves the local slot.
class slot_network final : public net_core {
public:
    s32 local_player_index() const override { return slot; }
    s32 slot = 0;
};

class controlled_level final : public igame_level {
public:
    dialog_mode& dialog() override { return m_dialog; }

private:
    support::quiet_dialog m_dialog;
};

class countdown_world : public ref_test::world {
protected:
    void SetUp() override
    {
        world::SetUp();
        g_level = &level;
        unet = &network;
        g_game = &game;
        g_mainmenu = &menu;
        entities_server_install(true);
    }
    void TearDown() override
    {
        entities_server_install(false);
        world::TearDown();
        engine.timing().queue().clear();
        g_mainmenu = m_menu;
        g_game = nullptr;
    }

    hud_player_ptr spawn_player(u16 id, const char* name)
    {
        hud_player_ptr made(new hud_player);
        made->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    // A network player record in the next slot.
    net_player& add_network_player(uobject* entity, net_player::eteam team)
    {
        EXPECT_TRUE(network.players.push_back(net_player{}));
        net_player& record = network.players.back();
        record.object = gtl::weak_ptr<uobject>(entity);
        record.entity_id = entity ? entity->id : 0xFFFF;
        record.team(team);
        return record;
    }
    // Links the pin to a reference to the object, in the block's graph.
    void target(vs::pin_output& pin, const uobject& object)
    {
        vs::core& graph = graph_of(nullptr);
        auto& made = add(graph, new vs::entity_ref);
        made.e_set_target(object.id);
        link(pin, made);
    }

    u32 now() const { return engine.timing().engine_time(); }
    // Moves the engine time on by `ms`, one millisecond at a time, running
    // the timer queue and the game's callback list after each.
    void run_for(u32 ms)
    {
        for (u32 i = 0; i < ms; ++i) {
            clock.advance(1);
            engine.timing().queue().execute(now());
            game.frame_callbacks.process();
        }
    }

    level_test::manual_clock clock;
    controlled_level level;
    slot_network network;
    support::game_double game;
    respawn_menu menu;

private:
    umainmenu::menu_manager* m_menu = g_mainmenu;
};

// A block with one input that notes the engine time of each call.
class stamp : public vs::block {
public:
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void hit() { times.push_back(engine.timing().engine_time()); }

    vs::pin_input in{this, vs::on<&stamp::hit>{}};
    std::vector<u32> times;
};

} // namespace countdown_test
