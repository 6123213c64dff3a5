// The base network state of a world object, the use relays, the hit
// routing of a network game and the snapshot interpolator.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "network/net_core.h"
#include "objects/base/net_relevance.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using plain = uobject_t<uobject, 1, 25>;
using plain_ptr = gtl::intrusive_ptr<plain>;
using snapshot = uobject::network_params;

// Saves the object's state relative to base into memory and copies the bytes out, so that a test
// can compare them after the storage is released.
std::vector<u8> network_bytes(const uobject& object, _vec3<float> base)
{
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
    object.save_network(out, base);
    return {out->begin(), out->begin() + out->size()};
}

gtl::intrusive_ptr<vfs::ireader> reader_over(const std::vector<u8>& bytes)
{
    // The reader is given only a pointer and a size. The vectors passed by the tests are
    // temporaries or locals that live until the call using the reader has returned.
    return gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
}

TEST(network_state, the_position_is_written_as_three_half_floats_from_the_base)
{
    plain_ptr object(new plain);
    object->xform.c = {11, 20, 30, 1};
    EXPECT_EQ(network_bytes(*object, {11, 20, 30}), std::vector<u8>(6, 0));
    // Only x differs from the base, by 11 - 10 = 1. A half float 1.0 is 0x3C00, stored low byte
    // first as 00 3C.
    EXPECT_EQ(network_bytes(*object, {10, 20, 30}), (std::vector<u8>{0x00, 0x3C, 0, 0, 0, 0}));

    const std::vector<u8> bytes = network_bytes(*object, {0, 0, 0});
    snapshot read;
    // Loading adds its own base to the stored offsets, so bytes saved from base 0 and read with
    // base 1 give 11 + 1 = 12. Both sides must therefore use the same base to get the same
    // position.
    ASSERT_TRUE(object->load_network(reader_over(bytes), {1, 1, 1}, 0, read));
    EXPECT_EQ(read.position.x, 12.0f);
    EXPECT_EQ(read.position.y, 21.0f);
    EXPECT_EQ(read.position.z, 31.0f);
}

TEST(network_state, a_short_or_unbounded_state_adds_nothing)
{
    plain_ptr object(new plain);
    snapshot read;
    // A start value other than zero shows whether a refused state wrote anything.
    read.position = {5, 5, 5, 5};
    // A full state is six bytes, three halves of two; five must be refused as a whole, without
    // keeping the parts that could be read.
    EXPECT_FALSE(object->load_network(reader_over({0, 0, 0, 0, 0}), {0, 0, 0}, 0, read));
    // 0x7C00 is an infinite half float.
    EXPECT_FALSE(object->load_network(reader_over({0x00, 0x7C, 0, 0, 0, 0}), {0, 0, 0}, 0, read));
    EXPECT_EQ(read.position.x, 5.0f);

    object->net_import(reader_over({0, 0, 0}), {0, 0, 0}, 0);
    EXPECT_EQ(object->network_interp, nullptr) << "nothing imported, no interpolator made";
}

TEST(network_state, an_import_is_stamped_with_its_age_never_in_the_future)
{
    plain_ptr object(new plain);
    const u32 now = network_interp_now();
    // An age greater than the clock would make an unsigned subtraction wrap round to a huge time.
    // It is held at 0 instead, and the extra 500 leaves room for the clock to move on between the
    // two readings.
    object->net_import(reader_over(std::vector<u8>(6, 0)), {1, 2, 3}, now + 500);
    ASSERT_NE(object->interpolator(), nullptr);
    ASSERT_EQ(object->interpolator()->count(), 1u);
    EXPECT_EQ(object->interpolator()->sample(0).time, 0u);
    EXPECT_EQ(object->interpolator()->sample(0).params.position.y, 2.0f);
}

