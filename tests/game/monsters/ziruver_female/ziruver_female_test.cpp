// The ziruver female and her brain: her first surface state from the
// covers near her (the nearest within 1 m decides), "wall_dir" by state,
// the script action's angles and script, the escape's cooldowns, her saves
// (expired timers, anchors naming no cover, a state out of range, reversed
// action bounds), the anchor's edge cases (radius 0, a negative radius,
// replaced and unlinked callbacks, ceiling covers linked in a cycle, the
// 200-cover stop) and the cone shot's receivers.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/tasks/scripted_task.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/recording_sound.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace ziruver_female_body_cases {

using zf = ziruver_female;
using brain_t = ziruver_female_brain_unit;

// Cover type positions in the table and the type byte each carries.
constexpr u8 wall = 0, ground = 1, ceiling = 2, other = 3;
// Both the wrapping test's inputs and its expected values are radians in float. The test compares
// with a tolerance of a few float steps, so this literal need not match the engine's own constant
// to the last bit.
constexpr float pi = 3.14159265358979f;

// She sees what the test says, as of a time.
class seeing_female : public ziruver_female {
public:
    // An engine time in milliseconds. It is subtracted from the clock without a sign, so a value
    // later than now would wrap to a huge age and count as not seen.
    u32 seen_at = 0;
    // The object asked about is ignored, which lets one number steer the answer for whatever
    // receiver a test passes. The window's end is inclusive: a sighting 350 ms old passes a window
    // of 350, one 400 ms old does not.
    bool test_visible(const uobject*, u32 window) const override
    {
        return engine.timing().engine_time() - seen_at <= window;
    }
};
using female_body = uobject_t<seeing_female, 0, 25>;

// A human that counts the hits it takes.
class target_human : public human {
public:
    // Copies, not references, so a test can read the fields of a hit after the call that sent it
    // has returned.
    std::vector<hit_info> taken;
    u8 net_shots() const override { return 0; }
    void net_shots(u8) override {}
    u8 net_shots_delta(u8) const override { return 0; }
    u8 net_reloads() const override { return 0; }
    void net_reloads(u8) override {}
    // Does not pass the hit on to the base class, so the target's health plays no part in the cone
    // test. The number of entries in taken is the sole evidence that a hit arrived.
    bool hit(hit_info& h) override
    {
        taken.push_back(h);
        return true;
    }
};
using human_body = uobject_t<target_human, 0, 25>;

// A sound path longer than the straight way by `detour` metres.
class walled_sound : public support::recording_sound {
public:
    float detour = 0;
    // Returns the straight distance plus detour, cut off at max_distance. A path that is too long
    // therefore comes back as the limit itself and not as its true length: 5 m with a detour of 6
    // is 11, which under a limit of 10 is reported as 10.
    float virtual_distance_approximate(u16, u16, const _vec3<float>& a, const _vec3<float>& b, float max_distance,
                                       float, bool) override
    {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz) + detour;
        return d < max_distance ? d : max_distance;
    }
};

// The type here is a position in the four-entry table that load() fills, one of wall, ground,
// ceiling or other. The type byte the brain reads is found through that table entry.
struct cover_at {
    float x, y, z;
    u8 type;
};

// The reader is handed a pointer into bytes and their size, so a caller should keep the buffer in
// a named local while it reads. Passing a temporary would leave that to the reader's own handling.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// Counts its calls: the target of a plain callback.
struct call_count {
    alignas(8) int calls = 0;
    static void count(void* target) { ++static_cast<call_count*>(target)->calls; }
    // The callback carries this counter's address and count() casts it back, so the counter has to
    // stay where it is for as long as the callback may be called.
    serializable_callback callback() { return serializable_callback(this, 0, &call_count::count); }
};

