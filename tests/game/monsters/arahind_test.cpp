// The arahind: the light ladder over frames under a script's fake light
// (its coefficient scaling each state), the fall back when the light goes
// (to standing up while it lies), the timer's saturation at both ends, a
// weak arahind's sevenfold damage, the poison of only its first hit on
// the player, and the record's timeouts of another count than six.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game_data/monster_writer.h"
#include "game/monsters/arahind/arahind.h"
#include "game/monsters/arahind/arahind_brain_unit.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "animation/motion/time_tag.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace arahind_cases {

using arahind_body = uobject_t<arahind, 0, 25>;

// Time as the engine counts it. The fixture's manual clock drives it, and `state_timer` is an
// absolute time on this same scale, so a test can add a duration to it and compare.
u32 engine_now()
{
    return engine.timing().engine_time();
}

// Tells what it hears, in order.
class recording_listener final : public arahind_listener {
public:
    void weak_beg() override { heard.push_back("weak_beg"); }
    void weak_end() override { heard.push_back("weak_end"); }
    // The argument goes into the text, so a begin told with 0 and one told with 1 are different
    // entries for the comparisons below.
    void light_beg(int fake) override { heard.push_back("light_beg " + std::to_string(fake)); }
    void light_end(int fake) override { heard.push_back("light_end " + std::to_string(fake)); }
    void lay_beg() override { heard.push_back("lay_beg"); }
    void lay_end() override { heard.push_back("lay_end"); }
    void poison_hit() override { heard.push_back("poison_hit"); }
    std::vector<std::string> heard;
};

// Drives the light task by hand. The clock moves only when a test advances it, and `run` and
// `change_state` do what the running brain would: update the preconditions, then play the
// change-state script.
class arahind_light : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the body is constructed and cleared in TearDown, because the registry is a
        // member of this fixture and the global must not outlive it.
        g_entities = &registry;
        // Indexed by state, in ms: with a coefficient of 1, state i holds for i seconds. Different
        // lengths let a test tell which entry a timer was made from.
        const u32 timeouts[arahind::light_states] = {0, 1000, 2000, 3000, 4000, 5000};
        for (u32 i = 0; i < arahind::light_states; ++i)
            record.intensity_timeouts[i] = timeouts[i];
        // The body holds a plain pointer to the record. `record` is declared before `body`, so it
        // is destroyed after it.
        body->params = &record;
        body->health = 100;
        body->_construct();
        brain = body->arahind_brain();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use
        // `brain` without checking it again.
        ASSERT_NE(brain, nullptr);
        ASSERT_TRUE(body->listeners.push_back(&listener));
        // Moves the clock on before the first update, so that a running `state_timer` can't be
        // mistaken for the 0 of a cleared one.
        clock.advance(1000);
    }
    void TearDown() override { g_entities = nullptr; }
    arahind_scripted_task& task() { return brain->light(); }
    // One change-state script: the previous state left, the new one entered.
    void change_state()
    {
        ai_script_part part;
        part.code = ai::part_arahind_change_state;
        // The same part code does both halves, and its first datum picks which: 0 leaves the
        // previous state, 1 enters the new one. Leaving has to come first.
        part._data_0 = ai_script_part::value::uint32(0);
        task().part_start(part);
        part._data_0 = ai_script_part::value::uint32(1);
        task().part_start(part);
    }
    // Frames of `step` ms until `until` ms have passed; the states met.
    std::vector<int> run(u32 until, u32 step = 100)
    {
        std::vector<int> states;
        for (u32 t = 0; t < until; t += step) {
            // The clock moves before the update, so a state whose timer is 100 ms away ends within
            // this very frame.
            clock.advance(step);
            task().update_task_preconds(step);
            if (brain->preconds.test(ai::precond_arahind_state_changed)) {
                // Read before the script runs, since entering a state may change it again: state 5
                // is recorded here as 5, but `change_state` brings the task back to 0.
                states.push_back(task().state);
                // Asked while the change is still pending; once the script has been played, the
                // task selects the script of the state it entered.
                EXPECT_EQ(task().select_script(), ai::scr_arahind_change_state);
                change_state();
            }
        }
        return states;
    }

    // Members are destroyed in reverse order, so the clock, the registry and the record are still
    // there when the body goes.
    level_test::manual_clock clock;
    entities_core registry;
    arahind::static_params record;
    gtl::intrusive_ptr<arahind_body> body{new arahind_body};
    arahind_brain_unit* brain = nullptr;
    recording_listener listener;
};

