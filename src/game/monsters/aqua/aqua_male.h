#pragma once
// The aqua males, the water monster in two kinds on one base:
//
//   - aqua_male_base (here): a monster that thinks with an aqua male brain
//     (aqua_male_brain_unit.h: the medium, the tired flag and the
//     animation mode that follows both);
//   - aqua_male_big (here): a plain monster body with the class parameters
//     of its special attacks; its behaviour is its brain's (the count of
//     usual attacks before a special one, straight moves off the graph);
//   - aqua_male_small (aqua_male_small.h): the one that lives in water and
//     on land, hides, hisses, takes crits and sprints.
//
// Each body makes its own kind of brain in _construct when it has none.
//
// Threads: the thread that updates the body (the game frame's), as for the
// monster.

#include "game/monsters/monster.h"

class aqua_male_base_brain_unit;
class aqua_male_big_brain_unit;

class aqua_male_base : public monster {
public:
    ~aqua_male_base() override;
    aqua_male_base* dcast_aqua_male_base() override { return this; }
    // An aqua_male_base_brain_unit when the body has no brain yet, then
    // the monster's construction.
    iconstructable* _construct() override;
    aqua_male_base_brain_unit* aqua_male_brains() const;
};

class aqua_male_big : public aqua_male_base {
public:
    // The monster's record, then the special attacks: their action names
    // and the bounds of the number of usual attacks between two of them.
    struct static_params : monster::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        u_vector16<str_shared> spec_attacks;
        u8 spec_attack_interval_min = 0;
        u8 spec_attack_interval_max = 0;
    };

    ~aqua_male_big() override;
    aqua_male_big* dcast_aqua_male_big() override { return this; }
    iconstructable* _construct() override;
    bool use_dhp_deltas() const override { return true; }
    // The class record (the defaults for a body made without one).
    const static_params& big_params() const;
    aqua_male_big_brain_unit* big_brain() const;
};
