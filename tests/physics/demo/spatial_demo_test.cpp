// The spatial database in the real engine: the demo level "000" loaded by
// the program's own start-up, its objects filed in g_spatial_space by the
// registry and found again by boxes and the camera's frustum; a delayed
// removal that the frame's commits carry out.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/math/frustum.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/demo/physics_demo.h"
#include "physics/world/physics_world.h"
#include "support/engine_frames.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The registered objects of the registry.
std::vector<uobject*> registered_objects()
{
    std::vector<uobject*> out;
    g_entities->e_walk(0, [&](uobject* object) {
        if (object && object->registered())
            out.push_back(object);
        return true;
    });
    return out;
}

struct found_set {
    bool take(uspatial::entity* e)
    {
        found.insert(e);
        return false;
    }
    void take_batch(uspatial::entity** batch, unsigned int n)
    {
        found.insert(batch, batch + n);
    }
    std::set<uspatial::entity*> found;
};

bool found_by_box(uspatial::entity& e)
{
    found_set seen;
    const float r = e.radius;
    g_spatial_space->q_box(fastdelegate::MakeDelegate<&found_set::take>(&seen), 0, 0, e.center, {r, r, r});
    return seen.found.count(&e) > 0;
}

TEST_F(physics_demo, the_demo_level_lives_in_the_octree)
{
    ASSERT_NE(g_spatial_space, nullptr) << "start-up makes the database";
    ASSERT_TRUE(support::start_demo_level(3)) << "the demo level did not start";

    const std::vector<uobject*> objects = registered_objects();
    ASSERT_FALSE(objects.empty());
    EXPECT_GE(g_spatial_space->entities(), objects.size());
    for (uobject* object : objects)
        EXPECT_TRUE(found_by_box(*object)) << object->name().c_str();

    // The camera's frustum: every object whose sphere it meets is among
    // what the walk reports.
    const frustum& view = engine.camera().view;
    found_set seen;
    g_spatial_space->q_frustum(fastdelegate::MakeDelegate<&found_set::take_batch>(&seen), 0, 0, &view, nullptr, 0,
                               0);
    int in_view = 0;
    for (uobject* object : objects) {
        uspatial::entity& e = *object;
        if (!view.overlap_sphere(_sphere{e.center, e.radius}))
            continue;
        ++in_view;
        EXPECT_TRUE(seen.found.count(&e)) << object->name().c_str();
    }
    EXPECT_GT(in_view, 0);

    // Unregistered with delay 2 (the object commits once itself): found
    // through two commits, gone at the third; frames commit too, so none
    // runs in between.
    uobject* leaving = objects.front();
    leaving->spatial_unregister(2);
    EXPECT_FALSE(leaving->registered());
    EXPECT_TRUE(found_by_box(*leaving)) << "after the first commit";
    g_spatial_space->commit();
    EXPECT_TRUE(found_by_box(*leaving)) << "after the second";
    g_spatial_space->commit();
    EXPECT_FALSE(found_by_box(*leaving)) << "at the third";

    leaving->spatial_register();
    support::frames(3);
    EXPECT_TRUE(found_by_box(*leaving));
}

} // namespace