// Holds one constructed female with her brain, a manual clock and an empty cover table. The tests
// drive brain and body directly, setting fields such as _state by hand where they need a starting
// point without the setter's side effects.
class female : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry and the level are put in their globals before the body is constructed. The
        // record and the health are set before _construct() too, and the brain is fetched after
        // it.
        g_entities = &registry;
        g_level = &level;
        clock.advance(1000);
        // The cover table is one global manager shared by the tests, so covers that an earlier
        // test left would otherwise take the low ids this one counts on.
        table().unload_dynamic();
        body->params = &record;
        body->health = 100;
        body->_construct();
        brain = body->brain();
        ASSERT_NE(brain, nullptr);
    }
    void TearDown() override
    {
        // A failed assertion in SetUp skips the test but still runs this, so brain may be null
        // here. The anchor is dropped while its covers are still loaded.
        if (brain)
            brain->clear_anchor();
        table().unload_dynamic();
        table().cover_types.clear();
        // The globals point at members of this fixture, which are destroyed after TearDown.
        // Clearing them here keeps them from dangling into the next test.
        g_level = nullptr;
        g_entities = nullptr;
    }
    static ucover::manager& table() { return *ucover_manager; }
    static u32 now() { return engine.timing().engine_time(); }

    // The covers, every one facing +z, with links (from, to).
    static bool load(const std::vector<cover_at>& covers, const std::vector<std::pair<u16, u16>>& links = {})
    {
        // The covers go through the level file format and the manager's own loader rather than
        // being built in place. Their ids follow the order of the vector, so the first entry is
        // cover(0), and links name covers by the same numbers.
        cover_files::level_spec level;
        for (const cover_at& c : covers) {
            cover_files::cover_spec spec;
            spec.position[0] = c.x;
            spec.position[1] = c.y;
            spec.position[2] = c.z;
            spec.cover_type = c.type;
            level.covers.push_back(spec);
        }
        for (const auto& [from, to] : links) {
            cover_files::link_spec l;
            l.from = from;
            l.to = to;
            level.links.push_back(l);
        }
        const std::vector<u8> file = cover_files::level_file(level);
        // A rejected file or a failed resize returns false, and the tests assert on the result.
        // The table must have four entries before the lines below write to positions 0 to 3.
        if (!table().load_level_file(file.data(), u32(file.size())) || !table().cover_types.resize(4))
            return false;
        table().cover_types[wall].type = brain_t::wall_cover;
        table().cover_types[ground].type = brain_t::ground_cover;
        table().cover_types[ceiling].type = brain_t::ceiling_cover;
        table().cover_types[other].type = 7;
        return true;
    }
    static gtl::weak_ptr<ucover::cover> cover(u16 id) { return table().find(id); }
    // An anchor whose cover is gone is listed as 0xFFFF instead of being skipped, so a dead
    // reference makes a comparison fail rather than shortening the list unseen.
    std::vector<u16> anchor_ids() const
    {
        std::vector<u16> ids;
        for (const gtl::weak_ptr<ucover::cover>& a : brain->anchors)
            ids.push_back(a.get() ? a.get()->cover_id : u16(0xFFFF));
        return ids;
    }

    // Members are destroyed from the last to the first, so the body goes before the record its
    // params points at, and before the level and the registry.
    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    support::log_capture log;
    zf::static_params record;
    gtl::intrusive_ptr<female_body> body{new female_body};
    brain_t* brain = nullptr;
};

// ---- the surface state ----------------------------------------------------------------------

TEST_F(female, the_nearest_cover_within_a_metre_decides_her_first_state)
{
    const _vector at = {0, 0, 0, 1};
    const struct {
        const char* what;
        std::vector<cover_at> covers;
        _vector eye;
        u32 state;
        // The expected cover id, with -1 for none. In the first case the wall is second in the
        // list, so its id is 1, and it wins with 0.5 m against the ground cover's 0.8 m.
        int cover;
        bool sleep;
    } cases[] = {
        {"a wall nearer than a ground cover puts her on the wall", {{0, 0, 0.8f, ground}, {0, 0, 0.5f, wall}},
         {1, 0, 0, 1}, zf::enf_walls_x, 1, false},
        {"looking the other way along the wall: the other side", {{0, 0, 0.8f, ground}, {0, 0, 0.5f, wall}},
         {-1, 0, 0, 1}, zf::enf_walls_nx, 1, false},
        {"the ground cover nearest: on the ground, no cover", {{0, 0, 0.3f, ground}, {0, 0, 0.8f, wall}},
         {1, 0, 0, 1}, zf::enf_ground, -1, false},
        {"a ceiling: she sleeps there", {{0, 0, 0.5f, ceiling}}, {1, 0, 0, 1}, zf::enf_ceil, 0, true},
        {"covers of other kinds change nothing", {{0, 0, 0.2f, other}, {0, 0, 0.6f, wall}}, {1, 0, 0, 1},
         zf::enf_walls_x, 1, false},
        {"nothing within a metre: the state stays", {{0, 0, 1.2f, wall}}, {1, 0, 0, 1}, zf::enf_none, -1, false},
    };
    // One brain serves the whole table, so state, cover and the sleep flag are put back before
    // init_state runs. Without that the ceiling case, which sets sleep, would spoil the cases
    // after it that expect the flag unset.
    for (const auto& c : cases) {
        table().unload_dynamic();
        ASSERT_TRUE(load(c.covers)) << c.what;
        brain->_state = zf::enf_none;
        brain->cur_cover.reset();
        brain->preconds.reset(ai::precond_sleep);
        EXPECT_EQ(brain->init_state(at, c.eye), c.state) << c.what;
        const ucover::cover* held = brain->cur_cover.get();
        // The id is widened to int so that -1 cannot be confused with a real 16-bit id.
        EXPECT_EQ(held ? int(held->cover_id) : -1, c.cover) << c.what;
        EXPECT_EQ(brain->preconds.test(ai::precond_sleep), c.sleep) << c.what;
    }
}