TEST_F(arahind_light, under_a_fake_light_the_states_climb_to_five_and_stay)
{
    // The changes fall at 100, 1100, 3100, 6100 and 10100 ms: one frame to enter state 1, then 1,
    // 2, 3 and 4 s. The last one lands on the final frame of `run(10100)`, so a shorter run would
    // miss state 5.
    task().set_fake_lighting(true, 1.0f);
    EXPECT_TRUE(body->lit);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"light_beg 0"}));
    // 1 at once, then 1 s in 1, 2 s in 2, 3 s in 3 (lying), 4 s in 4.
    EXPECT_EQ(run(10100), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(task().state, 0) << "standing up returns it to 0 with 5 before";
    EXPECT_EQ(task().state_prev, 5);
    EXPECT_EQ(task().select_script(), ai::scr_idle_stand);
}

TEST_F(arahind_light, the_coefficient_scales_each_state)
{
    // Only state 1 is timed, whose timeout is 1000 ms, so a coefficient of 0.5 must give 500 ms
    // and one of 2 must give 2000 ms.
    const struct {
        float coef;
        u32 blinded_ms;
    } cases[] = {{1.0f, 1000}, {0.5f, 500}, {2.0f, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coef);
        // Drops the state and timer left by the case before, so that each case enters state 1 anew
        // with its own coefficient.
        task().clear_data();
        task().set_fake_lighting(true, c.coef);
        ASSERT_EQ(run(100), (std::vector<int>{1}));
        const u32 entered = engine_now();
        EXPECT_EQ(task().state_timer, entered + c.blinded_ms);
        EXPECT_EQ(task().select_script(), ai::scr_arahind_light_blinded);
        // Stops one frame short of the timer: for 500 ms these are four frames of 100 without a
        // change, and the fifth, run below, brings state 2.
        EXPECT_TRUE(run(c.blinded_ms - 100).empty()) << "the state holds until its timer";
        EXPECT_EQ(run(100), (std::vector<int>{2}));
    }
}

TEST_F(arahind_light, losing_the_light_stands_a_lying_arahind_up_and_drops_another_to_zero)
{
    task().set_fake_lighting(true, 1.0f);
    // Eleven frames: state 1 in the first, state 2 in the eleventh, as the 1000 ms of state 1 run
    // out.
    run(1100);
    ASSERT_EQ(task().state, 2);
    task().set_fake_lighting(false, 1.0f);
    // State 2 had nearly all of its 2000 ms left, so losing the light ends a state at once and
    // doesn't wait for its timer.
    EXPECT_EQ(run(100), (std::vector<int>{0}));
    EXPECT_EQ(task().state_timer, 0u);

    // 10 s is far longer than the single frame run next, so it is the missing light that ends the
    // lying and not its timer.
    task().vs_lay(10000);
    EXPECT_TRUE(task().lay);
    EXPECT_EQ(run(100), (std::vector<int>{5})) << "unlit while lying: stand up";
    EXPECT_FALSE(task().lay);
    // State 5 was met, but it has already fallen back to 0 by the end of its own change script.
    EXPECT_EQ(task().state, 0);
    EXPECT_EQ(listener.heard.back(), "lay_end");
}

