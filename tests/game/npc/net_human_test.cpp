// The network human: the angle codes of the NPC snapshot, the human
// snapshot's buffer (its windows and pruning), the client step of a
// network-driven body and its speed estimate, the shot counter with its
// place in the save and the brain's word, and the three managers the
// registry makes it under.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ai_types.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "formats/content_writers.h"
#include "formats/npc_snapshot_writer.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"

namespace net_human_cases {

using body_type = uobject_t<net_human, 0, 25>;
using snapshot = net_npc<human>::network_params;
using buffer = network_interp_t<snapshot, 25, 110, 10>;

constexpr float pi = 3.1415927f;

// Passes on a pointer and a length; the callers in these tests hold the bytes in a named variable
// until the reading is over.
gtl::intrusive_ptr<vfs::ireader> reader_of(const u8* bytes, u32 size)
{
    return gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes, s32(size)));
}

// Builds a transform turned by yaw about the vertical axis, with the position written into its
// last row afterwards. A yaw of pi / 2 faces +x, which the speed estimate test relies on.
_matrix facing(float yaw, _vec3<float> at = {0, 0, 0})
{
    _matrix m = m4f_identity;
    m.set_angles_xyz_preserve_pos_scale(0, yaw, 0);
    m.c = {at.x, at.y, at.z, 1};
    return m;
}

