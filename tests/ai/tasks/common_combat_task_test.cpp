// The common combat task: its choice of script over precondition sets and
// distances, the ram test's distance window and the order of its draw, the
// six preconditions it carries over, cover mode, the network crouch flag,
// its level data and active data with unset, past and running
// deadlines and damaged fields, and its fight: the trigger of the weapon in
// the hands follows the host's fire decision while the enemy is seen and
// faced, and the body turns to it at the brain's yaw speed.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/route_fixture.h"
#include "ai/movement/movement_types.h"
#include "ai/tasks/base_task_manager.h"
#include "ai/tasks/common_combat_task.h"
#include "ai/weapon_queries.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/urandom.h"
#include "formats/content_writers.h"
#include "game_data/common_combat_writer.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "support/ai/test_motor.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace common_combat_cases {

// A body that may hold an item in its hands.
class armed_body : public centity {
public:
    uobject* active_child(int) const override { return item; }
    uobject* item = nullptr;
};
using body_type = uobject_t<armed_body, 0, 25>;

// Records the trigger's presses and releases.
class recording_weapons final : public iai_weapons {
public:
    // Answers 30 for both counts, so an empty magazine cannot be what keeps the trigger up.
    bool magazine(uobject&, u32& l, u32& s) const override { return l = 30, s = 30, true; }
    bool view(uobject&, weapon_view&) const override { return true; }
    bool fire(uobject&, bool on, const fire_order& order) const override
    {
        // The log grows by one word per call, in order, and keeps a trailing space; the cases
        // compare the whole text, so a press too many shows as well as one too few.
        presses += on ? "press " : "release ";
        // A release leaves last as it was, so after a final release the burst numbers of the press
        // before it can still be read.
        if (on)
            last = order;
        return true;
    }
    bool reload(uobject&) const override { return true; }
    mutable std::string presses;
    // The last press's order.
    mutable fire_order last;
};

class plain_brain final : public base_brain_unit {};
using npc_type = uobject_t<base_npc, 0, 25>;
// A quarter turn (rad): +z to +x.
constexpr float quarter_turn = 1.5707964f;

// Every answer the ram needs holds unless a case turns it off.
struct host final : common_combat_host {
    bool player = true, allowed = true, flinched = true, has_yaw = true, squad_nearest = false, look = true;
    float yaw = 0, probability = 1, radius = 0.5f;
    // Counts calls from a const method, so the ram case can show that the move check is not
    // reached once the draw is lost.
    mutable u32 passable_calls = 0;

    bool enemy_is_player() const override { return player; }
    bool taran_allowed() const override { return allowed; }
    bool flinched_within(u32) const override { return flinched; }
    bool enemy_yaw(float& value) const override { return value = yaw, has_yaw; }
    float taran_probability() const override { return probability; }
    bool passable(const _vec3<float>&, const _vec3<float>&) const override { return ++passable_calls, true; }
    float inner_shape_radius() const override { return radius; }
    bool cover_search_failure_passed() const override { return look; }
    bool nearest_to_squad_threat() const override { return squad_nearest; }
    bool grenade_allowed() const override { return grenades; }
    // The limits from here on are the numbers the cases are built around: grenades from 4 m,
    // leaning past 0.3 counted as deep, and 1.2 as the speed allowed while doing so.
    float grenade_min_range() const override { return 4; }
    bool find_grenade_target(const gtl::weak_ptr<ucover::cover>&) const override { return true; }
    float lean_walk_slow() const override { return 0.3f; }
    float lean_out_speed() const override { return out_speed; }
    float walk_slowly_speed() const override { return 1.2f; }
    void hold_fire() override { ++holds; }
    bool suppress_fire() const override { return suppressing; }
    bool client_update_types(const ai::state_data&) override { return types_changed; }
    bool client_update_parts(const ai::state_data&) override { return parts_changed; }
    void crouch() override { ++crouches; }
    void client_update_weapon(u32, const ai::state_data&) override { ++weapon_replays; }
    bool decide_fire(fire_order& order) override
    {
        order = {.burst_min = 3, .burst_max = 5, .pause_min = 200, .pause_max = 400};
        return fire;
    }
    bool grenades = true;
    bool fire = true;
    float out_speed = 2;
    bool suppressing = false, types_changed = false, parts_changed = false;
    u32 holds = 0, crouches = 0, weapon_replays = 0;
};

// A brain whose parts never end: the script the task chose stays where it
// began, so a case sees the selection itself.
class holding_brain final : public base_brain_unit {
public:
    // The comma records the part, then returns 0: not ended. A 1 would let the script move on to
    // its next part.
    int part_start(base_task&, const ai_script_part& part) override { return started = part, 0; }
    int part_run(base_task&, const ai_script_part& part) override { return ran = part, 0; }
    // The last parts the brain was given.
    ai_script_part started, ran;
};

// The task in a brain of kind `Brain` on a body of kind `Body`, with the
// host's answers.
template <class Brain, class Body>
class combat_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Order matters: the brain is built on the living body, then takes the task into its
        // manager, and the host is set last, before a case runs the task.
        body->health = 100;
        brain.construct(body.get(), nullptr);
        ASSERT_TRUE(brain.tasks.add_task(&task));
        task.set_host(&facts);
    }

    // The enemy `metres` ahead along x (none for a negative distance).
    void enemy_at(float metres)
    {
        if (metres < 0) {
            brain.enemy.reset();
            return;
        }
        brain.enemy = gtl::weak_ptr<uobject>(enemy);
        // The body stays at the origin, so x alone is the enemy's distance in metres.
        brain.enemy_pos = {metres, 0, 0};
    }

    void set(std::initializer_list<ai::precond> bits)
    {
        brain.preconds = {};
        for (ai::precond bit : bits)
            brain.preconds.set(bit);
    }

    level_test::manual_clock clock;
    gtl::intrusive_ptr<Body> body{new Body};
    gtl::intrusive_ptr<body_type> enemy{new body_type};
    Brain brain;
    common_combat_task task;
    host facts;
};
using common_combat = combat_fixture<plain_brain, body_type>;