TEST(network_state, snapshots_blend_and_extrapolate_linearly)
{
    snapshot a, b, out;
    a.position = {0, 10, 0, 1};
    b.position = {2, 20, 4, 3};
    // The factors 0 and 1 give back the two snapshots themselves, here y = 10 and y = 20.
    out.interpolate(a, b, 0, 0, 0, 0);
    EXPECT_EQ(out.position.y, 10.0f);
    out.interpolate(a, b, 1, 0, 0, 0);
    EXPECT_EQ(out.position.y, 20.0f);
    // Factor 2 runs as far past b as b is from a: x = 0 + 2 * (2 - 0) = 4 and y = 10 + 2 * 10 =
    // 30. The w part is carried along in the same way, 1 + 2 * 2 = 5.
    EXPECT_EQ(out.extrapolate(a, b, 2, 0, 0, 0), 1);
    EXPECT_EQ(out.position.x, 4.0f);
    EXPECT_EQ(out.position.y, 30.0f);
    EXPECT_EQ(out.position.w, 5.0f);
}

TEST(network_state, update_type_initial_follows_the_registration)
{
    // The two objects differ only in the second template argument, and 1 there gives the 0x2000
    // bit.
    plain_ptr parallel(new plain);
    gtl::intrusive_ptr<uobject_t<uobject, 0, 25>> serial(new uobject_t<uobject, 0, 25>);
    EXPECT_EQ(parallel->update_type_initial(), 0x2000u);
    EXPECT_EQ(serial->update_type_initial(), 0u);
}

// ---- relays and hit routing --------------------------------------------

struct net_double final : net_core {
    bool is_client() const override { return client; }
    void send_use(const gtl::weak_ptr<uobject>&, const gtl::weak_ptr<uobject>&, euse_mode mode, u8) override
    {
        modes.push_back(mode);
    }
    int send_hit(const gtl::weak_ptr<uobject>&, const hit_info&, int) override
    {
        ++hits_sent;
        return 1;
    }
    bool relevant_register(const gtl::weak_ptr<uobject>&) override
    {
        ++registrations;
        // The answer is a switch so that a test can have the core decline first and accept later;
        // the call is counted either way.
        return takes_relevant;
    }
    bool client = false;
    std::vector<int> modes;
    int hits_sent = 0;
    bool takes_relevant = true;
    int registrations = 0;
};

class player_kind : public uobject {
public:
    // Only the non-null result matters, as it makes the object count as a player. The object is
    // not really a cplayer, so nothing may be read through this pointer.
    cplayer* dcast_cplayer() override { return reinterpret_cast<cplayer*>(this); }
};

class network_game : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global points at a member of the fixture, so TearDown has to reset it before the
        // fixture goes away.
        unet = &net;
        engine.network_mode = 1;
    }
    void TearDown() override
    {
        unet = nullptr;
        engine.network_mode = 0;
    }
    net_double net;
};

// A flagged object met while the core cannot take it yet (its level still
// loads) stays unmarked and asks again; once answered it is marked and
// asks no more.
TEST_F(network_game, an_object_is_marked_registered_only_once_the_core_answered)
{
    plain_ptr object(new plain);
    object->set_object_flag(object_flag::net_relevant, true);
    // The core declines the first request, so the object must not be marked; a mark set too early
    // would stop it from asking again.
    net.takes_relevant = false;
    net_relevant_register(gtl::weak_ptr<uobject>(object.get()));
    EXPECT_EQ(object->object_flags & object_flag::net_registered, 0u);
    net.takes_relevant = true;
    net_relevant_register(gtl::weak_ptr<uobject>(object.get()));
    EXPECT_NE(object->object_flags & object_flag::net_registered, 0u);
    // Both requests reached the core, the declined one and the accepted one.
    EXPECT_EQ(net.registrations, 2);
}

TEST_F(network_game, use_relays_send_their_modes)
{
    plain_ptr used(new plain);
    // An empty reference is enough, since the fake records only the mode and ignores who uses
    // what.
    const uobject::object_ref user;
    used->net_use_begin(user);
    used->net_use_alt(user);
    used->net_use_end(user);
    used->net_use_take(user);
    used->net_use_use(user);
    used->net_use_replace(user);
    // Six relays are called but five modes are expected, so one of them sends nothing through
    // send_use.
    EXPECT_EQ(net.modes, (std::vector<int>{0, 1, 1, 1, 3}));
}

TEST_F(network_game, a_single_player_game_applies_every_hit_locally)
{
    // Undoes the network mode set by the fixture while the network core stays installed, so the
    // mode alone decides that nothing is sent.
    engine.network_mode = 0;
    plain_ptr target(new plain);
    hit_info h;
    h.flags = hit_info::scripted;
    EXPECT_FALSE(target->network_hit(h, 0));
    EXPECT_FALSE(target->network_hit(h, 1));
    EXPECT_EQ(h.flags, hit_info::scripted) << "never cancelled";
    EXPECT_EQ(net.hits_sent, 0);
}

