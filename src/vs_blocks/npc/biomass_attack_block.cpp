/*
 * Passes a strike order from the graph to large biomasses and keeps a list of those that took it.
 * Execution hands the block itself to the biomass as listener. The list is what withdraw() walks
 * to undo that, from unlink as well as from the destructor.
 */
#include "vs_blocks/npc/biomass_attack_block.h"

#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

biomass_large* biomass_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* item = object.get();
    return item ? item->dcast_biomass_large() : nullptr;
}

} // namespace

action_biomass_attack::~action_biomass_attack() { withdraw(); }

void action_biomass_attack::enumerate_input_pins(input_enumerator each)
{
    each(activate, "activate");
    each(default_state_in, "default_state");
}

void action_biomass_attack::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(finish, "finish");
    each(attack_target, "attack_target");
    each(attack_left, "attack_left");
    each(attack_right, "attack_right");
}

void action_biomass_attack::execute(const gtl::weak_ptr<uobject>& object)
{
    biomass_large* biomass = biomass_of(object);
    const gtl::weak_ptr<uobject> first = target_ref::get_target(attack_target, 0, 0, 0);
    if (!biomass || !first.get())
        return;
    // Only the first object is required; the second may be empty and is passed on as it is.
    const gtl::weak_ptr<uobject> second = target_ref::get_target(attack_target, 1, 0, 0);
    biomass->vs_attack(first, second, this);
    // Acceptance is read back from attack_action, so a biomass that holds another listener after
    // the call is not noted.
    if (biomass->attack_action == this && !remember(object))
        biomass->forget_listener(this);
}

// A biomass the block could not note down must not keep it: the block
// could not take itself back from it.
bool action_biomass_attack::remember(const gtl::weak_ptr<uobject>& biomass)
{
    // Compares the objects behind the pointers, so repeated orders to one biomass leave a single
    // entry.
    for (const gtl::weak_ptr<uobject>& known : m_ordered)
        if (known.get() == biomass.get())
            return true;
    return m_ordered.push_back(biomass);
}

void action_biomass_attack::default_state(const gtl::weak_ptr<uobject>& object)
{
    if (biomass_large* biomass = biomass_of(object))
        biomass->vs_default_state();
}

void action_biomass_attack::default_state_input()
{
    walk_targets(fastdelegate::MakeDelegate<&action_biomass_attack::default_state>(this));
}

void action_biomass_attack::unlink()
{
    withdraw();
    action::unlink();
}

void action_biomass_attack::withdraw()
{
    // Entries whose object is gone resolve to null and are skipped; clearing afterwards makes a
    // second withdrawal, as in unlink then destruction, do nothing.
    for (const gtl::weak_ptr<uobject>& known : m_ordered)
        if (biomass_large* biomass = biomass_of(known))
            biomass->forget_listener(this);
    m_ordered.clear();
}

} // namespace vs
