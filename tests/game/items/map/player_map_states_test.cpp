// The map's state machine without its object: the walk through the poses
// and back, requests kept while a transition plays and taken one per call
// in field order, the flames (the toggle refused, the way out to 0 that
// clears the toggles), the milestone notices and the answers of each state;
// the map's texts: sorted, removed by key, saved, and a damaged saved count;
// the pointer's angle and its smoothing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/items/map/map_pointer.h"
#include "game/items/map/map_texts.h"
#include "game/items/map/player_map_states.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"

namespace player_map_states_cases {

using states = player_map_states;

// Plays a transition to its end, as the map does when its motion ends.
u8 finish(states& m, u32 transition)
{
    // The caller passes the number it got from process, and it is only checked against none. The
    // state to enter comes from the machine's own kept step, so finish must run before another
    // process call replaces that step.
    EXPECT_NE(transition, states::none);
    const u32 next = m.next_state();
    EXPECT_NE(next, states::none);
    m.on_switch(u8(next));
    return u8(next);
}

// Each row starts in the pose the row before ended in, so the rows cannot be reordered. The poses
// are 1 for neither, 2 for the lighter, 3 for aim and 4 for both. For example, aim from 2 plays 16
// and rests in 4, and the lighter from 4 plays 19 and rests in 3.
TEST(player_map_states, walks_the_poses_by_aim_and_lighter_and_goes_away)
{
    states m;
    u8 state = states::put_away;
    const struct {
        void (*input)(states&);
        u32 transition;
        u8 rest;
    } walk[] = {
        {[](states& s) { s.ask(states::toggle); }, 7, 1},
        {[](states& s) { s.press_lighter(); }, 12, 2},
        {[](states& s) { s.press_aim(); }, 16, 4},
        {[](states& s) { s.press_lighter(); }, 19, 3},
        {[](states& s) { s.press_aim(); }, 15, 1},
        {[](states& s) { s.press_aim(); }, 14, 3},
        {[](states& s) { s.press_lighter(); }, 18, 4},
        {[](states& s) { s.press_aim(); }, 17, 2},
        {[](states& s) { s.press_lighter(); }, 13, 1},
        {[](states& s) { s.ask(states::toggle); }, 8, 0},
    };
    for (const auto& w : walk) {
        SCOPED_TRACE(w.transition);
        w.input(m);
        // The test holds the current state itself and passes it in; process answers with the
        // motion to play, and finish then gives the pose for the next row.
        const u32 t = m.process(state);
        EXPECT_EQ(t, w.transition);
        state = finish(m, t);
        EXPECT_EQ(state, w.rest);
    }
    // Aim and lighter are each pressed four times in the walk, so both switches are back off at
    // its end.
    EXPECT_FALSE(m.aim());
    EXPECT_FALSE(m.lighter());
}

TEST(player_map_states, puts_away_from_every_pose_by_its_own_motion)
{
    // Poses 1 to 4 own the put-away motions 8 to 11, so pose 3 gives 7 + 3 = 10, and all of them
    // end in state 0.
    for (u8 pose = 1; pose <= 4; ++pose) {
        SCOPED_TRACE(pose);
        const states::step s = states::lookup(pose, states::toggle);
        EXPECT_EQ(s.transition, 7u + pose);
        EXPECT_EQ(s.next, 0u);
    }
    // A state with no step for the request answers none as its transition. That holds for the
    // flames and for 6, which is no resting pose.
    EXPECT_EQ(states::lookup(states::in_flames, states::toggle).transition, states::none);
    EXPECT_EQ(states::lookup(6, states::toggle).transition, states::none);
}

TEST(player_map_states, keeps_requests_through_a_transition_and_takes_one_per_call)
{
    states m;
    m.ask(states::toggle);
    EXPECT_EQ(m.process(states::put_away), 7u);
    // Both made while the map is being drawn: nothing is taken yet.
    m.press_aim();
    m.press_lighter();
    // States passed to process can be transitions as well as poses. In a transition the call must
    // leave the requests pending, or input given during a motion would be lost.
    EXPECT_EQ(m.process(states::drawing), states::none);
    EXPECT_TRUE(m.pending(states::aim_on));
    EXPECT_TRUE(m.pending(states::lighter_on));
    // In field order: the lighter's request before the aim's.
    EXPECT_EQ(m.process(finish(m, 7)), 12u);
    // One call takes one request. The lighter's leads from 1 to 2 by motion 12, and aim waits
    // until that motion ends, then leads from 2 to 4 by 16.
    EXPECT_TRUE(m.pending(states::aim_on));
    EXPECT_FALSE(m.pending(states::lighter_on));
    EXPECT_EQ(m.process(finish(m, 12)), 16u);
    EXPECT_EQ(finish(m, 16), 4);
    EXPECT_FALSE(m.any_pending());
}

TEST(player_map_states, consumes_a_request_its_state_drops)
{
    // Two presses leave an aim-on and an aim-off request. The first call takes aim-on and answers
    // 14, with 3 as the next state. The second call passes 1 again, as if no switch had happened.
    states m;
    m.press_aim();
    m.press_aim();
    EXPECT_EQ(m.process(1), 14u);
    // Aim-off has no way from state 1: taken, no switch, the step kept.
    EXPECT_EQ(m.process(1), states::none);
    EXPECT_FALSE(m.any_pending());
    // The 3 is still the step of motion 14: a dropped request must not overwrite where the running
    // transition leads.
    EXPECT_EQ(m.next_state(), 3u);
}

TEST(player_map_states, in_flames_refuses_the_toggle_and_leaves_by_the_scripts_at_once)
{
    // The pose is 2 after the lighter's motion, which is a lit one, so the flames can be asked
    // for.
    states m;
    u8 state = 1;
    m.press_lighter();
    state = finish(m, m.process(state));
    ASSERT_EQ(state, 2);
    // The flames only from a lit pose, only by the next update.
    m.vs_out_flames();
    EXPECT_FALSE(m.pending(states::flames_out));
    // The call only files a request. The switch comes from the next process, which answers 20 from
    // pose 2.
    m.vs_in_flames();
    EXPECT_EQ(m.process(state), 20u);
    state = finish(m, 20);
    ASSERT_EQ(state, states::in_flames);
    // Once in the flames a repeated call files nothing, so no stale entry request can be taken
    // later.
    m.vs_in_flames();
    EXPECT_FALSE(m.pending(states::flames_in));

    m.ask(states::toggle);
    EXPECT_EQ(m.process(state), states::none);
    // The refused toggle leaves the kept step alone: it is still the one that led into the flames.
    EXPECT_EQ(m.next_state(), states::in_flames);

    m.press_aim();
    m.vs_out_flames();
    EXPECT_TRUE(m.pending(states::flames_out));
    // Field order takes aim-on first (dropped in 5), then the way out:
    // straight to 0, no transition motion.
    EXPECT_EQ(m.process(state), states::none);
    // Here 0 is a real answer, the put-away state itself, and must not be confused with none,
    // which means no switch.
    EXPECT_EQ(m.process(state), 0u);
    EXPECT_EQ(m.next_state(), 0u);
    m.on_switch(0);
    // Lighter and aim were each pressed once and so were both on. Entering state 0 has to clear
    // them, or the next drawing would start with switches that do not match its pose.
    EXPECT_FALSE(m.aim());
    EXPECT_FALSE(m.lighter());
    EXPECT_FALSE(m.any_pending());
}

// In state 5 the two off requests serve as ways back to poses with the lighter on: lighter_off
// leads to 2 by motion 22 and aim_off to 4 by 23. Entry also depends on the pose, 20 from 2 and 21
// from 4.
TEST(player_map_states, leaves_the_flames_to_the_lit_poses)
{
    EXPECT_EQ(states::lookup(5, states::lighter_off).transition, 22u);
    EXPECT_EQ(states::lookup(5, states::lighter_off).next, 2u);
    EXPECT_EQ(states::lookup(5, states::aim_off).transition, 23u);
    EXPECT_EQ(states::lookup(5, states::aim_off).next, 4u);
    EXPECT_EQ(states::lookup(4, states::flames_in).transition, 21u);
}

TEST(player_map_states, tells_the_milestone_of_a_lone_lighter_change)
{
    // The notice is 1 for a lone lighter-on request, 0 for a lone lighter-off and -1 for no
    // notice. An opposite request or an aim request beside it turns the answer to -1, so callers
    // must not test it as a plain true or false.
    const struct {
        bool on, off, aim;
        int notice;
    } cases[] = {
        {true, false, false, 1}, {true, true, false, -1}, {true, false, true, -1},
        {false, true, false, 0}, {false, true, true, -1}, {false, false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << c.off << c.aim);
        states m;
        if (c.on)
            m.ask(states::lighter_on);
        if (c.off)
            m.ask(states::lighter_off);
        if (c.aim)
            m.ask(states::aim_off);
        EXPECT_EQ(m.milestone_notice(), c.notice);
    }
}

TEST(player_map_states, answers_the_inventory_by_state)
{
    // In these rows running goes with the motions between poses without aim, such as 12 (1 to 2)
    // and 17 (4 to 2), but not with 18 (3 to 4). Sprinting is left to 0 and 1 alone. State 27 is
    // not busy, yet it refuses both.
    const struct {
        u8 state;
        bool busy, run, sprint, deactivate, hiding;
    } cases[] = {
        {0, false, true, true, true, false},   {1, false, true, true, true, false},
        {2, true, true, false, true, false},   {4, true, false, false, true, false},
        {5, true, false, false, true, false},  {7, true, false, false, false, false},
        {9, true, false, false, false, true},  {11, true, false, false, false, true},
        {12, true, true, false, true, false},  {17, true, true, false, true, false},
        {18, true, false, false, true, false}, {26, true, false, false, true, false},
        {27, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        EXPECT_EQ(states::is_busy(c.state), c.busy);
        EXPECT_EQ(states::allow_run(c.state), c.run);
        EXPECT_EQ(states::allow_sprint(c.state), c.sprint);
        EXPECT_EQ(states::can_deactivate(c.state), c.deactivate);
        EXPECT_EQ(states::is_hiding(c.state), c.hiding);
    }
    // The four states are the motions that leave an aimed pose: 10 and 11 put the map away from 3
    // and 4, while 15 and 17 lower it to 1 and 2. The loop runs past the last transition to show
    // that other numbers answer false.
    for (u8 s = 0; s < 30; ++s)
        EXPECT_EQ(states::hides_popup(s), s == 10 || s == 11 || s == 15 || s == 17) << int(s);
}

} // namespace player_map_states_cases

namespace map_texts_cases {

std::vector<std::string> keys_of(const map_texts& list)
{
    // Keys are copied out in list order, so the comparisons below check the order as well as the
    // content.
    std::vector<std::string> keys;
    for (const map_text& t : list.texts())
        keys.emplace_back(t.key.c_str());
    return keys;
}

using keys = std::vector<std::string>;

// The arguments of add are key, type and order. Sorting goes by order alone, and one key may stand
// in the list more than once.
TEST(map_texts, sorts_by_order_and_removes_every_text_of_a_key_by_moving_the_last)
{
    map_texts list;
    EXPECT_TRUE(list.add("task_b", 0, 2));
    EXPECT_TRUE(list.add("heading", 1, 0));
    EXPECT_TRUE(list.add("task_a", 0, 1));
    EXPECT_TRUE(list.add("task_b", 0, 3));
    EXPECT_TRUE(list.add("task_c", 0, 4));
    EXPECT_EQ(keys_of(list), (keys{"heading", "task_a", "task_b", "task_b", "task_c"}));
    // The changed mark is cleared first, so that the check after the removal can only see what the
    // removal set.
    list.copied();

    // The gap at the first task_b is filled by the last text, task_c, and that place has to be
    // looked at again because the moved text could match too. The second task_b is then the last
    // one and simply drops off.
    list.remove("task_b");
    EXPECT_EQ(keys_of(list), (keys{"heading", "task_a", "task_c"}));
    EXPECT_TRUE(list.changed());
    list.remove("heading");
    EXPECT_EQ(keys_of(list), (keys{"task_c", "task_a"})) << "unsorted until the next addition";
    list.copied();
    list.remove("never_written");
    EXPECT_TRUE(list.changed()) << "changed even when nothing matched";
    // An addition sorts the whole list again, which repairs the order the removal broke: 1, 4, 9.
    EXPECT_TRUE(list.add("task_d", 0, 9));
    EXPECT_EQ(keys_of(list), (keys{"task_a", "task_c", "task_d"}));
}

TEST(map_texts, a_saved_list_loads_in_its_order_and_marked_changed)
{
    map_texts list;
    (void)list.add("heading", 1, 0);
    (void)list.add("task_a", 0, 5);
    // The list is saved with its mark cleared, so the mark found after loading comes from the load
    // and not from the saved data.
    list.copied();
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { list.save(out); });
    map_texts loaded;
    (void)loaded.add("stale", 0, 0);
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(saved.data(), saved.size()));
    // Loading replaces what the list held: the text added before is gone afterwards.
    loaded.load(*in);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(keys_of(loaded), (keys{"heading", "task_a"}));
    EXPECT_EQ(loaded.texts()[0].type, 1);
    EXPECT_EQ(loaded.texts()[1].order, 5);
    EXPECT_TRUE(loaded.changed());
}

