#pragma once
// vs::action_force_field ("actions/force_field"): retunes force-field
// objects. Its data hold a force-field record (after the editor position);
// its activation copies the record's parameters, rotation power, animation
// type and interaction bits (type-word bits 8-9 and 11-14) into every
// target force-field object whose record has the same type, has the
// object's field rewrite its kernel (update_by_data). "finish" fires at the
// first such field; an activation that reaches none does not finish.
//
// Game thread (the thread that runs the graph).

#include "physics/force_fields/force_field_data.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_force_field : public action {
public:
    // The type-word bits the action copies.
    static constexpr u16 copied_bits = 0x7B00;

    force_field_params record;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The copy into one object (none when it is no force field of the
    // record's type).
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

} // namespace vs
