// The watchman: its avoid reflex and the side test, the pack's model, the
// crit, reinforcements and saves of its brain; the pack's step (phases,
// hunting, aggression, fear), its reinforcement caller and listeners; the
// scripted task's fear threshold and the overpower task's stages; the
// body's special deaths and its gait draw.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ai/look/look_angles.h"
#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_script_manager.h"
#include "animation/motion/motions_value.h"
#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/urandom.h"
#include "formats/content_writers.h"
#include "game/monsters/plain_monsters.h"
#include "game/monsters/watchman/watchman.h"
#include "game/monsters/watchman/watchman_brain_unit.h"
#include "game/monsters/watchman/watchman_group_brain_unit.h"
#include "game/name_tables.h"
#include "objects/base/object_doubles.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace watchman_cases {

using watchman_body = uobject_t<watchman, 0, 25>;
using dark_body = uobject_t<dark, 0, 25>;
using object_ref = gtl::weak_ptr<uobject>;
using pack_t = watchman_group_brain_unit;

// Factor from degrees to radians: 45 * degrees is about 0.785. The record's avoid angle and the
// foe's yaw offsets are written with it.
constexpr float degrees = 3.14159265f / 180.0f;

// Wraps saved bytes for loading. The reader is built from the pointer and size of the bytes, and
// the save test keeps them in a local that outlives the archive.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

watchman_brain_unit* brain_of(watchman_body& body)
{
    return body.watchman_brains();
}

// World shared by the brain, pack, task and body tests: a clock that moves only through pass(), a
// settings record with round numbers, and a foe 10 m ahead of a new watchman. The expectations are
// built from the record, so now() + 2000 in the crit test is crit_cooldown, and changing a value
// here moves the results of several tests.
class watchman_world : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The render server that was set before is kept and put back in TearDown, while the
        // entities and level globals go back to null.
        previous_render = g_render;
        g_render = &render;
        g_entities = &registry;
        g_level = &level;
        record.crit_cooldown = 2000;
        record.avoid_angle = 45 * degrees;
        record.avoid_cooldown = 3000;
        record.avoid_time = 2000;
        record.avoid_melee_cooldown = 1000;
        record.avoid_orbit_radius = 9;
        record.default_orbit_radius = 12;
        record.aggressive_orbit_radius = 6;
        record.fear_orbit_radius = 25;
        record.roar_start_time = 4000;
        record.fear_start_time = 1500;
        record.fear_distance = 5;
        record.fear_time = 8000;
        record.fear_dhealth = 20;
        record.get_reinforcements_cooldown = 10000;
        record.group_model_updated_time = 700;
        foe->health = 100;
        foe->xform.c = {0, 0, 10, 1};
        // Time starts at 1000, so a timer field of 0, which the tests read as "not running",
        // differs from the present moment.
        pass(1000);
    }
    void TearDown() override
    {
        // The models are taken off while the render, level and entities globals are still set; the
        // references are dropped next and the globals last.
        for (auto& body : bodies)
            body->on_delete_model();
        bodies.clear();
        g_level = nullptr;
        g_entities = nullptr;
        g_render = previous_render;
    }
    // A watchman at the origin facing +z whose skeleton has "state",
    // "turn_yaw", "dist" and the `extra` parameters, and an animation graph
    // unless `graph` is false.
    watchman_body& make_watchman(std::initializer_list<const char*> extra = {}, bool graph = true)
    {
        gtl::intrusive_ptr<watchman_body> body{new watchman_body};
        body->params = &record;
        body->health = 100;
        body->_construct();
        auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"},
                                                                  std::initializer_list<const char*>{});
        // The order of these names fixes the indices of the graph values: 0 is "state", 1
        // "turn_yaw", 2 "dist", and the extras follow from 3. state_of() and the gait test read by
        // these indices, so a new parameter belongs in `extra`, not in front.
        for (const char* name : {"state", "turn_yaw", "dist"})
            EXPECT_TRUE(bones->model->skeleton->params.push_back({str_shared(name)}));
        for (const char* name : extra)
            EXPECT_TRUE(bones->model->skeleton->params.push_back({str_shared(name)}));
        bones->scripted = graph;
        body->model = new object_test::test_model("watchman", std::move(bones));
        body->on_create_model();
        watchman_brain_unit* brain = brain_of(*body);
        EXPECT_NE(brain, nullptr) << "the watchman thinks with its own brain";
        // The brain's parameter indices are looked up by name on this skeleton, so what the brain
        // writes as its state lands in the slot that state_of() reads.
        brain->state_param = body->anim_param_index(params()->state);
        brain->turn_yaw_param = body->anim_param_index(params()->turn_yaw);
        brain->dist_param = body->anim_param_index(params()->dist);
        body->sched_registered.store(true);
        // The vector keeps the body alive until TearDown, so the returned reference holds for the
        // whole test. Bodies stand in order of creation, which is why bodies[i] is member i of a
        // pack made first.
        bodies.push_back(body);
        return *body;
    }
    float state_of(watchman_body& body) { return body.graph_values()[0].fp32(); }
    static object_test::test_skeleton& bones_of(watchman_body& body)
    {
        // The cast holds because make_watchman() gives every body in this fixture a test_skeleton.
        return static_cast<object_test::test_skeleton&>(*body.skeleton());
    }
    u32 now() const { return engine.timing().engine_time(); }
    // Moves the clock by `ms` in steps of at most 200. pass(1500) makes seven steps of 200 and one
    // of 100; pass(200) makes a single step, since the loop runs only above 200.
    void pass(u32 ms)
    {
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }
    // Sends an animation event as a time tag that carries only the name, the route by which the
    // tests trigger jumps and the summoning.
    static void event(watchman_body& body, const str_shared& name)
    {
        uskeleton::time_tag tag;
        tag.name = name;
        body.on_event(tag, 0, 0);
    }
    // A pack of `count` watchmen hunting the foe.
    gtl::intrusive_ptr<pack_t> make_pack(u32 count)
    {
        // A member is tied in by two links that must agree: the pack's member list, which the pack
        // walks in its step, and the brain's own group reference. The enemy is set as well,
        // because a member without one is passed over when phases are handed out.
        gtl::intrusive_ptr<pack_t> pack(new pack_t(str_shared("pack")));
        pack->construct();
        for (u32 i = 0; i < count; ++i) {
            watchman_body& body = make_watchman();
            EXPECT_TRUE(pack->members().add(&body));
            brain_of(body)->group = pack;
            brain_of(body)->enemy = object_ref(foe.get());
        }
        return pack;
    }
    // Cuts the link from every brain back to its pack at the end of a test. The brain is checked
    // for null because the caller test takes one body's brain away.
    void leave(pack_t& pack)
    {
        for (auto& body : bodies)
            if (watchman_brain_unit* brain = brain_of(*body))
                brain->group = nullptr;
        (void)pack;
    }

    level_test::manual_clock clock;
    object_test::model_server render;
    urender::server* previous_render = nullptr;
    entities_core registry;
    support::frame_level level;
    // Bodies hold a plain pointer to this record, so tests can change a setting after a body is
    // made and the brain sees it. The record is declared before the bodies and so outlives them.
    watchman::static_params record;
    gtl::intrusive_ptr<dark_body> foe{new dark_body};
    std::vector<gtl::intrusive_ptr<watchman_body>> bodies;
};

