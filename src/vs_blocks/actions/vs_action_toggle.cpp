/*
 * Maps activation, deactivation and the "toggle" input to the three scheduler modes of the
 * targets. The first two go through the base action's execute hooks, while a toggle waits on the
 * game's frame list until on_toggle runs.
 */
#include "vs_blocks/actions/vs_action_toggle.h"

#include "objects/base/uobject.h"
#include "vEdiroz/game/igame.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// The scheduler modes of uobject::vs_action_toggle.
constexpr int toggle_register = 0;
constexpr int toggle_withdraw = 1;
constexpr int toggle_flip = 2;

} // namespace

action_toggle::~action_toggle()
{
    // A callback left in the list would point at a destroyed block. The game may already be gone
    // by then.
    if (g_game)
        g_game->frame_callbacks.remove(toggle_callback());
}

void action_toggle::unlink()
{
    if (g_game)
        g_game->frame_callbacks.remove(toggle_callback());
    action::unlink();
}

serializable_callback action_toggle::toggle_callback()
{
    // Adding and removing both build the callback here, so the two always match.
    return serializable_callback::bind<&action_toggle::on_toggle>(this, serializable_callback::mark_block);
}

void action_toggle::enumerate_input_pins(input_enumerator each)
{
    action::enumerate_input_pins(each);
    each(toggle, "toggle");
}

void action_toggle::on_activate()
{
    action::on_activate();
    // Called here and not in execute, so the action ends even when no target is alive.
    on_end();
}

void action_toggle::execute(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_action_toggle(toggle_register);
}

void action_toggle::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_action_toggle(toggle_withdraw);
}

void action_toggle::toggle_input()
{
    if (g_game)
        g_game->frame_callbacks.add(toggle_callback());
}

void action_toggle::on_toggle()
{
    const int count = target_ref::get_targets_count(target, 0);
    for (int i = 0; i < count; ++i) {
        const gtl::weak_ptr<uobject> each = target_ref::get_target(target, u32(i), 0, 0);
        if (uobject* found = each.get())
            found->vs_action_toggle(toggle_flip);
    }
}

} // namespace vs
