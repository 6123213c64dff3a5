// The ziruver: its melee alternation, the crit and the jump crit by the
// "jump_crit_on" window, the end of the crit cooldown, its script choice
// and fail scripts, the overpower task's stage and saved form, the
// aggressor's hand-over in its pack, its way to escape and return covers,
// the map's height on its clamped steps, and the "mode" draw of its level
// data.

#include <gtest/gtest.h>

#include "ai/cover/ucover.h"
#include "ai/squads/brain_group_storage.h"
#include "ai/movement/movement_types.h"
#include "ai/scripts/ai_script_manager.h"
#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/urandom.h"
#include "formats/content_writers.h"
#include "game/monsters/plain_monsters.h"
#include "game/monsters/ziruver/ziruver.h"
#include "game/monsters/ziruver/ziruver_brain_unit.h"
#include "game/monsters/ziruver/ziruver_group_brain_unit.h"
#include "game/name_tables.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace ziruver_cases {

using ziruver_body = uobject_t<ziruver, 0, 25>;
using dark_body = uobject_t<dark, 0, 25>;
using object_ref = gtl::weak_ptr<uobject>;

// The archive reads through a pointer into bytes, so callers keep the buffer in a local while they
// load from it.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// One ziruver with its brain and a dark as its foe, on a manual clock. Tests call the brain's
// steps by hand rather than running whole updates, which lets them check the state between two
// steps.
class ziruver_brain : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals are set before the body is constructed, and so are its record and health.
        // The crit cooldown of 2000 ms returns in later expectations as now() + 2000.
        g_entities = &registry;
        g_level = &level;
        record.crit_cooldown = 2000;
        body->params = &record;
        body->health = 100;
        body->_construct();
        base_brain_unit* unit = body->base_brains();
        // The brain is reached by asking whether it is a monster's and then whether it is a
        // ziruver's. A null at either question is carried on, so the assertion below reports it
        // instead of a crash.
        monster_brain_unit* monster_brain = unit ? unit->is_monster_brains() : nullptr;
        brain = monster_brain ? monster_brain->is_ziruver_brains() : nullptr;
        ASSERT_NE(brain, nullptr) << "the ziruver thinks with its own brain";
        // The foe is not constructed. It serves the tests as an object that references can name,
        // as a hit's initiator or the brain's enemy.
        foe->health = 100;
        // A value of 0 in crit_time and crit_cooldown_until means not set, so the clock has to be
        // past 0 before a crit stores its time.
        pass(1000);
    }
    void TearDown() override
    {
        g_level = nullptr;
        g_entities = nullptr;
    }
    u32 now() const { return engine.timing().engine_time(); }
    // The clock moves at most 200 ms a frame.
    void pass(u32 ms)
    {
        // Splits the time into frames: pass(500) advances by 200, 200 and then 100. The last step
        // is outside the loop and is at most 200.
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }
    void event(const str_shared& name)
    {
        uskeleton::time_tag tag;
        tag.name = name;
        // The tag enters through the body, as one from a motion would, so a test also covers the
        // way from there to the brain and its tasks.
        body->on_event(tag, 0, 0);
    }
    // A hit by the foe, taken by the brain's next update.
    void crit_hit()
    {
        hit_info h;
        h.initiator = object_ref(foe.get());
        // on_hit merely keeps the hit and raises hit_pending. Deciding whether it is a crit is
        // left to crit_rule, which is called here in the update's place after the flag is taken
        // down.
        brain->on_hit(h);
        // Inside a helper a failed assertion leaves the helper alone; the calling test goes on,
        // with the failure recorded.
        ASSERT_TRUE(brain->hit_pending.exchange(false));
        brain->crit_rule();
    }

    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    monster::static_params record;
    gtl::intrusive_ptr<ziruver_body> body{new ziruver_body};
    gtl::intrusive_ptr<dark_body> foe{new dark_body};
    ziruver_brain_unit* brain = nullptr;
};

