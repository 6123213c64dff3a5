// The cover-path, fallback and interest commands of level scripts on an
// NPC body: the plain cover path with its fast flags, the "ex" form between
// ground covers (the plain one) and without a ground cover near, the
// detach of the current and of a replaced cover path, the fallback without
// an enemy and its detach, and interests the body only hands on.

#include <gtest/gtest.h>

#include <vector>

#include "ai/cover/ucover.h"
#include "ai/look/ai_look_manager.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/scripted_task.h"
#include "game/npc/simple.h"
#include "game/npc/simple_brain_unit.h"
#include "objects/base/npc_commands.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace cover_path_cases {

using simple_body = uobject_t<simple, 0, 25>;
using codes = std::vector<ai::parts>;

// A concrete order for the commands to read: the tests only fill in its options, and it answers
// that it is not a block.
class path_order final : public vs::iaction_play_cover_path {
public:
    const vs::block* dcast_block() const override { return nullptr; }
};

// One counter per callback, so a test can tell which answer the script got and how often it got
// it.
struct outcomes {
    int done = 0, failed = 0, canceled = 0;
    void on_done() { ++done; }
    void on_failed() { ++failed; }
    void on_canceled() { ++canceled; }
};

class cover_paths : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        body->health = 100;
        body->_construct();
        ucover::cover_type type;
        type.shape = u8(body->pathfind_shape_type());
        // The list is empty when a test starts, so this type lands at index 0, the id both covers
        // carry. Its shape is the body's own, so the covers suit the body until a test changes
        // them.
        ASSERT_TRUE(ucover_manager->cover_types.push_back(type));
        for (gtl::intrusive_ptr<ucover::cover>* c : {&from, &to}) {
            (*c)->cover_type_id = 0;
            (*c)->ground_cell = 7;
        }
    }
    void TearDown() override
    {
        // The cover manager outlives the fixture. Without this, the next test's type would land at
        // index 1 while its covers still asked for 0.
        ucover_manager->cover_types.clear();
        g_level = nullptr;
    }
    // The callbacks are bound to the address of the fixture's counters, so the counters must
    // outlive whatever the body still holds.
    serializable_vs_callback done() { return serializable_callback::bind<&outcomes::on_done>(&seen, 0); }
    serializable_vs_callback failed() { return serializable_callback::bind<&outcomes::on_failed>(&seen, 0); }
    serializable_vs_callback canceled() { return serializable_callback::bind<&outcomes::on_canceled>(&seen, 0); }
    // Usable only after SetUp has constructed the body, since the brain and its scripted task are
    // dereferenced without a check.
    class scripted_task& task() { return *body->base_brains()->scripted_task(); }
    // Null while no script runs; the two helpers below then return an empty list instead of
    // reading parts.
    const ai_script* running() { return task().script(); }
    // The codes of the parts, those with the on-exit flag apart.
    codes running_codes(bool on_exit = false)
    {
        codes out;
        for (u32 i = 0; running() && i < running()->parts.size(); ++i)
            if (running()->parts[i]._on_exit == on_exit)
                out.push_back(running()->parts[i].code);
        return out;
    }
    // Skips the exit parts just as running_codes() does, so entry i here belongs to code i there.
    std::vector<bool> entered()
    {
        std::vector<bool> out;
        for (u32 i = 0; running() && i < running()->parts.size(); ++i)
            if (!running()->parts[i]._on_exit)
                out.push_back(running()->parts[i]._on_enter);
        return out;
    }
    // The failed callback comes before the done one here, while vs_fallback takes them the other
    // way round.
    void play() { body->vs_play_cover_path(&order, failed(), done(), from.get(), to.get()); }

    // Members are destroyed in reverse order, so the covers and the body go first, while the
    // order, the counters and the level they may refer to still exist.
    level_test::manual_clock clock;
    support::frame_level level;
    outcomes seen;
    path_order order;
    gtl::intrusive_ptr<simple_body> body{new simple_body};
    gtl::intrusive_ptr<ucover::cover> from{new ucover::cover}, to{new ucover::cover};
};

TEST_F(cover_paths, the_fast_flags_choose_when_parts_run_and_when_success_is_told)
{
    // The code and on_enter lists run in parallel and leave out the exit parts; stop_mode is the
    // first data word of the stop_moving part.
    struct row {
        const char* what;
        bool fast_switch, fast_callback, take_last_cover;
        codes expected;
        std::vector<bool> on_enter;
        u32 stop_mode;
    };
    const row rows[] = {
        {"plain", false, false, false,
         {ai::part_set_scr_failed_callback, ai::part_stop_moving, ai::part_get_cover_path, ai::part_run_path,
          ai::part_wait_for_movement, ai::part_call_callback},
         {false, false, false, false, false, false},
         1},
        {"fast switch, taking the last cover", true, false, true,
         {ai::part_set_scr_failed_callback, ai::part_stop_moving, ai::part_get_cover_path, ai::part_run_path,
          ai::part_wait_for_movement, ai::part_enter_cover, ai::part_call_callback},
         {true, true, true, true, false, false, false},
         2},
        {"fast callback", true, true, false,
         {ai::part_set_scr_failed_callback, ai::part_stop_moving, ai::part_get_cover_path, ai::part_run_path,
          ai::part_set_path_completed_callback, ai::part_wait_for_movement},
         {true, true, true, true, true, false},
         2},
    };
    // The rows share one body and one script slot, so each play also replaces the path of the row
    // before it, and nothing of that path may remain in the lists.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        order.options = {r.fast_switch, r.fast_callback, r.take_last_cover};
        play();
        EXPECT_EQ(running(), &body->script(base_npc::cover_path_script));
        EXPECT_EQ(running_codes(), r.expected);
        EXPECT_EQ(entered(), r.on_enter);
        // This index counts in the full list, exit parts included, so it finds stop_moving only
        // while no exit part is placed ahead of it.
        EXPECT_EQ(running()->parts[1]._data_0.as_u32(), r.stop_mode);
        // The exit parts are the same in each row, even where no path-completed callback was set
        // on the way in.
        EXPECT_EQ(running_codes(true),
                  (codes{ai::part_set_path_completed_callback, ai::part_set_scr_failed_callback}));
    }
}

