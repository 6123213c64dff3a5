// The brain's line of sight through the level's static forms: a body seen at
// its feet (a body without a model is seen at its origin) is seen on the
// floor it stands on, however its height rounds against the floor's, while
// a wall between the two still hides it.

#include <gtest/gtest.h>

#include "ai/brain/base_brain_unit.h"
#include "objects/base/uobject.h"
#include "support/box_world.h"

namespace {

struct sight_case {
    const char* name;
    _vec3<float> target;
    bool seen;
};

class brain_sight_line : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A floor whose top lies at y = 0 and a wall 2 m high across x = 4.
        world.place(new uobject, {0, -0.5f, 0}, {20, 0.5f, 20});
        world.place(new uobject, {4, 1, 0}, {0.1f, 1, 5});
    }

    support::box_world world;
    gtl::intrusive_ptr<uobject> looker{new uobject}, target{new uobject};
};

TEST_F(brain_sight_line, a_body_on_the_floor_is_seen_at_its_feet_and_a_wall_hides_it)
{
    // The looker's eye a metre above the floor; the targets on the near
    // side of the wall (x < 3.9) or past it.
    const _vec3<float> eye = {-5, 1, 0};
    const sight_case cases[] = {
        {"at the floor's height", {3, 0, 0}, true},
        {"a tenth of a millimetre below it", {3, -0.0001f, 0}, true},
        {"a millimetre below it", {3, -0.001f, 0}, true},
        {"a metre up, in the open", {3, 1, 0}, true},
        {"behind the wall, a metre up", {6, 1, 0}, false},
        {"5 cm behind the wall's far face", {4.15f, 1, 0}, false},
        {"behind the wall, on the floor", {6, 0, 0}, false},
        {"under the floor", {3, -0.3f, 0}, false},
    };
    const gtl::weak_ptr<uobject> from(looker.get()), to(target.get());
    for (const sight_case& c : cases)
        EXPECT_EQ(base_brain_unit::is_visible(eye, c.target, from, to, nullptr), c.seen) << c.name;
}

} // namespace
