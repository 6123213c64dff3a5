// The script-running tasks: the step loop (parts that complete at once
// reach the next script in one update, a chain of script changes stops at
// the fifth pass, a long instant script raises the pass limit), the lock,
// path completions by part status, on-exit and on-enter parts, the two
// built-in selector parts, ids the library lacks, the active data's age
// encoding, damaged saves and a round trip mid-script; the idle tasks and
// the part builder.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ai/ai_brain_unit.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_script_manager.h"
#include "ai/task_writer.h"
#include "ai/tasks/do_nothing_task.h"
#include "ai/tasks/human_tasks.h"
#include "ai/tasks/script_selector_task.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace scripted_task_cases {

using ai_state::exit_part;
using ai_state::enter_part;

class npc_body : public base_npc {};
using body_type = uobject_t<npc_body, 0, 25>;

// A selector that plays scripts of its own: each choice installs the next
// of `queue` (the last one again once the queue is used up) and records the
// codes of the parts it starts.
class own_selector final : public script_selector_task {
public:
    ai::scripts select_script() override { return ai::scr_idle_stand; }
    // The queued script goes in here, between the choice of an id and its use. The method is const
    // while cur_scr changes the selector, hence the cast. The id is handed back unchanged, and
    // with an empty queue nothing is installed, so the id takes its usual way to the library.
    ai::scripts trans_script(ai::scripts id) const override
    {
        auto* self = const_cast<own_selector*>(this);
        if (!self->queue.empty()) {
            // next moves only while it is inside the queue: with two scripts the calls install 0,
            // 1, 1, 1 and so on, so the last script also serves the later choices.
            const u32 at = self->next < self->queue.size() ? self->next++ : u32(self->queue.size() - 1);
            self->cur_scr(self->queue[at]);
        }
        return id;
    }
    void on_cur_scr(const ai_script* s) override
    {
        script_selector_task::on_cur_scr(s);
        installs += s ? 1 : 0;
    }
    int part_start(const ai_script_part& part) override
    {
        // Noted before the base class starts the part, so a part that fails in its start is in the
        // list too.
        started.push_back(part.code);
        return script_selector_task::part_start(part);
    }
    void status(part_state s) { set_status(s); }

    std::vector<const ai_script*> queue;
    u32 next = 0;
    u32 installs = 0;
    std::vector<u32> started;
};

class test_brain final : public base_brain_unit {
public:
    void add_tasks() override
    {
        tasks.add_task(&selector);
        tasks.add_task(&idle);
    }
    own_selector selector;
    class do_nothing_task idle;
};

u_archive_ptr reading(const vfx::bytes& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

class scripted_tasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        body->health = 100;
        brain.construct(body.get(), nullptr);
    }
    void TearDown() override
    {
        // The scripts in own are declared after brain and so are destroyed before it. Tearing the
        // brain down here, ahead of the members' destructors, means it is done while they still
        // exist.
        brain.destroy();
        g_level = nullptr;
    }
    own_selector& task() { return brain.selector; }
    // One step of the task as the current one (the manager's update runs a
    // task twice in the update that switches to it).
    void update()
    {
        brain.tasks.select_task(0, 0);
        task().update(20);
    }
    // A script of `count` parts that complete in their start.
    ai_script& instant(u32 count)
    {
        ai_script& s = own.emplace_back();
        for (u32 i = 0; i < count; ++i)
            EXPECT_TRUE(ai_state::build_script(s, {{ai::part_set_fail_scr, 0}}));
        return s;
    }
    ai_script& built(std::initializer_list<ai_state::script_part> parts)
    {
        ai_script& s = own.emplace_back();
        EXPECT_TRUE(ai_state::build_script(s, parts));
        return s;
    }
    vfx::bytes saved(script_selector_task& t)
    {
        return vfx::archive_bytes(0, [&](u_archive& out) { t.save_active(out, body.get()); });
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    test_brain brain;
    // A deque, because instant() and built() hand out references and the tests keep pointers to
    // several scripts at once. emplace_back on a deque leaves earlier elements where they are; a
    // vector could move the first script while the second is built.
    std::deque<ai_script> own;
};

// ---- the step loop --------------------------------------------------------------

TEST_F(scripted_tasks, instant_parts_reach_the_next_script_in_one_update)
{
    // The one update installs the first script, steps its three parts to the end, chooses again,
    // installs the second and stops at its wait. That makes two installs, and the long wait keeps
    // the state at running.
    task().queue = {&instant(3), &built({{ai::part_wait, 60000}})};
    update();
    EXPECT_EQ(task().installs, 2u);
    EXPECT_EQ(task().script(), task().queue[1]);
    EXPECT_EQ(task().state(), scripted_task::part_running);
    EXPECT_FALSE(brain.preconds.test(ai::precond_scr_done)) << "the new script's set is rebuilt";
}

