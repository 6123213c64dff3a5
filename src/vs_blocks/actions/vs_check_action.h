#pragma once
// Small pieces that block families build on: the yes-or-no check blocks
// (one acting at once, one deferred like an action) and the motion options
// record embedded in the blocks that play a motion with
// an object or a move.
//
// Threads: the thread that runs the graph.

#include "core/strings/str_shared.h"
#include "objects/vs/vs_base_action.h"
#include "objects/vs/vs_block.h"

namespace vs {

// "check" asks the derived class's question; it answers by firing "out"
// (yes) or "out fail" (no). No data of its own.
class check_action : public block {
public:
    pin_input check{this, on<&check_action::check_input>{}};
    pin_output out;
    pin_output out_fail;

    void enumerate_input_pins(input_enumerator each) override { each(check, "check"); }
    void enumerate_output_pins(output_enumerator each) override
    {
        each(out, "out");
        each(out_fail, "out fail");
    }
    virtual void on_check() = 0;

private:
    void check_input() { on_check(); }
};

// A check that waits for the game's frame list as an action's activation
// does: "check" (the base action's "activate" under its checker name)
// queues it; then the derived class's question fires the output named by
// yes_caption() when true, else the one named by no_caption(). No "finish",
// no "deactivate"; a derived class lists its own outputs after these two.
class checker_base : public base_action {
public:
    pin_output yes;
    pin_output no;

    void enumerate_input_pins(input_enumerator each) override { each(activate, "check"); }
    void enumerate_output_pins(output_enumerator each) override
    {
        each(yes, yes_caption());
        each(no, no_caption());
    }
    void on_activate() override
    {
        base_action::on_activate();
        (check() ? yes : no).signal();
    }

    virtual bool check() const = 0;
    virtual const char* yes_caption() const = 0;
    virtual const char* no_caption() const = 0;
};

// The motion options of a block: its object reference and failure output
// (the owner lists them under its own names), the attach point on the
// object, six option bits and an offset for the move.
class anim_ex {
public:
    // Bits 0..5 of `flags` are stored; 6 and 7 stay the owner's.
    static constexpr u8 stored_flags = 0x3F;

    pin_output object;
    pin_output failed;
    float p2p_offset = 0.0f;
    str_shared object_attp_id;
    u8 flags = 0;

    // Where the owner calls them: "dbg_object_model" (read and dropped;
    // written empty), "object_attp_id", "flags0", "p2p_offset". Damaged
    // data keeps the record as it was, with one "!G" line naming `script`.
    void load_dynamic(u_archive& in, const char* script);
    void save_dynamic(u_archive& out) const;
};

} // namespace vs
