#pragma once
// The player shoots the demo hall's monster "demo_dark" with the rifle
// "demo_ak74": one bullet at a time, the player's, from 4 m before the
// monster (along -z, or round it where a body to spare stands in that
// line) at its middle, through the level's bullet server, each followed
// by frames until it has hit or flown out, until the monster is dead (or `shot_limit`
// bullets were fired). Its record's first vulnerable bone and factor are
// reported with the count of hits.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <functional>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "core/types.h"

class monster;
class uobject;

namespace vfx {

struct demo_monster_fight {
    // Empty when the monster could be shot at; else what was missing.
    std::string missing;
    u32 fired = 0;
    u32 hits = 0;
    bool fell = false;
    // The monster's health once the shooting ended (what a standing one
    // kept).
    float health = 0;
    std::string vulnerable_bone;
    float vulnerability = 1;
};

// The hall's ziruvers, held while it fights, are spared (as below).
demo_monster_fight shoot_demo_monster(void (*frame)(), u32 shot_limit, int frame_limit);
// The same for the monster `name`; `after_shot` (may be empty) is told of
// the target after the frames of each bullet; the bullets leave from
// round the monster where a living body of `spared` (nulls skipped)
// stands in the line from -z.
demo_monster_fight shoot_monster(void (*frame)(), const char* name, u32 shot_limit, int frame_limit,
                                 const std::function<void(monster&)>& after_shot,
                                 const std::vector<const uobject*>& spared);
// Whether `body` stands within a metre and a half of the line from `from` to
// `to` (on the floor's plane).
bool near_line(const _vec3<float>& from, const _vec3<float>& to, const _vector& body);
// "demo_combat: the monster fell after N hits (<bone> x<factor>)" (and
// true), or a line saying what it did not.
bool print_demo_monster_fight(const demo_monster_fight& fight);

} // namespace vfx
