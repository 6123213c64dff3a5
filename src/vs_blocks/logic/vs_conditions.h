#pragma once
// Boolean conditions and the hub.
//
// A condition holds two or three boolean inputs that other blocks set
// ("1+", "2+", "3+") and clear ("1-", "2-", "3-", or all at once with "*-"),
// and fires "then" or "else" by its rule when it evaluates:
//
//   and_2, and_3   every input set         or_2, or_3     any input set
//   xor_2          the two inputs differ   xor_3          an odd number set
//   and_2_ext      both set; the inputs are then cleared
//
// It evaluates one timer-queue pass after "activate" (each signal queues
// its own evaluation on the engine's timer queue as the saveable callback
// "condition_2:on_activate", normally run in the next frame), or at once
// on every input change when `auto_touch` is set. Evaluations still queued
// when the graph's level data is unloaded are dropped.
//
// The hub passes every signal on "in" to everything linked to "out".
//
// Threads: the thread that runs the graph; queued evaluations run on the
// thread that runs the timer queue.

#include "core/archive/serializable_callback.h"
#include "objects/vs/vs_block.h"

namespace vs {

// What the two- and three-input conditions share.
class condition : public block {
public:
    pin_input activate{this, on<&condition::do_activate>{}};
    pin_input reset{this, on<&condition::on_reset>{}};
    pin_output then;
    pin_output otherwise;
    // Bit i: input i + 1 is set.
    u8 inputs = 0;
    bool auto_touch = false;

    explicit condition(u8 input_count) : m_input_count(input_count) {}
    // A clone: the class id, the links of "then" and "else", the inputs and
    // `auto_touch`.
    condition(const condition& other) = default;
    // Drops the block's queued evaluations: a block that goes without its
    // graph's unload must not leave them behind.
    ~condition() override;

    // "then", "else".
    void enumerate_output_pins(output_enumerator each) override;
    // Evaluates the rule and fires "then" or "else".
    virtual void on_activate() { fire(holds()); }
    virtual bool holds() const = 0;

    void do_activate();
    void on_reset();
    // Sets or clears input `index` (0 based), then evaluates when
    // `auto_touch` is set.
    void set_input(u32 index, bool value);
    bool input(u32 index) const { return (inputs >> index) & 1u; }
    u32 input_count() const { return m_input_count; }

    void unload_dynamic() override;
    // Level data: "auto_touch" (bool) after the editor position. Save data:
    // "flags0" (bool8, bit i input i + 1; other bits written 0 and
    // ignored). Damaged data keep the block as it was, with one "!G" line.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

    // The callback a queued evaluation waits as.
    serializable_callback activation_callback();

protected:
    void fire(bool result) const { result ? then.signal() : otherwise.signal(); }
    u8 input_mask() const { return u8((1u << m_input_count) - 1u); }

private:
    u8 m_input_count;
};

class condition_2 : public condition {
public:
    pin_input set_1{this, on<&condition_2::on_1>{}};
    pin_input set_2{this, on<&condition_2::on_2>{}};
    pin_input clear_1{this, on<&condition_2::on_1c>{}};
    pin_input clear_2{this, on<&condition_2::on_2c>{}};

    condition_2() : condition(2) {}
    condition_2(const condition_2& other) = default;

    void enumerate_input_pins(input_enumerator each) override;

    void on_1() { set_input(0, true); }
    void on_2() { set_input(1, true); }
    void on_1c() { set_input(0, false); }
    void on_2c() { set_input(1, false); }
};

class condition_3 : public condition {
public:
    pin_input set_1{this, on<&condition_3::on_1>{}};
    pin_input set_2{this, on<&condition_3::on_2>{}};
    pin_input set_3{this, on<&condition_3::on_3>{}};
    pin_input clear_1{this, on<&condition_3::on_1c>{}};
    pin_input clear_2{this, on<&condition_3::on_2c>{}};
    pin_input clear_3{this, on<&condition_3::on_3c>{}};

    condition_3() : condition(3) {}
    condition_3(const condition_3& other) = default;

    void enumerate_input_pins(input_enumerator each) override;

    void on_1() { set_input(0, true); }
    void on_2() { set_input(1, true); }
    void on_3() { set_input(2, true); }
    void on_1c() { set_input(0, false); }
    void on_2c() { set_input(1, false); }
    void on_3c() { set_input(2, false); }
};

class and_2 : public condition_2 {
public:
    bool holds() const override { return input(0) && input(1); }
};

class or_2 : public condition_2 {
public:
    bool holds() const override { return input(0) || input(1); }
};

class xor_2 : public condition_2 {
public:
    bool holds() const override { return input(0) != input(1); }
};

// Clears its inputs when it holds. With `auto_touch` set (as in a new
// block) the clearing evaluates at once and fires "else" before "then".
class and_2_ext : public condition_2 {
public:
    and_2_ext() { auto_touch = true; }
    bool holds() const override { return input(0) && input(1); }
    void on_activate() override;
};

class and_3 : public condition_3 {
public:
    bool holds() const override { return input(0) && input(1) && input(2); }
};

class or_3 : public condition_3 {
public:
    bool holds() const override { return input(0) || input(1) || input(2); }
};

class xor_3 : public condition_3 {
public:
    bool holds() const override { return (input(0) != input(1)) != input(2); }
};

class hub : public block {
public:
    pin_input in{this, on<&hub::on_input>{}};
    pin_output out;

    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void enumerate_output_pins(output_enumerator each) override { each(out, "out"); }
    hub* dcast_hub() override { return this; }

    void on_input() const { out.signal(); }
};

// The saved target of a queued evaluation (any condition block).
void condition_activate_target(void* target);

} // namespace vs