TEST_F(ziruver_brain, the_melee_attack_is_held_300_ms_then_the_other_one_comes)
{
    const str_shared melee_0("melee_attack_0"), melee_1("melee_attack_1");
    EXPECT_EQ(brain->trans_action(melee_0), melee_1) << "the first request, with no choice held";
    pass(100);
    EXPECT_EQ(brain->trans_action(melee_0), melee_1) << "100 ms later: held";
    // 100 and 300 ms make 400 since the first choice, past the 300 ms hold. The request in between
    // must not have extended it.
    pass(300);
    EXPECT_EQ(brain->trans_action(melee_0), melee_0) << "400 ms after the first: the other one";
    // The deadline and the choice share one number: lowest bit 1 stood for melee_attack_1, and 0
    // now stands for melee_attack_0. Code that compares or sets the deadline must allow for that
    // bit.
    EXPECT_EQ(brain->melee_pick_until & 1u, 0u) << "the choice in the deadline's lowest bit";
    // Names other than the melee attack's pass through unchanged.
    EXPECT_EQ(brain->trans_action(str_shared("idle")), str_shared("idle"));
}

TEST_F(ziruver_brain, a_crit_inside_the_jump_crit_window_is_a_jump_crit)
{
    event(events()->jump_crit_on);
    // The window has no close tag yet, so half a second later it is still open and the hit becomes
    // a jump crit.
    pass(500);
    crit_hit();
    EXPECT_TRUE(brain->preconds.test(ai::precond_jump_crit));
    EXPECT_FALSE(brain->preconds.test(ai::precond_crit));
    EXPECT_EQ(brain->overpower_action(1), str_shared("overpower_jump"));
    EXPECT_EQ(brain->crit_cooldown_until, now() + 2000);

    // The flags and the cooldown are cleared by hand so that the second hit is judged afresh and
    // not as one that falls into the first crit's cooldown.
    brain->preconds = {};
    brain->crit_cooldown_until = 0;
    event(events()->jump_crit_on);
    // The window is opened and closed at the same engine time. The closing tag must win, which
    // leaves an ordinary crit.
    event(events()->jump_crit_off);
    crit_hit();
    EXPECT_TRUE(brain->preconds.test(ai::precond_crit));
    EXPECT_FALSE(brain->preconds.test(ai::precond_jump_crit));
    EXPECT_EQ(brain->overpower_action(2), str_shared("overpower_medium"));
}

TEST_F(ziruver_brain, a_hit_from_nobody_or_while_overpowered_is_no_crit_and_a_second_hit_keeps_the_first_time)
{
    hit_info from_nobody;
    brain->on_hit(from_nobody);
    EXPECT_FALSE(brain->hit_pending.load()) << "no initiator: nothing kept";
    // The hit is still accepted by on_hit, as crit_hit asserts, and it is crit_rule that turns it
    // down while the overpower flag is set.
    brain->preconds.set(ai::precond_overpower);
    crit_hit();
    EXPECT_FALSE(brain->preconds.test(ai::precond_crit));
    brain->preconds = {};
    crit_hit();
    const u32 first = brain->crit_time;
    EXPECT_EQ(first, now());
    pass(500);
    // With the first crit at time t the cooldown ran to t + 2000. This hit at t + 500 moves the
    // end to t + 2500, while crit_time stays at t.
    crit_hit();
    EXPECT_EQ(brain->crit_time, first) << "the cooldown had started";
    EXPECT_EQ(brain->crit_cooldown_until, now() + 2000) << "and starts again";
}