TEST_F(network_game, a_client_cancels_hits_of_other_players_and_scripts)
{
    net.client = true;
    plain_ptr target(new plain);
    gtl::intrusive_ptr<uobject_t<player_kind, 0, 25>> other_player(new uobject_t<player_kind, 0, 25>);
    hit_info by_player;
    by_player.initiator = other_player.get();
    // The result tells whether the hit was sent, and the cancelled flag tells whether it may still
    // be applied here. False with the flag set means that the hit is neither sent nor applied.
    EXPECT_FALSE(target->network_hit(by_player, 0));
    EXPECT_TRUE(by_player.has(hit_info::cancelled));

    hit_info scripted;
    scripted.flags = hit_info::scripted;
    EXPECT_FALSE(target->network_hit(scripted, 0));
    EXPECT_TRUE(scripted.has(hit_info::cancelled));

    hit_info from_network;
    // A forced hit is the exception: it has no initiator and is not scripted, yet the client
    // leaves it uncancelled so that it takes effect locally.
    from_network.flags = hit_info::forced;
    EXPECT_FALSE(target->network_hit(from_network, 0));
    EXPECT_FALSE(from_network.has(hit_info::cancelled));
    EXPECT_EQ(net.hits_sent, 0);

    hit_info final_hit;
    final_hit.initiator = other_player.get();
    EXPECT_FALSE(target->network_hit(final_hit, 1)) << "a client never sends a final hit";
}

TEST_F(network_game, the_server_sends_hits_of_living_non_players_and_scripts)
{
    // The shooter is a plain object that does not answer as a player, so its hits are the server's
    // to send.
    plain_ptr target(new plain), shooter(new plain);
    hit_info by_npc;
    by_npc.initiator = shooter.get();
    EXPECT_TRUE(target->network_hit(by_npc, 0));
    hit_info scripted;
    scripted.flags = hit_info::scripted;
    EXPECT_TRUE(target->network_hit(scripted, 0));
    // With no initiator and no scripted flag nobody stands behind the hit, so it is cancelled and
    // not sent.
    hit_info nobody;
    EXPECT_FALSE(target->network_hit(nobody, 0));
    EXPECT_TRUE(nobody.has(hit_info::cancelled));
    hit_info already_final;
    // The flag marks a hit that has already been through the final stage, so it is not sent a
    // second time. The count of two below covers the shooter's hit and the scripted one.
    already_final.flags = hit_info::final_hit;
    EXPECT_FALSE(target->network_hit(already_final, 1));
    EXPECT_EQ(net.hits_sent, 2);
}

// ---- the interpolator ----------------------------------------------------

template <u32 N>
struct track {
    // N is the dead zone in milliseconds: up to that lead past the newest sample the newest is
    // held, beyond it the state is extrapolated.
    network_interp_t<snapshot, N> interp;

    // With the default now of 0 no sample is pruned, so a test keeps exactly the samples it adds
    // unless it passes a later time.
    void add(u32 time, float x, u32 now = 0)
    {
        snapshot s;
        s.position = {x, 0, 0, 0};
        interp.add(s, time, now);
    }
    // {returned, x, extrapolated}
    std::tuple<int, float, int> at(u32 t)
    {
        snapshot base, result;
        // The value -1 is used by no sample, so finding it afterwards proves that the call left
        // the caller's record alone.
        result.position = {-1, -1, -1, -1};
        int extrapolated = -1;
        const int ok = interp.interpolate(base, result, extrapolated, t);
        return {ok, result.position.x, extrapolated};
    }
    // {returned, base x, x, extrapolated}
    std::tuple<int, float, float, int> both_at(u32 t)
    {
        // Here base is marked with -1 too, so a test can see which stored snapshot the answer was
        // built from.
        snapshot base, result;
        base.position = result.position = {-1, -1, -1, -1};
        int extrapolated = -1;
        const int ok = interp.interpolate(base, result, extrapolated, t);
        return {ok, base.position.x, result.position.x, extrapolated};
    }
};