TEST(arahind_timer, the_state_timer_saturates_and_never_wraps)
{
    // 3 ms at 0.5 are 1.5, cut to 1, hence 1001. 0xFFFFFF00 + 0x200 would wrap to 0x100 in 32
    // bits, a time long past that would end the state at once, so the sum has to stop at
    // 0xFFFFFFFF. A negative product counts as 0, so the timer is never earlier than now.
    const struct {
        const char* name;
        u32 now, ms;
        float coef;
        u32 expected;
    } cases[] = {
        {"plain", 1000, 500, 1.0f, 1500},
        {"truncated", 1000, 3, 0.5f, 1001},
        {"a huge coefficient holds at the end", 1000, 500, 1e30f, 0xFFFFFFFF},
        {"near the clock's end", 0xFFFFFF00u, 0x200, 1.0f, 0xFFFFFFFF},
        {"a negative coefficient ends now", 1000, 500, -3.0f, 1000},
        {"zero", 1000, 500, 0.0f, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(arahind_scripted_task::timer_after(c.now, c.ms, c.coef), c.expected);
    }
}

TEST_F(arahind_light, a_running_light_state_takes_the_brain_from_its_default_task)
{
    ASSERT_NE(brain->default_task(), nullptr);
    // Order decides here: the default task is always eligible, so a light task placed behind it
    // would not get its turn.
    EXPECT_EQ(brain->tasks.task(0), static_cast<base_task*>(&task())) << "ahead of the always-eligible default";
    (void)brain->tasks.select_task(0, 0);
    EXPECT_EQ(brain->tasks.cur_task(), brain->default_task()) << "no light state: the monster's own choice";
    clock.advance(100);
    task().set_fake_lighting(true, 1.0f);
    // Sets the state that makes the task eligible; without this update the next selection would
    // still see state 0 and keep the default task.
    task().update_task_preconds(100);
    ASSERT_EQ(task().state, 1);
    (void)brain->tasks.select_task(0, 0);
    EXPECT_EQ(brain->tasks.cur_task(), static_cast<base_task*>(&task()));
}

TEST_F(arahind_light, a_weak_arahind_loses_seven_times_the_hit)
{
    task().vs_weak();
    EXPECT_TRUE(task().weak);
    // Weakness enters state 4 directly, without climbing through the states before it.
    EXPECT_EQ(task().state, 4);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"weak_beg"}));
    hit_info h;
    h.power = 10;
    body->hit(h);
    // `hit` scales the power inside the caller's `hit_info`, 10 × 7 = 70, which is why the second
    // half of the test needs a fresh one.
    EXPECT_FLOAT_EQ(h.power, 70);
    task().clear_data();
    EXPECT_EQ(listener.heard.back(), "weak_end");
    hit_info plain;
    plain.power = 10;
    body->hit(plain);
    EXPECT_FLOAT_EQ(plain.power, 10);
}

