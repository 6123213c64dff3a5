// Camera track playback: fades and ends, loops, the transform, the
// post-process contribution, the event clock with its tags, sounds and
// particles, and the saved state. Tracks are read from the writer's
// records, with a recording sound service and HUD.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "animation/motion/update_events.h"
#include "envelope_reference.h"
#include "track_doubles.h"
#include "game/camera/camera_track.h"
#include "objects/base/uobject.h"

namespace {

using track_test::full_track;
using track_test::keys;

// A record whose frames are seconds.
vfx::camera_track_record seconds(float start, float end, u16 flags = 0)
{
    // With fps 1, frame numbers and seconds are the same, so the times in the tests can be read
    // directly as track times. The envelope list is sized to the full channel count so that a test
    // can assign just the channels it needs by index; the rest keep no keys.
    vfx::camera_track_record r;
    r.name = "tracks\\plain";
    r.time_start = start;
    r.time_end = end;
    r.fps = 1;
    r.flags = flags;
    r.envelopes.resize(cam_track_channel_count);
    return r;
}

struct fired_tag {
    std::string name;
    float time, late;
};

class tag_log {
public:
    // Copies the name out of the tag, so the log does not depend on the record once the tag has
    // fired.
    void on_tag(const uskeleton::time_tag& tag, float time, float late) { fired.push_back({tag.name.c_str(), time, late}); }
    icamera_track::event_delegate delegate() { return icamera_track::event_delegate::bind<&tag_log::on_tag>(this); }
    std::vector<fired_tag> fired;
};

// Both lists hold pointers, so a reference returned by play stays valid when later calls in the
// same test make the lists grow. The newest record is at the back of m_records, where tests reach
// the loaded data of the track they have just started.
class camera_track_play : public track_test::services {
protected:
    // A track playing the record, which the fixture keeps.
    ccamera_track& play(const vfx::camera_track_record& record, float fade = -1, float position = 0)
    {
        // The order matters: the record is loaded before the track receives it, and the track has
        // its data before start, which needs the time range to turn a position into a time.
        m_records.push_back(std::make_unique<camera_track_data>());
        EXPECT_TRUE(track_test::load(*m_records.back(), record));
        m_tracks.push_back(std::make_unique<ccamera_track>());
        ccamera_track& track = *m_tracks.back();
        track.data(*m_records.back());
        track.start(fade, position);
        return track;
    }

