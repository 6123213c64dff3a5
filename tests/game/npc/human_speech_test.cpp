// The human's side of speech and its script triggers: the danger activity
// by its mode (into its slot, into slot 0, queued behind a primary dialog
// and started when the dialog ends), the current activity chosen from the
// slots, the speech groups split once each, the notices each trigger list
// hears, and the speech state the speech manager asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/player_triggers.h"
#include "sound/speech/speech.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace human_speech_cases {

using human_body = uobject_t<net_human, 0, 25>;
using strings = std::vector<std::string>;

// The tests name the two registered activities by index: 0 is idle_talk with slot 1 and 500 ms, 1
// is reload with slot 2 and 2000 ms. The body is made with the fixture, before SetUp sets g_level,
// but its _construct runs with the level in place. As the last member it is destroyed first, while
// the level and the clock still stand.
class human_speech : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        body->health = 100;
        body->_construct();
        clock.advance(1000);
        speech::manager& talk = speech::instance();
        talk.activities.clear();
        // The order of this list gives the indices the tests pass. A failed push_back leaves SetUp
        // at once, since ASSERT_TRUE returns from it.
        for (const speech::activity& a : {speech::activity{str_shared("idle_talk"), 1, 500},
                                          speech::activity{str_shared("reload"), 2, 2000}})
            ASSERT_TRUE(talk.activities.push_back(a));
    }
    // The speech manager outlives the fixture, so its activities are cleared before the next test,
    // and g_level must not go on pointing at a level about to be destroyed.
    void TearDown() override
    {
        speech::instance().activities.clear();
        g_level = nullptr;
    }
    std::string current() const { return body->danger_activity().c_str(); }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<human_body> body{new human_body};
};

// The last argument is the mode. The call (1, 0, 0) puts reload into its own slot 2, while (0, 1,
// 1) puts idle_talk into slot 0 although its own slot is 1. While a primary dialog holds, mode 2
// queues the activity and mode 3 loses it.
TEST_F(human_speech, an_activity_takes_its_slot_or_slot_zero_or_waits_behind_a_primary_dialog)
{
    body->danger_activity(1, 0, 0);
    EXPECT_EQ(body->danger_activities[2].name, str_shared("reload")) << "its own slot";
    // The expected 1 is the activity's index, not its slot, which is 2.
    EXPECT_EQ(speech::instance().last_primary, 1u);

    body->danger_activity(0, 1, 1);
    EXPECT_EQ(body->danger_activities[0].name, str_shared("idle_talk")) << "slot 0, interrupting";
    // Reload was started first and still holds slot 2, but the lower slot wins.
    EXPECT_EQ(current(), "idle_talk") << "the first slot still holding";

    // Slot 0 is emptied by hand, so that the checks below can tell a held back activity from the
    // one mode 1 left there.
    body->danger_activities[0] = {};
    body->is_primary_dialog = true;
    body->danger_activity(0, 1, 2);
    EXPECT_EQ(body->activities_queue.size(), 1u) << "a primary dialog without a name holds it back";
    EXPECT_EQ(body->danger_activities[0].name, str_shared());
    body->danger_activity(1, 1, 3);
    EXPECT_EQ(body->activities_queue.size(), 1u) << "any other mode drops it";

    body->is_primary_dialog = false;
    // Ending the dialog both empties the queue and fills slot 0, which was still empty while
    // idle_talk waited.
    body->on_end_dialog();
    EXPECT_TRUE(body->activities_queue.empty());
    EXPECT_EQ(body->danger_activities[0].name, str_shared("idle_talk")) << "started when the dialog ended";
}

TEST_F(human_speech, the_current_activity_falls_back_to_the_earliest_ended_only_in_a_dialog)
{
    body->danger_activity(0, 0, 0);
    body->danger_activity(1, 0, 0);
    // The engine's clock takes at most 200 ms a step.
    for (int i = 0; i < 25; ++i)
        clock.advance(200);
    EXPECT_EQ(current(), "") << "all ended, no dialog";
    // No time passes between the two reads, so the dialog name alone brings the fallback in. After
    // 5000 ms both are over: idle_talk ended at 500 ms and reload at 2000 ms, so idle_talk is the
    // answer.
    body->dialog_name = str_shared("talk_01");
    EXPECT_EQ(current(), "idle_talk") << "the used slot that ended first";
}

