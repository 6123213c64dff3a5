#pragma once
// The world actions' tests: a trigger world whose fixture makes loaded
// blocks in its graph and runs their queued steps.

#include "../../trigger_world.h"
#include "objects/vs/vs_base_action.h"

namespace world_test {

class action_world : public trigger_test::trigger_world {
protected:
    template <class Block>
    Block& block(const vfx::script_block& record)
    {
        return add(graph(), trigger_test::loaded<Block>(record));
    }
    void activate(vs::base_action& action)
    {
        action.activate();
        queue().process();
    }
    void deactivate(vs::base_action& action)
    {
        action.deactivate();
        queue().process();
    }
};

} // namespace world_test