// ---- the brain ------------------------------------------------------------------------------

TEST_F(watchman_world, the_avoid_leaps_aside_only_from_an_enemy_to_the_side)
{
    struct avoid_case {
        const char* name;
        float h;          // yaw offset of the foe (radians)
        bool new_avoid;   // "jump_new_avoid", else "jump_avoid"
        bool cooldown;    // an avoid cooldown runs already
        float state;      // -1: "state" untouched
        bool avoid;       // precond_avoid afterwards
        bool starts;      // a new cooldown starts
    };
    const float pi = look_angles::pi;
    // A positive offset puts the foe on +x: 90 degrees gives (10, 0, 0), the left side. To the
    // side, jump_avoid answers 222 or 333 and jump_new_avoid 133 or 166, and both start the
    // cooldown. Otherwise jump_avoid does nothing, while jump_new_avoid still writes 111 and sets
    // the precondition but leaves the cooldown alone.
    const avoid_case cases[] = {
        {"ahead, jump_avoid", 0, false, false, -1, false, false},
        {"ahead, jump_new_avoid", 0, true, false, 111, true, false},
        {"left, jump_avoid", 90 * degrees, false, false, 222, true, true},
        {"left, jump_new_avoid", 90 * degrees, true, false, 133, true, true},
        {"right, jump_avoid", -90 * degrees, false, false, 333, true, true},
        {"right, jump_new_avoid", -90 * degrees, true, false, 166, true, true},
        {"exactly at avoid_angle: to the side", 45 * degrees, false, false, 222, true, true},
        {"straight behind (-pi)", -pi, false, false, -1, false, false},
        {"nearly behind", 170 * degrees, true, false, 111, true, false},
        {"in cooldown, jump_avoid", 90 * degrees, false, true, -1, false, false},
        {"in cooldown, jump_new_avoid", 90 * degrees, true, true, 111, true, false},
    };
    watchman_body& body = make_watchman();
    watchman_brain_unit* brain = brain_of(body);
    ASSERT_NE(brain, nullptr);
    for (const avoid_case& c : cases) {
        SCOPED_TRACE(c.name);
        body.xform = {};
        // Identity axes are restored in each round, so the body faces +z and the foe's yaw in the
        // world is also its offset from the body's facing.
        body.xform.i = {1, 0, 0, 0}, body.xform.j = {0, 1, 0, 0}, body.xform.k = {0, 0, 1, 0};
        body.xform.c = {0, 0, 0, 1};
        foe->xform.c = {10 * std::sin(c.h), 0, 10 * std::cos(c.h), 1};
        // The angle on the quantised grid of the yaws, so that "exactly"
        // means exactly.
        record.avoid_angle = look_angles::difference(look_angles::yaw_of(std::sin(45 * degrees), std::cos(45 * degrees)), 0);
        brain->enemy = object_ref(foe.get());
        brain->preconds.reset(ai::precond_avoid);
        // -1 is a value no avoid event writes, so finding it afterwards proves the state was not
        // touched.
        body.graph_values()[0] = uskeleton::variant_t<6>::number(-1.0f);
        // A running cooldown ends 500 ms ahead. The last check compares with this value, so an
        // event in the cooldown may neither extend nor clear it; a fresh start must give now() +
        // 3000, that is 4000.
        const u32 before = c.cooldown ? now() + 500 : 0;
        brain->avoid_until = before;
        event(body, c.new_avoid ? events()->jump_new_avoid : events()->jump_avoid);
        EXPECT_EQ(state_of(body), c.state);
        EXPECT_EQ(brain->preconds.test(ai::precond_avoid), c.avoid);
        EXPECT_EQ(brain->avoid_until, c.starts ? now() + record.avoid_cooldown : before);
    }
}