    // Declared before the tracks, so it is destroyed after them: members go in reverse order, and
    // no track outlives the record it was given.
    std::vector<std::unique_ptr<camera_track_data>> m_records;
    std::vector<std::unique_ptr<ccamera_track>> m_tracks;
};

TEST_F(camera_track_play, start_fades_in_from_the_asked_position)
{
    // Position 0.5 of the range 2 to 6 is 2 + 0.5 * 4 = 4. A fade does not start from zero but
    // from 0.001, and 0.5 s gives a speed of 1 / 0.5 = 2, so 0.25 s later the amount is 0.001 +
    // 0.5 = 0.501 and the progress (4.25 - 2) / 4 = 0.5625.
    ccamera_track& half = play(seconds(2, 6), 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(half.eval_time(), 4);
    EXPECT_FLOAT_EQ(half.current_time(), 4);
    EXPECT_FLOAT_EQ(half.amount(), 0.001f);
    EXPECT_TRUE(half.playing());
    EXPECT_TRUE(half.update(0.25f));
    EXPECT_FLOAT_EQ(half.amount(), 0.501f) << "2 per second";
    EXPECT_FLOAT_EQ(half.eval_time(), 4.25f);
    EXPECT_FLOAT_EQ(half.progress(), 0.5625f);

    struct row {
        // Speeds are one over the fade time, with the time held to at least 0.001 s: both -1 and
        // 0.0005 give about 1000 per second. A negative fade starts at full amount, and so does
        // the very long one of 2000 s, though its speed is still 1 / 2000. The factor stays 1
        // throughout, as it is separate from the fade.
        float fade, amount, speed;
    } rows[] = {{-1, 1, 999.99994f}, {2000, 1, 1.0f / 2000}, {0.0005f, 0.001f, 999.99994f}, {0.25f, 0.001f, 4}};
    for (const row& r : rows) {
        ccamera_track& t = play(seconds(0, 1), r.fade);
        EXPECT_FLOAT_EQ(t.amount(), r.amount) << r.fade;
        EXPECT_FLOAT_EQ(t.amount_state().speed, r.speed) << r.fade;
        EXPECT_EQ(t.factor(), 1.0f) << r.fade;
    }
    EXPECT_EQ(play(seconds(0, 3)).progress(), 1.0f) << "an evaluation time of exactly 0 reports 1";
}

TEST_F(camera_track_play, stops_fade_out_within_what_is_left_and_report_their_end)
{
    struct row {
        u16 flags;
        // The speed is that of the amount after the stop, and deferred tells whether the track
        // goes on playing while it fades. Neither a zero fade nor the 1001 s one is deferred: both
        // drop the amount to 0 at once.
        float fade, speed;
        bool deferred;
    } rows[] = {
        {0, 3, 1.0f / 0.999f, true},
        {track_looped, 3, 1.0f / 3, true},
        {0, 0, 999.99994f, false},
        {0, 1001, 1.0f / 1001, false},
    };
    for (const row& r : rows) {
        // Position 0.9 of 10 s leaves 1 s to play. A plain track has its 3 s fade cut to 0.999 s
        // so that it finishes before the end, while a looped track has no end to meet and keeps
        // the full 3 s.
        ccamera_track& t = play(seconds(0, 10, r.flags), -1, 0.9f);
        // Asked before the stop, since the answer has to predict what stop will do with the same
        // fade; the deferred bit is compared with it afterwards.
        EXPECT_EQ(t.check_deferred(r.fade), r.deferred) << r.fade;
        t.stop(r.fade);
        EXPECT_NEAR(t.amount_state().speed, r.speed, 1e-4f) << r.flags << " " << r.fade;
        EXPECT_EQ((t.word() & icamera_track::bit_deferred) != 0, r.deferred);
        EXPECT_EQ(t.amount(), r.deferred ? 1.0f : 0.0f);
    }
    // A fade-out ends the track once the amount is below 0.001; the
    // playing bit stays.
    ccamera_track& fading = play(seconds(0, 10));
    // A fade of 0.5 s falls by 2 per second: the first quarter second leaves 0.5 and the second
    // reaches 0, which is below the limit, so that update returns false. The deferred bit is
    // cleared by then.
    fading.stop(0.5f);
    EXPECT_TRUE(fading.update(0.25f));
    EXPECT_FALSE(fading.update(0.25f));
    EXPECT_EQ(fading.word() & (icamera_track::bit_finished | icamera_track::bit_deferred | icamera_track::bit_playing),
              icamera_track::bit_finished | icamera_track::bit_playing);
    // Restarting turns the target back to 1 and takes its speed from the new fade, 1 / 0.5 = 2,
    // even though the track had finished.
    fading.restart(0.5f);
    EXPECT_EQ(fading.amount_state().target, 1);
    EXPECT_EQ(fading.amount_state().speed, 2);
}

TEST_F(camera_track_play, an_end_stops_a_plain_track_at_its_last_values_and_loops_a_looped_one)
{
    vfx::camera_track_record record = seconds(1, 3);
    // The last key lies on the end of the track, so a value of 9 shows that the channels were
    // evaluated at the end itself and not at the time of the update before.
    record.envelopes[ch_position_x] = keys({{1, 0}, {2, 5}, {3, 9}});
    ccamera_track& plain = play(record);
    // From the start at 1 the clock goes to 2.5, and the next step would reach 3.5. It is held at
    // 3, the channels are evaluated there, and only then does update return false. Unlike the end
    // of a fade-out, this end clears the playing bit.
    EXPECT_TRUE(plain.update(1.5f));
    EXPECT_FALSE(plain.update(1));
    EXPECT_FLOAT_EQ(plain.eval_time(), 3);
    EXPECT_FLOAT_EQ(plain.channels()[ch_position_x], 9);
    EXPECT_EQ(plain.word() & (icamera_track::bit_finished | icamera_track::bit_playing), icamera_track::bit_finished);

    record.flags = track_looped;
    ccamera_track& looped = play(record);
    // The same two steps on a looped track: the time past the end is dropped, so evaluation
    // resumes at 1 and not at 1.5. The two clocks part here, since the event clock must not go
    // back if tags are to be ordered across loops.
    EXPECT_TRUE(looped.update(1.5f));
    EXPECT_TRUE(looped.update(1));
    EXPECT_FLOAT_EQ(looped.eval_time(), 1) << "a wrap starts at the beginning";
    EXPECT_FLOAT_EQ(looped.current_time(), 4) << "the event clock runs on";
    EXPECT_TRUE(looped.update(0.5f));
    EXPECT_FLOAT_EQ(looped.current_time(), 4.5f);

    // Steps below 1e-5 are not stored, so they never add up.
    ccamera_track& crawling = play(seconds(0, 1));
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(crawling.update(5e-6f));
    EXPECT_EQ(crawling.eval_time(), 0);
    // The speed scales the step before it is compared with the limit: 5e-6 * 10 = 5e-5 is large
    // enough to be stored, where the unscaled step was dropped a thousand times.
    crawling.force_speed(10);
    EXPECT_TRUE(crawling.update(5e-6f));
    EXPECT_FLOAT_EQ(crawling.eval_time(), 5e-5f);
}

TEST_F(camera_track_play, channels_equal_a_double_precision_evaluation_at_every_frame)
{
    vfx::camera_track_record record = full_track();
    record.flags = track_looped;
    ccamera_track& track = play(record);
    // The newest record belongs to the track just started, so it has to be taken before another
    // call to play adds one.
    const camera_track_data& data = *m_records.back();
    // A second clock kept by the test, with the same rule as the track: a step past the end goes
    // back to the start time and loses the remainder.
    float t = 0;
    for (int frame = 0; frame < 400; ++frame) {
        ASSERT_TRUE(track.update(1.0f / 60));
        t += 1.0f / 60;
        if (t > data.time_end)
            t = data.time_start;
        ASSERT_NEAR(track.eval_time(), t, 1e-4f) << frame;
        for (u32 c = 0; c < cam_track_channel_count; ++c) {
            // The reference is asked at the track's own evaluation time and not at t, so a small
            // difference between the two clocks does not count as an error of the channel value.
            const double expected = envelope_test::reference(data.envelopes[c])(track.eval_time(), 0);
            // The tolerance grows with the value: 2e-3 near zero, about 0.2 for a value of 100, as
            // single precision loses absolute accuracy on large values.
            ASSERT_NEAR(track.channels()[c], expected, 2e-3 * (1 + std::fabs(expected))) << "channel " << c << " frame " << frame;
            EXPECT_TRUE(track.has_property(c));
            EXPECT_EQ(track.get_property(c), track.channels()[c]);
        }
    }
    EXPECT_TRUE(track.has_cam_moving());
    EXPECT_FALSE(play(seconds(0, 1)).has_cam_moving());
    // The channel count is one past the last valid index and has to be refused without reading a
    // channel.
    EXPECT_FALSE(track.has_property(cam_track_channel_count));
}

TEST_F(camera_track_play, the_transform_is_the_channels_rotation_and_position_shortened_for_relative_tracks)
{
    vfx::camera_track_record record = seconds(0, 1);
    // A single key gives the same value at any time, so the transform does not depend on where the
    // track stands.
    record.envelopes[ch_position_x] = keys({{0, 1}});
    record.envelopes[ch_position_y] = keys({{0, 2}});
    record.envelopes[ch_position_z] = keys({{0, 3}});
    record.envelopes[ch_rotation_x] = keys({{0, 0.3f}});
    record.envelopes[ch_rotation_y] = keys({{0, -0.7f}});
    record.envelopes[ch_rotation_z] = keys({{0, 0.2f}});
    // The matrix has to be an identity first, because the call below sets only the angles and
    // keeps whatever position and scale it finds.
    _matrix expected = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    expected.set_angles_xyz_preserve_pos_scale(0.3f, -0.7f, 0.2f);
    // Compares the three rotation rows with the expected matrix, but the position with the keyed
    // 1, 2, 3 times p_scale; the position in the expected matrix is not used.
    auto near = [](const _matrix& a, const _matrix& b, float p_scale, const char* what) {
        const _vector* ra = &a.i;
        const _vector* rb = &b.i;
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(ra[r].x, rb[r].x, 1e-4f) << what << " row " << r;
            EXPECT_NEAR(ra[r].y, rb[r].y, 1e-4f) << what << " row " << r;
            EXPECT_NEAR(ra[r].z, rb[r].z, 1e-4f) << what << " row " << r;
        }
        EXPECT_NEAR(a.c.x, 1 * p_scale, 1e-6f) << what;
        EXPECT_NEAR(a.c.y, 2 * p_scale, 1e-6f) << what;
        EXPECT_NEAR(a.c.z, 3 * p_scale, 1e-6f) << what;
        EXPECT_EQ(a.c.w, 1) << what;
    };
    _matrix m;
    play(record).get_xform(m);
    near(m, expected, 1, "absolute");

    // For a relative track the factor scales the movement itself: factor 1 gives the same
    // transform as an absolute track, and factor 0 leaves no rotation and no offset, which is why
    // the position is compared at scale 0.
    record.flags = track_relative;
    ccamera_track& relative = play(record);
    relative.get_xform(m);
    near(m, expected, 1, "relative at full factor");
    relative.factor(0.0f);
    relative.get_xform(m);
    near(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0, "relative at factor 0");
    // Half the factor turns half the angle.
    vfx::camera_track_record yaw = seconds(0, 1, track_relative);
    yaw.envelopes[ch_rotation_y] = keys({{0, 0.8f}});
    ccamera_track& half = play(yaw);
    half.factor(0.5f);
    half.get_xform(m);
    // The forward row of a pure turn about y holds its sine and cosine, so atan2 gives the angle
    // back: 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(std::atan2(m.k.x, m.k.z), 0.4f, 1e-3f);
}

TEST_F(camera_track_play, post_process_contributions_sum_by_weight_and_normalize_to_the_means)
{
    // Started without a fade, so the amount is 1 and only the factor of 0.6 weakens this track.
    // The second one does the opposite: factor 1, with a fade of 1 s that stands at 0.001 + 0.5 =
    // 0.501 after its update.
    ccamera_track& a = play(full_track());
    ASSERT_TRUE(a.update(0.7f));
    a.factor(0.6f);
    vfx::camera_track_record dof_only = seconds(0, 2);
    // Sets only near focus, field of view and weight, so the depth-of-field near value is a mean
    // over both tracks while channels such as noise come from the first alone.
    dof_only.envelopes[ch_dof_near] = keys({{0, 0.5f}});
    dof_only.envelopes[ch_fov] = keys({{0, 0.8f}});
    dof_only.envelopes[ch_pp_weight] = keys({{0, 2}});
    ccamera_track& b = play(dof_only, 1);
    ASSERT_TRUE(b.update(0.5f));
    const float* ca = a.channels();
    const float* cb = b.channels();
    engine_camera::spp s = g_ident_spp;
    a.apply_pp(s);
    b.apply_pp(s);
    // Normalizing has to wait until both tracks have added their share, since it divides the sums
    // by the weights collected so far.
    s.normalize();

    // Each share is the weight channel times the amount; the factor enters separately as wa. For
    // the second track the factor is 1, so its share is 2 * 0.501 = 1.002.
    const double da = ca[ch_pp_weight] * a.amount(), wa = 0.6;
    const double db = 2 * b.amount();
    // The factor is in the sum but not in the divisor, so it survives normalizing: noise ends at
    // 0.6 of the channel value, not at the full value.
    EXPECT_NEAR(s.noise, ca[ch_noise] * da * wa / da, 1e-5);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_NEAR(s.color_add[i], ca[ch_color_add_r + i] * wa, 1e-5) << i;
        // A multiplier fades towards 1 and not towards 0: with a channel of 0.5 and a factor of
        // 0.6 the result is 0.5 * 0.6 + 0.4 = 0.7.
        EXPECT_NEAR(s.color_mul[i], ca[ch_color_mul_r + i] * wa + 1 - wa, 1e-5) << i;
        // The three dot colours come back unscaled; the factor acts on the fourth component, which
        // carries their weight.
        EXPECT_NEAR(s.color_dot[i], ca[ch_color_dot_r + i], 1e-5) << i;
    }
    EXPECT_NEAR(s.color_dot[3], ca[ch_color_dot_weight] * wa, 1e-5);
    // Here the factor is in both the sum and the divisor, so it changes the balance between the
    // tracks: the first counts with da * 0.6, the second with 1.002.
    EXPECT_NEAR(s.dof_near, (ca[ch_dof_near] * da * wa + cb[ch_dof_near] * db) / (da * wa + db), 1e-5);
    EXPECT_NEAR(s.dof_focus, ca[ch_dof_focus], 1e-5) << "only the first track sets focus";
    EXPECT_NEAR(s.dof_sky_scale, ca[ch_dof_sky_scale], 1e-5);
    EXPECT_NEAR(s.hud_fov, ca[ch_hud_fov], 1e-5);
    // Not a mean: the second track was applied last and its value stands, 1 - 0.501 * 0.2 =
    // 0.8998.
    EXPECT_NEAR(s.fov_factor, 1 - b.amount() * (1 - 0.8), 1e-6) << "the last track sets the field of view";
    EXPECT_EQ(s.flags, 0xFFu);

