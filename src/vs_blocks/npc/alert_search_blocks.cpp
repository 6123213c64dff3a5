/*
 * Switches the alert search of human brains on and off for scripts, and lets a trigger listen to
 * humans through entries that link adds and unlink removes. A target that yields no human or brain
 * is skipped.
 */
#include "vs_blocks/npc/alert_search_blocks.h"

#include "ai/brain/base_brain_unit.h"
#include "game/npc/human/human_brain_unit.h"
#include "vs_blocks/npc/npc_action_base.h"

namespace vs {

void action_alert_search::execute(const gtl::weak_ptr<uobject>& object)
{
    if (human_brain_unit* brain = human_brain_of(object))
        brain->search_enabled = 1;
    // Outside the test, so the graph goes on even when the target has no human brain.
    on_end();
}

void action_alert_search::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    if (human_brain_unit* brain = human_brain_of(object))
        brain->search_enabled = 0;
}

void trigger_alert_search::enumerate_output_pins(output_enumerator each)
{
    trigger_abstract_oe::enumerate_output_pins(each);
    each(target, "target");
}

void trigger_alert_search::link()
{
    if (is_on())
        target.handle_target(fastdelegate::MakeDelegate<&trigger_alert_search::link_one>(this), 0);
}

void trigger_alert_search::unlink()
{
    // Not tied to is_on(), because the trigger may have been switched off since link added its
    // entries.
    target.handle_target(fastdelegate::MakeDelegate<&trigger_alert_search::unlink_one>(this), 1);
}

void trigger_alert_search::link_one(const gtl::weak_ptr<uobject>& object)
{
    if (human* body = human_of(object))
        m_entries.join(*body, this);
}

void trigger_alert_search::unlink_one(const gtl::weak_ptr<uobject>& object)
{
    if (const human* body = human_of(object))
        m_entries.leave(*body);
}

} // namespace vs