TEST(network_interp, blends_holds_and_extrapolates_around_two_snapshots)
{
    track<25> two;
    two.add(1000, 0);
    two.add(1100, 100);
    const struct {
        u32 t;
        int ok;
        float x;
        int extrapolated;
    } cases[] = {
        {1050, 1, 50, 0},    // half way
        {1120, 1, 100, 0},   // inside the dead zone: the newest held
        {1200, 1, 200, 1},   // factor 2
        {1900, 1, 600, 1},   // limited to 500 ms past the newest: factor 6
        {2100, 1, 100, 0},   // 1,000 ms past the newest: held again
        {900, 1, 0, 0},      // before the oldest: the oldest
        {1000, 1, 0, 0},
        {1100, 1, 100, 0},
    };
    for (const auto& c : cases) {
        const auto [ok, x, extrapolated] = two.at(c.t);
        EXPECT_EQ(ok, c.ok) << c.t;
        EXPECT_FLOAT_EQ(x, c.x) << c.t;
        EXPECT_EQ(extrapolated, c.extrapolated) << c.t;
    }
}

TEST(network_interp, edge_cases)
{
    // The lead is 20 ms, which the N = 25 track of the previous test still holds; without a dead
    // zone the same time extrapolates.
    track<0> no_dead_zone;
    no_dead_zone.add(1000, 0);
    no_dead_zone.add(1100, 100);
    EXPECT_EQ(std::get<2>(no_dead_zone.at(1120)), 1) << "N = 0 extrapolates at once";

    // The samples are 1,500 ms apart, too far to draw a line through. The call returns 0 but still
    // reports that it was about to extrapolate.
    track<25> far_apart;
    far_apart.add(1000, 0);
    far_apart.add(2500, 10);
    const auto [ok, x, extrapolated] = far_apart.at(2600);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(x, -1.0f) << "the caller's value is left alone";
    EXPECT_EQ(extrapolated, 1);

    track<25> one;
    one.add(1000, 7);
    EXPECT_EQ(one.at(1010), (std::tuple<int, float, int>{1, 7.0f, 0}));
    EXPECT_EQ(one.at(1010), (std::tuple<int, float, int>{1, 7.0f, 0})) << "the same time answers from the cache";

    track<25> empty;
    EXPECT_EQ(std::get<0>(empty.at(5)), 0);

    // The two newest share a time and give no span, so the search goes on to 1000. The factor is
    // (1200 - 1000) / 100 = 2 and x = 200.
    track<25> same_newest;
    same_newest.add(1000, 0);
    same_newest.add(1100, 100);
    same_newest.add(1100, 100);
    EXPECT_FLOAT_EQ(std::get<1>(same_newest.at(1200)), 200.0f)
        << "the older sample is the first with another time";
}

TEST(network_interp, three_snapshots_a_tenth_of_a_second_apart)
{
    const struct {
        u32 t;
        int ok;
        float x;
        int extrapolated;
        const char* why;
    } cases[] = {
        {1150, 1, 150, 0, "half way between 1100 and 1200"},
        {1210, 1, 200, 0, "a lead of 10 ms holds the newest"},
        {1230, 1, 230, 1, "from 1100 through 1200 with factor 1.3"},
        {2300, 1, 200, 0, "a lead of 1,100 ms holds the newest"},
    };
    for (const auto& c : cases) {
        // A new track for each case, so no answer can come from what an earlier time left in the
        // cache.
        track<25> three;
        for (const auto& [time, x] : {std::pair{1000u, 0.0f}, {1100u, 100.0f}, {1200u, 200.0f}})
            three.add(time, x);
        ASSERT_EQ(three.interp.count(), 3u);
        const auto [ok, x, extrapolated] = three.at(c.t);
        EXPECT_EQ(ok, c.ok) << c.why;
        EXPECT_NEAR(x, c.x, 1e-3f) << c.why;
        EXPECT_EQ(extrapolated, c.extrapolated) << c.why;
    }
}

