#pragma once
// The action bases: blocks that do something when an input is signalled.
// vs::action (vs_action.h) builds on vs::base_action: it adds the
// "target" output and the walk over the objects behind it.
//
// vs::base_action does not act inside the signal: "activate" and
// "deactivate" queue the block's on_activate / on_deactivate on the game's
// deferred-callback list (g_game->frame_callbacks), so an action always
// starts at a defined point of the frame, and a pending start is saved with
// the game ("base_action:on_activate", "base_action:on_deactivate"; both
// reach the concrete class's override after a load). Each activation
// processed may fire "finish" once, when the concrete action calls on_end.
//
// vs::simple_action acts at once: its one input calls do_activate inside
// the signal; it has no output and nothing to save.
//
// Threads: the thread that runs the graph; the fields are plain.

#include "core/archive/serializable_callback.h"
#include "objects/vs/vs_block.h"

namespace vs {

class base_action : public block {
public:
    pin_input activate{this, on<&base_action::activate_input>{}};
    pin_input deactivate{this, on<&base_action::deactivate_input>{}};
    pin_output finish;
    // The block offers "deactivate"; a concrete action that can be undone
    // sets it in its constructor.
    bool has_deactivate = false;
    // "finish" has fired since the last processed activation.
    mutable bool finish_sig = false;

    base_action() = default;
    base_action(const base_action& other) = default;
    // Withdraws every callback aimed at this block from the game's list:
    // its pending activations and deactivations, and the ends and failures
    // that the objects it acts on queued for it.
    ~base_action() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    // The queued steps; the base activation clears finish_sig.
    virtual void on_activate() { finish_sig = false; }
    virtual void on_deactivate() {}
    // The action's work is over: fires "finish" unless it already fired
    // since the last activation.
    virtual void on_end() const;
    // The inputs: queue the steps. A concrete action may act at once.
    virtual void do_activate();
    virtual void do_deactivate();

    // Save data: "finish_sig" (bool); damaged data keeps it, with "!G".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

    // Takes the queued steps back before the graph lets the block go.
    void unlink() override;

    // The activation, deactivation and end slots reach the steps above.
    void on_call_slot(call_slot slot) override;

    // The callbacks this block queues, as the game's list holds them.
    serializable_callback activation_callback();
    serializable_callback deactivation_callback();

protected:
    // Withdraws the queued activation and deactivation from the game's
    // list: a block whose graph unlinks or that dies leaves none behind.
    void withdraw_queued() const;

private:
    void activate_input() { do_activate(); }
    void deactivate_input() { do_deactivate(); }
};

// The saved targets of the queued steps: the block's own activation or
// deactivation slot, so any concrete action answers with its override.
void base_action_activate_target(void* target);
void base_action_deactivate_target(void* target);

class simple_action : public block {
public:
    pin_input activate{this, on<&simple_action::activate_input>{}};

    void enumerate_input_pins(input_enumerator each) override { each(activate, "activate"); }
    // Runs inside the signal that reached "activate".
    virtual void do_activate() {}

private:
    void activate_input() { do_activate(); }
};

} // namespace vs
