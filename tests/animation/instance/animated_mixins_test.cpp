// The sequence mixins: transition plans over small graphs, leading to a
// destination step by step (on a recording player whose ends the test
// fires), the root-motion answers, channels, and a plan walking on the demo
// body's real player (idle, walk, move, wave; the graph idle > walk > idle
// and walk > wave).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../animation_fixtures.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/player/animated.h"
#include "animation/player/direct_player.h"
#include "animation/player/skeleton_sequence.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "support/test_clock.h"

namespace {

using uskeleton::sequence_blend;
// This is also what find_seq answers for a name it does not know.
constexpr u32 none = animated::no_sequence;

// A player of named sequences that records what it is asked and hands out
// blends from a pool; ends come when the test fires a blend's callback.
class recording_player final : public uskeleton::skeleton_adv {
public:
    // One accepted start. Refused ones leave no entry, so the list shows what really began to
    // play.
    struct start {
        u32 seq;
        float offset;
        float speed;
    };

    // The position in the list becomes the sequence's index, so the tests' constants a, b, c and
    // so on must follow the order of the names.
    explicit recording_player(const std::vector<std::pair<std::string, bool>>& names)
    {
        for (const auto& [name, looped] : names) {
            uskeleton::anim_sequence s;
            s.index = set.size();
            s.name = str_shared(name.c_str());
            s.looped = looped;
            s.ready = true;
            EXPECT_TRUE(set.push_back(std::move(s)));
        }
    }
    // Replaces the whole graph. The order is kept, because the search settles ties by it.
    void edges(const std::vector<uskeleton::anim_graph_rec>& list)
    {
        links.clear();
        for (const auto& e : list)
            EXPECT_TRUE(links.push_back(e));
    }

    const u_vector<uskeleton::anim_sequence>& sequences() const override { return set; }
    const u_vector<uskeleton::anim_graph_rec>& graph() const override { return links; }
    u32 find_seq(const str_shared& name) const override
    {
        for (u32 i = 0; i < set.size(); ++i)
            if (set[i].name == name)
                return i;
        return none;
    }
    // Recorded just like blend_play, so the list of starts does not tell a restart from a first
    // play.
    sequence_blend* blend_restart(u32 channel, u32 seq, const serializable_callback& callback, float offset, int,
                                  float speed) override
    {
        return blend_play(channel, seq, callback, offset, speed);
    }
    sequence_blend* blend_play(u32 channel, u32 seq, const serializable_callback& callback, float offset,
                               float speed) override
    {
        // Refuses an index outside the set and a seventeenth blend. Blends are never handed out
        // twice, so older ones stay in the pool for a test to look at.
        if (seq >= set.size() || used == std::size(pool))
            return nullptr;
        starts.push_back({seq, offset, speed});
        sequence_blend& b = pool[used++];
        b.seq_idx = seq;
        b.channel = channel;
        b.callback = callback;
        b.state = sequence_blend::state_playing;
        return &b;
    }
    // Notes the request and changes no blend: a faded blend stays in the pool as playing, and its
    // callback can still be fired.
    u32 blend_fade(u32 channel, float rate, bool) override
    {
        fades.push_back({channel, rate});
        return 1;
    }
    // Searches from the newest blend down, since earlier blends on the same channel are still
    // marked as playing.
    sequence_blend* find_blend_by_channel(u32 channel) override
    {
        for (u32 i = used; i-- > 0;)
            if (pool[i].channel == channel && pool[i].state != sequence_blend::state_free)
                return &pool[i];
        return nullptr;
    }
    void remove_callbacks(const serializable_callback& callback) override
    {
        for (sequence_blend& b : pool)
            if (b.callback == callback)
                b.callback = {};
    }
    // The movement is written even when the answer is false, so a caller that ignores the result
    // would pick up a wrong value.
    bool movement_seq(u32, float, float, const uskeleton::param_values&, _quat&, _vector& t) override
    {
        t = moved;
        return answers;
    }
    bool vel_seq(u32, float, float, const uskeleton::param_values&, _vector& v) override
    {
        v = moved;
        return answers;
    }
    // Ends the sequence of the latest blend that holds a callback.
    void end_latest()
    {
        for (u32 i = used; i-- > 0;)
            if (!pool[i].callback.empty()) {
                // The callback is copied and cleared before the call. It may start the next step,
                // which takes another blend and can remove callbacks, this one among them; and a
                // blend cleared first cannot report its end twice.
                const serializable_callback cb = pool[i].callback;
                pool[i].callback = {};
                cb();
                return;
            }
        // Fails the test when nothing waits, so a lost callback is not mistaken for a plan that
        // has finished.
        ADD_FAILURE() << "no blend waits for its end";
    }
    // Sequence indices in the order they were started, the direct starts by cur_seq included.
    std::vector<u32> started() const
    {
        std::vector<u32> out;
        for (const start& s : starts)
            out.push_back(s.seq);
        return out;
    }

