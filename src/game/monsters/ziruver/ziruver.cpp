/*
 * Ties the ziruver's body to its brain: the monster base handles construction, signals, death and
 * level data first, then the brain is created or told, or the animation parameter is set.
 */
#include "game/monsters/ziruver/ziruver.h"

#include "core/math/urandom.h"
#include "game/monsters/ziruver/ziruver_brain_unit.h"
#include "physics/world/hit_info.h"

namespace {

ziruver_brain_unit* brain_of(base_npc& body)
{
    base_brain_unit* unit = body.base_brains();
    monster_brain_unit* monster_brain = unit ? unit->is_monster_brains() : nullptr;
    return monster_brain ? monster_brain->is_ziruver_brains() : nullptr;
}

} // namespace

iconstructable* ziruver::_construct()
{
    iconstructable* made = monster::_construct();
    if (!brain_link())
        brain(std::make_unique<ziruver_brain_unit>());
    return made;
}

void ziruver::on_signal(const str_shared& signal)
{
    monster::on_signal(signal);
    if (ziruver_brain_unit* brain = brain_of(*this))
        brain->on_signal(signal);
}

bool ziruver::die(const hit_info& h)
{
    const bool died = monster::die(h);
    // The brain is told whatever the base returned, so the pack can free the role in either case.
    if (ziruver_brain_unit* brain = brain_of(*this))
        brain->on_owner_died();
    return died;
}

void ziruver::load_dynamic(u_archive& in, u16 version)
{
    monster::load_dynamic(in, version);
    const float mode = mode_of_draw(urandom::game.draw());
    static const str_shared name("mode");
    const u16 index = anim_param_index(name);
    scripted_control::params& values = graph_values();
    // The bounds test also covers a skeleton without the parameter. A draw of 6 has bit 0 clear
    // and writes 1; 7 writes 0.
    if (index < values.size())
        values[index] = uskeleton::variant_t<6>::number(mode);
}
