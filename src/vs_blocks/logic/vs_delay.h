#pragma once
// The script graph's timers: "start" draws a wait between `min` and `max`
// and fires "out" when it has passed; the repeating kind starts its period
// again each time it fires.
//
// A wait is one entry on the engine's timer queue calling the block's
// on_timer through the saveable target "delay:on_timer" (delay_on_timer),
// so a wait pending when the game is saved fires its remaining time after
// the game is loaded. Every accepted start adds its own entry; "stop"
// removes them all. `next_time` is the due time of the last start, 0 while
// idle; it is what "ignore while pending" tests.
//
// The draw steps the game's shared generator once, and only when `max`
// exceeds `min`; the offset is the 15-bit draw modulo the span, so a wait
// never lies more than 32,767 ms above `min`. The draw comes before the
// test whether the start is accepted, so an ignored start still steps it.
//
// A clone copies the settings, the state and the links of "out" but not
// the queue entries, and so starts idle: a copied `next_time` would make a
// clone that ignores starts while pending ignore them for ever.
//
// Threads: inputs run on the thread that signals them, on_timer on the
// thread that runs the timer queue. The queue calls it outside its lock, so
// the handlers of "out" may start or stop the delay again.

#include "core/archive/serializable_callback.h"
#include "core/types.h"
#include "objects/vs/vs_block.h"

namespace vs {

class delay : public block {
public:
    // Bits of "dflags".
    static constexpr u8 flag_ignore_while_pending = 1;
    static constexpr u8 flag_active = 2;

    u32 min = 100;
    u32 max = 0;
    // Starts are only accepted while set.
    bool active = true;
    bool ignore_while_pending = false;

    pin_input start{this, on<&delay::on_event>{}};
    pin_output out;
    pin_input activate{this, on<&delay::on_activate>{}};
    pin_input deactivate{this, on<&delay::on_deactivate>{}};
    pin_input stop{this, on<&delay::on_stop>{}};
    pin_input restart{this, on<&delay::on_restart>{}};

    // Engine time at which the last started wait ends; 0 while idle.
    u32 next_time = 0;

    delay() = default;
    // Idle, whatever the source waits for.
    delay(const delay& other);
    // Withdraws every pending wait of the block.
    ~delay() override;

    virtual void on_activate() { active = true; }
    // "start": draws the wait and starts it when a start is accepted.
    virtual void on_event();
    // Inactive and idle.
    virtual void on_deactivate();
    // One wait of `time` ms; 0 fires "out" at once, inside the caller's
    // signal. Does not test whether starts are accepted.
    virtual void on_start(u32 time);
    // Idle: every pending wait withdrawn.
    virtual void on_stop();
    // A wait has passed: idle, then "out".
    virtual void on_timer();
    void on_restart();

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    delay* dcast_delay() override { return this; }
    bool is_active() const { return active; }
    void is_active(bool value) { active = value; }
    bool e_get_active_state(bool& state) override;
    // Unlinking the graph cancels the pending waits, except while the graph
    // refreshes its entity references (that unlink is no stop).
    void unlink() override;

    // Level data: "min", "max", "dflags" (bool8) after the editor position.
    // Save data: "active" (bool), "next_time" (a time stamp, so a pending
    // wait keeps its remaining time). Damaged data keeps the block as it
    // was, with one "!G" line.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

    // The timer-queue entry of this block's waits.
    serializable_callback timer_callback();

protected:
    // The level fields of this class, read apart so that a derived class
    // takes all of its fields or none.
    struct settings {
        u32 min;
        u32 max;
        u8 dflags;
    };
    static settings read_settings(u_archive& in);
    void apply(const settings& read);
    void write_settings(u_archive& out) const;
    // "active" and the stamp of "next_time", applied only when whole.
    struct state {
        bool active;
        u32 next_time;
    };
    static state read_state(u_archive& in);
    void apply(const state& read);
    void write_state(u_archive& out) const;

    // A start is taken: active, and not pending where that is ignored.
    bool accepts_start() const { return active && (!ignore_while_pending || next_time == 0); }
    // Sets `next_time` and queues the entry due then.
    void queue_wait(u32 time);
    // Removes every queued wait of this block.
    void withdraw_waits();
    // The draw between `min` and `max`.
    u32 draw_wait() const;
};

// The repeating delay: after each "out" it starts its current period
// `_cur_time` again, until the period is 0 or the block inactive. "mul",
// "div", "inc" and "dec" change the period from the next start on; a wait
// already pending keeps its length.
class delay_ex : public delay {
public:
    // Factor of "mul", divisor of "div".
    u32 _mul_val = 1;
    // Step of "inc" and "dec" in milliseconds.
    u32 _add_val = 0;

    pin_input cont{this, on<&delay_ex::on_continue>{}};
    pin_input mul{this, on<&delay_ex::on_mul>{}};
    pin_input div{this, on<&delay_ex::on_div>{}};
    pin_input inc{this, on<&delay_ex::on_inc>{}};
    pin_input dec{this, on<&delay_ex::on_dec>{}};

    // The period; 0 ends the repetition.
    u32 _cur_time = 0;

    // A full new period instead of the pending one (nothing while the
    // period is 0).
    virtual void on_continue();
    // Wrapping multiplication.
    virtual void on_mul() { _cur_time *= _mul_val; }
    // A divisor of 0 leaves the period as it is.
    virtual void on_div();
    // Wrapping addition.
    virtual void on_inc() { _cur_time += _add_val; }
    // Down to 0 at most.
    virtual void on_dec();

    // The period becomes `time`, after a zero wait has fired (so the
    // repetition it sets off still sees the old period).
    void on_start(u32 time) override;
    void on_timer() override;
    void enumerate_input_pins(input_enumerator each) override;

    // Level data: the delay's, then "_mul_val", "_add_val" (u32). Save
    // data: the delay's, then "_cur_time" (u32).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

// The saved call target "delay:on_timer": the delay's on_timer (of its own
// class); a target that is no delay is left alone.
void delay_on_timer(void* target);

} // namespace vs
