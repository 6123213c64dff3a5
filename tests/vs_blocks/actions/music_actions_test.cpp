// The music and video actions: the scheme, theme and stop handed to the
// sound manager once the frame list runs, then "finish"; the background
// music following the controlled object only; the video line, its waiter
// and one "finish"; the capture block keeping its flag and doing nothing
// else.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../trigger_world.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/log_capture.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/waiter.h"
#include "vs_blocks/actions/vs_music_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using strings = std::vector<std::string>;
using trigger_test::bytes;
using trigger_test::loaded;

// Notes the music requests.
class music_journal final : public support::recording_sound {
public:
    // Puts itself in place of the current sound manager, which the destructor puts back, so
    // journals must end in the reverse order of their creation.
    music_journal() : m_previous(g_sound) { g_sound = this; }
    ~music_journal() override { g_sound = m_previous; }
    // A copy would carry the same m_previous, and its destructor would put the old manager back
    // while the first journal is still in use.
    music_journal(const music_journal&) = delete;
    music_journal& operator=(const music_journal&) = delete;

    void set_music_scheme(const str_shared& name) override { calls.push_back(std::string("scheme ") + name.c_str()); }
    void play_music_theme(const str_shared& name) override { calls.push_back(std::string("theme ") + name.c_str()); }
    void stop_music(u32 fade_out_ms) override { calls.push_back("stop " + std::to_string(fade_out_ms)); }
    void background_music(const str_shared& name, float volume, float fade_in, float fade_out) override
    {
        char line[128];
        // Volume comes first with two decimals, then both fades with one, so a call reads "back
        // night 0.50 2.0 3.0" and can be compared as plain text.
        std::snprintf(line, sizeof line, "back %s %.2f %.1f %.1f", name.c_str(), double(volume), double(fade_in),
                      double(fade_out));
        calls.emplace_back(line);
    }
    strings calls;

private:
    // Kept only to be put back; the journal does not delete it.
    usound::manager* m_previous;
};

// The video command: keeps the names it is asked to play.
struct video_catcher final : uconsole::command {
    // The console finds commands by name, so this must be the name that the video action puts at
    // the head of its line.
    video_catcher() : command("r_video", flag_enabled) {}
    void execute(const char* arguments) override { played.emplace_back(arguments); }
    strings played;
};

// A level whose player controls `control`.
class control_level final : public igame_level {
public:
    uobject* controlled_entity() const override { return control; }
    dialog_mode& dialog() override { return m_dialog; }
    // Set anew by each row and not owned here; null means the player controls nothing.
    uobject* control = nullptr;

private:
    support::quiet_dialog m_dialog;
};

class music_actions : public trigger_test::trigger_world {
protected:
    // The id is not checked here, so a test may aim at one that has no object, as the row with 399
    // does.
    void aim(vs::pin_output& out, u16 id)
    {
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(id);
        link(out, ref);
    }
    // As a member of the fixture it stands in for the sound manager through the whole test, and
    // gives way only after TearDown.
    music_journal sound;
};

TEST_F(music_actions, the_music_blocks_hand_on_their_setting_after_the_frame_list_and_finish)
{
    struct row {
        vfx::script_block record;
        // Null marks the stop block made without level data, which must use its default fade of
        // 500.
        const char* call;
    };
    const row rows[] = {
        {vfx::music_name_block("actions/set music scheme", "calm"), "scheme calm"},
        {vfx::music_name_block("actions/play music theme", "fight"), "theme fight"},
        {vfx::stop_music_block(1500), "stop 1500"},
        {{"actions/stop music", {}}, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.record.type);
        sound.calls.clear();
        // The three kinds share this base, so one path below activates them and listens to finish.
        vs::action_music* block = nullptr;
        if (r.record.type == "actions/set music scheme")
            block = loaded<vs::action_set_music_scheme>(r.record);
        else if (r.record.type == "actions/play music theme")
            block = loaded<vs::action_play_music_theme>(r.record);
        else if (r.call)
            block = loaded<vs::action_stop_music>(r.record);
        else
            block = new vs::action_stop_music;
        auto& action = add(graph(), block);
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        action.activate();
        // Activation alone must not reach the sound manager; the request is made when the queue is
        // processed on the next line.
        EXPECT_TRUE(sound.calls.empty()) << "waits for the frame list";
        queue().process();
        // The row without a call expects "stop 500", the one with level data "stop 1500", so a
        // stored fade replaces the default.
        EXPECT_EQ(sound.calls, (strings{r.call ? r.call : "stop 500"}));
        EXPECT_EQ(finished.count, 1);
    }
}