TEST_F(common_combat, can_be_active_only_with_both_arguments_0_and_combat_common)
{
    set({});
    EXPECT_FALSE(task.can_be_active(0, 0));
    set({ai::precond_combat_common});
    EXPECT_TRUE(task.can_be_active(0, 0));
    EXPECT_FALSE(task.can_be_active(1, 0));
    EXPECT_FALSE(task.can_be_active(0, 1));
}

TEST_F(common_combat, select_script_takes_the_first_rule_that_applies)
{
    facts.flinched = false; // no ram unless a row asks for one
    struct row {
        const char* what;
        std::vector<ai::precond> bits;
        float enemy;      // metres, negative for none
        bool last_node;   // a stored last position on the ground
        float last_x;     // where it was stored
        bool look;        // the cover-search failure deadline has passed
        ai::scripts expected;
    };
    // Where two rules compete, a row raises both bits to show which one wins: dodging before
    // somersault, somersault before ambush, a grenade before kneeling. The distance rows then step
    // out from 2 m to 6 m with sight alone.
    const row rows[] = {
        {"dodging first", {ai::precond_cc_dodging, ai::precond_cc_somersault}, 8, false, 0, true, ai::scr_cc_dodging},
        {"somersault", {ai::precond_cc_somersault, ai::precond_cc_ambush}, 8, false, 0, true, ai::scr_cc_somersault},
        {"grenade", {ai::precond_cc_can_throw_grenade, ai::precond_cc_enemy_vis}, 8, false, 0, true,
         ai::scr_cc_throw_grenade},
        {"kneel when visible", {ai::precond_see_enemy, ai::precond_cc_enemy_vis}, 8, false, 0, true,
         ai::scr_cc_kneel_attack},
        {"strict sight", {ai::precond_see_enemy, ai::precond_see_enemy_strict}, 8, false, 0, true,
         ai::scr_cc_move_around},
        {"2 m: look around", {ai::precond_see_enemy}, 2, false, 0, true, ai::scr_cc_look_around},
        {"2 m, search failing", {ai::precond_see_enemy}, 2, false, 0, false, ai::scr_cc_look_around_onfail},
        {"4 m", {ai::precond_see_enemy}, 4, false, 0, true, ai::scr_cc_move_around},
        {"6 m", {ai::precond_see_enemy}, 6, false, 0, true, ai::scr_cc_move_around_ex},
        {"last place far", {ai::precond_see_enemy}, 8, true, -3, true, ai::scr_cc_goto_last_pos},
        {"last place near", {ai::precond_see_enemy}, 8, true, -1, true, ai::scr_cc_move_around},
        {"enemy data changed", {ai::precond_see_enemy, ai::precond_cc_enemy_data_changed}, 8, true, -3, true,
         ai::scr_cc_move_around},
        {"last place inside the reach", {ai::precond_see_enemy}, 1.9f, true, -3, true, ai::scr_cc_look_around},
        {"unreachable at 4 m", {ai::precond_see_enemy, ai::precond_enemy_unreachable}, 4, true, -3, true,
         ai::scr_cc_look_around},
        {"blocked last place at 7 m", {ai::precond_see_enemy, ai::precond_cc_lp_blocked}, 7, true, -3, true,
         ai::scr_cc_move_around_ex},
        {"unseen, no ground: near", {ai::precond_enemy_not_on_map}, 1, false, 0, true, ai::scr_cc_look_around},
        {"unseen, no ground: near, search failing", {ai::precond_enemy_not_on_map}, 1, false, 0, false,
         ai::scr_cc_look_around_ex},
        {"no enemy", {}, -1, false, 0, true, ai::scr_cc_look_around},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        brain.preconds = {};
        for (ai::precond bit : r.bits)
            brain.preconds.set(bit);
        enemy_at(r.enemy);
        brain.enemy_node_valid = 0;
        // Any valid node will do here. The stored place is last_x metres from the body at the
        // origin: at -3 the task walks to it, at -1 it counts as near and the task moves around
        // instead.
        brain.last_node = r.last_node ? ground::pos{0, 0, 3} : ground::pos::invalid();
        brain.last_position = {r.last_x, 0, 0};
        facts.look = r.look;
        EXPECT_EQ(task.select_script(), r.expected);
    }
}

TEST_F(common_combat, an_ambush_is_taken_once)
{
    facts.flinched = false;
    set({ai::precond_see_enemy, ai::precond_cc_ambush});
    enemy_at(8);
    // Choosing the ambush clears its bit. The second call, with nothing else changed, therefore
    // falls through to the distance rules, which at 8 m give scr_cc_move_around_ex.
    EXPECT_EQ(task.select_script(), ai::scr_cc_ambush);
    EXPECT_FALSE(brain.preconds.test(ai::precond_cc_ambush));
    EXPECT_EQ(task.select_script(), ai::scr_cc_move_around_ex) << "the later rules";
}

