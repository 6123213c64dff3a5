// The sequence player over the demo model and its sequences (idle and walk
// looped at rates 5, move a grid of idle and walk over "speed", wave walk
// on the partition "upper" at rates 10): fades by the engine clock, grids
// and shared cycles, channels, end callbacks, passes started by callbacks,
// and the saved state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../animation_fixtures.h"
#include "animation/graph/as_blender_math.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/player/direct_player.h"
#include "animation/player/skeleton_sequence.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/storage.h"
#include "core/fs/vfs.h"
#include "support/log_capture.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"
#include "models/sequence_writer.h"

namespace {

using uskeleton::sequence_blend;

// Counts its calls; with a chain, each call starts idle again on channel 7
// with this callback, which a looped start calls at once.
struct end_listener {
    void on_end()
    {
        ++calls;
        if (chain)
            chain->blend_play(7, chain->find_seq(str_shared("idle")), callback(), 1.0f, -1.0f);
    }
    serializable_callback callback() { return serializable_callback::bind<&end_listener::on_end>(this, 0); }

    int calls = 0;
    uskeleton::skeleton_adv* chain = nullptr;
};

class sequence_player : public animation_test::packed_demo_suite {
protected:
    sequence_player()
    {
        skeletons().clean(true);
        instance = make_instance();
        clock.advance(10);
    }
    ~sequence_player() override
    {
        for (uskeleton::skeleton*& made : instances)
            skeletons().destroy_control(made);
        skeletons().clean(true);
        skeletons().on_disconnect();
    }

    cskeleton* make_instance()
    {
        uskeleton::control_params params;
        params.flags = 1;
        instances.push_back(skeletons().create_control(str_shared("demo_body"), {}, &params));
        cskeleton* made = static_cast<cskeleton*>(instances.back());
        made->create_animated(nullptr);
        return made;
    }
    static direct_player& motions(cskeleton* of) { return *static_cast<direct_player*>(of->is_animated()); }
    static skeleton_sequence& player(cskeleton* of)
    {
        return *static_cast<skeleton_sequence*>(motions(of).try_skeleton_adv());
    }
    skeleton_sequence& player() { return player(instance); }
    u32 seq(const char* name) { return player().find_seq(str_shared(name)); }
    // Moves the clock and updates the player, in steps of at most 100 ms
    // (the engine clamps longer frames).
    void run(u32 ms)
    {
        for (u32 done = 0; done < ms; done += 100) {
            clock.advance(std::min<u32>(100, ms - done));
            player().update_state(values);
        }
    }

