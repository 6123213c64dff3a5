// A body's steps: a motion's step tag becomes a step of its limb, whose
// sound and dust the game materials give the surface under it (the
// water's when the body stands in water), the body's shoe and its
// movement state; a standing body makes none but a jump still lands, a
// change of state clears the last step's type, a limb the class does not
// name or a body on a ledge makes none or no dust, and controller mode 3
// lets only jumps sound. Also the body-fall sound, the jump and landing
// signals, the melee dodge warning, the enemies of each kind, the
// vision priority, the bounded turn, the patrol order of a dead body and
// the script particles a block started.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/tasks/patrol_path_task.h"
#include "ai/tasks/scripted_task.h"
#include "core/math/urandom.h"
#include "game/monsters/monster.h"
#include "game/npc/simple.h"
#include "game/npc/simple_brain_unit.h"
#include "game/world/materials/game_material_desc.h"
#include "game/world/waterzone.h"
#include "objects/base/cplayer.h"
#include "objects/base/npc_commands.h"
#include "objects/base/npc_name_tables.h"
#include "objects/base/object_doubles.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/iaction_play_particles.h"
#include "objects/vs/vs_block.h"
#include "physics/world/hit_info.h"
#include "support/journal_sounds.h"
#include "support/npc/step_doubles.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/level/igame_level.h"

namespace npc_steps_cases {

using support::ground_control;
using support::step_library;

// A level that names its controlled object and counts the particles it
// plays.
class step_level final : public igame_level {
public:
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return controlled; }
    dialog_mode& dialog() override { return m_dialog; }
    void play_particles(const matrix_43T& where, const _vec3<float>&, const str_shared& effect,
                        const gtl::weak_ptr<uobject>&, const str_shared&, u32) override
    {
        // Names are kept in the order played, so a test compares the exact list and a second puff
        // of dust fails it as much as a missing one.
        dusts.push_back(effect.c_str());
        last_dust = where;
    }

    // Null unless a test sets it, so the bodies here are treated as ones the player does not
    // control.
    uobject* controlled = nullptr;
    std::vector<std::string> dusts;
    matrix_43T last_dust = {};

private:
    str_shared m_name{"l01"};
    support::quiet_dialog m_dialog;
};

// Puts a settable pointer where the body looks for its movement control, so a test decides the
// mode, the ground material and the contact point. It is null until set: of the bodies made here,
// only the fixture's own gets one.
class stepping_simple : public simple {
public:
    mov_control* slow_mov_control() const override { return control; }
    mov_control* control = nullptr;
};
using stepping_body = uobject_t<stepping_simple, 0, 25>;
using waterzone_body = uobject_t<waterzone, 0, 25>;
using monster_body = uobject_t<monster, 0, 25>;

// Builds one living body on a surface of tiles, with two shod feet and a bare hand, and routes its
// sounds and dust into journals. The tests steer it through the brain's movement and body state,
// the control and the class record, then send a step or signal and read the journals.
class npc_steps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so TearDown can put back whatever level was set before the test.
        previous_level = g_level;
        g_level = &level;
        game_material::install(&library);
        library.name_sounds(sounds);
        const str_shared none("");
        tiles = engine.materials().map(none, none, str_shared("tiles"), 0xFFFF);
        control.ground = tiles;
        // In milliseconds. step() moves the clock 500 each time, so its steps pass this interval
        // unless a test raises it.
        record.footsteps_min_interval = 100;
        body->health = 100;
        body->_construct();
        // The body reads the fixture's record through this pointer, so a test changes a class
        // value simply by writing to record, even after the body is built.
        body->params = &record;
        body->control = &control;
        brain = body->base_brains();
        ASSERT_NE(brain, nullptr);
        // Bones are numbered by their place in this list: root 0, foot_l 1, foot_r 2, hand_l 3.
        // The step collections and the limb fields below use these numbers.
        body->model = new object_test::test_model(
            "npc", std::make_unique<object_test::test_skeleton>(
                       std::initializer_list<const char*>{"root", "foot_l", "foot_r", "hand_l"}));
        // Pairs a bone with its shoe. Bones 1 and 2 get one and bone 3 does not, which is why a
        // hand's step is silent.
        ASSERT_TRUE(body->skeleton()->model->step_collections.global.push_back({1, step_library::shoe}));
        ASSERT_TRUE(body->skeleton()->model->step_collections.global.push_back({2, step_library::shoe}));
        body->bone_foot_left = 1;
        body->bone_foot_right = 2;
        body->bone_hand_left = 3;  // a hand without a shoe
        clock.advance(1000);
    }
    void TearDown() override
    {
        // The library is a member of the fixture, so it is uninstalled before it is destroyed.
        game_material::install(nullptr);
        g_level = previous_level;
    }
    // A step a while after the last, as a motion's tag would give it.
    void step(u32 type)
    {
        clock.advance(500);
        body->on_step(type);
    }

    igame_level* previous_level = nullptr;
    level_test::manual_clock clock;
    step_level level;
    step_library library;
    support::journal_sounds sounds;
    ground_control control;
    base_npc::static_params record;
    u16 tiles = 0;
    // Declared after the level, the control and the record it points into, so it is destroyed
    // before them.
    gtl::intrusive_ptr<stepping_body> body{new stepping_body};
    base_brain_unit* brain = nullptr;
};

