/*
 * Gives the aqua males their brains on construction and reads and writes the big kind's class
 * record. Construction runs from the derived class down to the monster, and a brain is made just
 * where the link is still empty. The typed accessors narrow the body's brain step by step and give
 * null when a step does not match.
 */
#include "game/monsters/aqua/aqua_male.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/monsters/aqua/aqua_male_brain_unit.h"

// ---- the base -------------------------------------------------------------------------------

aqua_male_base::~aqua_male_base() = default;

iconstructable* aqua_male_base::_construct()
{
    if (!brain_link())
        brain(std::make_unique<aqua_male_base_brain_unit>());
    return monster::_construct();
}

aqua_male_base_brain_unit* aqua_male_base::aqua_male_brains() const
{
    const base_brain_unit* unit = base_brains();
    const monster_brain_unit* brain = unit ? unit->is_monster_brains() : nullptr;
    return brain ? const_cast<monster_brain_unit*>(brain)->is_aqua_male_brains() : nullptr;
}

// ---- the big kind ---------------------------------------------------------------------------

void aqua_male_big::static_params::load(u_archive& in, u16 version)
{
    monster::static_params::load(in, version);
    in.do_r_str_array(0, "spec_attacks", spec_attacks, 0);
    if (in.failed()) {
        rlog("!G big aqua male record: the list \"spec_attacks\" runs past the record, read as empty");
        spec_attacks.clear();
    }
    spec_attack_interval_min = in.r_u8(0, "spec_attack_interval_min");
    spec_attack_interval_max = in.r_u8(0, "spec_attack_interval_max");
}

void aqua_male_big::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    out.do_w_str_array(0, "spec_attacks", "str_array16", spec_attacks);
    out.w_u8(0, "spec_attack_interval_min", "u8", spec_attack_interval_min);
    out.w_u8(0, "spec_attack_interval_max", "u8", spec_attack_interval_max);
}

aqua_male_big::~aqua_male_big() = default;

iconstructable* aqua_male_big::_construct()
{
    // The big brain goes in before the base's _construct runs: the base then finds the link filled
    // and does not put its plain aqua male brain there.
    if (!brain_link())
        brain(std::make_unique<aqua_male_big_brain_unit>());
    return aqua_male_base::_construct();
}

const aqua_male_big::static_params& aqua_male_big::big_params() const
{
    static const static_params defaults;
    // The downcast is unchecked, so a record attached to this body must be an
    // aqua_male_big::static_params. The shared defaults have no special attacks and a 0 to 0
    // interval.
    return params ? static_cast<const static_params&>(*params) : defaults;
}

aqua_male_big_brain_unit* aqua_male_big::big_brain() const
{
    aqua_male_base_brain_unit* brain = aqua_male_brains();
    return brain ? brain->is_aqua_male_big_brain_unit() : nullptr;
}