TEST_F(ziruver_brain, the_crit_scripts_come_first_and_the_failed_wander_snarls)
{
    ziruver_scripted_task& task = brain->ziruver_task();
    brain->preconds.set(ai::precond_crit);
    EXPECT_EQ(task.select_script(), ai::scr_monster_crit);
    brain->preconds = {};
    brain->preconds.set(ai::precond_jump_crit);
    EXPECT_EQ(task.select_script(), ai::scr_monster_jump_crit);
    brain->preconds = {};
    // A clamp on the map's edge sets a deadline at a random 300 to 999 ms from now. The range is
    // checked because the exact draw is not known.
    brain->on_ai_map_clamping();
    const u32 due = brain->hold_aloof_ex_until - now();
    EXPECT_GE(due, 300u);
    EXPECT_LE(due, 999u);
    EXPECT_EQ(task.select_script(), ai::scr_monster_hold_aloof_ex);
    // Choosing the script uses the request up. The clock has not moved between the two calls, so
    // it is the first selection, not the deadline passing, that ends it.
    EXPECT_NE(task.select_script(), ai::scr_monster_hold_aloof_ex) << "once";

    for (ai::scripts wander : {ai::scr_monster_wander_medium, ai::scr_monster_wander_standoff}) {
        // select_fail_script answers for the script committed last, so each case commits the
        // script that is supposed to have failed before asking.
        task.commit_scr(wander);
        EXPECT_EQ(task.select_fail_script(), ai::scr_ziruver_wander_fail_snarl);
    }
    task.commit_scr(ai::scr_monster_chase_enemy);
    EXPECT_EQ(task.select_fail_script(), ai::scr_fail);
    task.commit_scr(ai::scr_monster_hold_aloof);
    // After this script the choice may go either way. Eight rounds accept both results and would
    // catch a third one, without requiring that both turn up.
    for (int i = 0; i < 8; ++i) {
        const ai::scripts next = task.select_fail_script();
        EXPECT_TRUE(next == ai::scr_monster_hold_aloof_ex || next == ai::scr_fail) << next;
    }
}

TEST_F(ziruver_brain, the_overpower_task_holds_a_jump_crit_and_loads_a_bad_stage_as_none)
{
    ziruver_overpower_task& task = brain->overpower_task;
    EXPECT_EQ(task.can_be_active(0, 0), 0);
    brain->preconds.set(ai::precond_jump_crit);
    EXPECT_EQ(task.can_be_active(0, 0), 1);
    // The same flag with a first argument of 1 gives 0, so the jump crit alone is not enough for
    // the task to become active.
    EXPECT_EQ(task.can_be_active(1, 0), 0);
    // Selecting has a side effect: it moves the stage to stage_jump_crit. That stage keeps the
    // task eligible after the flag is gone.
    EXPECT_EQ(task.select_script(), ai::scr_monster_jump_crit);
    EXPECT_EQ(task.stage, ziruver_overpower_task::stage_jump_crit);
    brain->preconds = {};
    EXPECT_EQ(task.can_be_active(0, 0), 1) << "while the stage is not 0";
    // Asked again from the jump crit's stage, the task gives the idle script and puts the stage
    // back to 0, which ends its claim to be active.
    EXPECT_EQ(task.select_script(), ai::scr_nosach_idle);
    EXPECT_EQ(task.stage, 0);

    // 255 and 2 are stages the loader knows and must come back unchanged. 7 is unknown and has to
    // load as 0 with one log line.
    for (u8 saved : {u8(255), u8(2), u8(7)}) {
        SCOPED_TRACE(int(saved));
        task.stage = saved;
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { task.save_active(out, body.get()); });
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        // Created inside the loop, so the count below covers this round's load alone.
        support::log_capture log;
        // 1 is none of the results expected below, so a load that left the stage alone would be
        // noticed.
        task.stage = 1;
        task.load_active(*in, body.get(), 1);
        EXPECT_EQ(task.stage, saved == 7 ? 0 : saved);
        EXPECT_EQ(log.count("! ziruver overpower task: saved stage 7"), saved == 7 ? 1 : 0) << "one line for the unknown stage";
    }
}

