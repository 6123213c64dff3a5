#pragma once
// The actions that act on their targets' physics and drawing:
//
//   action_force            "actions/p-force": pushes each target with a
//                           force or impulse (its vs_pforce_add), on one
//                           physics step or on every step until
//                           "deactivate" takes every force off the target
//   action_attraction       "actions/attraction": pulls the objects behind
//                           "satellite" toward each target (its
//                           vs_attraction_add) until "deactivate"
//   action_collision_group  "actions/collision_group": moves each target's
//                           physics shell into "collisions_group"
//   action_aura             "actions/engine/auramode": each living target
//                           is drawn whatever its distance, occlusion and
//                           sector (fixed sector, direct parts, no further
//                           occlusion test); "deactivate" takes it back
//
// All four have "deactivate". Outputs: "target", "finish" (the attraction:
// "target", "satellite"). Level data after the block base's: the force's
// and the attraction's records (u_character/iaction_force.h), the
// collision group's "collisions_group" (u8); the aura has none of its own.
//
// Game thread (the thread that runs the graph); the aura's spatial flag
// word is shared with the gathering threads and changes atomically.

#include "objects/vs/vs_action.h"
#include "u_character/iaction_force.h"

namespace vs {

class action_force final : public action, public iaction_force {
public:
    action_force() : action(true) {}

    const block* action_block() const override { return this; }
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_attraction final : public action, public iaction_attraction {
public:
    pin_output satellite;

    action_attraction() : action(true) {}

    // "target", "satellite": no "finish".
    void enumerate_output_pins(output_enumerator each) override;
    const block* action_block() const override { return this; }
    u32 get_satellites_count() const override;
    gtl::weak_ptr<uobject> get_satellite(u32 index) const override;

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_collision_group final : public action {
public:
    u8 group = 0;

    action_collision_group() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_aura final : public action {
public:
    action_aura() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
};

} // namespace vs