TEST_F(female, wall_dir_follows_the_state_and_is_1000_exactly_on_the_ceiling)
{
    // The flag written is the function's return value. For state 5 it returns false and the value
    // is not looked at, so a caller must check the result before using the number.
    const struct {
        u32 state;
        bool written;
        float value;
    } cases[] = {{zf::enf_none, true, 0},       {zf::enf_ground, true, 0}, {zf::enf_walls_x, true, -1},
                 {zf::enf_walls_nx, true, 1},   {zf::enf_ceil, true, 1000}, {5, false, 0}};
    for (const auto& c : cases) {
        float value = 0;
        EXPECT_EQ(zf::wall_dir_of(c.state, value), c.written) << c.state;
        if (c.written) {
            EXPECT_EQ(value, c.value) << c.state;
        }
    }
    ASSERT_TRUE(load({{0, 0, 0.5f, wall}}));
    // The field is set directly to get a wall state with a cover held. The change under test then
    // goes through the setter state(), which drops cur_cover on the way to the ground.
    brain->_state = zf::enf_walls_x;
    brain->cur_cover = cover(0);
    brain->state(zf::enf_ground);
    EXPECT_EQ(brain->cur_cover.get(), nullptr) << "the ground lets go of the cover";
}

// ---- the script action and the escape --------------------------------------------------------

TEST_F(female, the_script_action_wraps_its_angle_by_side_and_runs_her_own_request)
{
    // Kinds 1 and 3 turn 2.0 into -pi but leave 1.0 alone, and kinds 2 and 4 mirror this for
    // negative angles. Kind 5 passes both 2.0 and -3.0 through unchanged.
    const struct {
        u8 kind;
        float angle, written;
    } angles[] = {{1, 2.0f, -pi}, {3, 2.0f, -pi}, {1, 1.0f, 1.0f}, {2, -2.0f, pi}, {4, -2.0f, pi},
                  {2, -1.0f, -1.0f}, {5, 2.0f, 2.0f}, {5, -3.0f, -3.0f}};
    for (const auto& a : angles)
        EXPECT_FLOAT_EQ(zf::wrap_action_angle(a.kind, a.angle), a.written) << int(a.kind) << " " << a.angle;

    class scripted_task* task = brain->scripted_task();
    ASSERT_NE(task, nullptr);
    body->vs_action(0, 1.0f, {});
    EXPECT_TRUE(body->script.parts.empty()) << "kind 0 asks for nothing";
    body->vs_action(1, 2.0f, {});
    ASSERT_EQ(body->script.parts.size(), 4u);
    EXPECT_EQ(body->script.parts[0].code, ai::part_stop_moving);
    EXPECT_EQ(body->script.parts[1].code, ai::part_set_action);
    EXPECT_STREQ(body->script.parts[1]._data_0.string().c_str(), "vs_attack_left");
    EXPECT_EQ(body->script.parts[2].code, ai::part_call_callback);
    EXPECT_EQ(body->script.parts[3].code, ai::part_wait_indefinite);
    // The addresses are compared: the task runs the body's own script object and not a copy. A
    // later vs_action therefore rebuilds the very script the task holds.
    EXPECT_EQ(task->script(), &body->script) << "run at once";
    body->vs_action(5, 0.5f, {});
    EXPECT_STREQ(body->script.parts[1]._data_0.string().c_str(), "vs_attack_ground") << "rebuilt, not appended";
    EXPECT_EQ(body->script.parts.size(), 4u);
    // The script still names the ground attack from the call before, which is how the test sees
    // that kind 6 left it untouched and did not clear it.
    body->vs_action(6, 0.5f, {});
    EXPECT_STREQ(body->script.parts[1]._data_0.string().c_str(), "vs_attack_ground") << "no request above 5";
}

