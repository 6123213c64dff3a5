// The console and render-setting actions and the object switches: console
// lines per target or bare (and cut when too long), echoes in the log, the
// game's light scale and its reset when the graph lets go, the view
// distance's speed, the frame-rate measurement, lamps switched on, off and
// over, ladders, ghosts and shadow casting; then the entity checks (speed
// ranges, lamp state).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "game/world/lamp.h"
#include "support/log_capture.h"
#include "uRender/front/render_settings.h"
#include "uRender/lights/light.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vs_blocks/actions/action_strings.h"
#include "vs_blocks/actions/vs_engine_actions.h"
#include "vs_blocks/actions/vs_entity_checks.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using strings = std::vector<std::string>;
using trigger_test::bytes;
using trigger_test::loaded;

// NaN compares unequal to everything, itself included, so the rows that feed it to a block state
// the number it is replaced with (0 or 1) as the expected value and don't compare against this
// constant.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Notes the switches that reach it; `speed` is its velocity.
class switch_kind : public ref_test::world_object {
public:
    // Each switch appends one word in call order. The tests compare whole journals, so a missing,
    // doubled or reordered call shows up as a difference.
    void vs_turn_ladder(bool on) override { journal.push_back(on ? "ladder on" : "ladder off"); }
    void vs_make_ghost(bool on) override { journal.push_back(on ? "ghost" : "solid"); }
    void vs_set_shadowcast(bool on) override { journal.push_back(on ? "shadow" : "no shadow"); }
    // Returns what the test stored, so the velocity check can be given an exact vector with no
    // physics running.
    _vec3<float> lin_vel() const override { return speed; }

    strings journal;
    _vec3<float> speed = {0, 0, 0};
};
using switch_object = uobject_t<switch_kind, 0, 25>;
using lamp_object = uobject_t<lamp, 0, 25>;

// A console command that keeps the arguments of the lines reaching it.
struct line_catcher final : uconsole::command {
    // The row without targets expects one call with an empty argument string, so the command
    // carries flag_empty_arguments next to flag_enabled.
    line_catcher() : command("vs_test_line", flag_enabled | flag_empty_arguments) {}
    // Copies the text into a std::string, so `heard` doesn't depend on how long the console's
    // buffer lives.
    void execute(const char* arguments) override { heard.emplace_back(arguments); }
    strings heard;
};