TEST(map_texts, a_damaged_count_fails_the_record_and_leaves_no_texts)
{
    const struct {
        const char* name;
        u32 count;
        u32 written;
    } cases[] = {{"past the data", 3, 1}, {"above the limit", 0x10000, 0}, {"huge", 0xFFFFFFFF, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is written by hand in the order the list reads it: the mark, the count, then
        // key, type and order for each text. Only so can the count disagree with the texts that
        // follow.
        const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_bool(0, "_map_texts_changed", "bool", false);
            out.w_u32(0, "_map_texts", "u32", c.count);
            for (u32 i = 0; i < c.written; ++i) {
                out.w_str(0, "key", "choice", str_shared("task_a"));
                out.w_u8(0, "type", "u8", 0);
                out.w_u8(0, "order", "u8", 0);
            }
        });
        support::log_capture log;
        map_texts loaded;
        (void)loaded.add("stale", 0, 0);
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(saved.data(), saved.size()));
        loaded.load(*in);
        EXPECT_TRUE(in->failed());
        // Neither the text that could still be read nor the one held before may remain, so a
        // failed load never leaves a half-filled list.
        EXPECT_TRUE(loaded.texts().empty());
        EXPECT_TRUE(log.has("!"));
    }
}

} // namespace map_texts_cases