    // The field of view follows the amount alone.
    vfx::camera_track_record fov = seconds(0, 2);
    fov.envelopes[ch_fov] = keys({{0, 0.8f}});
    ccamera_track& half = play(fov, 1);
    // The step of 0.499 brings the amount from 0.001 to exactly one half. The result is then 1 -
    // 0.5 * 0.2 = 0.9; if the factor of 0.25 counted as well, it would be 0.975.
    ASSERT_TRUE(half.update(0.499f));
    ASSERT_NEAR(half.amount(), 0.5f, 1e-6f);
    half.factor(0.25f);
    engine_camera::spp f = g_ident_spp;
    half.apply_pp(f);
    EXPECT_NEAR(f.fov_factor, 0.9f, 1e-5f);
    EXPECT_EQ(f.flags, u32(engine_camera::spp::group_fov));
    // A faded-out track adds nothing.
    half.stop(0);
    engine_camera::spp none = g_ident_spp;
    half.apply_pp(none);
    EXPECT_EQ(none.flags, 0u);
}

TEST_F(camera_track_play, tags_fire_at_their_times_and_across_loops)
{
    vfx::camera_track_record record = seconds(0, 2, track_looped);
    record.tags = {{"half", 0.5f, 0}};
    tag_log log;
    ccamera_track& track = play(record);
    track.on_event_cb(log.delegate());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(track.update(0.1f));
    // Fifty steps of 0.1 s are 5 s on a 2 s loop, so the tag is met at 0.5, 2.5 and 4.5; the
    // fourth time, 6.5, is not reached.
    ASSERT_EQ(log.fired.size(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_NEAR(log.fired[i].time, 0.5f + 2.0f * float(i), 1e-4f);
        // Fired by the first update whose clock reached the time.
        EXPECT_GE(log.fired[i].late, 0);
        // The lateness can be at most one step of 0.1 s; the extra 0.0001 allows for rounding in
        // the summed clock.
        EXPECT_LT(log.fired[i].late, 0.1001f);
    }

    // A jump past several tags fires each with its own lateness.
    vfx::camera_track_record many = seconds(0, 10);
    many.tags = {{"a", 1, 0}, {"b", 2, 0}, {"c", 3, 0}};
    tag_log jumped;
    ccamera_track& jump = play(many);
    jump.on_event_cb(jumped.delegate());
    ASSERT_TRUE(jump.update(3.5f));
    ASSERT_EQ(jumped.fired.size(), 3u);
    // The clock goes from 0 to 3.5 in one update, so the tag at 1 is 3.5 - 1 = 2.5 late and the
    // one at 3 is 0.5 late.
    EXPECT_FLOAT_EQ(jumped.fired[0].late, 2.5f);
    EXPECT_FLOAT_EQ(jumped.fired[2].late, 0.5f);
    ASSERT_TRUE(jump.update(3.5f));
    EXPECT_EQ(jumped.fired.size(), 3u) << "a list that does not loop fires once";

}

TEST(camera_track_events, a_loop_shorter_than_one_moment_fires_each_item_at_most_once_per_update)
{
    struct item {
        float time;
    };
    const std::vector<item> items = {{0}, {2e-6f}};
    // The next due time and the item index are the state carried from one call to the next, so
    // they live outside the loop.
    float next_time = 0;
    u32 index = 0;
    for (int update = 1; update <= 3; ++update) {
        int fired = 0;
        uskeleton::update_events(float(update), next_time, index, items, 1, 5e-6f,
                                 [&fired](const item&, float, float) { ++fired; });
        // Catching up one second in laps of 5e-6 s would take about 200,000 laps. Each call stops
        // after both items have fired once and leaves the rest of the time owed.
        EXPECT_EQ(fired, 2) << update;
        EXPECT_LT(next_time, float(update)) << "still due: the next update fires again";
    }
}

TEST_F(camera_track_play, sounds_play_their_windows_once_and_follow_the_amount)
{
    ccamera_track& track = play(full_track());
    ASSERT_TRUE(track.update(1.25f));
    ASSERT_EQ(sounds.plays.size(), 1u);
    // Copied out of the list, so that sounds played later and added to it do not affect the entry
    // checked here. The feedback is still the one the track is using.
    const track_test::recording_sound::played bang = sounds.plays[0];
    EXPECT_EQ(bang.name, "track_bang");
    EXPECT_EQ(bang.params.flags, 0x6u | 0x10 | 0x40 | 0x2000) << "option b, no level: no occlusion, not following";
    // Offsets are in microseconds and include the lateness, so a sound noticed late starts further
    // into its wave and stays in step with the picture.
    EXPECT_EQ(bang.params.start_offset, 1250000u) << "time 1, 0.25 s late";
    EXPECT_EQ(bang.params.end_offset, 2000000);
    EXPECT_TRUE(bang.feedback->game_data()) << "the AI hears it";
    ASSERT_TRUE(track.update(2));
    ASSERT_EQ(sounds.plays.size(), 2u);
    const track_test::recording_sound::played hum = sounds.plays[1];
    EXPECT_EQ(hum.name, "track_hum");
    EXPECT_EQ(hum.params.flags, 0x6u | 0x20 | 0x40);
    // The offset counts from where the wave begins on the track: 3.25 - 1 = 2.25 s.
    EXPECT_EQ(hum.params.start_offset, 2250000u) << "wave from 1 s: time 3, 0.25 s late";
    EXPECT_EQ(hum.params.end_offset, 4000000);

    // Volumes: the item's envelope at the sound's own time, times weight
    // and amount.
    hum.feedback->times(1, 6);
    track.factor(0.5f);
    track.update_sounds(1, 0);
    // The hum's envelope gives 0.75 and the factor 0.5, with the amount at 1, so the volume is
    // 0.375. The bang has nothing to lower it but the factor.
    EXPECT_FLOAT_EQ(hum.feedback->volume(), 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(bang.feedback->volume(), 0.5f);
    // Due again while it plays: not restarted; finished: played again.
    const sound_item& item = m_records.back()->sounds[0];
    track.play_sound(item, 1, 0);
    EXPECT_EQ(sounds.plays.size(), 2u);
    bang.feedback->finish();
    track.play_sound(item, 1, 0);
    ASSERT_EQ(sounds.plays.size(), 3u);

    // An immediate stop silences the sounds that follow the track.
    track.stop(0);
    EXPECT_EQ(hum.feedback->volume(), 0.0f);
    // The third entry is the bang played again. It does not follow the track, so the stop leaves
    // its volume alone.
    EXPECT_EQ(sounds.plays[2].feedback->volume(), 1.0f);
}

TEST_F(camera_track_play, a_wrap_fades_following_sounds_and_long_waves_are_clamped)
{
    vfx::camera_track_record record = full_track();
    record.flags = track_looped;
    ccamera_track& track = play(record);
    ASSERT_TRUE(track.update(3.5f));
    ASSERT_EQ(sounds.plays.size(), 2u);
    // The clock would reach 4.5 s, past the end of the track, so this update wraps. The sound that
    // follows the track gets a 0.1 s fade; the bang is left to ring out.
    ASSERT_TRUE(track.update(1));
    EXPECT_EQ(sounds.plays[1].feedback->stopped_with, 0.1f) << "the following sound fades on the wrap";
    EXPECT_EQ(sounds.plays[0].feedback->stopped_with, -1.0f);

    vfx::camera_track_record longer = seconds(0, 10);
    vfx::sound_record huge;
    huge.name = "long";
    huge.time = 1;
    // The wave begins 5000 s before the track, so at 3 s the start offset would be 5003 s, or
    // 5.003e9 microseconds, above the 4.29e9 an unsigned 32-bit value holds. An end at 3000 s is
    // already above the signed limit of 2.147e9. Both have to be clamped before the conversion to
    // integers.
    huge.wave_begin = -5000;
    huge.sound_end = 3000;
    vfx::sound_record early;
    early.name = "early";
    early.time = 2;
    // The opposite case: the wave begins far after the current time, so the start offset would be
    // negative and becomes 0, while the end goes to the lowest signed value.
    early.wave_begin = 1e9f;
    early.sound_end = -1e9f;
    longer.sounds = {huge, early};
    ccamera_track& t = play(longer);
    ASSERT_TRUE(t.update(3));
    // The recorder is shared by both tracks of this test: entries 0 and 1 belong to the first one,
    // 2 and 3 to this one.
    ASSERT_EQ(sounds.plays.size(), 4u);
    EXPECT_EQ(sounds.plays[2].params.start_offset, std::numeric_limits<u32>::max());
    EXPECT_EQ(sounds.plays[2].params.end_offset, std::numeric_limits<s32>::max());
    EXPECT_EQ(sounds.plays[3].params.start_offset, 0u);
    EXPECT_EQ(sounds.plays[3].params.end_offset, std::numeric_limits<s32>::min());
}

TEST_F(camera_track_play, particles_play_in_time_and_stop_at_the_end)
{
    vfx::camera_track_record record = full_track();
    record.particles.push_back({"", 3, 0, 0, 0, 1, 0});
    ccamera_track& track = play(record);
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"stop sparks deferred", "stop "})) << "a new record stops its effects";
    // Drops the calls made while the track was set up, so the list below holds only what playback
    // did.
    hud.calls.clear();
    ASSERT_TRUE(track.update(2.5f));
    ASSERT_TRUE(track.update(1));
    EXPECT_FALSE(track.update(1));
    // The order is part of the check: the effects appear during the first two updates, and both
    // stops come from the third, which passes the end.
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"play sparks 9 1", "wipe", "stop sparks deferred", "stop "}));
}