TEST_F(common_combat, without_sight_or_ground_bit_19_of_the_primary_draw_chooses)
{
    facts.flinched = false;
    set({ai::precond_enemy_not_on_map});
    enemy_at(5);
    for (int i = 0; i < 8; ++i) {
        // A copy of the generator drawn once gives the seed the task's own draw will leave. Bit 19
        // of that seed picks facing the enemy when set and looking around when clear, and equal
        // seeds afterwards show that exactly one draw was made.
        urandom::simple copy = urandom::primary;
        copy.draw();
        const ai::scripts expected = (copy.seed >> 19) & 1 ? ai::scr_cc_face_enemy : ai::scr_cc_look_around_ex;
        EXPECT_EQ(task.select_script(), expected) << i;
        EXPECT_EQ(urandom::primary.seed, copy.seed) << "one draw";
    }
    facts.squad_nearest = true;
    // This rule is met before the draw, so the generator must be left as it was; a stray draw
    // would shift the later random choices.
    const u32 before = urandom::primary.seed;
    EXPECT_EQ(task.select_script(), ai::scr_cc_goto_last_pos) << "nearest to the squad's threat";
    EXPECT_EQ(urandom::primary.seed, before) << "no draw";
}

TEST_F(common_combat, the_ram_holds_from_3_8_to_6_5_metres_and_draws_last)
{
    // Both ends of the window belong to it: 3.8 and 6.5 ram, while a tenth of a metre outside
    // either does not.
    const struct {
        float metres;
        bool rams;
    } cases[] = {{3.7f, false}, {3.8f, true}, {6.5f, true}, {6.6f, false}};
    for (const auto& c : cases) {
        enemy_at(c.metres);
        EXPECT_EQ(task.can_taran(), c.rams) << c.metres;
    }
    enemy_at(5);
    facts.yaw = 25;
    // The ram draws from urandom::game, not from the primary generator that select_script used
    // above, so this is the seed to watch.
    const u32 before = urandom::game.seed;
    EXPECT_FALSE(task.can_taran()) << "the enemy too far round";
    EXPECT_EQ(urandom::game.seed, before) << "no draw before the fifth check passed";
    // -20 passes the yaw check that 25 failed. A probability of -1 then cannot be met by the draw,
    // which makes the test end between the draw and the move check.
    facts.yaw = -20;
    facts.probability = -1;
    facts.passable_calls = 0;
    EXPECT_FALSE(task.can_taran());
    EXPECT_NE(urandom::game.seed, before) << "the draw";
    EXPECT_EQ(facts.passable_calls, 0u) << "no move check after a lost draw";
    facts.probability = 1;
    facts.player = false;
    EXPECT_FALSE(task.can_taran()) << "only the player is rammed";
    set({ai::precond_see_enemy});
    // With all the ram's answers given again and the enemy seen at 5 m, the ram comes before the
    // distance rules.
    facts.player = true;
    EXPECT_EQ(task.select_script(), ai::scr_cc_taran);
}

TEST_F(common_combat, six_preconditions_survive_the_rebuild_of_the_set)
{
    // Eight bits go in and six come out: the change of enemy data and the sight of the enemy are
    // not carried over.
    ai::preconds old = {}, now = {};
    for (ai::precond bit : {ai::precond_cc_blocked, ai::precond_cc_lp_blocked, ai::precond_cc_enemy_vis,
                            ai::precond_cc_dodging, ai::precond_cc_somersault, ai::precond_cc_ambush,
                            ai::precond_cc_enemy_data_changed, ai::precond_see_enemy})
        old.set(bit);
    common_combat_task::preserve_own_preconds(old, now);
    EXPECT_EQ(now.count(), 6u);
    EXPECT_FALSE(now.test(ai::precond_cc_enemy_data_changed));
    EXPECT_TRUE(now.test(ai::precond_cc_ambush));
}

TEST_F(common_combat, a_cover_cancel_ends_cover_mode_and_asks_for_a_decision_now)
{
    task.valid_cover_weight = 0.5f;
    // The weight of the cover has to be above valid_cover_weight; the same value, 0.5, is not
    // enough.
    EXPECT_FALSE(task.is_cover_valid(0.5f));
    EXPECT_TRUE(task.is_cover_valid(0.51f));
    task.cover_mode(true);
    // A deadline well ahead, so that the 0 after the cancel can only come from the cancel. With 0
    // the next decision is due at once.
    task.update_timer(9000);
    task.cancel_cover_mode();
    EXPECT_FALSE(task.cover_mode());
    EXPECT_EQ(task.update_timer(), 0u);
    EXPECT_TRUE(task.ignore_cover_on_update());
}

TEST_F(common_combat, the_cover_search_thread_and_the_brain_thread_share_the_cover_mode_fields)
{
    // Two threads use the three fields at once. What the reader sees on the way is not fixed and
    // not checked; the loop gives a thread checker the chance to catch an unguarded field. The
    // last call the searching thread makes is a cancel, so the end state is certain.
    std::thread search([&] {
        for (int i = 0; i < 2000; ++i) {
            task.cover_mode(true);
            task.cancel_cover_mode();
        }
    });
    u32 seen = 0;
    for (int i = 0; i < 2000; ++i)
        seen += u32(task.cover_mode()) + task.update_timer() + u32(task.ignore_cover_on_update());
    // Joined before the checks, both to have the last cancel done and because the thread works on
    // this fixture's task.
    search.join();
    EXPECT_FALSE(task.cover_mode());
    EXPECT_TRUE(task.ignore_cover_on_update());
    (void)seen;
}

TEST_F(common_combat, the_cheap_grenade_test_keeps_the_minimum_range)
{
    const struct {
        float metres;
        bool allowed, expected;
    } cases[] = {{3.9f, true, false}, {4.0f, true, true}, {10, true, true}, {10, false, false}};
    for (const auto& c : cases) {
        enemy_at(c.metres);
        facts.grenades = c.allowed;
        EXPECT_EQ(task.can_throw_grenade_preconds(), c.expected) << c.metres;
    }
    enemy_at(10);
    EXPECT_FALSE(task.can_throw_grenade()) << "no grenade cover on an empty level";
}

