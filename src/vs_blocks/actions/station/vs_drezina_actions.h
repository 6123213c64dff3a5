#pragma once
// The blocks that drive the rail handcars (drezina, game/world/drezina.h),
// each a trolley interface of game/world/drezina_control.h:
//
//   drezina_start_drezina  "trolley/start drezina": plays its "animation"
//                          (loaded ahead when read) as each target
//                          handcar's track, at once; deactivation stops the
//                          track it started; "finish" after either.
//   drezina_add_accel      "trolley/add accel": a scripted acceleration
//                          toward "target_speed" for "duration" seconds
//                          ("speed_prop": times the speed; 0, negative or
//                          no number: until the speed is reached); "finish"
//                          when it is over; deactivation takes it back.
//   drezina_driver_mode    the driver modes "trolley/driver mode hand" and
//   (_hand, _moto)         "trolley/driver mode moto": station modes
//                          (vs_station_mode.h: their pins, fields and record
//                          first) that mount the player hanging on the
//                          handcar as its driver in steps; their driving data,
//                          "tuk_tuk_len", "tuk_tuk_my_len", and the outputs
//                          the handcar signals.
//   drezina_driver_params  "trolley/drezina params": its driving data over
//                          the driver mode's.
//   drezina_goto_target    "trolley/drezina goto target": drives each target
//                          handcar (its "drezina" output) toward the one
//                          object behind its "target" output, with the
//                          outputs "finished", "approached", "acceling",
//                          "deceling" (each once an activation: the
//                          handcar keeps them as saveable callbacks,
//                          "drezina_goto_target:do_finished" ...).
//   drezina_hand_stop      "trolley/stop drezina hand": stops a hand handcar
//                          within "tormoznoy_put"; "finish" at rest (the
//                          callback "drezina_hand_stop:on_finish").
//   drezina_check_pumping  "trolley/check pumping": the pumping power of the
//                          target ("drezina") handcar as "stop", "easy",
//                          "medi" or "hard" (below 1e-7, 0.33, 0.66 and
//                          above); a motor handcar always gives "stop".
//   drezina_debug_speed    "trolley/drezina debug": hands the first handcar
//                          of "drezina_left" and of "drezina_right" to the
//                          HUD's speed bars (which draw nothing).
//
// Level data after the action's: the fields named above, in the order
// listed in each class. Damaged data keeps the defaults with one "!G" line;
// a "speed_min" above "speed_max" is taken as "speed_max", with one "!G"
// line naming the block.
//
// The blocks a handcar keeps (start, accel, go-to, driver mode) remember
// the handcars they reached and take themselves back when unlinked or
// destroyed, so no handcar holds a block that is gone; the hand mode takes
// its queued stroke outputs off the timer queue then too. Game thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "game/world/drezina_control.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/actions/station/vs_station_mode.h"

class drezina;

namespace vs {

// The handcars a block reached (weak references), for taking it back.
class drezina_reached {
public:
    void note(const gtl::weak_ptr<uobject>& object);
    // Calls `each` on every living handcar noted, then forgets them all.
    template <class Each>
    void release(Each each);

private:
    u_vector<gtl::weak_ptr<uobject>> m_cars;
};

class drezina_start_drezina final : public action, public drezina_start {
public:
    drezina_start_drezina() : action(true) {}
    drezina_start_drezina(const drezina_start_drezina& other) : action(other), drezina_start(other) {}
    ~drezina_start_drezina() override;

    ::drezina_block* dcast_drezina_block() override { return this; }
    vs::block& script_block() override { return *this; }
    // The track starts and stops inside the signal (not deferred).
    void do_activate() override { on_activate(); }
    void do_deactivate() override { on_deactivate(); }
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    drezina_reached m_reached;
};

class drezina_add_accel final : public action, public drezina_accel {
public:
    drezina_add_accel() : action(true) {}
    drezina_add_accel(const drezina_add_accel& other) : action(other), drezina_accel(other) {}
    ~drezina_add_accel() override;

