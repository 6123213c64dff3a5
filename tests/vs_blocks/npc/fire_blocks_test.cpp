// The fire control and weapon handling blocks: open fire's calls, its
// "finish" rule and its level data (bursts raised on load, the flag bits),
// one shot at a weapon on the ground and in a human's hands, the human's
// mode switches, the set-enemy failures in their order, the ammo-spend
// bands and subscriptions, the reload request and its withdrawal.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/uobject_t.h"
#include "level/npc_script_writer.h"
#include "support/log_capture.h"
#include "vs_blocks/npc/fire_blocks.h"
#include "vs_blocks/npc/set_enemy_block.h"
#include "vs_blocks/npc/weapon_blocks.h"

namespace fire_block_cases {

using strings = std::vector<std::string>;

// A human that notes what it is asked to fire.
class shooter : public net_human {
public:
    shooter() { health = 100; }
    // Notes each order as its two numbers, so a start with weapon only set reads "fire 1 1" and a
    // stop "fire 0 1". The action's address is kept too, so that a test can check which block gave
    // the order.
    int vs_fire(const vs::iaction_fire* action, int start, int weapon_only) override
    {
        journal.push_back("fire " + std::to_string(start) + " " + std::to_string(weapon_only));
        read = action;
        return 1;
    }
    int vs_one_shot(int a, int b) override
    {
        journal.push_back("human shot " + std::to_string(a) + " " + std::to_string(b));
        return 0;
    }
    // Notes whether the callback handed over was empty, then passes it on. The call to the base
    // must stay: the reload test reads vs_finish_reload afterwards and expects it to be withdrawn.
    void vs_unlink(const serializable_callback& callback) override
    {
        journal.push_back(callback.empty() ? "unlink none" : "unlink");
        human::vs_unlink(callback);
    }
    strings journal;
    // The block that last called vs_fire. It is compared by address only and not owned here.
    const vs::iaction_fire* read = nullptr;
};
using body = uobject_t<shooter, 0, 25>;

// A gun: one shot at a time, noted.
class gun : public centity {
public:
    // Keeps both arguments as text, "0 1" for a = 0 and b = 1, so a test can compare the whole
    // list of shots in order.
    int vs_one_shot(int a, int b) override
    {
        shots.push_back(std::to_string(a) + " " + std::to_string(b));
        return 1;
    }
    strings shots;
};
using gun_object = uobject_t<gun, 0, 25>;

class fire_blocks : public trigger_test::trigger_world {
protected:
    // Creates, names and registers an object, and returns a counted pointer that the test must
    // hold while its id is in use. It does not call _construct(). A refused registration is
    // reported but does not stop the test, so later failures may come from that one.
    template <class T>
    gtl::intrusive_ptr<T> made(u16 id, const char* name)
    {
        gtl::intrusive_ptr<T> object(new T);
        object->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(object.get(), id));
        return object;
    }
    // Feeds a block the bytes of a level record. The two position fields go first and the block's
    // own settings follow, because the block reads them in that order. A record without settings
    // yields the position alone. The last check fails the test if the reader ran into trouble on
    // the way.
    template <class Block>
    void load(Block& block, const vfx::script_block& record)
    {
        const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_u16(0, "posx", "u16", 0);
            out.w_u16(0, "posy", "u16", 0);
            if (record.settings)
                record.settings(out);
        });
        archive_test::reading in(data);
        block.load_dynamic(*in, 20);
        EXPECT_FALSE(in->failed());
    }
};

