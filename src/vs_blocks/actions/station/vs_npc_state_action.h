#pragma once
// The NPC riding-state block, "actions/request transition" (in the editor
// "station/drezina/npc state"): asks each target NPC's animation driver for
// one of the two handcar-pumping behaviours and reports its phases.
//
//   "state"   1 is the action "drezina_pump", 2 "drezina_pump_ne_gonka";
//             255 (the default) is resolved from "request" at the first
//             activation, for good (either name, else 0); any other value
//             asks for nothing.
//   outputs   "target", "blend_started", "started", then "finish": the
//             driver calls them back through the saveable callbacks
//             "action_npc_state:on_blend_started",
//             "action_npc_state:on_started" and "action:on_end" ("finish"
//             once an activation), so that a save taken while a request is
//             pending names them.
//
// It acts at once (not deferred). Level data after the action's: "request"
// (stringz), "state" (u8; the resolved value once resolved). Damaged data
// keeps the defaults with one "!G" line. Game thread (the thread that runs
// the graph).

#include "core/strings/str_shared.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_npc_state final : public action {
public:
    static constexpr u32 unresolved = 255;
    enum : u32 { nothing = 0, pump = 1, pump_ne_gonka = 2 };

    pin_output blend_started_out, started_out;

    void do_activate() override { on_activate(); }
    void do_deactivate() override { on_deactivate(); }
    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The driver's callbacks (call targets of this block class).
    void on_blend_started() { blend_started_out.signal(); }
    void on_started() { started_out.signal(); }

    // The state a request names: pump, pump_ne_gonka or nothing.
    static u32 state_of(const str_shared& request);

    str_shared request;
    u32 state = unresolved;
};

} // namespace vs
