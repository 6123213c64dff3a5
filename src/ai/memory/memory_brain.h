#pragma once
// memory_brain: what the game side of an NPC's enemy, threat and object
// memories asks of the NPC's brain. The brain (ai/brain/base_brain_unit.h) implements
// it and hands itself to its memory; a test gives a stand-in.
//
// Threads: called from the NPC's memory job and from its brain's thread
// while no job of that brain runs; the brain answers from state its own
// thread writes only between jobs.

#include "animation/skeleton/ground_pos.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

namespace memory_space {
struct object_data;
}

// The squad's watch over explosives about to go off near it (its explosive
// manager): the object memory hands it each burning explosive it
// remembers, at every memory update. Called from the members' memory jobs,
// several at once: the watch locks its own list.
class squad_explosives {
public:
    virtual ~squad_explosives() = default;
    static constexpr u32 no_fuse = 0xFFFFFFFF;
    // The explosive endangers the squad `delay` ms beyond the time it has
    // left, within `radius` m, with `weight` as its danger. `fuse_end` is
    // the engine time its fuse ends as the caller's view read it on the
    // game thread (no_fuse: none known): the fuse itself changes on the
    // game thread, and registrations come from the memory jobs.
    virtual void register_explosive(uobject* explosive, u32 fuse_end, unsigned delay, float radius,
                                    float weight) = 0;
};

class memory_brain {
public:
    virtual ~memory_brain() = default;

    // The brain's current enemy (empty for none).
    virtual gtl::weak_ptr<uobject> current_enemy() const = 0;
    // The brain's navigation graph has a mesh.
    virtual bool graph_valid() const = 0;
    // The NPC's own object stands on the AI map (agents or a live parent).
    virtual bool on_ai_map() const = 0;
    virtual bool can_turn_body() const = 0;
    // The heading and pitch limits (radians) of an NPC that cannot turn
    // its body.
    virtual float max_heading() const = 0;
    virtual float max_pitch() const = 0;
    // The NPC may return to the free threat state now.
    virtual bool free_state_allowed() const = 0;
    // The navigation graph holds the position as valid.
    virtual bool ground_valid(const ground::pos& at) const = 0;
    // The target is an NPC body whose brain says it is not on the map.
    virtual bool not_on_map(const uobject& target) const = 0;
    // Refreshes the NPC's own navigation place from its position; then
    // whether `region` (0xFFFF none) is reachable from it.
    virtual bool region_reachable(u16 region) = 0;
    // The NPC body has a melee attack.
    virtual bool melee() const = 0;
    // Told after the memories' selections changed.
    virtual void on_enemy_changed(const uobject* old_enemy, const uobject* new_enemy) = 0;
    virtual void on_threat_changed(const memory_space::object_data* old_threat,
                                   const memory_space::object_data* new_threat) = 0;
    // The NPC's squad's explosive watch; null while its squad has none.
    virtual squad_explosives* explosive_watch() const { return nullptr; }
};
