// The network layer of NPC bodies: the 16-byte record on the wire, the
// records a client refuses, and the interpolator of a body's snapshots at
// the edges of its windows (hold, extrapolate, cap, give up, prune).

#include <gtest/gtest.h>

#include <cmath>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "formats/npc_snapshot_writer.h"
#include "game/npc/net_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace net_npc_cases {

// The network layer directly on the base NPC, with no human layer between, so the tests see the
// plain 16-byte record and its interpolator.
class plain_body : public net_npc<base_npc> {};

using record = net_npc<base_npc>::network_params;
using interp = network_interp_t<record, 25>;

constexpr float pi = 3.1415927f;
// One step of the yaw code is about 0.0246 rad and one of the pitch code about 0.0123 rad. The
// record test allows a whole step of error, which covers the rounding to a code.
constexpr float yaw_step = 6.2851853f / 255;
constexpr float pitch_step = 3.1435928f / 255;

// The default state has its top 16 bits set, which names no object. A test that follows the state
// through the queue passes its own word.
record at(float x, u64 state = 0xFFFF000000000000ull)
{
    record r;
    r.body.position.position = {x, 0, 0, 0};
    r.state.word = state;
    return r;
}

gtl::intrusive_ptr<vfs::ireader> reader_of(const vfx::bytes& bytes)
{
    return gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
}

