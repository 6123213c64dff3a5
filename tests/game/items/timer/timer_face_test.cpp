// The timer faces: the wind-up of a fresh filter, a fresh filter screwed
// on, a falling time shown at once, the digits blinking under a minute,
// the clock refreshed once a blink cycle, the countdown, the saved pair,
// the light bone's rule and a model without it, the digits' scale by the
// render size, the analog hands, and the timer light's range rule and looks.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/items/light_maker.h"
#include "game/items/player_items.h"
#include "game/items/timer/timer_face.h"
#include "game/items/timer/timer_light.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace timer_face_cases {

// Faces run here against a small model that records bone visibility, so the tests can read what a
// face decided without a renderer. A typical case attaches parameters, calls init, moves the
// manual clock, passes a time and a mode to set_time, then reads captions, colour, shown time or
// hands. The fixture's frame helper keeps the clock and the elapsed milliseconds in step, which
// the blink and the wind-up both rely on. The light test and the player's watch test at the end
// build their own objects and follow the same pattern of setup, step and check.
class test_model final : public timer_face_model {
public:
    u16 find_bone(const str_shared& name) const override
    {
        return name == str_shared("light") ? 3 : none;
    }
    // A bone that nobody has switched counts as visible, so a face that wants it hidden has to say
    // so.
    bool bone_shown(u16 bone) const override { return shown.count(bone) ? shown.at(bone) : true; }
    void show_bone(u16 bone, bool visible) override { shown[bone] = visible; }
    bool locator_xform(const str_shared&, _matrix&) const override { return false; }

    std::map<u16, bool> shown;
};

class digital final : public player_timer_digital {};

class analog final : public player_timer_analog {
public:
    // The hands are computed by the code under test and kept here, while the counter tells a real
    // refresh from a call that left the clock alone.
    void apply_world_time(u32 seconds, u32 minutes, u32 hours) override
    {
        hands = hands_of(seconds, minutes, hours);
        ++clock_updates;
    }
    void apply_filter_time(float minutes) override { dial = minutes; }

    hands hands = {};
    // Starts below zero, so a dial that was never set fails the check for a positive value.
    float dial = -1;
    int clock_updates = 0;
};

// The timing takes at most 200 ms a frame.
void pass(level_test::manual_clock& clock, u32 ms)
{
    // Splits a long wait into steps of at most 100 ms, which stays under that limit so that no
    // time is lost. A wait of 501 becomes five steps of 100 and one of 1.
    for (; ms > 100; ms -= 100)
        clock.advance(100);
    clock.advance(ms);
}

using item_doubles::light_maker;

std::string shown(const player_timer_digital& face)
{
    // The first two captions are the minutes and the last two the seconds. With nothing drawn the
    // result is a lone colon, which the clock test uses as its sign of an empty face.
    const auto c = face.captions();
    return std::string(c[0].c_str()) + c[1].c_str() + ":" + c[2].c_str() + c[3].c_str();
}

class timer_face_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        params.light_bone = "light";
        // Four different colours, so the value a face reports tells which parameter it chose.
        params.color = 1;
        params.color_active = 2;
        params.color_time = 3;
        params.color_vs = 4;
        face.model = &model;
        // The face goes on reading this object after the call: tests change the parameters later
        // and see the effect without attaching them again. The parameters and the model are
        // declared before the face, so they are destroyed after it.
        face.current_params(params);
        face.init();
    }
    // One frame of `ms` with the time shown.
    void frame(u32 time, u32 ms = 33, timer_mode mode = timer_filter, int spend = 0)
    {
        // The clock moves before the face is told the time, so the face sees this frame's time and
        // not the last one's.
        pass(clock, ms);
        face.set_time(time, spend, ms, 1, mode);
    }

    level_test::manual_clock clock;
    test_model model;
    player_timer_digital::static_params params;
    digital face;
};

