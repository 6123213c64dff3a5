// The NPC riding-state block: its pins (finish last), the state taken from
// the request once at the first activation and saved so, the request the
// NPC's body then holds for its graph, and the states that ask for
// nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "ai/ai_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/base/npc_name_tables.h"
#include "objects/spawning/uobject_t.h"
#include "vs_blocks/actions/station/vs_npc_state_action.h"

namespace npc_state_cases {

class rider : public net_human {
public:
    // Every rider has its health before SetUp gives it a brain.
    rider() { health = 100; }
};

class npc_state_block : public trigger_test::trigger_world {
protected:
    // The base world comes first; the body then gets its brain and is registered as 730, the id
    // each block aims at.
    void SetUp() override
    {
        trigger_world::SetUp();
        body->brain(std::make_unique<ai_brain_unit>());
        EXPECT_TRUE(registry->e_register(body.get(), 730));
    }

    gtl::intrusive_ptr<rider> body = new uobject_t<rider, 0, 25>;
};

TEST_F(npc_state_block, the_state_comes_from_the_request_once_and_asks_the_body_for_its_action)
{
    using strings = std::vector<std::string>;
    struct row {
        const char* what;
        const char* request;
        // 255 stands for a state not yet taken from the request. Any other value is kept, so 2
        // wins over a request that would give 1.
        u32 state;
        u32 resolved;
        const char* asked;
    };
    // From 255 the two known names give 1 and 2, and every other text gives 0. Only states 1 and 2
    // make the body ask for an action; 254 stays 254 but asks nothing.
    const row rows[] = {
        {"pumping by name", "drezina_pump", 255, 1, "drezina_pump"},
        {"the other pumping by name", "drezina_pump_ne_gonka", 255, 2, "drezina_pump_ne_gonka"},
        {"an unknown name asks nothing", "idle", 255, 0, ""},
        {"an empty request asks nothing", "", 255, 0, ""},
        {"a set state wins over the request", "drezina_pump", 2, 2, "drezina_pump_ne_gonka"},
        {"state 0 asks nothing", "drezina_pump", 0, 0, ""},
        {"state 254 asks nothing", "", 254, 254, ""},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        // All rows share one body, so the request of the row before must be gone, or a row that
        // asks nothing would still find it.
        body->stop();
        auto& block = add(graph(), new vs::action_npc_state);
        EXPECT_EQ(trigger_test::pin_names(block),
                  (strings{"in activate", "out target", "out blend_started", "out started", "out finish"}));
        block.request = str_shared(each.request);
        block.state = each.state;
        aim(block.target, 730);
        auto& finished = listen(block.finish);
        block.activate();
        EXPECT_EQ(block.state, each.resolved) << "at once, not deferred";
        EXPECT_EQ(std::string(body->tracked_request().c_str()), each.asked);
        EXPECT_EQ(finished.count, 0) << "the action's end says finish";
        // This name would give 2 from 255. In the first row the state is already 1 and must stay 1
        // on the second activation.
        block.request = str_shared("drezina_pump_ne_gonka");
        block.activate();
        EXPECT_EQ(block.state, each.resolved) << "resolved for good";

        const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { block.save_dynamic(out); });
        // A fresh block reads the saved data, so its state can only come from there.
        vs::action_npc_state loaded;
        archive_test::reading in(data);
        loaded.load_dynamic(*in, 20);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(loaded.state, each.resolved) << "the resolved state is saved";
    }
}

} // namespace npc_state_cases