TEST_F(cover_paths, an_unsuitable_cover_or_a_dead_body_starts_nothing)
{
    support::log_capture log;
    // Only index 0 is registered, so id 5 names no cover type. The command refuses it without
    // logging an error.
    to->cover_type_id = 5;
    play();
    EXPECT_EQ(running(), nullptr);
    EXPECT_FALSE(log.has_error());
    // The cover is made suitable again, so the refusal below can come only from the health.
    to->cover_type_id = 0;
    body->health = 0;
    play();
    EXPECT_EQ(running(), nullptr);
    EXPECT_TRUE(log.has("!G dead NPC can't play cover path"));
}

TEST_F(cover_paths, the_ex_form_between_ground_covers_is_the_plain_one)
{
    // The result tells whether a path was started: 1 here, 0 once the target has lost its ground
    // cell.
    EXPECT_EQ(body->vs_play_cover_path_ex(&order, failed(), done(), from.get(), to.get()), 1);
    EXPECT_EQ(running_codes(), (codes{ai::part_set_scr_failed_callback, ai::part_stop_moving, ai::part_get_cover_path,
                                      ai::part_run_path, ai::part_wait_for_movement, ai::part_call_callback}));

    support::log_capture log;
    // A cell of -1 means the cover has no ground cell, which rules out the plain form the first
    // call took.
    to->ground_cell = -1;
    EXPECT_EQ(body->vs_play_cover_path_ex(&order, failed(), done(), from.get(), to.get()), 0);
    EXPECT_TRUE(log.has("!cover_path_ex[on ground] : cannot find ground cover")) << "no linked path, no ground cover";
    // Neither call has told the script anything: the first path is only queued, and the refusal
    // shows in the return value alone.
    EXPECT_EQ(seen.failed + seen.done, 0);
}

TEST_F(cover_paths, a_detach_cancels_its_running_path_and_leaves_another_script_alone)
{
    play();
    ai_script& other = body->script(base_npc::motion_script);
    // Makes another script current behind the command's back, so the detach finds that its path is
    // no longer the running one.
    task().cur_scr(&other);
    body->vs_play_cover_path_detach(&order, canceled());
    EXPECT_EQ(running(), &other) << "a path no longer current is left";

    play();
    body->vs_play_cover_path_detach(&order, canceled());
    EXPECT_EQ(running(), &body->script(base_npc::cover_path_script)) << "the stop and the cancel run";
    // The detach refills the same slot with two parts. The cancel is told by the second of them,
    // not from inside the detach call.
    EXPECT_EQ(running_codes(), (codes{ai::part_stop_moving, ai::part_call_callback}));
}

TEST_F(cover_paths, a_hook_ends_its_running_slot_before_refilling_it)
{
    order.options = {true, true, false};
    play();
    // With both fast flags the part that sets this callback is an on-enter part, so it has already
    // run when play() returns.
    ASSERT_FALSE(task().path_completed_callback().empty()) << "set on entry";
    order.options = {};
    play();
    EXPECT_EQ(task().part_index(), 0u) << "the new parts start from the first";
    // The plain form has no entry part that touches this callback, so only the exit parts of the
    // replaced script can have emptied it.
    EXPECT_TRUE(task().path_completed_callback().empty()) << "the old script's exit parts ran";
}

TEST_F(cover_paths, a_fallback_without_enemy_fails_at_once_and_its_detach_only_stops_a_fallback)
{
    support::log_capture log;
    body->vs_fallback(3, 4, done(), failed());
    // The failure is told inside the call itself, with no script started to carry it.
    EXPECT_EQ(seen.failed, 1);
    EXPECT_TRUE(log.has("!G no enemy or cannot find fallback path"));
    EXPECT_EQ(running(), nullptr);

    ai_script& other = body->script(base_npc::motion_script);
    // The detach looks at which script is current: one that is not the fallback is left running,
    // and only a warning is logged.
    task().cur_scr(&other);
    body->vs_fallback_detach();
    EXPECT_EQ(running(), &other);
    EXPECT_TRUE(log.has("~can't stop fallback - npc is not fall back now"));
}

TEST_F(cover_paths, an_interest_the_body_does_not_enforce_only_reaches_the_look_manager)
{
    gtl::intrusive_ptr<simple_body> watched{new simple_body};
    struct row {
        const char* what;
        u8 mode, aim_mode;
    };
    // The aim modes go 3, 2, 3, so each row must overwrite the look mode of the row before. In the
    // first row mode is 1 and aim_mode 3, which shows that the look manager takes the aim mode.
    const row rows[] = {{"auto", 1, 3}, {"head only", 2, 2}, {"full body while not scripted", 2, 3}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vs::set_interest_request request;
        request.mode = r.mode;
        request.aim_mode = r.aim_mode;
        request.object = watched.get();
        body->vs_set_interest(&request, done(), {});
        EXPECT_EQ(running(), nullptr);
        EXPECT_EQ(body->base_brains()->look.mode, u32(r.aim_mode));
    }
}

} // namespace cover_path_cases