TEST(network_interp, a_single_time_is_never_extrapolated_along)
{
    // With no span between two times an extrapolation would divide by
    // zero: the sample itself is the answer.
    track<25> one;
    one.add(1000, 7);
    EXPECT_EQ(one.at(1050), (std::tuple<int, float, int>{1, 7.0f, 0})) << "one sample, 50 ms past it";
    // Well outside the dead zone, where two samples at different times would be extrapolated; one
    // sample is held instead and the flag stays 0.
    EXPECT_EQ(one.at(1900), (std::tuple<int, float, int>{1, 7.0f, 0})) << "one sample, 900 ms past it";

    track<25> all_newest;
    all_newest.add(1100, 4);
    all_newest.add(1100, 4);
    EXPECT_EQ(all_newest.at(1200), (std::tuple<int, float, int>{1, 4.0f, 0})) << "every sample at the newest time";
}

TEST(network_interp, samples_too_far_apart_give_up_and_keep_the_callers_state)
{
    track<25> apart;
    // The gap is 1,100 ms. The second call asks for the same time, so a failure must be remembered
    // with its flag just as an answer is.
    apart.add(100, 1);
    apart.add(1200, 2);
    EXPECT_EQ(apart.at(1500), (std::tuple<int, float, int>{0, -1.0f, 1}));
    EXPECT_EQ(apart.at(1500), (std::tuple<int, float, int>{0, -1.0f, 1})) << "the cached failure";
}

// The answer to a time is kept by the samples it was made of; a repeated
// time answers the same once those samples are written over (the ring
// wrapping in the object), moved (the ring growing onto the heap) or
// dropped (clear).
TEST(network_interp, a_repeated_time_answers_the_same_once_its_samples_are_gone)
{
    const struct {
        u32 t;
        const char* what;
    } answers[] = {{1050, "a blend"}, {1200, "an extrapolation"}, {1000, "a sample as it stands"}};
    const struct {
        u32 step;
        const char* how;
    } fates[] = {{60, "written over"}, {10, "moved to the heap"}};
    for (const auto& answer : answers)
        for (const auto& fate : fates) {
            track<25> tr;
            tr.add(1000, 0);
            tr.add(1100, 100);
            // Taken before anything is added, this is the answer that must come back unchanged,
            // base included, after each disturbance.
            const auto first = tr.both_at(answer.t);
            ASSERT_EQ(std::get<0>(first), 1) << answer.what;
            // The added samples start at time 2010 or 2060 with x from 1001 up, so an answer
            // worked out again from them could not match the first one.
            for (u32 i = 1; i <= 30; ++i)
                tr.add(2000 + i * fate.step, float(1000 + i), 2000 + i * fate.step);
            EXPECT_EQ(tr.both_at(answer.t), first) << answer.what << ", its samples " << fate.how;
            // Clearing empties the samples but not the kept answer, so the same time is still
            // answered when there is nothing left to blend.
            tr.interp.clear();
            EXPECT_EQ(tr.both_at(answer.t), first) << answer.what << ", its samples cleared";
        }
}

TEST(network_interp, the_answer_gives_the_snapshot_it_came_from)
{
    track<25> two;
    two.add(1000, 0);
    two.add(1100, 100);
    EXPECT_EQ(two.both_at(1050), (std::tuple<int, float, float, int>{1, 0.0f, 50.0f, 0})) << "the older one";
    EXPECT_EQ(two.both_at(1050), (std::tuple<int, float, float, int>{1, 0.0f, 50.0f, 0})) << "again";
    // Past the newest sample the base is the one at 1100 with x = 100, while the result runs on to
    // 0 + 2 * 100 = 200.
    EXPECT_EQ(two.both_at(1200), (std::tuple<int, float, float, int>{1, 100.0f, 200.0f, 1})) << "the newer one";

    snapshot one;
    int extrapolated = 0;
    // With the same record passed twice the result must be written after the base, or the base's x
    // of 0 would replace the blended 0 + 0.7 * 100 = 70.
    ASSERT_EQ(two.interp.interpolate(one, one, extrapolated, 1070), 1);
    EXPECT_FLOAT_EQ(one.position.x, 70.0f) << "one record for both holds the result";
}

// A snapshot record whose blend refuses (as a position part may).
struct refusing {
    float x = 0;
    // Returning 0 means refused; the interpolator must then pass on the failure and write neither
    // record.
    int interpolate(const refusing&, const refusing&, float, u32, u32, u32) { return 0; }
    int extrapolate(const refusing&, const refusing&, float, u32, u32, u32) { return 0; }
};