TEST_F(ziruver_brain, the_overpower_motions_tags_set_its_stage_unless_a_clamp_holds)
{
    ziruver_overpower_task& task = brain->overpower_task;
    // A tag sets the stage outright and does not count up: from 255 the third tag gives 3. While a
    // clamp holds, the second tag leaves 1 as it is.
    const struct {
        const char* name;
        bool clamping;
        const str_shared* tag;
        u8 before, after;
    } cases[] = {
        {"first stage", false, &events()->shoot_stage_1, 0, 1},
        {"second stage", false, &events()->shoot_stage_2, 1, 2},
        {"last stage", false, &events()->shoot_stage_3, 255, 3},
        {"while clamped", true, &events()->shoot_stage_2, 1, 1},
        {"another tag", false, &events()->shoot, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        task.stage = c.before;
        task.ai_map_clamping = c.clamping;
        event(*c.tag);
        EXPECT_EQ(task.stage, c.after) << "through the body, the monster and the brain";
    }
    task.stage = 255;
    body->on_signal(signals()->jump_crit_stop);
    EXPECT_EQ(task.stage, 0) << "the signal ends the stage";
}

TEST_F(ziruver_brain, a_clamp_asks_for_the_clamps_overpower_once_and_not_at_the_last_stage)
{
    ziruver_overpower_task& task = brain->overpower_task;
    // At stage 3 the clamp is refused altogether: neither the task's own flag nor the brain's is
    // set.
    task.stage = 3;
    task.on_ai_map_clamp();
    EXPECT_FALSE(task.ai_map_clamping) << "the motion got to its last stage";
    EXPECT_FALSE(brain->preconds.test(ai::precond_overpower_clamp));

    task.stage = 1;
    task.on_ai_map_clamp();
    EXPECT_TRUE(task.ai_map_clamping);
    EXPECT_TRUE(brain->preconds.test(ai::precond_overpower_clamp));
    EXPECT_EQ(task.select_script(), ai::scr_monster_overpower_clamp);
    // The brain's flag is taken away while the task's ai_map_clamping stays set. A second clamp
    // then has to be ignored because of the task's flag, and the brain's flag staying clear shows
    // it.
    brain->preconds.reset(ai::precond_overpower_clamp);
    task.on_ai_map_clamp();
    EXPECT_FALSE(brain->preconds.test(ai::precond_overpower_clamp)) << "one clamp is held at a time";

    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { task.save_active(out, body.get()); });
    // Cleared after the save, so the load has to bring it back.
    task.ai_map_clamping = false;
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    task.load_active(*in, body.get(), 1);
    EXPECT_TRUE(task.ai_map_clamping) << "saved with the stage";
    EXPECT_EQ(task.stage, 1);

    // Set by hand so that its removal by on_deactivate can be seen along with the stage and the
    // clamp.
    brain->preconds.set(ai::precond_overpower);
    task.on_deactivate(0);
    EXPECT_EQ(task.stage, 0);
    EXPECT_FALSE(task.ai_map_clamping);
    EXPECT_FALSE(brain->preconds.test(ai::precond_overpower)) << "leaving the task ends the overpower";
}

TEST_F(ziruver_brain, a_ziruver_joins_only_a_ziruver_pack)
{
    gtl::intrusive_ptr<dark_body> dark{new dark_body};
    // Both bodies point at this one record, so the switch applies to the ziruver and to the dark
    // alike.
    record.group_behavior = true;
    dark->params = &record;
    dark->health = 100;
    dark->_construct();
    base_brain_unit* darks = dark->base_brains();
    ASSERT_NE(darks, nullptr);
    darks->group_name(str_shared("mixed"));
    darks->add_to_group();
    ASSERT_NE(darks->group_ptr(), nullptr) << "the dark forms a plain squad";

    support::log_capture log;
    // The name is already taken by the dark's squad. Joining must fail with one log line and leave
    // the ziruver without a group, not turn the existing squad into a pack.
    brain->group_name(str_shared("mixed"));
    brain->add_to_group();
    EXPECT_EQ(brain->group_ptr(), nullptr);
    EXPECT_EQ(log.count("!G squad mixed is of another kind"), 1u);

    brain->group_name(str_shared("pack"));
    brain->add_to_group();
    ASSERT_NE(brain->group_ptr(), nullptr) << "its own squad, a ziruver pack";
    EXPECT_TRUE(brain->can_be_in_group(*brain->group_ptr()));
    // Both leave their squads before the names are removed. The storage is shared by the whole
    // program, and a squad left under either name would still be there for a later test.
    darks->remove_from_group();
    brain->remove_from_group();
    for (const char* name : {"mixed", "pack"})
        (void)group_storage().remove(str_shared(name));
}

TEST_F(ziruver_brain, the_brains_save_state_carries_the_jump_crits_stage)
{
    brain->overpower_task.stage = ziruver_overpower_task::stage_jump_crit;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
    // Wiped between save and load, so the stage checked below must have come through the brain's
    // own save and not from memory.
    brain->overpower_task.stage = 0;
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    brain->load_active(*in, 1);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(brain->overpower_task.stage, ziruver_overpower_task::stage_jump_crit);
}