TEST_F(female, an_escape_pushes_every_cooldown_to_one_time_saturating_at_the_clocks_end)
{
    // A probability above 1, so that the outcome does not hang on a random draw and an escape can
    // be expected in each round.
    record.escape_probability = 2.0f;
    const struct {
        u32 cooldown;
        bool saturates;
    } cases[] = {{500, false}, {0xFFFFFF00u, true}, {0xFFFFFFFFu, true}};
    for (const auto& c : cases) {
        // A plain sum would wrap for the large cooldowns. With the clock at 1000, adding
        // 0xFFFFFF00 would give 744, a time already past, so the cooldown would count as over at
        // once. The expected value is the largest time instead.
        const u32 expected = c.saturates ? 0xFFFFFFFFu : now() + c.cooldown;
        record.escape_cooldown = c.cooldown;
        // The escape clears both damage flags, as checked below, so they have to be set again for
        // the next round.
        brain->preconds.set(ai::precond_light_damage);
        brain->preconds.set(ai::precond_heavy_damage);
        body->play_hit(0, 0, 0, 0, 1);
        // The entries are compared with one value whatever action they belong to: an escape holds
        // back the whole array, not a single attack.
        for (const u32 cooldown : body->cooldowns)
            EXPECT_EQ(cooldown, expected) << c.cooldown;
        EXPECT_FALSE(brain->preconds.test(ai::precond_light_damage));
        EXPECT_FALSE(brain->preconds.test(ai::precond_heavy_damage));
    }
}

TEST_F(female, her_own_ultrasound_and_slowing_hits_do_no_damage)
{
    // Her own attack type comes from the record, so the test picks 7 and sends a hit of the same
    // type. The power of 50 against a health of 100 would show if the hit were let through.
    record.attack_hit_type = 7;
    brain->_state = zf::enf_ground;
    hit_info own;
    own.type = 7;
    own.power = 50;
    EXPECT_FALSE(body->hit(own));
    hit_info slowing;
    slowing.type = zf::slowing_hit_type;
    slowing.power = 50;
    EXPECT_FALSE(body->hit(slowing));
    EXPECT_EQ(body->health, 100);
    EXPECT_TRUE(body->play_die_condition()) << "on the ground she dies as bodies do";
    brain->_state = zf::enf_walls_x;
    EXPECT_FALSE(body->play_die_condition()) << "no death animation on a wall";
}

// ---- saves -----------------------------------------------------------------------------------

TEST_F(female, a_saved_expired_timer_leaves_the_field_as_constructed)
{
    // One timer still running, two just expired and, with act_turn, one never set. Together they
    // cover the ways a saved timer can stand against the clock.
    body->cooldowns[zf::act_melee] = now() + 300;
    body->cooldowns[zf::act_roar] = now() - 1;
    body->crit_cooldown = now() - 1;
    body->_actions = 0x85;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { body->save_active(out); });
    // Time passes between save and load to tell a stored remainder from a stored absolute time.
    // The melee cooldown had 300 ms left and must have 300 left after loading; an absolute time
    // would leave 200.
    clock.advance(100);
    gtl::intrusive_ptr<female_body> copy{new female_body};
    // The copy needs its record and health before _construct(), in the same order as the fixture's
    // own body.
    copy->params = &record;
    copy->health = 100;
    copy->_construct();
    u_archive_ptr in = reader_of(bytes);
    copy->load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(copy->cooldowns[zf::act_melee], now() + 300) << "the time left, from the load's now";
    EXPECT_EQ(copy->cooldowns[zf::act_roar], 0u) << "expired: not the time of the save minus 1";
    EXPECT_EQ(copy->crit_cooldown, 0u);
    EXPECT_EQ(copy->cooldowns[zf::act_turn], 0u) << "never set";
    // 0x85 has its highest and lowest bits set, so the comparison would show a byte cut at either
    // end.
    EXPECT_EQ(copy->_actions, 0x85);
}