TEST_F(watchman_world, set_state_parts_move_the_pack_and_666_changes_nothing)
{
    struct state_case {
        u32 value;
        u8 model;      // the brain's model afterwards
        u8 movement;   // the movement type afterwards
        bool reinforcements;
        bool roared;
    };
    // Value 0 moves the brain to model 1 and withdraws the reinforcement request, as value 2 does,
    // which also sets movement type 2. Values 1 and 3 keep the request; 1 sets movement type 5 and
    // is the only one to mark the pack as roared. 666 must leave every field as the loop prepared
    // it.
    const state_case cases[] = {
        {0, 1, 0, false, false}, {1, 0, 5, true, true}, {2, 0, 2, false, false},
        {3, 0, 2, true, false},  {666, 0, 0, true, false},
    };
    gtl::intrusive_ptr<pack_t> pack = make_pack(1);
    watchman_brain_unit* brain = brain_of(*bodies[0]);
    for (const state_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "part_set_state " << c.value);
        pack->set_state({});
        brain->group_model_value = 0;
        brain->movement_type = 0;
        // The request is set, not cleared, before the part runs, so a false result in the table
        // can only come from the part itself.
        brain->preconds.set(ai::precond_get_reinforcements);
        ai_script_part part;
        part.code = ai::part_set_state;
        part._data_0 = uskeleton::variant_t<6>::uint32(c.value);
        brain->part_start(brain->watchman_task(), part);
        EXPECT_EQ(brain->watchman_task().partstatus(), 4u) << "completed at once";
        EXPECT_EQ(brain->group_model(), c.model);
        EXPECT_EQ(brain->movement_type, c.movement);
        EXPECT_EQ(brain->preconds.test(ai::precond_get_reinforcements), c.reinforcements);
        EXPECT_EQ((pack->pack_flags() & pack_t::flag_roared) != 0, c.roared);
    }
    leave(*pack);
}

TEST_F(watchman_world, a_brain_backs_off_only_while_another_member_attacks)
{
    // Models 1 and 2 count as attacking and model 3 as holding back. With both others in 3 the
    // brain keeps model 1 and ignores the radius of 9; once one of them is in 2, it goes to 3 and
    // takes that radius.
    gtl::intrusive_ptr<pack_t> pack = make_pack(3);
    watchman_brain_unit* self = brain_of(*bodies[0]);
    // Writing the field directly goes past the group_model() setter, which refuses an attacking
    // model without an enemy and changes the movement when model 2 is left.
    for (u32 i = 1; i < 3; ++i)
        brain_of(*bodies[i])->group_model_value = 3;
    self->group_model_value = 1;
    self->set_model_no_attackers(9);
    EXPECT_EQ(self->group_model(), 1u) << "the others are all in model 3";
    brain_of(*bodies[2])->group_model_value = 2;
    self->set_model_no_attackers(9);
    EXPECT_EQ(self->group_model(), 3u);
    EXPECT_EQ(self->group_orbit_radius(), 9.0f);
    leave(*pack);
}

TEST_F(watchman_world, models_that_attack_need_an_enemy_and_leaving_model_2_walks)
{
    watchman_body& body = make_watchman();
    watchman_brain_unit* brain = brain_of(body);
    // The setter leaves the model at 0 because there is nobody to attack. Model 3 is accepted
    // without an enemy.
    brain->group_model(1);
    EXPECT_EQ(brain->group_model(), 0u) << "no enemy";
    brain->group_model(3);
    EXPECT_EQ(brain->group_model(), 3u);
    brain->enemy = object_ref(foe.get());
    brain->group_model(2);
    // Type 5 is put in by hand so that the 2 found below must have been written on the way from
    // model 2 to model 1.
    brain->movement_type = 5;
    brain->group_model(1);
    EXPECT_EQ(brain->group_model(), 1u);
    EXPECT_EQ(brain->movement_type, 2u);
}

TEST_F(watchman_world, the_reinforcement_caller_attacks_only_by_its_chance)
{
    gtl::intrusive_ptr<pack_t> pack = make_pack(2);
    watchman_brain_unit* caller = brain_of(*bodies[0]);
    ASSERT_TRUE(pack->get_reinforcements(caller));
    // The two ends of the chance make a random answer certain: at 0 the caller may not attack in
    // any of the twenty draws, at 1 it must in each. A comparison that is wrong at an end would
    // show up here.
    for (float chance : {0.0f, 1.0f}) {
        record.leader_can_be_attacker = chance;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(caller->can_be_aggressive(), chance > 0) << "chance " << chance;
    }
    EXPECT_TRUE(brain_of(*bodies[1])->can_be_aggressive()) << "not the caller";
    // A crit time other than 0 marks a running crit, and it rules out aggression even for a member
    // that is not the caller.
    brain_of(*bodies[1])->crit_time = now();
    EXPECT_FALSE(brain_of(*bodies[1])->can_be_aggressive()) << "in a crit";
    leave(*pack);
}

TEST_F(watchman_world, reinforcements_are_asked_in_fear_by_a_calling_type)
{
    struct call_case {
        u8 type;
        u8 model;
        bool asked;
    };
    // Types 1 and 2 ask in model 3, type 0 does not, and type 1 in model 1 does not either. The
    // answer and the precondition must agree. The watchman has no pack here, so asking depends on
    // type and model, while the call to the pack itself is refused.
    const call_case cases[] = {{0, 3, false}, {1, 3, true}, {2, 3, true}, {1, 1, false}};
    watchman_body& body = make_watchman();
    watchman_brain_unit* brain = brain_of(body);
    EXPECT_FALSE(brain->vs_group_get_reinforcements(1)) << "no pack";
    for (const call_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", model " << int(c.model));
        brain->watchman_cur_type = c.type;
        brain->group_model_value = c.model;
        // The precondition is cleared in each round, or a request from the row before would pass
        // for a new one.
        brain->preconds.reset(ai::precond_get_reinforcements);
        EXPECT_EQ(brain->get_reinforcements(0), c.asked);
        EXPECT_EQ(brain->preconds.test(ai::precond_get_reinforcements), c.asked);
    }
}