TEST_F(npc_steps, a_step_sounds_and_raises_the_dust_its_state_and_surface_give)
{
    gtl::intrusive_ptr<waterzone_body> pool{new waterzone_body};
    struct row {
        const char* what;
        u8 movement, body_state;
        u32 type;
        u32 mode;
        bool in_water;
        float contact_y;
        const char* sound;  // null: none
        const char* dust;   // null: none
    };
    // Movement 2 walks, 4 runs and 0 stands; body state 1 crouches. Most rows change one thing
    // from the walking foot in the first, so a failing row names its cause. A contact 1.5 below
    // the body counts as a ledge, which takes the dust and leaves the sound.
    const row rows[] = {
        {"a walking foot", 2, 0, base_npc::step_left_foot, 0, false, 0, "tiles walk", "tiles dust"},
        {"a running foot", 4, 0, base_npc::step_right_foot, 0, false, 0, "tiles run", "tiles dust"},
        {"a crouching walk", 2, 1, base_npc::step_left_foot, 0, false, 0, "tiles crouch", "tiles dust"},
        {"standing makes no step", 0, 0, base_npc::step_left_foot, 0, false, 0, nullptr, nullptr},
        {"a standing jump still lands", 0, 0, base_npc::step_left_jump, 0, false, 0, "tiles landing", "tiles dust"},
        {"in water the water's step", 2, 0, base_npc::step_right_foot, 0, true, 0, "water walk", "water dust"},
        {"a limb without a shoe", 2, 0, base_npc::step_left_hand, 0, false, 0, nullptr, nullptr},
        {"on a ledge: the sound, no dust", 2, 0, base_npc::step_left_foot, 0, false, -1.5f, "tiles walk", nullptr},
        {"mode 3: dust without a sound", 2, 0, base_npc::step_left_foot, 3, false, 0, nullptr, "tiles dust"},
        {"mode 3: a jump still sounds", 2, 0, base_npc::step_right_jump, 3, false, 0, "tiles landing", "tiles dust"},
        {"another mode: nothing", 2, 0, base_npc::step_left_foot, 1, false, 0, nullptr, nullptr},
    };
    // One body runs through all the rows and carries its step state from each to the next, so the
    // journals are emptied and every input is set again before a step.
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        sounds.journal.clear();
        level.dusts.clear();
        brain->movement_type = each.movement;
        brain->body_state = each.body_state;
        control.mode(each.mode);
        control.contact = {0, each.contact_y, 0};
        body->water_zone = each.in_water ? pool.get() : nullptr;
        step(each.type);
        EXPECT_EQ(sounds.names(), each.sound ? std::vector<std::string>{each.sound} : std::vector<std::string>{});
        EXPECT_EQ(level.dusts, each.dust ? std::vector<std::string>{each.dust} : std::vector<std::string>{});
    }
}

