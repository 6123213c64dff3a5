#pragma once
// The actions that do harm to their targets:
//
//   action_hit      "actions/hit": a scripted hit on each target (its
//                   vs_hit): amount, hit type, the bones named in a
//                   comma-separated list (one hit each; none: one hit
//                   without bone), the initiator; "finish" right after the
//                   first target was hit
//   action_explode  "actions/explode": the explosive targets go off on
//                   behalf of the initiator (their vs_explode)
//
// Neither has "deactivate". Pins: input "activate"; outputs "target",
// "finish", "initiator". Level data after the block base's: the record of
// the parameter interface (iaction_hit.h, iaction_explode.h); the hit's
// initiator link is written as the id of the object it finds now, its
// bones as a bone string of the first target's model. The initiator is
// the first object behind "initiator", else (the hit) the stored link's.
//
// Game thread (the thread that runs the graph).

#include "objects/vs/iaction_explode.h"
#include "objects/vs/iaction_hit.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_hit final : public action, public iaction_hit {
public:
    pin_output initiator_out;

    void enumerate_output_pins(output_enumerator each) override;
    const block* action_block() const override { return this; }
    gtl::weak_ptr<uobject> get_initiator() const override;
    // The block resolves no links when its graph links.
    void link() override {}

    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_explode final : public iaction_explode {
public:
    gtl::weak_ptr<uobject> get_initiator() const override;
    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