TEST_F(watchman_world, a_crit_holds_for_its_cooldown_then_interrupts_the_idle)
{
    watchman_body& body = make_watchman();
    watchman_brain_unit* brain = brain_of(body);
    brain->light_damage_time = now();
    hit_info h;
    h.initiator = object_ref(foe.get());
    brain->on_hit(h);
    // on_hit() only leaves a pending mark; the crit is decided later by crit_rule(). The exchange
    // checks the mark and takes it away, as a consumer would, so the same hit is not handled
    // twice.
    ASSERT_TRUE(brain->hit_pending.exchange(false));
    brain->crit_rule();
    EXPECT_TRUE(brain->preconds.test(ai::precond_crit));
    EXPECT_EQ(brain->crit_time, now());
    EXPECT_EQ(brain->crit_cooldown_until, now() + 2000);
    // This lands exactly on the end of the cooldown, 1000 + 2000 = 3000, so the crit must be over
    // at that moment and not one millisecond later. Ending it also puts both time fields back to
    // 0.
    pass(2000);
    brain->update_preconds(100);
    EXPECT_FALSE(brain->preconds.test(ai::precond_crit));
    EXPECT_TRUE(brain->preconds.test(ai::precond_idle_interrupt));
    EXPECT_EQ(brain->crit_time, 0u);
    EXPECT_EQ(brain->crit_cooldown_until, 0u);
}

TEST_F(watchman_world, the_saved_brain_keeps_its_hold_aloof_type_and_stage)
{
    struct save_case {
        u8 type;
        u8 stage;
        u8 loaded_type;
        u8 loaded_stage;
        const char* line;
    };
    // Each value falls back on its own: type 7 loads as 0 while its stage 3 is kept, and stage 9
    // loads as 0 while its type 1 is kept. Either fallback must be logged; a null line means the
    // log is not looked at.
    const save_case cases[] = {
        {2, 2, 2, 2, nullptr},
        {7, 3, 0, 3, "saved type 7 is none"},
        {1, 9, 1, 0, "saved stage 9 is none"},
    };
    watchman_body& body = make_watchman();
    watchman_brain_unit* brain = brain_of(body);
    for (const save_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", stage " << int(c.stage));
        support::log_capture log;
        brain->hold_aloof = true;
        brain->watchman_cur_type = c.type;
        brain->overpower_task.stage = c.stage;
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
        // The live fields are overwritten between saving and loading, so a value found afterwards
        // in the first row has come through the archive.
        brain->hold_aloof = false;
        brain->watchman_cur_type = 0;
        brain->overpower_task.stage = 0;
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        brain->load_active(*in, 1);
        // A value out of range is replaced, not treated as a broken archive, so the stream must
        // still be good.
        EXPECT_FALSE(in->failed());
        EXPECT_TRUE(brain->hold_aloof);
        EXPECT_EQ(brain->watchman_cur_type, c.loaded_type);
        EXPECT_EQ(brain->overpower_task.stage, c.loaded_stage);
        if (c.line) {
            EXPECT_TRUE(log.has(c.line));
        }
    }
}

// ---- the pack -------------------------------------------------------------------------------

TEST_F(watchman_world, three_members_get_phases_a_third_apart_and_an_empty_slot_still_advances)
{
    gtl::intrusive_ptr<pack_t> pack = make_pack(3);
    pack->set_state({.flags = pack_t::flag_died});
    pack->update1();
    // Each member stands in the middle of its share of 100: 100 / 3 * (i + 0.5) gives 16.67, 50
    // and 83.33. The step writes this phase into the "state" parameter.
    const float expected[] = {16.666666f, 50.0f, 83.333336f};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_NEAR(state_of(*bodies[i]), expected[i], 1e-4f) << "member " << i;
        EXPECT_EQ(brain_of(*bodies[i])->group_model(), 2u);
        // The numbers come from the record: 6 is aggressive_orbit_radius, 700 below is
        // group_model_updated_time, and 4000 for the roar is roar_start_time.
        EXPECT_EQ(brain_of(*bodies[i])->group_orbit_radius(), 6.0f);
        EXPECT_TRUE(brain_of(*bodies[i])->preconds.test(ai::precond_group_state_changed));
        EXPECT_EQ(brain_of(*bodies[i])->group_melee_until, now() + 700);
    }
    EXPECT_EQ(pack->roar_until(), now() + 4000);
    // The middle member without an enemy is skipped, not closed up.
    brain_of(*bodies[1])->enemy = {};
    for (auto& body : bodies)
        body->graph_values()[0] = uskeleton::variant_t<6>::number(-1.0f);
    // The full state is set again because the first step consumed the death flag, and without a
    // flag a step hands out no phases.
    pack->set_state({.flags = pack_t::flag_died});
    pack->update1();
    // The outer members keep the phases of a pack of three. Closed up to two members they would
    // stand at 25 and 75.
    EXPECT_NEAR(state_of(*bodies[0]), 16.666666f, 1e-4f);
    EXPECT_EQ(state_of(*bodies[1]), -1.0f);
    EXPECT_NEAR(state_of(*bodies[2]), 83.333336f, 1e-4f);
    leave(*pack);
}

