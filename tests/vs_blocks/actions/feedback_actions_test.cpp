// The player-feedback actions: the vibration's levels (applied as stored,
// stepped and clamped, switched off by "deactivate"), and the camera
// effect's requests to its targets ("start" per target, "finish" once from
// the targets' end callbacks, "+" and "-", the strongest point).

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../trigger_world.h"
#include "vEdiroz/input/input.h"
#include "vs_blocks/actions/vs_feedback_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using strings = std::vector<std::string>;
using trigger_test::bytes;

// Keeps the levels the vibration hands it.
class pad final : public cinput_manager_core {
public:
    // Appended in the order of the calls: the size tells how many times the levels were sent, and
    // the last entry is what the pad would be doing now.
    void set_vibration_game(float left, float right) override { levels.emplace_back(left, right); }
    std::vector<std::pair<float, float>> levels;
};

// Notes the camera-effect requests and keeps their end callbacks.
class viewer_kind : public ref_test::world_object {
public:
    void vs_play_cameraeffect(const vs::iaction_play_cameraeffect* action,
                              const serializable_vs_callback& callback) override
    {
        journal.push_back(std::string("play ") + action->cameraeffect.c_str());
        // Kept and not called, so a test can decide when the effect ends on each target and see
        // what the block does with several ends.
        ends.push_back(callback);
    }
    // The callback is ignored in the three requests below; for them only the arrival and its order
    // in the journal matter.
    void vs_play_cameraeffect_detach(const vs::iaction_play_cameraeffect*, const serializable_vs_callback&) override
    {
        journal.push_back("detach");
    }
    void vs_play_cameraeffect_inc(const vs::iaction_play_cameraeffect*, const serializable_vs_callback&) override
    {
        journal.push_back("inc");
    }
    void vs_play_cameraeffect_dec(const vs::iaction_play_cameraeffect*, const serializable_vs_callback&) override
    {
        journal.push_back("dec");
    }
    strings journal;
    std::vector<serializable_callback> ends;
};
using viewer = uobject_t<viewer_kind, 0, 25>;

// Puts the recording pad in place of the global input for the length of one test, and offers short
// ways to make targets and link them.
class feedback_actions : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        // The base is set up first, and the global is swapped afterwards, so what was installed by
        // then is what gets restored.
        previous_input = std::exchange(g_input, &input);
    }
    void TearDown() override
    {
        // In the reverse order of SetUp: the global stops pointing at the member before the base
        // is taken down and before the fixture itself goes.
        g_input = previous_input;
        trigger_world::TearDown();
    }
    // Named before it is registered. The returned pointer holds a reference, so the journal can
    // still be read after the block has acted.
    gtl::intrusive_ptr<viewer> object(u16 id, const char* name)
    {
        gtl::intrusive_ptr<viewer> made(new viewer);
        made->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    void aim(vs::pin_output& out, std::initializer_list<u16> ids)
    {
        // One reference block per id, linked in the order given, since a single reference names a
        // single object.
        for (const u16 id : ids) {
            auto& ref = add(graph(), new vs::entity_ref);
            ref.e_set_target(id);
            link(out, ref);
        }
    }
    vs::action_play_vibration& vibration(float ff0, float ff1, float step0, float step1)
    {
        return add(graph(),
                   trigger_test::loaded<vs::action_play_vibration>(vfx::vibration_block(ff0, ff1, step0, step1)));
    }

    pad input;
    cinput_manager_core* previous_input = nullptr;
};