namespace map_pointer_cases {

constexpr float pi = 3.14159265f;
// This equals 2 pi / 65536, one step of a turn cut into 65536 parts. The smoothing test allows
// four of them as its tolerance.
constexpr float step = 9.58738e-5f;

// A heading is measured from the second axis towards the first, so (0, 1) is 0 and (1, 0) is pi /
// 2. The fourth case needs the wrap: 3 pi / 4 less -3 pi / 4 is 3 pi / 2, which becomes -pi / 2. A
// zero vector counts as heading 0.
TEST(map_pointer, the_target_is_the_way_heading_less_the_camera_heading_within_half_a_turn)
{
    const struct {
        float camera[2], way[2], angle;
    } cases[] = {
        {{0, 1}, {1, 0}, pi / 2},   {{1, 0}, {0, 1}, -pi / 2},  {{0, 1}, {0, -1}, pi},
        {{-1, -1}, {1, -1}, -pi / 2}, {{0, 0}, {1, 0}, pi / 2}, {{0, 1}, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.camera[0] << "," << c.camera[1] << " to " << c.way[0] << "," << c.way[1]);
        EXPECT_NEAR(std::fabs(map_pointer::target_angle(c.camera[0], c.camera[1], c.way[0], c.way[1])),
                    std::fabs(c.angle), 1e-5f);
        // At half a turn pi and -pi are the same direction, and rounding decides which one comes
        // out, so the sign is checked only away from it.
        if (std::fabs(c.angle) < pi - 1e-3f) {
            EXPECT_NEAR(map_pointer::target_angle(c.camera[0], c.camera[1], c.way[0], c.way[1]), c.angle, 1e-5f);
        }
    }
}

TEST(map_pointer, the_degrees_are_a_binary_angle_of_a_whole_turn)
{
    EXPECT_NEAR(map_pointer::degrees(0), 0, 1e-4f);
    EXPECT_NEAR(map_pointer::degrees(pi / 2), 90, 0.01f);
    EXPECT_NEAR(map_pointer::degrees(-pi / 2), 270, 0.01f) << "a negative angle wraps";
    EXPECT_NEAR(map_pointer::degrees(5 * pi / 2), 90, 0.01f);
    // Not-a-number has to become a usable angle, here 0.
    EXPECT_NEAR(map_pointer::degrees(std::numeric_limits<float>::quiet_NaN()), 0, 1e-4f);
    // At this size neighbouring floats lie much further apart than a whole turn, so no particular
    // angle can be expected. The two ways to reduce it only have to agree.
    EXPECT_NEAR(map_pointer::degrees(1e30f), map_pointer::degrees(map_pointer::wrapped(1e30f)), 1e-3f);
}

TEST(map_pointer, smoothing_moves_the_shorter_way_faster_when_far_and_never_past)
{
    // The speed grows from 0.15 with the distance left, by 19.85 = 20 - 0.15 for every 5 of it.
    // The long frame would move 2.135 x 10 = 21.35 and is stopped at 0.5. From 3 to -3 the short
    // way is forward over pi, 2 pi - 6 = 0.2832, not 6 back.
    const struct {
        const char* name;
        float current, target, dt, expected;
    } cases[] = {
        // (0.5 * 19.85 / 5 + 0.15) * 0.1 = 0.2135 of the 0.5 left.
        {"near, one frame", 0, 0.5f, 0.1f, 0.2135f},
        {"a long frame stops at the target", 0, 0.5f, 10, 0.5f},
        {"over the seam", 3.0f, -3.0f, 0.01f, 3.0f + (0.2832f * 19.85f / 5 + 0.15f) * 0.01f - 2 * pi},
        {"at the target", 1, 1, 0.1f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float got = map_pointer::angle_lerp_var(c.current, c.target, 0.15f, 20, 5, c.dt);
        // The difference is wrapped before the comparison, since results a whole turn apart are
        // the same angle.
        EXPECT_NEAR(map_pointer::wrapped(got - c.expected), 0, 4 * step);
    }
}

} // namespace map_pointer_cases