TEST_F(ziruver_brain, an_overfought_aggressor_holding_aloof_hands_the_role_on)
{
    gtl::intrusive_ptr<ziruver_group_brain_unit> pack(new ziruver_group_brain_unit(str_shared("pack")));
    pack->construct();
    gtl::intrusive_ptr<ziruver_body> other{new ziruver_body};
    other->params = &record;
    other->health = 100;
    other->_construct();
    // Members are numbered in the order they are added: the fixture's body is 0 and the other is
    // 1. aggressor() gives such a number.
    ASSERT_TRUE(pack->members().add(body.get()));
    ASSERT_TRUE(pack->members().add(other.get()));
    brain->group = pack;
    brain->enemy = object_ref(foe.get());
    pack->sync_role(brain);
    EXPECT_EQ(brain->role_value, u32(monster_brain_unit::role_aggressive));
    EXPECT_EQ(pack->aggressor(), 0u);

    // A time 5 seconds ahead. Until it is past, starting to hold aloof does not count as
    // overfought and the role stays where it is.
    brain->overfight = now() + 5000;
    brain->on_new_scr(ai_script_manager::instance().scr_by_id(ai::scr_monster_hold_aloof));
    EXPECT_EQ(pack->aggressor(), 0u) << "not overfought: it keeps the role";
    EXPECT_EQ(brain->crit_time, 0u);

    // 6 seconds take the clock beyond the 5 set above. The same script started now moves the role
    // from member 0 to member 1.
    pass(6000);
    brain->on_new_scr(ai_script_manager::instance().scr_by_id(ai::scr_monster_hold_aloof));
    EXPECT_EQ(pack->aggressor(), 1u) << "overfought: the next member";
    EXPECT_EQ(brain->crit_time, 0u) << "cleared by the hand-over";
    // The hand-over changes the pack. The brain's own role_value follows when sync_role runs for
    // it.
    pack->sync_role(brain);
    EXPECT_EQ(brain->role_value, u32(monster_brain_unit::role_passive));
    // The fixture's brain outlives this test's locals, so it lets go of the pack here.
    brain->group = nullptr;
}

TEST_F(ziruver_brain, the_crit_cooldown_ends_both_crits_and_interrupts_the_idle)
{
    crit_hit();
    ASSERT_TRUE(brain->preconds.test(ai::precond_crit));
    ai::preconds kept = {};
    // The second argument starts empty and receives the flags that are to survive, so a crit still
    // waiting is not lost when the script changes.
    brain->preserve_preconds(brain->preconds, kept);
    EXPECT_TRUE(kept.test(ai::precond_crit)) << "carried over a script change";
    // Exactly the length of the cooldown: the update must treat the end as reached at this time
    // and not a millisecond later. It then sets both crit times back to 0, meaning none.
    pass(2000);
    brain->update_preconds(100);
    EXPECT_FALSE(brain->preconds.test(ai::precond_crit));
    EXPECT_TRUE(brain->preconds.test(ai::precond_idle_interrupt));
    EXPECT_EQ(brain->crit_cooldown_until, 0u);
    EXPECT_EQ(brain->crit_time, 0u);
}

// The brain's script task current, running `id`.
void run_script(monster_brain_unit& brain, ai::scripts id)
{
    // The script task's place in the list is not known here, so indices are tried until it is the
    // current one. The bound of 32 stops the search, and the assertion below tells whether it
    // succeeded.
    for (u32 i = 0; i < 32 && brain.tasks.cur_task() != &brain.task(); ++i)
        brain.tasks.cur_task_idx(i);
    ASSERT_EQ(brain.tasks.cur_task(), &brain.task());
    brain.task().cur_scr_id(id);
}