TEST_F(timer_face_test, a_fresh_filter_winds_up_over_about_a_second)
{
    frame(300);
    EXPECT_EQ(face.filter_time, 0u) << "the unset filter time starts the wind-up at 0";
    EXPECT_GT(face.shown_time, 0u);
    EXPECT_LT(face.shown_time, 300u);
    int frames = 1;
    // Each frame adds about 300 * 33 / 1000 = 9.9 seconds to the display, so some 31 frames reach
    // 300. The limit of 100 ends the loop if the face stops climbing.
    while (face.shown_time < 300 && frames < 100) {
        frame(300);
        ++frames;
    }
    EXPECT_NEAR(frames, 31, 2) << "about one second of 33 ms frames";
    frame(300);
    EXPECT_EQ(face.shown_time, 300u) << "an overshoot comes back to the time";
    EXPECT_EQ(shown(face), "05:00");

    // A fresh filter (40 s to 400 s) winds up again; a falling time jumps.
    face.force_filter_time(40);
    // The new start is 40, so the gap is 360 and one frame adds about 12, well short of 400.
    frame(400);
    EXPECT_GT(face.shown_time, 40u);
    EXPECT_LT(face.shown_time, 400u);
    frame(30);
    EXPECT_EQ(face.shown_time, 30u) << "a falling time is shown at once";
    EXPECT_EQ(face.filter_time, 30u);
}

TEST_F(timer_face_test, a_saved_pair_out_of_step_never_counts_the_face_down)
{
    // With a filter time of 500 and a time of 300 the gap is negative, and in unsigned arithmetic
    // 300 - 500 would become a huge step. The face has to jump to 300 instead.
    face.filter_time = 500;
    face.shown_time = 100;
    frame(300);
    EXPECT_EQ(face.shown_time, 300u) << "the filter time above the time: a jump, no wrap";
    face.filter_time = face.shown_time = timer_face::none;
    frame(59, 33, timer_countdown);
    EXPECT_EQ(face.shown_time, 59u) << "a countdown with nothing shown jumps";
    EXPECT_EQ(shown(face), "00:59");
    EXPECT_EQ(face.colour(), 4u);
}