TEST_F(fire_blocks, open_fire_raises_the_bursts_on_load_and_keeps_the_flag_bits)
{
    // The record's last number holds the flags: 1 sets weapon_only, 2 sets ignore_ammo, and 0xFF
    // sets both. In the second row the sizes 5 and 3 load as 5 and 5, since the maximum is raised
    // to the minimum and the minimum is left alone. In the last row a signed comparison would take
    // 0x80000000 for a negative number and leave the maximum at 1.
    const struct {
        const char* what;
        vfx::open_fire_record record;
        // In order: smallest and largest burst size, then shortest and longest pause.
        u32 want[4];
        bool weapon_only, ignore_ammo;
    } cases[] = {
        {"min 0 kept as read, the body's values then apply", {0xFFFF, 0, 7, 100, 200, 0}, {0, 7, 100, 200}, false, false},
        {"3 below 5 loads as 5 and 5", {0xFFFF, 5, 3, 400, 800, 0}, {5, 5, 400, 800}, false, false},
        {"a longest pause below the shortest is raised", {0xFFFF, 3, 5, 700, 300, 1}, {3, 5, 700, 700}, true, false},
        {"equal pauses stay fixed", {0xFFFF, 3, 5, 500, 500, 2}, {3, 5, 500, 500}, false, true},
        {"every bit of flags0 set", {0xFFFF, 1, 1, 0, 0, 0xFF}, {1, 1, 0, 0}, true, true},
        {"unsigned comparison", {0xFFFF, 0x80000000u, 1, 0, 0, 0}, {0x80000000u, 0x80000000u, 0, 0}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vs::action_fire block;
        load(block, vfx::open_fire_block(c.record));
        EXPECT_EQ(block.min_queue_size(), c.want[0]);
        EXPECT_EQ(block.max_queue_size(), c.want[1]);
        EXPECT_EQ(block.min_queue_interval(), c.want[2]);
        EXPECT_EQ(block.max_queue_interval(), c.want[3]);
        EXPECT_EQ(block.weapon_only, c.weapon_only);
        EXPECT_EQ(block.ignore_ammo(), c.ignore_ammo);

        // The block is saved and loaded into a new one. The second load must not shift values that
        // the first has already brought into order.
        const trigger_test::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { block.save_dynamic(out); });
        vs::action_fire back;
        archive_test::reading in(again);
        back.load_dynamic(*in, 20);
        EXPECT_EQ(back.max_queue_size(), c.want[1]) << "written as held";
        EXPECT_EQ(back.weapon_only, c.weapon_only);
    }
    support::log_capture log;
    vs::action_fire damaged;
    // Two bytes are too few for the record, so the load has to give up. The log capture is set up
    // before it, or the message would be missed.
    archive_test::reading in(trigger_test::bytes{1, 2});
    damaged.load_dynamic(*in, 20);
    EXPECT_EQ(damaged.min_queue_size(), 0u) << "defaults kept";
    EXPECT_TRUE(log.has("damaged open fire"));
}

// Two targets share one block: a human that notes its calls and a crate that cannot shoot.
// "finish" is counted per activation and not per target, so the crate must neither hold it back
// nor raise it a second time.
TEST_F(fire_blocks, open_fire_starts_and_stops_each_entity_and_finishes_once_per_activation)
{
    auto soldier = made<body>(901, "soldier");
    auto crate = spawn(902, "crate");
    auto other = spawn(903, "other");
    auto& block = add(graph(), new vs::action_fire);
    // The lists are compared in order, so a pin that is added, renamed or moved fails here.
    EXPECT_EQ(trigger_test::pin_names(block),
              (strings{"in activate", "in deactivate", "out subject", "out finish", "out object"}));
    block.weapon_only = true;
    aim(block.target, 901);
    aim(block.target, 902);
    run(graph());
    auto& finished = listen(block.finish);

    // The finish count goes 1, 2, 3 and then stays at 3. The first deactivation has no activation
    // before it and still counts, the two activations add one each, and the last deactivation adds
    // nothing.
    block.deactivate();
    queue().process();
    EXPECT_EQ(finished.count, 1) << "a deactivation before any activation finishes";
    block.activate();
    queue().process();
    block.activate();
    queue().process();
    EXPECT_EQ(finished.count, 3) << "once per activation, the crate too";
    block.deactivate();
    queue().process();
    EXPECT_EQ(finished.count, 3) << "the activation already finished";
    // Four calls on the block give four entries: stop, start, start, stop. The first stop reaches
    // the human although nothing was started.
    EXPECT_EQ(soldier->journal, (strings{"fire 0 1", "fire 1 1", "fire 1 1", "fire 0 1"}))
        << "the second start hands the values again; weapon only each time";
    EXPECT_EQ(soldier->read, &block);

    EXPECT_EQ(block.target_object().get(), nullptr) << "no object, no link";
    // The sources are added one at a time: none gives null, the link alone gives 903, and with
    // both set the output's 902 is taken. Aiming the output first would hide the link and leave it
    // untested.
    block.target_link = u_link(u16(903));
    EXPECT_EQ(block.target_object().get(), other.get()) << "the link";
    aim(block.object, 902);
    EXPECT_EQ(block.target_object().get(), crate.get()) << "the object output wins";
}

