/*
 * Sets up the objects that player tests share and takes triggers to the state in which they hear a
 * player. SetUp makes the hero the level's player, so a trigger without a target finds him. A test
 * then calls linked(), which returns a trigger whose graph has already run, and reports events
 * through the hero. TearDown clears the level's pointer to the hero before the base fixture takes
 * the world down.
 */
#pragma once
// A world with two players (640 "hero", the level's, and 641 "other"), a
// crate (642) and a killer with a class record (643), for the blocks that
// hear the player through its lists.

#include <gtest/gtest.h>

#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "vs_blocks/triggers/world_trigger_fixture.h"

namespace player_trigger_cases {

using namespace world_triggers;
using player_kind = uobject_t<cplayer, 0, 25>;

class player_triggers : public fixture {
protected:
    void SetUp() override
    {
        fixture::SetUp();
        hero = place<player_kind>(640, "hero");
        hero->health = 1;
        other_player = place<player_kind>(641, "other");
        crate = spawn(642, "crate");
        the_level.the_player = hero.get();
        killer_params.info.class_id = class_id_of("LIBRARIAN");
        killer = spawn(643, "killer");
        killer->params = &killer_params;
    }
    void TearDown() override
    {
        the_level.the_player = nullptr;
        fixture::TearDown();
    }

    // The target is connected before the graph runs, because the trigger picks its player while
    // linking. Blocks without a target pin skip that step at compile time, and a negative number
    // leaves the pin unconnected.
    template <class T>
    T& linked(T* made, vs::core& graph, int target = -1)
    {
        T& trigger = add(graph, made);
        if constexpr (requires { trigger.target; }) {
            if (target >= 0)
                link(trigger.target, ref_to(graph, u16(target)));
        }
        run(graph);
        return trigger;
    }
    hit_info hit_by(uobject* who, ehit_type type) const
    {
        hit_info h;
        h.initiator = ref(who);
        h.type = type;
        h.power = 1;
        return h;
    }

    gtl::intrusive_ptr<player_kind> hero, other_player;
    ref_test::object_ptr crate, killer;
    uobject::static_params killer_params;
};

} // namespace player_trigger_cases