// Writing and reading are checked apart: the body's own bytes against the table's codes, then
// bytes made from the table against the decoded angles, so that equal mistakes on both sides can't
// cancel out. Zero has no code of its own. Level gives 128, and with 255 steps over 6.2851853 rad
// that decodes to 128 / 255 * 6.2851853 - 3.1425927 = 0.0123; pitch, over half that range, gives
// 0.0062.
TEST(net_human, the_angle_codes_and_their_decoding)
{
    const struct {
        const char* what;
        float yaw, pitch;
        u8 yaw_code, pitch_code;
        float yaw_back, pitch_back;
    } cases[] = {
        {"level, ahead", 0, 0, 128, 128, 0.012323893f, 0.0061639f},
        {"turned to +pi, looking up 1.57", pi, 1.57f, 255, 255, 3.1405928f, 1.5697963f},
        {"turned to -pi, looking down", -pi, -1.57f, 0, 0, -3.1405928f, -1.5697963f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body_type body;
        body.xform = facing(c.yaw);
        body.head_angles(c.pitch, 0, 0);
        // The heading is read back from the transform: +pi comes back as
        // -pi or +pi, both clamped to the same code.
        gtl::intrusive_ptr<vfs::istorage> out(new vfs::istorage);
        // The qualified call writes the base body's eight bytes alone, without the state word that
        // the network layer puts after them.
        body.base_npc::save_network(out, {0, 0, 0});
        ASSERT_EQ(out->size(), 8);
        const u8* wire = static_cast<const u8*>(out->begin());
        // The table holds the same constant, so the exact comparison picks out the two turned
        // rows. Their heading may come back with either sign, so their yaw byte is not compared.
        if (std::fabs(c.yaw) != pi) {
            EXPECT_EQ(wire[6], c.yaw_code);
        }
        EXPECT_EQ(wire[7], c.pitch_code);
        // The first six bytes are the position, left at zero; yaw is byte 6 and pitch byte 7.
        u8 coded[8] = {0, 0, 0, 0, 0, 0, c.yaw_code, c.pitch_code};
        base_npc::network_params read;
        ASSERT_TRUE(body.base_npc::load_network(reader_of(coded, 8), {0, 0, 0}, 0, read));
        EXPECT_FLOAT_EQ(read.yaw, c.yaw_back);
        EXPECT_NEAR(read.pitch, c.pitch_back, 1e-6f);
    }
}

snapshot at(float x, float y = 0, float yaw = 0)
{
    snapshot s;
    s.body.position.position = {x, y, 0, 0};
    s.body.yaw = yaw;
    return s;
}

// Past the newest snapshot x goes on along the line through the two, while the height stays at the
// newest. At 1400 the factor is (1400 - 1000) / 100 = 4; at 1800 the 700 ms are cut to 500, so it
// is (1600 - 1000) / 100 = 6. From 1000 ms past the newest the buffer stops extrapolating and
// holds it. Two snapshots 1200 ms apart are too far from each other to extrapolate from, so there
// is no answer.
TEST(net_human, the_buffer_holds_blends_extrapolates_and_gives_up_at_its_windows)
{
    // Snapshots at 1000 (x 0, height 0) and 1100 (x 1, height 2); x of the
    // answer, its height and the extrapolation flag; NAN for no answer.
    const struct {
        const char* what;
        std::vector<u32> times;
        u32 t;
        float x, y;
        int extrapolated;
    } cases[] = {
        {"10 ms after the newest: the newest", {1000, 1100}, 1110, 1, 2, 0},
        {"300 ms after: factor 4, the newest height", {1000, 1100}, 1400, 4, 2, 1},
        {"700 ms after: capped at 500 ms, factor 6", {1000, 1100}, 1800, 6, 2, 1},
        {"1000 ms after: the newest held", {1000, 1100}, 2100, 1, 2, 0},
        {"1200 ms apart, 50 ms after: nothing", {1000, 2200}, 2250, std::nanf(""), 0, 1},
        {"before the oldest: the oldest", {1000, 1100}, 900, 0, 0, 0},
        {"exactly at a snapshot: that one", {1000, 1100}, 1000, 0, 0, 0},
        {"half way", {1000, 1100}, 1050, 0.5f, 1, 0},
        {"one snapshot: always it", {1000}, 1600, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        buffer b;
        float x = 0;
        // The snapshots are added as if the engine time were 100, inside the first 110 ms, so
        // adding prunes none of them. Their x runs 0, 1 and their height is twice that.
        for (const u32 time : c.times) {
            (void)b.add(at(x, 2 * x), time, 100);
            x += 1;
        }
        // No row expects -1, so a result that was left alone can be told from one that was
        // written.
        snapshot base, result = at(-1, -1);
        int extrapolated = -1;
        const int answered = b.interpolate(base, result, extrapolated, c.t);
        EXPECT_EQ(extrapolated, c.extrapolated);
        if (std::isnan(c.x)) {
            EXPECT_EQ(answered, 0);
            EXPECT_EQ(result.body.position.position.x, -1.0f) << "the caller's value stays";
            continue;
        }
        ASSERT_EQ(answered, 1);
        EXPECT_NEAR(result.body.position.position.x, c.x, 1e-4f);
        EXPECT_NEAR(result.body.position.position.y, c.y, 1e-4f);
    }
}

// Pruning goes by age against the time of the add. At 1000 the entries 800 and 880 are 200 and 120
// ms old and go, while 950 and 990 stay. With 600 and 700 both are too old, but the two newest are
// kept whatever their age, which leaves a pair to blend.
TEST(net_human, the_buffer_keeps_what_is_younger_than_110_ms_but_never_fewer_than_two)
{
    const struct {
        const char* what;
        std::vector<u32> times;  // the last is added at `now`, the others before
        u32 now;
        std::vector<u32> kept;
    } cases[] = {
        {"during the first 110 ms nothing goes", {1, 2, 3, 4}, 110, {4, 3, 2, 1}},
        {"at 1000 with 800, 880, 950 and 990", {800, 880, 950, 990}, 1000, {990, 950}},
        {"only 600 and 700: both stay", {600, 700}, 1000, {700, 600}},
        {"an age before every entry goes last", {950, 990, 900}, 1000, {990, 950, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        buffer b;
        // The last add alone uses `now`; the earlier ones use 100, when nothing is dropped yet, so
        // what is missing afterwards went in that last add.
        for (u32 i = 0; i < c.times.size(); ++i)
            (void)b.add(at(float(c.times[i])), c.times[i], i + 1 == c.times.size() ? c.now : 100);
        ASSERT_EQ(b.count(), c.kept.size());
        // Sample 0 is the newest, whatever the order of arrival.
        for (u32 i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(b.sample(i).time, c.kept[i]);
    }
}

// The typed access gives the buffer back for the exact snapshot type it was made with and null for
// others, even for the snapshot of a base class, so a caller can't read entries by the wrong
// layout.
TEST(net_human, a_buffer_is_read_only_as_its_own_snapshot_type)
{
    buffer b;
    (void)b.add(at(1), 1000, 100);
    EXPECT_EQ(network_interp_of<snapshot>(&b), &b);
    EXPECT_EQ(network_interp_of<net_npc<base_npc>::network_params>(&b), nullptr);
    EXPECT_EQ(network_interp_of<uobject::network_params>(&b), nullptr);
    b.clear();
    EXPECT_EQ(b.count(), 0u);
}

// A body driven by snapshots alone: it is not passed through _construct, and what it knows of its
// movement comes in through receive().
class client_body : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        body->health = 1;
    }
    void TearDown() override { g_level = nullptr; }

    // Sends one 16-byte record through the import, with yaw 0.5, level pitch and a state word that
    // names no object. `age` moves the snapshot's stamp back from the present engine time.
    void receive(float x, u32 age = 0)
    {
        const vfx::bytes wire = vfx::npc_snapshot_record({{x, 0, 0}, 0.5f, 0, 0xFFFF000000000000ull});
        body->net_import(reader_of(wire.data(), u32(wire.size())), {0, 0, 0}, age);
    }

    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
};

TEST_F(client_body, network_physics_needs_a_buffer_and_a_step)
{
    _matrix m = facing(0);
    snapshot base, result;
    int extrapolated = 0;
    EXPECT_EQ(body->network_physics(0.1f, m, base, result, extrapolated), 0) << "no snapshot yet";
    clock.advance(100);
    receive(1);
    // The buffer has a snapshot by now, so the refusal comes from the step alone. The transform
    // stays at x 0 although the snapshot says 1.
    EXPECT_EQ(body->network_physics(0.5e-7f, m, base, result, extrapolated), 0) << "a step below 1e-7 s";
    EXPECT_EQ(m.c.x, 0.0f);
}

// While dying_mask is set on a dead body the call answers 1 but leaves the transform to the
// animation. With the mask at 0 the dead body gets 0, so the two kinds of "not moved" differ in
// the answer.
TEST_F(client_body, a_playing_death_animation_keeps_the_transform)
{
    clock.advance(100);
    receive(1);
    body->health = 0;
    body->dying_mask = 2;
    // This pose differs from the snapshot in place and heading, so a step towards the snapshot
    // would show in the byte comparison.
    _matrix m = facing(0.25f, {3, 0, 4});
    const _matrix before = m;
    snapshot base, result;
    int extrapolated = 0;
    EXPECT_EQ(body->network_physics(0.1f, m, base, result, extrapolated), 1);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
    body->dying_mask = 0;
    EXPECT_EQ(body->network_physics(0.1f, m, base, result, extrapolated), 0) << "done dying";
}

TEST_F(client_body, the_heading_turns_towards_the_snapshot_by_thirty_steps_a_second)
{
    clock.advance(100);
    receive(0);
    clock.advance(100);
    _matrix m = facing(0);
    snapshot base, result;
    int extrapolated = 0;
    // The share is 0.01 s * 30 = 0.3. Yaw 0.5 travels as code 148 and comes back as about 0.5053,
    // so the heading ends near 0.1516; the check therefore uses the decoded yaw and not 0.5.
    ASSERT_EQ(body->network_physics(0.01f, m, base, result, extrapolated), 1);
    // The received yaw 0.5 comes back on its code's grid; 0.3 of the way.
    EXPECT_NEAR(base_npc::heading(m), 0.3f * result.body.yaw, 2e-4f);
    EXPECT_NEAR(body->head.y, base_npc::heading(m), 2e-4f);
}

TEST_F(client_body, the_speed_estimate_needs_eight_samples_over_some_time)
{
    float speed = -1, angle = -1, turn = -1;
    // Eight samples are enough in number, but they share one engine time, so there is no time span
    // to divide by.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(body->network_speed_angle(facing(0), speed, angle, turn), 0) << "one engine time, sample " << i;
    EXPECT_EQ(speed, -1.0f) << "the outputs stay";
    // The eight samples above must go, or the count in the loop below would not start from zero.
    body->net_history.reset();
    // Facing +x (yaw pi/2) and turning 0.1 rad/s, walking +z at 1 m/s:
    // travel to the body's left (its right is -z), relative to the
    // facing of the newest transform.
    for (int i = 0; i < 8; ++i) {
        // A sample every 100 ms moves 0.1 m and turns 0.01 rad. Over the seven gaps that is 0.7 m
        // in 0.7 s, thus 1 m/s, and 0.1 rad/s. The newest yaw is pi / 2 + 0.07, and travel along
        // +z has heading 0, so the relative angle is -pi / 2 - 0.07.
        const float yaw = pi / 2 + 0.01f * float(i);
        const int answered = body->network_speed_angle(facing(yaw, {0, 0, 0.1f * float(i)}), speed, angle, turn);
        EXPECT_EQ(answered, i == 7 ? 1 : 0) << i;
        clock.advance(100);
    }
    EXPECT_NEAR(speed, 1.0f, 1e-3f);
    EXPECT_NEAR(angle, -pi / 2 - 0.07f, 1e-3f);
    EXPECT_NEAR(turn, 0.1f, 1e-3f);
}

// The counter keeps three bits: 9 becomes 1. The delta runs forward from the body's counter to the
// argument, so from 6 to 0 it is 2, by way of 7. The reload counter takes no value and stays 0.
TEST(net_human, the_shot_counter_runs_modulo_eight)
{
    body_type body;
    body.net_shots(9);
    EXPECT_EQ(body.net_shots(), 1);
    body.net_shots(6);
    EXPECT_EQ(body.net_shots_delta(0), 2);
    EXPECT_EQ(body.net_shots_delta(6), 0);
    EXPECT_EQ(body.net_reloads(), 0);
    body.net_reloads(3);
    EXPECT_EQ(body.net_reloads(), 0);
    EXPECT_EQ(body.net_type(), 2u);
    uobject_t<base_npc, 0, 25> plain;
    EXPECT_EQ(plain.net_type(), 1u);
}

TEST(net_human, the_counter_is_saved_and_the_level_data_start_it_at_zero)
{
    support::frame_level level;
    g_level = &level;
    level_test::manual_clock clock;
    gtl::intrusive_ptr<body_type> body{new body_type};
    body->_construct();
    body->net_shots(5);
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { body->save_active(out); });
    const vfx::bytes placed = vfx::archive_bytes(0, [&](u_archive& out) { body->save_dynamic(out); });
    gtl::intrusive_ptr<body_type> copy{new body_type};
    copy->_construct();
    u_archive_ptr in = create_u_archive_stream(reader_of(saved.data(), u32(saved.size())));
    copy->load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(copy->net_shots(), 5);
    // The copy holds 5 from the load above, so the 0 afterwards is set by load_dynamic and is not
    // just the starting value.
    u_archive_ptr level_data = create_u_archive_stream(reader_of(placed.data(), u32(placed.size())));
    copy->load_dynamic(*level_data, 0);
    EXPECT_EQ(copy->net_shots(), 0);
    g_level = nullptr;
}

// A living body has priority 2, even at half health; at health 0 it drops to 1.
TEST(net_human, the_priority_halves_at_death)
{
    body_type body;
    body.health = 0.5f;
    EXPECT_EQ(body.net_priority(), 2.0f);
    body.health = 0;
    EXPECT_EQ(body.net_priority(), 1.0f);
}

TEST(net_human, the_brain_packs_the_shot_counter_and_a_client_without_a_weapon_drops_the_shots)
{
    support::frame_level level;
    g_level = &level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    body->_construct();
    human_brain_unit* brain = body->base_brains()->is_human_brains();
    ASSERT_NE(brain, nullptr);
    body->net_shots(5);
    ai::state_data state{0xFFFF000000000000ull};
    brain->save_network(state);
    // The counter takes bits 44 to 46 of the state word, three bits, which fits its count modulo
    // 8.
    EXPECT_EQ((state.word >> 44) & 0x7, 5u);

    // A counter seven ahead, no weapon in the hands: nothing to fire with,
    // so the shots are dropped and a weapon taken later fires none.
    body->net_shots(6);
    // The three bits are cleared before 5 is put in, and the rest of the word is kept. The body
    // stands at 6, so 5 is (5 - 6) modulo 8 = 7 shots ahead.
    ai::state_data received{(state.word & ~(0x7ull << 44)) | (5ull << 44)};
    brain->client_update_weapon(received);
    EXPECT_EQ(body->net_shots(), 5);
    EXPECT_EQ(body->net_shots_delta(5), 0);
    g_level = nullptr;
}

// A cache belongs to its manager, not to the key: the same key gives two records in two managers,
// but the same record when one manager is asked twice.
TEST(net_human, the_three_managers_keep_a_cache_each)
{
    using manager = object_manager<net_human, 0, 25>;
    manager npc(CLSID_NPC_OLD), fx(CLSID_HUMAN_NPC_FX), plain(CLSID_HUMAN);
    human::static_params* a = npc.load_static_data({CLSID_NPC_OLD, 4}, nullptr);
    human::static_params* b = fx.load_static_data({CLSID_NPC_OLD, 4}, nullptr);
    human::static_params* c = plain.load_static_data({CLSID_HUMAN, 4}, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b) << "one key, two managers: two records";
    EXPECT_NE(a, c);
    EXPECT_EQ(npc.load_static_data({CLSID_NPC_OLD, 4}, nullptr), a) << "cached";
    EXPECT_EQ(npc.cached(), 1u);
    EXPECT_EQ(fx.cached(), 1u);
    npc.clear_cache();
    EXPECT_EQ(npc.cached(), 0u);
    EXPECT_EQ(fx.cached(), 1u) << "clearing one leaves the others";
}

// Records what stood when its class parameters arrived.
class ordered_human : public net_human {
public:
    // Both flags are read before the base class runs, so they show what stood on arrival and not
    // what the base call sets up.
    void on_load_static_data() override
    {
        had_brain = brain() != nullptr;
        had_params = params != nullptr;
        net_human::on_load_static_data();
    }
    // They start false, so the test also fails if the parameters never arrive.
    bool had_brain = false, had_params = false;
};

TEST(net_human, the_object_and_its_brain_exist_before_its_class_parameters_arrive)
{
    support::frame_level level;
    g_level = &level;
    object_manager<ordered_human, 0, 25> manager(CLSID_NPC_OLD);
    // The cast holds because the manager was made with the same class and the same two numbers as
    // this uobject_t.
    auto* made = static_cast<uobject_t<ordered_human, 0, 25>*>(manager.object_instance(4));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->had_brain);
    EXPECT_TRUE(made->had_params);
    EXPECT_EQ(made->params, manager.static_data({CLSID_NPC_OLD, 4}));
    // The object is held by a plain pointer, so it is destroyed by hand, while the manager and the
    // level it was made in still exist.
    factory_destroy(made);
    g_level = nullptr;
}

} // namespace net_human_cases
