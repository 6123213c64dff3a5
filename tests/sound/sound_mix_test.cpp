// The sound manager's buses, its HDR window, its console settings, the
// output's conversion to 16 bits, and the device callback without a device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/threading/thread.h"
#include "sound/manager/sound_manager_impl.h"
#include "sound/output/audio_buffer.h"
#include "sound/output/sound_manager_ex.h"
#include "sound/sound_metadata_writer.h"
#include "support/disk_audio.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/variables.h"

namespace {

// ---- buses ---------------------------------------------------------------------

struct bus_case {
    const char* name;
    // A plain function pointer, so the rows' lambdas capture nothing and get the manager as their
    // argument. It runs once on a fresh manager, before the single ramp.
    void (*steer)(sound_manager&);
    // Seconds handed to that one ramp_buses call. A step of 0 still recomputes the final volumes,
    // which the immediate mute relies on.
    float step;
    u32 bus;
    // Expected after the ramp. A video shows up in blend and a music mute in mute, while direct
    // volume and headroom show only in final_volume.
    float blend, mute, final_volume;
};

// A blend covers the distance to its target in the given time: from 1 to 0 over 1 s, a step of
// 0.25 s leaves 0.75. The target is held at 0 before that rate counts: -1 over 2 s gives 0.5 after
// 1 s, where an unheld target would already have reached 0.
const bus_case bus_cases[] = {
    {"a blend over 1 s moves a quarter in 0.25 s", [](sound_manager& s) { s.blend_volume(2, 0, 1); }, 0.25f, 2,
     0.75f, 1, 0.75f},
    {"a blend lands on its target", [](sound_manager& s) { s.blend_volume(2, 0.5f, 1); }, 1.0f, 2, 0.5f, 1, 0.5f},
    {"a blend of time 0 never advances", [](sound_manager& s) { s.blend_volume(2, 0.5f, 0); }, 1.0f, 2, 1, 1, 1},
    {"a blend below 0 aims at 0", [](sound_manager& s) { s.blend_volume(3, -1, 2); }, 1.0f, 3, 0.5f, 1, 0.5f},
    {"direct 7 is held at 4", [](sound_manager& s) { s.direct_volume(5, 7); }, 0.1f, 5, 1, 1, 4},
    {"the music fades at 1 a second when muted", [](sound_manager& s) { s.music_mute(true, false); }, 0.25f, 1, 1,
     0.75f, 0.75f},
    {"the music is silent at once when muted immediately", [](sound_manager& s) { s.music_mute(true, true); }, 0.0f,
     1, 1, 0, 0},
    {"a video fades the effects to 0 within 20 ms", [](sound_manager& s) { s.video_playing(true); }, 0.02f, 2, 0, 1,
     0},
    {"a video leaves the video's bus", [](sound_manager& s) { s.video_playing(true); }, 0.02f, 4, 1, 1, 1},
    {"bus 0 keeps the headroom of 0.9", [](sound_manager&) {}, 0.1f, 0, 1, 1, 0.9f},
    {"a video leaves bus 0", [](sound_manager& s) { s.video_playing(true); }, 0.02f, 0, 1, 1, 0.9f},
};

TEST(sound_buses, each_update_ramps_the_blends_and_mutes_and_multiplies_the_final_volumes)
{
    for (const bus_case& c : bus_cases) {
        // A new manager for each row, so that a blend, a mute or a video of one row cannot leak
        // into the next.
        sound_manager sounds;
        c.steer(sounds);
        sounds.ramp_buses(c.step);
        EXPECT_NEAR(sounds.buses().blend[c.bus], c.blend, 1e-5f) << c.name;
        EXPECT_NEAR(sounds.buses().mute[c.bus], c.mute, 1e-5f) << c.name;
        // Checked apart from blend and mute because it has more factors: with both at 1, bus 5
        // still ends at 4 through its direct volume and bus 0 at 0.9 through the headroom.
        EXPECT_NEAR(sounds.buses().final_volume[c.bus], c.final_volume, 1e-5f) << c.name;
    }
}

TEST(sound_buses, while_loading_the_blends_wait_and_only_mute_and_user_volume_count)
{
    sound_manager sounds;
    sounds.blend_volume(2, 0, 1);
    sounds.direct_volume(2, 0.5f);
    sounds.loader(true);
    // Half of the one-second blend would pass here. Neither that blend nor the direct volume of
    // 0.5 may show, so the final volume stays 1.
    sounds.ramp_buses(0.5f);
    EXPECT_FLOAT_EQ(sounds.buses().blend[2], 1);
    EXPECT_FLOAT_EQ(sounds.buses().final_volume[2], 1);
    sounds.loader(false);
    sounds.ramp_buses(0.5f);
    // The blend starts moving only now: 0.5 s of 1 s takes it from 1 to 0.5, and the direct volume
    // of 0.5 counts again, which gives 0.25. Had the time spent loading counted, the blend would
    // be 0 and so would the product.
    EXPECT_FLOAT_EQ(sounds.buses().final_volume[2], 0.5f * 0.5f);
    // The end of a map puts the direct volume back to 1 and aims the blend at 1. For the blend
    // only the target is checked, as no ramp follows.
    sounds.on_map_end();
    EXPECT_FLOAT_EQ(sounds.buses().direct[2], 1);
    EXPECT_FLOAT_EQ(sounds.buses().blend_target[2], 1);
}

// ---- the HDR window --------------------------------------------------------------

TEST(sound_hdr, with_no_voice_the_window_rises_to_its_lowest_top_and_falls_at_the_release_speed)
{
    // A new manager counts its device as absent, so the first update_hdr leaves the window at 55
    // and 20 until device_absent(false).
    sound_manager sounds;
    EXPECT_FLOAT_EQ(sounds.hdr().top, 55);
    EXPECT_FLOAT_EQ(sounds.hdr().bottom, 20);
    sounds.update_hdr(0.016f);
    EXPECT_FLOAT_EQ(sounds.hdr().top, 55) << "no HDR while no device mixes";
    sounds.device_absent(false);
    sounds.update_hdr(0.016f);
    EXPECT_NEAR(sounds.hdr().total, -30, 1e-4f);
    // The rise is not limited by the release speed: 0.016 s at 200 dB a second would allow only
    // 3.2 dB, yet the top goes from 55 to 85 in one step.
    EXPECT_FLOAT_EQ(sounds.hdr().top, 85);
    // The bottom is the top less the window's size: 85 - 75 = 10.
    EXPECT_FLOAT_EQ(sounds.hdr().bottom, 10);

    uconsole::cmd_float* lowest = console()->get_float("s_hdr_lmin_top");
    uconsole::cmd_float* size = console()->get_float("s_hdr_lsize");
    // Stops the test before any setting is changed if a variable is not registered. The values
    // themselves are set through console commands, as a user would set them.
    ASSERT_TRUE(lowest && size);
    // Lowering the floor of the top from 85 to 60 leaves room to fall: 0.1 s takes off 20 dB and
    // gives 65. The next step of 1 s could take off 200 dB and is stopped at 60.
    console()->execute("s_hdr_lmin_top 60");
    sounds.update_hdr(0.1f);
    EXPECT_FLOAT_EQ(sounds.hdr().top, 85 - 0.1f * 200) << "falls at 200 dB a second";
    sounds.update_hdr(1.0f);
    EXPECT_FLOAT_EQ(sounds.hdr().top, 60) << "down to the lowest top";
    console()->execute("s_hdr_lsize 0");
    sounds.update_hdr(0.1f);
    // A size of 0 counts as 1 dB, so the bottom is 60 - 1 = 59 and never meets the top.
    EXPECT_FLOAT_EQ(sounds.hdr().bottom, 59) << "a window of at least 1 dB";
    // Console variables are shared by the whole process. The values go back to 85 and 75, which
    // the registration test below expects to find.
    console()->execute("s_hdr_lmin_top 85");
    console()->execute("s_hdr_lsize 75");
}

// ---- the listener ----------------------------------------------------------------

TEST(sound_update, the_listener_takes_steps_of_at_most_0_1_s_and_is_in_sector_0_without_a_lookup)
{
    // Time moves only through advance, so the listener's steps can be checked exactly, whatever
    // the speed of the machine.
    level_test::manual_clock clock;
    sound_manager sounds;
    sounds.running(true);
    sounds.level_load();
    // 0xFFFF stands until the first update after the level is loaded has placed the listener.
    EXPECT_EQ(sounds.listener_sector(), 0xFFFF);
    sounds.update({1, 2, 3}, {0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(sounds.listener_sector(), 0) << "no sector lookup: sector 0";
    EXPECT_TRUE(sounds.listener_moved());
    struct step_case {
        u32 ms;
        float listener_step;
    };
    // 150 ms lies beyond the limit and is cut to 0.1 s, and 100 ms lies right on it. The position
    // stays the same throughout, so none of these updates may report a move.
    for (const step_case& c : {step_case{50, 0.05f}, step_case{150, 0.1f}, step_case{100, 0.1f}}) {
        clock.advance(c.ms);
        sounds.update({1, 2, 3}, {0, 0, 1}, {0, 1, 0});
        EXPECT_NEAR(sounds.listener_step(), c.listener_step, 1e-4f) << c.ms << " ms";
        EXPECT_FALSE(sounds.listener_moved()) << "the listener stood";
    }
    clock.advance(20);
    sounds.update({1, 2, 3.01f}, {0, 0, 1}, {0, 1, 0});
    EXPECT_TRUE(sounds.listener_moved()) << "a move of 1 cm";
    // One update after the load, three in the loop and one for the move make five. The call after
    // running(false) must not add a sixth.
    EXPECT_EQ(sounds.update_count(), 5u);
    sounds.running(false);
    sounds.update({1, 2, 3}, {0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(sounds.update_count(), 5u) << "a manager that does not run does not update";
}

// ---- voices -----------------------------------------------------------------------

// Three looped sounds at the listener, of weights 1, 3 and 2, on a manager
// of two voices whose device "mixes" (no file is read: the voices wait).
class sound_voices : public ::testing::Test {
protected:
    void SetUp() override
    {
        usound::configuration config{2, 1, 1, 0.001f};
        sounds._initialize(&config);
        // The definitions are written to bytes and read back through load, so the manager gets its
        // sounds the way it would from a metadata file. "hum" serves the three sounds and the
        // first music, "drone" the music that replaces it.
        vfx::sound_metadata meta = vfx::sound_metadata::with_presets();
        meta.definitions.push_back(vfx::sound_definition::looped("hum", 44100, 3));
        meta.definitions.push_back(vfx::sound_definition::looped("drone", 44100 * 4, 3));
        const vfx::bytes file = vfx::sound_metadata_bytes(meta, 0);
        sounds.load(*create_u_archive_stream(
                        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size())))),
                    nullptr);
        // Both switches are needed: a manager that does not run ignores update, and without a
        // device no sound wins a voice.
        sounds.running(true);
        sounds.device_absent(false);
        for (u32 i = 0; i < 3; ++i) {
            sounds.create(handles[i], str_shared("hum"));
            usound::play_params params;
            params.flags = usound::play_flag::looped | usound::play_flag::at_listener | usound::play_flag::object;
            // The weight is the only thing that sets the three sounds apart, so it alone decides
            // who gets a voice.
            params.priority = weights[i];
            sounds.play(handles[i], params);
        }
    }
    // The handles let go of their sounds while the manager still stands. The other way round they
    // would hold on to sounds of a manager already torn down.
    void TearDown() override
    {
        for (usound::sound& handle : handles)
            handle.destroy();
        sounds._destroy();
    }
    void update()
    {
        // 20 ms is well under the listener's limit of 0.1 s, so no step is cut short.
        clock.advance(20);
        sounds.update({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    // The update that makes the emitters, and the one that starts them.
    void start()
    {
        update();
        update();
    }
    // Finds the voice by identity: its emitter's feedback must be the very object the handle
    // refers to, as all three sounds share one name. Voices without an emitter are skipped, and
    // nullptr means that the sound has no voice at the moment.
    sound_target_ex* voice_of(u32 sound)
    {
        for (u32 v = 0; v < sounds.voice_count(); ++v)
            if (sounds.voice(v).emitter() && &sounds.voice(v).emitter()->feedback() == handles[sound].feedback.get())
                return &sounds.voice(v);
        return nullptr;
    }

    // The log and the clock are declared before the manager, so both exist when it is constructed
    // and outlive it.
    support::log_capture log;
    level_test::manual_clock clock;
    sound_manager sounds;
    usound::sound handles[3];
    // Neither rising nor falling, so the order played (1, 3, 2) differs from the ranked order (3,
    // 2, 1) and a missing sort would show.
    const float weights[3] = {1, 3, 2};
};

TEST_F(sound_voices, the_two_weightiest_sounds_win_the_two_voices_and_the_emitters_are_ranked)
{
    start();
    ASSERT_EQ(sounds.emitters().size(), 3u);
    // They start in the order played: weight 1 takes voice 0, the first
    // free one, weight 3 voice 1, and weight 2 the voice of weight 1.
    EXPECT_EQ(voice_of(2), &sounds.voice(0));
    EXPECT_EQ(voice_of(1), &sounds.voice(1));
    EXPECT_EQ(voice_of(0), nullptr) << "the lightest runs virtually";
    // One more update after the voices have changed hands, so that the order of the emitters and
    // the priorities kept by the voices have settled.
    update();
    EXPECT_FLOAT_EQ(sounds.emitters()[0]->priority(), 3) << "ranked highest first";
    EXPECT_FLOAT_EQ(sounds.emitters()[1]->priority(), 2);
    EXPECT_FLOAT_EQ(sounds.emitters()[2]->priority(), 1);
    EXPECT_FLOAT_EQ(sounds.voice(0).priority(), 2) << "a voice takes its emitter's priority";
}

TEST_F(sound_voices, game_time_sounds_lose_their_voices_while_paused_and_the_emitters_go_on)
{
    start();
    // Makes sure there is a voice to lose. Otherwise the checks for nullptr below would pass
    // without the pause doing anything.
    ASSERT_NE(voice_of(1), nullptr);
    sounds.pause(true);
    update();
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(voice_of(i), nullptr) << "sound " << i;
    EXPECT_EQ(sounds.emitters().size(), 3u) << "the emitters keep being updated";
    for (u32 i = 0; i < 3; ++i)
        EXPECT_TRUE(handles[i].live()) << "sound " << i;
    sounds.pause(false);
    // A stopped voice is had again once its I/O task (a file that is not
    // there) has ended.
    for (u32 i = 0; i < 1000 && !voice_of(1); ++i) {
        // The I/O task ends in real time, which the manual clock does not give it, so the loop
        // really waits. It is bounded by 1000 rounds, and the check below reports a voice that
        // never came back.
        threading::yield(1);
        update();
    }
    EXPECT_NE(voice_of(1), nullptr) << "a voice again once the game runs";
}

TEST_F(sound_voices, new_background_music_starts_where_the_old_one_was_while_the_old_one_fades_out)
{
    // The numbers after the name are the fade-in, a further time and the volume: the second call
    // below passes 1 and finds it again in fade_in, and 0.25 is read back as the volume.
    sounds.background_music(str_shared("hum"), 0.5f, 0.5f, 0.25f);
    start();
    // Kept as a reference of its own, because the manager's music handle moves on to the new sound
    // while the old one must still be asked about its fade.
    const usound::feedback_ref first = sounds.music().handle.feedback;
    ASSERT_TRUE(first);
    const play_feedback* was = static_cast<play_feedback*>(first->cast_feedback());
    EXPECT_EQ(was->params().flags, 0x13u);
    EXPECT_EQ(was->bus(), 1u);
    for (u32 i = 0; i < 10; ++i)
        update();
    // The volume is the one asked for, without the fade: only 12 updates of 20 ms, 0.24 s, have
    // passed of a fade-in of 0.5 s.
    EXPECT_FLOAT_EQ(first->volume(), 0.25f);
    const float played = first->time_current();
    // Guards the comparison below: with a position near 0, a new music that simply began at its
    // start would pass as well.
    EXPECT_GT(played, 0.1f);
    sounds.background_music(str_shared("drone"), 1, 2, 0.25f);
    update();
    EXPECT_EQ(first->request(), usound::play_feedback::request_fade) << "the old music fades out";
    const usound::feedback_ref second = sounds.music().handle.feedback;
    ASSERT_TRUE(second && second != first);
    const play_feedback* now = static_cast<play_feedback*>(second->cast_feedback());
    EXPECT_EQ(now->source_name(), str_shared("drone"));
    // start_offset counts microseconds. The tolerance of 1 ms is tighter than one update of 20 ms,
    // so the offset must be the position from before the update that follows the change.
    EXPECT_NEAR(float(now->params().start_offset) / 1e6f, played, 0.001f) << "where the old one was";
    EXPECT_FLOAT_EQ(now->params().fade_in, 1);
    sounds.background_music(str_shared(), 1, 2, 0.25f);
    update();
    EXPECT_FALSE(sounds.music().handle.feedback) << "no name: the music stops";
    EXPECT_EQ(second->request(), usound::play_feedback::request_fade);
}

TEST_F(sound_voices, without_a_device_no_sound_keeps_or_wins_a_voice)
{
    start();
    ASSERT_NE(voice_of(1), nullptr);
    // Unlike the pause, this takes the voices away for want of a device, but the emitters stay
    // here too: all three are still counted after the update.
    sounds.device_absent(true);
    update();
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(voice_of(i), nullptr) << "sound " << i;
    EXPECT_EQ(sounds.emitters().size(), 3u);
}

// ---- console settings ----------------------------------------------------------

struct volume_case {
    const char* line;
    u32 bus;
    bool accepted;
    // Read only for accepted lines; for a refused one the 0 is a filler and the volume from before
    // the command is expected.
    float stored;
};

// The range reaches from -0.001 to 1.001, and a value within the slack is kept rather than pulled
// to 0 or 1: 1.0005 and -0.0005 are stored as they are, while 1.002, -0.002 and nan are refused.
// "volume" and "s_master_volume" both set bus 0.
const volume_case volume_cases[] = {
    {"volume 1.0005", 0, true, 1.0005f},       {"volume 1.002", 0, false, 0},
    {"s_master_volume 1.002", 0, false, 0},    {"s_master_volume 0.7", 0, true, 0.7f},
    {"s_music_volume nan", 1, false, 0},       {"s_music_volume 0.3", 1, true, 0.3f},
    {"volume -0", 0, true, 0},                 {"s_effects_volume -0.0005", 2, true, -0.0005f},
    {"s_effects_volume -0.002", 2, false, 0},  {"s_dialogs_volume 0.25", 3, true, 0.25f},
};

TEST(sound_settings, the_volume_commands_take_their_range_with_0_001_slack_and_store_the_value_as_given)
{
    // The console commands act on the process's one manager, so a local one would not see them.
    sound_manager& sounds = sound_manager_impl();
    for (const volume_case& c : volume_cases) {
        // A new capture for each line, so that the message of an earlier refusal cannot count for
        // this one.
        const support::log_capture log;
        const float before = sounds.buses().user[c.bus];
        console()->execute("%s", c.line);
        if (c.accepted) {
            EXPECT_FLOAT_EQ(sounds.buses().user[c.bus], c.stored) << c.line;
            EXPECT_FALSE(log.has("~ invalid syntax")) << c.line;
        } else {
            EXPECT_FLOAT_EQ(sounds.buses().user[c.bus], before) << c.line;
            EXPECT_TRUE(log.has("~ valid arguments: float value in range [0.000,1.000]")) << c.line;
        }
    }
    // Depends on the order of the rows: 0.7 is stored first, and "volume -0" is the last line
    // accepted for bus 0.
    EXPECT_FLOAT_EQ(sounds.user_master_volume(), 0);
    EXPECT_FLOAT_EQ(sounds.user_music_volume(), 0.3f);
    uconsole::command* master = console()->command_find("s_master_volume");
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->flags() & uconsole::command::registration_bits, 0x1B);
    EXPECT_EQ(console()->command_find("volume")->flags() & uconsole::command::registration_bits, 0x13);
    console()->execute("s_master_volume 0.456");
    uconsole::status_text text;
    master->status(text);
    // The status shows two decimals, rounded: 0.456 reads 0.46.
    EXPECT_STREQ(text, "0.46");
    u_vector<uconsole::enum_value> values;
    // Offered in steps of 0.05 from 0 to 1, both ends included: 1 / 0.05 + 1 = 21. The caption is
    // the same value in percent, so 0.05 is shown as 5.
    EXPECT_EQ(master->enum_values(values), 21u);
    EXPECT_EQ(values[1].value, str_shared("0.05"));
    EXPECT_EQ(values[1].caption, str_shared("5"));
    EXPECT_EQ(values[20].value, str_shared("1.00"));
    // Sets the four user volumes of the shared manager to 1, so that the values stored above do
    // not reach later tests. "volume" also undoes the 0.456, as it writes the same bus.
    for (u32 bus = 0; bus < 4; ++bus)
        console()->execute("%s 1", bus == 0 ? "volume" : bus == 1 ? "s_music_volume" : bus == 2 ? "s_effects_volume" : "s_dialogs_volume");
}

TEST(sound_settings, the_hdr_variables_and_the_language_command_are_registered)
{
    struct float_case {
        const char* name;
        float value, maximum;
    };
    // Holds only while other tests put back what they change, as the HDR test does for
    // s_hdr_lmin_top and s_hdr_lsize. The headroom of 0.9 is the factor seen on bus 0 above.
    for (const float_case& c : {float_case{"s_master_headroom", 0.9f, 1}, float_case{"s_hdr_lmin_top", 85, 1000},
                                float_case{"s_hdr_release_speed", 200, 1000}, float_case{"s_hdr_lsize", 75, 1000},
                                float_case{"s_hdr_cutoff", 10, 1000}}) {
        uconsole::cmd_float* variable = console()->get_float(c.name);
        ASSERT_NE(variable, nullptr) << c.name;
        EXPECT_FLOAT_EQ(variable->get_value(), c.value) << c.name;
        EXPECT_FLOAT_EQ(variable->get_max(), c.maximum) << c.name;
        EXPECT_EQ(variable->flags() & uconsole::command::registration_bits, 3) << c.name;
    }
    for (const char* name : {"s_hdr_graph", "s_dbg_portals", "s_dbg_peak_meter"}) {
        uconsole::cmd_integer* variable = console()->get_integer(name);
        ASSERT_NE(variable, nullptr) << name;
        EXPECT_EQ(variable->get_value(), 0) << name;
    }
    uconsole::command* language = console()->command_find("lang_sound");
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->flags() & uconsole::command::registration_bits, 0x0B);
    uconsole::status_text text;
    language->info(text);
    EXPECT_STREQ(text, "<language_sound #>");
}

// ---- languages -------------------------------------------------------------------

TEST(sound_languages, without_sound_languages_any_name_is_requested_and_none_is_current_yet)
{
    sound_manager sounds;
    sounds.language("");
    EXPECT_EQ(sounds.language_target(), str_shared(""));
    sounds.language("ru");
    EXPECT_EQ(sounds.language_target(), str_shared("ru"));
    // Setting a language changes only the target; the current one is still empty after two
    // requests.
    EXPECT_EQ(sounds.language(), str_shared()) << "current only once applied";
    const std::string long_name(300, 'x');
    sound_manager& running = sound_manager_impl();
    const str_shared before = running.language_target();
    console()->execute("lang_sound %s", long_name.c_str());
    // Only an upper bound: the name may arrive shortened, but never longer than the 300 characters
    // given.
    EXPECT_LE(running.language_target().size(), 300u);
    // Gives the shared manager back the target it had before the long name.
    running.language(before.c_str());
}

// ---- conversion ------------------------------------------------------------------

struct conversion_case {
    float value;
    u32 channels;
    s16 expected;
};

// Two channels truncate and eight round: 0.5 x 32767 = 16383.5 becomes 16383 on two and 16384 on
// eight. Values beyond 1 are held at 32767 either way, and the negative end is -32767, not -32768.
// Infinities are not held but become 0, like NaN.
const conversion_case conversion_cases[] = {
    {1.5f, 2, 32767},  {-1.5f, 2, -32767}, {1.5f, 8, 32767},   {-1.5f, 8, -32767},  {0.5f, 2, 16383},
    {0.5f, 8, 16384},  {-0.5f, 2, -16383}, {-0.5f, 8, -16384}, {0.0f, 2, 0},        {1.0f, 2, 32767},
    {std::numeric_limits<float>::quiet_NaN(), 2, 0},           {std::numeric_limits<float>::infinity(), 8, 0},
    {-std::numeric_limits<float>::infinity(), 2, 0},
};

TEST(sound_output, to_s16_holds_rounds_or_truncates_and_counts_what_is_not_finite_as_silence)
{
    audio_buffer<8> buffer;
    ASSERT_TRUE(buffer.create(4));
    for (const conversion_case& c : conversion_cases) {
        for (u32 i = 0; i < 4 * 8; ++i)
            buffer.data()[i] = c.value;
        s16 out[4 * 8];
        // A pattern that no expected value equals, so a sample left unwritten is noticed.
        std::memset(out, 0x55, sizeof out);
        buffer.to_s16(out, c.channels, 4);
        for (u32 i = 0; i < 4 * c.channels; ++i)
            EXPECT_EQ(out[i], c.expected) << c.value << " on " << c.channels << " channels, sample " << i;
        // With two channels 8 samples are written, and out[8] must still hold the pattern. With
        // eight channels the array is full and has no sample after the last.
        if (c.channels < 8) {
            EXPECT_EQ(out[4 * c.channels], s16(0x5555)) << "only frames x channels written";
        }
    }
}

TEST(sound_output, channel_j_of_frame_i_comes_from_float_j_of_frame_i)
{
    audio_buffer<8> buffer;
    ASSERT_TRUE(buffer.create(2));
    // Each float holds its own index over 32, so the output tells which float it came from.
    for (u32 i = 0; i < 16; ++i)
        buffer.data()[i] = float(i) / 32.0f;
    s16 out[4];
    buffer.to_s16(out, 2, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], s16(32767.0f / 32.0f));
    // Frames lie 8 floats apart whatever the number of output channels: the second frame starts at
    // float 8, 0.25, which gives 8191. Reading the floats as packed pairs would take float 2 and
    // give 2047.
    EXPECT_EQ(out[2], s16(32767.0f * 8.0f / 32.0f));
    EXPECT_EQ(out[3], s16(32767.0f * 9.0f / 32.0f));
}

TEST(sound_output, with_the_device_closed_the_callback_hands_out_silence_and_counts_it)
{
    sound_manager_ex& sounds = sound_manager_ex_impl();
    // The test relies on the shared manager's device being closed at this point; with an open one
    // the callback would not have to be silent.
    ASSERT_FALSE(sounds.device_open());
    EXPECT_EQ(sounds.on_render(), nullptr) << "no silence block without a device";
    // 2048 frames of two 16-bit samples, 4 bytes a frame. The fill of 0x55 shows that the callback
    // writes the zeros itself, and the count below is in frames, not bytes.
    std::vector<Uint8> stream(2048 * 4, 0x55);
    const u64 before = sounds.output_frames();
    sound_manager_ex::output_render_cb(nullptr, stream.data(), int(stream.size()));
    for (Uint8 byte : stream)
        ASSERT_EQ(byte, 0);
    EXPECT_EQ(sounds.output_frames() - before, 2048u);
}

// The running manager with SDL's disk driver: a file that cannot be
// written leaves the manager without a device, running silent, until a
// retry a second later opens one.
TEST(sound_output, a_device_that_cannot_open_leaves_the_manager_running_silent_and_is_tried_again_each_second)
{
    support::temp_folder folder;
    // The folder does not exist, so the disk driver cannot create its file and the open fails.
    support::use_disk_audio(folder / "no_such_folder/audio.raw");
    const support::log_capture log;
    sound_manager_ex& sounds = sound_manager_ex_impl();
    usound::configuration config{4, 1, 1, 0.001f};
    sounds._initialize(&config);
    EXPECT_TRUE(log.has("Current audio driver: disk"));
    EXPECT_FALSE(sounds.device_open());
    EXPECT_TRUE(sounds.device_absent());
    EXPECT_TRUE(sounds.running());
    sounds.update({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    EXPECT_FALSE(sounds.device_open()) << "no new attempt within the second";
    support::use_disk_audio(folder / "audio.raw");
    // No manual clock here: the second before the retry passes in real time. 200 rounds of 20 ms
    // give it about 4 s, and update has to be called for the retry to happen.
    for (u32 i = 0; i < 200 && !sounds.device_open(); ++i) {
        threading::yield(20);
        sounds.update({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    EXPECT_TRUE(sounds.device_open()) << "tried again a second later";
    EXPECT_FALSE(sounds.device_absent());
    EXPECT_EQ(sounds.audio().channels(), 2u);
    EXPECT_EQ(sounds.audio().samples(), 2048u);
    EXPECT_EQ(sounds.audio().spec().format, AUDIO_S16LSB);
    // The device takes blocks: silence, as nothing plays.
    const u64 handed = sounds.output_frames();
    // SDL calls for blocks on a thread of its own, so the count is polled. 4096 frames are two
    // blocks of 2048, and the wait ends after about 5 s at the latest.
    for (u32 i = 0; i < 500 && sounds.output_frames() < handed + 4096; ++i)
        threading::yield(10);
    EXPECT_GE(sounds.output_frames(), handed + 4096);
    // Closes the device before the recording is read, so that nothing is still being written to
    // the file.
    sounds._destroy();
    EXPECT_FALSE(sounds.device_open());
    const vfx::raw_audio heard = support::read_disk_audio(folder / "audio.raw");
    EXPECT_GE(heard.frames(), 4096u);
    EXPECT_EQ(heard.peak_db(0, heard.frames()), -200.0f) << "silence";
}

TEST(sound_output, the_speaker_layouts_follow_the_device_s_channels)
{
    // A layout is indexed by speaker slot and gives the device channel for it; 0xFF marks a slot
    // that has no channel. Stereo fills slots 0 and 1 of the nine.
    const sound_panning::speaker_map& stereo = sound_manager_ex::speaker_layout(2);
    EXPECT_EQ(stereo[0], 0);
    EXPECT_EQ(stereo[1], 1);
    for (u32 slot = 2; slot < 9; ++slot)
        EXPECT_EQ(stereo[slot], 0xFF) << slot;
    EXPECT_EQ(sound_manager_ex::speaker_layout(1)[2], 0) << "mono: the front centre";
    // Slots and channels part ways here: with three channels, slot 3 is fed by channel 2.
    EXPECT_EQ(sound_manager_ex::speaker_layout(3)[3], 2) << "the low-frequency slot";
    EXPECT_EQ(sound_manager_ex::speaker_layout(8)[7], 6);
    EXPECT_EQ(sound_manager_ex::speaker_layout(8)[8], 7);
    // Channel 6 goes to slot 6 with seven channels but to slot 7 with eight, so the layout has to
    // be chosen by the device's channel count.
    EXPECT_EQ(sound_manager_ex::speaker_layout(7)[6], 6) << "the back centre";
}

} // namespace