TEST_F(common_combat, a_deep_lean_holds_the_speed_to_walking_slowly)
{
    // A lean counts by its size, whichever side, and only past 0.3: at 0.31 a speed of 5 drops to
    // 1.2, at 0.3 it stays 5. The limit is a ceiling, so 0.5 is left alone, and -1 is raised to
    // the lower bound 0 passed below.
    const struct {
        float lean, speed, expected;
    } cases[] = {{0.3f, 5, 5}, {0.31f, 5, 1.2f}, {-0.5f, 5, 1.2f}, {-0.5f, -1, 0}, {0.5f, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        task.lean = c.lean;
        float speed = c.speed;
        task.on_clamp_move_speed(speed, 0, 10);
        EXPECT_EQ(speed, c.expected) << c.lean << " " << c.speed;
    }
}

TEST_F(common_combat, the_crouch_flag_is_bit_40_while_the_crouch_deadline_is_ahead)
{
    ai::state_data state;
    // The bit starts out set, so the first save has to clear it and not merely leave it unset.
    state.word = common_combat_task::crouch_bit | 1;
    const u32 now = engine.timing().engine_time();
    task._crouch_timer = 0;
    task.save_network(state);
    EXPECT_EQ(state.word & common_combat_task::crouch_bit, 0u);
    task._crouch_timer = now + 100;
    task.save_network(state);
    EXPECT_NE(state.word & common_combat_task::crouch_bit, 0u);
    // A deadline equal to the time now has been reached, so the bit goes out again.
    task._crouch_timer = now;
    task.save_network(state);
    EXPECT_EQ(state.word & common_combat_task::crouch_bit, 0u);
}

// ---- level data and saves ---------------------------------------------------------------------

u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

TEST_F(common_combat, the_common_section_comes_back_and_resets_the_state)
{
    common_combat_task source;
    // The fractions are sums of powers of two and come back exactly, which lets the checks use
    // equality. The numbers all differ, so two fields swapped in the format would show.
    source.radius_near = 3;
    source.radius_far = 12;
    source.timeout = 1500;
    source.update_interval = 2000;
    source.crouch_probability = 0.25f;
    source.kneel_probability = 0.5f;
    source.cover_probability = 0.125f;
    source.kneel_after_corner = true;
    source.timeout_goto_target = 7000;
    source.time_in_cover = 9000;
    source.valid_cover_weight = 0.75f;
    source.kneel_interval = 4000;
    for (u8 options : {u8(0), u8(1)}) {
        const auto storage = vfx::archive_bytes(options, [&](u_archive& out) { source.save_dynamic(out); });
        common_combat_task loaded;
        // The task is given run-time state first. Without it the zeros checked after the load
        // might be there anyway and would not show that loading resets them.
        loaded.lean = 3;
        loaded._next_movement = 2;
        loaded.cover_mode(true);
        loaded._moving_dir_state = common_combat_task::moving_resume;
        loaded._pure_cover_combat_timer = 77;
        loaded.update_timer(55);
        u_archive_ptr in = reader_of(storage);
        loaded.load_dynamic(*in);
        EXPECT_EQ(loaded.radius_near, 3.0f);
        EXPECT_EQ(loaded.radius_far, 12.0f);
        EXPECT_EQ(loaded.timeout, 1500u);
        EXPECT_EQ(loaded.update_interval, 2000u);
        EXPECT_EQ(loaded.crouch_probability, 0.25f);
        EXPECT_EQ(loaded.kneel_probability, 0.5f);
        EXPECT_EQ(loaded.cover_probability, 0.125f);
        EXPECT_TRUE(loaded.kneel_after_corner);
        EXPECT_EQ(loaded.timeout_goto_target, 7000u);
        EXPECT_EQ(loaded.time_in_cover, 9000u);
        EXPECT_EQ(loaded.valid_cover_weight, 0.75f);
        EXPECT_EQ(loaded.kneel_interval, 4000u);
        EXPECT_EQ(loaded.lean, 0.0f);
        EXPECT_EQ(loaded._next_movement, common_combat_task::no_movement);
        EXPECT_FALSE(loaded.cover_mode());
        EXPECT_EQ(loaded._moving_dir_state, 0u);
        EXPECT_EQ(loaded._pure_cover_combat_timer, 0u);
        EXPECT_EQ(loaded.update_timer(), 0u);

        const auto fixture = vfx::archive_bytes(options, [&](u_archive& out) {
            vfx::write_common_combat_params(out, {.radius_near = 3,
                                                  .radius_far = 12,
                                                  .timeout = 1500,
                                                  .update_interval = 2000,
                                                  .crouch_probability = 0.25f,
                                                  .kneel_probability = 0.5f,
                                                  .cover_probability = 0.125f,
                                                  .kneel_after_corner = true,
                                                  .timeout_goto_target = 7000,
                                                  .time_in_cover = 9000,
                                                  .valid_cover_weight = 0.75f,
                                                  .kneel_interval = 4000});
        });
        // Compares the bytes, so the separate writer cannot drift from the task's own format
        // without this failing.
        EXPECT_EQ(fixture, storage) << "the writer writes what the task saves";
    }
}

TEST_F(common_combat, active_data_keeps_running_deadlines_as_time_left)
{
    // Moves the time on first, so that now - 50 below is a past time and does not wrap round below
    // 0.
    clock.advance(100);
    const u32 now = engine.timing().engine_time();
    task._crouch_timer = now + 300;        // running
    task._kneel_attack_timer = 0;          // unset
    task._in_cover_timer = now - 50;       // past
    task.update_timer(now + 1000);
    task._pure_cover_combat_timer = now + 4000;
    task._moving_dir_state = common_combat_task::moving_resume;
    task._moving_dir = {0, 0, 1};
    task._next_movement = 4;
    task.cover_mode(true);
    task._kneel_yaw = 0.5f;
    for (u8 options : {u8(0), u8(1)}) {
        SCOPED_TRACE(int(options));
        // Taken in each round, as the clock moves between them. The crouch deadline is now + 300:
        // the first round saves 300 ms left and loads at now + 100, the second saves 200 left and
        // loads at now + 200, so both give now + 400.
        const u32 saved = engine.timing().engine_time();
        const auto storage = vfx::archive_bytes(options, [&](u_archive& out) { task.save_active(out, body.get()); });
        clock.advance(100);
        const u32 later = engine.timing().engine_time();
        common_combat_task loaded;
        loaded._kneel_attack_timer = 0;
        // 12 is a mark: the saved deadline is past, so loading has to leave this number in place
        // instead of writing a time or 0.
        loaded._in_cover_timer = 12;
        u_archive_ptr in = reader_of(storage);
        loaded.load_active(*in, body.get(), 30);
        EXPECT_EQ(loaded._crouch_timer, later + (now + 300 - saved));
        EXPECT_EQ(loaded._kneel_attack_timer, 0u) << "unset stays as it was";
        EXPECT_EQ(loaded._in_cover_timer, 12u) << "past leaves the field as it is";
        EXPECT_EQ(loaded.update_timer(), later + (now + 1000 - saved));
        EXPECT_EQ(loaded._pure_cover_combat_timer, later + (now + 4000 - saved));
        EXPECT_EQ(loaded._moving_dir_state, 2u);
        EXPECT_EQ(loaded._moving_dir.z, 1.0f);
        EXPECT_EQ(loaded._next_movement, 4u);
        EXPECT_TRUE(loaded.cover_mode());
        EXPECT_EQ(loaded._kneel_yaw, 0.5f);
        EXPECT_TRUE(loaded.grenade_source().expired());
    }
}

// The scripted task's record, then the writer's, cover mode on.
vfx::bytes record(u8 options, common_combat_task& base, body_type* body, u32 state,
                                         u8 movement, u16 source)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        // The qualified call writes just the base task's part and bypasses the combat task's own
        // save, so the writer's fields follow where load_active expects them. This is how a case
        // gets values of its own choice into the record.
        base.script_selector_task::save_active(out, body);
        vfx::write_common_combat_active(out, {.moving_dir_state = state,
                                              .next_movement = movement,
                                              .cover_mode = true,
                                              .ignore_cover_on_update = true,
                                              .kneel_yaw = 0.25f,
                                              .grenade_source = source});
    });
}

