#pragma once
// vs::iaction_explode: the script action that makes its targets explode
// (uobject::vs_explode), and what they read of it: the amount, the hit type
// and the object that caused the explosion.
//
// Outputs: "target", "finish", "initiator". Level data after the editor
// position (load_fields, save_fields): "amount" fp32, "hit_type" u8.
// Damaged data keeps the record as it was; the caller names the script in
// its "!G" line.
//
// Threads: the game thread, which runs the owning graph.

#include "core/memory/intrusive_ptr.h"
#include "objects/vs/vs_action.h"

namespace vs {

class iaction_explode : public action {
public:
    pin_output initiator;
    u32 hit_type = 4;
    float amount = 0;

    void enumerate_output_pins(output_enumerator each) override
    {
        action::enumerate_output_pins(each);
        each(initiator, "initiator");
    }
    // The object that caused the explosion; may be empty.
    virtual gtl::weak_ptr<uobject> get_initiator() const = 0;

    // False (the record unchanged) when the data is damaged.
    bool load_fields(u_archive& in);
    void save_fields(u_archive& out) const;
};

} // namespace vs
