// The vision parameters by mood: the switch or move a change of mental
// state starts, the move's steps (5 % a step at speed 0.5 and 100 ms, done
// by a 2 s step, survival variants), set_range for one or all sets, a
// disabled vision, and the level and saved data with their clamps.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/memory/memory_managers.h"
#include "ai/npc_data_writer.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "support/test_clock.h"

namespace vision_moods_cases {

// The tests follow the vision parameters as they move from one mood's set to another's. A change
// of mental state copies a set into the destination and either switches the current parameters at
// once or sets a speed, and step_transition then closes part of the gap at each step. The later
// tests send the sets and a half-done move through an archive and check what loading makes of
// values out of range. This helper opens such bytes for reading; callers keep them in a named
// local while the archive is in use.
u_archive_ptr archive_of(vfx::bytes& data)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// Fields not named here keep their defaults, so the sets differ only in these three.
vision_parameters set_with(float range, float threat, float surv_threat)
{
    vision_parameters p;
    p.range = range;
    p.threat_threshold = threat;
    p.surv_threat_threshold = surv_threat;
    return p;
}

class vision_moods : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(100);
        // Construct comes first, so the sets and times below overwrite whatever it leaves. Ranges
        // of 20, 40 and 60 tell which set a result came from.
        memory.construct(self.get());
        visual.sets[base_visual_memory_manager::free_set] = set_with(20, 5, 6);
        visual.sets[base_visual_memory_manager::alert_set] = set_with(40, 10, 12);
        visual.sets[base_visual_memory_manager::danger_set] = set_with(60, 20, 24);
        // Seconds for a whole move; the speed is the inverse, 1 / 2 = 0.5 for alert and 1 / 4 =
        // 0.25 for danger.
        visual.transition_times[base_visual_memory_manager::alert_set] = 2;
        visual.transition_times[base_visual_memory_manager::danger_set] = 4;
    }

    level_test::manual_clock clock;
    gtl::intrusive_ptr<uobject> self{new uobject};
    base_memory_manager memory;
    // Declared after memory, because its initialiser calls into it.
    base_visual_memory_manager& visual = *memory.visual();
};

TEST_F(vision_moods, each_mental_state_switches_at_once_or_starts_its_move)
{
    const struct {
        u8 state;
        float parameters_range, dest_range, speed;
    } cases[] = {
        {30, 40, 40, 0}, {50, 60, 60, 0}, {0, 20, 20, 0},
        // Gradual: the parameters stay, the destination and speed change.
        {40, 20, 60, 0.25f}, {10, 20, 40, 0.5f}, {20, 20, 40, 0.5f},
    };
    for (const auto& c : cases) {
        // State 0 switches at once to the free set, so every case starts from a range of 20 and
        // not from the case before.
        visual.on_mental_state_change(0);
        // Goes through the memory, which has to pass the change on to its vision.
        memory.on_mental_state_change(c.state);
        EXPECT_FLOAT_EQ(visual.parameters.range, c.parameters_range) << int(c.state);
        EXPECT_FLOAT_EQ(visual.dest_parameters.range, c.dest_range) << int(c.state);
        EXPECT_FLOAT_EQ(visual.transition_speed, c.speed) << int(c.state);
    }
    // A time of 0 has no inverse to use as a speed.
    visual.transition_times[base_visual_memory_manager::danger_set] = 0;
    visual.on_mental_state_change(0);
    visual.on_mental_state_change(40);
    EXPECT_FLOAT_EQ(visual.dest_parameters.range, 60) << "a danger time of 0: the destination is set";
    visual.step_transition(1000);
    EXPECT_FLOAT_EQ(visual.parameters.range, 20) << "but nothing moves";
}

