// Script sounds of effect objects: arbitration by importance, the queue and
// its check timer, the repeat guard, pause and resume, speech, stopping,
// the saved form, and what an unloaded effect leaves behind.

#include <gtest/gtest.h>

#include "effect_doubles.h"
#include "objects/base/object_doubles.h"
#include "support/log_capture.h"

using namespace effect_test;
using add_params = vs::iaction_play_sound::add_params;

namespace {

// Drives an effect's script sounds through test doubles. A test describes a sound with action,
// hands it to vs_play_sound with its start and end callbacks, and then reads three traces: the
// plays recorded in sounds, the stops recorded on a feedback, and the callback names collected by
// heard. These traces build up within a test, so they are cleared just before the step being
// measured. Game time moves through advance, and a sound's end is brought about by hand with
// sounds.end. The later tests carry the same state through a save and load and through an unload.
class effect_sounds : public effect_fixture {};

TEST_F(effect_sounds, arbitration_by_importance)
{
    // An importance-5 sound plays; a second request arrives.
    const struct {
        const char* what;
        u8 importance;
        u8 flags;
        // Expectations for the sound already playing and for the request: an interrupted sound is
        // stopped, and a request that does not play is either queued or dropped.
        bool first_stopped;
        bool second_plays;
        u32 queued;
    } cases[] = {
        {"equal without flags interrupts", 5, 0, true, true, 0},
        {"equal with wait queues", 5, add_params::wait, false, false, 1},
        {"equal blocking drops", 5, add_params::equal_blocks, false, false, 0},
        {"lower with wait queues", 3, add_params::wait, false, false, 1},
        {"lower without wait drops", 3, 0, false, false, 0},
        {"higher interrupts", 7, add_params::wait, true, true, 0},
        {"no importance plays beside", 255, 0, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's index is added to the id, so the seven cases use effects 300 to 306 and none
        // inherits a sound or queue entry from the row before.
        effect& fx = make(u16(300 + (&c - cases)));
        test_action& first = action("first", "a", 5);
        test_action& second = action("second", "b", c.importance, c.flags);
        // The newcomer's falloff sets how fast the interrupted sound fades. It is in milliseconds
        // while stop takes seconds, so 250 shows up below as 0.25.
        second.falloff = 250;
        fx.vs_play_sound(&first, first.start_cb(), first.end_cb());
        test_feedback& playing = sounds.last();
        // Drops "first:start", so the last check sees the effects of the second request alone.
        // That check also proves that an interrupted sound does not report its end.
        heard().clear();
        fx.vs_play_sound(&second, second.start_cb(), second.end_cb());

        EXPECT_EQ(playing.finished(), c.first_stopped);
        if (c.first_stopped) {
            EXPECT_EQ(playing.stops, std::vector<float>{0.25f});
        }
        EXPECT_EQ(sounds.names.back(), c.second_plays ? "b" : "a");
        EXPECT_EQ(fx.queued_vs_sounds.size(), c.queued);
        EXPECT_EQ(heard(), c.second_plays ? std::vector<std::string>{"second:start"} : std::vector<std::string>{});
    }
}

// A queued request is looked at when the check timer fires, not when the playing sound ends, and
// its own delay is counted on top of that.
TEST_F(effect_sounds, a_queued_request_starts_after_the_playing_one_ends_and_its_delay)
{
    effect& fx = make();
    test_action& first = action("first", "a", 5);
    test_action& waiting = action("waiting", "b", 3, add_params::wait);
    waiting.delay = 400;
    fx.vs_play_sound(&first, first.start_cb(), first.end_cb());
    fx.vs_play_sound(&waiting, waiting.start_cb(), waiting.end_cb());
    ASSERT_EQ(fx.queued_vs_sounds.size(), 1u);

    // The check comes 100 ms after the 2 s sound's end.
    advance(1000);
    // The sound ends early, at 1000 ms, but the check keeps the time worked out from the 2 s
    // length: 2000 + 100 = 2100. The next advance stops at 2099 with the request still queued, and
    // two more milliseconds carry the clock past the check.
    sounds.end(*sounds.playing.back());
    sounds.deliver();
    advance(1099);
    EXPECT_EQ(fx.queued_vs_sounds.size(), 1u);
    advance(2);
    EXPECT_TRUE(fx.queued_vs_sounds.empty());
    EXPECT_EQ(sounds.names.back(), "b");
    // The delay is passed on to the sound system with the play, so the sound is already started
    // here while its start callback is held back until the 400 ms have passed.
    EXPECT_EQ(sounds.plays.back().delay, 400u);
    EXPECT_EQ(heard(), (std::vector<std::string>{"first:start", "first:end"}));
    advance(400);
    EXPECT_EQ(heard().back(), "waiting:start");
}

TEST_F(effect_sounds, the_queue_drops_what_a_newcomer_outranks)
{
    // Each row queues one request and then sends a newcomer of importance 4. The flags that count
    // are the newcomer's: replace extends removal to entries of equal importance, and equal_blocks
    // overrides replace.
    const struct {
        const char* what;
        u8 queued_importance;
        u8 newcomer_flags;
        bool removed;
    } cases[] = {
        {"lower is removed", 2, add_params::wait, true},
        {"equal stays", 4, add_params::wait, false},
        {"equal is replaced", 4, add_params::wait | add_params::replace, true},
        {"equal blocks keep it", 4, add_params::wait | add_params::replace | add_params::equal_blocks, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        effect& fx = make(u16(400 + (&c - cases)));
        test_action& top = action("top", "a", 9);
        test_action& queued = action("queued", "b", c.queued_importance, add_params::wait);
        test_action& newcomer = action("new", "c", 4, c.newcomer_flags);
        // Importance 9 keeps this sound playing throughout, so both later requests have to go
        // through the queue. No callbacks are given because only the queue's content matters here.
        fx.vs_play_sound(&top, {}, {});
        fx.vs_play_sound(&queued, {}, {});
        fx.vs_play_sound(&newcomer, {}, {});
        ASSERT_FALSE(fx.queued_vs_sounds.empty());
        // When the older entry is removed the newcomer moves up to index 0, so comparing the
        // action there tells the two outcomes apart.
        EXPECT_EQ(fx.queued_vs_sounds[0].action == &queued, !c.removed);
    }
}

TEST_F(effect_sounds, a_looped_sound_already_playing_is_not_started_again)
{
    effect& fx = make();
    // Importance 255 plays beside other sounds, as the arbitration cases show, so what holds back
    // the second request is the repeat guard for looped sounds and not a lost arbitration.
    test_action& loop = action("loop", "hum", 255);
    loop.flags0 = vs::iaction_play_sound::flag_looped;
    fx.vs_play_sound(&loop, loop.start_cb(), {});
    fx.vs_play_sound(&loop, loop.start_cb(), {});
    EXPECT_EQ(sounds.plays.size(), 1u);
    // The ignored request does not call its start callback either, so a script that asks
    // repeatedly hears one start.
    EXPECT_EQ(heard(), std::vector<std::string>{"loop:start"});
    EXPECT_EQ(sounds.plays[0].flags, usound::play_flag::looped | 0x04u | 0x800u);
}

TEST_F(effect_sounds, a_sound_that_does_not_start_calls_nothing)
{
    effect& fx = make();
    test_action& unknown = action("unknown", "missing", 5);
    fx.vs_play_sound(&unknown, unknown.start_cb(), unknown.end_cb());
    // A failed start leaves no entry behind. Neither callback runs, so the end is not reported for
    // a sound that was never heard.
    EXPECT_TRUE(fx.vs_sounds.empty());
    EXPECT_TRUE(heard().empty());
}

TEST_F(effect_sounds, pause_and_resume)
{
    const struct {
        const char* what;
        // With start_again, a sound that ended during the pause is played anew on resume and
        // reports a start. Without it, the resume reports the end that the pause held back.
        bool start_again;
        bool ends_before_resume;
        std::vector<std::string> after_resume;
        u32 plays_after_resume;
    } cases[] = {
        {"resume gives the end back", false, false, {}, 1},
        {"ended meanwhile: end called", false, true, {"talk:end"}, 1},
        {"ended meanwhile: played again", true, true, {"talk:start"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is shared by all rows, so it is emptied here to let the play counts start
        // from zero: 1 is the original play, 2 means the resume played it again.
        sounds.plays.clear();
        sounds.pending.clear();
        effect& fx = make(u16(500 + (&c - cases)));
        test_action& talk = action("talk", "voice", 5);
        fx.vs_play_sound(&talk, talk.start_cb(), talk.end_cb());
        test_feedback& playing = sounds.last();
        fx.vs_sound_control_pause(false, c.start_again, false);
        // The pause takes the end callback off the feedback. Otherwise a sound finishing during
        // the pause would run the script's end at once, and the resume could no longer choose
        // between ending and replaying.
        EXPECT_TRUE(playing.end_callback().empty());
        heard().clear();
        if (c.ends_before_resume)
            sounds.end(playing);
        fx.vs_sound_control_resume();
        EXPECT_EQ(heard(), c.after_resume);
        EXPECT_EQ(sounds.plays.size(), c.plays_after_resume);
        // A sound that is still running gets the very same end callback back, so its later end
        // reaches the script as if there had been no pause.
        if (!c.ends_before_resume) {
            EXPECT_EQ(playing.end_callback(), talk.end_cb());
        }
    }
}

TEST_F(effect_sounds, overwrite_keeps_only_the_latest_request_for_the_resume)
{
    for (const bool start_again : {true, false}) {
        SCOPED_TRACE(start_again);
        sounds.plays.clear();
        effect& fx = make(start_again ? 600 : 601);
        test_action& talk = action("talk", "voice", 5);
        test_action& second = action("second", "b", 5);
        test_action& third = action("third", "c", 5);
        fx.vs_play_sound(&talk, talk.start_cb(), talk.end_cb());
        // With the last argument set, requests made during the pause are not played but kept in
        // sound_paused. There is one slot, so third replaces second, and second hears neither a
        // start nor an end.
        fx.vs_sound_control_pause(true, start_again, true);
        heard().clear();
        fx.vs_play_sound(&second, second.start_cb(), second.end_cb());
        fx.vs_play_sound(&third, third.start_cb(), third.end_cb());
        EXPECT_EQ(sounds.plays.size(), 1u);
        EXPECT_EQ(fx.sound_paused.action, &third);
        fx.vs_sound_control_resume();
        // Without start_again the remembered request reports its end although it never played, so
        // whatever follows that end in the script still runs.
        EXPECT_EQ(heard(), start_again ? std::vector<std::string>{"third:start"}
                                       : std::vector<std::string>{"third:end"});
        EXPECT_EQ(sounds.plays.size(), start_again ? 2u : 1u);
    }
}

TEST_F(effect_sounds, stopping_fades_by_the_stop_interval_and_never_calls_the_end)
{
    for (const float interval : {0.01f, 0.5f}) {
        effect& fx = make(interval > 0.1f ? 700 : 701);
        test_action& talk = action("talk", "voice", 5);
        talk.stop_interval = interval;
        fx.vs_play_sound(&talk, talk.start_cb(), talk.end_cb());
        test_feedback& playing = sounds.last();
        fx.vs_stop_sound(&talk);
        // An interval of 0.5 s is passed on as the fade, while 0.01 s is treated as no fade at all
        // and becomes 0.
        EXPECT_EQ(playing.stops, std::vector<float>{interval > 0.1f ? 0.5f : 0.0f});
        // The end callback is taken off along with the stop, so a fade that finishes later cannot
        // call into the script.
        EXPECT_TRUE(playing.end_callback().empty());
        EXPECT_TRUE(fx.vs_sounds.empty());
    }
}

TEST_F(effect_sounds, speech_goes_through_the_facial_player)
{
    effect& fx = make();
    test_fx speaker;
    auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"});
    bones->fx_allowed = true;
    // The skeleton keeps a bare pointer to this local player, which is why the model is released
    // at the end of the test while speaker still exists.
    bones->fx_player = &speaker;
    fx.model = new object_test::test_model("head", std::move(bones));
    test_action& talk = action("talk", "voice", 5);
    talk.flags0 = vs::iaction_play_sound::flag_speech;
    fx.vs_play_sound(&talk, talk.start_cb(), talk.end_cb());

    ASSERT_EQ(fx.vs_sounds.size(), 1u);
    EXPECT_TRUE(fx.vs_sounds[0].fx);
    EXPECT_EQ(speaker.start, talk.start_cb());
    EXPECT_EQ(speaker.end, talk.end_cb());
    // The player owns the callbacks now: the effect neither calls the start
    // nor hands the end to the sound.
    EXPECT_TRUE(heard().empty());
    EXPECT_TRUE(sounds.last().end_callback().empty());
    fx.vs_stop_sound(&talk);
    // Stopping has to reach the facial player too, or it would go on holding the stopped sound.
    EXPECT_EQ(speaker.sound(), nullptr);
    fx.model.reset();
}

TEST_F(effect_sounds, a_save_restarts_sounds_where_they_were_with_their_end_callbacks)
{
    effect& fx = make(310);
    test_action& talk = action("talk", "voice", 5);
    test_action& late = action("late", "late", 255);
    fx.vs_play_sound(&talk, talk.start_cb(), talk.end_cb());
    // Position and length in seconds. A position of 2.5 is restored as a start offset of 2500000
    // microseconds; the negative one below means the sound is still 0.3 s from starting and is
    // restored as a delay of 300 ms with no offset.
    sounds.last().times(2.5f, 4.0f);
    fx.vs_play_sound(&late, {}, late.end_cb());
    sounds.last().times(-0.3f, 1.0f);
    fx.vs_sound_control_pause(false, true, false);
    // Points the pause record at the other action, so the check after the load shows that the
    // record is saved by itself and not derived from the first sound.
    fx.sound_paused.action = &late;
    u_archive_ptr in = round_trip([&](u_archive& out) { fx.save_active(out); });

    effect& loaded = make(311);
    sounds.plays.clear();
    loaded.load_active(*in, 1);
    ASSERT_EQ(loaded.vs_sounds.size(), 2u);
    EXPECT_EQ(sounds.plays[0].start_offset, 2500000u);
    EXPECT_EQ(sounds.plays[0].delay, 0u);
    EXPECT_EQ(sounds.plays[1].start_offset, 0u);
    EXPECT_EQ(sounds.plays[1].delay, 300u);
    EXPECT_EQ(loaded.vs_sounds[0].action, &talk);
    EXPECT_EQ(loaded.sound_paused.action, &late);
    EXPECT_TRUE(loaded.sound_paused.start_again);
    // The first sound's end callback was taken away by the pause; the
    // second keeps its own.
    EXPECT_TRUE(loaded.vs_sounds[0].sound->feedback->end_callback().empty());
    EXPECT_EQ(loaded.vs_sounds[1].sound->feedback->end_callback(), late.end_cb());
    // Nothing was queued when the effect was saved, so the load leaves the check timer unarmed.
    EXPECT_EQ(loaded.check_sounds_time, uobject_effect::no_time);
}

TEST_F(effect_sounds, damaged_saved_sounds_are_bounded)
{
    effect& fx = make();
    {
        // A time far below zero: a bounded delay, not a wrapped one.
        test_action& talk = action("talk", "voice", 255);
        fx.vs_play_sound(&talk, {}, talk.end_cb());
        sounds.last().times(-1e30f, 1.0f);
        u_archive_ptr in = round_trip([&](u_archive& out) { fx.save_active(out); });
        effect& loaded = make(320);
        sounds.plays.clear();
        loaded.load_active(*in, 1);
        ASSERT_EQ(sounds.plays.size(), 1u);
        // The delay is capped at 3600000 ms, one hour. Converting -1e30 seconds straight to an
        // unsigned count of milliseconds would give a meaningless value.
        EXPECT_EQ(sounds.plays[0].delay, 3600000u);
    }
    {
        // A count beyond the data left restores nothing.
        u_archive_ptr in = round_trip([&](u_archive& out) {
            // Writes the active form by hand, in the order load_active reads it: the shared object
            // part, life_time, soft, then a sound count with no entries behind it.
            fx.uobject::save_active(out);
            out.w_s32(0, "life_time", "s32", 0);
            out.w_bool(0, "soft", "bool", false);
            out.w_u32(0, "vs_sounds", "u32", 70000);
        });
        effect& loaded = make(321);
        support::log_capture log;
        loaded.load_active(*in, 1);
        EXPECT_TRUE(loaded.vs_sounds.empty());
        EXPECT_TRUE(log.has_error("do not fit"));
    }
}

TEST_F(effect_sounds, an_unloaded_effect_leaves_nothing_aimed_at_it)
{
    effect& fx = make();
    test_action& talk = action("talk", "voice", 5);
    test_action& delayed = action("delayed", "b", 3, add_params::wait);
    fx.vs_play_sound(&talk, talk.start_cb(), talk.end_cb());
    fx.vs_play_sound(&delayed, delayed.start_cb(), delayed.end_cb());
    // Adds a life timer to the queue's check timer and the playing sound's end callback, so the
    // unload has each kind of outside reference to clear.
    fx.life_time = 5000;
    fx.on_life_time_changed();
    // Holds its own reference to the feedback. The unload empties vs_sounds, and the callback
    // could not be inspected afterwards without it.
    usound::feedback_ref playing = fx.vs_sounds[0].sound->feedback;
    ASSERT_GT(engine.timing().queue().size(), 0u);

    fx.unload_dynamic();
    EXPECT_EQ(engine.timing().queue().size(), 0u);
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    EXPECT_TRUE(playing->end_callback().empty());
    EXPECT_TRUE(fx.vs_sounds.empty());
    EXPECT_TRUE(fx.queued_vs_sounds.empty());
}

} // namespace