TEST_F(arahind_light, its_dying_state_kills_it_with_its_own_unmarked_hit_from_the_player)
{
    support::frame_level level;
    gtl::intrusive_ptr<arahind_body> player{new arahind_body};
    const struct {
        const char* name;
        uobject* player;
    } cases[] = {{"with a player", player.get()}, {"without one", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hit takes its initiator from the level's player at the time of the call, and a level
        // without a player must give a hit with a null initiator.
        level.player_object = c.player;
        g_level = &level;
        const hit_info h = arahind_scripted_task::light_death_hit();
        EXPECT_EQ(h.initiator.get(), c.player);
        EXPECT_EQ(h.power, 100000.0f);
        EXPECT_EQ(h.impulse, 100000.0f);
        EXPECT_EQ(h.bone, 0xFFFF);
        EXPECT_EQ(h.type, 3u);
        EXPECT_TRUE(h.has(hit_info::no_hitmark)) << "its own hit marks nobody's screen";
        EXPECT_EQ(h.direction, h.second_direction);
        g_level = nullptr;
    }
    // The loop left `g_level` null and its last case had no player, so both are set again before
    // the dying part is started.
    g_level = &level;
    level.player_object = player.get();
    ai_script_part part;
    part.code = ai::part_arahind_die;
    task().part_start(part);
    // The registry's death pass ends it; until then it is condemned.
    EXPECT_TRUE(body->is_dying()) << "the light's hit is deadly";
    // `level` is a local of this test and TearDown does not clear this global, so it is cleared
    // here.
    g_level = nullptr;
}

TEST_F(arahind_light, its_light_flags_survive_a_save_and_lying_picks_its_own_death)
{
    // All four pairs are tried, including a fake light without `lit`, to show that neither flag is
    // derived from the other.
    const struct {
        bool lit, fake_lit;
    } flags[] = {{false, false}, {true, false}, {true, true}, {false, true}};
    for (const auto& f : flags) {
        body->lit = f.lit;
        body->fake_lit = f.fake_lit;
        const archive_test::bytes saved =
            archive_test::write_archive(0, [&](u_archive& out) { body->save_active(out); });
        // Both flags are inverted before loading, so a load that left them untouched would fail
        // the comparison.
        body->lit = !f.lit;
        body->fake_lit = !f.fake_lit;
        archive_test::reading in(saved);
        body->load_active(*in, 25);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(body->lit, f.lit);
        EXPECT_EQ(body->fake_lit, f.fake_lit);
    }
    EXPECT_TRUE(body->use_dhp_deltas());
    EXPECT_EQ(body->move_yaw(), 0.0f) << "no graph, no parameter";
    hit_info h;
    str_shared name;
    body->play_die_spec_request(name, h);
    EXPECT_EQ(name.size(), 0u) << "standing, without a graph: the body's choice, none";
    // Lying is the only thing changed between the two requests, so it alone accounts for the name.
    task().vs_lay(1000);
    body->play_die_spec_request(name, h);
    EXPECT_EQ(name, str_shared("arahind_die_crit"));
    EXPECT_FALSE(brain->die_in_hide_cover());
}

TEST_F(arahind_light, only_the_first_hit_on_the_player_poisons)
{
    support::frame_level level;
    gtl::intrusive_ptr<arahind_body> player{new arahind_body}, other{new arahind_body};
    level.player_object = player.get();
    g_level = &level;
    hit_info h;
    // The other enemy goes first: if a hit on it used up the poison, the player's hits below would
    // be left without a `poison_hit`.
    body->on_hit_enemy(other.get(), h);
    EXPECT_TRUE(listener.heard.empty()) << "another enemy is not poisoned";
    body->on_hit_enemy(player.get(), h);
    body->on_hit_enemy(player.get(), h);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"poison_hit"}));
    EXPECT_FALSE(brain->poison_present);
    g_level = nullptr;
}

TEST_F(arahind_light, its_signals_act_only_while_the_light_task_runs_and_lying_takes_its_own_preset)
{
    record.weak_signal = "weak";
    record.lay_event = "lay";
    // No task has been selected yet, so the light task isn't the current one and the matching
    // names must have no effect.
    body->on_signal("weak");
    uskeleton::time_tag tag;
    tag.name = "lay";
    body->on_event(tag, 0, 0);
    EXPECT_FALSE(task().weak);
    EXPECT_FALSE(task().lay);
    // Taken before lying down, as the value that `clear_data` has to bring back.
    const u32 standing = body->damage_handle_preset_id();
    task().vs_lay(1000);
    EXPECT_EQ(body->damage_handle_preset_id(), 6u);
    task().clear_data();
    EXPECT_EQ(body->damage_handle_preset_id(), standing);
}

TEST(arahind_record, timeouts_of_another_count_than_six_read_as_zero_with_one_line)
{
    for (u32 count : {5u, 6u, 7u}) {
        SCOPED_TRACE(count);
        vfx::arahind_fields fields;
        fields.intensity_timeouts.assign(count, 250);
        const vfx::bytes bytes = vfx::arahind_static_record({.caption = "ARAHIND"}, {}, fields);
        support::log_capture log;
        u_archive_ptr in =
            create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
        ASSERT_TRUE(in);
        arahind::static_params record;
        record.load(*in, in->r_u16(0, "version"));
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(record.weak_signal, str_shared("weak"));
        // The last entry is checked. Five or seven values are not partly taken over: the entry
        // reads as 0, and the archive still isn't marked as failed.
        EXPECT_EQ(record.intensity_timeouts[5], count == 6 ? 250u : 0u);
        EXPECT_EQ(log.count("!G arahind record"), count == 6 ? 0 : 1);
    }
}

} // namespace arahind_cases
