#pragma once
// The boosted countdown (delay_hq) with intermediate outputs and HUD-timer
// reports.
//
// Each record is an output that fires once in the life of the block, when
// its `time` into the countdown has been reached: the step that reaches it
// marks it done and queues the output's signal on the game's deferred
// callback list, so it fires at the game's next processing point, not
// inside the step. Steps end exactly when the next record is due, so a
// record fires on time whatever the step length. Records reached together
// fire in record order.
//
// With `out2timer_on` the countdown reports to a HUD timer: the time left
// at every step, the speed after every boost, and on or off through "timer
// on" and "timer off". The reports go to the linked target when it is the
// level's controlled object and alive, or, with nothing linked in a network
// game, to the entity of every network player of `team` (0: every team).
//
// The queued record signals name a record's output, which a save cannot
// name: a game saved between a record being reached and the next
// processing point keeps the record done but loses its signal.
//
// Threads: as the delay's; the record signals run on the thread that
// processes the game's callback list.

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "vEdiroz/engine/serializable_callback.h"
#include "vs_blocks/vs_delay_net.h"

class uobject;

namespace vs {

class delay_hq_ex : public delay_hq {
public:
    struct delay_out {
        pin_output out;
        // Milliseconds into the countdown.
        u32 time = 0;
        bool done = false;
        // The output's name: `time` in decimal, as a signed number.
        char name[12] = "0";

        void set_time(u32 value);
    };
    // A record count the block refuses (the vector's 16-bit limit).
    static constexpr u32 max_records = 0xFFFF;

    u_vector16<delay_out> outs;

    pin_input delta_inc{this, on<&delay_hq_ex::on_inc_delta>{}};
    pin_input delta_dec{this, on<&delay_hq_ex::on_dec_delta>{}};
    pin_input timer_on{this, on<&delay_hq_ex::on_turnon_timer>{}};
    pin_input timer_off{this, on<&delay_hq_ex::on_turnoff_timer>{}};

    // The "out2timer" setting: report to a HUD timer.
    bool out2timer_on = false;
    // Milliseconds added or taken by "delta +" and "delta -".
    u32 delta = 0;
    // The team of the network reports; 0: every team.
    u8 team = 0;

    delay_hq_ex() = default;
    delay_hq_ex(const delay_hq_ex& other) = default;
    // Withdraws the record signals still queued.
    ~delay_hq_ex() override;

    // Move the rest of the countdown by `delta` from the time left at the
    // last step; records already done stay done.
    virtual void on_inc_delta();
    virtual void on_dec_delta();
    virtual void on_turnon_timer() { out2timer(1, 0, 1, 1.0f, 0); }
    virtual void on_turnoff_timer() { out2timer(1, 0, 0, 1.0f, 0); }

    // Every start and step: the records reached are queued, then the step
    // begins and the time left is reported.
    void on_start(u32 time) override;
    // The step ends when the next record not yet done is due, at most
    // after delay_net::step_ms.
    u32 calc_interval(u32 remaining) const override;
    // The boost, then the new speed reported.
    void do_time_boost(float coefficient) override;

    // One report (see above): with `activate` the on flag `on`, else with
    // `boost` the speed `coefficient`, else the time left `time`.
    void out2timer(int activate, int boost, int on, float coefficient, u32 time);

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    // Level data: the boosted countdown's, then "old_count" (u32), a
    // "time_%d" (u32) per stored record, "count" (u32, the same number
    // again), "out2timer" (bool), "delta" (u32), "team" (u8). The records
    // are resized to each count (kept ones keep their state, new ones are
    // empty); a count beyond max_records is refused, with a "!G" line,
    // and leaves them as they were. Every stored time is read; those of
    // records that exist after the first count are taken. Save data: the boosted countdown's, then "done_%d"
    // (bool) per record. Damaged data keeps the block as it was, with one
    // "!G" line.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

    // The queued signal of a record's output.
    static serializable_callback record_signal(const delay_out& record);

private:
    void reach_records(u32 elapsed);
    void withdraw_record_signals();
    // Resizes the records to a stored count, or logs the refusal.
    void resize_records(u32 count, const char* field);
    void report_to(uobject& object, int activate, int boost, int on, float coefficient, u32 time);
};

} // namespace vs
