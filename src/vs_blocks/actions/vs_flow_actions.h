#pragma once
// Flow and engine actions: blocks through which a level graph steers the
// engine rather than one effect.
//
//   "actions/activate-deactivate"  action_scheduler_register: each living
//       target registers itself with the entity scheduler (or withdraws)
//       as the "register" flag says; then the action ends. Save data:
//       "finish_sig", "_do_register".
//   "actions/level/viewentity"  action_viewentity: each target becomes the
//       level's view entity in turn (the last stays); nothing without a
//       level.
//   "actions/engine/disable_save"  action_disable_save: activation forbids
//       saving the game, deactivation allows it again; no targets, no
//       "finish".
//   "actions/destroy-keepsakes"  action_destroy_keepsakes: each target
//       destroys its keepsake items (the player; others do nothing).
//   "actions/engine/signal"  action_signal: raises its named signal on the
//       level's bus, to the whole level (mode 0), this graph (1) or this
//       graph and its relatives (2). Level data: "signal" stringz, "mode"
//       u8 (scripts of version 2 and below: "localus", "relatives" bools);
//       it always saves the newer form.
//   "actions/engine/net-signal"  action_netsignal: the same data; sends
//       the signal's id (the name's CRC-32, 0 for none) with the same
//       sender and scope to the network core, which raises it on every
//       machine 66 ms later (nothing on a client, nothing without a core).
//
// The destroy action ("actions/destroy") is the object model's
// vs::action_destroy (objects/vs/object_actions.h). The keepsake and
// destroy actions and the signal act inside the signal that reached
// "activate"; the others wait for the game's frame list (vs_base_action.h).
//
// Game thread (the thread that runs the graph).

#include "core/strings/str_shared.h"
#include "objects/vs/object_actions.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/triggers/vs_world_triggers.h"

namespace vs {

class action_scheduler_register : public action, public iaction_scheduler_register {
public:
    bool do_register = false;

    iaction_scheduler_register* dcast_iaction_scheduler_register() override { return this; }
    const block* action_block() const override { return this; }
    bool reg() const override { return do_register; }
    bool e_get_active_state(bool& active) override
    {
        active = do_register;
        return true;
    }

    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

class action_viewentity : public action {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

class action_disable_save : public action {
public:
    action_disable_save() : action(true) {}
    void on_activate() override;
    void on_deactivate() override;
};

class action_destroy_keepsakes : public action {
public:
    void do_activate() override { on_activate(); }
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

class action_signal : public block, public isignal {
public:
    enum : u8 { whole_level = 0, own_graph = 1, graph_and_relatives = 2 };

    pin_input activate{this, on<&action_signal::activate_input>{}};
    str_shared name;
    u8 mode = whole_level;

    void enumerate_input_pins(input_enumerator each) override { each(activate, "activate"); }
    isignal* dcast_isignal() override { return this; }
    str_shared signal_name() const override { return name; }

    // Raises the signal when a level is loaded.
    virtual void on_activate();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The sending graph and the bus's scope of the mode.
    core* sender() const { return mode == whole_level ? nullptr : parent(); }
    int scope() const { return mode == graph_and_relatives ? 1 : 0; }

private:
    void activate_input() { on_activate(); }
};

class action_netsignal : public action_signal {
public:
    // Hands the signal to the network core.
    void on_activate() override;
};

} // namespace vs