    u_vector<uskeleton::anim_sequence> set;
    u_vector<uskeleton::anim_graph_rec> links;
    // A plain array, so pointers handed to the mixin stay valid while more blends are taken.
    sequence_blend pool[16];
    u32 used = 0;
    std::vector<start> starts;
    std::vector<std::pair<u32, float>> fades;
    _vector moved{};
    bool answers = true;
};

// a, b, c, d, e (e looped), f never linked.
enum : u32 { a, b, c, d, e, f };

// Leaves out the overlaps, so that plans can be compared as plain index lists.
std::vector<u32> sequences_of(const uskeleton::plan& plan)
{
    std::vector<u32> out;
    for (const uskeleton::plan_entry& step : plan)
        out.push_back(step.sequence);
    return out;
}

class planned_sequences : public ::testing::Test {
protected:
    // The names stand in the order of the constants, and e is the one looped sequence.
    planned_sequences() : player({{"a", false}, {"b", false}, {"c", false}, {"d", false}, {"e", true}, {"f", false}})
    {
        // These tests need no skeleton instance, so the second argument is null; the demo body
        // tests pass a real one.
        mixin.on_skeleton_adv(&player, nullptr);
    }
    // Ends the running step's sequence as the player would.
    void end_step() { player.end_latest(); }