TEST_F(common_combat, damaged_active_fields_fall_back_and_the_rest_is_kept)
{
    // The last column counts log lines. A state of 3 falls back to 0 and is logged, as is a source
    // of 60000 that cannot be resolved; 0xFFFF stands for no source and logs nothing. A movement
    // of 9 becomes 255, no movement, silently, while 4 and 6 are kept.
    const struct {
        u32 state;
        u8 movement;
        u16 source;
        u32 state_read, movement_read;
        size_t lines;
    } cases[] = {{3, 4, 0xFFFF, 0, 4, 1}, {1, 9, 0xFFFF, 1, 255, 0}, {0, 255, 60000, 0, 255, 1},
                 {0, 6, 0xFFFF, 0, 6, 0}};
    for (const auto& c : cases) {
        for (u8 options : {u8(0), u8(1)}) {
            SCOPED_TRACE(testing::Message() << c.state << " " << int(c.movement) << " " << c.source);
            const auto storage = record(options, task, body.get(), c.state, c.movement, c.source);
            common_combat_task loaded;
            support::log_capture log;
            u_archive_ptr in = reader_of(storage);
            loaded.load_active(*in, body.get(), 30);
            EXPECT_EQ(loaded._moving_dir_state, c.state_read);
            EXPECT_EQ(loaded._next_movement, c.movement_read);
            EXPECT_TRUE(loaded.grenade_source().expired());
            EXPECT_TRUE(loaded.cover_mode()) << "the rest of the record";
            EXPECT_TRUE(loaded.ignore_cover_on_update());
            EXPECT_EQ(loaded._kneel_yaw, 0.25f);
            EXPECT_EQ(size_t(log.count("! common combat")), c.lines);
        }
    }
}