TEST_F(feedback_actions, vibration_applies_its_levels_as_stored_and_steps_them_within_0_to_1)
{
    // Chosen to lie outside the range on one side and within a single step of the edge on the
    // other: 1.5 is above 1, and 0.05 - 0.1 is below 0.
    auto& pulse = vibration(1.5f, 0.05f, 0.1f, 0.1f);
    EXPECT_EQ(trigger_test::pin_names(pulse),
              (strings{"in activate", "in deactivate", "in FF0 +", "in FF0 -", "in FF1 +", "in FF1 -"}));
    run(graph());
    pulse.activate();
    ASSERT_EQ(input.levels.size(), 1u) << "at once";
    EXPECT_FLOAT_EQ(input.levels[0].first, 1.5f) << "levels from the data go out unclamped";

    // The second level goes to -0.05 and is raised to 0. The first is not stepped at all, yet the
    // same call brings its 1.5 down to 1.
    pulse.ff1_down();
    EXPECT_FLOAT_EQ(pulse.force_feedback_0, 1.0f) << "the first step clamps both";
    EXPECT_FLOAT_EQ(pulse.force_feedback_1, 0.0f);

    // Written directly to get a known start: 0.9, then 1.0, then 1.1 limited to 1.0.
    pulse.force_feedback_0 = 0.8f;
    pulse.ff0_up();
    pulse.ff0_up();
    pulse.ff0_up();
    EXPECT_FLOAT_EQ(pulse.force_feedback_0, 1.0f);
    EXPECT_FLOAT_EQ(input.levels.back().first, 1.0f);

    pulse.deactivate();
    // One send from the activation, one from the step down and three from the steps up. The last
    // step up changes nothing and is sent all the same.
    EXPECT_EQ(input.levels.size(), 5u) << "the deactivation waits for the frame list";
    // Only now is the pair of zeros sent, which switches the pad off.
    queue().process();
    EXPECT_EQ(input.levels.back(), std::make_pair(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(pulse.force_feedback_0, 1.0f) << "the stored levels stay";
}

// Follows one effect from before it has targets to its detachment, with two viewers whose ends are
// fired by hand.
TEST_F(feedback_actions, a_camera_effect_starts_per_target_and_finishes_once)
{
    auto a = object(320, "a");
    auto b = object(321, "b");
    auto point = object(322, "point");
    const float values[9] = {1, -1, -1, 1, 1, -1, 1, 10, 0};
    auto& effect = add(graph(), trigger_test::loaded<vs::action_play_cameraeffect>(
                                    vfx::cameraeffect_block("shake", values, 0x08, 0xFFFF)));
    EXPECT_EQ(trigger_test::pin_names(effect), (strings{"in activate", "in deactivate", "in +", "in -", "out target",
                                                        "out start", "out finish", "out Max Value Point"}));
    trigger_test::counter& started = listen(effect.start);
    trigger_test::counter& finished = listen(effect.finish);
    // Called while the target pin is still unlinked; it must neither fail nor be remembered for
    // later.
    effect.increase();
    EXPECT_TRUE(a->journal.empty()) << "\"+\" with no targets does nothing";

    aim(effect.target, {320, 321});
    aim(effect.max_value_pin, {322});
    run(graph());
    // Resolved through its own pin, separate from the targets, so the object at that point gets no
    // effect.
    EXPECT_EQ(effect.max_value_point().get(), point.get());

    effect.activate();
    EXPECT_EQ(started.count, 2) << "at once, once per target";
    EXPECT_EQ(a->journal, (strings{"play shake"}));
    // Both viewers report their end, so two callbacks arrive at the block, and "finish" must still
    // be counted once.
    for (viewer* each : {a.get(), b.get()})
        for (const serializable_callback& end : each->ends)
            end();
    EXPECT_EQ(finished.count, 1);

    effect.increase();
    effect.decrease();
    effect.deactivate();
    // The whole life of the effect on one target, in order. The detach is already there with no
    // queue processed, unlike the vibration's deactivation.
    EXPECT_EQ(b->journal, (strings{"play shake", "inc", "dec", "detach"}));
}

TEST_F(feedback_actions, damaged_data_keeps_the_defaults)
{
    // Created before both loads, because the count at the end takes in the messages of the two
    // records.
    support::log_capture log;
    vs::action_play_vibration cut;
    // The record stops before all its fields have been read. No part of it is kept: even the first
    // level stays at its default.
    cut.load_dynamic(*ref_test::reader_of(bytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}), 20);
    EXPECT_FLOAT_EQ(cut.step_ff0, 0.1f);
    EXPECT_FLOAT_EQ(cut.force_feedback_0, 0.0f);
    vs::action_play_cameraeffect effect;
    effect.load_dynamic(*ref_test::reader_of(bytes{0, 0, 0, 0, 0, 's', 0}), 20);
    EXPECT_FLOAT_EQ(effect.value, 1.0f);
    EXPECT_EQ(log.count("!G"), 2);
}

} // namespace
