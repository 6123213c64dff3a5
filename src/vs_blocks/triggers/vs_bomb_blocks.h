#pragma once
// The blocks that script the network game's objective bomb (siege_bomb):
//
//   trigger_use_bomb       "triggers/use_bomb": a use trigger that joins
//                          the bomb's trigger list instead of an entity's
//                          use list and reports arming and disarming apart
//   action_arm_seige_bomb  "actions/arm_seige_bomb": arms or disarms its
//                          bombs, or has them destroyed
//
// The bomb trigger's user team is the arming team: while it is 0 the
// trigger ignores every call of the bomb. It acts for a player of the
// arming team while the bomb is disarmed and for the other team while it
// is armed. Its inputs are only "turn red", "turn green", "turn off" (it
// starts on); its outputs, in pin order: "target", "initiator",
// "can use arm", "cant use arm", "can use disarm", "cant use disarm",
// "arming", "arming stop", "armed", "disarming", "disarming stop",
// "disarmed", "destroyed". "initiator", "can use arm", "cant use arm",
// "arming" and "arming stop" are the use trigger's "Initiator", "Can Use",
// "Cant Use", "Begin" and "End", which its use interface still signals.
//
// Level data: the use trigger's without "user_team" and "in_reloading";
// after loading the trigger is usable while reloading and its team is 0.
// Save data: the use trigger's, then "user_team" (u8).
//
// The arm action: inputs "activate", "destroy"; outputs "target" (the
// bombs), "sapper" (who arms: the level's player when it names nobody),
// "finish". "destroy" acts at once, not in the next frame.
//
// A bomb keeps plain pointers: the trigger notes the bombs it joined
// (listed_in.h) and its destructor withdraws from those still alive. Game
// thread.

#include "game/throwables/siege_bomb.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_use_triggers.h"

namespace vs {

class trigger_use_bomb final : public trigger_use, public itrigger_use_bomb {
public:
    static constexpr u8 team_off = 0;
    static constexpr u8 team_red = 1;
    static constexpr u8 team_green = 2;

    pin_output can_use_disarm;
    pin_output cant_use_disarm;
    pin_output armed_out;
    pin_output disarming;
    pin_output disarming_stop;
    pin_output disarmed;
    pin_output destroyed_out;
    pin_input turn_red_in{this, on<&trigger_use_bomb::turn_red>{}};
    pin_input turn_green_in{this, on<&trigger_use_bomb::turn_green>{}};
    pin_input turn_off_in{this, on<&trigger_use_bomb::turn_off>{}};

    trigger_use_bomb() = default;
    trigger_use_bomb(const trigger_use_bomb& other) = default;
    ~trigger_use_bomb() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    // The use trigger's interface stays, on the reused outputs.
    using trigger_use::begin;
    using trigger_use::can_use;
    using trigger_use::cant_use;
    using trigger_use::end;

    // The bomb's calls: each only while the team is not 0, the trigger is
    // on and the filter passes the user.
    void begin(const object_ref& user, int armed) override;
    void end(const object_ref& user, int armed) override;
    void can_use(const object_ref& user, int armed) override;
    void cant_use(const object_ref& user, int armed) override;
    void armed(const object_ref& user, int armed) override;
    void destroyed(const object_ref& user, int flag) override;
    // With `count` not 0 only when "initiator" names an object.
    bool get_active(const object_ref& user, int armed, u32 count) override;
    bool get_reload() const override { return in_reloading != 0; }
    str_shared get_action() const override { return use_action; }
    void turn(int on, u8 team) override;

    bool filtered(const object_ref& user);
    // "turn red" and kin: this trigger alone when "initiator" names an
    // object, else the first target bomb and through it all its triggers.
    void turn(u8 team);
    void turn_red() { turn(team_red); }
    void turn_green() { turn(team_green); }
    void turn_off() { turn(team_off); }

    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

protected:
    // Nothing stored.
    void load_dynamic_ex(u_archive& in, extra_part& read) override;
    void save_dynamic_ex(u_archive& out) const override;

private:
    listed_in m_bombs;
};

class action_arm_seige_bomb final : public action {
public:
    pin_output sapper;
    pin_input destroy{this, on<&action_arm_seige_bomb::do_destroy>{}};

    action_arm_seige_bomb() = default;
    action_arm_seige_bomb(const action_arm_seige_bomb& other) = default;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    // A bomb target switches between armed and disarmed on behalf of the
    // sapper, and the action ends; anything else is left alone, unended.
    void execute(const gtl::weak_ptr<uobject>& object) override;
    // While a level runs, the first target bomb joins the game's destroy
    // list; then the action ends.
    void do_destroy();
};

} // namespace vs