TEST_F(common_combat, the_trigger_follows_the_fire_decision_while_the_enemy_is_seen_and_faced)
{
    recording_weapons weapons;
    // The weapon queries are global and this object is local, so the pointer is cleared again
    // before the test ends.
    g_ai_weapons = &weapons;
    gtl::intrusive_ptr<body_type> gun{new body_type};
    body->item = gun.get();
    brain.enemy = gtl::weak_ptr<uobject>(enemy);
    // The body faces +z.
    struct step {
        bool seen;
        float enemy_x, enemy_z;
        bool decision;
        const char* presses;
    };
    // The text in each row is the whole log up to that step, not the step's own part, so a held
    // trigger shows as an unchanged text. The angles are from +z: x 3, z 4 is atan(3 / 4), about
    // 37 degrees, and x 5, z 1 about 79.
    const step steps[] = {
        {false, 0, 5, true, ""},                 // not seen: no press
        {true, 0, 5, true, "press "},            // seen ahead: pressed with the order
        {true, 3, 4, true, "press "},            // 37 degrees off: held
        {true, 0, 5, false, "press release "},   // the decision holds fire
        {true, 5, 1, true, "press release "},    // 79 degrees off: not faced yet
        {true, 0, 5, true, "press release press "},
        {false, 0, 5, true, "press release press release "}, // out of sight
    };
    for (const step& each : steps) {
        SCOPED_TRACE(testing::Message() << each.presses);
        set({});
        if (each.seen)
            brain.preconds.set(ai::precond_see_enemy);
        brain.enemy_pos = {each.enemy_x, 0, each.enemy_z};
        facts.fire = each.decision;
        task.update(16);
        EXPECT_EQ(weapons.presses, each.presses);
    }
    EXPECT_EQ(brain.face_enemy, 0) << "the face-enemy switch stays the script blocks'";
    EXPECT_EQ(weapons.last.burst_min, 3u);
    EXPECT_EQ(weapons.last.pause_max, 400u);

    // The task's end releases a pressed trigger; a body without a weapon
    // presses none.
    brain.preconds.set(ai::precond_see_enemy);
    // The enemy position and the host's consent are left from the last step, so raising sight is
    // enough to press again.
    task.update(16);
    EXPECT_TRUE(task.trigger_pressed());
    task.on_deactivate(0);
    EXPECT_FALSE(task.trigger_pressed());
    body->item = nullptr;
    weapons.presses.clear();
    task.update(16);
    EXPECT_FALSE(task.trigger_pressed());
    EXPECT_EQ(weapons.presses, "");
    g_ai_weapons = nullptr;
}

// A body the active motor turns: toward the enemy seen, at the brain's yaw
// speed, never further in one update; the brain's face-enemy switch (with
// which the body's own frame would snap round to the level's controlled
// object) stays off.
TEST(common_combat_turn, the_body_turns_to_the_enemy_seen_at_the_brains_yaw_speed)
{
    level_test::manual_clock clock;
    support::frame_level level;
    // The level is global as well; it is set before the bodies are made and cleared at the end,
    // after the brain has been destroyed.
    g_level = &level;
    clock.advance(100);
    gtl::intrusive_ptr<npc_type> body{new npc_type};
    gtl::intrusive_ptr<body_type> enemy{new body_type};
    body->health = 100;
    movement_test::motor_brain brain{false};
    brain.construct(body.get(), nullptr);
    common_combat_task task;
    host facts;
    ASSERT_TRUE(brain.tasks.add_task(&task));
    task.set_host(&facts);
    ASSERT_NE(brain.animation.motor, nullptr);
    // The body faces +z; the enemy stands to its right, along +x.
    brain.enemy = gtl::weak_ptr<uobject>(enemy);
    brain.enemy_pos = {5, 0, 0};
    constexpr u32 step_ms = 100;
    // The most the body may turn in one update: the yaw speed in radians per second times 0.1 s.
    const float most = brain.max_yaw_speed() * float(step_ms) / 1000.0f;
    float before = base_npc::heading(body->xform);
    int updates = 0;
    // Ends once the heading is within 0.01 rad of the enemy's. The cap of 100 updates makes a body
    // that never turns fail the check after the loop instead of hanging.
    for (; updates < 100 && std::fabs(base_npc::heading(body->xform) - quarter_turn) > 0.01f; ++updates) {
        brain.preconds.set(ai::precond_see_enemy);
        task.update(step_ms);
        const float now = base_npc::heading(body->xform);
        // The difference is wrapped, so a heading that passes from one end of its range to the
        // other does not count as nearly a full turn. The 0.001 allows for rounding.
        EXPECT_LE(std::fabs(ai_motor::wrap_difference(now, before)), most + 0.001f) << "update " << updates;
        before = now;
    }
    EXPECT_NEAR(base_npc::heading(body->xform), quarter_turn, 0.01f);
    // A quarter turn at full speed cannot take fewer than this many updates, so a snap round in
    // fewer would fail.
    EXPECT_GE(updates, int(quarter_turn / most)) << "the turn took more than one update";
    EXPECT_EQ(brain.face_enemy, 0);
    brain.destroy();
    g_level = nullptr;
}

} // namespace common_combat_cases