TEST(network_interp, a_refused_blend_leaves_the_callers_records)
{
    network_interp_t<refusing, 25> interp;
    interp.add({1}, 1000, 0);
    interp.add({2}, 1100, 0);
    // The time 1050 comes twice so that the second call meets the remembered refusal. At 1200 the
    // flag is 1 although nothing was produced, because it tells which way was tried.
    for (const auto& [t, extrapolates] : {std::pair{1050u, 0}, {1050u, 0}, {1200u, 1}}) {
        refusing base{-1}, result{-1};
        int extrapolated = -1;
        EXPECT_EQ(interp.interpolate(base, result, extrapolated, t), 0) << t;
        EXPECT_EQ(base.x, -1.0f) << t;
        EXPECT_EQ(result.x, -1.0f) << t;
        EXPECT_EQ(extrapolated, extrapolates) << t;
    }
    // No refusal is possible here, since the time 1100 is that of a stored sample and its record
    // is copied without calling interpolate.
    refusing base, result;
    int extrapolated = 0;
    EXPECT_EQ(interp.interpolate(base, result, extrapolated, 1100), 1) << "a sample's own time needs no blend";
    EXPECT_EQ(result.x, 2.0f);
}

TEST(network_interp, samples_past_the_inline_room_blend_as_within_it)
{
    track<25> many;
    // Adding with now at 100 keeps every sample, so all 25 stay, at times 10 to 250 with x equal
    // to a tenth of the time.
    for (u32 i = 1; i <= 25; ++i)
        many.add(i * 10, float(i), 100);
    ASSERT_EQ(many.interp.count(), 25u);
    for (u32 i = 0; i < 25; ++i)
        EXPECT_EQ(many.interp.sample(i).time, (25 - i) * 10) << "newest first";
    // The time 55 lies half way between 50 and 60, whose x are 5 and 6.
    EXPECT_EQ(many.at(55), (std::tuple<int, float, int>{1, 5.5f, 0}));
    EXPECT_EQ(many.at(5), (std::tuple<int, float, int>{1, 1.0f, 0})) << "before the oldest";
    EXPECT_EQ(many.at(250), (std::tuple<int, float, int>{1, 25.0f, 0}));
    // Thirteen samples, 130 to 250, are newer than 125, so it lands at index 13 and the order by
    // time holds even for a late arrival.
    many.add(125, 99, 100);
    EXPECT_EQ(many.interp.sample(13).time, 125u) << "an older snapshot goes among its peers";
    // The time 127 lies between 125 with x = 99 and 130 with x = 13. The factor is 2 / 5 = 0.4,
    // which gives 99 - 0.4 * 86 = 64.6.
    EXPECT_EQ(many.at(127), (std::tuple<int, float, int>{1, 99.0f + 0.4f * (13.0f - 99.0f), 0}));
}

TEST(network_interp, adding_prunes_old_samples_but_keeps_two)
{
    track<25> pruned;
    for (u32 time : {4000u, 4500u, 4800u, 4895u, 4950u})
        pruned.add(time, 0);
    // Only this add has a real now. At 5000 the sample of 4895 is 105 ms old and stays, while that
    // of 4800 is 200 ms old and is dropped with the two before it.
    pruned.add(4990, 0, 5000);
    ASSERT_EQ(pruned.interp.count(), 3u);
    EXPECT_EQ(pruned.interp.sample(2).time, 4895u);

    track<25> kept_two;
    kept_two.add(100, 0);
    // Both samples are thousands of milliseconds old, yet they stay, because a blend or an
    // extrapolation needs two.
    kept_two.add(200, 0, 5000);
    EXPECT_EQ(kept_two.interp.count(), 2u);

    track<25> early;
    // Twelve samples at a now of 110 go past the inline room of ten without any being pruned, so
    // clear is also tried on a track that has allocated.
    for (u32 time = 1; time <= 12; ++time)
        early.add(time, 0, 110);
    EXPECT_EQ(early.interp.count(), 12u) << "at now <= 110 nothing is dropped; past ten samples it allocates";
    early.interp.clear();
    EXPECT_EQ(early.interp.count(), 0u);
}

} // namespace