// Covers three kinds of target in one activation: a gun without a parent, a gun whose parent is a
// human, and the human itself.
TEST_F(fire_blocks, one_shot_fires_a_weapon_on_the_ground_or_in_the_hands)
{
    auto lying = made<gun_object>(911, "lying");
    auto held = made<gun_object>(912, "held");
    auto soldier = made<body>(913, "soldier");
    // Being the gun's parent is what makes the soldier its holder. Without this line the check of
    // shot_animation below would prove nothing.
    held->parent = uobject::object_ref(soldier.get());
    auto& block = add(graph(), new vs::action_one_shot);
    EXPECT_TRUE(block.first_arg) << "flags0 is 1 by default";
    // 0b110 clears bit 0 and sets bits 1 and 2, so first_arg is false while no_animation and
    // second_arg are true. Both guns therefore note "0 1", the first and second argument.
    load(block, vfx::one_shot_block(0b110));
    EXPECT_FALSE(block.first_arg);
    EXPECT_TRUE(block.no_animation);
    EXPECT_TRUE(block.second_arg);
    for (u16 id : {911, 912, 913})
        aim(block.target, id);
    run(graph());
    auto& finished = listen(block.finish);
    block.activate();
    queue().process();
    EXPECT_EQ(lying->shots, (strings{"0 1"}));
    EXPECT_EQ(held->shots, (strings{"0 1"}));
    EXPECT_FALSE(soldier->shot_animation) << "bit 1: the holder skips its recoil";
    EXPECT_EQ(soldier->journal, (strings{"human shot 0 1"})) << "a human's own one shot does nothing";
    // Three targets were shot at, yet "finish" is raised once for the activation.
    EXPECT_EQ(finished.count, 1);
}

TEST_F(fire_blocks, the_mode_switches_act_on_humans_only_and_undo_on_deactivation)
{
    auto soldier = made<body>(921, "soldier");
    auto crate = spawn(922, "crate");
    auto& scripted = add(graph(), new vs::action_scripted_fire);
    auto& freegun = add(graph(), new vs::action_freegun);
    // Both blocks get the crate before the soldier, so a block that stopped at the first target
    // that is no human would never reach him.
    for (vs::action* block : {static_cast<vs::action*>(&scripted), static_cast<vs::action*>(&freegun)}) {
        aim(block->target, 922);
        aim(block->target, 921);
    }
    run(graph());
    auto& finished = listen(scripted.finish);
    scripted.activate();
    freegun.activate();
    queue().process();
    EXPECT_TRUE(soldier->scripted_fire);
    EXPECT_TRUE(soldier->freegun);
    EXPECT_EQ(finished.count, 1);
    scripted.deactivate();
    freegun.deactivate();
    queue().process();
    EXPECT_FALSE(soldier->scripted_fire);
    EXPECT_FALSE(soldier->freegun);
    (void)crate;
}

// The check for an enemy comes before the check of the target. While no enemy is set, even the
// crate is reported for the missing enemy and not for being no NPC.
TEST_F(fire_blocks, set_enemy_fails_in_order_once_per_failing_target)
{
    auto enemy = spawn(931, "enemy");
    auto crate = spawn(932, "crate");
    auto soldier = made<body>(933, "soldier");
    auto& block = add(graph(), new vs::action_set_enemy);
    EXPECT_EQ(trigger_test::pin_names(block),
              (strings{"in activate", "in deactivate", "out target", "out finish", "out enemy", "out failed"}));
    aim(block.target, 932);
    aim(block.target, 933);
    run(graph());
    auto& finished = listen(block.finish);
    auto& failed = listen(block.failed);
    {
        // Each round has its own capture, so its count starts at zero and the messages of one
        // round cannot pass for those of the other.
        support::log_capture log;
        block.activate();
        queue().process();
        EXPECT_EQ(log.count("!G [set enemy] failed: no enemy"), 2) << "once for each target";
    }
    // With the enemy in place the first check passes and the next one speaks. The soldier fails it
    // as well as the crate.
    aim(block.enemy_out, 931);
    {
        support::log_capture log;
        block.activate();
        queue().process();
        EXPECT_EQ(log.count("!G [set enemy] failed: no or dead npc"), 2) << "a crate; a body without a brain";
    }
    // Two rounds with two failing targets each make four. A failed target raises "failed" and
    // leaves "finish" silent.
    EXPECT_EQ(failed.count, 4);
    EXPECT_EQ(finished.count, 0);
    EXPECT_EQ(block.place().get(), enemy.get()) << "without a point, the enemy's place";
    // The point link takes precedence over the enemy's position once it is set, so the place moves
    // from 931 to 932.
    block.point_link = u_link(u16(932));
    EXPECT_EQ(block.place().get(), crate.get());
}