TEST_F(npc_steps, the_step_sound_carries_the_class_volume_the_pitch_and_the_ai_sound_type)
{
    // Neither value is a default the fixture sets, so finding them in the sound shows they came
    // from the class record.
    record.foot_step_volume = 0.75f;
    record.sound_types[base_npc::static_params::st_walk] = 7;
    brain->movement_type = 2;
    step(base_npc::step_left_foot);
    ASSERT_EQ(sounds.journal.size(), 1u);
    const usound::play_feedback& played = *sounds.journal[0].feedback;
    EXPECT_EQ(sounds.journal[0].params.flags, 2084u) << "a body that is not the controlled object";
    EXPECT_FLOAT_EQ(played.volume(), 0.75f);
    EXPECT_FLOAT_EQ(played.frequency(), 1.25f) << "the surface's pitch range";
    EXPECT_NE(played.game_data().get(), nullptr) << "NPCs hear it";
    EXPECT_EQ(body->step_sound_left.feedback.get(), &played) << "the left side's slot";
    EXPECT_EQ(body->step_sound_right.feedback.get(), nullptr);
}

TEST_F(npc_steps, steps_sooner_than_the_interval_and_a_change_of_state_are_kept_apart)
{
    brain->movement_type = 2;
    step(base_npc::step_left_foot);
    // The left foot is not remembered here: a change of movement state clears the type after the
    // step is taken.
    EXPECT_EQ(body->last_step_type, 0u) << "the first step's state differs from none";
    const u32 first = body->last_step_time;
    // Moves the clock by hand because step() would add 500, and 50 has to stay under the interval
    // of 100.
    clock.advance(50);
    body->on_step(base_npc::step_right_foot);
    EXPECT_EQ(body->last_step_time, first) << "sooner than footsteps_min_interval";
    // A step that comes too soon still leaves its type behind, though it makes no sound and does
    // not restart the interval.
    EXPECT_EQ(body->last_step_type, u32(base_npc::step_right_foot));
    EXPECT_EQ(sounds.journal.size(), 1u);
    brain->movement_type = 4;
    step(base_npc::step_right_foot);
    EXPECT_EQ(body->last_step_type, 0u) << "the run reset it";
    EXPECT_EQ(body->step_state_mask, base_npc::step_state::run);
}

TEST_F(npc_steps, a_step_of_no_limb_an_interval_past_the_clock_or_a_surface_of_no_material_plays_nothing)
{
    brain->movement_type = 2;
    // 0xFFFF means the class names no bone for this limb.
    body->bone_foot_left = 0xFFFF;
    step(base_npc::step_left_foot);
    step(0x33);
    control.ground = 0xFFFF;
    // The foot is given back its bone first, so the missing ground material is the only reason
    // left for silence.
    body->bone_foot_left = 1;
    step(base_npc::step_left_foot);
    EXPECT_TRUE(sounds.journal.empty());
    control.ground = tiles;
    // A step time near the clock's end: the interval holds at the end
    // instead of wrapping round to let every step through.
    record.footsteps_min_interval = 0xFFFFFFFFu;
    // Added in 32 bits, 1 + 0xFFFFFFFF is 0, which any clock value has passed; held at the end
    // instead, the sum is never reached and the step stays silent.
    body->last_step_time = 1;
    step(base_npc::step_left_foot);
    EXPECT_TRUE(sounds.journal.empty());
}

TEST_F(npc_steps, the_time_tags_give_steps_the_die_events_and_sound_scheme_entries)
{
    // The place in the table decides what a tag does, not its text: entry 0 is a left foot's step,
    // 6 and 7 are the two death events.
    record.events[0] = str_shared("step_l");
    record.events[6] = str_shared("die_done");
    record.events[7] = str_shared("die_fall");
    brain->movement_type = 2;
    clock.advance(500);
    body->on_event({0, str_shared("step_l"), 0}, 0, 0);
    EXPECT_EQ(sounds.names(), std::vector<std::string>{"tiles walk"});
    // Both low bits are set so the check can tell clearing one bit from clearing the mask: 3
    // becomes 1.
    body->dying_mask = 3;
    body->on_event({0, str_shared("die_done"), 0}, 0, 0);
    EXPECT_EQ(body->dying_mask, 1u);
    body->dying_from = 1;
    body->on_event({0, str_shared("die_fall"), 0}, 0, 0);
    EXPECT_EQ(body->dying_from, 2);
    // A tag found nowhere in the events table falls through to the brain's voice under its own
    // name.
    body->on_event({0, str_shared("cough"), 0}, 0, 0);
    EXPECT_EQ(std::string(brain->voice.last_sound.c_str()), "cough") << "an entry of the sound scheme";
}

