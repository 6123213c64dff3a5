/*
 * Turns activation and deactivation into execute or execute_detach calls on the targets, through
 * the installed walk, and builds the callback that leads to on_end.
 */
#include "objects/vs/vs_action.h"

namespace vs {

namespace {

target_walk s_walk = nullptr;

} // namespace

void install_target_walk(target_walk walk)
{
    s_walk = walk;
}

void action::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(finish, "finish");
}

void action::walk_targets(target_handler each) const
{
    if (s_walk)
        s_walk(target, each);
}

serializable_callback action::end_callback() const
{
    // Cast to block* first, because action_end_target casts the void pointer back to exactly that
    // type.
    return serializable_callback(static_cast<block*>(const_cast<action*>(this)), serializable_callback::mark_block,
                                 &action_end_target);
}

void action_end_target(void* target)
{
    static_cast<block*>(target)->on_call_slot(call_slot::end);
}

void action::on_activate()
{
    // The base clears finish_sig first; otherwise, on a second activation, an execute that ends at
    // once would have its on_end ignored.
    base_action::on_activate();
    walk_targets(fastdelegate::MakeDelegate<&action::execute>(this));
}

void action::on_deactivate()
{
    base_action::on_deactivate();
    walk_targets(fastdelegate::MakeDelegate<&action::execute_detach>(this));
}

} // namespace vs
