#pragma once
// vs::action_toggle ("actions/toggle"): switches the scheduler registration
// of its targets. Its activation registers each target (and ends the
// action), its deactivation withdraws them, and "toggle" flips each target
// at the game list's next processing point.
//
// A pending toggle is a plain callback: a saved game drops it.

#include "core/memory/intrusive_ptr.h"
#include "vs_blocks/actions/vs_base_action.h"
#include "vs_blocks/refs/target_ref.h"

class uobject;

namespace vs {

class action_toggle : public base_action {
public:
    pin_input toggle{this, on<&action_toggle::toggle_input>{}};
    target_ref target;

    action_toggle() { has_deactivate = true; }
    action_toggle(const action_toggle& other) = default;
    ~action_toggle() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void on_activate() override;
    void on_deactivate() override;

    virtual void execute(const gtl::weak_ptr<uobject>& object);
    virtual void execute_detach(const gtl::weak_ptr<uobject>& object);

    // The queued flip of every target.
    void on_toggle();

private:
    void toggle_input();
    void toggle_one(const gtl::weak_ptr<uobject>& object);
    serializable_callback toggle_callback();
};

} // namespace vs
