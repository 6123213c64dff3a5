// The game-flow triggers and the action base in the real engine: the demo
// level "000", with one more script holder whose graph hangs marks and
// steps on level-start, game-loaded and any-input triggers, runs frame by
// frame in this process and is saved and loaded back in place by console
// lines, as a player would. A trigger activation and an action activation
// queued while the save is built travel in the save and complete after
// the load.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/os_file.h"
#include "core/fs/storage.h"
#include "core/u_core.h"
#include "level/entity_list_writer.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "level/level_state_writers.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_object_factory.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/line_journal.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "objects/vs/vs_base_action.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace {

using strings = std::vector<std::string>;

// What the graph's blocks did, in order.
support::line_journal s_journal;

str_shared read_label(u_archive& in) { return in.r_str(0, "label"); }
void write_label(u_archive& out, const str_shared& label) { out.w_str(0, "label", "stringz", label); }

// Notes its label, and the level's running frame, inside the signal.
class flow_mark : public vs::simple_action {
public:
    void load_dynamic(u_archive& in, u16 version) override
    {
        simple_action::load_dynamic(in, version);
        label = read_label(in);
    }
    void save_dynamic(u_archive& out) const override
    {
        simple_action::save_dynamic(out);
        write_label(out, label);
    }
    void do_activate() override
    {
        s_journal.add(std::string(label.c_str()) + " @" + std::to_string(g_level ? g_level->frames : 0));
    }
    str_shared label;
};

// Notes its label when its queued activation runs, then ends.
class flow_step : public vs::base_action {
public:
    void load_dynamic(u_archive& in, u16 version) override
    {
        base_action::load_dynamic(in, version);
        label = read_label(in);
    }
    void save_dynamic(u_archive& out) const override
    {
        base_action::save_dynamic(out);
        write_label(out, label);
    }
    void on_activate() override
    {
        base_action::on_activate();
        s_journal.add(label.c_str());
        on_end();
    }
    str_shared label;
};

vfx::script_block labelled(const char* type, const char* label)
{
    return {type, [label](u_archive& out) { write_label(out, str_shared(label)); }};
}

// Block positions in the probe's graph.
struct probe_blocks {
    s16 relay, pending_trigger, pending_step;
};
constexpr u16 probe_id = 20;
probe_blocks s_probe;

vfx::script_graph probe_graph()
{
    vfx::script_graph graph;
    const s16 level_start = graph.add(vfx::level_start_block(true, 0));
    const s16 game_loaded = graph.add(vfx::trigger_block("triggers/gameloaded", true));
    const s16 any_input = graph.add(vfx::trigger_block("triggers/any_input", true));
    graph.link(level_start, 0, graph.add(labelled("test/flow mark", "level start")), 0);
    graph.link(game_loaded, 0, graph.add(labelled("test/flow mark", "game loaded")), 0);
    graph.link(any_input, 0, graph.add(labelled("test/flow mark", "any input")), 0);
    // The relay's step, run while the save is built, queues a trigger's
    // activation and another step's: both are pending in the save.
    s_probe.relay = graph.add(labelled("test/flow step", "relay"));
    s_probe.pending_trigger = graph.add(vfx::trigger_block("triggers/playvideo", false));
    s_probe.pending_step = graph.add(labelled("test/flow step", "pending step"));
    graph.link(s_probe.relay, 0, s_probe.pending_trigger, 0);
    graph.link(s_probe.relay, 0, s_probe.pending_step, 0);
    return graph;
}

bool write_content(const std::string& root)
{
    vfx::entity_fields probe =
        vfx::with_graph(vfx::script_holder_entity(probe_id, "flow_probe", {0, 0, 2}), probe_graph);
    return support::write_packed_demo_content_with(root, {probe}) && support::write_check_config(root);
}

vs::core* probe_graph_in_level()
{
    uobject* probe = g_entities ? g_entities->e_find(str_shared("flow_probe")).get() : nullptr;
    return probe ? probe->vs_vs() : nullptr;
}

vs::block& probe_block(s16 index)
{
    return *probe_graph_in_level()->blocks()[u32(index)];
}

// Every block's save-game state, in graph order.
std::vector<u8> block_states()
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        for (vs::block* each : probe_graph_in_level()->blocks())
            each->save_active(*out);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

u8 pending_trigger_state()
{
    return static_cast<vs::trigger_abstract&>(probe_block(s_probe.pending_trigger)).state;
}

class script_flow : public support::demo_engine<&write_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        vs_register_block<flow_mark>("test/flow mark", nullptr);
        vs_register_block<flow_step>("test/flow step", nullptr);
    }
};

TEST_F(script_flow, triggers_start_their_chains_and_pending_steps_survive_a_load)
{
    // In frames of 33 ms: each of the three level starts holds its loading
    // screen for a second of engine time, and a packed save is written once
    // the player has lived 5 s of it: eight seconds in 240 frames, not in
    // the thousand and more of a quiet machine.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::end_start_up_profile_load()) << "the start-up profile never loaded";
    s_journal.clear();
    ASSERT_TRUE(support::start_demo_level(12)) << "the demo level did not start";
    ASSERT_NE(probe_graph_in_level(), nullptr);
    EXPECT_EQ(s_journal.lines(), (strings{"level start @5"})) << "level start on the fifth frame, nothing else";

    // Any input, once the frame's input update sees it.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_W;
    ASSERT_GE(SDL_PushEvent(&key), 0);
    ASSERT_TRUE(support::frames_until([] { return s_journal.lines().size() > 1; }, 20));
    EXPECT_EQ(s_journal.lines()[1].rfind("any input", 0), 0u) << s_journal.lines()[1];
    key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    ASSERT_GE(SDL_PushEvent(&key), 0);
    support::frames(3);
    const std::size_t before_save = s_journal.lines().size();

    // The relay's activation waits for the pass that runs while the save is
    // built; what that pass queues is saved pending.
    static_cast<vs::base_action&>(probe_block(s_probe.relay)).activate();
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave demo");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_demo";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    support::frames(3);
    EXPECT_EQ(s_journal.count("relay"), 1);
    EXPECT_EQ(s_journal.count("pending step"), 1) << "the running game completed it after the save";
    EXPECT_EQ(pending_trigger_state(), vs::trigger_abstract::state_on);
    const std::vector<u8> states_before = block_states();
    for (const std::string& line : s_journal.lines())
        EXPECT_NE(line.rfind("game loaded", 0), 0u) << "no load yet";

    console()->execute("gameload demo");
    ASSERT_TRUE(support::frames_until([] { return support::level_running() && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    ASSERT_NE(probe_graph_in_level(), nullptr);
    ASSERT_TRUE(support::frames_until([] { return g_level->frames_since_load > 8; }, 200));

    const strings all = s_journal.lines();
    const strings after(all.begin() + std::ptrdiff_t(before_save), all.end());
    SCOPED_TRACE(::testing::PrintToString(all));
    EXPECT_EQ(s_journal.count("relay"), 1) << "the relay had run before the save";
    EXPECT_EQ(s_journal.count("pending step"), 2) << "its saved activation ran again after the load";
    EXPECT_EQ(pending_trigger_state(), vs::trigger_abstract::state_on) << "its saved linking completed";
    int loaded = 0, started = 0;
    for (const std::string& line : after) {
        loaded += line.rfind("game loaded", 0) == 0 ? 1 : 0;
        started += line.rfind("level start", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(loaded, 1) << "game loaded fires after the load";
    EXPECT_EQ(started, 0) << "level start does not fire in a level filled from a save";
    EXPECT_EQ(block_states(), states_before) << "every block's state as the running game had it";
}

} // namespace
