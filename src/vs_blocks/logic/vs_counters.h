#pragma once
// Counters: a signed number that script signals raise ("+"), lower ("-"),
// return to its initial value ("reset") and test ("touch"); each kind
// fires outputs when the number meets its test.
//
//   counter             "? == 0"
//   counter_ref<true>   "? == 0", then the comparison with `reference`
//                       ("? <  ref", "? == ref", "? >  ref"), tested after
//                       every step as well as on "touch"
//   counter_ref<false>  the same, tested only on "touch"
//   counter_sel         exactly one of "? <  0", "? == 0" ... "? == q-1"
//                       (q numbered outputs, "quant" in level data) and
//                       "? >= Qnt"
//
// The current value -2147483647 means unset: the counter then stands at
// its initial value ("value"), which a new block sets to 1. A step first
// takes the initial value when unset. Steps wrap at the ends of the s32
// range, and a step that lands on -2147483647 leaves the counter unset.
// Outputs fire synchronously, in the order of the test; a block reached
// through one of them may change the counter, and the later steps of the
// same test see the change.
//
// Threads: the thread that runs the graph.

#include "core/strings/u_string.h"
#include "objects/vs/vs_block.h"
#include "vs_blocks/logic/vs_outputs_holder.h"

namespace vs {

class counter_base : public block {
public:
    static constexpr s32 unset = -2147483647;

    pin_input touch{this, on<&counter_base::touch_input>{}};
    pin_input inc{this, on<&counter_base::inc_input>{}};
    pin_input dec{this, on<&counter_base::dec_input>{}};
    pin_input reset{this, on<&counter_base::reset_input>{}};
    s32 current_value = unset;
    // The initial value.
    s32 value = 1;

    counter_base() = default;
    // A clone: the class id, both values and the outputs' links.
    counter_base(const counter_base& other) = default;

    void enumerate_input_pins(input_enumerator each) override;
    // The kind's test.
    virtual void check() = 0;
    virtual void on_check() { check(); }
    virtual void on_inc()
    {
        step(1);
        check();
    }
    virtual void on_dec()
    {
        step(-1);
        check();
    }
    virtual void on_reset() { current_value = unset; }

    s32 effective() const { return current_value == unset ? value : current_value; }

    // Level data: "value" (s32) after the editor position; the kinds add
    // theirs. Save data: "current_value", "initial_value" (s32 each).
    // Damaged data keep the block as it was, with one "!G" line.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

protected:
    // Moves the effective value by `delta` with wrapping arithmetic.
    void step(s32 delta) { current_value = s32(u32(effective()) + u32(delta)); }
    // Whether the fields just read are whole; logs when not.
    bool settings_read(u_archive& in) const;

private:
    void touch_input() { on_check(); }
    void inc_input() { on_inc(); }
    void dec_input() { on_dec(); }
    void reset_input() { on_reset(); }
};

class counter : public counter_base {
public:
    pin_output is_zero;

    void enumerate_output_pins(output_enumerator each) override { each(is_zero, "? == 0"); }
    void check() override;
};

template <bool TouchOnStep>
class counter_ref : public counter_base {
public:
    pin_output is_zero;
    s32 reference = 0;
    pin_output below;
    pin_output equal;
    pin_output above;

    void enumerate_output_pins(output_enumerator each) override;
    void check() override;
    void on_inc() override
    {
        step(1);
        if constexpr (TouchOnStep)
            check();
    }
    void on_dec() override
    {
        step(-1);
        if constexpr (TouchOnStep)
            check();
    }
    // The reference as a caption for showing the block.
    u_string<32> view_info() const;

    // After "value": "reference" (s32).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

extern template class counter_ref<true>;
extern template class counter_ref<false>;

class counter_sel : public counter_base {
public:
    // Two numbered outputs in a new block.
    static constexpr u32 starting_outputs = 2;

    outputs_holder_dynamic numbered;
    pin_output negative;
    pin_output beyond;

    counter_sel();
    counter_sel(const counter_sel& other) = default;

    void enumerate_output_pins(output_enumerator each) override;
    void check() override;

    // After "value": "quant" (u8), the number of numbered outputs.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