TEST_F(npc_steps, water_is_entered_and_left_and_a_dead_body_keeps_it)
{
    gtl::intrusive_ptr<waterzone_body> pool{new waterzone_body};
    hit_info from_pool;
    // The body learns which water it met from the hit's initiator. The return value tells whether
    // its zone changed, so a second entry into the same pool gives false.
    from_pool.initiator = gtl::weak_ptr<uobject>(pool.get());
    EXPECT_TRUE(body->enter_to_water(from_pool));
    EXPECT_FALSE(body->enter_to_water(from_pool)) << "no change";
    EXPECT_EQ(body->water_zone, pool.get());
    EXPECT_TRUE(body->exit_from_water(from_pool));
    EXPECT_EQ(body->water_zone, nullptr);
    (void)body->enter_to_water(from_pool);
    body->health = 0;
    EXPECT_FALSE(body->exit_from_water(from_pool));
    EXPECT_EQ(body->water_zone, pool.get());
}

TEST_F(npc_steps, a_dead_bodys_fall_sounds_louder_with_its_impulse)
{
    // The tries below are 20 on a living body, 1 under the least impulse, and 6, halfway between
    // the bounds; only the last may be heard.
    record.fall_snd_min_impulse = 2;
    record.fall_snd_max_impulse = 10;
    body->on_body_fall(20);
    EXPECT_EQ(brain->voice.played, 0u) << "alive";
    body->health = 0;
    body->on_body_fall(1);
    EXPECT_EQ(brain->voice.played, 0u) << "below the least impulse";
    body->on_body_fall(6);
    EXPECT_EQ(brain->voice.played, 1u);
    // The leading :: reaches the global sounds(), which the fixture's member of the same name
    // would otherwise hide.
    EXPECT_EQ(brain->voice.last_sound, ::sounds()->death_final);
    // Both bounds are now 2, so the range has no width to divide by, and an impulse of 3 must
    // still be heard.
    record.fall_snd_max_impulse = 2;
    body->on_body_fall(3);
    EXPECT_EQ(brain->voice.played, 2u) << "an empty range falls at full volume, not at a NaN";
}

TEST_F(npc_steps, the_landing_signal_plays_the_pairs_landing_sound_when_it_has_one)
{
    // The feet lose their shoes and bone 0 gets the only one, so the landing sound cannot come
    // from a foot's entry.
    body->skeleton()->model->step_collections.global.clear();
    ASSERT_TRUE(body->skeleton()->model->step_collections.global.push_back({0, step_library::shoe}));
    body->on_signal(str_shared("jump_landing_end"));
    EXPECT_EQ(sounds.names(), std::vector<std::string>{"tiles landing"});
    control.ground = 0xFFFF;
    body->on_signal(str_shared("jump_start_begin"));
    EXPECT_EQ(sounds.journal.size(), 1u) << "a ground of no material has no pair";
    // The two melee signals bracket the wind-up: starting raises the brain's mark and started
    // lowers it again.
    body->on_signal(str_shared("melee_attack_starting"));
    EXPECT_EQ(brain->melee_active, 1u);
    body->on_signal(str_shared("melee_attack_started"));
    EXPECT_EQ(brain->melee_active, 0u);
}

TEST_F(npc_steps, a_melee_attack_warns_its_npc_enemy_to_dodge_seven_times_in_ten)
{
    gtl::intrusive_ptr<stepping_body> victim{new stepping_body};
    victim->health = 100;
    victim->_construct();
    brain->enemy = gtl::weak_ptr<uobject>(victim.get());
    // A fixed seed gives the same draws on every run. For 1000 draws at 0.7 the usual spread is
    // about 14, so the margin of 50 is wide without letting a chance of 0.6 or 0.8 through.
    urandom::game.seed = 12345;
    int warned = 0;
    for (int i = 0; i < 1000; ++i) {
        // A warning is stored as a deadline that stays until overwritten, so it is cleared before
        // each draw to count that draw alone.
        victim->base_brains()->melee_need_dodge = 0;
        body->notify_melee_src();
        warned += victim->base_brains()->melee_need_dodge != 0;
    }
    EXPECT_NEAR(warned, 700, 50);
    u32& deadline = victim->base_brains()->melee_need_dodge;
    deadline = 0;
    // One draw may give no warning, so it is repeated until one does; missing 100 in a row has a
    // chance of 0.3^100. The clock stands still meanwhile, so the deadline can be checked exactly.
    for (int draw = 0; draw < 100 && deadline == 0; ++draw)
        body->notify_melee_src();
    EXPECT_EQ(deadline, engine.timing().engine_time() + base_npc::melee_dodge_ms);
    u32& own = brain->melee_need_dodge;
    own = 0;
    for (int draw = 0; draw < 100 && own == 0; ++draw)
        body->notify_melee_dst();
    EXPECT_EQ(own, engine.timing().engine_time() + base_npc::melee_dodge_ms) << "the target's own warning";
}