TEST_F(vision_moods, a_move_at_half_speed_takes_5_percent_a_100_ms_step_and_a_2_s_step_ends_it)
{
    visual.on_mental_state_change(0);
    visual.on_mental_state_change(10);
    ASSERT_FLOAT_EQ(visual.transition_speed, 0.5f);
    // The share of a step is speed times seconds, 0.5 * 0.1 = 0.05.
    visual.step_transition(100);
    EXPECT_FLOAT_EQ(visual.parameters.range, 21) << "5 % of the 20 m";
    EXPECT_FLOAT_EQ(visual.parameters.threat_threshold, 5.25f);
    visual.step_transition(100);
    // The share is taken of what is left, not of the whole way: 21 + 0.05 * (40 - 21) = 21.95.
    EXPECT_FLOAT_EQ(visual.parameters.range, 21.95f);
    // 0.5 * 2 s gives a share of 1, which lands exactly on the destination.
    visual.step_transition(2000);
    EXPECT_FLOAT_EQ(visual.parameters.range, 40);
    EXPECT_FLOAT_EQ(visual.parameters.threat_threshold, 10);
}

TEST_F(vision_moods, survival_moves_the_survival_thresholds_toward_the_destinations_normal_ones)
{
    visual.on_mental_state_change(0);
    visual.on_mental_state_change(10);
    visual.survival_mode(true);
    EXPECT_EQ(visual.parameters.survival, 1u);
    EXPECT_EQ(visual.dest_parameters.survival, 0u) << "the destination keeps its word until the next switch";
    visual.step_transition(100);
    // The target is the alert set's normal threshold of 10, giving 6.2; its survival threshold of
    // 12 would give 6.3.
    EXPECT_FLOAT_EQ(visual.parameters.surv_threat_threshold, 6 + 0.05f * (10 - 6));
    EXPECT_FLOAT_EQ(visual.parameters.threat_threshold, 5) << "the normal threshold rests";
    // The same state again copies the alert set into the destination, this time with the survival
    // word in it.
    visual.on_mental_state_change(10);
    EXPECT_EQ(visual.dest_parameters.survival, 1u) << "the sets took the survival word";
}

TEST_F(vision_moods, set_range_sets_one_or_all_three_sets_and_the_destination)
{
    // Besides storing the range, the call makes that set the destination and takes its speed, here
    // 1 / 2 s.
    visual.set_range(1, 33);
    EXPECT_FLOAT_EQ(visual.sets[1].range, 33);
    EXPECT_FLOAT_EQ(visual.sets[0].range, 20);
    EXPECT_FLOAT_EQ(visual.dest_parameters.range, 33);
    EXPECT_FLOAT_EQ(visual.transition_speed, 0.5f);
    visual.set_range(7, 99);
    EXPECT_FLOAT_EQ(visual.dest_parameters.range, 33) << "an unknown state changes nothing";
    visual.set_range(base_visual_memory_manager::all_sets, 50);
    for (const vision_parameters& set : visual.sets)
        EXPECT_FLOAT_EQ(set.range, 50);
    EXPECT_FLOAT_EQ(visual.dest_parameters.range, 50);
    EXPECT_FLOAT_EQ(visual.transition_speed, 0.25f) << "the danger set's, last";
}

TEST_F(vision_moods, a_disabled_vision_does_not_update)
{
    u_hvector<serializable_callback, 2> callbacks;
    visual.on_mental_state_change(0);
    visual.on_mental_state_change(10);
    visual.vision_enabled = false;
    EXPECT_EQ(visual.update(100, callbacks, 0), 0u);
    EXPECT_FLOAT_EQ(visual.parameters.range, 20);
    visual.vision_enabled = true;
    // The same 100 ms step now moves the range by its usual 5 %; the time spent disabled is not
    // made up.
    EXPECT_EQ(visual.update(100, callbacks, 0), 1u);
    EXPECT_FLOAT_EQ(visual.parameters.range, 21);
}