TEST_F(scripted_tasks, a_chain_of_script_changes_stops_at_the_fifth_pass)
{
    // The one instant script is put in again at each choice, so nothing in the data ends the loop:
    // the pass limit does, with one install counted per pass.
    task().queue = {&instant(1)};
    update();
    EXPECT_EQ(task().installs, scripted_task::pass_limit);
}

TEST_F(scripted_tasks, a_long_instant_script_raises_the_pass_limit)
{
    // Twelve parts are more than the five passes a chain of changes gets, so the wait script is
    // reached only if the limit grows with the length of the installed script.
    task().queue = {&instant(12), &built({{ai::part_wait, 60000}})};
    update();
    EXPECT_EQ(task().script(), task().queue[1]) << "twelve parts stepped in one update";
}

TEST_F(scripted_tasks, locking_twice_fails_and_leaves_the_task_unlocked)
{
    task().cur_scr(&built({{ai::part_lock_task, 0}, {ai::part_lock_task, 0}, {ai::part_wait, 60000}}));
    update();
    EXPECT_STREQ(task().fail_reason(), "task's been already locked");
    // A lock left behind would hold the failed script in place, since cur_scr is refused while the
    // task is locked, and the fail script expected after the next update could not get in.
    EXPECT_FALSE(task().locked());
    update();
    EXPECT_EQ(task().dest_scr(), ai::scr_fail) << "the fail script follows";
    EXPECT_EQ(task().current_scr(), ai::scr_fail);
}

TEST_F(scripted_tasks, a_lock_keeps_the_script_until_it_is_interrupted)
{
    ai_script& held = built({{ai::part_lock_task, 0}, {ai::part_wait, 60000}});
    task().cur_scr(&held);
    update();
    ASSERT_TRUE(task().locked());
    // Under the lock cur_scr is refused, even with null. interrupt_script is the way past it and
    // drops the lock together with the script; with the lock kept, the emptied task could take no
    // new script.
    task().cur_scr(nullptr);
    EXPECT_EQ(task().script(), &held);
    task().interrupt_script();
    EXPECT_EQ(task().script(), nullptr);
    EXPECT_FALSE(task().locked());
}

TEST_F(scripted_tasks, the_selector_parts_and_ids_the_library_lacks)
{
    struct row {
        u32 id;
        const char* reason;
    };
    for (const row& r : {row{0, "ai::part_set_scr : script not found"}, row{251, "ai::part_set_scr : script not found"},
                         row{ai::scr_idle_stand, nullptr}}) {
        // The part looks its argument up in the library. The wait behind it would keep this
        // hand-made script in place if the part did nothing, so the last row's switch to
        // scr_idle_stand comes from the part.
        task().cur_scr(&built({{ai::part_set_scr, r.id}, {ai::part_wait, 60000}}));
        update();
        if (r.reason) {
            EXPECT_STREQ(task().fail_reason(), r.reason) << r.id;
        } else {
            EXPECT_EQ(task().current_scr(), ai::scr_idle_stand);
            EXPECT_EQ(task().script(), ai_script_manager::instance().scr_by_id(ai::scr_idle_stand));
        }
    }
    support::log_capture log;
    task().fail_scr_id = 0xFFFF;
    task().on_part_failed(task(), "test");
    task().commit_scr(task().select_fail_script());
    EXPECT_EQ(task().script(), nullptr);
    EXPECT_EQ(log.count("no script of id 65535"), 1);
}

TEST_F(scripted_tasks, a_path_completion_by_part_status)
{
    struct row {
        scripted_task::part_state before, after;
    };
    task().cur_scr(&built({{ai::part_wait, 60000}}));
    // Only a part that waits for the path is completed by the arrival. With the part at none or
    // running, the arrival is kept as part_path_done, and a second one changes nothing. Completed
    // and failed stay as they are, so a late arrival cannot turn a failure into a success.
    for (const row& r : {row{scripted_task::part_none, scripted_task::part_path_done},
                         row{scripted_task::part_running, scripted_task::part_path_done},
                         row{scripted_task::part_wait_path, scripted_task::part_completed},
                         row{scripted_task::part_path_done, scripted_task::part_path_done},
                         row{scripted_task::part_completed, scripted_task::part_completed},
                         row{scripted_task::part_failed, scripted_task::part_failed}}) {
        task().status(r.before);
        task().on_path_completed();
        EXPECT_EQ(task().state(), r.after) << u32(r.before);
    }
    task().status(scripted_task::part_failed);
    task().on_part_completed(task(), false);
    EXPECT_EQ(task().state(), scripted_task::part_failed);
    task().on_part_completed(task(), true);
    EXPECT_EQ(task().state(), scripted_task::part_completed);
}