    level_test::manual_clock clock;
    std::vector<uskeleton::skeleton*> instances;
    cskeleton* instance = nullptr;
    uskeleton::param_values values;
};

TEST_F(sequence_player, construct_32_blends_with_a_slot_channel_each_from_100)
{
    skeleton_sequence& p = player();
    ASSERT_EQ(&p, motions(instance).try_skeleton_adv()) << "made once";
    EXPECT_EQ(p.value().max_param_cnt, 1u);
    EXPECT_NE(p.find_seq(str_shared("move")), skeleton_sequence::no_sequence);
    u32 expected = skeleton_sequence::first_slot_channel;
    for (u32 i = 0; i < skeleton_sequence::max_blends; ++i) {
        const sequence_blend* b = p.blend_by_idx(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->state, sequence_blend::state_free);
        ASSERT_EQ(b->motion_blends.size(), 2u);
        for (const auto& s : b->motion_blends)
            EXPECT_EQ(s.channel, expected++);
    }
    EXPECT_EQ(p.blend_by_idx(0xFFFFFFFF), nullptr);
    EXPECT_EQ(p.find_seq_action(str_shared("greet")), seq("wave"));
    EXPECT_STREQ(p.seq_name(12345).c_str(), "");
}

// A player set aside while a sequence plays (a shared view model between
// borrowers) advances by the whole pause at its next update, unless its
// time is restarted first.
TEST_F(sequence_player, a_restarted_time_leaves_out_the_pause)
{
    ASSERT_NE(player().blend_play(0, seq("idle"), {}, 1.0f, -1.0f), nullptr);
    run(200);
    ASSERT_EQ(motions(instance).motion_count(), 1u);
    const uskeleton::blend* idle = motions(instance).motion_at(0);
    const float before = idle->time;
    run(100);
    const float step = idle->time - before;
    ASSERT_GT(step, 0.0f);
    clock.advance(700);
    motions(instance).restart_tracks_time();
    const float restarted = idle->time;
    run(100);
    EXPECT_NEAR(idle->time - restarted, step, 1e-4f) << "the 700 ms before the restart left out";
}

TEST_F(sequence_player, fade_in_and_out_by_their_rates_and_release_their_motions)
{
    sequence_blend* b = player().blend_play(0, seq("idle"), {}, 1.0f, -1.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->state, sequence_blend::state_fading_in);
    EXPECT_FLOAT_EQ(b->amount, 1e-7f);
    run(100);
    EXPECT_NEAR(b->amount, 0.5f, 1e-3f);
    EXPECT_EQ(motions(instance).motion_count(), 1u) << "its motion started";
    run(100);
    EXPECT_FLOAT_EQ(b->amount, 1.0f);
    EXPECT_EQ(b->state, sequence_blend::state_playing);

    EXPECT_EQ(player().blend_fade(0, 5.0f, false), 1u);
    EXPECT_EQ(b->state, sequence_blend::state_fading_out);
    run(100);
    EXPECT_NEAR(b->amount, 0.5f, 1e-3f);
    run(100);
    EXPECT_EQ(b->state, sequence_blend::state_free);
    EXPECT_EQ(motions(instance).motion_count(), 0u);
    EXPECT_EQ(player().find_blend_by_channel(0), nullptr);
}

TEST_F(sequence_player, blend_grid_corners_in_one_shared_cycle)
{
    const u16 speed = 0;
    ASSERT_TRUE(values.resize(2));
    values[speed] = uskeleton::variant::number(2.5f);
    sequence_blend* b = player().blend_play(0, seq("move"), {}, 1.0f, -1.0f);
    ASSERT_NE(b, nullptr);
    run(300);
    ASSERT_NE(b->motion_blends[0].motion, nullptr);
    ASSERT_NE(b->motion_blends[1].motion, nullptr);
    const uskeleton::blend& idle = *b->motion_blends[0].motion;
    const uskeleton::blend& walk = *b->motion_blends[1].motion;
    EXPECT_NEAR(idle.weight, 0.5f, 1e-4f);
    EXPECT_NEAR(walk.weight, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(idle.length / idle.speed, walk.length / walk.speed) << "one cycle";

    // A corner's motion dropped by the direct player after the first
    // corner was weighed: the update starts it again at the blend's phase,
    // in the same cycle.
    motions(instance).remove_blend(b->motion_blends[1].motion);
    run(10);
    ASSERT_NE(b->motion_blends[1].motion, nullptr) << "started again";
    const uskeleton::blend& again = *b->motion_blends[1].motion;
    EXPECT_NEAR(b->motion_blends[0].motion->weight, 0.5f, 1e-4f);
    EXPECT_NEAR(again.weight, 0.5f, 1e-4f);
    EXPECT_NEAR(again.time / again.length, b->progress, 1e-4f);
    EXPECT_FLOAT_EQ(idle.length / idle.speed, again.length / again.speed) << "one cycle";

    values[speed] = uskeleton::variant::number(5.0f);
    run(10);
    EXPECT_NEAR(b->motion_blends[1].motion->weight, 1.0f, 1e-4f);
    float length = 0;
    EXPECT_TRUE(player().length_seq(seq("move"), 0, 1, values, length));
    EXPECT_NEAR(length, 1.0f, 1e-4f) << "walk alone: 30 frames, cyclic";
    float valid = 0;
    EXPECT_TRUE(player().param_valid_value_seq(speed, values, seq("move"), valid));
    EXPECT_FLOAT_EQ(valid, 5.0f);
    EXPECT_FLOAT_EQ(player().param_max_value_seq(speed, seq("move")), 5.0f);
    EXPECT_FLOAT_EQ(player().param_max_value_seq(1, seq("move")), 0.0f);
}

// A blend's phase is its first motion's, the next one's while that is 0;
// its end flags are its last motion's: it runs, it has reached its length.
TEST_F(sequence_player, a_blend_takes_its_phase_from_the_first_moving_motion_and_its_end_from_the_last)
{
    struct held_case {
        const char* what;
        u32 stopped;  // the slot whose motion is stopped (time 0 for the first)
        u32 phase_of; // the slot whose phase the blend takes
        bool running;
    };
    const held_case cases[] = {
        {"the first stopped at 0", 0, 1, true},
        {"the last stopped", 1, 0, false},
    };
    ASSERT_TRUE(values.resize(2));
    values[0] = uskeleton::variant::number(2.5f);
    for (const held_case& c : cases) {
        SCOPED_TRACE(c.what);
        sequence_blend* b = player().blend_play(0, seq("move"), {}, 1.0f, -1.0f);
        ASSERT_NE(b, nullptr);
        run(300);
        ASSERT_NE(b->motion_blends[0].motion, nullptr);
        ASSERT_NE(b->motion_blends[1].motion, nullptr);
        uskeleton::blend& stopped = *b->motion_blends[c.stopped].motion;
        stopped.flags &= u8(~uskeleton::blend::flag_time_runs);
        if (c.stopped == 0)
            stopped.time = 0;
        run(10);
        const uskeleton::blend& phased = *b->motion_blends[c.phase_of].motion;
        const uskeleton::blend& last = *b->motion_blends[1].motion;
        ASSERT_GT(phased.time, 0.0f);
        EXPECT_NEAR(b->progress, std::fmod(phased.time, phased.length) / phased.length, 1e-5f);
        EXPECT_EQ((b->flags & sequence_blend::flag_running) != 0, c.running);
        EXPECT_EQ((b->flags & sequence_blend::flag_reached) != 0, !c.running || last.time >= last.length);
        player().stop();
    }
}

// Grids of one to four parameters (and one whose middle parameter takes no
// part: it stays at its first key): corner c takes the upper key of
// parameter j when bit j of c is set, its motion the grid's cell at the
// keys' position in the table (the first parameter's keys the fastest),
// its weight the product of the parameters' fractions.
TEST_F(sequence_player, weigh_each_corner_of_grids_up_to_four_parameters)
{
    struct axis {
        u16 index;
        std::vector<float> keys;
        float value;
        // Where the value lies: the lower key and the fraction to the next.
        u32 key;
        float fraction;
    };
    const u16 none = 0xFFFF;
    const std::vector<std::vector<axis>> grids = {
        {{10, {0, 1, 2}, 1.25f, 1, 0.25f}},
        {{10, {0, 5}, 2.5f, 0, 0.5f}, {11, {-90, 90}, 45, 0, 0.75f}},
        {{10, {0, 1, 2}, 1.5f, 1, 0.5f}, {11, {0, 10}, 2.5f, 0, 0.25f}, {12, {-1, 1}, 0, 0, 0.5f}},
        {{10, {0, 1}, 0.5f, 0, 0.5f},
         {11, {0, 1, 2}, 2, 1, 1},
         {12, {0, 4}, 1, 0, 0.25f},
         {13, {0, 2}, 1.5f, 0, 0.75f}},
        {{10, {0, 1}, 0.5f, 0, 0.5f}, {none, {0, 1}, 0.5f, 0, 0}, {12, {0, 1}, 0.25f, 0, 0.25f}},
    };
    ASSERT_TRUE(values.resize(14));
    for (const std::vector<axis>& grid : grids) {
        const bool idle_second = grid.size() > 1 && grid[1].index == none;
        SCOPED_TRACE(testing::Message() << grid.size() << " parameters" << (idle_second ? ", the second idle" : ""));
        uskeleton::anim_sequence seq;
        u32 cells = 1;
        for (const axis& a : grid) {
            uskeleton::anim_sequence::param p;
            p.index = a.index;
            for (float k : a.keys)
                ASSERT_TRUE(p.keys.push_back(k));
            ASSERT_TRUE(seq.params.push_back(p));
            if (a.index != none)
                values[a.index] = uskeleton::variant::number(a.value);
            cells *= u32(a.keys.size());
        }
        for (u32 c = 0; c < cells; ++c)
            ASSERT_TRUE(seq.motions.push_back(str_shared(("cell" + std::to_string(c)).c_str())));
        skeleton_sequence::group_motion corners[skeleton_sequence::max_corners];
        float top = 0;
        const u32 count = player().process_group(seq, values, nullptr, corners, top);
        ASSERT_EQ(count, 1u << grid.size());
        float largest = 0;
        for (u32 c = 0; c < count; ++c) {
            u32 cell = 0, stride = 1;
            float weight = 1;
            for (u32 j = 0; j < grid.size(); ++j) {
                const bool upper = (c >> j) & 1;
                cell += (grid[j].key + (upper ? 1 : 0)) * stride;
                stride *= u32(grid[j].keys.size());
                weight *= upper ? grid[j].fraction : 1 - grid[j].fraction;
            }
            EXPECT_STREQ(corners[c].name().c_str(), ("cell" + std::to_string(cell)).c_str()) << "corner " << c;
            EXPECT_FLOAT_EQ(corners[c].weight, weight) << "corner " << c;
            largest = std::max(largest, weight);
        }
        EXPECT_FLOAT_EQ(top, largest);
    }
}

// A grid is evaluated again only when what it reads moves: a blend's own
// override, set and cleared, is followed at once, and a sequence set anew
// on the same blend plays its own corners, whatever the inputs.
TEST_F(sequence_player, the_grid_follows_an_override_and_a_sequence_set_anew)
{
    const u16 speed = 0;
    ASSERT_TRUE(values.resize(2));
    values[speed] = uskeleton::variant::number(2.5f);
    sequence_blend* b = player().blend_play(0, seq("move"), {}, 1.0f, -1.0f);
    ASSERT_NE(b, nullptr);
    run(300);
    ASSERT_NE(b->motion_blends[1].motion, nullptr);
    EXPECT_NEAR(b->motion_blends[1].motion->weight, 0.5f, 1e-4f);
    ASSERT_TRUE(b->param_values.resize(2));
    b->param_values[speed] = {true, 5.0f};
    run(10);
    EXPECT_NEAR(b->motion_blends[1].motion->weight, 1.0f, 1e-4f) << "the override is followed";
    b->param_values[speed].use_value = false;
    run(10);
    EXPECT_NEAR(b->motion_blends[1].motion->weight, 0.5f, 1e-4f) << "the cleared override";

    // At speed 0 the grid's inputs are those of a sequence without
    // parameters: "walk", set anew on the blend, still plays the walk.
    values[speed] = uskeleton::variant::number(0.0f);
    run(10);
    (void)player().blend_fade(skeleton_sequence::all_channels, 0, 0, 1);
    sequence_blend* walk = player().blend_play(0, seq("walk"), {}, 1.0f, -1.0f);
    ASSERT_EQ(walk, b) << "the same blend, set anew";
    run(300);
    const uskeleton::motion_id walk_id = instance->model->skeleton->motions->find(str_shared("walk"));
    ASSERT_NE(walk->motion_blends[0].motion, nullptr);
    EXPECT_EQ(walk->motion_blends[0].motion->motion, walk_id);
    EXPECT_NEAR(walk->motion_blends[0].motion->weight, 1.0f, 1e-4f);
}

// Walk's root goes forward without turning; idle has no root block. The
// demo's motions do not carry movement, so the test marks walk as one that
// does while it runs.
TEST_F(sequence_player, move_by_the_grid_weighted_root_movement_of_motions_that_carry_it)
{
    const u16 speed = 0;
    ASSERT_TRUE(values.resize(2));
    values[speed] = uskeleton::variant::number(2.5f);
    _quat rotation;
    _vector translation, velocity;
    EXPECT_FALSE(player().movement_seq(seq("move"), 0, 0.5f, values, rotation, translation))
        << "no motion carries movement";
    EXPECT_FALSE(player().vel_seq(seq("move"), 0, 0.5f, values, velocity));

    uskeleton::skeleton_value& def = *instance->model->skeleton;
    uskeleton::motion* walk = resident_motion(def, def.find_motion(str_shared("walk")));
    ASSERT_NE(walk, nullptr);
    const u16 flags = walk->flags;
    walk->flags |= uskeleton::motion::flag_xform;
    // Walk's root at t seconds (30 frames, cyclic: phase 1 is 1 s, held at
    // the last frame).
    const auto forward = [&](float t) {
        _quat q;
        _vector p;
        as::bone_motion_blend_movement(q, p, t, *walk, false, false);
        return p.z;
    };
    ASSERT_GT(forward(0.5f), forward(0.25f));
    struct {
        float speed, from, to, walk_weight;
    } const cases[] = {
        {2.5f, 0.0f, 0.5f, 0.5f},   // half walk
        {5.0f, 0.0f, 0.5f, 1.0f},   // walk alone
        {5.0f, 0.25f, 0.5f, 1.0f},  // from a later phase: the change only
        {5.0f, 0.0f, 1.0f, 1.0f},   // to the end
    };
    for (const auto& c : cases) {
        values[speed] = uskeleton::variant::number(c.speed);
        const float moved = c.walk_weight * (forward(c.to) - forward(c.from));
        ASSERT_TRUE(player().movement_seq(seq("move"), c.from, c.to, values, rotation, translation)) << c.speed;
        EXPECT_NEAR(translation.z, moved, 1e-5f) << c.speed << " " << c.from << ".." << c.to;
        EXPECT_NEAR(translation.x, 0.0f, 1e-6f);
        EXPECT_NEAR(rotation.w, 1.0f, 1e-6f);
        ASSERT_TRUE(player().vel_seq(seq("move"), c.from, c.to, values, velocity));
        EXPECT_NEAR(velocity.z, moved / (c.to - c.from), 1e-4f) << "both motions last 1 s";
    }
    EXPECT_NEAR(forward(1.0f), forward(29.0f / 30), 1e-6f) << "held at the last frame";
    EXPECT_FALSE(player().vel_seq(seq("move"), 0.5f, 0.5f, values, velocity)) << "no length";
    EXPECT_EQ(velocity.z, 0.0f);
    EXPECT_FALSE(player().movement_seq(seq("idle"), 0, 1, values, rotation, translation)) << "idle does not move";
    EXPECT_EQ(translation.z, 0.0f);
    EXPECT_FALSE(player().movement_seq(12345, 0, 1, values, rotation, translation));
    walk->flags = flags;
}

TEST_F(sequence_player, fade_out_the_channels_others_at_the_new_sequences_rate)
{
    sequence_blend* idle = player().blend_play(0, seq("idle"), {}, 1.0f, -1.0f);
    sequence_blend* manual = player().blend_play(0, seq("walk"), {}, 1.0f, true, -1.0f);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->state, sequence_blend::state_playing);
    EXPECT_FLOAT_EQ(manual->amount, 1.0f);
    run(200);
    sequence_blend* wave = player().blend_play(0, seq("wave"), {}, 1.0f, -1.0f);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(idle->state, sequence_blend::state_fading_out);
    EXPECT_FLOAT_EQ(idle->falloff, 10.0f) << "wave's rate";
    EXPECT_EQ(manual->state, sequence_blend::state_playing) << "a manual blend keeps playing";
    EXPECT_EQ(player().find_blend_by_seq_idx(seq("wave")), wave);
    EXPECT_EQ(wave->part_id, 0) << "the partition 'upper'";
    EXPECT_EQ(player().blend_fade(skeleton_sequence::all_channels, 1000.0f, 0, 1), 3u);
    EXPECT_FALSE(player().is_active());
}

TEST_F(sequence_player, report_the_ends_of_looped_and_played_through_sequences)
{
    end_listener looped, once, removed;
    player().blend_play(0, seq("idle"), looped.callback(), 1.0f, -1.0f);
    player().blend_play(1, seq("walk"), removed.callback(), 1.0f, -1.0f);
    player().remove_callbacks(removed.callback());
    sequence_blend* wave = player().blend_play(2, seq("wave"), once.callback(), 0.5f, -1.0f);
    run(20);
    EXPECT_EQ(looped.calls, 1) << "a looped sequence reports as its motions start";
    EXPECT_EQ(removed.calls, 0);
    EXPECT_EQ(once.calls, 0);
    run(300);
    EXPECT_EQ(once.calls, 0);
    run(300);
    EXPECT_EQ(once.calls, 1) << "half of the motion's length";
    run(1500);
    EXPECT_EQ(once.calls, 1) << "once only";
    EXPECT_EQ(looped.calls, 1);
    EXPECT_EQ(wave->state, sequence_blend::state_playing) << "no end rule without flag 0x01";
}

TEST_F(sequence_player, update_blends_that_callbacks_start_and_log_a_fourth_pass)
{
    end_listener chained;
    chained.chain = &player();
    player().blend_play(0, seq("idle"), chained.callback(), 1.0f, -1.0f);
    support::log_capture log;
    run(20);
    EXPECT_EQ(chained.calls, 4) << "each pass starts the next blend, which calls at its start";
    EXPECT_TRUE(log.has("!too many updates [4] for [demo_body]"));
    const sequence_blend* last = player().find_blend_by_channel(7);
    ASSERT_NE(last, nullptr);
    chained.chain = nullptr;
    run(20);
    EXPECT_EQ(chained.calls, 5) << "the last one started in the fourth pass plays in the next update";
}

TEST_F(sequence_player, load_a_save_taken_mid_fade_and_save_it_again_byte_for_byte)
{
    ASSERT_TRUE(values.resize(2));
    values[0] = uskeleton::variant::number(1.0f);
    player().blend_play(0, seq("idle"), {}, 1.0f, -1.0f);
    run(200);
    player().blend_play(0, seq("move"), {}, 1.0f, -1.0f);
    sequence_blend* wave = player().blend_play(3, seq("wave"), {}, 1.0f, -1.0f);
    wave->flags |= sequence_blend::flag_auto_fade;
    run(60);
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        player().save_active(*out);
    }
    const std::vector<u8> first(storage->begin(), storage->begin() + storage->size());