TEST_F(camera_track_play, a_saved_state_loads_back_and_can_be_skipped)
{
    ccamera_track& track = play(full_track());
    // The sign of the speed is dropped: it is given as -2 and comes back as 2 below, with the
    // direction following from the target.
    track.factor(0.4f, -2);
    track.force_speed(1.5f);
    ASSERT_TRUE(track.update(0.25f));
    // The state has to load both with and without debug information in the archive, as that
    // changes how the fields are written.
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::bytes saved = vfx::archive_bytes(options, [&](u_archive& out) {
            track.save_active(out);
            // A marker behind the state. If loading or skipping read too much or too little, the
            // value read for it would not be 77.
            out.w_u32(0, "after", "u32", 77);
        });
        // A new track with no data of its own: the name and the fades must all come from the
        // archive, and it ends without an owner.
        ccamera_track again;
        u_archive_ptr in = track_test::archive_of(saved);
        again.load_active(*in, 1);
        EXPECT_EQ(in->r_u32(0, "after"), 77u) << "the whole state is read";
        EXPECT_STREQ(again.name.c_str(), "tracks\\full");
        EXPECT_EQ(again.amount(), track.amount());
        EXPECT_EQ(again.amount_state().target, track.amount_state().target);
        EXPECT_EQ(again.weight_state().value, track.weight_state().value);
        EXPECT_EQ(again.weight_state().target, 0.4f);
        EXPECT_EQ(again.weight_state().speed, 2.0f);
        EXPECT_EQ(again.factor(), track.factor());
        EXPECT_FALSE(again.owner().get());
        // A second reader over the same bytes, since the first has already moved past the state.
        // Skipping needs no track but has to consume exactly what loading does.
        u_archive_ptr skip = track_test::archive_of(saved);
        ccamera_track::skip_load_active(*skip);
        EXPECT_EQ(skip->r_u32(0, "after"), 77u);
    }
}