TEST_F(npc_steps, the_enemies_of_each_kind)
{
    gtl::intrusive_ptr<stepping_body> other{new stepping_body};
    other->health = 100;
    gtl::intrusive_ptr<monster_body> beast{new monster_body};
    beast->health = 100;
    // The brain holds a single enemy and each getter returns it only when its kind fits, so one
    // assignment settles all three answers.
    brain->enemy = gtl::weak_ptr<uobject>(other.get());
    EXPECT_EQ(body->npc_enemy().get(), other.get());
    EXPECT_EQ(body->monster_enemy().get(), nullptr);
    EXPECT_EQ(body->player_enemy().get(), nullptr);
    brain->enemy = gtl::weak_ptr<uobject>(beast.get());
    EXPECT_EQ(body->monster_enemy().get(), beast.get());
    EXPECT_EQ(body->npc_enemy().get(), nullptr) << "a monster is never the NPC enemy";
    beast->health = 0;
    EXPECT_EQ(body->monster_enemy().get(), nullptr) << "a dead one is none";
    gtl::intrusive_ptr<stepping_body> player_stand_in{new stepping_body};
    // A dead body asks the level for the player instead of its brain, whose enemy is still the
    // beast here.
    level.player_object = player_stand_in.get();
    body->health = 0;
    EXPECT_EQ(body->player_enemy().get(), player_stand_in.get()) << "a dead body's: the level's player";
    level.player_object = nullptr;
}

TEST_F(npc_steps, vision_priority_by_distance_and_enemy)
{
    gtl::intrusive_ptr<stepping_body> other{new stepping_body};
    other->health = 100;
    u32 unused = 0;
    // Just past the 20 m limit. The same living enemy is then moved to 5 m, so distance alone
    // changes the answer.
    other->xform.c = {21, 0, 0, 1};
    brain->enemy = gtl::weak_ptr<uobject>(other.get());
    EXPECT_EQ(body->vision_priority(gtl::weak_ptr<uobject>(other.get()), unused), 0) << "beyond 20 m";
    other->xform.c = {5, 0, 0, 1};
    EXPECT_EQ(body->vision_priority(gtl::weak_ptr<uobject>(other.get()), unused), 1) << "the living enemy near";
    brain->enemy.reset();
    EXPECT_EQ(body->vision_priority(gtl::weak_ptr<uobject>(other.get()), unused), 0) << "not its enemy";
}

TEST(npc_angle_lerp, lands_on_the_quantized_target_and_never_lags_past_max_lag)
{
    // One 65536th of a full turn: 6.2831853 / 65536 = 9.58738e-5, the finest angle a quantized
    // target can tell apart.
    const float step = 9.58738e-5f;
    // Speed x dt past the difference: exactly the (quantized) target.
    const float landed = angle_lerp(0.0f, 1.0f, 10.0f, 1000.0f, 1.0f);
    EXPECT_NEAR(landed, 1.0f, step);
    EXPECT_FLOAT_EQ(landed, angle_lerp(0.5f, 1.0f, 10.0f, 1000.0f, 1.0f));
    // Slower than the difference: speed x dt of the way.
    EXPECT_NEAR(angle_lerp(0.0f, 1.0f, 0.5f, 1000.0f, 1.0f), 0.5f, 2 * step);
    // max_lag 0: always the target (as an angle: the result is not
    // wrapped again), however slow.
    for (const float from : {-3.0f, -1.0f, 0.0f, 2.5f}) {
        // Speed alone would move it 0.01 * 0.016 = 0.00016 radians. The remainder drops whole
        // turns, since the result may lie one turn away from the target.
        const float result = angle_lerp(from, 1.0f, 0.01f, 0.0f, 0.016f);
        EXPECT_NEAR(std::remainder(result - landed, 6.2831855f), 0.0f, 1e-5f) << from;
    }
    // The shorter way across the half turn.
    EXPECT_LT(angle_lerp(3.0f, -3.0f, 0.2f, 1000.0f, 1.0f), -3.0f);
}

