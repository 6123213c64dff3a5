// Emitters without a device: when they take a voice, how their time and
// delay run, how often far virtual sounds are re-measured, how they end
// and hand their end callback over, and the events they raise.

#include <gtest/gtest.h>

#include "core/archive/callback_targets_fake.h"
#include "sound/sound_host_double.h"

namespace {

using sound_test::host_double;
using sound_test::record;

// Drives single emitters against a host double that supplies the clock, the frame number and the
// voices, and records what the emitter asks of it. play() builds a source, its feedback and an
// emitter and starts them; step() then moves the host's time on and updates the emitter, so
// nothing depends on real time. Tests steer a sound through its feedback and read the result from
// the emitter's state, the feedback's time and the host's records. Source lengths are given in
// frames, as fractions or multiples of this one-second count.
constexpr u32 second = 44100;

struct played {
    gtl::intrusive_ptr<sound_source> source;
    sound_feedback_ref feedback;
    emitter_ref emitter;
};

// A mono source (of `frames`, stored peak `peak`) played at `at` with
// `params`.
played play(host_double& host, usound::play_params params, u32 frames, u32 peak = 60000,
            _vec3<float> at = {0, 0, 2})
{
    played p;
    p.source = new sound_source(str_shared("sfx\\test"), record(1, frames, peak), sound_test::preset_level);
    // Added to the caller's flags, so a looped sound stays looped. With its position known from
    // the start, the sound does not go through the wait for one that the last test covers.
    params.flags |= usound::play_flag::positioned;
    params.position = at;
    p.feedback = new play_feedback(params, p.source.get());
    p.emitter = new sound_emitter(host);
    p.emitter->start(p.source.get(), p.feedback);
    return p;
}

// Time and frame number move before the update, so the emitter sees the step as already passed.
// The host's clock runs in microseconds: a step of 10 ms adds 10000.
void step(host_double& host, sound_emitter& emitter, u32 ms, u32 times = 1)
{
    for (u32 i = 0; i < times; ++i) {
        host.now_us += ms * 1000;
        ++host.frame_number;
        emitter.update();
    }
}

TEST(sound_emitter, the_sounds_that_never_take_a_voice)
{
    struct voiceless_case {
        const char* name;
        u32 frames;
        u32 flags;
        u32 start_us;
        u32 peak;
        u32 state_after;
    };
    // A start 985000 us into a one-second sound leaves 15 ms, which the three steps of 10 ms
    // outrun, hence ended. The loops are 2205 and 441 frames long and go on virtually, as does the
    // silent source, which has most of its second left.
    const voiceless_case cases[] = {
        {"a one-shot with 15 ms left after its start", second, 0, 985000, 60000, sound_emitter::ended},
        {"a loop of 50 ms", second / 20, usound::play_flag::looped, 0, 60000, sound_emitter::virtual_looped},
        {"a loop of 10 ms", second / 100, usound::play_flag::looped, 0, 60000, sound_emitter::virtual_looped},
        {"a mono source peaking at -1001 dB", second, 0, 0, 0, sound_emitter::virtual_once},
    };
    for (const voiceless_case& c : cases) {
        host_double host;
        usound::play_params params;
        params.flags = c.flags;
        params.start_offset = c.start_us;
        // The host is left with its default of giving voices, as the next test shows, so an empty
        // list of starts is the emitter's own decision.
        played p = play(host, params, c.frames, c.peak);
        step(host, *p.emitter, 10, 3);
        EXPECT_TRUE(host.starts.empty()) << c.name;
        EXPECT_EQ(p.emitter->state(), c.state_after) << c.name;
    }
}

TEST(sound_emitter, an_audible_sound_takes_a_voice_at_its_start_and_one_of_21_ms_does_too)
{
    // Starting at 979000 us leaves 21 ms and still earns a voice, while the 15 ms of the test
    // above do not: the limit lies between them.
    for (u32 start_us : {0u, 979000u}) {
        host_double host;
        usound::play_params params;
        params.start_offset = start_us;
        played p = play(host, params, second);
        step(host, *p.emitter, 1);
        ASSERT_EQ(host.starts.size(), 1u) << start_us;
        EXPECT_EQ(host.starts[0], start_us);
        EXPECT_EQ(p.emitter->state(), sound_emitter::playing_once);
    }
}

TEST(sound_emitter, a_delay_of_500_ms_counts_the_current_time_up_from_minus_half_a_second)
{
    host_double host;
    // Without a voice the sound stays virtual, and its time is counted from the host's clock
    // alone.
    host.voices_free = false;
    usound::play_params params;
    params.delay = 500;
    played p = play(host, params, second);
    EXPECT_FLOAT_EQ(p.feedback->time_current(), -0.5f);
    step(host, *p.emitter, 100);
    EXPECT_FLOAT_EQ(p.feedback->time_current(), -0.5f) << "the first update only decides";
    step(host, *p.emitter, 100);
    EXPECT_NEAR(p.feedback->time_current(), -0.4f, 1e-6f);
    // Four steps of 100 ms use up the remaining 0.4 s of delay and land on zero, where the sound
    // itself begins.
    step(host, *p.emitter, 100, 4);
    EXPECT_NEAR(p.feedback->time_current(), 0.0f, 1e-6f);
    step(host, *p.emitter, 100);
    EXPECT_NEAR(p.feedback->time_current(), 0.1f, 1e-6f) << "then the sound's own time runs";
}

TEST(sound_emitter, a_far_virtual_sound_is_re_measured_after_101_to_200_frames)
{
    host_double host;
    host.voices_free = false;
    u32 least = ~0u, most = 0;
    for (u32 i = 0; i < 40; ++i) {
        played p = play(host, usound::play_params(), second * 10, 60000, {0, 0, 200});
        step(host, *p.emitter, 10);
        // The frame of the next measure is absolute, so the current frame is taken off to get the
        // wait.
        const u32 frames = p.emitter->next_distance_frame() - host.frame_number;
        least = std::min(least, frames);
        most = std::max(most, frames);
    }
    EXPECT_GE(least, 101u);
    EXPECT_LE(most, 200u);
    EXPECT_LT(least, most) << "a random share spreads the re-measures";

    // Between re-measures the distance is not asked for again.
    played p = play(host, usound::play_params(), second * 10, 60000, {0, 0, 200});
    step(host, *p.emitter, 10);
    const u32 asked = host.measured;
    // Fifty frames are fewer than the shortest wait of 101, so no measure can fall due here,
    // whatever the random share was.
    step(host, *p.emitter, 10, 50);
    EXPECT_EQ(host.measured, asked);
}

TEST(sound_emitter, the_end_callback_is_handed_over_once_when_a_stop_meets_the_end)
{
    callback_test::toy object("crate", 3);
    host_double host;
    host.voices_free = false;
    played p = play(host, usound::play_params(), second / 10);
    p.feedback->end_callback(object.timer());
    // The first update only settles the state. The sound lasts 100 ms, so the later step of 200 ms
    // passes its end.
    step(host, *p.emitter, 10);
    ASSERT_EQ(p.emitter->state(), sound_emitter::virtual_once);
    // The sound runs out in this update and is stopped in it too.
    p.feedback->stop();
    step(host, *p.emitter, 200);
    EXPECT_EQ(p.emitter->state(), sound_emitter::ended);
    EXPECT_TRUE(p.feedback->finished());
    ASSERT_EQ(host.callbacks.size(), 1u);
    EXPECT_EQ(host.callbacks[0], object.timer());
    // Both another update and a direct stop reach an emitter that has already ended, and neither
    // may hand the callback over again.
    step(host, *p.emitter, 10);
    p.emitter->i_stop();
    EXPECT_EQ(host.callbacks.size(), 1u);
}

TEST(sound_emitter, a_fade_out_ends_the_sound_when_its_level_is_gone)
{
    host_double host;
    played p = play(host, usound::play_params(), second * 10);
    step(host, *p.emitter, 10);
    p.feedback->stop(0.1f);
    // Half of the 0.1 s fade has passed, so the level is halfway down. The two further steps below
    // take it to zero and give the emitter an update in which to end.
    step(host, *p.emitter, 50);
    EXPECT_NEAR(p.emitter->fade_level(), 0.5f, 1e-4f);
    EXPECT_NE(p.emitter->state(), sound_emitter::ended);
    step(host, *p.emitter, 50, 2);
    EXPECT_EQ(p.emitter->state(), sound_emitter::ended);
}

// Deletes itself in destroy_me, so it must be created with new. Its pulse sets the event period to
// 300 ms, and game_data returns its own address, which lets the test tell that an event carries
// this very object.
class pulse_data final : public usound::user_data {
public:
    void destroy_me() override { delete this; }
    u32 event_pulse() const override { return 300; }
    bool ignore_occlusion() const override { return false; }
    const void* game_data() const override { return this; }
};

TEST(sound_emitter, a_sound_started_at_its_beginning_raises_its_event_on_the_next_update_then_each_period)
{
    host_double host;
    played p = play(host, usound::play_params(), second * 10, 60000, {3, 0, 4});
    p.feedback->game_data(usound::user_data_ref(new pulse_data));
    step(host, *p.emitter, 10);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].p0.x, 3.0f);
    EXPECT_EQ(host.events[0].p0.z, 4.0f);
    EXPECT_EQ(host.events[0].data->game_data(), p.feedback->game_data()->game_data());
    step(host, *p.emitter, 100, 2);
    EXPECT_EQ(host.events.size(), 1u) << "200 ms of the 300 ms period";
    // This third step completes the 300 ms since the first event, so the second one is raised.
    step(host, *p.emitter, 100);
    EXPECT_EQ(host.events.size(), 2u);

    // Without user data no event is raised.
    played quiet = play(host, usound::play_params(), second * 10);
    step(host, *quiet.emitter, 10, 3);
    EXPECT_EQ(host.events.size(), 2u);
}

TEST(sound_emitter, a_position_that_never_arrives_places_the_sound_far_away_after_100_ms)
{
    host_double host;
    played p;
    // Put together by hand because play() always sets a position, and here none may be known.
    p.source = new sound_source(str_shared("sfx\\test"), record(1, second * 10), sound_test::preset_level);
    p.feedback = new play_feedback(usound::play_params(), p.source.get());
    p.emitter = new sound_emitter(host);
    p.emitter->start(p.source.get(), p.feedback);
    step(host, *p.emitter, 50);
    EXPECT_FALSE(p.feedback->position_set());
    // The steps bring the wait to 50, 90 and then 110 ms, so the last update is the first to find
    // the 100 ms passed.
    step(host, *p.emitter, 40);
    EXPECT_FALSE(p.feedback->position_set()) << "checked once an update, never waited for";
    step(host, *p.emitter, 20);
    EXPECT_TRUE(p.feedback->position_set());
    EXPECT_EQ(p.emitter->cached_position().x, -1000.0f);
    EXPECT_EQ(p.emitter->cached_position().z, -1000.0f);
}

} // namespace