TEST_F(ziruver_brain, a_clamped_step_takes_the_maps_height_on_the_map_and_the_ziruvers_in_its_melee_too)
{
    // A dark beside it thinks with the plain monster brain.
    gtl::intrusive_ptr<dark_body> dark_one{new dark_body};
    dark_one->health = 100;
    dark_one->params = &record;
    dark_one->_construct();
    base_brain_unit* plain = dark_one->base_brains();
    ASSERT_NE(plain, nullptr);
    monster_brain_unit& other = *plain->is_monster_brains();
    // Both brains get the same flags, script and place, so a row shows where they part. While
    // biting, the plain brain does not trace and the ziruver does; when jumping back it traces
    // even with no flags and off the map.
    const struct {
        const char* name;
        u32 flags;
        ai::scripts script;
        bool on_map;
        bool plain_traces, ziruver_traces;
    } cases[] = {
        {"chasing on the map", 1, ai::scr_monster_chase_enemy, true, true, true},
        {"no clamp flags", 0, ai::scr_monster_chase_enemy, true, false, false},
        {"off the map", 1, ai::scr_monster_chase_enemy, false, false, false},
        {"biting", 1, ai::scr_melee_attack, true, false, true},
        {"waiting to bite", 1, ai::scr_melee_attack_wait, true, true, true},
        {"jumping back off the map, no flags", 0, ai::scr_melee_jump_back, false, false, true},
    };
    // Hung on a parent, a body is on the map without agents of its own.
    gtl::intrusive_ptr<dark_body> holder{new dark_body};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The casts give the list one element type, as the two bodies are of different classes.
        for (base_npc* b : {static_cast<base_npc*>(body.get()), static_cast<base_npc*>(dark_one.get())})
            b->parent = c.on_map ? object_ref(holder.get()) : object_ref();
        run_script(*brain, c.script);
        run_script(other, c.script);
        EXPECT_EQ(other.trace_ai_map_height(c.flags), c.plain_traces);
        EXPECT_EQ(brain->trace_ai_map_height(c.flags), c.ziruver_traces);
    }
    // The holder is a local of this test while the body belongs to the fixture, so the link is
    // undone before the holder goes.
    body->parent = object_ref();
    dark_one->parent = object_ref();
}

// The cover types the movement cases hold covers of, by their type class.
class ziruver_covers : public ziruver_brain {
protected:
    void SetUp() override
    {
        ziruver_brain::SetUp();
        // Positions 0 to 3 of the table get classes 1, 3, 4 and 5. The cases below name positions:
        // 1 is class 3, the escape cover, and 2 is class 4, the return cover.
        for (u8 type_class : {u8(1), u8(3), u8(4), u8(5)}) {
            ucover::cover_type type;
            type.type = type_class;
            ASSERT_TRUE(ucover_manager->cover_types.push_back(type));
        }
    }
    void TearDown() override
    {
        // Undone in reverse: the brain drops its cover while the type table still exists, the
        // table is emptied, and the base fixture goes last.
        brain->held_cover = {};
        ucover_manager->cover_types.clear();
        ziruver_brain::TearDown();
    }
    // The brain holds a cover of the table's type `index` (none: no cover).
    void hold_cover(int index)
    {
        held = nullptr;
        if (index >= 0) {
            // Made without the cover manager and given nothing but its type, which is what these
            // cases depend on.
            held = new ucover::cover;
            held->cover_type_id = u8(index);
        }
        brain->held_cover = gtl::weak_ptr<ucover::cover>(held.get());
    }
    // Owns the cover for the test. The brain has a weak reference, which would be empty at once if
    // nothing else held the cover.
    gtl::intrusive_ptr<ucover::cover> held;
};

TEST_F(ziruver_covers, toward_an_escape_or_return_cover_it_faces_its_steps_and_does_not_strafe)
{
    const struct {
        const char* name;
        int cover;
        // Position 9 lies past the four entries. It must count as an ordinary cover and must not
        // be used to read beyond the table.
        bool escape_return;
    } cases[] = {{"no cover", -1, false},     {"a plain cover", 0, false}, {"an escape cover", 1, true},
                 {"a return cover", 2, true}, {"type class 5", 3, false},  {"a type past the table", 9, false}};
    // Used as a mask, so that the comparison leaves out other flags the override may have set on
    // the goal.
    constexpr u32 own_ways = ai_local_movement_goal::facing_from_yaw | ai_local_movement_goal::disable_strafing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hold_cover(c.cover);
        EXPECT_EQ(brain->escape_return_cov(), c.escape_return);
        ai_local_movement_goal goal;
        (void)brain->override_move_facing(goal, 0.05f);
        EXPECT_EQ(goal.flags & own_ways, c.escape_return ? own_ways : 0u);
    }
}