// A play-path order of the tests' own.
class walk_order final : public vs::iaction_play_path {
public:
    vs::pin_output& path_failed() override { return failed; }
    vs::action* dcast_action() override { return nullptr; }
    bool start_from_nearest() const override { return false; }
    gtl::weak_ptr<uobject> start_object() override { return start; }
    serializable_callback on_end_callback() const override { return {}; }
    serializable_callback on_failed_callback() const override { return {}; }
    vs::pin_output failed;
    // Weak, so the test has to hold the starting object for as long as the order is in use.
    gtl::weak_ptr<uobject> start;
};

TEST_F(npc_steps, a_dead_body_takes_no_patrol_order_and_keeps_its_script)
{
    gtl::intrusive_ptr<stepping_body> point{new stepping_body};
    walk_order order;
    order.start = gtl::weak_ptr<uobject>(point.get());
    gtl::intrusive_ptr<ai_script> running(new ai_script);
    // A wait keeps the script unfinished, so if it is gone later, something stopped it.
    ASSERT_TRUE(running->parts.add(ai::part_wait, 1000));
    brain->scripted_task()->cur_scr(running.get());
    body->health = 0;
    EXPECT_FALSE(body->vs_play_path(&order, {}));
    EXPECT_EQ(brain->scripted_task()->script(), running.get()) << "the script runs on";
    // The same order is given again with only the health changed, so nothing else can explain why
    // it is now taken.
    body->health = 100;
    EXPECT_TRUE(body->vs_play_path(&order, {}));
    EXPECT_EQ(brain->patrol_path_task()->movement_type, 4) << "a plain play-path block runs";
    EXPECT_EQ(brain->scripted_task()->script(), nullptr) << "the new order stops the script";
    // The order lives on the test's stack while the body lasts until the fixture goes, so the body
    // is told to let go of it first.
    body->vs_play_path_detach(&order);
}

// A particles block of the tests' own.
class particles_order final : public vs::iaction_play_particles, public vs::iaction_play_particles_ex {};

TEST_F(npc_steps, stopping_a_blocks_particles_keeps_the_others_and_forgets_the_dead)
{
    particles_order first, second;
    gtl::intrusive_ptr<uobject> mine(new uobject), theirs(new uobject);
    // Outlives the object it points to, which dies at the end of the inner block and leaves an
    // entry with nothing behind it.
    gtl::weak_ptr<uobject> gone;
    {
        gtl::intrusive_ptr<uobject> died(new uobject);
        gone = gtl::weak_ptr<uobject>(died.get());
    }
    ASSERT_TRUE(body->playing_particles.push_back({gtl::weak_ptr<uobject>(mine.get()), &first}));
    // Filed under the second block on purpose: when the first is stopped, this entry can go only
    // because its object is dead.
    ASSERT_TRUE(body->playing_particles.push_back({gone, &second}));
    ASSERT_TRUE(body->playing_particles.push_back({gtl::weak_ptr<uobject>(theirs.get()), &second}));
    EXPECT_EQ(body->stop_particles(&first), 1u) << "the first block's and the dead one went";
    ASSERT_EQ(body->playing_particles.size(), 1u);
    EXPECT_EQ(body->playing_particles[0].object.get(), theirs.get());
    // The order is passed twice because the call takes its plain and its extended interface
    // separately.
    body->vs_stop_particles_ex(&second, &second, {});
    EXPECT_TRUE(body->playing_particles.empty());
    first.particles = str_shared("smoke");
    body->vs_play_particles_ex(&first, &first, {});
    EXPECT_TRUE(body->playing_particles.empty()) << "no locator named: nothing plays";
}

} // namespace npc_steps_cases
