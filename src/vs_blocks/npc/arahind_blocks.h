#pragma once
// The arahind's blocks (the room's essay: npc_action_base.h).
//
// The arahind-state block, "actions/monster/arahind_state": makes each target arahind weak ("state" 1)
// or lays it down for "state_timer" ms ("state" 2; the time divided as
// its fake light speeds it up), and fires "finished" for each arahind it
// changed; one already weak (lying) is left as it is and finishes
// nothing, and another "state" does nothing. Targets without an arahind's
// brain are skipped without a word.
//
// Level data after "posx", "posy": "state" (u8, 0), "state_timer" (u32
// ms, 3000); damaged data keep the defaults with one "!G" line.
//
// The arahind-state trigger, "triggers/arahind state": while linked it
// stands in each target arahind's listener list and fires "Light Begin",
// "Light Finish", "Weak Begin", "Weak Finish", "Lay Begin", "Lay Finish"
// and "Poison" as the arahind tells it ("Event" is never fired); its
// inputs light each target with a script's fake light ("fake light on":
// the states' times divided by "_fake_light_multiplier", none at 0.001
// or less; "fake light off"), allow or forbid its light crits ("crits
// on", "crits off") and ask each to report its state to this trigger
// ("check": lit, weak, lying). None of this looks at the trigger's state.
// "Light Begin" and "Light Finish" alternate ("_light_started"): without
// "_force_light" only a script's fake light (flag 0) begins the light
// and any report ends it; with it any report begins it and only a fake
// light's end ends it. "Light Finish" is queued on the game's frame
// callbacks ("trigger_arahind_state:do_light_end"), withdrawn when the
// trigger goes.
//
// Level data after "active": "_fake_light_multiplier" (fp32, 0),
// "_force_light" (bool, false); damaged data keep the defaults with one
// "!G" line. Save data after the trigger base's: "_light_started" (bool).
//
// Game thread (the thread that runs the graph); the arahind's brain runs
// with its body's update, not beside it, and tells the trigger from there.

#include "core/memory/intrusive_ptr.h"
#include "game/monsters/arahind/arahind.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

class action_arahind_state final : public action {
public:
    static constexpr u8 make_weak = 1, make_lie = 2;

    u8 state = 0;
    u32 state_timer = 3000;

    action_arahind_state() = default;
    action_arahind_state(const action_arahind_state& other) = default;

    // "arahind", "finished".
    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& target) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_arahind_state final : public trigger_base, public arahind_listener {
public:
    pin_input fake_light_on_in{this, on<&trigger_arahind_state::on_fake_light_on>{}};
    pin_input fake_light_off_in{this, on<&trigger_arahind_state::on_fake_light_off>{}};
    pin_input crits_on_in{this, on<&trigger_arahind_state::on_crits_on>{}};
    pin_input crits_off_in{this, on<&trigger_arahind_state::on_crits_off>{}};
    pin_input check_in{this, on<&trigger_arahind_state::on_check>{}};
    pin_output light_begin, light_finish, weak_begin, weak_finish, lay_begin, lay_finish, poison;
    float fake_light_multiplier = 0;
    bool force_light = false;
    bool light_started = false;

    trigger_arahind_state() = default;
    // A clone stands in no list.
    trigger_arahind_state(const trigger_arahind_state& other);
    ~trigger_arahind_state() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void do_link(const gtl::weak_ptr<uobject>& object) override;
    void do_unlink(const gtl::weak_ptr<uobject>& object) override;

    void weak_beg() override { weak_begin.signal(); }
    void weak_end() override { weak_finish.signal(); }
    void light_beg(int fake) override;
    void light_end(int fake) override;
    void lay_beg() override { lay_begin.signal(); }
    void lay_end() override { lay_finish.signal(); }
    void poison_hit() override { poison.signal(); }
    // The queued half of light_end.
    void do_light_end() { light_finish.signal(); }

    void on_fake_light_on();
    void on_fake_light_off();
    void on_crits_on();
    void on_crits_off();
    void on_check();
    // The fake light's coefficient: 1 / the multiplier, 1 at 0.001 or less.
    float fake_light_coef() const;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

private:
    serializable_callback light_end_callback();
    void fake_light_on_one(const gtl::weak_ptr<uobject>& object);
    void fake_light_off_one(const gtl::weak_ptr<uobject>& object);
    void crits_on_one(const gtl::weak_ptr<uobject>& object);
    void crits_off_one(const gtl::weak_ptr<uobject>& object);
    void check_one(const gtl::weak_ptr<uobject>& object);

    listed_in m_listed;
};

} // namespace vs