    cskeleton* other = make_instance();
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(first.data(), s32(first.size()))));
        player(other).load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    for (u32 i = 0; i < skeleton_sequence::max_blends; ++i) {
        const sequence_blend& a = *player().blend_by_idx(i);
        const sequence_blend& b = *player(other).blend_by_idx(i);
        EXPECT_EQ(a.state, b.state) << i;
        EXPECT_EQ(a.seq_idx, b.seq_idx) << i;
        EXPECT_EQ(a.channel, b.channel) << i;
        EXPECT_FLOAT_EQ(a.amount, b.amount) << i;
        for (u32 k = 0; k < a.motion_blends.size(); ++k)
            EXPECT_EQ(a.motion_blends[k].motion != nullptr, b.motion_blends[k].motion != nullptr) << i;
    }
    gtl::intrusive_ptr<vfs::istorage> again(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(again, 0);
        player(other).save_active(*out);
    }
    const std::vector<u8> second(again->begin(), again->begin() + again->size());
    ASSERT_EQ(second.size(), first.size());
    for (u32 i = 0; i < first.size(); ++i)
        ASSERT_EQ(second[i], first[i]) << "byte " << i;

    // A count past 32 refuses the state before any blend is touched.
    support::log_capture log;
    gtl::intrusive_ptr<vfs::istorage> bad(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(bad, 0);
        motions(other).save_active(*out);
        player(other).value().save_active(*out);
        out->w_u32(0, "_update_state_last_time", "u32", 0xFFFFFFFFu);
        out->w_u32(0, "_seq_blends", "u32", 33);
    }
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bad->begin(), s32(bad->size()))));
    player(other).load_active(*in, 30);
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(log.has("33 blends, at most 32"));
}