TEST_F(human_speech, speech_groups_are_split_at_commas_once_each)
{
    // The text has four pieces: guards, an empty one, army and guards again. The empty piece and
    // the repeat are dropped, and the rest keep the order of their first appearance.
    body->set_speech_groups("guards,,army,guards");
    ASSERT_EQ(body->allowed_speech_groups.size(), 2u);
    EXPECT_EQ(body->allowed_speech_groups[0], str_shared("guards"));
    EXPECT_EQ(body->allowed_speech_groups[1], str_shared("army"));
}

// One listener of every kind, noting what it hears.
struct listener_set final {
    // The listeners write through a pointer into one shared list, so the order of notices across
    // different trigger lists can be compared as a single sequence.
    struct search final : vs::itrigger_alert_search {
        void begin() override { heard->push_back("search begin"); }
        void end() override { heard->push_back("search end"); }
        strings* heard;
    } search;
    struct taran final : vs::itrigger_taran {
        void trigger() override { heard->push_back("taran"); }
        strings* heard;
    } ram;
    struct wounded final : vs::itrigger_wounded {
        void trigger_enabled() override { heard->push_back("wounded on"); }
        void trigger_disabled() override { heard->push_back("wounded off"); }
        strings* heard;
    } hurt;
    struct dialog final : vs::itrigger_npc_begin_end_dialog {
        void on_event(bool begin) override { heard->push_back(begin ? "dialog begin" : "dialog end"); }
        strings* heard;
    } talk;
    struct interest final : vs::itrigger_auto_interest {
        void check(const gtl::weak_ptr<uobject>& what) override { heard->push_back(what.get() ? "interest" : "none"); }
        strings* heard;
    } look;
    strings heard;
    // The pointers lead into this very object: a copied listener_set would have listeners that
    // still write to the original's list.
    listener_set() { search.heard = ram.heard = hurt.heard = talk.heard = look.heard = &heard; }
};

TEST_F(human_speech, each_trigger_list_hears_its_own_notices)
{
    listener_set set;
    ASSERT_TRUE(body->alert_search_triggers.add(&set.search));
    ASSERT_TRUE(body->assault_taran_triggers.add(&set.ram));
    ASSERT_TRUE(body->wounded_triggers.add(&set.hurt));
    ASSERT_TRUE(body->dialog_triggers.add(&set.talk));
    ASSERT_TRUE(body->new_interest_triggers.add(&set.look));
    // The begin and end calls are nested rather than paired up, and the whole sequence is
    // compared, so a notice that reached a wrong list, came twice or came late would show.
    body->on_alert_search_begin();
    body->trigger_assault_taran();
    body->trigger_wounded_enabled();
    body->on_begin_dialog();
    body->on_new_interest(body.get());
    body->on_end_dialog();
    body->trigger_wounded_disabled();
    body->on_alert_search_end();
    EXPECT_EQ(set.heard, (strings{"search begin", "taran", "wounded on", "dialog begin", "interest", "dialog end",
                                  "wounded off", "search end"}));
}

// The state notes each new mental state and keeps the one before (the
// current one again before there was one).
TEST_F(human_speech, the_speech_state_keeps_the_mental_state_before_and_its_age)
{
    base_brain_unit& brain = *body->base_brains();
    // The state is made 600 ms old by moving its start back, without running the clock.
    body->mental_state_time = engine.timing().engine_time() - 600;
    brain.mental_state = 30;
    body->danger_activity(1, 0, 0);
    speech::state out;
    body->update_speech_state(out);
    EXPECT_EQ(out.mental, 30u);
    EXPECT_EQ(out.prev_mental, 30u) << "no state before the first";
    EXPECT_EQ(out.mental_age_ms, 600u);
    EXPECT_EQ(out.interest_kind, 0) << "no interest object";
    EXPECT_EQ(out.team, 0u);
    EXPECT_EQ(out.activity, str_shared("reload"));

    // The brain's field is written directly, so it is update_speech_state that has to see the
    // change from 30 to 40.
    brain.mental_state = 40;
    body->update_speech_state(out);
    EXPECT_EQ(out.mental, 40u);
    EXPECT_EQ(out.prev_mental, 30u);
    // If the previous state were copied on each call, this second one would turn it from 30 into
    // 40.
    body->update_speech_state(out);
    EXPECT_EQ(out.prev_mental, 30u) << "an unchanged state keeps the one before";
}

} // namespace human_speech_cases