TEST_F(camera_track_play, nearest_keys_are_found_per_channel_and_over_all)
{
    vfx::camera_track_record record = seconds(0, 10);
    record.envelopes[0] = keys({{1, 0}, {4, 0}, {8, 0}});
    record.envelopes[5] = keys({{2, 0}, {6, 0}});
    ccamera_track& track = play(record);
    float prev = 0, next = 0;
    // Channel 0 has keys at 1, 4 and 8, so 5 lies between 4 and 8; the keys of channel 5 are not
    // considered.
    EXPECT_TRUE(track.find_nearest_key(0, 5, prev, next, 0.01f));
    EXPECT_EQ(prev, 4);
    EXPECT_EQ(next, 8);
    // Without a key on one side the call returns false and gives the asked time for that side; the
    // other side is still filled in, here with the key at 1.
    EXPECT_FALSE(track.find_nearest_key(0, 0.5f, prev, next, 0.01f));
    EXPECT_EQ(prev, 0.5f) << "no key before";
    EXPECT_EQ(next, 1);
    EXPECT_FALSE(track.find_nearest_key(3, 5, prev, next, 0.01f));
    EXPECT_EQ(prev, 5);
    // Over all channels the keys are 1, 2, 4, 6 and 8: the nearest before 5 comes from channel 0
    // and the nearest after from channel 5.
    track.find_nearest_key(5, prev, next, 0.01f);
    EXPECT_EQ(prev, 4);
    EXPECT_EQ(next, 6);
}

} // namespace