TEST_F(scripted_tasks, on_exit_parts_start_once_in_order_before_the_new_on_enter_parts)
{
    // The on-exit parts sit at 1 and 3 with an ordinary wait between them. Leaving from part 0 has
    // to start just those two, by index, and pass over the wait at 2; then the on-enter part of
    // the new script starts.
    ai_script& old = built({{ai::part_wait, 60000},
                            {ai::part_lock_task, 0, exit_part},
                            {ai::part_wait, 5},
                            {ai::part_unlock_task, 0, exit_part}});
    ai_script& next = built({{ai::part_set_fail_scr, 7, enter_part}, {ai::part_wait, 60000}});
    task().cur_scr(&old);
    update();
    task().started.clear();
    task().cur_scr(&next);
    EXPECT_EQ(task().started, (std::vector<u32>{ai::part_lock_task, ai::part_unlock_task, ai::part_set_fail_scr}));
    EXPECT_FALSE(task().locked()) << "the exit parts lock, then unlock";
    EXPECT_EQ(task().part_index(), 0u) << "the index stays on the last on-enter part";
}

// ---- saves ----------------------------------------------------------------------

TEST_F(scripted_tasks, the_start_time_is_saved_as_an_age)
{
    clock.advance(5000);
    const u32 now = engine.timing().engine_time();
    struct row {
        u32 stored, loaded;
    };
    // An ordinary age is taken off the time of loading: at a time of 5000, an age of 300 gives
    // 4700. The two highest values are marks, not ages: 0xFFFFFFFE loads as start time 0 and
    // 0xFFFFFFFF as itself.
    for (const row& r : {row{0xFFFFFFFE, 0}, row{0xFFFFFFFF, 0xFFFFFFFF}, row{300, now - 300}}) {
        ai_state::task_fields f;
        f.id = ai::scr_idle_stand;
        f.started_age = r.stored;
        const vfx::bytes bytes = vfx::archive_bytes(
            0, [&](u_archive& out) { ai_state::write_selector_task(out, f, ai::scr_idle_stand, 0, 0); });
        task().load_active(*reading(bytes), body.get(), 1);
        EXPECT_EQ(task().part_start_time(), r.loaded) << r.stored;
        // The clock has not moved since the load, so the age works out the same and the new save
        // must match byte for byte; the two marks have to be written back as marks.
        const vfx::bytes again = saved(task());
        EXPECT_EQ(again, bytes) << r.stored;
    }
}

TEST_F(scripted_tasks, a_damaged_saved_position_loads_as_no_script)
{
    const u32 parts = ai_script_manager::instance().scr_by_id(ai::scr_idle_stand)->parts.size();
    struct row {
        const char* what;
        ai_state::task_fields fields;
        const char* line;
    };
    // Each row spoils the saved place and leaves the fields it does not name at their defaults.
    // Valid indexes end at parts - 1: for a script of three parts, index 3 is already refused, and
    // a status of completed does not excuse it. line is the piece of text the log must hold once.
    const row rows[] = {
        {"index 70000", {.id = ai::scr_idle_stand, .part_idx = 70000}, "saved part 70000"},
        {"index one past, running", {.id = ai::scr_idle_stand, .part_idx = parts}, "started part past"},
        {"status 9", {.id = ai::scr_idle_stand, .partstatus = 9}, "part status 9"},
        {"index at the count, completed", {.id = ai::scr_idle_stand, .part_idx = parts, .partstatus = 4},
         "started part past"},
        {"a missing script", {.id = 0xFFFF}, "no longer known"},
    };
    for (const row& r : rows) {
        support::log_capture log;
        // A script is in place before the load, so an empty task afterwards is the work of the
        // load and not just how the task began.
        task().cur_scr(&built({{ai::part_wait, 60000}}));
        const vfx::bytes bytes = vfx::archive_bytes(
            0, [&](u_archive& out) { ai_state::write_selector_task(out, r.fields, ai::scr_idle_stand, 0, 0); });
        task().load_active(*reading(bytes), body.get(), 1);
        EXPECT_EQ(task().script(), nullptr) << r.what;
        EXPECT_EQ(task().state(), scripted_task::part_none) << r.what;
        EXPECT_EQ(task().current_scr(), ai::scr_none) << r.what;
        EXPECT_EQ(log.count(r.line), 1) << r.what;
        update();
        EXPECT_NE(task().script(), nullptr) << r.what << ": a new choice after the load";
    }
}