TEST_F(watchman_world, the_pack_cycle_of_hunting_aggression_and_fear)
{
    struct cycle_case {
        const char* name;
        pack_t::state before;
        u8 member_model;   // every member's model before the step
        u8 model;          // the pack's model after
        float radius;
        u32 flags;         // the flags left
    };
    // A fear timer equal to the present time already counts as run out; the second and fifth rows
    // rest on this.
    const u32 t = 1000;    // set in SetUp: the fear timer has run out
    // A death brings model 2 at radius 6, unless it was near the enemy and the fear timer has run
    // out, which brings model 3 at 25. With the timer at 0 no roar has armed it, so the same near
    // death gives aggression. In fear, a timer near the top of u32 is still ahead, and the death
    // is consumed without effect. When fear ends, model 1 returns at 12 and the flag stays for a
    // later step.
    const cycle_case cases[] = {
        {"a death: aggression", {.flags = pack_t::flag_died}, 1, 2, 6, 0},
        {"two deaths, one near, fear timer out: fear wins",
         {.flags = pack_t::flag_died | pack_t::flag_died_near, .fear_timer = t}, 1, 3, 25, 0},
        {"a death near the enemy before any roar: aggression",
         {.flags = pack_t::flag_died | pack_t::flag_died_near}, 1, 2, 6, 0},
        {"a death in fear while a member is in model 3: fear stays",
         {.flags = pack_t::flag_died, .fear_timer = 0xFFFFFFF0u, .model = 3, .orbit_radius = 25}, 3, 3, 25, 0},
        {"the fear timer ends: hunting again, the flags kept",
         {.flags = pack_t::flag_died, .fear_timer = t, .model = 3, .orbit_radius = 25}, 3, 1, 12, pack_t::flag_died},
        {"no flags: nothing", {.model = 2, .orbit_radius = 6}, 2, 2, 6, 0},
    };
    gtl::intrusive_ptr<pack_t> pack = make_pack(3);
    for (const cycle_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& body : bodies)
            brain_of(*body)->group_model_value = c.member_model;
        // set_state() replaces the whole state, and fields not named in a row start from their
        // defaults, so nothing carries over from the row before.
        pack->set_state(c.before);
        pack->update1();
        EXPECT_EQ(pack->pack_model(), c.model);
        EXPECT_EQ(pack->pack_orbit_radius(), c.radius);
        EXPECT_EQ(pack->pack_flags(), c.flags);
    }
    leave(*pack);
}

TEST_F(watchman_world, a_roar_arms_the_fear_and_a_close_death_after_it_starts_it)
{
    gtl::intrusive_ptr<pack_t> pack = make_pack(3);
    pack->roared();
    pack->update1();
    // The roar arms the timer with fear_start_time. At this stage it means the moment from which a
    // near death may start the fear.
    EXPECT_EQ(pack->fear_timer(), now() + 1500);
    pass(1500);
    // The foe stands at z = 10, so the distance is 3, inside the fear_distance of 5, and the death
    // is marked as near.
    bodies[0]->xform.c = {0, 0, 7, 1};
    pack->on_death(brain_of(*bodies[0]));
    EXPECT_EQ(pack->pack_flags(), u32(pack_t::flag_died | pack_t::flag_died_near)) << "3 m from the foe";
    pack->update1();
    EXPECT_EQ(pack->pack_model(), 3u);
    // The same timer now means the end of the fear: 2500 + 8000 = 10500. Its meaning depends on
    // the pack's model, so it must not be read without it.
    EXPECT_EQ(pack->fear_timer(), now() + 8000);
    EXPECT_EQ(brain_of(*bodies[1])->group_model(), 3u);
    leave(*pack);
}

TEST_F(watchman_world, a_pack_led_by_no_watchman_does_nothing)
{
    gtl::intrusive_ptr<pack_t> pack = make_pack(2);
    gtl::intrusive_ptr<dark_body> stranger{new dark_body};
    squad_member first;
    first.object = object_ref(stranger.get());
    // The stranger goes in at index 0, ahead of both watchmen, because the pack judges its leader
    // by the first entry alone.
    ASSERT_TRUE(pack->members().members.insert(0, first));
    // This state would change in a pack with a leader: the timer 1 is long past at time 1000, so
    // the fear would end and model 1 would follow.
    const pack_t::state fear = {.flags = pack_t::flag_died, .fear_timer = 1, .model = 3, .orbit_radius = 25};
    pack->set_state(fear);
    pack->update1();
    EXPECT_EQ(pack->pack_model(), 3u) << "not even the end of the fear";
    EXPECT_EQ(pack->pack_flags(), u32(pack_t::flag_died));
    // The entry refers to the stranger weakly, so dropping the last owner leaves the entry in its
    // place but empty. The step has to cope with that and not move on to the next member.
    stranger = nullptr;
    pack->update1();
    EXPECT_EQ(pack->pack_model(), 3u) << "an empty first entry";
    leave(*pack);
}

TEST_F(watchman_world, the_caller_is_refused_in_the_cooldown_or_while_one_exists_and_freed_when_it_goes)
{
    gtl::intrusive_ptr<pack_t> pack = make_pack(3);
    watchman_brain_unit* first = brain_of(*bodies[0]);
    watchman_brain_unit* second = brain_of(*bodies[1]);
    // One millisecond of cooldown left is enough to refuse, and a refused brain must not be
    // recorded as the caller.
    pack->set_state({.reinforcements_cooldown_until = now() + 1});
    EXPECT_FALSE(pack->get_reinforcements(first)) << "in the cooldown";
    EXPECT_EQ(pack->reinforcement_caller(), nullptr);
    pack->set_state({});
    EXPECT_TRUE(pack->get_reinforcements(first));
    EXPECT_FALSE(pack->get_reinforcements(second)) << "a caller exists";
    EXPECT_EQ(pack->reinforcement_caller(), first);
    // The caller's death frees the place and asks for another in fear.
    pack->on_death(first);
    EXPECT_EQ(pack->reinforcement_caller(), nullptr);
    // The place is free at once, but the pack also remembers by this flag that it was the caller
    // who died.
    EXPECT_NE(pack->pack_flags() & pack_t::flag_caller_died, 0u);
    // A caller's brain that goes leaves no dangling caller.
    EXPECT_TRUE(pack->get_reinforcements(second));
    // Giving the body an empty brain destroys the old one, so `second` must not be used after this
    // line. The pack holds only a pointer to its caller and has to drop it by then.
    bodies[1]->brain(std::unique_ptr<watchman_brain_unit>());
    EXPECT_EQ(pack->reinforcement_caller(), nullptr);
    leave(*pack);
}