TEST_F(female, her_brain_saves_its_state_cover_and_anchors_and_skips_what_names_no_cover)
{
    // Current cover 1 and anchors 0 and 2 do not overlap, so a mix-up between the two saved fields
    // would be seen.
    ASSERT_TRUE(load({{0, 0, 0.5f, wall}, {0, 0, 2, wall}, {0, 0, 3, wall}}));
    brain->_state = zf::enf_walls_nx;
    brain->cur_cover = cover(1);
    brain->anchors.clear();
    (void)brain->anchors.push_back(cover(0));
    (void)brain->anchors.push_back(cover(2));
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
    // State, cover and anchors are wiped after the save, so that what is checked below can have
    // come from the archive alone.
    brain->_state = zf::enf_none;
    brain->cur_cover.reset();
    brain->anchors.clear();
    u_archive_ptr in = reader_of(bytes);
    brain->load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(brain->state(), zf::enf_walls_nx);
    ASSERT_NE(brain->cur_cover.get(), nullptr);
    EXPECT_EQ(brain->cur_cover.get()->cover_id, 1);
    EXPECT_EQ(anchor_ids(), (std::vector<u16>{0, 2}));

    // A state out of range, an anchor of no cover and one past the table.
    const vfx::bytes damaged = vfx::archive_bytes(0, [&](u_archive& out) {
        // The base class part is written by its own function and her fields follow by hand. Their
        // order and widths must stay in step with her save_active: state, current cover, anchor
        // count, the anchors and then the callback.
        brain->monster_brain_unit::save_active(out);
        out.w_u8(0, "_state", "u8", 9);
        out.w_u16(0, "_cur_cover", "u16", 0xFFFF);
        out.w_u32(0, "cover_count", "u32", 4);
        // Two good ids surround two bad ones: 0xFFFF, and 40 in a table of three covers. Cover 1
        // comes last to prove that reading goes on past the bad entries and stays aligned.
        out.w_u16(0, "_covers_0000", "u16", 2);
        out.w_u16(0, "_covers_0001", "u16", 0xFFFF);
        out.w_u16(0, "_covers_0002", "u16", 40);
        out.w_u16(0, "_covers_0003", "u16", 1);
        const serializable_callback none;
        serializable_callback::serialize(out, "cb", &none);
    });
    log.clear();
    in = reader_of(damaged);
    // The brain still holds the results of the first load. The old cover 1 has to be let go and
    // the old anchors 0 and 2 replaced, not added to.
    brain->load_active(*in, 30);
    EXPECT_EQ(brain->state(), zf::enf_ground) << "what a first update would give";
    EXPECT_TRUE(log.has("! ziruver female: saved surface state 9"));
    EXPECT_EQ(brain->cur_cover.get(), nullptr);
    EXPECT_EQ(anchor_ids(), (std::vector<u16>{2, 1})) << "the rest of the anchor loads";
    EXPECT_TRUE(log.has("saved anchor cover 65535"));
    EXPECT_TRUE(log.has("saved anchor cover 40"));
}

TEST(female_record, reversed_action_bounds_say_so_once_and_draw_the_minimum)
{
    support::log_capture log;
    zf::static_params saved;
    // The third and fourth numbers bound the cooldown and the last two bound the count, as the
    // draws at the end of this test use them. Here both pairs are in order, so loading must log
    // nothing.
    for (auto& a : saved.actions)
        a = {0, 10, 100, 200, 1, 3};
    const vfx::bytes good = vfx::archive_bytes(0, [&](u_archive& out) { saved.save(out); });
    zf::static_params loaded;
    u_archive_ptr in = reader_of(good);
    loaded.load(*in, 30);
    EXPECT_FALSE(log.has("!G ziruver female"));
    // Both pairs are reversed, 700 over 300 and 5 over 2, yet a single line is expected for the
    // action.
    saved.actions[zf::act_roar] = {0, 10, 700, 300, 5, 2};
    // Equal bounds are in order, so this action must add no line to the count.
    saved.actions[zf::act_wait] = {0, 10, 100, 200, 2, 2};
    const vfx::bytes bad = vfx::archive_bytes(0, [&](u_archive& out) { saved.save(out); });
    in = reader_of(bad);
    loaded.load(*in, 30);
    EXPECT_FALSE(in->failed());
    u32 lines = 0;
    for (const std::string& line : log.copy())
        lines += line.find("!G ziruver female") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(loaded.actions[zf::act_roar].count_min, 5) << "kept as it stands";
    // The fallback lies in the draw and not in the loading: with the minimum above the maximum the
    // random number 12345 is not used, giving a count of 5 and an end of 1000 + 700 = 1700.
    EXPECT_EQ(action_task::draw_count(5, 2, 12345), 5);
    EXPECT_EQ(action_task::cooldown_end(1000, 700, 300, 12345), 1700u);
}