TEST_F(ziruver_covers, its_speed_is_its_states_own_toward_such_a_cover_and_at_least_that_on_a_chase)
{
    // The run row by state (free, alert, danger); the brain runs alerted.
    record.speeds[3] = {3, 4, 6};
    brain->movement_type = 4;
    brain->anim_state = ai::anim_alert;
    // Asserted first because the expected speeds assume a factor of 1. With another factor the
    // numbers in the table would be off for a reason that has nothing to do with the rule.
    ASSERT_FLOAT_EQ(body->anim_speed_coef(), 1);
    // Toward an escape or return cover under a bound the speed is replaced, so 1 and 9 both become
    // 4. On a chase it is a lower limit: 1 and 2 rise to 4, while 5 stays. On a route's last point
    // the asked speed is left alone.
    const struct {
        const char* name;
        int cover;
        bool bound;
        u32 points;
        u32 goal;
        float asked, clamped;
    } cases[] = {
        {"escaping under a bound: faster", 1, true, 0, ai::goal_point, 1, 4},
        {"escaping under a bound: slower", 2, true, 0, ai::goal_point, 9, 4},
        {"escaping, no bound", 1, false, 0, ai::goal_point, 1, 1},
        {"a plain cover under a bound", 0, true, 0, ai::goal_point, 1, 1},
        {"chasing the enemy on a route", -1, false, 2, ai::goal_enemy, 1, 4},
        {"chasing the target on a route", -1, false, 3, ai::goal_target, 2, 4},
        {"chasing faster than its own", -1, false, 2, ai::goal_enemy, 5, 5},
        {"the route's last point", -1, false, 1, ai::goal_enemy, 1, 1},
        {"walking to a point", -1, false, 2, ai::goal_point, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hold_cover(c.cover);
        // 255 stands for no bound, and 2 is a bound. It matters together with the cover: a bound
        // with a plain cover changes nothing.
        brain->min_movement_type = c.bound ? 2 : 255;
        ai_path_manager& path = brain->animation.path_manager;
        // The path belongs to the brain and is used by all the cases, so the points of the
        // previous one are removed first.
        path.waypoints.clear();
        for (u32 i = 0; i < c.points; ++i)
            ASSERT_TRUE(path.waypoints.push_back({}));
        path.goaltype_value = c.goal;
        float speed = c.asked;
        brain->clamp_move_speed(speed, 0, 0);
        EXPECT_FLOAT_EQ(speed, c.clamped);
    }
    brain->animation.path_manager.waypoints.clear();
}

TEST(ziruver_body_cases, the_level_data_draws_once_more_than_a_plain_monster_whatever_the_skeleton)
{
    support::frame_level level;
    g_level = &level;
    gtl::intrusive_ptr<dark_body> plain{new dark_body};
    gtl::intrusive_ptr<ziruver_body> body{new ziruver_body};
    // Both bodies load from an archive without data, so the difference in draws cannot come from
    // what was read.
    const vfx::bytes empty = vfx::archive_bytes(0, [](u_archive&) {});
    // Taken after both bodies exist, which keeps draws made while creating them out of the count.
    const u32 start = urandom::game.seed;
    {
        u_archive_ptr in = reader_of(empty);
        plain->load_dynamic(*in, 1);
    }
    const u32 after_plain = urandom::game.seed;
    // The generator is rewound so that the ziruver starts from the same seed as the dark. If it
    // draws once more, its final seed is the dark's moved on by one step.
    urandom::game.seed = start;
    {
        u_archive_ptr in = reader_of(empty);
        body->load_dynamic(*in, 1);
    }
    EXPECT_EQ(urandom::game.seed, urandom::simple::step(after_plain)) << "one draw, with no \"mode\" to write";
    EXPECT_EQ(ziruver::mode_of_draw(0), 1.0f);
    EXPECT_EQ(ziruver::mode_of_draw(1), 0.0f);
    // The level is a local of this test, so the global must not keep pointing at it.
    g_level = nullptr;
}

} // namespace ziruver_cases