TEST_F(timer_face_test, a_wind_up_step_stops_at_the_time)
{
    struct row {
        const char* what;
        u32 filter, shown, time, ms;
        const char* digits;
    };
    // Each row would pass its target if the step were added unchecked. In the first, 300 * 200 /
    // 1000 = 60 would take 290 to 350. In the second, 1.4 rounded up to 2 would take 6 to 8. In
    // the third, the sum would not fit in 32 bits. The last digits also show that minutes are not
    // cut to two places: 4294967294 seconds are 71582788 minutes and 14 seconds.
    const row rows[] = {
        {"a saved pair out of step, one step short", 0, 290, 300, 200, "05:00"},
        {"a step rounded up past a small time", 0, 6, 7, 200, "00:07"},
        {"a step past the last u32", 0, 0xFFFFFFF0u, 0xFFFFFFFEu, 200, "71582788:14"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        face.filter_time = r.filter;
        face.shown_time = r.shown;
        frame(r.time, r.ms);
        EXPECT_EQ(face.shown_time, r.time) << "never more than the time, never wrapped";
        EXPECT_EQ(shown(face), r.digits);
    }
}

TEST_F(timer_face_test, under_a_minute_the_digits_blink_with_the_separator)
{
    // Forcing the time to the value shown later leaves no wind-up, so blinking is the sole change
    // over the 60 frames, about two seconds.
    face.force_filter_time(59);
    int hidden = 0, separator = 0;
    for (int i = 0; i < 60; ++i) {
        frame(59);
        hidden += !face.digits_shown();
        separator += face.separator_shown();
        EXPECT_EQ(face.digits_shown(), face.separator_shown()) << "together";
    }
    // The digits and the separator agree in each frame, so hidden and separator add up to 60.
    // Asking for more than 20 of both keeps the face from passing while it is lit or dark nearly
    // all the time.
    EXPECT_GT(hidden, 20);
    face.force_filter_time(60);
    for (int i = 0; i < 60; ++i) {
        frame(60);
        EXPECT_TRUE(face.digits_shown()) << "a minute stays lit";
    }
    EXPECT_GT(separator, 20);
}

TEST_F(timer_face_test, the_clock_refreshes_once_a_blink_cycle)
{
    // The three calls come at 400, 600 and 1101 ms of the manual clock, and the last is the first
    // to draw. The digits come from the computer's local time, not from the manual clock or the 0
    // passed in.
    frame(0, 400, timer_clock);
    EXPECT_EQ(shown(face), ":") << "nothing before the first full cycle";
    frame(0, 200, timer_clock);
    EXPECT_EQ(shown(face), ":") << "the phase went on";
    frame(0, 501, timer_clock);
    const local_clock now = local_clock::now();
    EXPECT_EQ(face.captions()[0], str_shared(std::to_string(now.hours / 10).c_str()));
    EXPECT_LE(now.minutes, 59u);
    EXPECT_EQ(face.colour(), 3u);
}

TEST_F(timer_face_test, back_from_another_mode_the_clock_shows_at_once)
{
    face.force_filter_time(125);
    frame(125);
    ASSERT_EQ(shown(face), "02:05");
    // The local time is read on both sides of the frame, because the minute may turn between them.
    // Either reading is then a correct display.
    const local_clock before = local_clock::now();
    frame(125, 33, timer_clock);
    const local_clock after = local_clock::now();
    const auto reads = [](const local_clock& c) {
        char text[8];
        std::snprintf(text, sizeof text, "%02u:%02u", unsigned(c.hours % 100), unsigned(c.minutes % 100));
        return std::string(text);
    };
    EXPECT_TRUE(shown(face) == reads(before) || shown(face) == reads(after))
        << "not the filter's digits in the clock's colour: " << shown(face);
}

TEST_F(timer_face_test, the_light_bone_follows_the_level_and_a_model_without_it_is_told_once)
{
    // Setup may already have left the bone hidden, so level 0 passes either by changing nothing or
    // by hiding it. The next call reports a change, which proves that the bone was hidden by then.
    // Levels 0 and 1 hide the bone, 2 and 3 show it.
    EXPECT_TRUE(face.update_lightmeter(0) == false || !model.shown[3]);
    EXPECT_TRUE(face.update_lightmeter(2)) << "lit: the digital face shows its bone";
    EXPECT_FALSE(face.update_lightmeter(3)) << "already shown";
    EXPECT_TRUE(face.update_lightmeter(1));
    EXPECT_FALSE(model.shown[3]);

    support::log_capture log;
    params.light_bone = "absent";
    // Init runs twice on purpose: the second run finds the same bone missing and must not log it
    // again.
    face.init();
    face.init();
    EXPECT_FALSE(face.update_lightmeter(2)) << "no bone: nothing to change";
    EXPECT_EQ(log.count("has no light bone"), 1);
}

TEST_F(timer_face_test, a_model_without_the_named_locators_is_told_once_naming_them)
{
    support::log_capture log;
    face.init();
    EXPECT_EQ(log.count("has no locator"), 0) << "no locators named, none missing";
    // The test model knows the name "light", so that locator is not reported. The missing ones
    // share a single message, with the digit locators before the text locator.
    params.locators[0] = "light";
    params.locators[2] = "digit2";
    params.locator_text = "dot";
    face.init();
    face.init();
    EXPECT_EQ(log.count("has no locator \"digit2\", \"dot\";"), 1) << "the model's \"light\" is there";
    EXPECT_EQ(log.count("has no locator"), 1);
}

TEST_F(timer_face_test, the_saved_pair_comes_back)
{
    // The largest 32-bit value shows that the pair is saved at full width and without a sign.
    face.force_filter_time(0xFFFFFFFF);
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { face.save_active(out); });
    digital other;
    u_archive_ptr in =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
    other.load_active(*in);
    EXPECT_EQ(other.filter_time, 0xFFFFFFFFu);
    EXPECT_EQ(other.shown_time, 0xFFFFFFFFu);
}

TEST(timer_analog, the_hands_follow_the_clock_and_the_dial_the_filter)
{
    level_test::manual_clock clock;
    analog face;
    player_timer_analog::static_params params;
    face.current_params(params);
    face.init();
    clock.advance(33);
    face.set_time(120, 0, 33, 0, timer_clock);
    EXPECT_EQ(face.clock_updates, 0);
    EXPECT_GT(face.dial, 0.0f) << "the dial winds in every mode";
    // The first call came at 33 ms, too early for a refresh, and this one comes at 534 ms.
    pass(clock, 501);
    face.set_time(120, 0, 33, 0, timer_clock);
    EXPECT_EQ(face.clock_updates, 1);
    // Each hand is given in hour marks. 30 seconds and 45 minutes divide by 5 to give 6 and 9, and
    // the hour is 15.75 less 12, or 3.75. The seconds do not move the minute hand, which would
    // otherwise stand at 9.1.
    const player_timer_analog::hands h = player_timer_analog::hands_of(30, 45, 15);
    EXPECT_FLOAT_EQ(h.sec, 6.0f);
    EXPECT_FLOAT_EQ(h.min, 9.0f);
    EXPECT_FLOAT_EQ(h.hour, 3.75f);
}