TEST_F(music_actions, background_music_follows_the_controlled_object_only)
{
    auto player = ref_test::object_ptr(new ref_test::object);
    auto other = ref_test::object_ptr(new ref_test::object);
    ASSERT_TRUE(registry->e_register(player.get(), 320));
    ASSERT_TRUE(registry->e_register(other.get(), 321));
    control_level level;
    // The blocks look up the controlled object through g_level. The old level is put back at the
    // end, because this one is a local and would leave a dangling pointer.
    igame_level* const previous = std::exchange(g_level, &level);
    struct row {
        const char* what;
        int target;  // -1: no target; else the id, 399 for none there
        uobject* control;
        bool plays;
    };
    // The music plays if the target pin is unlinked or if the target is the controlled object. An
    // id without an object counts as null: 399 differs from the player in the fourth row, but
    // equals the null control in the last.
    const row rows[] = {
        {"no target", -1, player.get(), true},
        {"the controlled object", 320, player.get(), true},
        {"another object", 321, player.get(), false},
        {"a target not found while something is controlled", 399, player.get(), false},
        {"neither", 399, nullptr, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sound.calls.clear();
        level.control = r.control;
        // The fade in (2) and fade out (3) come before the volume (0.5) in the record, while the
        // journal prints the volume first.
        auto& action = add(graph(), loaded<vs::action_change_back_music>(vfx::back_music_block("night", 2, 3, 0.5f)));
        if (r.target >= 0)
            aim(action.target, u16(r.target));
        run(graph());
        action.activate();
        // The queue is not processed before this check, so the request must have been made inside
        // activate, unlike the scheme, theme and stop blocks.
        EXPECT_EQ(sound.calls, r.plays ? strings{"back night 0.50 2.0 3.0"} : strings{}) << "at once";
    }
    // A block without level data starts with these values.
    vs::action_change_back_music fresh;
    EXPECT_FLOAT_EQ(fresh.volume, 0.25f);
    EXPECT_FLOAT_EQ(fresh.accrue, 5.0f);
    g_level = previous;
}

TEST_F(music_actions, play_video_queues_its_line_each_time_installs_the_video_waiter_and_finishes_once)
{
    video_catcher videos;
    auto& action = add(graph(), loaded<vs::action_play_video>(vfx::play_video_block("intro")));
    EXPECT_EQ(trigger_test::pin_names(action), (strings{"in activate", "out finish"}));
    trigger_test::counter& finished = listen(action.finish);
    run(graph());

    action.activate();
    // The waiter is there before the console has run the line, so it comes from the action and not
    // from the command.
    EXPECT_EQ(engine.current_waiter(), &video_waiter::instance()) << "at once";
    EXPECT_EQ(finished.count, 1);
    // Queues a second line, but finish_sig is still set from the first activation, so finish does
    // not fire again.
    action.activate();
    // The queued lines run here; until then the catcher has nothing.
    console()->execute_commit();
    EXPECT_EQ(videos.played, (strings{"intro", "intro"}));
    EXPECT_EQ(finished.count, 1) << "nothing clears finish_sig";
    // The level record is unchanged by the two activations.
    EXPECT_EQ(ref_test::block_record(vfx::play_video_block("intro")),
              vfx::archive_bytes(0, [&](u_archive& out) { action.save_dynamic(out); }));
    // Takes the video waiter out of the engine, so it does not outlast the test.
    engine.waiter(nullptr);
}

TEST_F(music_actions, play_video_with_no_name_only_logs)
{
    video_catcher videos;
    support::log_capture log;
    auto& action = add(graph(), loaded<vs::action_play_video>(vfx::play_video_block("")));
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    action.activate();
    // Run although nothing should be queued, so a line queued by mistake would show up in played.
    console()->execute_commit();
    EXPECT_TRUE(log.has("![G]Action play video is empty"));
    EXPECT_EQ(engine.current_waiter(), nullptr);
    EXPECT_TRUE(videos.played.empty());
    EXPECT_EQ(finished.count, 0);

    vs::action_play_video damaged;
    damaged.video_name = str_shared("kept");
    // There are no bytes to read, and the failed load must leave the name as it was.
    damaged.load_dynamic(*ref_test::reader_of(bytes{}), 20);
    EXPECT_EQ(damaged.video_name, str_shared("kept"));
}

TEST_F(music_actions, video_capture_keeps_its_flag_and_never_finishes)
{
    auto& capture = add(graph(), loaded<vs::action_capture_video>(vfx::capture_video_block(false)));
    EXPECT_FALSE(capture.active);
    EXPECT_EQ(trigger_test::pin_names(capture), (strings{"in activate", "in deactivate", "out finish"}));
    trigger_test::counter& finished = listen(capture.finish);
    run(graph());
    // Set by hand, so the check below shows that activate itself clears it, before the queue is
    // processed.
    capture.finish_sig = true;
    capture.activate();
    EXPECT_FALSE(capture.finish_sig) << "at once";
    capture.deactivate();
    // Gives a deferred finish its chance to fire, so the count of 0 is not merely too early.
    queue().process();
    EXPECT_EQ(finished.count, 0);
    EXPECT_EQ(ref_test::block_record(vfx::capture_video_block(false)),
              vfx::archive_bytes(0, [&](u_archive& out) { capture.save_dynamic(out); }));

    support::log_capture log;
    vs::action_stop_music cut;
    // Data that does not make a whole setting leaves fade_out at its default of 500 and logs an
    // error.
    cut.load_dynamic(*ref_test::reader_of(bytes{0, 0, 0, 0, 0, 1}), 20);
    EXPECT_EQ(cut.fade_out, 500u);
    EXPECT_TRUE(log.has("!G"));
}

} // namespace
