// Render aux-value animation: immediate sets, timed blends reported through
// the timer queue, curves, the packed word and the record's life.

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/coloranim.h"
#include "objects/base/aux_data.h"
#include "objects/kinds/effect_doubles.h"
#include "objects/vs/iaction_set_aux_value.h"

using namespace effect_test;

namespace {

class aux_action final : public vs::iaction_set_aux_value {
public:
    // Fills the three channels only. The curve and the looped flag keep the defaults of the base
    // class unless the test sets them.
    aux_action(float x, float y, float z, u32 tx, u32 ty, u32 tz, bool ex, bool ey, bool ez)
    {
        values[0] = x, values[1] = y, values[2] = z;
        blend_times[0] = tx, blend_times[1] = ty, blend_times[2] = tz;
        enabled[0] = ex, enabled[1] = ey, enabled[2] = ez;
    }
};

class aux_values : public effect_fixture {
protected:
    // The value as animated at the current time, whereas packed() decodes what is stored in the
    // word. During a blend they differ: halfway from 0 to 10 they read 5 and 0.
    _vec3<float> drawn(uobject& object) { return object.renderable::aux_values(); }
    _vec3<float> packed(const uobject& object) { return renderable::aux_decode(object.render_word1); }
};

TEST_F(aux_values, values_without_blend_times_are_set_at_once_and_reported_per_channel)
{
    effect& fx = make();
    test_action& script = action("script", "hum");
    // Set beforehand to show that writing the three packed fields leaves this neighbouring bit
    // alone.
    fx.render_word1 |= renderable::aux_keep_bit;
    const aux_action set(1.5f, -2.0f, 3.0f, 0, 0, 0, true, true, true);
    fx.vs_aux_value(&set, script.end_cb());
    // One end callback for each enabled channel, all made within the call itself.
    EXPECT_EQ(heard(), (std::vector<std::string>{"script:end", "script:end", "script:end"}));
    EXPECT_NEAR(packed(fx).x, 1.5f, 1e-3f);
    EXPECT_NEAR(packed(fx).y, -2.0f, 1e-3f);
    EXPECT_TRUE(fx.render_word1 & renderable::aux_keep_bit);
    EXPECT_FALSE(fx.on_aux_values);  // nothing to animate
}

TEST_F(aux_values, a_blend_advances_at_each_commit_and_ends_through_the_timer_queue)
{
    effect& fx = make();
    test_action& script = action("script", "hum");
    fx.renderable::aux_values({0, 0, 0});
    const aux_action blend(10.0f, 0, 0, 500, 0, 0, true, false, false);
    fx.vs_aux_value(&blend, script.end_cb());
    ASSERT_TRUE(fx.on_aux_values);
    // Half of the 500 ms blend from 0 to 10, hence 5.
    advance(250);
    EXPECT_NEAR(drawn(fx).x, 5.0f, 0.05f);
    EXPECT_NEAR(packed(fx).x, 0.0f, 1e-3f);  // the packed word keeps the start

    // A new blend halfway starts from the value reached so far.
    const aux_action back(0.0f, 0, 0, 500, 0, 0, true, false, false);
    fx.vs_aux_value(&back, script.end_cb());
    EXPECT_NEAR(packed(fx).x, 5.0f, 0.05f);
    EXPECT_TRUE(heard().empty());
    // Runs past the end of the second blend, and also past the time at which the first would have
    // ended.
    advance(500);
    EXPECT_EQ(heard(), std::vector<std::string>{"script:end"});  // once: the first entry was withdrawn
    EXPECT_NEAR(drawn(fx).x, 0.0f, 1e-3f);
    EXPECT_EQ(fx.aux, nullptr);
    EXPECT_FALSE(fx.on_aux_values);
}

TEST_F(aux_values, a_looped_curve_never_ends_and_schedules_nothing)
{
    coloranim pulse;
    pulse.length = 1000;
    ASSERT_TRUE(pulse.keys.push_back({0, {0, 0, 0, 0}}));
    ASSERT_TRUE(pulse.keys.push_back({1000, {8, 4, 2, 0}}));
    effect& fx = make();
    test_action& script = action("script", "hum");
    aux_action follow(0, 0, 0, 0, 0, 0, true, true, false);
    follow.curve = &pulse;
    follow.looped = true;
    const u32 queued = engine.timing().queue().size();
    fx.vs_aux_value(&follow, script.end_cb());
    EXPECT_EQ(engine.timing().queue().size(), queued);
    // Half of the 1000 ms curve, whose x goes from 0 to 8, gives 4.
    advance(500);
    EXPECT_NEAR(drawn(fx).x, 4.0f, 0.05f);
    advance(3000);
    // The time is now 3500, several lengths on. The value is read so that the curve is evaluated
    // there before the record is checked.
    drawn(fx);
    EXPECT_NE(fx.aux, nullptr);
    EXPECT_TRUE(heard().empty());
}

TEST_F(aux_values, values_are_clamped_to_what_the_packed_field_holds)
{
    const struct {
        float value;
        u64 field;
    } cases[] = {{-1024.0f, 0}, {1024.0f, 0x1FFFFE}, {5000.0f, 0x1FFFFE}, {-5000.0f, 0}, {NAN, 0xFFFFF}};
    // Channel 1 sits 21 bits up. The ends of the range map to 0 and 0x1FFFFE, and values beyond
    // them stick to the nearest end. NaN gives 0xFFFFF, exactly halfway, so it lands in the middle
    // of the range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(renderable::aux_encode(c.value, 1), c.field << 21);
    }
}

TEST_F(aux_values, unloading_returns_the_record_and_clears_the_provider)
{
    effect& fx = make();
    const aux_action blend(10.0f, 0, 0, 500, 0, 0, true, false, false);
    fx.vs_aux_value(&blend, serializable_vs_callback());
    ASSERT_NE(fx.aux, nullptr);
    // Called with the 500 ms blend still running, so the record has to be given back before its
    // natural end.
    fx.unload_dynamic();
    EXPECT_EQ(fx.aux, nullptr);
    EXPECT_FALSE(fx.on_aux_values);
}

} // namespace