    ::drezina_block* dcast_drezina_block() override { return this; }
    vs::block& script_block() override { return *this; }
    void accel_ended() override { on_end(); }
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    drezina_reached m_reached;
};

class drezina_driver_mode : public station_mode, public drezina_driver {
public:
    pin_output ntr_brk_out, brk_ntr_out, tuk_start_out, tuk_end_out, brakes_start_out, brakes_end_out, slope_up_out,
        slope_down_out, slope_end_out, track_end_out;

    drezina_driver_mode() = default;
    drezina_driver_mode(const drezina_driver_mode& other) : station_mode(other), drezina_driver(other) {}

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    // A handcar driven under this block lets its driver go first.
    void unlink() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void drezina_signal(output out) override;

protected:
    // The kind's own output of that name; null for none.
    virtual pin_output* kind_output(output out)
    {
        (void)out;
        return nullptr;
    }

};

class drezina_driver_mode_hand final : public drezina_driver_mode {
public:
    pin_output pump_easy_out, pump_medi_out, pump_hard_out;

    drezina_driver_mode_hand() = default;
    drezina_driver_mode_hand(const drezina_driver_mode_hand& other) : drezina_driver_mode(other) {}
    // The queued stroke outputs go with the block.
    ~drezina_driver_mode_hand() override { remove_cbs(); }

    void enumerate_output_pins(output_enumerator each) override;
    void unlink() override;
    // Takes this block's three stroke outputs off the timer queue.
    void remove_cbs() const;
    kind_t kind() const override { return hand_kind; }
    serializable_callback pump_callback(output out) const override;

    // The timer-queued stroke outputs (call targets of this block class).
    void pin_pump_light_cb() { pump_easy_out.signal(); }
    void pin_pump_medium_cb() { pump_medi_out.signal(); }
    void pin_pump_hard_cb() { pump_hard_out.signal(); }

protected:
    pin_output* kind_output(output out) override;
};

class drezina_driver_mode_moto final : public drezina_driver_mode {
public:
    pin_output bwd_ntr_out, ntr_fwd_out, fwd_ntr_out, ntr_bwd_out;

    drezina_driver_mode_moto() = default;
    drezina_driver_mode_moto(const drezina_driver_mode_moto& other) : drezina_driver_mode(other) {}

    void enumerate_output_pins(output_enumerator each) override;
    kind_t kind() const override { return moto_kind; }

protected:
    pin_output* kind_output(output out) override;
};

class drezina_driver_params final : public action {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    drezina_driver_data data;
};

class drezina_goto_target final : public action, public drezina_goto {
public:
    pin_output goto_target_out, on_approached_out, on_acceling_out, on_deceling_out;

    drezina_goto_target() : action(true) {}
    drezina_goto_target(const drezina_goto_target& other) : action(other), drezina_goto(other) {}
    ~drezina_goto_target() override;

    ::drezina_block* dcast_drezina_block() override { return this; }
    vs::block& script_block() override { return *this; }
    gtl::weak_ptr<uobject> single_target() override;
    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The go-to's one-shot callbacks (call targets of this block class);
    // "finished" is the action's finish output under that name.
    void do_finished() { finish.signal(); }
    void do_approached() { on_approached_out.signal(); }
    void do_acceling() { on_acceling_out.signal(); }
    void do_deceling() { on_deceling_out.signal(); }

private:
    drezina_reached m_reached;
};

class drezina_hand_stop final : public action, public drezina_stop {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    serializable_callback finish_callback() const override;

    // The handcar came to rest (a call target of this block class).
    void on_finish() { on_end(); }
};

class drezina_check_pumping final : public action {
public:
    pin_output stop_out, easy_out, medi_out, hard_out;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

class drezina_debug_speed final : public action {
public:
    pin_output right_out;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
};

} // namespace vs
