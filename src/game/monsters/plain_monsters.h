#pragma once
// The monster kinds that are the monster body with a few fixed answers of
// their own: the librarian, the dark and the big mother. Each
// gives itself its brain in _construct when its brain's class exists (the
// dark's is the plain monster brain); until then it is made without one
// and stands. The lurker, the watchman and the grizly have their own rooms
// (lurker/lurker.h, watchman/watchman.h, grizly/grizly.h).
//
// Threads: the thread that updates the body, as for the monster.

#include "game/monsters/monster.h"

class librarian : public monster {
public:
    // Its visual-script graphs carry the newer version tag.
    const char* vss_ver() const override { return "vss_ver_7"; }
    bool play_die_condition() const override { return true; }
    // A librarian_brain_unit unless it has a brain, then the monster's.
    iconstructable* _construct() override;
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
    // A big_mother_brain_unit unless it has a brain, then the monster's.
    iconstructable* _construct() override;
};