    // Declared before the mixin, which is bound to its address: members are destroyed in reverse
    // order, so the player outlives the mixin.
    recording_player player;
    animated_channeled mixin;
};

TEST_F(planned_sequences, find_the_shortest_way_first_edges_winning_ties)
{
    // plan is what is appended to an empty vector, next is the answer when no vector is given. The
    // two differ where the search is skipped: with no graph, a to c appends nothing and still
    // answers c.
    struct {
        const char* what;
        std::vector<uskeleton::anim_graph_rec> graph;
        u32 from, to;
        std::vector<u32> plan;
        u32 next;
    } const cases[] = {
        {"no graph: the destination", {}, a, c, {}, c},
        {"a chain", {{a, b, 0.1f}, {b, c, 0.2f}}, a, c, {b, c}, b},
        {"a tie keeps the first edge", {{a, b, 0.1f}, {a, c, 0.1f}, {b, d, 0}, {c, d, 0}}, a, d, {b, d}, b},
        {"a shorter way found in a later pass",
         {{c, d, 0}, {b, c, 0}, {a, b, 0}, {a, d, 0}},
         a,
         d,
         {d},
         d},
        {"no way", {{a, b, 0}}, a, f, {}, none},
        {"edges outside the set are skipped", {{a, 99, 0}, {99, c, 0}, {a, c, 0.3f}}, a, c, {c}, c},
        {"from none", {{a, b, 0}}, none, b, {}, b},
        {"to outside the set", {{a, b, 0}}, a, 77, {}, 77},
    };
    for (const auto& t : cases) {
        player.edges(t.graph);
        uskeleton::plan plan;
        // In the tie both ways to d take two steps, and b wins because its edge from a is listed
        // first. In the later-pass case the direct edge a > d beats the three steps through b and
        // c, though it is listed last.
        const u32 first = mixin.find_trans_plan(t.from, t.to, &plan);
        EXPECT_EQ(sequences_of(plan), t.plan) << t.what;
        // With no graph, no starting sequence or a destination outside the set there is nothing to
        // search, and the destination itself is the answer. In the other cases it is the first
        // planned step, or none if no way exists.
        if (t.graph.empty() || t.from == none || t.to >= player.set.size())
            EXPECT_EQ(first, t.to) << t.what;
        else
            EXPECT_EQ(first, t.plan.empty() ? none : t.plan.front()) << t.what;
        EXPECT_EQ(mixin.find_trans_plan(t.from, t.to, nullptr), t.next) << t.what;
    }
    player.edges({{a, b, 0.1f}, {b, c, 0.2f}});
    uskeleton::plan plan;
    // The search appends to what the vector already holds and answers with its first entry, so f
    // comes back instead of b. A caller who wants the first new step must pass an empty vector.
    ASSERT_TRUE(plan.push_back({f, 1.0f}));
    EXPECT_EQ(mixin.find_trans_plan(a, c, &plan), f) << "the vector's first entry";
    ASSERT_EQ(plan.size(), 3u);
    // Each step carries the overlap of the edge that leads into it: 0.1 for a > b, 0.2 for b > c.
    EXPECT_FLOAT_EQ(plan[1].overlap, 0.1f);
    EXPECT_FLOAT_EQ(plan[2].overlap, 0.2f);
}

TEST_F(planned_sequences, walk_a_plan_step_by_step_as_each_sequence_ends)
{
    player.edges({{a, b, 0.1f}, {b, c, 0.2f}, {c, d, 0.3f}});
    // Starts a directly, outside any plan. It takes the first entry in starts, which is why the
    // plan's first step is found at index 1.
    mixin.cur_seq(a, {}, 1.0f, false, false, -1.0f);
    uskeleton::plan out;
    // The speed 2 applies to the first step, b. The mixin's own plan holds all three steps, while
    // the caller's vector receives just the destination.
    mixin.dest_seq(d, 2.0f, false, &out);
    EXPECT_EQ(sequences_of(mixin.plan()), (std::vector<u32>{b, c, d}));
    EXPECT_EQ(sequences_of(out), std::vector<u32>{d}) << "no step was running";
    EXPECT_EQ(mixin.plan_index(), 0);
    ASSERT_EQ(player.starts.size(), 2u);
    EXPECT_EQ(player.starts[1].seq, u32(b));
    EXPECT_FLOAT_EQ(player.starts[1].offset, 0.1f) << "the edge's overlap";
    EXPECT_FLOAT_EQ(player.starts[1].speed, 2.0f);

    // Fires the callback of b, from which the mixin starts c with the overlap of b > c.
    end_step();
    EXPECT_EQ(mixin.current_sequence(), u32(c));
    EXPECT_FLOAT_EQ(player.starts.back().offset, 0.2f);
    EXPECT_FLOAT_EQ(player.starts.back().speed, 1.0f) << "ends walk on at the sequence's speed";
    end_step();
    EXPECT_EQ(mixin.current_sequence(), u32(d));
    // The end of the last step starts nothing: the plan is emptied and its index goes back to -1.
    end_step();
    EXPECT_EQ(mixin.plan_index(), -1);
    EXPECT_TRUE(mixin.plan().empty());
    EXPECT_EQ(mixin.destination(), u32(d)) << "a plan of several steps keeps its destination";
    EXPECT_EQ(mixin.current_sequence(), u32(d));
    EXPECT_EQ(player.started(), (std::vector<u32>{a, b, c, d}));
}

TEST_F(planned_sequences, lead_to_a_destination_by_each_road)
{
    // started begins with a in each row, because cur_seq plays it before the destination is set.
    struct {
        const char* what;
        std::vector<uskeleton::anim_graph_rec> graph;
        u32 dest;
        bool force;
        std::vector<u32> started;     // after a, the direct start
        std::vector<u32> plan;        // after dest_seq
    } const cases[] = {
        {"no graph: the destination directly", {}, c, false, {a, c}, {c}},
        {"a graph without a way: directly", {{b, c, 0}}, d, false, {a, d}, {d}},
        {"the current sequence, not forced: nothing", {{a, b, 0}}, a, false, {a}, {}},
        {"the current sequence, forced: played again", {{a, b, 0}}, a, true, {a, a}, {a}},
    };
    for (const auto& t : cases) {
        // Every case gets its own player, so starts and blends do not carry over from the row
        // before.
        recording_player p({{"a", false}, {"b", false}, {"c", false}, {"d", false}});
        p.edges(t.graph);
        animated_planned m;
        m.on_skeleton_adv(&p, nullptr);
        m.cur_seq(a, {}, 1.0f, false, false, -1.0f);
        m.dest_seq(t.dest, -1.0f, t.force, nullptr);
        EXPECT_EQ(p.started(), t.started) << t.what;
        EXPECT_EQ(sequences_of(m.plan()), t.plan) << t.what;
        // A step that no edge leads into gets the overlap 1. Where nothing was started after a,
        // the last entry is still that of a itself, so there is no step to check.
        if (t.started.size() > 1) {
            EXPECT_FLOAT_EQ(p.starts.back().offset, 1.0f) << t.what << ": steps not from the graph";
        }
    }
}

TEST_F(planned_sequences, a_destination_already_running_waits_unless_forced)
{
    // The edge c > b is there so that b can also be reached from c. The running step is b through
    // most of the test, and the destination changes around it.
    player.edges({{a, b, 0}, {b, c, 0}, {c, b, 0}});
    mixin.cur_seq(a, {}, 1.0f, false, false, -1.0f);
    mixin.dest_seq(b, -1.0f, false, nullptr);
    ASSERT_EQ(mixin.current_sequence(), u32(b));
    mixin.dest_seq(c, -1.0f, false, nullptr);
    EXPECT_EQ(sequences_of(mixin.plan()), (std::vector<u32>{b, c})) << "c waits for b's end";
    EXPECT_EQ(mixin.current_sequence(), u32(b));

    // The destination is the step already running, so the plan shrinks from b, c to b and the
    // blend goes on undisturbed.
    mixin.dest_seq(b, -1.0f, false, nullptr);
    EXPECT_EQ(mixin.destination(), u32(b));
    EXPECT_EQ(sequences_of(mixin.plan()), std::vector<u32>{b}) << "later steps dropped, nothing started";
    EXPECT_EQ(player.started(), (std::vector<u32>{a, b}));

    uskeleton::plan out;
    // The plan becomes b, c again, and force moves straight on to c. The index is therefore 1, and
    // the caller's vector starts at c, leaving out b.
    mixin.dest_seq(c, -1.0f, true, &out);
    EXPECT_EQ(mixin.current_sequence(), u32(c)) << "forced: the running step ends at once";
    EXPECT_EQ(mixin.plan_index(), 1);
    EXPECT_EQ(sequences_of(out), std::vector<u32>{c}) << "the steps from the running one";

    // The forced step's blend still holds no callback of the plan: its
    // late end (as a fading blend reports) cannot step the plan again.
    const size_t starts = player.starts.size();
    // Checks the blends of a and b. The newest blend, that of c, is left out because it rightly
    // waits for its end.
    for (u32 i = 0; i + 1 < player.used; ++i)
        EXPECT_TRUE(player.pool[i].callback.empty()) << "blend " << i;
    // The mixin compares the reported sequence with the current one, c, and ignores an end that
    // names b.
    mixin.on_seq_end_internal(b);
    EXPECT_EQ(player.starts.size(), starts) << "an end of another sequence";
}

TEST_F(planned_sequences, a_single_step_ends_the_plan_by_its_loop_flag)
{
    // The player has no graph, so each destination becomes a plan of one step, played directly.
    struct {
        u32 dest;
        u32 current_after;
        u32 destination_after;
    } const cases[] = {
        {c, none, none},  // played once: the record and the destination clear
        {e, e, e},        // looped: keeps playing, the destination stays
    };
    for (const auto& t : cases) {
        recording_player p({{"a", false}, {"b", false}, {"c", false}, {"d", false}, {"e", true}});
        animated_planned m;
        m.on_skeleton_adv(&p, nullptr);
        m.dest_seq(t.dest, -1.0f, false, nullptr);
        ASSERT_EQ(m.plan_index(), 0);
        p.end_latest();
        EXPECT_EQ(m.current_sequence(), t.current_after) << t.dest;
        EXPECT_EQ(m.destination(), t.destination_after) << t.dest;
        EXPECT_TRUE(m.plan().empty());
        EXPECT_EQ(m.plan_index(), -1);
        EXPECT_TRUE(p.fades.empty()) << "the blend plays on under the player's rules";
    }
}

// Owners hear of each step.
struct listening_plan final : animated_planned {
    // Both hooks write to one list, so the order between starts and ends can be checked too.
    void on_seq_start(u32 seq) override { heard.push_back("start " + std::to_string(seq)); }
    void on_seq_end(u32 seq) override { heard.push_back("end " + std::to_string(seq)); }
    std::vector<std::string> heard;
};

TEST_F(planned_sequences, tell_the_owner_of_each_step_and_restart_the_running_one)
{
    player.edges({{a, b, 0}, {b, c, 0}});
    listening_plan m;
    m.on_skeleton_adv(&player, nullptr);
    // With no step running, a restart request is ignored and the player is not asked for anything.
    m.play_plan_seq(1.0f);
    EXPECT_TRUE(player.starts.empty()) << "no step runs";
    m.cur_seq(a, {}, 1.0f, false, false, -1.0f);
    m.dest_seq(c, -1.0f, false, nullptr);
    // Plays b again at the new speed without moving the plan on, which is why the owner hears its
    // start twice.
    m.play_plan_seq(3.0f);
    EXPECT_EQ(player.starts.back().seq, u32(b));
    EXPECT_FLOAT_EQ(player.starts.back().speed, 3.0f);
    player.end_latest();
    player.end_latest();
    // The next step starts before the owner hears of the end of the previous one: start 2 comes
    // ahead of end 1. The direct start of a is not reported, as it belongs to no plan.
    EXPECT_EQ(m.heard, (std::vector<std::string>{"start 1", "start 1", "start 2", "end 1", "end 2"}));
    m.next_plan_seq(1.0f);
    EXPECT_EQ(m.plan_index(), -1) << "past the last";
}

TEST_F(planned_sequences, an_unbound_mixin_does_nothing_and_answers_none)
{
    animated_channeled unbound;
    // Begins at 5 to show that a refused length_seq still writes 0 to its output.
    float out = 5;
    _vector v{};
    _quat q{};
    unbound.dest_seq(a, -1.0f, true, nullptr);
    EXPECT_TRUE(unbound.plan().empty());
    unbound.cur_seq(a, {}, 1.0f, false, true, -1.0f);
    EXPECT_EQ(unbound.current_blend(), nullptr);
    EXPECT_FALSE(unbound.length_seq(a, 0, 1, out));
    EXPECT_EQ(out, 0.0f);
    EXPECT_FALSE(unbound.speed_seq(a, 0, 1, out));
    EXPECT_FALSE(unbound.yaw_seq(a, 0, 1, out));
    EXPECT_FALSE(unbound.vel_seq(a, 0, 1, v));
    EXPECT_FALSE(unbound.movement_seq(a, 0, 1, q, v));
    EXPECT_EQ(unbound.find_seq_action(str_shared("greet")), -1);
    EXPECT_FALSE(unbound.have_seq_action(str_shared("greet")));
    // Without a player there is no graph to search, so the answer is the destination, as with an
    // empty graph.
    EXPECT_EQ(unbound.find_trans_plan(a, b, nullptr), u32(b));
    EXPECT_EQ(unbound.add_channel(a, 0, 0, 0, {}), -1);
    EXPECT_EQ(unbound.channel_seq(0), -1);
    unbound.update_state();
}

TEST_F(planned_sequences, answer_speed_and_heading_of_the_root_movement)
{
    // Speed is the length over x, y and z: 3, 0, 4 gives 5, and the 9 in w must not count. Yaw is
    // atan2(x, z), so +z is heading 0, -x is -π/2 and -z is π.
    struct {
        _vector moved;
        bool answers;
        float speed, yaw;
    } const cases[] = {
        {{3, 0, 4, 9}, true, 5.0f, float(std::atan2(3.0, 4.0))},
        {{0, 2, 0, 0}, true, 2.0f, 0.0f},  // straight up: no heading
        {{-1, 0, 0, 0}, true, 1.0f, float(-M_PI / 2)},
        {{0, 0, -2, 0}, true, 2.0f, float(M_PI)},
        {{3, 0, 4, 0}, false, 0.0f, 0.0f},  // the player cannot answer
    };
    for (const auto& t : cases) {
        player.moved = t.moved;
        player.answers = t.answers;
        // Both start at -1, so the last row proves that zeros are written when the player refuses,
        // although it hands over a movement of 3, 0, 4.
        float speed = -1, yaw = -1;
        EXPECT_EQ(mixin.speed_seq(a, 0, 1, speed), t.answers);
        EXPECT_EQ(mixin.yaw_seq(a, 0, 1, yaw), t.answers);
        EXPECT_FLOAT_EQ(speed, t.speed) << t.moved.x << " " << t.moved.z;
        EXPECT_FLOAT_EQ(yaw, t.yaw) << t.moved.x << " " << t.moved.z;
    }
}

TEST_F(planned_sequences, hold_the_current_sequence_and_fade_it)
{
    // b is not looped in the set; the loop comes from the argument and lives as a flag on this
    // blend.
    mixin.cur_seq(b, {}, 0.5f, false, true, -1.0f);
    ASSERT_NE(mixin.current_blend(), nullptr);
    EXPECT_TRUE(mixin.looped()) << "looped forced on the blend";
    EXPECT_TRUE(mixin.current_blend()->flags & sequence_blend::flag_looped);
    // Lets go of the blend but keeps the index, so current_sequence can still name a sequence that
    // is fading out.
    mixin.cur_seq_fade(1001.0f, false);
    EXPECT_EQ(mixin.current_blend(), nullptr);
    EXPECT_EQ(mixin.current_sequence(), u32(b)) << "the index stays";
    ASSERT_EQ(player.fades.size(), 1u);
    // The current sequence plays on player channel 0. The channel records use the numbers from 1
    // up: record 0 has channel 1, record 1 has channel 2.
    EXPECT_EQ(player.fades[0], (std::pair<u32, float>{0, 1001.0f}));
    mixin.cur_seq_fade(5.0f, false);
    EXPECT_EQ(player.fades.size(), 1u) << "nothing left to fade";
    const size_t starts = player.starts.size();
    mixin.cur_seq(none, {}, 1.0f, false, false, -1.0f);
    EXPECT_EQ(player.starts.size(), starts) << "clearing asks nothing of the player";
    EXPECT_EQ(mixin.current_sequence(), none);
}

TEST_F(planned_sequences, keep_channels_in_records_reused_from_the_hint)
{
    // The fourth argument is the mark. Records 0 and 2 share the mark 7, so that one call can
    // remove both and leave record 1.
    const int first = mixin.add_channel(a, 0, 0, 7, {});
    const int second = mixin.add_channel(b, 1, 1, 8, {});
    const int third = mixin.add_channel(c, 0, 0, 7, {});
    ASSERT_EQ((std::vector<int>{first, second, third}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mixin.channels()[1].anim_channel, 2u);
    EXPECT_EQ(mixin.channel_blend(1)->flags & 0x09, 0x09) << "auto fade and autoplay";
    EXPECT_EQ(mixin.find_channel(b), 1) << "by the blend's sequence, not the mark";
    // 8 is the mark of record 1, not the index of a sequence it plays, so nothing is found.
    EXPECT_EQ(mixin.find_channel(8), -1);

    // Fades the player channels of records 0 and 2, which are 1 and 3, and frees both records.
    mixin.remove_marked_channels(7, 10.0f);
    EXPECT_EQ(mixin.channel_seq(0), -1) << "a free record";
    EXPECT_EQ(mixin.channel_seq(2), -1);
    EXPECT_EQ(mixin.channel_seq(1), int(b));
    EXPECT_EQ(mixin.channel_seq(animated_channeled::no_channel), -1);
    EXPECT_EQ(mixin.channel_seq(500), -1);
    EXPECT_EQ(player.fades, (std::vector<std::pair<u32, float>>{{1, 10.0f}, {3, 10.0f}}));

    // Hands out record 0 without playing on it. As it has no blend yet, the add_channel that
    // follows gets the same record.
    EXPECT_EQ(mixin.create_channel(), 0u) << "the lowest free record";
    EXPECT_EQ(mixin.add_channel(d, 0, 0, 0, {}), 0) << "the hint stays at a record not yet played";
    EXPECT_EQ(mixin.channels()[0].anim_channel, 1u) << "a reused record keeps its player channel";
    // Sequence 99 is outside the set, so the player returns no blend. The record tried, 2, must
    // not be left looking occupied.
    EXPECT_EQ(mixin.add_channel(99, 0, 0, 0, {}), -1) << "a refused sequence leaves its record free";
    EXPECT_EQ(mixin.channel_blend(2), nullptr);
    // channels() gives read-only access while remove_channel changes the record it is given, hence
    // the cast.
    mixin.remove_channel(const_cast<animated_channeled::channel&>(mixin.channels()[1]), 1001.0f);
    EXPECT_EQ(player.fades.back(), (std::pair<u32, float>{2, 1001.0f}));
    EXPECT_EQ(mixin.create_channel(), 1u);
}

// ---- on the demo body's player -----------------------------------------------------

class demo_body_plans : public animation_test::packed_demo_suite {
protected:
    demo_body_plans()
    {
        skeletons().clean(true);
        instance = make_instance();
        player = player_of(instance);
        mixin.on_skeleton_adv(player, instance);
        clock.advance(10);
    }
    // The mixin is unbound first, while the player it is bound to still exists. Then the copy and
    // the instance are destroyed, and the skeleton manager is cleaned last, when no instance uses
    // its data.
    ~demo_body_plans() override
    {
        mixin.on_skeleton_adv(nullptr, nullptr);
        drop_copy();
        uskeleton::skeleton* made = instance;
        skeletons().destroy_control(made);
        skeletons().clean(true);
        skeletons().on_disconnect();
    }
    static cskeleton* make_instance()
    {
        uskeleton::control_params params;
        params.flags = 1;
        auto* made = static_cast<cskeleton*>(skeletons().create_control(str_shared("demo_body"), {}, &params));
        // Has to come before player_of, which relies on what is_animated returns for this
        // instance.
        made->create_animated(nullptr);
        return made;
    }
    // The casts are not checked at run time. They hold for an instance whose animated object is a
    // direct_player that runs a skeleton_sequence.
    static skeleton_sequence* player_of(cskeleton* bones)
    {
        return static_cast<skeleton_sequence*>(static_cast<direct_player*>(bones->is_animated())->try_skeleton_adv());
    }
    static std::vector<u8> saved(animated& from)
    {
        // The archive lives in an inner scope, so it is destroyed before the bytes are copied and
        // nothing it still had to write is missed.
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        {
            u_archive_ptr out = create_u_archive_stream(storage, 0);
            from.save_active(*out);
        }
        return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
    }
    // Does nothing when there is no copy, so the destructor may call it after a test already has.
    // A mixin bound to the copy's player must be unbound beforehand.
    void drop_copy()
    {
        uskeleton::skeleton* made = copy;
        if (made)
            skeletons().destroy_control(made);
        copy = nullptr;
    }
    // Loads the mixin's save into `loaded`, bound to a second demo body.
    void load_copy(animated_channeled& loaded)
    {
        // The reader works directly on these bytes, so image is declared before the archive and
        // outlives it. The mixin is bound before it loads, because its blends belong to the
        // player.
        const std::vector<u8> image = saved(mixin);
        copy = make_instance();
        loaded.on_skeleton_adv(player_of(copy), copy);
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(image.data(), s32(image.size()))));
        loaded.load_active(*in, 30);
        EXPECT_FALSE(in->failed());
    }
    u32 seq(const char* name) { return player->find_seq(str_shared(name)); }
    // Time moves in steps of at most 50 ms with an update after each, the last step taking the
    // rest: 120 ms runs as 50, 50 and 20.
    void run(u32 ms)
    {
        for (u32 done = 0; done < ms; done += 50) {
            clock.advance(std::min<u32>(50, ms - done));
            mixin.update_state();
        }
    }

