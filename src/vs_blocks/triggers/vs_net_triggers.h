#pragma once
// Blocks that follow the players' network life, and the sign-in, session
// and game-statistics blocks a platform service would serve.
//
//   "triggers/net/state"           trigger_net: on the host, fires the
//                                  output of each player step ("connect",
//                                  "map", "qload", "ready", "play",
//                                  "disconnect") while the network core
//                                  publishes that player's slot
//   "triggers/net/xbox_session"    trigger_xbox_session: inert
//   "triggers/net/net_signin"      trigger_net_signin: "signin" answers
//                                  "succeed" at once
//   "triggers/net/log_start_game", "triggers/net/log_win_game" ("team", u8),
//   "triggers/net/log_spawn"       statistics blocks: activating them does
//                                  nothing
//
// trigger_net stands in the network core's list of player-state triggers
// by the rule of the level-start trigger: it joins when made, and after its
// level data is read it stays only when loaded active; a clone is listed
// when its source was; it leaves when it goes. Its state does not matter
// after that: a listed trigger fires for every step, also after a graph
// deactivated it. "disconnect" fires only for the player whose object the
// "target" output names, or for any player when it names none living.
//
// Threads: the network core's serial steps, one at a time with the game
// frame.

#include "network/net_core.h"
#include "objects/vs/vs_base_action.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

class trigger_net : public trigger_abstract, public iplayer_state_trigger {
public:
    trigger_net();
    trigger_net(const trigger_net& other);
    ~trigger_net() override;

    // "connect" (the trigger's event), "map", "qload", "ready", "play",
    // "disconnect", "target".
    void enumerate_output_pins(output_enumerator each) override;

    void on_connect() override { event.signal(); }
    void on_map() override { map.signal(); }
    void on_qload() override { qload.signal(); }
    void on_ready() override { ready.signal(); }
    void on_play() override { play.signal(); }
    void on_disconnect(const gtl::weak_ptr<uobject>& player) override;

    void load_dynamic(u_archive& in, u16 version) override;

    // Enters the network core's list (no core: nothing); false, logged,
    // when the list is full.
    bool join();
    void leave();

    pin_output map;
    pin_output qload;
    pin_output ready;
    pin_output play;
    pin_output disconnect;
    target_ref target;
};

class trigger_xbox_session : public trigger_abstract {
public:
    void enumerate_input_pins(input_enumerator each) override { (void)each; }
    // "create session" (the trigger's event), "join session", "error".
    void enumerate_output_pins(output_enumerator each) override;

    pin_output join_session;
    pin_output error;
};

class trigger_net_signin : public trigger_abstract {
public:
    // Only "signin": the trigger's own pins are not offered.
    void enumerate_input_pins(input_enumerator each) override { each(signin, "signin"); }
    void enumerate_output_pins(output_enumerator each) override;

    void on_signin() { succeed.signal(); }

    pin_input signin{this, on<&trigger_net_signin::on_signin>{}};
    pin_output succeed;
    pin_output failed;
};

class trigger_net_log_start_game : public simple_action {};

class trigger_net_log_win_game : public simple_action {
public:
    // After the editor position: "team" (u8, kept as read). Damage keeps
    // the team held ("!G").
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    u8 team = 0;
};

class trigger_net_log_spawn : public simple_action {
public:
    void enumerate_output_pins(output_enumerator each) override { each(target, "target"); }

    target_ref target;
};

} // namespace vs