// Saving changes the block itself and not only the bytes: the lock is cleared in memory when
// threat is set as well. That is why the second save finds no conflict and the count of warnings
// stays at 1.
TEST_F(fire_blocks, set_enemy_written_with_threat_and_lock_drops_the_lock_once_per_save)
{
    vs::action_set_enemy block;
    load(block, vfx::set_enemy_block({.enemy = 5, .point = 0xFFFF, .threat = true, .lock = true}));
    EXPECT_TRUE(block.lock) << "loading takes both as stored";
    support::log_capture log;
    const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { block.save_dynamic(out); });
    EXPECT_EQ(log.count("!G cannot lock a threat, 'lock' flag will be skipped"), 1);
    EXPECT_FALSE(block.lock);
    vs::action_set_enemy back;
    archive_test::reading in(data);
    back.load_dynamic(*in, 20);
    EXPECT_TRUE(back.threat);
    EXPECT_FALSE(back.lock) << "written false";
    (void)vfx::archive_bytes(0, [&](u_archive& out) { block.save_dynamic(out); });
    EXPECT_EQ(log.count("!G cannot lock a threat"), 1) << "nothing left to warn of";
}

// The band is 5 to 10 with both ends inside it: 11 is above, 10 and 5 are between, and 4 is under.
TEST_F(fire_blocks, ammo_spend_reports_the_band_after_every_shot)
{
    auto soldier = made<body>(941, "soldier");
    auto& trigger = add(graph(), new vs::trigger_ammo_spend);
    load(trigger, vfx::ammo_spend_block(true, 5, 10));
    EXPECT_EQ(trigger_test::pin_names(trigger), (strings{"in activate", "in deactivate", "in check", "out target",
                                                         "out above", "out between", "out under"}));
    aim(trigger.target, 941);
    aim(trigger.target, 941);
    run(graph());
    queue().process();
    // The listeners are attached after the start has been processed, so their counts hold only
    // what the shots raise.
    auto& above = listen(trigger.event);
    auto& between = listen(trigger.between);
    auto& under = listen(trigger.under);
    EXPECT_EQ(soldier->ammo_spend_triggers.size(), 2u) << "linked twice, listed twice";
    // The counts are running totals over all rows. Each shot adds two, because the soldier's list
    // holds the trigger twice: after 11 and 10 rounds left they stand at 2, 2 and 0.
    const struct {
        u32 left;
        int above, between, under;
    } shots[] = {{11, 2, 0, 0}, {10, 2, 2, 0}, {5, 2, 4, 0}, {4, 2, 4, 2}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.left);
        // The counts are read straight after the call, without processing the queue, so the
        // trigger must raise its pins within the notification.
        soldier->notify_ammo_spend(shot.left);
        EXPECT_EQ(above.count, shot.above);
        EXPECT_EQ(between.count, shot.between);
        EXPECT_EQ(under.count, shot.under);
    }
    // The last count was 4, so "under" goes from 2 to 3. It rises by one and not by two, because
    // the check runs on the trigger itself and not through the soldier's list.
    trigger.on_check();
    EXPECT_EQ(under.count, 3) << "check reports the last count again";
    // Unlinking must also reset cur_cnt. Otherwise the check below would report the old 4 once
    // more.
    trigger.unlink();
    EXPECT_TRUE(soldier->ammo_spend_triggers.empty()) << "one unlink takes both entries";
    EXPECT_EQ(trigger.cur_cnt, vs::trigger_ammo_spend::nothing_reported);
    trigger.on_check();
    EXPECT_EQ(under.count, 3) << "nothing reported after unlinking";
}

