#pragma once
// The demo player uses what lies ahead: placed at demo_pickup_from with its
// view lowered towards the two firearms there, it is given frames until the
// pickup names its nearest item (the one straight ahead, not the one 40
// degrees off); a short press of the use key ("use", bound to E) sends the
// weapon's use with its rounds (mode 2); turned to the other firearm, the
// key held past the weapon's replace interval sends the replace (mode 3),
// which takes it into the player's inventory and hands. The uses are
// counted by the network core's "* net: use" lines as it applies them.
//
// Tools code: the game thread of a running engine whose level has loaded;
// the player must be the level's controlled entity (its inventory exists
// only then).

#include <string>

class cplayer;

namespace vfx {

struct demo_pickup_report {
    // The nearest item after the first look, and after turning.
    std::string first_nearest, second_nearest;
    // The uses applied, by mode.
    int begin_end_uses = 0, replace_uses = 0;
    // The firearm the player carries at the end, its slot and whether it is
    // in the hands.
    std::string taken;
    unsigned slot = 255;
    bool in_hands = false;
};

// What the player carries after it took the box by a short use: the box
// (a child of the player, found by its kind in the inventory, its
// cartridges), and the carrying places (uobject::holder_attp) of the two
// firearms: the one in the hands (0) and the rifle it held before (1).
struct demo_take_report {
    std::string nearest;
    bool box_taken = false;
    unsigned box_count = 0;
    unsigned in_hands_place = 255, carried_place = 255;
    // The carried rifle hangs at a bone of the player's skeleton only
    // when the player has one that its record's "holder_attp" names.
    bool player_has_skeleton = false;
};

// The plain crate "demo_prop_takeable", which the level graph made useful
// for the player (tools/lib/level/demo/demo_props.h): the player stands
// demo_takeable_distance before it (towards -z) looking at its middle.
inline constexpr const char* demo_takeable_name = "demo_prop_takeable";
inline constexpr float demo_takeable_distance = 2.0f, demo_takeable_height = 0.5f;

// `key(down)` presses or releases the use key.
demo_pickup_report demo_pickup(cplayer& player, void (*frame)(), void (*key)(bool down));
// "demo_walk: use: ..." lines; true when the one ahead was chosen, the
// short use sent mode 2, the held use mode 3 and the player holds the side
// firearm in its hands.
bool print_demo_pickup(const demo_pickup_report& report);
// After demo_pickup: the player turns to "demo_pickup_box" and takes it by
// a short use.
demo_take_report demo_take_box(cplayer& player, void (*frame)(), void (*key)(bool down));
// "demo_walk: take: ..." lines; true when the box went into the inventory
// whole and the firearms are in the hands and carried.
bool print_demo_take(const demo_take_report& report);
// The player looks at the takeable crate; frames until its pickup names
// it (at most 300): the name of the nearest item then, and what the crate
// offers the pickup.
struct demo_takeable_report {
    std::string nearest;
    bool found = false, useful = false, takeable = false;
    float reach = 0;
};
demo_takeable_report demo_pickup_takeable(cplayer& player, void (*frame)());
// "demo_walk: use: the pickup choice names 'demo_prop_takeable', which the
// level graph made takeable" (and true), or what it named and what the
// crate offers.
bool print_demo_pickup_takeable(const demo_takeable_report& report);

} // namespace vfx
