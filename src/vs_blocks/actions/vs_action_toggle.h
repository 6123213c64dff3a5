#pragma once
// The actions room of the block library: the general actions on the
// object model's action chain (vs::action, objects/vs/vs_action.h): toggling
// objects' scheduling (this header), retuning force fields, playing sounds,
// the sound mix; and the pieces several actions share (the check block and
// motion options, vs_check_action.h; the editor's preview model,
// model_holder.h). Actions of a later family live in that family's room.
//
// vs::action_toggle ("actions/toggle"): switches the scheduled updates of
// its targets. Its activation switches each target on (and ends the
// action), its deactivation switches them off, and "toggle" queues
// on_toggle on the game's frame list, saved as "action_toggle:on_toggle".
// on_toggle counts the targets afresh and flips each one itself: a group
// holder is flipped, not its members; dead targets are skipped; nothing is
// signalled. Dying or unlinking withdraws a queued on_toggle.
//
// Pins: inputs "activate", "deactivate", "toggle"; outputs "target",
// "finish". Game thread (the thread that runs the graph).

#include "core/memory/intrusive_ptr.h"
#include "objects/vs/vs_action.h"

class uobject;

namespace vs {

class action_toggle : public action {
public:
    pin_input toggle{this, on<&action_toggle::toggle_input>{}};

    action_toggle() : action(true) {}
    action_toggle(const action_toggle& other) = default;
    ~action_toggle() override;

    void enumerate_input_pins(input_enumerator each) override;
    void on_activate() override;
    void unlink() override;

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    // The queued flip of every target.
    void on_toggle();
    // on_toggle as the game's list holds it (and a save names it).
    serializable_callback toggle_callback();

private:
    void toggle_input();
};

} // namespace vs