// The upper end is raised to the lower one and limited to 1000, and the limit has the last word:
// 1500 and 1200 give 1000, not 1500. The lower end is kept as read, so it can lie above the upper
// one.
TEST_F(fire_blocks, ammo_spend_bands_are_repaired_on_load)
{
    const struct {
        u32 low, high, want_high;
    } cases[] = {{5, 3, 5}, {5, 2000, 1000}, {1500, 1200, 1000}, {1500, 2000, 1000}, {0, 30, 30}};
    for (const auto& c : cases) {
        vs::trigger_ammo_spend trigger;
        load(trigger, vfx::ammo_spend_block(true, c.low, c.high));
        EXPECT_EQ(trigger.min_cnt, c.low);
        EXPECT_EQ(trigger.max_cnt, c.want_high) << c.low << " " << c.high;
    }
    vs::trigger_ammo_spend wide;
    load(wide, vfx::ammo_spend_block(true, 1500, 2000));
    auto& above = listen(wide.event);
    auto& under = listen(wide.under);
    // This trigger is on no graph, so the test switches it on by hand.
    wide.state = vs::trigger_abstract::state_on;
    // 1200 is more than the upper end of 1000 and less than the lower end of 1500. The two ends
    // are compared independently, so both pins are raised.
    wide.trigger(1200);
    EXPECT_EQ(above.count, 1) << "a band above 1000 from min_cnt: both ends at once";
    EXPECT_EQ(under.count, 1);
}

TEST_F(fire_blocks, hit_power_and_dispersion_set_the_npc_and_refuse_what_is_not_a_number)
{
    auto soldier = made<body>(951, "soldier");
    auto& power = add(graph(), new vs::action_hit_power);
    auto& spread = add(graph(), new vs::action_dispersion);
    load(power, vfx::hit_power_block(2.5f));
    load(spread, vfx::dispersion_block(3.0f));
    aim(power.target, 951);
    aim(spread.target, 951);
    run(graph());
    auto& spread_finished = listen(spread.finish);
    power.activate();
    spread.activate();
    queue().process();
    EXPECT_EQ(soldier->hit_power_coef, 2.5f);
    EXPECT_EQ(soldier->dispersion_scale(), 3.0f);
    // Deactivation puts the override back to 0 and does not leave the 3.0 in force.
    spread.deactivate();
    queue().process();
    EXPECT_EQ(soldier->dispersion_override, 0.0f) << "0: no override";
    EXPECT_EQ(spread_finished.count, 0) << "the dispersion block never finishes";

    support::log_capture log;
    vs::action_hit_power nan_power;
    // The bytes are written by hand with the same leading position fields as in load(). NaN makes
    // every ordered comparison false, so a range check that only rejects values too low or too
    // high would let it through.
    const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        out.w_fp32(0, "power", "fp32", std::numeric_limits<float>::quiet_NaN());
    });
    archive_test::reading in(data);
    nan_power.load_dynamic(*in, 20);
    EXPECT_EQ(nan_power.power, 1.0f) << "the default kept";
    EXPECT_TRUE(log.has("damaged hit power"));
}

TEST_F(fire_blocks, reload_asks_humans_and_takes_its_callback_back_when_unlinked)
{
    auto soldier = made<body>(961, "soldier");
    auto& block = add(graph(), new vs::action_npc_reload);
    load(block, vfx::npc_reload_block(true));
    EXPECT_TRUE(block.if_need);
    aim(block.target, 961);
    run(graph());
    auto& finished = listen(block.finish);
    block.activate();
    queue().process();
    EXPECT_EQ(finished.count, 0) << "no weapon: the human refuses, no finish";
    // The refused reload left no callback to withdraw, so the test plants one by hand. Unlinking
    // must then hand the human a callback that is not empty, which the journal shows as "unlink",
    // and leave none behind.
    soldier->vs_finish_reload = block.end_callback();
    block.unlink();
    EXPECT_EQ(soldier->journal, (strings{"unlink"}));
    EXPECT_TRUE(soldier->vs_finish_reload.empty()) << "withdrawn";
}

} // namespace fire_block_cases