// A state whose second blend has more slots than the player refuses the
// load whole: the first blend, read before it, is not set either, and the
// player goes on as it was.
TEST_F(sequence_player, a_refused_blend_leaves_every_blend_as_it_was)
{
    player().blend_play(0, seq("idle"), {}, 1.0f, -1.0f);
    run(200);
    const sequence_blend before = *player().blend_by_idx(0);
    const u32 slots = before.motion_blends.size();
    vfx::player_state saved;
    saved.last_time_age = 40;
    saved.blends.resize(2);
    saved.blends[0] = {2, "walk", 4, 0xFFFF, 0.5f, 0.2f, 5, 5, 1, 1, 1, {{false, 0, 100}}, {}, 0x02};
    saved.blends[1] = saved.blends[0];
    saved.blends[1].slots.resize(slots + 1);
    gtl::intrusive_ptr<vfs::istorage> bad(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(bad, 0);
        motions(instance).save_active(*out);
        player().value().save_active(*out);
        vfx::write_player_blends(*out, saved);
    }
    support::log_capture log;
    u_archive_ptr in = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bad->begin(), s32(bad->size()))));
    player().load_active(*in, 30);
    EXPECT_TRUE(in->failed());
    EXPECT_TRUE(log.has(("the player has " + std::to_string(slots)).c_str()));
    const sequence_blend& after = *player().blend_by_idx(0);
    EXPECT_EQ(after.seq_idx, seq("idle")) << "not the walk read before the refusal";
    EXPECT_EQ(after.channel, 0u);
    EXPECT_FLOAT_EQ(after.amount, before.amount);
    EXPECT_EQ(player().blend_by_idx(1)->state, sequence_blend::state_free);
    run(100);
    EXPECT_NE(player().blend_by_idx(0)->motion_blends[0].motion, nullptr) << "its motion plays again";
}