// Counts how often it is told and can take itself off the pack's list from inside the call, which
// changes the list while the pack is going through it.
class recording_listener final : public watchman_pack_listener {
public:
    void on_reinforcements_summoned() override
    {
        ++told;
        if (leave_when_told && pack)
            pack->remove_listener(this);
    }
    int told = 0;
    bool leave_when_told = false;
    pack_t* pack = nullptr;
};

TEST_F(watchman_world, summoned_reinforcements_start_the_cooldown_and_tell_every_listener)
{
    gtl::intrusive_ptr<pack_t> pack = make_pack(2);
    recording_listener leaving, staying;
    leaving.leave_when_told = true;
    leaving.pack = pack.get();
    // The one that leaves is added first, so its removal happens before the other is reached; an
    // index that moves on regardless would skip the second listener.
    pack->add_listener(&leaving);
    pack->add_listener(&staying);
    ASSERT_TRUE(pack->get_reinforcements(brain_of(*bodies[0])));
    event(*bodies[0], events()->summon_wath);
    // The listeners are told, the caller released and the cooldown started by the time the step
    // after the event has run.
    pack->update1();
    EXPECT_EQ(leaving.told, 1);
    EXPECT_EQ(staying.told, 1) << "the first leaving while told skips nobody";
    EXPECT_EQ(pack->reinforcement_caller(), nullptr);
    EXPECT_EQ(pack->reinforcements_cooldown_until(), now() + 10000);
    // The overload without a caller is not held back by the cooldown started a moment ago: the
    // remaining listener is told a second time with no time passed.
    pack->get_reinforcements();
    pack->update1();
    EXPECT_EQ(leaving.told, 1) << "it left";
    EXPECT_EQ(staying.told, 2);
    // The listener is a local that is destroyed before the pack, so it is taken off the list while
    // it still exists.
    pack->remove_listener(&staying);
    leave(*pack);
}

TEST_F(watchman_world, the_fear_timer_restarts_unless_it_passed_lately)
{
    struct fear_case {
        const char* name;
        u32 timer;
        u32 after;
    };
    gtl::intrusive_ptr<pack_t> pack = make_pack(1);
    const u32 t = now();
    // From t = 1000, a timer ahead at 6000 is brought back to 2500, which is t plus
    // fear_start_time. One that passed 100 ms ago, at 900, is left alone, so fear that has just
    // become possible is not put off again.
    const fear_case cases[] = {
        {"in the future", t + 5000, t + 1500},
        {"passed long ago", t - 1500, t + 1500},
        {"passed lately", t - 100, t - 100},
    };
    for (const fear_case& c : cases) {
        SCOPED_TRACE(c.name);
        pack->set_state({.fear_timer = c.timer, .model = 3});
        pack->reset_fear();
        EXPECT_EQ(pack->fear_timer(), c.after);
    }
    leave(*pack);
}

// ---- the tasks ------------------------------------------------------------------------------

TEST_F(watchman_world, a_nearly_dead_watchman_in_fear_takes_heavy_damage_only_at_its_threshold)
{
    gtl::intrusive_ptr<pack_t> pack = make_pack(1);
    watchman_body& body = *bodies[0];
    watchman_brain_unit* brain = brain_of(body);
    watchman_scripted_task& task = brain->watchman_task();
    // The threshold is the health less fear_dhealth, and 10 - 20 falls below zero, so the least
    // threshold is used instead. The roar test shows the plain case: 100 - 20 = 80.
    body.health = 10;
    brain->group_model_value = 3;
    brain->preconds.set(ai::precond_group_state_changed);
    EXPECT_EQ(task.select_script(), ai::scr_watchman_fear);
    EXPECT_EQ(task.fear_threshold, watchman_scripted_task::least_fear_threshold);
    // The reinforcement call is the script in fear that heavy damage may
    // interrupt.
    task.cur_scr_id(ai::scr_get_reinforcements);
    ASSERT_EQ(task.current_scr(), ai::scr_get_reinforcements);
    // In fear, heavy damage may interrupt only once the health is down to the threshold. Light
    // damage is not held back by it.
    EXPECT_EQ(task.is_interrupts(ai::precond_heavy_damage), 0) << "health 10";
    EXPECT_EQ(task.is_interrupts(ai::precond_light_damage), 1);
    body.health = 0.001f;
    EXPECT_EQ(task.is_interrupts(ai::precond_heavy_damage), 1) << "at the threshold";
    // Outside model 3 the threshold has no say: the same health of 10, refused above, now lets the
    // interrupt through.
    brain->group_model_value = 1;
    body.health = 10;
    EXPECT_EQ(task.is_interrupts(ai::precond_heavy_damage), 1) << "out of fear";
    leave(*pack);
}

TEST_F(watchman_world, a_group_change_in_model_2_roars_only_in_the_roar_window)
{
    gtl::intrusive_ptr<pack_t> pack = make_pack(1);
    watchman_brain_unit* brain = brain_of(*bodies[0]);
    watchman_scripted_task& task = brain->watchman_task();
    brain->group_model_value = 2;
    pack->set_state({.roar_until = now() + 100});
    brain->preconds.set(ai::precond_group_state_changed);
    EXPECT_EQ(task.select_script(), ai::scr_watchman_roar);
    EXPECT_EQ(task.fear_threshold, 80.0f);
    // The time now equals roar_until, so the end of the window is no longer inside it.
    pass(100);
    brain->preconds.set(ai::precond_group_state_changed);
    // A crit gives the ordinary choice something definite to pick, which shows that
    // select_script() went on past the group change. That change is still used up, even though no
    // roar came of it.
    brain->preconds.set(ai::precond_crit);
    EXPECT_EQ(task.select_script(), ai::scr_monster_crit) << "the window closed: the ordinary choice";
    EXPECT_FALSE(brain->preconds.test(ai::precond_group_state_changed));
    leave(*pack);
}