TEST_F(scripted_tasks, a_round_trip_mid_script_keeps_the_place)
{
    // The library's script, so that the reference resolves in the copy.
    task().commit_scr(ai::scr_cover_attack);
    update();
    clock.advance(700);
    const ai_script* running = task().script();
    ASSERT_NE(running, nullptr);
    const u32 index = task().part_index();
    const vfx::bytes bytes = saved(task());

    gtl::intrusive_ptr<body_type> other{new body_type};
    test_brain copy;
    other->health = 100;
    copy.construct(other.get(), nullptr);
    copy.selector.load_active(*reading(bytes), other.get(), 1);
    EXPECT_EQ(copy.selector.script(), running);
    EXPECT_EQ(copy.selector.part_index(), index);
    EXPECT_EQ(copy.selector.state(), task().state());
    EXPECT_EQ(copy.selector.current_scr(), task().current_scr());
    EXPECT_EQ(copy.selector.part_start_time(), task().part_start_time());
    copy.destroy();
}

// ---- network and debug texts ----------------------------------------------------

TEST_F(scripted_tasks, the_network_word_and_the_debug_texts)
{
    EXPECT_STREQ(task().debug_scr(), "no script");
    EXPECT_STREQ(task().debug_part(), "-");
    task().cur_scr_id(ai::scr_idle_stand);
    task().cur_scr(&built({{ai::part_danger_activity, 0x12345}}));
    ai::state_data state;
    // All bits start as ones, so a field that was merely or-ed in would read back wrong. The part
    // code sits in bits 13 to 20 and the argument in the top 16, which hold its low half: 0x12345
    // comes out as 0x2345.
    state.word = ~u64(0);
    task().save_network(state);
    EXPECT_EQ((state.word >> 13) & 0xFF, u64(ai::part_danger_activity));
    EXPECT_EQ(state.word >> 48, 0x2345u);
    EXPECT_STREQ(task().debug_part(), "part_danger_activity");
    EXPECT_STREQ(task().debug_info(), "script_selector");
}

// ---- the idle tasks -------------------------------------------------------------

TEST_F(scripted_tasks, the_idle_tasks_by_restriction_death_and_pushing)
{
    class do_nothing_task idle;
    // Any one of restriction, death and the enabled flag lets this task run, and with none of them
    // it stays out. For move_away_task below, restriction and death rule the task out instead.
    EXPECT_TRUE(idle.can_be_active(0, 1)) << "dead";
    EXPECT_TRUE(idle.can_be_active(1, 0)) << "restricted";
    EXPECT_FALSE(idle.can_be_active(0, 0));
    idle.enabled = true;
    EXPECT_TRUE(idle.can_be_active(0, 0));
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { idle.save_active(out, nullptr); });
    class do_nothing_task loaded;
    loaded.load_active(*reading(bytes), nullptr, 1);
    EXPECT_TRUE(loaded.enabled);

    move_away_task away;
    base_task_manager list(brain);
    ASSERT_TRUE(list.add_task(&away));
    EXPECT_FALSE(away.can_be_active(0, 0)) << "not pushed";
    brain.preconds.set(ai::precond_player_pushing);
    EXPECT_TRUE(away.can_be_active(0, 0));
    EXPECT_FALSE(away.can_be_active(1, 0)) << "restricted";
    EXPECT_FALSE(away.can_be_active(0, 1)) << "dead";
    EXPECT_EQ(away.select_script(), ai::scr_move_away);
    list.clear_tasks();
}

// ---- the part builder -----------------------------------------------------------

TEST(script_parts, the_builder_forms_and_their_flags)
{
    ai_script s;
    ai_script_part* plain = s.parts.add(ai::part_wait);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->_data_0.kind(), uskeleton::variant_empty);
    s.parts.add_on_exit(ai::part_wait, 5);
    EXPECT_TRUE(s.parts[1]._on_exit);
    EXPECT_FALSE(s.parts[1]._on_enter);
    EXPECT_EQ(s.parts[1]._data_0.as_u32(), 5u);
    {
        // The text is unique to this case and its handle is gone when the part is read, so the
        // part must hold a reference of its own. A string that other code shares would stay alive
        // anyway and hide a missing one.
        const str_shared text("cover_part_text_that_only_this_test_holds");
        s.parts.add(ai::part_target_action, text);
    }
    EXPECT_STREQ(s.parts[2]._data_0.string().c_str(), "cover_part_text_that_only_this_test_holds");
}

} // namespace scripted_task_cases
