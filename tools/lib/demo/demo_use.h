#pragma once
// What the demo level's graph hears of its physics entity, the statue
// "demo_statue": a use trigger whose use action is "take" (its "Begin"
// echoes "demo: used", its "End" "demo: use ended"), a hit trigger of hit
// type 5 by the player ("demo: statue hit"), a die trigger ("demo: statue
// died") and a falling health threshold at 0.3 ("demo: statue health low",
// its "step out" "demo: statue health step"). (The player's use finds only
// objects of the collideable queries: an entity needs a skeleton for its
// collision form, which the crate model lacks.)
//
// add_demo_entity_event_triggers: content writing (the logic's graph calls
// it). use_demo_statue: the game thread of a running engine whose level
// has loaded.

#include <string>

#include "core/types.h"

class cplayer;

namespace vfx {

struct script_graph;

inline constexpr const char* demo_use_action = "take";
inline constexpr float demo_statue_health_threshold = 0.3f;

// The statue's use, hit, die and health triggers, each with its echoes.
void add_demo_entity_event_triggers(script_graph& graph);

struct demo_use_report {
    // What the player's use queries chose and the use action it offered
    // (empty for none).
    std::string chosen;
    std::string action;
    // Echoes of the use trigger's "Begin" and "End" after the key's press
    // and after its release.
    int used = 0, ended = 0;
    int used_after_release = 0, ended_after_release = 0;
};

// The level's player stands 1.4 m before the statue facing it until its
// use queries choose it, then `press` pushes the use key down, frames run,
// `press` lets it go, frames run. `frame` runs one engine frame.
demo_use_report use_demo_statue(cplayer& player, void (*frame)(), void (*press)(bool down));
// "demo_walk: use: ..."; true when the statue was chosen with "take", the
// press echoed "demo: used" once and no end, and the release the end once.
bool print_demo_use(const demo_use_report& report);

} // namespace vfx