TEST_F(watchman_world, the_overpower_task_runs_its_stages)
{
    watchman_body& body = make_watchman();
    watchman_brain_unit* brain = brain_of(body);
    watchman_overpower_task& task = brain->overpower_task;
    EXPECT_EQ(task.can_be_active(0, 0), 0) << "nothing set, stage 0";
    // Stage 2 makes the task available with no precondition set, and a nonzero value in either
    // argument rules it out again.
    task.stage = 2;
    EXPECT_EQ(task.can_be_active(0, 0), 1) << "stage 2";
    EXPECT_EQ(task.can_be_active(1, 0), 0);
    EXPECT_EQ(task.can_be_active(0, 1), 0);
    brain->preconds.set(ai::precond_avoid);
    EXPECT_EQ(brain->avoid_task.can_be_active(0, 0), 1);
    EXPECT_EQ(brain->avoid_task.can_be_active(0, 1), 0);

    struct part_case {
        const char* name;
        ai_script_part::value argument;
        u8 stage_before;
        u8 stage_after;
        const char* action;   // the current action afterwards (null: none asked)
        int ended;            // what part_start answers: 1 the part ended
        const char* failure;  // the failure reason (null: none yet)
    };
    // Argument 1 picks by stage: from 2 it asks for the medium action and stays, from 0 it asks
    // for the full one and moves to 3. Argument 0 resets the stage and ends the part. An unknown
    // integer or a value of another kind also ends it, with its own reason and the stage
    // untouched.
    const part_case cases[] = {
        {"argument 1, stage 2", uskeleton::variant_t<6>::uint32(1), 2, 2, "overpower_medium", 0, nullptr},
        {"argument 1, stage 0", uskeleton::variant_t<6>::uint32(1), 0, 3, "overpower", 0, nullptr},
        {"argument 0", uskeleton::variant_t<6>::uint32(0), 2, 0, nullptr, 1, nullptr},
        {"argument 7", uskeleton::variant_t<6>::uint32(7), 2, 2, nullptr, 1, "unknown data 2"},
        {"no integer", uskeleton::variant_t<6>::number(1.0f), 2, 2, nullptr, 1, "unknown data"},
    };
    for (const part_case& c : cases) {
        SCOPED_TRACE(c.name);
        task.stage = c.stage_before;
        // The action is emptied and the precondition set in each round, so an action name or a
        // cleared precondition found below belongs to this part.
        brain->current_action = {};
        brain->preconds.set(ai::precond_overpower);
        ai_script_part part;
        part.code = ai::part_overpower_action;
        part._data_0 = c.argument;
        EXPECT_EQ(task.part_start(part), c.ended);
        EXPECT_EQ(task.stage, c.stage_after);
        EXPECT_EQ(brain->current_action.name, c.action ? str_shared(c.action) : str_shared());
        if (c.action) {
            EXPECT_FALSE(brain->preconds.test(ai::precond_overpower));
        }
        if (c.failure) {
            EXPECT_STREQ(task.fail_reason(), c.failure);
        }
    }
}


// ---- the body ---------------------------------------------------------------------------------

namespace {

// Gives an empty name as "", because EXPECT_STREQ treats a null pointer and an empty string as
// different.
const char* text_of(const str_shared& name)
{
    return name.size() != 0 ? name.c_str() : "";
}

} // namespace

TEST_F(watchman_world, the_special_death_follows_the_blast_the_pack_and_the_callers_choice)
{
    struct death_case {
        const char* name;
        bool explosion;
        u16 body_part;  // of the hit bone
        std::vector<const char*> playable;
        bool pack_calls;  // its pack could be called for help
        const char* given;
        const char* expected;
    };
    // The choice goes in order. A blast looks at the body part first: 1 and 2 ask for the upper
    // death, 6 for the lower, each only if it can be played; failing that, a name from the caller
    // stands. After that comes the howl, if the pack could be called, taken even when it is not
    // playable. Last comes the body's own choice, which may leave the name empty.
    const death_case cases[] = {
        {"a blast on the upper body while the pack could be called", true, 1,
         {"die_hard_upper_body", "die_hard_lower_body"}, true, "", "die_hard_upper_body"},
        {"a blast on the lower body", true, 6, {"die_hard_upper_body", "die_hard_lower_body"}, false, "",
         "die_hard_lower_body"},
        {"a blast on the upper body without its action keeps the caller's name", true, 2, {"die_hard_lower_body"}, true,
         "die_fall", "die_fall"},
        {"a blast on no body part and no name goes on to the howl", true, 0, {"die_hard_upper_body"}, true, "",
         "die_howl"},
        {"a shot while the pack could be called: the howl without its action", false, 1, {"die"}, true, "",
         "die_howl"},
        {"a shot, standing, no pack call: the body's own choice", false, 1, {"die"}, false, "", "die"},
        {"a shot with no death to play leaves the name", false, 1, {}, false, "", ""},
    };
    watchman_body& body = make_watchman();
    watchman_brain_unit* brain = brain_of(body);
    for (const death_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hit below names bone 0, so the body part of that bone decides the case.
        bones_of(body).model->skeleton->bones[0].bp = c.body_part;
        // The set of playable actions belongs to the one shared body and would otherwise grow from
        // row to row.
        bones_of(body).script.playable.clear();
        for (const char* action : c.playable)
            bones_of(body).script.playable.insert(action);
        // The model is held at fear, so the type alone switches the call for help: type 1 calls,
        // type 0 does not.
        brain->watchman_cur_type = c.pack_calls ? 1 : 0;
        brain->group_model_value = watchman_group_brain_unit::model_fear;
        hit_info h;
        h.bone = 0;
        h.flags = c.explosion ? hit_info::explosion : 0;
        h.initiator = foe.get();
        str_shared name = *c.given ? str_shared(c.given) : str_shared();
        // The name goes both ways: the caller's proposal goes in and the chosen death comes out.
        body.play_die_spec_request(name, h);
        EXPECT_STREQ(text_of(name), c.expected);
        EXPECT_STREQ(text_of(body.last_death()), c.expected) << "the choice is kept for the demo";
    }
}

