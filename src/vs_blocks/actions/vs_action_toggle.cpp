#include "vs_blocks/actions/vs_action_toggle.h"

#include "objects/base/uobject.h"
#include "vEdiroz/game/igame.h"

namespace vs {

namespace {

// The scheduler modes of uobject::vs_action_toggle.
constexpr int toggle_register = 0;
constexpr int toggle_withdraw = 1;
constexpr int toggle_flip = 2;

} // namespace

action_toggle::~action_toggle()
{
    if (g_game)
        g_game->frame_callbacks.remove(toggle_callback());
}

serializable_callback action_toggle::toggle_callback()
{
    return serializable_callback::bind<&action_toggle::on_toggle>(this, 0);
}

void action_toggle::enumerate_input_pins(input_enumerator each)
{
    base_action::enumerate_input_pins(each);
    each(toggle, "toggle");
}

void action_toggle::enumerate_output_pins(output_enumerator each)
{
    base_action::enumerate_output_pins(each);
    each(target, "target");
}

void action_toggle::on_activate()
{
    base_action::on_activate();
    target.handle_target(fastdelegate::MakeDelegate<&action_toggle::execute>(this), 0);
    on_end();
}

void action_toggle::on_deactivate()
{
    base_action::on_deactivate();
    target.handle_target(fastdelegate::MakeDelegate<&action_toggle::execute_detach>(this), 0);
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
    target.handle_target(fastdelegate::MakeDelegate<&action_toggle::toggle_one>(this), 0);
}

void action_toggle::toggle_one(const gtl::weak_ptr<uobject>& object)
{
    if (uobject* found = object.get())
        found->vs_action_toggle(toggle_flip);
}

} // namespace vs
