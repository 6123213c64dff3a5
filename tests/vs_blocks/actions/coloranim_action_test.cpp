// The colour-animation action on lamps: the animation each lamp is handed
// and who owns it, the timer that ends a non-looping animation length - 34
// ms later (one per target, withdrawn by a new activation, a deactivation
// and unlink, kept by a save), the short animation that ends at once, and
// the level data written back as read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../trigger_world.h"
#include "game/world/lamp.h"
#include "support/colour_animations.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/actions/vs_coloranim_action.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using lamp_object = uobject_t<lamp, 0, 25>;

// The timers live in the engine's queue, not in the fixture. It is emptied before and after each
// test, since several checks count every entry in it.
class coloranim_action : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        timers().clear();
    }
    void TearDown() override
    {
        timers().clear();
        trigger_world::TearDown();
    }
    static timer_queue& timers() { return engine.timing().queue(); }
    static u32 now() { return engine.timing().engine_time(); }

    // Registers a lamp under the id and returns a reference that keeps it alive. An id can be used
    // again only after the earlier lamp is unregistered.
    gtl::intrusive_ptr<lamp_object> lamp_at(u16 id)
    {
        gtl::intrusive_ptr<lamp_object> made(new lamp_object);
        made->name(str_shared("lamp"));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    // Adds the action with one entity reference per id, all linked to its "target" pin. The caller
    // links its counters and then runs the graph before activating.
    vs::action_play_coloranim& block(const char* name, bool looped, std::initializer_list<u16> ids)
    {
        auto& made = add(graph(), trigger_test::loaded<vs::action_play_coloranim>(
                                      vfx::play_coloranim_block(name, looped)));
        for (const u16 id : ids) {
            auto& ref = add(graph(), new vs::entity_ref);
            ref.e_set_target(id);
            link(made.target, ref);
        }
        return made;
    }
    // The activation passes its work through the world's queue. Processing it here lets the
    // callers check the lamp and the timers straight away.
    void activate(vs::action_play_coloranim& action)
    {
        action.activate();
        queue().process();
    }
    // The due times of the block's queued deactivations.
    std::vector<u32> due_times(vs::action_play_coloranim& action)
    {
        u_vector<u32> found;
        // The entries are found by comparing callbacks, so timers of other blocks are not counted.
        timers().gettime(action.deactivation_callback(), found);
        return std::vector<u32>(found.begin(), found.end());
    }

    // Lengths in milliseconds. "pulse" gives a timer at 1000 - 34 = 966 and "blink" leaves 0.
    // "flash" would give 20 - 34 = -14, which as an unsigned number is 4294967282 ms, about 49
    // days.
    support::colour_animations library{{"pulse", 1000}, {"blink", 34}, {"flash", 20}};
};

