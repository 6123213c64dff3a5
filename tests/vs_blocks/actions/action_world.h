#pragma once
// The trigger world with the objects a case registers (let go at its end)
// and the steps that drive an action: a block made from its level record,
// and an activation or deactivation run through the game's deferred list.
//
//   auto& crate = object<entity_body>(3080);
//   auto& scale = block<vs::action_scale>(vfx::scale_block({2, 1, 1}));
//   aim(scale.target, 3080);
//   run(graph());
//   activate(scale);

#include <vector>

#include "../trigger_world.h"
#include "objects/vs/vs_base_action.h"

namespace action_test {

class action_world : public trigger_test::trigger_world {
protected:
    void TearDown() override
    {
        for (auto& each : objects)
            registry->e_unregister(uobject::object_ref(each.get()), 0);
        objects.clear();
        trigger_world::TearDown();
    }
    // A fresh object of the kind Body, named `name`, registered under `id`.
    template <class Body>
    Body& object(u16 id, const char* name = "thing")
    {
        gtl::intrusive_ptr<Body> made(new Body);
        made->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        objects.push_back(made);
        return *made;
    }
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

    std::vector<gtl::intrusive_ptr<uobject>> objects;
};

} // namespace action_test