TEST(net_npc, the_record_is_the_bodys_eight_bytes_then_the_state_low_word_first)
{
    const struct {
        const char* what;
        float yaw, pitch;
        _vec3<float> position;
        u64 state;
    } cases[] = {
        {"level, at the origin", 0, 0, {0, 0, 0}, 0xFFFF000000000000ull},
        {"turned to +pi, looking up", pi, pi / 2, {1.5f, -2.25f, 100.0f}, 0x0001234512345678ull},
        {"turned to -pi, looking down", -pi, -pi / 2, {-3.0f, 0.5f, -0.125f}, 0xFFFFFFFFFFFFFFFFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vfx::bytes wire = vfx::npc_snapshot_record({c.position, c.yaw, c.pitch, c.state});
        ASSERT_EQ(wire.size(), 16u);
        // Bytes 8 to 11 are put together with the lowest first; for the second row byte 8 is 0x78.
        // The cast on the last byte keeps a value of 0x80 or more from being shifted into the sign
        // of an int.
        EXPECT_EQ(wire[8] | wire[9] << 8 | wire[10] << 16 | u32(wire[11]) << 24, u32(c.state));
        plain_body body;
        record read;
        ASSERT_TRUE(body.load_network(reader_of(wire), {0, 0, 0}, 0, read));
        EXPECT_EQ(read.state.word, c.state);
        // Angles past the limit are expected back at the limit, so the turned rows are clamped
        // here before they are compared.
        EXPECT_NEAR(read.body.yaw, std::fmax(-base_npc::net_yaw_limit, std::fmin(c.yaw, base_npc::net_yaw_limit)),
                    yaw_step);
        EXPECT_NEAR(read.body.pitch,
                    std::fmax(-base_npc::net_pitch_limit, std::fmin(c.pitch, base_npc::net_pitch_limit)), pitch_step);
        // Half floats keep 11 significant bits.
        EXPECT_NEAR(read.body.position.position.x, c.position.x, std::fabs(c.position.x) / 1024 + 1e-3f);
        // The allowed error grows with the value: at z 100 it is 100 / 1024 + 0.001, about 0.099.
        // The small constant covers values near zero.
        EXPECT_NEAR(read.body.position.position.z, c.position.z, std::fabs(c.position.z) / 1024 + 1e-3f);
    }
}

TEST(net_npc, the_export_writes_what_the_import_reads)
{
    plain_body body;
    body.xform = m4f_identity;
    body.xform.c = {2, 1, -4, 1};
    gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
    // The same {1, 0, 0} goes into the export and the import, and the position has to come back
    // where the body stands. Its small whole numbers fit a half float exactly, hence the exact
    // comparison.
    body.save_network(out, {1, 0, 0});
    ASSERT_EQ(out->size(), 16);
    gtl::intrusive_ptr<vfs::ireader> in(new vfs::ireader(out->begin(), out->size()));
    record read;
    ASSERT_TRUE(body.load_network(in, {1, 0, 0}, 0, read));
    EXPECT_FLOAT_EQ(read.body.position.position.x, 2.0f);
    EXPECT_FLOAT_EQ(read.body.position.position.z, -4.0f);
    // No brain: the state names no object.
    EXPECT_EQ(read.state.word, 0xFFFF000000000000ull);
}

// Records of 0, 8, 15 and 17 bytes are refused, too long as well as too short. Eight bytes are
// refused too, although they would hold the whole body part. The four refusals give one log line,
// and the interpolator is made with the first accepted record.
TEST(net_npc, a_record_of_another_length_queues_nothing_and_says_so_once)
{
    const vfx::bytes whole = vfx::npc_snapshot_record({{1, 2, 3}, 0, 0, 7});
    level_test::manual_clock clock;
    support::log_capture log;
    uobject_t<plain_body, 0, 25> body;
    for (const u32 length : {0u, 8u, 15u}) {
        const vfx::bytes cut(whole.begin(), whole.begin() + length);
        body.net_import(reader_of(cut), {0, 0, 0}, 0);
    }
    vfx::bytes longer = whole;
    longer.push_back(0);
    body.net_import(reader_of(longer), {0, 0, 0}, 0);
    EXPECT_EQ(body.interpolator(), nullptr);
    EXPECT_EQ(log.count("! net_npc: a body's snapshot record of"), 1);
    body.net_import(reader_of(whole), {0, 0, 0}, 0);
    ASSERT_NE(body.interpolator(), nullptr);
    EXPECT_EQ(body.interpolator()->count(), 1u);
}

// Here the age is 5000 ms more than the engine time. A plain unsigned subtraction would wrap to a
// stamp far in the future; the import stops at 0 instead.
TEST(net_npc, an_age_beyond_the_engine_time_stamps_the_snapshot_at_zero)
{
    level_test::manual_clock clock;
    clock.advance(100);
    uobject_t<plain_body, 0, 25> body;
    body.net_import(reader_of(vfx::npc_snapshot_record({{1, 0, 0}, 0, 0, 0})), {0, 0, 0},
                    network_interp_now() + 5000);
    ASSERT_NE(body.interpolator(), nullptr);
    EXPECT_EQ(body.interpolator()->sample(0).time, 0u);
}

// The result's x for a request at `t` over snapshots at `times` (x = the
// time in seconds, so a blend shows where it lands); NAN for no answer.
float shown_x(const std::vector<u32>& times, u32 t, int* mode = nullptr)
{
    interp queue;
    // An engine time of 100 is inside the first 110 ms, so the queue keeps whatever the row lists.
    for (const u32 time : times)
        (void)queue.add(at(float(time) / 1000.0f), time, 100);
    record base, result;
    int extrapolated = -1;
    const bool answered = queue.interpolate(base, result, extrapolated, t) != 0;
    // The mode is written even when there is no answer, since the row with the wide gap expects 1
    // there.
    if (mode)
        *mode = extrapolated;
    return answered ? result.body.position.position.x : std::nanf("");
}

// The rows sit on both sides of each edge. Up to 25 ms past the newest it is held, from 26 ms it
// is extrapolated, and beyond 500 ms the reach stays 500, so x stops at 1.05 + 0.5 = 1.55. At 1000
// ms the newest itself returns and x drops back to 1.05. Snapshots 1200 ms apart give no answer
// past the hold window. Equal times leave no span to divide by, so that snapshot is the answer.
TEST(net_npc, the_interpolator_holds_blends_extrapolates_and_gives_up_at_its_windows)
{
    const struct {
        const char* what;
        std::vector<u32> times;
        u32 t;
        float x;  // NAN: no answer
        int mode;
    } cases[] = {
        {"one snapshot, long after", {1000}, 5000, 1.0f, 0},
        {"one snapshot, before it", {1000}, 10, 1.0f, 0},
        {"between two: a blend", {1000, 1050}, 1020, 1.02f, 0},
        {"at the older one's time", {1000, 1050}, 1000, 1.0f, 0},
        {"before both: the oldest", {1000, 1050}, 900, 1.0f, 0},
        {"1 ms past the newest: held", {1000, 1050}, 1051, 1.05f, 0},
        {"25 ms past: held", {1000, 1050}, 1075, 1.05f, 0},
        {"26 ms past: extrapolated", {1000, 1050}, 1076, 1.076f, 1},
        {"500 ms past: extrapolated", {1000, 1050}, 1550, 1.55f, 1},
        {"501 ms past: capped at 500", {1000, 1050}, 1551, 1.55f, 1},
        {"999 ms past: capped at 500", {1000, 1050}, 2049, 1.55f, 1},
        {"1000 ms past: the newest again", {1000, 1050}, 2050, 1.05f, 0},
        {"1200 ms apart, 100 past: nothing", {1000, 2200}, 2300, std::nanf(""), 1},
        {"1200 ms apart, 10 past: the newer", {1000, 2200}, 2210, 2.2f, 0},
        {"equal times: that snapshot", {1000, 1000}, 1100, 1.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int mode = -1;
        const float x = shown_x(c.times, c.t, &mode);
        // NAN compares unequal to itself, so a row without an answer needs its own check.
        if (std::isnan(c.x))
            EXPECT_TRUE(std::isnan(x));
        else
            EXPECT_NEAR(x, c.x, 1e-4f);
        EXPECT_EQ(mode, c.mode);
    }
}

TEST(net_npc, the_state_comes_from_the_newer_snapshot)
{
    interp queue;
    (void)queue.add(at(0, 0xFFFF000000000011ull), 1000, 100);
    (void)queue.add(at(1, 0xFFFF000000000022ull), 1050, 100);
    record base, result;
    int mode = 0;
    // At 1020 the position is a blend, 0.4 of the way, and at 1200 it is extrapolated. The state
    // word is taken whole from the newer snapshot in both cases, as packed bits can't be blended.
    for (const u32 t : {1020u, 1200u}) {
        ASSERT_TRUE(queue.interpolate(base, result, mode, t));
        EXPECT_EQ(result.state.word, 0xFFFF000000000022ull) << t;
    }
}

TEST(net_npc, a_late_snapshot_goes_to_its_place_and_old_ones_are_pruned_but_the_two_newest)
{
    interp queue;
    (void)queue.add(at(1), 1000, 1000);
    (void)queue.add(at(3), 1100, 1100);
    (void)queue.add(at(2), 1050, 1100);
    // At 1100 the oldest entry is 100 ms old, still under 110, so the three stay and the late 1050
    // lands between its neighbours.
    ASSERT_EQ(queue.count(), 3u);
    EXPECT_EQ(queue.sample(0).time, 1100u);
    EXPECT_EQ(queue.sample(1).time, 1050u);
    EXPECT_EQ(queue.sample(2).time, 1000u);

    // Three snapshots all older than 110 ms, then a fresh one: the fresh
    // one and the newest old one stay.
    interp old;
    for (const u32 time : {1000u, 1010u, 1020u})
        (void)old.add(at(float(time)), time, 1020);
    (void)old.add(at(2000), 2000, 2000);
    // The three old entries are at least 980 ms old when 2000 arrives. 1020 stays because the two
    // newest are kept, and so there is still a pair to work with.
    ASSERT_EQ(old.count(), 2u);
    EXPECT_EQ(old.sample(0).time, 2000u);
    EXPECT_EQ(old.sample(1).time, 1020u);

    // Before the engine time reaches 111 ms nothing is dropped.
    interp early;
    // The adds are made at engine time 110, the last moment at which nothing is dropped.
    for (const u32 time : {0u, 1u, 2u, 3u})
        (void)early.add(at(float(time)), time, 110);
    EXPECT_EQ(early.count(), 4u);
}

TEST(net_npc, a_second_request_for_the_same_time_answers_the_same_without_looking_again)
{
    interp queue;
    (void)queue.add(at(1), 1000, 100);
    (void)queue.add(at(2), 1050, 100);
    record base, first, again;
    int mode = 0;
    ASSERT_TRUE(queue.interpolate(base, first, mode, 1020));
    // A snapshot arriving in between does not change the answer for the
    // time already asked.
    (void)queue.add(at(9), 1030, 100);
    // A new lookup would now blend from 1000 to 1030 and give 1 + 8 * 20 / 30, about 6.33. The
    // kept answer stays at 1 + 20 / 50 = 1.4.
    ASSERT_TRUE(queue.interpolate(base, again, mode, 1020));
    EXPECT_EQ(again.body.position.position.x, first.body.position.position.x);
}

} // namespace net_npc_cases