// ---- the anchor -------------------------------------------------------------------------------

TEST_F(female, an_anchor_of_radius_0_keeps_its_wall_and_a_negative_radius_searches_a_metre)
{
    // Along z stand walls at 1 and 2, joined by a link, a ground cover at 5 with a wall 0.8 m from
    // it, and a ground cover at 9 whose nearest wall is 3.2 m away.
    ASSERT_TRUE(load({{0, 0, 1, wall}, {0, 0, 2, wall}, {0, 0, 5, ground}, {0, 0, 5.8f, wall}, {0, 0, 9, ground}},
                     {{0, 1}}));
    call_count calls;
    brain->anchor(cover(0), 0.0f, calls.callback());
    EXPECT_EQ(anchor_ids(), (std::vector<u16>{0})) << "radius 0: that cover alone";
    // Cover 3 is a wall 4.8 m from cover 0, inside the radius, but no link leads to it and it is
    // left out. The fill follows links, not distance alone.
    brain->anchor(cover(0), 5.0f, calls.callback());
    EXPECT_EQ(anchor_ids(), (std::vector<u16>{0, 1})) << "its linked walls within the radius";
    brain->anchor(cover(2), -1.0f, calls.callback());
    EXPECT_EQ(anchor_ids(), (std::vector<u16>{3})) << "from a ground cover the nearest wall within 1 m";
    EXPECT_EQ(calls.calls, 0);
    brain->anchor(cover(4), -1.0f, calls.callback());
    EXPECT_TRUE(brain->anchors.empty()) << "no wall within 1 m";
    EXPECT_EQ(calls.calls, 1) << "the failure calls back at once";
    // The failure also empties the stored callback, so a later unlink or failed script cannot call
    // it a second time.
    EXPECT_TRUE(brain->cb.empty());
}

TEST_F(female, a_new_callback_calls_the_old_one_once_and_unlink_needs_the_stored_one)
{
    ASSERT_TRUE(load({{0, 0, 1, wall}}));
    call_count first, second;
    brain->anchor(cover(0), 0.0f, first.callback());
    brain->anchor(cover(0), 0.0f, second.callback());
    EXPECT_EQ(first.calls, 1);
    brain->anchor(cover(0), 0.0f, second.callback());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0) << "the same callback again calls nothing";
    // Cleared first, so that the two checks below can tell the ignored unlink from the one that
    // takes effect and sets the flag.
    brain->preconds.reset(ai::precond_idle_interrupt);
    brain->unlink(first.callback());
    EXPECT_EQ(anchor_ids(), (std::vector<u16>{0})) << "another's unlink changes nothing";
    EXPECT_FALSE(brain->preconds.test(ai::precond_idle_interrupt));
    brain->unlink(second.callback());
    EXPECT_TRUE(brain->anchors.empty());
    EXPECT_TRUE(brain->cb.empty());
    EXPECT_EQ(second.calls, 0) << "unlinked without a call";
    EXPECT_TRUE(brain->preconds.test(ai::precond_idle_interrupt));
    brain->anchor(cover(0), 0.0f, second.callback());
    // A failed script calls the stored callback and reports 1, unlike unlink, which drops it
    // silently. The second call finds nothing stored and reports 0.
    EXPECT_EQ(brain->on_script_failed(), 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(brain->on_script_failed(), 0) << "no anchor left";
}