TEST_F(coloranim_action, a_non_looping_animation_ends_34_ms_before_its_length_and_short_ones_at_once)
{
    struct row {
        const char* what;
        const char* name;
        bool looped;
        // A looping animation signals "finish" on activation although the lamp plays on. One that
        // is too short or unknown signals it too, but leaves the lamp without an animation.
        int finished_at_once;
        bool playing_after;     // the lamp still plays once activated
        std::vector<u32> due;   // after the activation's time
    };
    const row rows[] = {
        {"1,000 ms, not looped", "pulse", false, 0, true, {966}},
        {"looped", "pulse", true, 1, true, {}},
        {"exactly 34 ms", "blink", false, 1, false, {}},
        {"shorter than 34 ms: no wrapped 49-day timer", "flash", false, 1, false, {}},
        {"a name the library lacks", "missing", false, 1, false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto light = lamp_at(320);
        auto& action = block(r.name, r.looped, {320});
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        activate(action);
        EXPECT_EQ(finished.count, r.finished_at_once);
        EXPECT_EQ(light->color_anim != nullptr, r.playing_after);
        std::vector<u32> due;
        // The rows hold offsets, while the queue holds absolute times. Adding now() here assumes
        // that engine time has not moved since the activation.
        for (const u32 each : r.due)
            due.push_back(now() + each);
        EXPECT_EQ(due_times(action), due);
        if (!due.empty()) {
            // The queue runs only what is due before the given time, so the end comes one
            // millisecond after the due time.
            timers().execute(due[0]);
            EXPECT_EQ(finished.count, 0) << "an entry due at the time waits";
            timers().execute(due[0] + 1);
            EXPECT_EQ(finished.count, 1);
            EXPECT_EQ(light->color_anim, nullptr);
        }
        // Only the looped row still has an animation to stop here. For the others this shows that
        // deactivating a finished block does no harm.
        action.deactivate();
        queue().process();
        EXPECT_EQ(light->color_anim, nullptr) << "deactivate stops a looping animation";
        EXPECT_EQ(timers().size(), 0u);
        // The next row registers a new lamp under 320, so the id has to be free by then.
        registry->e_unregister(uobject::object_ref(light.get()), 0);
    }
}

// One block with two lamps has two timers but must signal "finish" once for each activation. The
// steps build on each other, so the counts are running totals.
TEST_F(coloranim_action, the_timers_of_one_activation_stop_every_target_once_and_a_new_one_withdraws_them)
{
    auto first = lamp_at(320);
    auto second = lamp_at(321);
    auto& action = block("pulse", false, {320, 321});
    trigger_test::counter& finished = listen(action.finish);
    run(graph());

    activate(action);
    EXPECT_EQ(first->color_anim_owner, &action);
    EXPECT_EQ(first->color_anim, library.find("pulse"));
    EXPECT_EQ(second->color_anim_start, now());
    EXPECT_EQ(due_times(action).size(), 2u) << "one deactivation per target";

    // Without the withdrawal there would be four entries, and the old ones could end the new
    // animation too early.
    activate(action);
    EXPECT_EQ(due_times(action).size(), 2u) << "the earlier activation's timers are withdrawn";

    // Both timers are due at now() + 966, so 967 reaches both. The first to run stops both lamps
    // and removes the other, which is why "finish" is counted once and not twice.
    timers().execute(now() + 967);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(first->color_anim, nullptr);
    EXPECT_EQ(second->color_anim, nullptr);
    EXPECT_EQ(timers().size(), 0u) << "the first timer's deactivation takes the second back";

    activate(action);
    // Ends the animation long before its timer. The total rises from 1 to 2, and the timers must
    // go as well, or they would cut short a later activation.
    action.deactivate();
    queue().process();
    EXPECT_EQ(finished.count, 2) << "deactivate finishes the new activation";
    EXPECT_EQ(timers().size(), 0u) << "and leaves no timer to end a later one";

    activate(action);
    // Unlike deactivate, unlink is checked without processing the queue, so it has to stop the
    // lamps and withdraw the timers before it returns.
    action.unlink();
    EXPECT_EQ(timers().size(), 0u);
    EXPECT_EQ(first->color_anim, nullptr) << "unlink stops every target";
    EXPECT_EQ(first->color_anim_owner, nullptr);
}

// Both blocks loop and point at the same lamp, so no timer interferes. Whichever was activated
// last owns the animation.
TEST_F(coloranim_action, a_lamp_stops_only_for_the_request_that_owns_its_animation)
{
    auto light = lamp_at(320);
    auto& older = block("pulse", true, {320});
    auto& newer = block("pulse", true, {320});
    run(graph());
    activate(older);
    activate(newer);
    EXPECT_EQ(light->color_anim_owner, &newer) << "a later request takes the animation over";
    older.deactivate();
    queue().process();
    EXPECT_NE(light->color_anim, nullptr) << "the older request no longer owns it";
    newer.deactivate();
    queue().process();
    EXPECT_EQ(light->color_anim, nullptr);
}

TEST_F(coloranim_action, a_save_keeps_the_queued_deactivation)
{
    auto light = lamp_at(320);
    auto& action = block("pulse", false, {320});
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    activate(action);

    // The queue and the block go into one archive without field tags. They must be read in the
    // same order, queue first, or each would read the other's bytes.
    const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        timers().save_active(out, now());
        action.save_active(out);
    });
    // With the queue emptied, an entry found after the load can only have come from the archive.
    timers().clear();
    archive_test::reading in(data);
    timers().load_active(*in, now());
    action.load_active(*in, 0);
    ASSERT_FALSE(in->failed());

    // Saving and loading are given the same time, so the due time must come out unchanged at now()
    // + 966.
    EXPECT_EQ(due_times(action), std::vector<u32>{now() + 966});
    timers().execute(now() + 967);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(light->color_anim, nullptr);
}

// The first two blocks are not added to the graph, so the test owns them and deletes them itself.
TEST_F(coloranim_action, level_data_is_written_back_as_read_and_damaged_data_keeps_the_defaults)
{
    auto& known = *trigger_test::loaded<vs::action_play_coloranim>(vfx::play_coloranim_block("pulse", false));
    EXPECT_EQ(known.animation, library.find("pulse"));
    EXPECT_EQ(known.looped, 0u);
    EXPECT_EQ(known.action_block(), &known);
    EXPECT_EQ(trigger_test::pin_names(known),
              (std::vector<std::string>{"in activate", "in deactivate", "out target", "out finish"}));
    // Compares the bytes written with the record the block was loaded from, so a field in another
    // order or size would show.
    EXPECT_EQ(ref_test::block_record(vfx::play_coloranim_block("pulse", false)),
              vfx::archive_bytes(0, [&](u_archive& out) { known.save_dynamic(out); }));
    delete &known;

    // The name is not remembered once the lookup fails. The bytes therefore match a record with an
    // empty name, while the looped setting is kept.
    auto& unknown = *trigger_test::loaded<vs::action_play_coloranim>(vfx::play_coloranim_block("missing", true));
    EXPECT_EQ(unknown.animation, nullptr);
    EXPECT_EQ(ref_test::block_record(vfx::play_coloranim_block("", true)),
              vfx::archive_bytes(0, [&](u_archive& out) { unknown.save_dynamic(out); }))
        << "an animation the library lacks is written as none";
    delete &unknown;

    support::log_capture log;
    vs::action_play_coloranim damaged;
    // The data is empty, so reading fails at the first field. The default for looped is 1, unlike
    // the 0 loaded above, which shows that the default was kept.
    damaged.load_dynamic(*ref_test::reader_of(trigger_test::bytes{}), 20);
    EXPECT_EQ(damaged.animation, nullptr);
    EXPECT_EQ(damaged.looped, 1u);
    EXPECT_TRUE(log.has("damaged colour animation block, defaults kept"));
}

} // namespace
