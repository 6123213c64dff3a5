#pragma once
// The set-enemy block, "actions/set enemy" (the room's essay:
// npc_action_base.h): makes each target NPC aware of an enemy the level
// script names, as a threat from a place (with "lock": locked as its
// enemy); "finish" once for the first success, "failed" for every target
// that fails, each failure with its "!G [set enemy] failed: ..." line.
//
//   enemy   the first object of the "enemy" output while it exists, else
//           the "enemy" link's object
//   place   the "point" link's object while it exists, else the enemy
//
// Failures, tested in this order: no enemy or place ("no enemy"); no NPC
// or an NPC whose memory is incomplete, as after death ("no or dead npc");
// the place no enemy of the NPC ("entity [place] is not an enemy for
// [npc]"); the NPC's living current enemy holding it locked ("enemy is
// locked by melee attack VS"). Deactivation clears the enemy's looked-at
// mark and nothing else.
//
// Level data after "posx", "posy": "enemy", "point" (entity links),
// "threat", "lock" (bool). Writing refuses both flags at once: "lock" is
// cleared and written false, with one "!G" line per save.
// Game thread (the looked-at mark is the enemy's atomic flag word).

#include "objects/base/u_link.h"
#include "objects/vs/vs_action.h"

class base_npc;

namespace vs {

class action_set_enemy final : public action {
public:
    pin_output enemy_out;
    pin_output failed;
    u_link enemy_link{u16(0xFFFF)};
    u_link point_link{u16(0xFFFF)};
    bool threat = false;
    mutable bool lock = false;

    action_set_enemy() : action(true) {}
    action_set_enemy(const action_set_enemy& other) = default;

    // "target", "finish", "enemy", "failed".
    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& target) override;
    void execute_detach(const gtl::weak_ptr<uobject>& target) override;

    gtl::weak_ptr<uobject> enemy() const;
    gtl::weak_ptr<uobject> place() const;
    // The set-enemy sequence for one target; false (its line logged) when a
    // test fails.
    bool set_for(const gtl::weak_ptr<uobject>& target) const;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void remember(base_npc& npc, uobject& foe, const uobject& at) const;
};

} // namespace vs