TEST_F(vision_moods, level_data_clamps_each_mood_and_starts_in_the_free_set)
{
    npc_data::vision_params written;
    // The bounds depend on the set: the range of set 1 is raised from 2 to 5, while that of set 0
    // may go down to 0.001.
    written.sets[1].range = 2;
    written.sets[2].bwd_range = 1;
    written.sets[0].fov = 3.2f;
    written.sets[0].min_update_time = 200000;
    // Comparisons with NaN are all false, so it needs an answer of its own: the low bound.
    written.sets[0].range = std::nanf("");
    // Loading starts in the free set, so this time gives the speed of 1 / 4 = 0.25 checked below.
    written.sets[0].transition_time = 4;
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { npc_data::write_vision_dynamic(out, written); });
    u_archive_ptr in = archive_of(data);
    visual.load_dynamic(*in);
    EXPECT_TRUE(visual.vision_enabled);
    EXPECT_FLOAT_EQ(visual.sets[1].range, 5);
    EXPECT_FLOAT_EQ(visual.sets[2].bwd_range, 5);
    EXPECT_FLOAT_EQ(visual.sets[0].fov, 3.1241393f);
    EXPECT_EQ(visual.sets[0].min_update_time, 100000u);
    EXPECT_FLOAT_EQ(visual.sets[0].range, 0.001f) << "no number: the low bound";
    EXPECT_FLOAT_EQ(visual.sets[2].threat_threshold, 5) << "unclamped fields as written";
    EXPECT_FLOAT_EQ(visual.parameters.fov, 3.1241393f);
    EXPECT_FLOAT_EQ(visual.dest_parameters.fov, 3.1241393f);
    EXPECT_FLOAT_EQ(visual.transition_speed, 0.25f);

    // A round trip through the vision's own writer: the clamped range of 5 must come back, not the
    // 2 first written.
    vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { visual.save_dynamic(out); });
    base_memory_manager other;
    other.construct(self.get());
    u_archive_ptr in_again = archive_of(again);
    other.visual()->load_dynamic(*in_again);
    EXPECT_EQ(other.visual()->transition_times[2], written.sets[2].transition_time);
    EXPECT_FLOAT_EQ(other.visual()->sets[1].range, 5);
}

TEST_F(vision_moods, saved_data_keeps_the_parameters_the_destination_and_a_sane_speed)
{
    visual.on_mental_state_change(0);
    visual.on_mental_state_change(40);
    // Saves in the middle of a move: 0.25 * 0.1 s of the 40 m gap takes the range from 20 to 21.
    visual.step_transition(100);
    visual.survival_mode(true);
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { visual.save_active(out, memory_now()); });
    base_memory_manager other;
    other.construct(self.get());
    u_archive_ptr in = archive_of(data);
    other.visual()->load_active(*in, memory_now());
    EXPECT_FLOAT_EQ(other.visual()->parameters.range, visual.parameters.range);
    EXPECT_EQ(other.visual()->parameters.survival, 1u);
    EXPECT_FLOAT_EQ(other.visual()->dest_parameters.range, 60);
    EXPECT_FLOAT_EQ(other.visual()->transition_speed, 0.25f);

    vfx::bytes damaged = vfx::archive_bytes(0, [&](u_archive& out) {
        // The base part is written as usual, so the damage is confined to the fields after it.
        // Those not written at all, such as the speed, have to be handled as missing.
        visual.visual_memory_manager::save_active(out, memory_now());
        out.w_bool(0, "_survival_mode", "bool", false);
        out.w_fp32(0, "_parameters_range", "fp32", 5000);
        out.w_fp32(0, "_parameters_bwd_range", "fp32", -3);
        out.w_angle(0, "_parameters_fov", "angle, fp32", 0);
        // The bounds of saved data are not those of level data: this interval may reach 1000000
        // here but 100000 there, and the backward range may be 0 here but not below 5 there.
        out.w_u32(0, "_parameters_min_update_time", "u32", 0xFFFFFFFF);
    });
    u_archive_ptr bad = archive_of(damaged);
    // Loaded over the state read above, whose speed was 0.25, so the 0 shows that a missing speed
    // is reset rather than left as it was.
    other.visual()->load_active(*bad, memory_now());
    EXPECT_FLOAT_EQ(other.visual()->parameters.range, 1000);
    EXPECT_FLOAT_EQ(other.visual()->parameters.bwd_range, 0);
    EXPECT_FLOAT_EQ(other.visual()->parameters.fov, 0.17453294f);
    EXPECT_EQ(other.visual()->parameters.min_update_time, 1000000u);
    EXPECT_FLOAT_EQ(other.visual()->transition_speed, 0) << "a missing speed: no move";
}

} // namespace vision_moods_cases