    level_test::manual_clock clock;
    cskeleton* instance = nullptr;
    cskeleton* copy = nullptr;
    skeleton_sequence* player = nullptr;
    uskeleton::param_values values;
    // The mixin keeps the address of values, which is therefore declared ahead of it and destroyed
    // after it.
    animated_channeled mixin{&values};
};

TEST_F(demo_body_plans, reach_wave_from_idle_through_walk_by_the_files_edges)
{
    EXPECT_EQ(mixin.find_seq_action(str_shared("greet")), int(seq("wave")));
    EXPECT_EQ(values.size(), instance->model->skeleton->params.size()) << "one value per skeleton parameter";
    ASSERT_EQ(player->graph().size(), 3u);
    mixin.cur_seq(seq("idle"), {}, 1.0f, false, false, -1.0f);
    run(100);
    EXPECT_EQ(mixin.current_sequence(), seq("idle"));
    // No edge joins idle and wave, so the plan goes through walk, which starts at once.
    mixin.dest_seq(seq("wave"), -1.0f, false, nullptr);
    ASSERT_EQ(sequences_of(mixin.plan()), (std::vector<u32>{seq("walk"), seq("wave")}));
    EXPECT_EQ(mixin.current_sequence(), seq("walk"));
    // Walk is looped: it reports its end as its motions start, and wave
    // follows in the same update.
    run(50);
    EXPECT_EQ(mixin.current_sequence(), seq("wave"));
    EXPECT_EQ(mixin.plan_index(), 1);
    ASSERT_NE(mixin.current_blend(), nullptr);
    EXPECT_FLOAT_EQ(mixin.current_blend()->callback_offset, 0.5f) << "walk > wave overlaps by half";
    // Enough time for wave to reach its end. It is the last step, so its end empties the plan.
    run(1500);
    EXPECT_EQ(mixin.plan_index(), -1) << "wave played through";
    EXPECT_TRUE(mixin.plan().empty());
}