TEST_F(watchman_world, a_body_without_a_graph_has_the_deaths_it_has_motions_for)
{
    // With no animation graph, a death counts as playable when the skeleton has a motion of that
    // name, not when a script lists it.
    watchman_body& body = make_watchman({}, false);
    uskeleton::skeleton_value& data = *bones_of(body).model->skeleton;
    data.bones[0].bp = 8;
    data.motions.reset(new uskeleton::motions_value);
    // The name table maps to index 0, and the motion pushed next is the first in the list, so the
    // two must be filled in step.
    data.motions->names.get(str_shared("die_hard_upper_body")) = 0;
    EXPECT_TRUE(data.motions->motions.push_back(
        {object_test::new_motion({0, 30, 1.0f}), str_shared("die_hard_upper_body")}));
    hit_info blast;
    blast.bone = 0;
    blast.flags = hit_info::explosion;
    str_shared name;
    body.play_die_spec_request(name, blast);
    EXPECT_STREQ(text_of(name), "die_hard_upper_body");
    data.bones[0].bp = 6;
    // The name still holds the first answer, which would be taken as the caller's proposal, so it
    // is emptied before the second request.
    name = str_shared();
    body.play_die_spec_request(name, blast);
    EXPECT_STREQ(text_of(name), "") << "no motion for the lower body's death, no pack call, standing";
}

TEST(watchman_death, the_moving_death_follows_the_speeds_the_killers_distance_and_the_actions)
{
    struct moving_case {
        const char* name;
        watchman::moving_facts facts;
        const char* expected;
    };
    constexpr float none = watchman::no_killer;
    // The speed and the killer's distance are squares, the run and walk speeds are not. A speed of
    // 4 is 2 m/s, between the walk of 1 and the run of 3, whereas 16 is above the run's 9. A
    // distance of 64 is too near for the running death and 66 is enough; no killer counts as far.
    // The two flags say whether the running and the walking death can be played.
    const moving_case cases[] = {
        {"faster than the run, the killer beyond sqrt(65) m", {16, 3, 1, 66, true, true}, "die_running"},
        {"faster than the run, no killer", {16, 3, 1, none, true, true}, "die_running"},
        {"the killer 8 m away exactly: the walk follows", {16, 3, 1, 64, true, true}, "die_walking"},
        {"the killer 8 m away, no walking death either", {16, 3, 1, 64, true, false}, nullptr},
        {"no running death", {16, 3, 1, 100, false, true}, "die_walking"},
        {"between the walk and the run", {4, 3, 1, none, true, true}, "die_walking"},
        {"at the walk speed exactly", {1, 3, 1, none, true, true}, nullptr},
        {"slower than the walk", {0.25f, 3, 1, none, true, true}, nullptr},
    };
    for (const moving_case& c : cases) {
        SCOPED_TRACE(c.name);
        const str_shared* death = watchman::moving_death(c.facts);
        // No death comes back as a null pointer, so both sides are turned into the same text
        // before they are compared.
        EXPECT_STREQ(death ? death->c_str() : "(none)", c.expected ? c.expected : "(none)");
    }
}

TEST_F(watchman_world, idle2walk_draws_once_and_writes_the_gait_only_where_mode_is)
{
    watchman_body& plain = make_watchman();
    watchman_body& gaited = make_watchman({"mode"});
    const u16 mode = gaited.anim_param_index(::params()->mode);
    // 0xFFFF is the index of a parameter that is not there, so the write checked below has a real
    // slot.
    ASSERT_NE(mode, u16(0xFFFF));
    for (watchman_body* body : {&plain, &gaited}) {
        SCOPED_TRACE(body == &plain ? "without \"mode\"" : "with \"mode\"");
        const auto before = std::vector<float>{body->graph_values()[0].fp32(), body->graph_values()[1].fp32(),
                                               body->graph_values()[2].fp32()};
        // The draw comes from the game's shared random sequence. Its seed must move by exactly one
        // step for both bodies, so a skeleton without "mode" does not shift later draws.
        const u32 start = urandom::game.seed;
        body->on_signal(::signals()->idle2walk);
        const u32 stepped = urandom::simple::step(start);
        EXPECT_EQ(urandom::game.seed, stepped) << "one draw, whatever the skeleton";
        for (u16 i = 0; i < 3; ++i)
            EXPECT_EQ(body->graph_values()[i].fp32(), before[i]) << "the brain's parameters stay";
        if (body == &gaited) {
            // The gait is the draw modulo 3, so 0, 1 or 2, computed from the seed after the step
            // and not from the one before it.
            EXPECT_EQ(body->graph_values()[mode].fp32(), float(urandom::simple::draw_of(stepped) % 3));
        }
    }
    const u32 start = urandom::game.seed;
    plain.on_signal(::signals()->walk2idle);
    EXPECT_EQ(urandom::game.seed, start) << "other signals draw nothing";
}

} // namespace watchman_cases
