#pragma once
// The monster kinds that are the monster body with a few fixed answers of
// their own: the librarian, the dark, the watchman, the big mother and the
// grizly. Each gives itself its brain in _construct when its brain's class
// exists (the dark's is the plain monster brain); until then it is made
// without one and stands (the watchman's own hooks come with its brain;
// its record is here). The lurker has its own room (lurker/lurker.h).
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

class watchman : public monster {
public:
    // The monster's record, then the watchman's own fields (its brain,
    // pack and tasks read them). The avoid angle is degrees on file; the
    // avoid cooldown is raised on load to at least the avoid time and the
    // avoid's melee cooldown, and saved so.
    struct static_params : monster::static_params {
        static constexpr float radians_per_degree = 3.1415927f / 180.0f;
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        float avoid_angle = 0;
        u32 avoid_cooldown = 0;
        u32 avoid_melee_cooldown = 0;
        u32 avoid_time = 0;
        float avoid_orbit_radius = 0;
        float default_orbit_radius = 0;
        float aggressive_orbit_radius = 0;
        u32 roar_start_time = 0;
        float fear_orbit_radius = 0;
        u32 fear_start_time = 0;
        float fear_distance = 0;
        u32 fear_time = 0;
        float fear_dhealth = 0;
        u32 get_reinforcements_cooldown = 0;
        u32 group_model_updated_time = 0;
        float leader_can_be_attacker = 0;
    };

    watchman* dcast_watchman() override { return this; }
    bool play_die_condition() const override { return true; }
    bool use_dhp_deltas() const override { return true; }
};

class big_mother : public monster {
public:
    big_mother* dcast_big_mother() override { return this; }
    // A big_mother_brain_unit unless it has a brain, then the monster's.
    iconstructable* _construct() override;
};

class grizly : public monster {
public:
    // The flinch replaces the running request at once.
    void flinch_request(const str_shared& name) override { direct_request(name); }
};
