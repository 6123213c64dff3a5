#pragma once
// Countdowns on the network game's server clock (net_core::server_time),
// so that every machine of a game ends them together.
//
// A countdown runs in steps of at most calc_interval engine milliseconds,
// each one queued as a delay's wait; every step takes the server time
// elapsed since the step began (times the speed) off `_delay_time`, and
// "out" fires at the first step that finds nothing left. Starts are always
// ignored while a countdown runs. `next_time` is the engine time at which
// the whole countdown would end at speed 1.
//
// The boosted countdown (delay_hq) also knows its total length and how much
// of it is used (`_t0`): "boost +" and "boost -" change its speed by
// `_add_val` hundredths, "stop" pauses it and "continue" resumes it; it is
// fresh again (a new total, speed 1) only after "deactivate". "continue"
// while a step is pending starts a second chain of steps beside the first
// (the pending entry stays), and both chains fire "out".
//
// Scaled times are turned into whole milliseconds without undefined
// conversions: a NaN product counts as no time, a product beyond 32 bits
// saturates, and a negative one (a speed below 0) ends the countdown at its
// next step; a boost books no negative time.
//
// Threads: as the delay's.

#include "vs_blocks/logic/vs_delay.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

class delay_net : public delay {
public:
    static constexpr u32 step_ms = 1000;

    // Server milliseconds left.
    u32 _delay_time = 0;
    // Server time at which the current step began.
    u32 _net_start_time = 0;

    delay_net() { ignore_while_pending = true; }

    // The longest step in engine ms for `remaining` server ms.
    virtual u32 calc_interval(u32 remaining) const
    {
        (void)remaining;
        return step_ms;
    }

    // Begins one step of a countdown of `time` (0: the end, at once).
    void on_start(u32 time) override;
    // Idle and nothing left.
    void on_stop() override;
    void on_timer() override { do_timer(1.0f, 0); }
    // A step has passed: the elapsed server time times `scale` is taken off
    // the rest; the next step begins while something is left (or always
    // with `force`), else "out".
    void do_timer(float scale, int force);

    // Level data: the delay's, with "ignore while pending" set whatever
    // "dflags" holds. Save data: the delay's, then "_delay_time" and
    // "_net_start_time" (u32, a server time kept as it is).
    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

protected:
    struct net_state {
        state base;
        u32 delay_time;
        u32 net_start_time;
    };
    static net_state read_net_state(u_archive& in);
    void apply(const net_state& read);
    void write_net_state(u_archive& out) const;
    // The delay's level fields with the forced flag.
    void apply_net(const settings& read);
    // As on_stop of this class, which derived classes replace.
    void stop_countdown();
};

class delay_hq : public delay_net {
public:
    // The entity the countdown belongs to.
    target_ref target;
    // The speed step of "boost +" and "boost -" in hundredths.
    u32 _add_val = 0;

    pin_input cont{this, on<&delay_hq::on_continue>{}};
    pin_input boost_up{this, on<&delay_hq::on_inc>{}};
    pin_input boost_down{this, on<&delay_hq::on_dec>{}};
    pin_input show_bar{this, on<&delay_hq::on_show_bar>{}};
    pin_input hide_bar{this, on<&delay_hq::on_hide_bar>{}};

    // The used part of the countdown, server ms.
    u32 _t0 = 0;
    // The countdown's length; 0: the next start begins a fresh one.
    u32 _total_time = 0;
    // `_delay_time` at the last step or stop; 0 once "out" has fired.
    u32 last_remaining = 0;
    // `_add_val` / 100, fixed when a fresh countdown starts.
    float _boost_time = 0.0f;
    // Kept with the block; no part of the timing.
    float _start_coefficient = 1.0f;
    // The speed: 1 runs at the server clock's pace.
    float _cur_coeff = 1.0f;
    // Kept with the block; no effect.
    bool _draw_bar = false;

    // Resumes a paused countdown with what is left; `active` is not
    // tested.
    virtual void on_continue();
    // Speed up or down by `_boost_time` (no lower bound), then go on from
    // the point reached at the new speed.
    virtual void on_inc();
    virtual void on_dec();
    virtual void on_show_bar() {}
    virtual void on_hide_bar() {}
    // Books the time used since the step began at the current speed and
    // begins a step with the rest ("out" at once when none is left).
    virtual void do_time_boost(float coefficient);

    // Refused while the target is a living object other than the level's
    // player.
    void on_activate() override;
    // Inactive, idle and fresh.
    void on_deactivate() override;
    void on_start(u32 time) override;
    // Pauses: the used time booked, what was left remembered.
    void on_stop() override;
    void on_timer() override;
    // Stops the countdown without booking the used time, even while the
    // graph refreshes its entity references.
    void unlink() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    // Level data: the delay_net's, then "_add_val" (u32), "_draw_bar"
    // (bool), "_start_coefficient" (fp32). Save data: the delay_net's, then
    // "_t0", "_total_time" (u32), "_boost_time", "_cur_coeff",
    // "_start_coefficient" (fp32).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

protected:
    // A fresh countdown (no total yet) takes `time` as its total, the boost
    // step of `_add_val` and speed 1; a running one keeps them.
    void begin_countdown(u32 time);

    // The level and save fields of this class with those it builds on, read
    // apart and applied only when whole.
    struct hq_settings {
        settings base;
        u32 add_val;
        bool draw_bar;
        float start_coefficient;
    };
    static hq_settings read_hq_settings(u_archive& in);
    void apply(const hq_settings& read);
    void write_hq_settings(u_archive& out) const;
    struct hq_state {
        net_state base;
        u32 t0;
        u32 total_time;
        float boost_time;
        float cur_coeff;
        float start_coefficient;
    };
    static hq_state read_hq_state(u_archive& in);
    void apply(const hq_state& read);
    void write_hq_state(u_archive& out) const;
};

// Server milliseconds now: the network core's clock, or the engine time
// without a core.
u32 delay_server_now();

} // namespace vs