class engine_actions : public trigger_test::trigger_world {
protected:
    // The tests hold the returned pointer in a local even where they don't read it again: it keeps
    // a reference to the object for as long as blocks look it up by id.
    gtl::intrusive_ptr<switch_object> object(u16 id, const char* name)
    {
        gtl::intrusive_ptr<switch_object> made(new switch_object);
        made->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    // The light is attached and its flags set before the lamp is registered, so whoever finds the
    // lamp by id finds it complete. The flags are either just `enabled` or 0, which makes the
    // starting state exact.
    gtl::intrusive_ptr<lamp_object> lamp_with_light(u16 id, bool on)
    {
        gtl::intrusive_ptr<lamp_object> made(new lamp_object);
        made->name(str_shared("lamp"));
        made->light = new urender::light;
        made->light->data.flags = on ? urender::light_flags::enabled : 0;
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    // Adds one entity_ref per id and links them in list order. Tests rely on that order: the state
    // check looks at the first target, and console lines are expected in the same sequence. An
    // empty list links nothing, which is how the rows without a target are made.
    void aim(vs::pin_output& target, std::initializer_list<u16> ids)
    {
        for (const u16 id : ids) {
            auto& ref = add(graph(), new vs::entity_ref);
            ref.e_set_target(id);
            link(target, ref);
        }
    }
    // Runs the queued activations, then the console's queued lines.
    void frame()
    {
        // The order matters: processing an activation is what puts lines into the console, and the
        // commit then runs them. The other way round, the lines would still be waiting when the
        // test looks.
        queue().process();
        console()->execute_commit();
    }
};

TEST_F(engine_actions, console_command_queues_a_line_per_target_or_the_bare_command_and_never_finishes)
{
    line_catcher lines;
    auto a = object(320, "crate_a");
    auto b = object(321, "crate_b");
    struct row {
        const char* what;
        std::initializer_list<u16> targets;
        strings heard;
    };
    // A target's name becomes the command's argument, so two targets give two calls, "crate_a"
    // then "crate_b". With no target the bare command still runs once, with an empty argument.
    const row rows[] = {
        {"two named targets", {320, 321}, {"crate_a", "crate_b"}},
        {"no targets", {}, {""}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The catcher outlives the rows, so lines from the previous row must go before this one is
        // judged.
        lines.heard.clear();
        auto& action =
            add(graph(), loaded<vs::action_console_cmd>(vfx::console_action_block("actions/console command",
                                                                                   "vs_test_line")));
        aim(action.target, r.targets);
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        EXPECT_EQ(trigger_test::pin_names(action), (strings{"in activate", "out target", "out finish"}));
        action.activate();
        // Commits without processing the queue first. Nothing may be heard yet, which shows that
        // activate() alone has not reached the console.
        console()->execute_commit();
        EXPECT_TRUE(lines.heard.empty()) << "the activation waits for the frame list";
        frame();
        EXPECT_EQ(lines.heard, r.heard);
        EXPECT_EQ(finished.count, 0);
    }
}

TEST_F(engine_actions, a_console_line_longer_than_the_console_keeps_is_cut_with_a_warning)
{
    line_catcher lines;
    // The name alone is as long as the longest line the console keeps. With "vs_test_line " in
    // front, the full line is 13 characters too long.
    const std::string long_name(uconsole::server::deferred_line_length, 'n');
    auto a = object(320, long_name.c_str());
    auto& action = add(
        graph(), loaded<vs::action_console_cmd>(vfx::console_action_block("actions/console command", "vs_test_line")));
    aim(action.target, {320});
    run(graph());
    support::log_capture log;
    action.activate();
    frame();
    ASSERT_EQ(lines.heard.size(), 1u);
    // The command receives its argument without the 13 characters of "vs_test_line ", so they are
    // added back to get the length of the line as kept. The cut therefore takes 13 characters off
    // the end of the name, and the command still runs.
    EXPECT_EQ(lines.heard[0].size() + std::string("vs_test_line ").size(), uconsole::server::deferred_line_length);
    EXPECT_TRUE(log.has("! script"));
}

TEST_F(engine_actions, console_echo_logs_a_line_per_target_or_the_bare_text_and_finishes_once)
{
    auto a = object(320, "holder_a");
    auto b = object(321, "holder_b");
    struct row {
        const char* what;
        const char* cmd;
        std::initializer_list<u16> targets;
        strings lines;
    };
    const row rows[] = {
        {"two targets", "demo: echo", {320, 321}, {"demo: echo holder_a", "demo: echo holder_b"}},
        {"no targets", "demo: echo", {}, {"demo: echo"}},
        {"a severity mark stays", "! echoed", {}, {"! echoed"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto& action =
            add(graph(), loaded<vs::action_console_echo>(vfx::console_action_block("actions/console echo", r.cmd)));
        aim(action.target, r.targets);
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        // Made anew for each row, after the graph runs, so that the counts below cover this
        // activation and not the echoes of earlier rows.
        support::log_capture log;
        action.activate();
        frame();
        for (const std::string& line : r.lines)
            EXPECT_EQ(log.count(line.c_str()), 1) << line;
        // One finish for the activation whatever the number of targets, so the row with two
        // targets also expects 1.
        EXPECT_EQ(finished.count, 1);
    }
}

TEST_F(engine_actions, light_scale_sets_the_game_light_and_returns_it_to_1_on_deactivation_or_unlink)
{
    for (const bool by_unlink : {false, true}) {
        SCOPED_TRACE(by_unlink ? "graph unlinked" : "deactivated");
        auto& action = add(graph(), loaded<vs::action_light_scale>(vfx::light_scale_block(0.25f)));
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        EXPECT_EQ(trigger_test::pin_names(action), (strings{"in activate", "in deactivate", "out finish"}));
        action.activate();
        frame();
        EXPECT_FLOAT_EQ(urender::r_game_light_scale, 0.25f);
        EXPECT_TRUE(action.activated);
        EXPECT_EQ(finished.count, 1);
        // The two ways out differ in timing. unlink() leaves the reset with the console at once,
        // while deactivate() goes through the queue and needs process() first. Both then need the
        // commit below before the scale is 1 again.
        if (by_unlink) {
            action.unlink();
        } else {
            action.deactivate();
            queue().process();
        }
        console()->execute_commit();
        EXPECT_FLOAT_EQ(urender::r_game_light_scale, 1.0f);
        EXPECT_FALSE(action.activated);
    }
    // Unlinking a block that is not on queues nothing.
    urender::r_game_light_scale = 0.5f;
    auto& idle = add(graph(), loaded<vs::action_light_scale>(vfx::light_scale_block(0.25f)));
    idle.unlink();
    console()->execute_commit();
    EXPECT_FLOAT_EQ(urender::r_game_light_scale, 0.5f);
    // The scale is a global that outlives the fixture, so it is put back for the tests that
    // follow.
    urender::r_game_light_scale = 1.0f;
}

TEST_F(engine_actions, light_scale_keeps_its_state_through_a_save_and_reads_nan_as_0)
{
    const bytes saved =
        vfx::archive_bytes(0, [](u_archive& out) { vfx::write_light_scale_state(out, true, true); });
    vs::action_light_scale restored;
    restored.load_active(*ref_test::reader_of(saved), 20);
    EXPECT_TRUE(restored.finish_sig);
    EXPECT_TRUE(restored.activated);

    support::log_capture log;
    vs::action_light_scale damaged;
    // The same record with its last byte missing. Loading still returns, `activated` ends up false
    // although the record was written with true, and the log gets a "!G" line.
    damaged.load_active(*ref_test::reader_of(bytes(saved.begin(), saved.end() - 1)), 20);
    EXPECT_FALSE(damaged.activated);
    EXPECT_TRUE(log.has("!G"));

    // This block isn't added to a graph, so the unique_ptr has to own it.
    std::unique_ptr<vs::action_light_scale> odd(loaded<vs::action_light_scale>(vfx::light_scale_block(nan)));
    EXPECT_EQ(odd->multiplier, 0.0f);
}

TEST_F(engine_actions, view_distance_moves_at_the_speed_that_arrives_in_time_or_jumps)
{
    struct row {
        const char* what;
        float distance;
        u32 time;
        float current, target, speed;
    };
    // Speed is distance per second and carries no sign: 100 to 250 in 500 ms is 150 / 0.5 = 300,
    // and 100 down to 50 in 2000 ms is 50 / 2 = 25. A time of 0 sets the current distance to the
    // target and the speed to 0, so nothing is divided by zero.
    const row rows[] = {
        {"100 to 250 in 500 ms", 250, 500, 100, 250, 300},
        {"down from 100 to 50 in 2 s", 50, 2000, 100, 50, 25},
        {"at once", 250, 0, 250, 250, 0},
        {"NaN counts as 1 m", nan, 0, 1, 1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The speed depends on the distance at the moment of activation, and the block writes
        // these globals, so each row starts from the same settled 100.
        r_view_distance = 100;
        r_view_distance_target = 100;
        r_view_distance_speed = 0;
        auto& action = add(graph(), loaded<vs::action_view_distance>(vfx::view_distance_block(r.distance, r.time)));
        // There is no run(graph()), queue or console step here: the globals must have changed by
        // the time activate() returns.
        action.activate();
        EXPECT_FLOAT_EQ(r_view_distance, r.current) << "acts at once";
        EXPECT_FLOAT_EQ(r_view_distance_target, r.target);
        EXPECT_FLOAT_EQ(r_view_distance_speed, r.speed);
    }
    // Leaves the globals settled, with current equal to target and speed 0, so that no half-done
    // move reaches a later test.
    r_view_distance = r_view_distance_target = 250;
    r_view_distance_speed = 0;
}

TEST_F(engine_actions, turn_light_reads_its_two_fields_and_switches_lamps)
{
    struct data_row {
        u8 onoff;
        bool on_or_off;
        u8 loaded;
    };
    // A stored 3 means that the second field decides: true loads as 1, false as 0. With 2 or 0 the
    // second field is ignored, so {2, true} stays 2 and {0, true} stays 0.
    for (const data_row& r : {data_row{3, true, 1}, data_row{3, false, 0}, data_row{2, true, 2}, data_row{0, true, 0}}) {
        // Packs both fields into one number for the failure message: {3, true} reads 31 and {2,
        // true} reads 21.
        SCOPED_TRACE(int(r.onoff) * 10 + int(r.on_or_off));
        std::unique_ptr<vs::action_turn_light> block(
            loaded<vs::action_turn_light>(vfx::turn_light_block(r.onoff, r.on_or_off)));
        EXPECT_EQ(block->onoff, r.loaded);
        const bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { block->save_dynamic(out); });
        // Saving writes the resolved value, not the one that was read, and the second field is
        // true just for 1. So {3, true} is saved as {1, true} and {0, true} as {0, false}; neither
        // form needs resolving again.
        EXPECT_EQ(saved, ref_test::block_record(vfx::turn_light_block(r.loaded, r.loaded == 1)));
    }

    auto lit = lamp_with_light(320, true);
    auto dark = lamp_with_light(321, false);
    auto plain = object(322, "plain");
    struct switch_row {
        u8 onoff;
        bool lit_after, dark_after;
    };
    // The lamps keep their state from row to row, so the order counts. 0 turns both off, 1 turns
    // both on, and 2 flips each lamp, giving off because the row before left them on. Moving a row
    // changes the results expected after it.
    for (const switch_row& r : {switch_row{0, false, false}, switch_row{1, true, true}, switch_row{2, false, false}}) {
        SCOPED_TRACE(int(r.onoff));
        auto& action = add(graph(), loaded<vs::action_turn_light>(vfx::turn_light_block(r.onoff, false)));
        // The third target is not a lamp. It must be passed over without disturbing the two lamps
        // or the single finish, and its journal is checked to be empty after the loop.
        aim(action.target, {320, 321, 322});
        trigger_test::counter& finished = listen(action.finish);
        run(graph());
        action.activate();
        frame();
        EXPECT_EQ(lit->enabled(), r.lit_after);
        EXPECT_EQ(dark->enabled(), r.dark_after);
        EXPECT_EQ(finished.count, 1);
    }
    EXPECT_TRUE(plain->journal.empty());
    gtl::intrusive_ptr<lamp_object> bare(new lamp_object);
    bare->enable(true);
    EXPECT_FALSE(bare->enabled()) << "a lamp without a light stays dark";
}

TEST_F(engine_actions, ladders_finish_per_target_ghosts_and_shadows_once_per_activation)
{
    auto a = object(320, "a");
    auto b = object(321, "b");
    auto c = object(322, "c");
    auto& ladder = add(graph(), loaded<vs::action_turn_ladder>(vfx::turn_ladder_block(true)));
    aim(ladder.target, {320, 321, 322});
    trigger_test::counter& ladder_finished = listen(ladder.finish);
    auto& ghost = add(graph(), new vs::action_make_ghost);
    aim(ghost.target, {320, 321, 322});
    trigger_test::counter& ghost_finished = listen(ghost.finish);
    auto& shadow = add(graph(), new vs::action_set_shadowcast);
    aim(shadow.target, {320});
    run(graph());
    EXPECT_EQ(trigger_test::pin_names(ghost), (strings{"in activate", "in deactivate", "out target", "out finish"}));

    // The three activations wait in one queue and run in this order, which is why "ladder on"
    // comes before "ghost" and "ghost" before "shadow" in the journals. Only object 320 is a
    // target of the shadow action, so b's journal stops at "ghost".
    ladder.activate();
    ghost.activate();
    shadow.activate();
    queue().process();
    EXPECT_EQ(ladder_finished.count, 3) << "once per target, unguarded";
    EXPECT_EQ(ghost_finished.count, 1);
    EXPECT_EQ(b->journal, (strings{"ladder on", "ghost"}));
    EXPECT_EQ(a->journal, (strings{"ladder on", "ghost", "shadow"}));

    ghost.deactivate();
    shadow.deactivate();
    queue().process();
    EXPECT_EQ(ghost_finished.count, 1) << "finish already fired for this activation";
    EXPECT_EQ(c->journal, (strings{"ladder on", "ghost", "solid"}));
    EXPECT_EQ(a->journal.back(), "no shadow");

    // finish_sig remembers that finish has fired. Activation left it set, so the deactivation
    // above added no second pulse; cleared by hand, it lets the next deactivation fire and the
    // count goes from 1 to 2.
    ghost.finish_sig = false;  // as after loading a save without an activation
    ghost.deactivate();
    queue().process();
    EXPECT_EQ(ghost_finished.count, 2) << "a deactivation with finish_sig clear finishes once";
}

TEST_F(engine_actions, measuring_the_frame_rate_never_finishes)
{
    auto& action = add(graph(), new vs::action_measure_fps);
    trigger_test::counter& finished = listen(action.finish);
    run(graph());
    action.activate();
    // The queue must run before the count is read: a 0 taken earlier would also fit an action that
    // finishes late.
    queue().process();
    EXPECT_EQ(finished.count, 0);
}

TEST(action_library, registers_its_twelve_call_targets_in_order_and_the_quick_hints_switch)
{
    // Each name once, in registration order (the extended sound action
    // registers the sound action's names again for its own type).
    strings names;
    // Keeps the first occurrence of each name, so a later repeat does not shift the order compared
    // below.
    for (const vs_call_target_row& row : vs_action_target_rows())
        if (std::find(names.begin(), names.end(), row.name) == names.end())
            names.emplace_back(row.name);
    EXPECT_EQ(names, (strings{"action:on_end", "action_motion_control:on_fwd_end", "action_motion_control:on_bwd_end",
                              "action_motion_control:on_pause_end", "action_motion_control:do_fwd",
                              "action_motion_control:do_pause", "action_motion_control:do_bwd",
                              "action_motion_control:do_stop", "action_play_sound:on_start",
                              "action_play_sound:on_end", "action_toggle:on_toggle", "action_clone_base:cloned"}));

    EXPECT_EQ(g_quick_hints, 1);
    // execute() runs the line on the spot, unlike the deferred lines elsewhere here, so no commit
    // is needed before reading the variable.
    console()->execute("g_quick_hints 5");
    EXPECT_EQ(g_quick_hints, 1) << "out of range";
    console()->execute("g_quick_hints 0");
    EXPECT_EQ(g_quick_hints, 0);
    g_quick_hints = 1;
}

TEST(action_strings, sz_lwr_lowers_only_the_ascii_capitals_and_keeps_null_and_empty)
{
    struct row {
        const char* text;
        const char* lowered;
    };
    // The byte 0xC4 is a capital letter in some 8-bit code pages, and lowering by locale could
    // change it; here it must survive. The escape ends before the "p" because that is not a hex
    // digit.
    for (const row& r : {row{"Night\\DEMO_Sky", "night\\demo_sky"}, row{"\xC4pfel 42", "\xC4pfel 42"}, row{"", ""}}) {
        SCOPED_TRACE(r.text);
        // Type 7 is given so that the change to 0 can be seen. It is expected even for the rows
        // whose text has nothing to lower, so the string is interned again there too.
        str_shared text(r.text, 7);
        vs::sz_lwr(text);
        EXPECT_STREQ(text.c_str(), r.lowered);
        EXPECT_EQ(text.type(), 0) << "interned again as an ordinary string";
        // An empty string must stay an interned string with an identity; it must not turn into the
        // null string tested below.
        EXPECT_TRUE(text.identity() != nullptr);
    }
    str_shared null;
    vs::sz_lwr(null);
    EXPECT_EQ(null.identity(), nullptr);
}

// ---- entity checks ---------------------------------------------------------------

TEST_F(engine_actions, the_velocity_check_sorts_the_speed_with_inclusive_bounds)
{
    auto body = object(320, "body");
    struct row {
        const char* what;
        float min, max;
        _vec3<float> speed;
        int below, inside, over;
    };
    // The speed is the length of the vector, so direction doesn't matter: {3, 4, 0} gives 5 and
    // sits on the upper bound, and {0, -0.1, 0} gives 0.1, which is over a maximum of 0. Bounds
    // stored as 5 and 2 are put in order at load, so a speed of 3 lies inside 2 to 5.
    const row rows[] = {
        {"defaults, resting", 0, 0, {0, 0, 0}, 0, 1, 0},
        {"defaults, moving", 0, 0, {0, -0.1f, 0}, 0, 0, 1},
        {"below", 2, 5, {1, 0, 0}, 1, 0, 0},
        {"at min", 2, 5, {0, 2, 0}, 0, 1, 0},
        {"at max", 2, 5, {3, 4, 0}, 0, 1, 0},
        {"over", 2, 5, {0, 0, 6}, 0, 0, 1},
        {"stored the wrong way round", 5, 2, {0, 3, 0}, 0, 1, 0},
        {"NaN bounds count as 0", nan, nan, {0, 0, 0}, 0, 1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        body->speed = r.speed;
        auto& check = add(graph(), loaded<vs::check_velocity>(vfx::check_velocity_block(r.min, r.max)));
        // Catches both swapped bounds and NaN left in place, since any comparison with NaN is
        // false.
        EXPECT_LE(check.min, check.max);
        aim(check.target, {320});
        trigger_test::counter& below = listen(check.below);
        trigger_test::counter& inside = listen(check.inside);
        trigger_test::counter& over = listen(check.over);
        run(graph());
        check.activate();
        EXPECT_EQ(below.count + inside.count + over.count, 0) << "the check waits for the frame list";
        queue().process();
        EXPECT_EQ(below.count, r.below);
        EXPECT_EQ(inside.count, r.inside);
        EXPECT_EQ(over.count, r.over);
    }

    // This check gets no target. A speed of 0 would count as in range, so silence here shows that
    // a missing target is not treated as one at rest.
    auto& check = add(graph(), loaded<vs::check_velocity>(vfx::check_velocity_block(0, 0)));
    EXPECT_EQ(trigger_test::pin_names(check),
              (strings{"in check", "out below range", "out in range", "out over range", "out target"}));
    trigger_test::counter& inside = listen(check.inside);
    run(graph());
    check.activate();
    queue().process();
    EXPECT_EQ(inside.count, 0) << "no target, no signal";

    const bytes stored = ref_test::block_record(vfx::check_velocity_block(5, 2));
    support::log_capture log;
    vs::check_velocity cut;
    // The record is two bytes short. Loading must still return, with `max` at 0 and a "!G" line in
    // the log.
    cut.load_dynamic(*ref_test::reader_of(bytes(stored.begin(), stored.end() - 2)), 20);
    EXPECT_EQ(cut.max, 0.0f);
    EXPECT_TRUE(log.has("!G"));
}

TEST_F(engine_actions, the_state_check_is_active_only_for_a_lit_lamp)
{
    auto lit = lamp_with_light(320, true);
    auto dark = lamp_with_light(321, false);
    auto plain = object(322, "plain");
    struct row {
        const char* what;
        std::initializer_list<u16> targets;
        int active, inactive;
    };
    // Whatever is not a lit lamp counts as inactive, including an object of another kind and no
    // target at all; the velocity check, by contrast, stays silent without a target. In the last
    // row the lit lamp 320 is linked first, so the dark 321 has no say.
    const row rows[] = {
        {"lit lamp", {320}, 1, 0},
        {"dark lamp", {321}, 0, 1},
        {"not a lamp", {322}, 0, 1},
        {"no target", {}, 0, 1},
        {"the first target counts", {320, 321}, 1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new check for each row, because the references linked by earlier rows stay on their
        // own blocks.
        auto& check = add(graph(), new vs::check_entity_state);
        aim(check.target, r.targets);
        trigger_test::counter& active = listen(check.yes);
        trigger_test::counter& inactive = listen(check.no);
        run(graph());
        EXPECT_EQ(trigger_test::pin_names(check), (strings{"in check", "out active", "out inactive", "out target"}));
        check.activate();
        queue().process();
        EXPECT_EQ(active.count, r.active);
        EXPECT_EQ(inactive.count, r.inactive);
    }
}

} // namespace
