#pragma once
// The monster kinds that are the monster body with a few fixed answers of
// their own: the librarian, the dark, the big mother, the lurker and the
// grizly. Each gives itself its brain in _construct when its brain's class
// exists (the dark's is the plain monster brain); until then it is made
// without one and stands (the lurker's own hooks come with its brain; its
// record is here).
//
// Threads: the thread that updates the body, as for the monster.

#include "game/monsters/monster.h"

class librarian : public monster {
public:
    // Its visual-script graphs carry the newer version tag.
    const char* vss_ver() const override { return "vss_ver_7"; }
    bool play_die_condition() const override { return true; }
};

// Thinks with the plain monster brain (game/monsters/monster_brain_unit.h).
class dark : public monster {
public:
    dark* dcast_dark() override { return this; }
    iconstructable* _construct() override;
};

class big_mother : public monster {
public:
    big_mother* dcast_big_mother() override { return this; }
};

class lurker : public monster {
public:
    // The monster's record, then the lurker's six fields (its brain and
    // task read them).
    struct static_params : monster::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        u32 lookout_timeout = 0;
        float change_lair_dist = 0;
        float change_lair_chance = 0;
        float lookback_retreat_chance = 0;
        float second_attack_chance = 0;
        float nolair_attack_chance = 0;
    };

    lurker* dcast_lurker() override { return this; }
    bool play_die_condition() const override { return true; }
};

class grizly : public monster {
public:
    // The flinch replaces the running request at once.
    void flinch_request(const str_shared& name) override { direct_request(name); }
};