namespace common_combat_cases {

// A body the brain's network and health steps see, whose brain holds every
// part, the enemy 8 m ahead and no ram.
class common_combat_flow : public combat_fixture<holding_brain, npc_type> {
protected:
    void SetUp() override
    {
        combat_fixture::SetUp();
        facts.flinched = false;
        enemy_at(8);
    }
    void TearDown() override { brain.destroy(); }
    // Makes the task current (precond_combat_common raised).
    void make_current()
    {
        // select_task asks whether the task can be active, and with both arguments 0 that needs
        // this bit. An ASSERT that fails here leaves this helper only; the case itself goes on.
        brain.preconds.set(ai::precond_combat_common);
        ASSERT_TRUE(brain.tasks.select_task(0, 0));
        ASSERT_TRUE(task.is_active());
    }
};

TEST_F(common_combat_flow, facing_while_moving_steers_only_on_the_way_to_the_last_place)
{
    ai_local_movement_goal goal;
    goal.direction = {0, 0, 1, 0};
    // Not current: look mode 0, no strafing.
    task._moving_dir_state = common_combat_task::moving_resume;
    EXPECT_EQ(task.on_move_facing(goal, 0.016f), 0);
    EXPECT_EQ(brain.look.mode, 0u);
    EXPECT_STREQ(brain.look.tag, "common_combat_task::on_move_facing 3");
    EXPECT_EQ(task._moving_dir_state, u32(common_combat_task::moving_none)) << "a step resets a stored state";
    EXPECT_FLOAT_EQ(task._moving_dir.z, 1);

    make_current();
    // Steering needs the task to be current and on the script that walks to the last place, so
    // both are arranged before the second step.
    task.commit_scr(ai::scr_cc_goto_last_pos);
    (void)task.on_move_facing(goal, 0.016f);
    EXPECT_TRUE(brain.look.facing);
    EXPECT_EQ(task._moving_dir_state, u32(common_combat_task::moving_steering));
    EXPECT_EQ(brain.look.mode, 2u) << "standing: the head only";
    EXPECT_STREQ(brain.look.tag, "common_combat_task::on_move_facing 2 - head_only");
    // A mark, so that the 0 after the step is seen to be written and not left over.
    task._kneel_yaw = 5;
    (void)task.on_move_facing(goal, 0.016f);
    EXPECT_EQ(task._kneel_yaw, 0) << "a body without \"move_yaw\" reads 0";

    // Seen strictly: steering stops and the direction is kept for later.
    brain.preconds.set(ai::precond_see_enemy_strict);
    (void)task.on_move_facing(goal, 0.016f);
    EXPECT_FALSE(brain.look.facing);
    // Strict sight suspends the steering as moving_resume, while suppressing fire below ends it as
    // moving_none. The difference decides whether the kept direction can be taken up again.
    EXPECT_EQ(task._moving_dir_state, u32(common_combat_task::moving_resume));

    // Suppressing fire on the way: no steering either.
    brain.preconds.reset(ai::precond_see_enemy_strict);
    facts.suppressing = true;
    (void)task.on_move_facing(goal, 0.016f);
    EXPECT_FALSE(brain.look.facing);
    EXPECT_EQ(task._moving_dir_state, u32(common_combat_task::moving_none));

    // Steering again: stop_looking turns the steering state 1 into 2 and
    // levels the lean.
    facts.suppressing = false;
    task.commit_scr(ai::scr_cc_goto_last_pos);
    (void)task.on_move_facing(goal, 0.016f);
    task.lean = 0.7f;
    task.stop_looking();
    EXPECT_EQ(task._moving_dir_state, u32(common_combat_task::moving_resume));
    EXPECT_EQ(task.lean, 0);
    EXPECT_EQ(brain.look.mode, 2u);
    EXPECT_FALSE(brain.look.facing);
}

TEST_F(common_combat_flow, a_client_crouches_by_the_flag_and_moves_or_idles_by_the_speed)
{
    clock.advance(1000);
    const u32 now = engine.timing().engine_time();
    ai::state_data state;
    state.word = common_combat_task::crouch_bit;
    // Nothing but the crouch bit is set, so the speed chooses the action: 0.5 gives move and 0.05,
    // further down, idle.
    task.client_update(16, state, 0.5f, 0);
    EXPECT_EQ(facts.crouches, 1u);
    EXPECT_EQ(task._crouch_timer, now + 3000);
    EXPECT_EQ(brain.current_action.name, str_shared("move"));
    EXPECT_EQ(facts.weapon_replays, 1u);
    // The clock has not moved, so the deadline 3,000 ms ahead still stands and the flag alone does
    // not crouch the body again.
    task.client_update(16, state, 0.05f, 0);
    EXPECT_EQ(facts.crouches, 1u) << "no second crouch before the deadline";
    EXPECT_EQ(brain.current_action.name, str_shared("idle"));

    // A speed of 0.5 on its own would choose move, so a name left unchanged shows that the row's
    // kneel attack, movement type or replayed change held the action in place.
    const struct {
        const char* what;
        u32 script;
        const char* action;
        u64 movement;
        bool parts, types;
        const char* expected;
    } cases[] = {
        {"a kneel attack carried plays on", ai::scr_cc_kneel_attack, "cc_kneel_attack", 0, false, false,
         "cc_kneel_attack"},
        {"a kneel attack no longer carried ends", ai::scr_cc_move_around, "cc_kneel_attack", 0, false, false,
         "move"},
        {"a carried movement type", ai::scr_cc_move_around, "walk", 1, false, false, "walk"},
        {"the parts replayed a change", ai::scr_cc_move_around, "walk", 0, true, false, "walk"},
        {"the types replayed a change", ai::scr_cc_move_around, "walk", 0, false, true, "walk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain.current_action.name = str_shared(c.action);
        facts.parts_changed = c.parts;
        facts.types_changed = c.types;
        // Builds the word by hand: script from bit 5, movement type from bit 32. The crouch bit
        // stays out, so these rows do not ask for another crouch.
        state.word = u64(c.script) << 5 | c.movement << 32;
        task.client_update(16, state, 0.5f, 0);
        EXPECT_EQ(brain.current_action.name, str_shared(c.expected));
    }
}

TEST_F(common_combat_flow, a_body_without_cc_lean_leans_nothing)
{
    task.lean = 1;
    EXPECT_FALSE(task.update_params(16));
    EXPECT_TRUE(task.update_lean(16));
    task.resolve_params(brain.animation);
    // 0xFFFF is the index kept for a parameter the body does not have; with it the lean has
    // nowhere to go, however large.
    EXPECT_EQ(task.lean_param, 0xFFFF);
    EXPECT_EQ(task.kneel_yaw_param, 0xFFFF);
    EXPECT_EQ(task.move_yaw_param, 0xFFFF);
}

TEST_F(common_combat_flow, the_path_is_walked_at_the_pace_of_the_enemys_distance)
{
    // The near radius belongs to walking and the far one to running: below 3 m slowly, from 3 to
    // under 10 m at a walk, from 10 m on at a run. A forced 255 means none; a forced 0 is a real
    // movement and wins over the run that 20 m would give.
    task.radius_near = 3;
    task.radius_far = 10;
    ai_script_part move;
    move.code = ai::part_cc_move_path;
    const struct {
        float metres;
        u32 forced, expected;
    } cases[] = {{2.9f, 255, ai::move_walk_slowly}, {3, 255, ai::move_walk}, {9.9f, 255, ai::move_walk},
                 {10, 255, ai::move_run},         {2, 5, 5},                 {20, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metres << " m, forced " << c.forced);
        brain.enemy_pos = {c.metres, 0, 0};
        task._next_movement = c.forced;
        EXPECT_EQ(task.part_start(move), 0);
        // The task's own part is handed on to the brain as the general path part, with the pace in
        // its first data value; part_run below translates the code in the same way.
        EXPECT_EQ(brain.started.code, ai::part_move_path);
        EXPECT_EQ(brain.started._data_0.as_u32(), c.expected);
        EXPECT_EQ(task._next_movement, common_combat_task::no_movement) << "a forced movement is taken once";
    }
    EXPECT_EQ(task.part_run(move), 0);
    EXPECT_EQ(brain.ran.code, ai::part_move_path);
}

TEST_F(common_combat_flow, a_wait_of_0_draws_past_the_timeout_and_all_ones_waits_for_the_target)
{
    task.timeout = 2000;
    task.timeout_goto_target = 8000;
    ai_script_part wait;
    wait.code = ai::part_cc_wait;
    const struct {
        // 0 and 0xFFFFFFFF are marks, not times: 0 takes timeout plus a draw, all ones takes
        // timeout_goto_target, while 700 is taken as it stands.
        u32 given;
        bool draw_added;
        u32 expected;
    } cases[] = {{0, true, 2000}, {0xFFFFFFFF, false, 8000}, {700, false, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        wait._data_0 = ai_script_part::value::uint32(c.given);
        // A fixed seed and a copy foretell the draw. It is made even in rows that do not use it,
        // so the generator moves on by one whatever the wait.
        urandom::game.seed = 12345;
        urandom::simple copy = urandom::game;
        const u32 r = copy.draw();
        EXPECT_EQ(task.part_start(wait), 0);
        EXPECT_EQ(urandom::game.seed, copy.seed) << "one draw on every start";
        EXPECT_EQ(brain.started.code, ai::part_wait);
        // r % 199 + 1 lies between 1 and 199, so a wait of 0 ends up between 2,001 and 2,199 ms.
        EXPECT_EQ(brain.started._data_0.as_u32(), c.expected + (c.draw_added ? r % 199 + 1 : 0));
        EXPECT_EQ(brain.look.mode, 1u);
        EXPECT_STREQ(brain.look.tag, "ai::part_cc_wait");
    }
}

} // namespace common_combat_cases

namespace common_combat_cases {

// NPCs and their enemies on a 10 m square of floor: the task's own path to
// the enemy (part_get_path_to_enemy) sets a point goal beside the enemy, at
// the near radius on the NPC's side, or away from it when no side is free;
// never a goal on the enemy's spot, where a body stood too close to aim at
// its enemy's head and never fired again.
class common_combat_path : public route_fixture::routes {
protected:
    void SetUp() override
    {
        routes::SetUp();
        on(nav_map::square_room());
    }
    void TearDown() override
    {
        routes::TearDown();
        // The tasks go last, because the brains of the base fixture were given plain pointers to
        // them.
        tasks.clear();
    }
    // A new NPC at `at` whose task holds an enemy at `foe`, with the task's
    // part started; the part's result.
    int start_path(const _vec3<float>& at, const _vec3<float>& foe)
    {
        // Read before stand() adds the new NPC, so it is the index that NPC will have.
        const u32 i = u32(brains.size());
        (void)stand(at.x, at.z);
        enemies.emplace_back(new route_fixture::route_body);
        enemies.back()->xform.c = {foe.x, foe.y, foe.z, 1};
        // Held by pointer, so the address given to the brain stays good when the vector grows with
        // the next NPC.
        tasks.emplace_back(new common_combat_task);
        common_combat_task& task = *tasks.back();
        movement_test::motor_brain& npc = brain(i);
        EXPECT_TRUE(npc.tasks.add_task(&task));
        task.set_host(&facts);
        task.radius_near = 3;
        npc.enemy = gtl::weak_ptr<uobject>(enemies.back().get());
        // The body's place and the brain's idea of it are separate, so both are set to foe.
        npc.enemy_pos = foe;
        ai_script_part part;
        part.code = ai::part_get_path_to_enemy;
        return task.part_start(part);
    }
    std::vector<gtl::intrusive_ptr<route_fixture::route_body>> enemies;
    std::vector<std::unique_ptr<common_combat_task>> tasks;
    host facts;
};

TEST_F(common_combat_path, the_way_to_the_enemy_ends_beside_it_not_on_its_spot)
{
    const struct {
        const char* what;
        _vec3<float> at, foe;
        // The smallest distance the goal may have from the enemy. In the second case, 3 m out on
        // the NPC's side would be x = -5, the wall of the room, so the way has to lead sideways,
        // and the 2 m it already has must not shrink.
        float least_off_foe;
    } cases[] = {
        {"6 m off: a side of the enemy at the near radius", {-4, 0, -2}, {2, 0, -2}, 1.5f},
        {"2 m off, the wall behind: sideways, no nearer", {-4, 0, 3}, {-2, 0, 3}, 2},
    };
    urandom::game.seed = 12345;
    for (u32 i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(start_path(c.at, c.foe), 1) << "settled at once";
        const ai_path_manager& goal = path(i);
        EXPECT_EQ(goal.goaltype_value, u32(ai::goal_point)) << "a point, not the enemy itself";
        const float dx = goal.goalpos_value.x - c.foe.x, dz = goal.goalpos_value.z - c.foe.z;
        EXPECT_GE(std::sqrt(dx * dx + dz * dz), c.least_off_foe);
    }
}

} // namespace common_combat_cases