// A font pixel on the face: 1/W along the line, 1/H up; three screens side
// by side keep one screen's proportions, just under three do not.
TEST(timer_digital, the_digits_scale_by_the_render_size)
{
    struct row {
        u32 width, height;
        float across, up;
    };
    // 3840 is 4.8 times 800, so the width is divided by three to give 1280. 2399 falls just below
    // three times the height and is used whole, while 2400 meets the limit exactly and becomes
    // 800. A size of zero gives a scale of 1 instead of a division by zero.
    for (const row& r : {row{1280, 800, 1 / 1280.0f, 1 / 800.0f}, row{3840, 800, 1 / 1280.0f, 1 / 800.0f},
                         row{2399, 800, 1 / 2399.0f, 1 / 800.0f}, row{2400, 800, 1 / 800.0f, 1 / 800.0f},
                         row{0, 0, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << r.width << " x " << r.height);
        const _matrix m = player_timer_digital::text_scale(r.width, r.height);
        EXPECT_FLOAT_EQ(m.i.x, r.across);
        EXPECT_FLOAT_EQ(m.j.y, -r.up) << "the font's y runs down, the face's up";
        EXPECT_FLOAT_EQ(m.c.x, 0.0f);
    }
}

TEST(timer_light, the_looks_follow_the_range_rule)
{
    light_maker renderer;
    player_timer_lightmeter::static_params params;
    params.light_radius = 1000;
    params.light_radius_active = 0;
    params.light_color_active = {1, 0, 0, 1};
    player_timer_lightmeter light;
    light.current_params(params);
    // Switching before init has no light to act on and is not remembered: after init the range is
    // the ordinary look's 100, not the active one's 0.01.
    light.switch_light(true);
    EXPECT_FALSE(light.active_look()) << "no light yet";
    light.init();
    ASSERT_TRUE(light.light());
    EXPECT_FLOAT_EQ(light.light()->data.range, 100.0f) << "a radius of 1000 gives 100";
    light.switch_light(true);
    EXPECT_TRUE(light.active_look());
    EXPECT_FLOAT_EQ(light.light()->data.range, 0.01f) << "a radius of 0 gives 0.01";
    EXPECT_FLOAT_EQ(light.light()->data.color.y, 0.0f);
    params.light_offset = {0, 0, 1};
    // The offset was changed after the parameters were attached, and the light still follows it.
    // The matrix has no rotation, so the offset of 1 adds to the position's 7 and gives 8.
    light.update_light({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}});
    EXPECT_FLOAT_EQ(light.light()->data.position.z, 8.0f);
    light.deinit();
    EXPECT_FALSE(light.light());
}

} // namespace timer_face_cases

namespace timer_face_cases {

using player_object = uobject_t<cplayer, 0, 25>;

TEST(player_watches, both_watches_show_the_frames_countdown_which_runs_once_a_frame)
{
    level_test::manual_clock clock;
    gtl::intrusive_ptr<player_object> player = new player_object;
    player->vs_delay_time(59500);
    player->vs_delay_time_activate(1);
    clock.advance(33);
    // The delay is in milliseconds: 59500 less 500 leaves 59000, shown as 59 seconds. The analog
    // dial covers half of 59 in 500 ms, and 29.5 is rounded to 30.
    player->update_timer_device(500);
    EXPECT_EQ(shown(player->items().digits()), "00:59");
    EXPECT_EQ(player->items().digits().mode(), timer_countdown);
    EXPECT_EQ(player->items().timer_Oska().view()->face().shown_time, 30u)
        << "the survival watch keeps time too, its dial winding up from 0 over a second";
    player->update_timer_device(1000);
    EXPECT_EQ(shown(player->items().digits()), "00:58") << "one second off, not three";
    // Forcing the time reaches both watches at once, replacing the countdown's 58 on one and the
    // dial's half-finished wind-up on the other.
    player->force_filter_timer(90);
    EXPECT_EQ(player->items().timer().view()->face().shown_time, 90u);
    EXPECT_EQ(player->items().timer_Oska().view()->face().filter_time, 90u);
}

} // namespace timer_face_cases
