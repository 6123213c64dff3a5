/*
 * Gives the woman's body its brain and passes signals from the body to that brain, then to its
 * motor. woman_brain() asks the linked brain for its kind, so a brain of another kind reads as
 * null, just like a missing one.
 */
#include "game/npc/woman/woman.h"

#include <memory>

#include "ai/look/ai_look_manager.h"
#include "ai/motors/ai_motor.h"
#include "core/log/log.h"
#include "game/npc/woman/woman_brain_unit.h"

iconstructable* woman::_construct()
{
    // Has to come first: simple::_construct fills an empty brain link with a plain
    // simple_brain_unit.
    make_woman_brain();
    return simple::_construct();
}

void woman::make_woman_brain()
{
    if (woman_brain())
        return;
    if (brain_link())
        rlog("!G woman: the brain set before is not a woman's: a woman's is made in its place");
    brain(std::make_unique<woman_brain_unit>());
}

woman_brain_unit* woman::woman_brain() const
{
    ibrain_unit* unit = brain_link();
    base_brain_unit* any = unit ? unit->base_brain() : nullptr;
    return any ? any->is_woman_brains() : nullptr;
}

void woman::on_signal(const str_shared& signal)
{
    simple::on_signal(signal);
    if (woman_brain_unit* own = woman_brain())
        own->on_signal(signal);
}

// ---- the brain ----------------------------------------------------------------------

void woman_brain_unit::construct(uobject* owner, ground::holder* holder)
{
    simple_brain_unit::construct(owner, holder);
    // Added with |= so that the capabilities set by the simple brain's construct stay.
    capabilities |= ai_look_manager::look_capability | ai_look_manager::head_capability;
}

void woman_brain_unit::on_signal(const str_shared& signal)
{
    if (animation.motor)
        animation.motor->on_signal(signal);
}