TEST_F(female, ceiling_covers_linked_in_a_cycle_are_passed_through_once)
{
    // 0 wall -> 1 ceiling <-> 2 ceiling -> 3 wall, and 2 -> 1 closes the cycle.
    ASSERT_TRUE(load({{0, 0, 1, wall}, {0, 0, 2, ceiling}, {0, 0, 3, ceiling}, {0, 0, 4, wall}},
                     {{0, 1}, {1, 2}, {2, 1}, {2, 3}}));
    call_count calls;
    // From wall 0 the fill passes through ceilings 1 and 2 to wall 3. The link back from 2 to 1
    // must not restart it, and the ceilings themselves are not listed.
    brain->anchor(cover(0), 10.0f, calls.callback());
    EXPECT_EQ(anchor_ids(), (std::vector<u16>{0, 3}));
    // Wall 0 is missing here because links have a direction: 0 leads to 1, but nothing leads back
    // to 0.
    brain->anchor(cover(1), 10.0f, calls.callback());
    EXPECT_EQ(anchor_ids(), (std::vector<u16>{3})) << "from a ceiling: the walls beyond it";
}

TEST_F(female, the_flood_fill_stops_past_200_covers)
{
    // A wall linked to 250 walls, each linked on to one more.
    std::vector<cover_at> covers = {{0, 0, 0.5f, wall}};
    std::vector<std::pair<u16, u16>> links;
    // The walls form a grid of 0.1 m steps within about 3 m of the start, far inside the radius of
    // 50, so distance cannot be what ends the fill.
    for (u16 i = 1; i <= 250; ++i) {
        covers.push_back({float(i % 20) * 0.1f, 0, 1 + float(i / 20) * 0.1f, wall});
        links.push_back({0, i});
    }
    // A second ring, ids 251 to 260, reached from walls 1 to 10. It exists to show whether the
    // fill takes another step.
    for (u16 i = 1; i <= 10; ++i) {
        covers.push_back({0, 0, 3 + float(i) * 0.1f, wall});
        links.push_back({i, u16(250 + i)});
    }
    ASSERT_TRUE(load(covers, links));
    call_count calls;
    brain->anchor(cover(0), 50.0f, calls.callback());
    // The first step starts with 1 cover, below 200, and appends all 250 targets, giving 251. The
    // next step finds the limit passed and stops, so the second ring is left out; without the stop
    // there would be 261.
    EXPECT_EQ(brain->anchors.size(), 251u) << "one step that starts below 200 appends every target of its cover";
}

// ---- the cone shot -----------------------------------------------------------------------------

TEST_F(female, the_cone_hits_a_human_a_sound_reaches_and_she_saw_lately)
{
    walled_sound sound;
    usound::manager* before = g_sound;
    g_sound = &sound;
    record.attack_range = 10;
    record.attack_power = 0.3f;
    record.attack_hit_type = 7;
    body->xform.c = {0, 0, 0, 1};
    gtl::intrusive_ptr<human_body> target{new human_body};
    // The target stands 5 m away, half the range of 10. A detour of 6 makes the sound path 11 m,
    // so that case fails on the path and not on the straight distance.
    target->xform.c = {0, 0, 5, 1};
    const struct {
        const char* what;
        float detour;
        u32 seen_ago;
        bool hit;
    } cases[] = {
        {"in reach, seen just now", 0, 0, true},
        {"behind a wall: the sound path is longer than the range", 6, 0, false},
        {"seen 400 ms ago", 0, 400, false},
        {"seen 350 ms ago, the window's end", 0, 350, true},
    };
    for (const auto& c : cases) {
        target->taken.clear();
        sound.detour = c.detour;
        body->seen_at = now() - c.seen_ago;
        body->attack_receiver(target.get());
        // An assertion that ends the test, because the first entry of taken is read below and an
        // empty list would be read out of bounds.
        ASSERT_EQ(target->taken.size(), c.hit ? 1u : 0u) << c.what;
        if (!c.hit)
            continue;
        const hit_info& h = target->taken[0];
        EXPECT_EQ(h.initiator.get(), body.get()) << c.what;
        EXPECT_FLOAT_EQ(h.power, 0.3f);
        EXPECT_EQ(h.type, 7u);
        EXPECT_EQ(h.bone, 0xFFFF);
        EXPECT_EQ(h.fraction, 65535);
        // A NaN is not equal even to itself, so an ordinary comparison could not confirm this
        // value.
        EXPECT_TRUE(std::isnan(h.point.x)) << "no position";
    }
    gtl::intrusive_ptr<female_body> not_human{new female_body};
    // There is nothing to check after these two calls: a receiver that is no human, and none at
    // all, must simply be passed over without a failure.
    body->attack_receiver(not_human.get());
    body->attack_receiver(nullptr);
    g_sound = before;
}

} // namespace ziruver_female_body_cases