TEST(sequence_call_targets, the_slot_end_callbacks_are_registered_by_name)
{
    using slot = sequence_blend::motion_blend;
    const callback_registry& registry = serializable_calltarget_registry_instance();
    const auto crc = [](const char* name) { return compression::crc32(name, strlen(name)); };
    EXPECT_EQ(registry.code(serializable_callback::function_of<&slot::on_motion_end>()),
              crc("skeleton_sequence:on_motion_end"));
    EXPECT_EQ(registry.code(serializable_callback::function_of<&slot::on_seq_end>()),
              crc("skeleton_sequence:on_seq_end"));
}

// A save taken while nothing plays loads and, however many updates pass,
// saves the same bytes: an idle player keeps no time of its last update
// (the time since it would change with every update, and a game loaded
// and saved again would differ).
TEST_F(sequence_player, an_idle_player_saves_the_same_bytes_whatever_updates_pass)
{
    const auto saved = [](cskeleton* of) {
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        {
            u_archive_ptr out = create_u_archive_stream(storage, 0);
            player(of).save_active(*out);
        }
        return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
    };
    run(100);
    const std::vector<u8> idle = saved(instance);
    player().blend_play(0, seq("idle"), {}, 1.0f, -1.0f);
    run(300);
    EXPECT_NE(saved(instance), idle) << "a blend plays";
    player().blend_fade(0, 1000.0f, false);
    run(100);
    EXPECT_EQ(motions(instance).motion_count(), 0u);
    EXPECT_EQ(saved(instance), idle) << "idle again";
    run(500);
    EXPECT_EQ(saved(instance), idle) << "updates of an idle player change nothing";
    clock.advance(0);
    player().update_state(values);
    EXPECT_EQ(saved(instance), idle) << "an update in a frame of no time";

    cskeleton* other = make_instance();
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(idle.data(), s32(idle.size()))));
        player(other).load_active(*in, 30);
    }
    clock.advance(50);
    player(other).update_state(values);
    EXPECT_EQ(saved(other), idle) << "loaded and updated";
}

} // namespace
