#pragma once
// The biomass attack block, "actions/npc/biomass_attack" (the room's
// essay: npc_action_base.h): orders each target large biomass to strike at
// the first or second object behind "attack_target" and passes on what the
// biomass reports of the attack it accepted: "attack_left" and
// "attack_right" at each landed blow, "finish" when the attack motion ends
// (each signalled on the pin at once). "default_state" returns each target
// biomass to its default pose. Objects of other kinds are skipped quietly.
//
// The biomass keeps a plain pointer to the block as the listener of its
// attack; the block remembers each biomass that accepted it (once) and
// takes itself back from them when unlinked or destroyed, so that no blow
// of a later frame reaches a block that is gone. A clone inherits the list;
// the biomasses forget only the block they hold, so its withdrawal is
// harmless.
//
// No settings or saved state of its own. Game thread.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "game/monsters/biomass/biomass_large.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_biomass_attack final : public action, public iaction_biomass_attack {
public:
    pin_input default_state_in{this, on<&action_biomass_attack::default_state_input>{}};
    pin_output attack_target;
    pin_output attack_left;
    pin_output attack_right;

    action_biomass_attack() = default;
    action_biomass_attack(const action_biomass_attack& other) = default;
    ~action_biomass_attack() override;

    // "activate", "default_state".
    void enumerate_input_pins(input_enumerator each) override;
    // "target", "finish", "attack_target", "attack_left", "attack_right".
    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;

    void default_state(const gtl::weak_ptr<uobject>& object);
    void on_finish() const override { finish.signal(); }
    void on_left_hit() const override { attack_left.signal(); }
    void on_right_hit() const override { attack_right.signal(); }

private:
    void default_state_input();
    bool remember(const gtl::weak_ptr<uobject>& biomass);
    void withdraw();

    u_vector<gtl::weak_ptr<uobject>> m_ordered;
};

} // namespace vs