TEST_F(demo_body_plans, rewind_a_channel_to_its_start)
{
    const int ch = mixin.add_channel(seq("walk"), 0, 0, 1, {});
    ASSERT_GE(ch, 0);
    run(400);
    sequence_blend* blend = mixin.channel_blend(u32(ch));
    ASSERT_NE(blend, nullptr);
    ASSERT_NE(blend->motion_blends[0].motion, nullptr);
    // A reference, not a copy, so the checks below see what the rewind does to the running motion.
    const uskeleton::blend& walk = *blend->motion_blends[0].motion;
    ASSERT_GT(walk.time, 0.1f);
    // Set by hand, so that the rewind has a progress other than 0 to clear along with the motion's
    // time.
    blend->progress = 0.3f;
    mixin.rewind_channel(u32(ch));
    EXPECT_FLOAT_EQ(blend->progress, 0.0f);
    EXPECT_FLOAT_EQ(walk.time, 0.0f);
    const float was = walk.next_tag_time;
    mixin.rewind_channel(u32(ch));
    EXPECT_EQ(walk.next_tag_time, was) << "already at its start: nothing changes";
    // An index that names no channel is ignored; the call just has to return.
    mixin.rewind_channel(animated_channeled::no_channel);
}

// Only a plan step waits for its end: a current sequence its owner played
// with no callback comes back from a save without one (so the load
// changes nothing and saves again to the same bytes), while the running
// step of a plan is armed again and walks on.
TEST_F(demo_body_plans, a_load_arms_the_end_of_a_plan_step_only)
{
    // Idle plays with an empty callback and the loop forced. The wave channel added next puts a
    // channel record into the save as well.
    mixin.cur_seq(seq("idle"), {}, 1.0f, false, true, -1.0f);
    ASSERT_GE(mixin.add_channel(seq("wave"), 1, 0, 2, {}), 0);
    run(100);
    {
        animated_channeled loaded{&values};
        load_copy(loaded);
        ASSERT_NE(loaded.current_blend(), nullptr);
        EXPECT_TRUE(loaded.current_blend()->callback.empty()) << "no plan runs: nothing waits for idle's end";
        // The clock has not moved between the two saves, so any difference in the bytes would come
        // from the load itself.
        EXPECT_EQ(saved(loaded), saved(mixin)) << "the load changed nothing";
        // Unbound here because drop_copy destroys the player that loaded is bound to.
        loaded.on_skeleton_adv(nullptr, nullptr);
    }
    drop_copy();

    // Now a plan runs, with walk as its current step and wave still to come, and this is the state
    // that gets saved.
    mixin.dest_seq(seq("wave"), -1.0f, false, nullptr);
    ASSERT_EQ(mixin.current_sequence(), seq("walk"));
    animated_channeled loaded{&values};
    load_copy(loaded);
    ASSERT_NE(loaded.current_blend(), nullptr);
    EXPECT_FALSE(loaded.current_blend()->callback.empty()) << "the running step waits for its end";
    // At most two updates of 50 ms, and the loop ends early once wave has started. Only the loaded
    // mixin is updated, so the step comes from its own restored callback.
    for (u32 done = 0; done < 100 && loaded.current_sequence() != seq("wave"); done += 50) {
        clock.advance(50);
        loaded.update_state();
    }
    EXPECT_EQ(loaded.current_sequence(), seq("wave")) << "the loaded plan walks on";
    EXPECT_EQ(loaded.plan_index(), 1);
    loaded.on_skeleton_adv(nullptr, nullptr);
}

} // namespace
