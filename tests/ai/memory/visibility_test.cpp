// The visibility value: instant sight within the full-visibility distance,
// the fall of 20 a second and the cap of 130 with the default parameters,
// dark objects, the speed term, and the not-yet-visible values.

#include <gtest/gtest.h>

#include "ai/memory/visibility.h"
#include "objects/base/uobject.h"

namespace {

// The tests feed hand-made sightings to calc_visibility and check the change it returns for a
// given number of milliseconds, along with the cap and the levels. This helper places the object
// straight ahead, so z is its distance, fully lit and at rest unless told otherwise. The last test
// turns to not_yet_visible_objects, which adds such changes up for each object and drops the
// values of objects that have gone.
visibility_input seen_at(float z, float luminosity = 1, float speed = 0)
{
    visibility_input in;
    in.point = {0, 0, z};
    in.luminosity = luminosity;
    in.speed = speed;
    in.in_view = true;
    return in;
}

TEST(visibility, defaults_give_the_levels_and_a_cap_of_130)
{
    const vision_parameters p;
    EXPECT_FLOAT_EQ(threat_level(p), 0.1f);
    EXPECT_FLOAT_EQ(light_alert_level(p), 20);
    EXPECT_FLOAT_EQ(visible_level(p), 100);
    EXPECT_FLOAT_EQ(calc_visibility(p, seen_at(10), 5).cap, 130);
    vision_parameters survival;
    survival.survival = 1;
    // The survival threshold counts because the survival word is set as well; the visible level
    // becomes 50 instead of 100.
    survival.surv_vis_threshold = 50;
    EXPECT_FLOAT_EQ(visible_level(survival), 50);
}

TEST(visibility, within_a_metre_the_visible_level_in_one_update_and_out_of_range_only_falls)
{
    const vision_parameters p;
    EXPECT_FLOAT_EQ(calc_visibility(p, seen_at(0.5f, 0), 5).delta, 100) << "even dark";
    // The fall is scaled by the time step: 20 a second over 5 ms is 20 * 0.005 = 0.1.
    EXPECT_FLOAT_EQ(calc_visibility(p, seen_at(80), 5).delta, -0.1f) << "beyond the range";
    visibility_input unseen = seen_at(5);
    unseen.in_view = false;
    EXPECT_FLOAT_EQ(calc_visibility(p, unseen, 1000).delta, -20) << "20 a second";
}

TEST(visibility, a_dark_object_never_rises_beyond_the_full_visibility_distance)
{
    const vision_parameters p;
    // The nearest of these lies just outside the metre in which even a dark object is seen at
    // once.
    for (float z : {1.5f, 5.0f, 30.0f})
        EXPECT_LT(calc_visibility(p, seen_at(z, 0), 5).delta, 0) << z;
}

TEST(visibility, speed_multiplies_the_rate_before_the_threshold)
{
    vision_parameters p;
    // With no threshold to cut small rates, the two results can be compared as a plain ratio.
    p.min_threshold = 0;
    const float still = calc_visibility(p, seen_at(10), 5).delta;
    const float moving = calc_visibility(p, seen_at(10, 1, 2), 5).delta;
    ASSERT_GT(still, 0);
    // A speed of 2 at a factor of 0.5 gives 1 + 1 = 2, so the moving object gains twice as fast.
    EXPECT_NEAR(moving / still, 1 + 0.5f * 2, 1e-4f);
}

TEST(visibility, the_view_edge_shortens_the_range)
{
    vision_parameters p;
    p.min_threshold = 0;
    visibility_input ahead = seen_at(60), aside = seen_at(0);
    // 30 degrees to the side at the same 60 m: about 52 m forward and 30 m across. Only the angle
    // differs from the object ahead.
    aside.point = {60 * 0.8660254f, 0, 60 * 0.5f};
    EXPECT_GT(calc_visibility(p, ahead, 5).delta, 0) << "within 70 m ahead";
    EXPECT_LT(calc_visibility(p, aside, 5).delta, 0) << "beyond 56 m at the edge";
}

TEST(not_yet_visible, values_rise_clamp_fall_to_zero_and_copy_to_the_ghost)
{
    gtl::intrusive_ptr<uobject> object(new uobject);
    // A weak reference, so the stored values do not keep the object alive and the reset below
    // really ends it.
    const gtl::weak_ptr<uobject> ref(object.get());
    not_yet_visible_objects values;
    EXPECT_EQ(values.nyv_update_value(ref, 0, -5, 130), 0) << "a fall makes no record";
    EXPECT_EQ(values.records.size(), 0u);
    EXPECT_EQ(values.nyv_update_value(ref, 0, 200, 130), 130);
    // The values are kept under 0 and 1; the copy puts the 130 under 1, where it stays readable by
    // itself.
    values.nyv_copy_to_alt(ref);
    float ghost = 0;
    ASSERT_TRUE(values.nyv_value(object.get(), 1, ghost));
    EXPECT_EQ(ghost, 130);
    // A fall of nearly the whole float range still ends at 0, not below it.
    EXPECT_EQ(values.nyv_update_value(ref, 0, -3.4e38f, 130), 0);
    values.nyv_remove_value(object.get(), 1);
    EXPECT_FALSE(values.nyv_value(object.get(), 1, ghost));
    object.reset();
    values.begin_update();
    EXPECT_EQ(values.records.size(), 0u) << "a gone object's values leave";
}

} // namespace
