// The triggers in a gameplay entity's listener lists: which hits a hit
// trigger lets through (type, power range, fly-by, weapon classes, the
// player filter), its stored powers and weapon names, the die trigger's
// signal a frame later (and dropped with the block), the collision
// trigger's initiator walk and group, the health thresholds' sequence, the
// ameba's death and suicide, the lamp-death trigger's killer and lamp kinds,
// the kill-zone trigger's four outputs and its gone zone, the web-burn
// trigger's begin and end, the interest trigger firing once per
// activation, and every trigger leaving the lists it entered when it is
// destroyed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/monsters/ameba.h"
#include "game/world/lamp.h"
#include "game/world/web.h"
#include "level/script_writer.h"
#include "objects/base/base_npc.h"
#include "objects/base/object_doubles.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/clsid.h"
#include "physics/world/hit_info.h"
#include "support/log_capture.h"
#include "vs_blocks/logic_graph.h"
#include "vs_blocks/triggers/vs_entity_event_triggers.h"
#include "vs_blocks/triggers/vs_world_object_triggers.h"
#include "world_trigger_fixture.h"

namespace entity_listener_cases {

using namespace world_triggers;
using strings = std::vector<std::string>;
using logic_test::pin_names;
namespace ee = vs::entity_events;

// The empty classes add nothing to centity and base_npc, so the listener lists and walks under
// test are those of the game's own classes.
class entity_kind : public centity {};
using test_entity = uobject_t<entity_kind, 0, 25>;
class npc_kind : public base_npc {};
using test_npc = uobject_t<npc_kind, 0, 25>;
using test_ameba = uobject_t<ameba, 0, 25>;
using test_lamp = uobject_t<lamp, 0, 25>;
using test_web = uobject_t<web, 0, 25>;

// Three objects stand ready for each test: an entity that carries the listener lists, the player,
// and a plain object. The plain one serves both as somebody who is not the player and as a target
// that has no lists.
class entity_listeners : public fixture {
protected:
    void SetUp() override
    {
        fixture::SetUp();
        entity = place<test_entity>(800, "crate");
        // The health thresholds compare against the level they last knew, so the starting health
        // matters: the falling sequence below expects its first remembered level to be 1.0.
        entity->health = 1.0f;
        hero = place<player_object>(801, "hero");
        stranger = spawn(802, "stranger");
    }

    // The block linked to the entity in a running graph.
    template <class T>
    T& linked(T* made, vs::core& graph)
    {
        // The graph is run here, so the block is already in the entity's list on return. Fields
        // read when an event arrives may be changed afterwards; the rising threshold test sets its
        // fields on the block before passing it in.
        T& trigger = add(graph, made);
        link(trigger.target, ref_to(graph, 800));
        run(graph);
        return trigger;
    }
    // Calls the listeners directly, without dealing damage, so health and death play no part in
    // the result. The range loop walks the live list, so a listener must not leave it during the
    // call.
    void hit_entity(const hit_info& h, int fly = 0)
    {
        for (vs::itrigger_hit* listener : entity->hit_listeners)
            listener->trigger(entity.get(), h, fly);
    }
    // The entity's health set, then its health listeners told of a hit.
    void health_to(float value)
    {
        // The health is stored first because the listeners are handed the entity and read the new
        // level from it.
        entity->health = value;
        for (vs::trigger_health_threshold* listener : entity->health_listeners)
            listener->trigger_out(entity.get(), true);
    }
    // The weapon class defaults to 0xFFFFFFFF, the same value the rows use for a trigger that
    // names no weapon.
    hit_info hit_by(uobject* who, ehit_type type, float power, u32 weapon = 0xFFFFFFFFu) const
    {
        hit_info h;
        h.initiator = ref(who);
        h.type = type;
        h.power = power;
        h.weapon_class = weapon;
        return h;
    }

    gtl::intrusive_ptr<test_entity> entity;
    gtl::intrusive_ptr<player_object> hero;
    ref_test::object_ptr stranger;
};

// Each row holds the trigger's settings up to the weapon, then the hit sent to it. Most rows
// change one thing against the default row, so a failure points at one condition.
TEST_F(entity_listeners, hit_triggers_let_through_only_the_hits_they_ask_for)
{
    struct hit_case {
        const char* name;
        u32 hit_type;
        u16 range_min, range_max;
        bool fly_by;
        u32 weapon;
        bool from_hero;
        ehit_type type;
        float power;
        int fly;
        u32 hit_weapon;
        bool fires;
    };
    const u16 open = ee::trigger_hit::open_max;
    // The scale puts 100 at 65535, so 50 falls on 32767.5 and is stored as 32768, which stands for
    // about 50.0008. As a minimum it lets 50.001 in and keeps 49 out; as a maximum it refuses
    // 50.01.
    const u16 fifty = ee::stored_power(50);
    // The weapon match is one-sided: a trigger for the plain duplet accepts its 2, 3 and 4-barrel
    // variants, but a trigger for the 2-barrel one refuses the plain duplet. Both 0 and 0xFFFFFFFF
    // in the trigger accept any weapon.
    const hit_case cases[] = {
        {"defaults: a bullet from the player", 5, 0, open, false, 0xFFFFFFFFu, true, 5, 10, 0, 0, 1},
        {"defaults: not from someone else", 5, 0, open, false, 0xFFFFFFFFu, false, 5, 10, 0, 0, 0},
        {"defaults: not another type", 5, 0, open, false, 0xFFFFFFFFu, true, 3, 10, 0, 0, 0},
        {"defaults: not a fly-by", 5, 0, open, false, 0xFFFFFFFFu, true, 5, 10, 1, 0, 0},
        {"a fly-by trigger hears only fly-bys", 5, 0, open, true, 0xFFFFFFFFu, true, 5, 10, 1, 0, 1},
        {"type 255 is any type", 255, 0, open, false, 0xFFFFFFFFu, true, 3, 10, 0, 0, 1},
        {"below the minimum", 5, fifty, open, false, 0xFFFFFFFFu, true, 5, 49, 0, 0, 0},
        {"at the stored minimum (50 rounds up a step)", 5, fifty, open, false, 0xFFFFFFFFu, true, 5, 50.001f, 0, 0, 1},
        {"above the maximum", 5, 0, fifty, false, 0xFFFFFFFFu, true, 5, 50.01f, 0, 0, 0},
        {"an open maximum", 5, 0, open, false, 0xFFFFFFFFu, true, 5, 5000, 0, 0, 1},
        {"weapon 0 is any weapon", 5, 0, open, false, 0, true, 5, 10, 0, CLSID_WEAPON_DUPLET_2B, 1},
        {"the same weapon", 5, 0, open, false, CLSID_WEAPON_DUPLET_2B, true, 5, 10, 0, CLSID_WEAPON_DUPLET_2B,
         1},
        {"a variant takes only itself", 5, 0, open, false, CLSID_WEAPON_DUPLET_2B, true, 5, 10, 0,
         CLSID_WEAPON_DUPLET, 0},
        {"the duplet takes its 2-barrel variant", 5, 0, open, false, CLSID_WEAPON_DUPLET, true, 5, 10, 0,
         CLSID_WEAPON_DUPLET_2B, 1},
        {"... the 3-barrel", 5, 0, open, false, CLSID_WEAPON_DUPLET, true, 5, 10, 0, CLSID_WEAPON_DUPLET_3B, 1},
        {"... the 4-barrel", 5, 0, open, false, CLSID_WEAPON_DUPLET, true, 5, 10, 0, CLSID_WEAPON_DUPLET_4B, 1},
        {"... not another weapon", 5, 0, open, false, CLSID_WEAPON_DUPLET, true, 5, 10, 0, CLSID_WEAPON_REVOLVER,
         0},
    };
    for (const hit_case& each : cases) {
        SCOPED_TRACE(each.name);
        vs::core& graph = graph_of(nullptr);
        auto& trigger = linked(new ee::trigger_hit, graph);
        // The settings are written after the block has entered the list, which works because they
        // are compared when a hit arrives.
        trigger.hit_type = each.hit_type;
        trigger.range_min = each.range_min;
        trigger.range_max = each.range_max;
        trigger.fly_by = each.fly_by;
        trigger.weapon_class = each.weapon;
        tally& fired = tally_on(graph, trigger.event);
        // Exactly one listener, so a block left behind by an earlier row cannot be mistaken for
        // this one.
        ASSERT_EQ(entity->hit_listeners.size(), 1u);
        hit_entity(hit_by(each.from_hero ? static_cast<uobject*>(hero.get()) : stranger.get(), each.type, each.power, each.hit_weapon),
                   each.fly);
        EXPECT_EQ(fired.hits, each.fires ? 1 : 0);
        graph.unload();
        EXPECT_TRUE(entity->hit_listeners.empty()) << "unlinking leaves the list";
    }
}

// Three parts: how stored powers become 16-bit steps, how a weapon is read as a class id or as an
// older name, and what a record that breaks off leaves behind.
TEST_F(entity_listeners, hit_trigger_powers_and_weapon_names_load_as_stored_and_save_back)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct power_case {
        const char* name;
        float stored_max;
        u16 range_max;
    };
    // Halves round up: 50 gives 32767.5 and is kept as 32768. A maximum above 100 means no limit,
    // while NaN and negative numbers fall to 0 instead of wrapping round in the unsigned field.
    const power_case cases[] = {
        {"150 is no upper limit", 150, ee::trigger_hit::open_max},
        {"the saved open maximum", 1000000, ee::trigger_hit::open_max},
        {"50 limits to half", 50, 32768},
        {"100 is the top of the scale", 100, 0xFFFF},
        {"NaN is 0", nan, 0},
        {"below 0 is 0", -5, 0},
    };
    for (const power_case& each : cases) {
        SCOPED_TRACE(each.name);
        vfx::hit_trigger_settings settings;
        // The same number is stored as maximum and as minimum, so one row checks both conversions.
        settings.range_max = each.stored_max;
        settings.range_min = each.stored_max;
        ee::trigger_hit read;
        archive_test::reading in(ref_test::block_record(vfx::hit_trigger_block(settings)));
        read.load_dynamic(*in, 20);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(read.range_max, each.range_max);
        // A minimum has no open form. Where 150 as a maximum becomes open_max, as a minimum it
        // stops at the top of the scale, 0xFFFF, just as 100 does.
        EXPECT_EQ(read.range_min, std::isnan(each.stored_max) || each.stored_max < 0 ? 0
                                  : each.stored_max >= 100                          ? 0xFFFF
                                                                                    : each.range_max);
    }

    struct weapon_case {
        const char* name;
        std::optional<std::string> weapon_name;
        u16 version;
        u32 weapon;
    };
    // Below version 8 the weapon is stored by name without its class prefix, and an empty name
    // means any weapon. From version 8 on it is the class id itself.
    const weapon_case weapons[] = {
        {"a class id", std::nullopt, 8, CLSID_WEAPON_DUPLET_3B},
        {"a short name below version 8", "DUPLET", 7, CLSID_WEAPON_DUPLET},
        {"an empty name is any weapon", "", 7, 0xFFFFFFFFu},
    };
    for (const weapon_case& each : weapons) {
        SCOPED_TRACE(each.name);
        vfx::hit_trigger_settings settings;
        // The id is the 3-barrel variant while the name in the second row is the plain duplet, so
        // the expected class shows which of the two was read.
        settings.weapon_class = CLSID_WEAPON_DUPLET_3B;
        settings.weapon_name = each.weapon_name;
        settings.bone = "head";
        settings.range_min = 20;
        // 150 loads as the open maximum. It must still be open after the copy below, so saving may
        // not turn it into an ordinary limit of 100.
        settings.range_max = 150;
        ee::trigger_hit read;
        archive_test::reading in(ref_test::block_record(vfx::hit_trigger_block(settings)));
        read.load_dynamic(*in, each.version);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(read.weapon_class, each.weapon);
        EXPECT_STREQ(read.bone.c_str(), "head");
        ee::trigger_hit again;
        // A block read from the old name form has to survive a save and a new load with the same
        // class, so the name is needed only once.
        copy_through(read, again, false);
        EXPECT_EQ(again.weapon_class, each.weapon);
        EXPECT_EQ(again.range_min, read.range_min);
        EXPECT_EQ(again.range_max, ee::trigger_hit::open_max);
    }

    const bytes whole = ref_test::block_record(vfx::hit_trigger_block({}));
    // Every shortened record must leave the type at 5 and the maximum open, and must be reported
    // in the log. The capture sits inside the loop so that each length has to report for itself.
    for (size_t cut = 5; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        support::log_capture log;
        ee::trigger_hit read;
        const bytes damaged(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        archive_test::reading in(damaged);
        read.load_dynamic(*in, 20);
        EXPECT_EQ(read.hit_type, 5u);
        EXPECT_EQ(read.range_max, ee::trigger_hit::open_max);
        EXPECT_TRUE(log.has("!G"));
    }
}

// The death only queues the signal; the next processing point delivers it. The queue then holds a
// call into the block, which is why the block's destructor has to withdraw it.
TEST_F(entity_listeners, die_triggers_signal_in_the_next_frame_and_drop_the_signal_with_the_block)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new ee::trigger_die, graph);
    tally& fired = tally_on(graph, trigger.event);
    ASSERT_EQ(entity->die_listeners.size(), 1u);
    // The refused killer goes first, and process is run before looking, so the zero means that
    // nothing was queued rather than that it was not yet delivered.
    entity->die_listeners[0]->begin(ref(stranger.get()));
    process();
    EXPECT_EQ(fired.hits, 0) << "only the player's kill counts by default";
    entity->die_listeners[0]->begin(ref(hero.get()));
    EXPECT_EQ(fired.hits, 0) << "not inside the death";
    process();
    EXPECT_EQ(fired.hits, 1);

    // A block destroyed without unlinking (a graph dropped half-built).
    auto* doomed = new ee::trigger_die;
    // With the filter off the stranger's kill is accepted, which is needed to have a signal
    // pending when the block is deleted.
    doomed->player = false;
    doomed->do_link(ref(entity.get()));
    // The first trigger is still listed at index 0, so the new block is the one at index 1.
    ASSERT_EQ(entity->die_listeners.size(), 2u);
    entity->die_listeners[1]->begin(ref(stranger.get()));
    EXPECT_EQ(game.frame_callbacks.pending(), 1u);
    // Deleted between the queueing and the delivery. Were the callback left in the queue, the next
    // frame would call into freed memory.
    delete doomed;
    EXPECT_EQ(game.frame_callbacks.pending(), 0u) << "the pending signal goes with the block";
    EXPECT_EQ(entity->die_listeners.size(), 1u);

    // "from_fire": a body must be dying from fire; other entities pass.
    auto body = place<test_npc>(803, "body");
    // The loop value is both the body's state and the expected count: 0 gives no signal, 1 gives
    // one.
    for (const u8 dying_from : {u8(0), u8(1)}) {
        SCOPED_TRACE(int(dying_from));
        vs::core& fire_graph = graph_of(nullptr);
        auto& fire = add(fire_graph, new ee::trigger_die);
        fire.from_fire = true;
        // The player filter is switched off so that the fire condition alone decides whether the
        // stranger's kill is signalled.
        fire.player = false;
        link(fire.target, ref_to(fire_graph, 803));
        run(fire_graph);
        tally& burned = tally_on(fire_graph, fire.event);
        body->dying_from = dying_from;
        ASSERT_EQ(body->die_listeners.size(), 1u);
        body->die_listeners[0]->begin(ref(stranger.get()));
        process();
        EXPECT_EQ(burned.hits, dying_from);
        // Unloading takes the block out of the body's list; otherwise the second pass would find
        // two listeners there.
        fire_graph.unload();
    }
}

// A linked initiator is compared with the hitter; with none linked, the group decides. Group
// 0xFFFF stands for any impact, even one with no entity behind it.
TEST_F(entity_listeners, collision_triggers_walk_their_initiators_or_match_a_group)
{
    auto other = place<test_entity>(804, "other");
    other->collision_group(3);
    enum named_t { none, other_one, other_gone };
    struct collision_case {
        const char* name;
        named_t named;
        u32 group;
        bool hitter_is_other;
        int fires;
    };
    // In the last row the named object is gone and there is no hitter, so nothing meets nothing
    // and the trigger fires. Group 3 alone would have refused it, as the third row shows.
    const collision_case cases[] = {
        {"group 65535 and no initiator: every impact", none, 0xFFFF, false, 1},
        {"... with a hitter too", none, 0xFFFF, true, 1},
        {"a group needs an entity of it", none, 3, false, 0},
        {"the group's entity", none, 3, true, 1},
        {"another group", none, 4, true, 0},
        {"the named initiator", other_one, 0xFFFF, true, 1},
        {"not without it", other_one, 0xFFFF, false, 0},
        {"a named object that is gone and no hitter", other_gone, 3, false, 1},
    };
    for (const collision_case& each : cases) {
        SCOPED_TRACE(each.name);
        // Spawned anew for each row because each row destroys it, though only the last one links
        // to it.
        auto gone = spawn(805, "gone");
        vs::core& graph = graph_of(nullptr);
        auto& trigger = linked(new ee::trigger_collision, graph);
        EXPECT_EQ(pin_names(trigger),
                  (strings{"in activate", "in deactivate", "out Event", "out target", "out initiator"}));
        trigger.group = each.group;
        if (each.named == other_one)
            link(trigger.initiator, ref_to(graph, 804));
        if (each.named == other_gone)
            link(trigger.initiator, ref_to(graph, 805));
        // The helper has already run the graph, before the initiator was linked. The second run
        // comes after that link and must not enter the block in the list again, as the size below
        // confirms.
        run(graph);
        // Destroyed after the run and before the impact, so the link had a live object first and
        // has none when it is walked.
        destroy(gone);
        tally& fired = tally_on(graph, trigger.event);
        ASSERT_EQ(entity->collision_listeners.size(), 1u);
        entity->collision_listeners[0]->trigger(each.hitter_is_other ? other.get() : nullptr);
        EXPECT_EQ(fired.hits, each.fires);
        graph.unload();
    }

    ee::trigger_collision read;
    archive_test::reading in(ref_test::block_record(vfx::collision_trigger_block(false, 7)));
    read.load_dynamic(*in, 20);
    EXPECT_EQ(read.group, 7u);
    EXPECT_EQ(read.state, vs::trigger_abstract::state_off);
}

// Two remembered levels drive this block. The step pin answers each further drop, while "last"
// moves only when the event fires or the health rises, so a second drop below the threshold gives
// no second event.
TEST_F(entity_listeners, a_falling_health_threshold_walks_its_sequence)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new ee::trigger_health_threshold, graph);
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "in check", "out Event", "out target",
                                           "out step out"}));
    tally& event = tally_on(graph, trigger.event);
    tally& step = tally_on(graph, trigger.step_out);
    struct step_case {
        const char* name;
        float health;
        bool check;
        int events, steps;
        float last;
    };
    // Followed through, "last" goes 1.0, 1.0, 0.25, 0.25, 0.2, 0.9. At 0.2 the drop from 0.25
    // starts below the threshold already, so only the step counts; the check at the same health
    // fires the event regardless.
    const step_case sequence[] = {
        {"to 0.5: a step only", 0.5f, false, 0, 1, 1.0f},
        {"to 0.25: a step and the event", 0.25f, false, 1, 2, 0.25f},
        {"to 0.2: a step, the last level is below already", 0.2f, false, 1, 3, 0.25f},
        {"check at 0.2: the event", 0.2f, true, 2, 4, 0.2f},
        {"a rise resets both levels", 0.9f, false, 2, 4, 0.9f},
    };
    for (const step_case& each : sequence) {
        SCOPED_TRACE(each.name);
        if (each.check) {
            // A check is asked for from outside, so the health is set without telling the
            // listeners. Going through health_to here would add a step of its own and spoil the
            // counts.
            entity->health = each.health;
            trigger.on_check();
        } else {
            health_to(each.health);
        }
        EXPECT_EQ(event.hits, each.events);
        EXPECT_EQ(step.hits, each.steps);
        EXPECT_FLOAT_EQ(trigger.last, each.last);
    }
    // The rise to 0.9 signalled nothing but moved both levels, so the next drop can cross the
    // threshold again.
    EXPECT_FLOAT_EQ(trigger.base, 0.9f);

    // "begin" is a hit's report while on.
    entity->health = 0.1f;
    // The drop from 0.9 to 0.1 crosses, which makes the third event and the fifth step. The second
    // call, with the block off, must leave the steps at 5.
    trigger.begin(ref(entity.get()));
    EXPECT_EQ(event.hits, 3);
    trigger.state = vs::trigger_abstract::state_off;
    entity->health = 0.05f;
    trigger.begin(ref(entity.get()));
    EXPECT_EQ(step.hits, 5);
}

// This variant has two outputs for the two sides. A check reports the side the health is on, while
// a reported change signals only when the level crosses in the direction set by "positive".
TEST_F(entity_listeners, the_second_threshold_tells_above_from_below)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = linked(new ee::trigger_health_threshold2, graph);
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "in check", "out target",
                                           "out event above", "out event below", "out step out"}));
    trigger.positive = true;
    tally& above = tally_on(graph, trigger.above);
    tally& below = tally_on(graph, trigger.below);
    // The default threshold lies above 0.2 and no higher than 0.3, so the two checks land on
    // different sides and give one hit each.
    entity->health = 0.2f;
    trigger.on_check();
    entity->health = 0.3f;
    trigger.on_check();
    EXPECT_EQ(below.hits, 1);
    EXPECT_EQ(above.hits, 1);

    // Rising: a fall resets both levels, a rise past the threshold is
    // "event above" once, a further rise only a step.
    tally& step = tally_on(graph, trigger.step_out);
    // The step tally was attached after the two checks and so starts at 0. The drop to 0.1 signals
    // nothing but lowers the remembered level, which lets 0.5 count as a fresh crossing.
    const struct {
        float health;
        int above, steps;
    } rising[] = {{0.1f, 1, 0}, {0.5f, 2, 1}, {0.6f, 2, 2}};
    for (const auto& each : rising) {
        SCOPED_TRACE(each.health);
        health_to(each.health);
        EXPECT_EQ(above.hits, each.above);
        EXPECT_EQ(step.hits, each.steps);
    }
    // The later rise to 0.6 was only a step, so the remembered level stays where the event fired.
    EXPECT_FLOAT_EQ(trigger.last, 0.5f);

    ee::trigger_health_threshold2 read;
    archive_test::reading in(
        ref_test::block_record(vfx::health_threshold_block(true, true, 0.4f, 0.1f, true)));
    read.load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    // A leftover byte would mean that the record holds a field the block does not read, or the
    // other way round.
    EXPECT_EQ(in->unread(), 0) << "no player filter in a threshold's data";
    EXPECT_FLOAT_EQ(read.threshold, 0.4f);
    EXPECT_FLOAT_EQ(read.threshold_step, 0.1f);
    EXPECT_TRUE(read.positive);
    // Saving must give back the record it was read from, byte for byte, with the on state and both
    // switches included.
    EXPECT_EQ(ref_test::block_record(vfx::health_threshold_block(true, true, 0.4f, 0.1f, true)),
              vfx::archive_bytes(0, [&](u_archive& out) { read.save_dynamic(out); }));
}

// A rising threshold of 0.8 on an entity at 0.5: healed to 0.9 it fires
// once; to 1.0 no more. With an end allowed (a saved "allow_end") its
// first pins are "Begin" and "End", and an end is signalled whoever ended.
TEST_F(entity_listeners, a_rising_threshold_fires_once_and_shows_an_end_when_allowed)
{
    // Set before the block is linked, so that it starts from a level below its threshold of 0.8
    // and the healing counts as a crossing.
    entity->health = 0.5f;
    vs::core& graph = graph_of(nullptr);
    auto* made = new ee::trigger_health_threshold;
    // Direction and threshold are set before the block enters the entity's list, so it never
    // listens with the default falling setup.
    made->positive = true;
    made->threshold = 0.8f;
    auto& trigger = linked(made, graph);
    tally& event = tally_on(graph, trigger.event);
    for (const float health : {0.9f, 1.0f}) {
        // Goes through the entity's own healing instead of the test helper, so it also covers the
        // entity telling its listeners.
        entity->gain_health(health, str_shared());
        EXPECT_EQ(event.hits, 1) << health;
    }
    trigger.allow_end = true;
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "in check", "out Begin", "out End",
                                           "out target", "out step out"}));
    tally& ended = tally_on(graph, trigger.end_out);
    // The stranger is not the player, yet the end is signalled: a threshold applies no player
    // filter. Its state still counts, as the call after switching off shows.
    trigger.end(ref(stranger.get()));
    EXPECT_EQ(ended.hits, 1);
    trigger.state = vs::trigger_abstract::state_off;
    trigger.end(ref(stranger.get()));
    EXPECT_EQ(ended.hits, 1);
}

// A listener whose signal destroys another listener of the same entity:
// the entity's walk never calls the destroyed one.
class destroyer : public vs::block {
public:
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void fire()
    {
        // Deletes the block from inside another block's signal, while the entity is still walking
        // its listeners. Setting the pointer to null keeps a second signal from deleting twice and
        // tells the test that the pin was reached.
        delete victim;
        victim = nullptr;
    }
    vs::pin_input in{this, vs::on<&destroyer::fire>{}};
    vs::block* victim = nullptr;
};

TEST_F(entity_listeners, a_threshold_destroyed_by_another_ones_signal_is_not_called)
{
    entity->health = 0.5f;
    vs::core& graph = graph_of(nullptr);
    // Neither trigger is added to the graph, so the test owns both: the second is deleted by the
    // destroyer and the first by hand at the end.
    auto& first = *new ee::trigger_health_threshold;
    first.positive = true;
    first.threshold = 0.6f;
    // The order of linking matters. The first trigger is called first and removes the second
    // before the walk gets to it; the other way round, the second would already have been called.
    first.do_link(ref(entity.get()));
    auto* second = new ee::trigger_health_threshold;
    second->positive = true;
    second->do_link(ref(entity.get()));
    auto& kill = add(graph, new destroyer);
    kill.victim = second;
    link(first.event, kill);
    ASSERT_EQ(entity->health_listeners.size(), 2u);
    // The rise from 0.5 to 0.9 passes the first trigger's 0.6 and so sets off the deletion. This
    // must be the entity's own walk, because the fixture's helper loop does not allow for a list
    // that changes.
    entity->gain_health(0.9f, str_shared());
    EXPECT_EQ(kill.victim, nullptr);
    EXPECT_EQ(entity->health_listeners.size(), 1u);
    delete &first;
    EXPECT_TRUE(entity->health_listeners.empty());
}

// An entity of a set speed, as its physics would report it.
class moving_kind : public centity {
public:
    // Returns a plain field, so the test can set an exact speed, including one equal to the limit,
    // without running physics.
    float calc_velocity() const override { return speed; }
    float speed = 0;
};
using moving_entity = uobject_t<moving_kind, 0, 25>;

// "velocity" 2: at 1 m/s "less", at 3 "greater", staying at 3 nothing
// more; the entity link's object is watched beside the targets; a relink
// starts with no side; unlinking, destroying the block and a NaN limit.
TEST_F(entity_listeners, a_velocity_trigger_fires_once_per_change_of_side)
{
    auto crate = place<moving_entity>(812, "moving");
    auto other = place<moving_entity>(813, "other");
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new ee::trigger_velocity);
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out greater", "out less", "out entity"}));
    trigger.velocity = 2.0f;
    // The block watches the entity link's object as well as its targets, so both objects must hold
    // it in their lists.
    trigger.entity = u_link(813);
    link(trigger.target, ref_to(graph, 812));
    tally& greater = tally_on(graph, trigger.event);
    tally& less = tally_on(graph, trigger.less_out);
    run(graph);
    ASSERT_EQ(crate->velocity_listeners.size(), 1u);
    ASSERT_EQ(other->velocity_listeners.size(), 1u) << "the entity link's object";
    // Against a limit of 2, a speed of 1 is "less" and 3 is "greater"; staying at 3 adds nothing.
    // Exactly 2 counts as "less", so the last step to 2.5 is a change of side again.
    const struct {
        float speed;
        int greater, less;
    } steps[] = {{1, 0, 1}, {3, 1, 1}, {3, 1, 1}, {2, 1, 2}, {2.5f, 2, 2}};
    for (const auto& each : steps) {
        SCOPED_TRACE(each.speed);
        crate->speed = each.speed;
        crate->update_vs_triggers();
        EXPECT_EQ(greater.hits, each.greater);
        EXPECT_EQ(less.hits, each.less);
    }
    trigger.unlink();
    EXPECT_TRUE(crate->velocity_listeners.empty());
    EXPECT_TRUE(other->velocity_listeners.empty());
    trigger.link();
    // Linking forgets the side. The speed is still 2.5, which was "greater" before the unlink, and
    // yet the next update reports it once more.
    EXPECT_EQ(trigger.last_side, ee::trigger_velocity::none);
    crate->update_vs_triggers();
    EXPECT_EQ(greater.hits, 3) << "the first call after a link always reports";

    // Any comparison with NaN is false, so a speed of 0 does not count as at or below the limit.
    // The side stays "greater", and with no change of side there is no new signal.
    trigger.velocity = std::numeric_limits<float>::quiet_NaN();
    crate->speed = 0;
    crate->update_vs_triggers();
    EXPECT_EQ(greater.hits, 3) << "no speed is at most NaN: still greater";

    ee::trigger_velocity read;
    archive_test::reading in(ref_test::block_record(vfx::velocity_trigger_block(false, 813, -1)));
    read.load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(read.state, vs::trigger_abstract::state_off);
    // A negative limit is kept as stored and not raised to 0.
    EXPECT_FLOAT_EQ(read.velocity, -1);
    EXPECT_EQ(read.entity.id(), 813);
    EXPECT_EQ(ref_test::block_record(vfx::velocity_trigger_block(false, 813, -1)),
              vfx::archive_bytes(0, [&](u_archive& out) { read.save_dynamic(out); }));

    graph.unload();
    EXPECT_TRUE(crate->velocity_listeners.empty()) << "the unloaded block left";
    EXPECT_TRUE(other->velocity_listeners.empty());
}

TEST_F(entity_listeners, a_velocity_trigger_outlives_its_entity_and_leaves_when_destroyed)
{
    auto crate = place<moving_entity>(812, "moving");
    auto* trigger = new ee::trigger_velocity;
    // Linked twice without a graph, so the entity lists the block twice. Its destructor has to
    // remove both entries, or a pointer to a deleted block would stay in the list.
    trigger->do_link(ref(crate.get()));
    trigger->do_link(ref(crate.get()));
    EXPECT_EQ(crate->velocity_listeners.size(), 2u);
    delete trigger;
    EXPECT_TRUE(crate->velocity_listeners.empty());

    trigger = new ee::trigger_velocity;
    trigger->do_link(ref(crate.get()));
    // Here the entity is unregistered and released first, so the destructor must notice that it is
    // gone and not touch its list.
    registry->e_unregister(ref(crate.get()), 0);
    crate.reset();
    delete trigger;  // the entity went first: nothing to leave
}

TEST_F(entity_listeners, destroyed_triggers_leave_the_entity_lists)
{
    // Blocks destroyed without unlinking: each linked twice (one note) and
    // to an object that is no entity (skipped).
    auto* hit = new ee::trigger_hit;
    auto* die = new ee::trigger_die;
    auto* health = new ee::trigger_health_threshold;
    auto* collision = new ee::trigger_collision;
    for (int twice = 0; twice < 2; ++twice) {
        // The casts give the three pointers one common type, which a braced list in a range loop
        // needs.
        for (vs::trigger_ee* each : {static_cast<vs::trigger_ee*>(hit), static_cast<vs::trigger_ee*>(die),
                                     static_cast<vs::trigger_ee*>(health)}) {
            each->do_link(ref(entity.get()));
            each->do_link(ref(stranger.get()));
        }
        collision->do_link(ref(entity.get()));
    }
    // Two entries each: repeated links are kept as duplicates, and the stranger added none.
    EXPECT_EQ(entity->hit_listeners.size(), 2u);
    EXPECT_EQ(entity->die_listeners.size(), 2u);
    EXPECT_EQ(entity->health_listeners.size(), 2u);
    EXPECT_EQ(entity->collision_listeners.size(), 2u);
    // A single unlink takes out both entries. Deleting the block afterwards finds it no longer
    // listed and has nothing more to remove.
    health->do_unlink(ref(entity.get()));
    EXPECT_TRUE(entity->health_listeners.empty()) << "unlinking removes every occurrence";
    delete hit;
    delete die;
    delete health;
    delete collision;
    EXPECT_TRUE(entity->hit_listeners.empty());
    EXPECT_TRUE(entity->die_listeners.empty());
    EXPECT_TRUE(entity->collision_listeners.empty());
}

// Death and suicide leave by separate pins of one block, and neither sets off the other. The
// player filter applies to both.
TEST_F(entity_listeners, an_ameba_tells_its_triggers_of_its_death_and_its_suicide)
{
    auto monster = place<test_ameba>(810, "ameba");
    monster->health = 1.0f;
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new ee::trigger_ameba_die);
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out Death", "out Suicide", "out target"}));
    trigger.player = false;
    link(trigger.target, ref_to(graph, 810));
    // A second target that is an entity but no ameba. The block must not settle for its ordinary
    // death list, as the empty list below confirms.
    link(trigger.target, ref_to(graph, 800));
    run(graph);
    ASSERT_EQ(monster->listeners.size(), 1u) << "only the ameba takes it";
    EXPECT_TRUE(entity->die_listeners.empty());
    tally& death = tally_on(graph, trigger.event);
    tally& suicide = tally_on(graph, trigger.end_out);

    // The suicide comes first. Had it also counted as a death, the kill that follows would bring
    // that tally to 2 instead of 1.
    monster->suicide();
    EXPECT_EQ(suicide.hits, 1);
    EXPECT_TRUE(monster->die(hit_by(stranger.get(), 5, 100)));
    EXPECT_EQ(death.hits, 1);
    EXPECT_EQ(suicide.hits, 1);

    // With the player filter on, a stranger's kill and the suicide pass no more.
    trigger.player = true;
    // Nobody is named as the killer in a suicide, so with the filter on it cannot come from the
    // player and is not signalled.
    monster->suicide();
    EXPECT_EQ(suicide.hits, 1);

    auto* doomed = new ee::trigger_ameba_die;
    doomed->do_link(ref(monster.get()));
    doomed->do_link(ref(monster.get()));
    // One entry from the block in the graph and two from the doubly linked one. Deleting the
    // latter must bring the list back to 1.
    EXPECT_EQ(monster->listeners.size(), 3u);
    delete doomed;
    EXPECT_EQ(monster->listeners.size(), 1u) << "a destroyed block leaves the ameba's list";
    graph.unload();
    EXPECT_TRUE(monster->listeners.empty());
}

// The trigger is called by hand with a dead object and a hit. It asks whether the object is a
// lamp, whether the right killer broke it, and whether the lamp's kind is in the mask.
TEST_F(entity_listeners, a_lamp_death_trigger_hears_lamps_its_killer_broke_by_whether_an_npc_carries_them)
{
    auto free_lamp = place<test_lamp>(812, "free lamp");
    auto carried_lamp = place<test_lamp>(813, "carried lamp");
    auto carrier = place<test_npc>(814, "carrier");
    auto holder = place<test_entity>(815, "holder");
    // The carried lamp hangs on a holder the NPC carries: the topmost
    // parent counts.
    holder->parent = ref(carrier.get());
    carried_lamp->parent = ref(holder.get());
    // With nothing linked to "Killer", the level's player is the one whose kills count.
    the_level.the_player = hero.get();

    struct lamp_case {
        const char* name;
        u8 type_mask;
        bool killer_linked;  // "Killer" names the stranger
        uobject* dead;
        uobject* initiator;
        int fires;
    };
    // In the mask, 1 stands for free lamps and 2 for lamps an NPC carries, so the default 3 takes
    // both. Once a killer is linked it replaces the player, whose own kill is then refused.
    const lamp_case cases[] = {
        {"the level's player breaks a free lamp", 3, false, free_lamp.get(), hero.get(), 1},
        {"... a carried lamp", 3, false, carried_lamp.get(), hero.get(), 1},
        {"mask 1: free lamps only", 1, false, free_lamp.get(), hero.get(), 1},
        {"mask 1: not a carried lamp", 1, false, carried_lamp.get(), hero.get(), 0},
        {"mask 2: carried lamps only", 2, false, carried_lamp.get(), hero.get(), 1},
        {"mask 2: not a free lamp", 2, false, free_lamp.get(), hero.get(), 0},
        {"someone else's kill", 3, false, free_lamp.get(), stranger.get(), 0},
        {"not a lamp", 3, false, entity.get(), hero.get(), 0},
        {"the linked killer", 3, true, free_lamp.get(), stranger.get(), 1},
        {"the linked killer, not the player", 3, true, free_lamp.get(), hero.get(), 0},
    };
    for (const lamp_case& each : cases) {
        SCOPED_TRACE(each.name);
        vs::core& graph = graph_of(nullptr);
        auto& trigger = add(graph, new ee::trigger_lamp_die);
        EXPECT_EQ(trigger.type_mask, 3);
        EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out Event", "out Killer"}));
        trigger.type_mask = each.type_mask;
        if (each.killer_linked)
            link(trigger.killer, ref_to(graph, 802));
        tally& broken = tally_on(graph, trigger.event);
        hit_info h;
        h.initiator = ref(each.initiator);
        // The trigger function is called directly, so the rows do not depend on how news of a
        // death reaches the block.
        trigger.trigger(each.dead, h, 0, 0);
        EXPECT_EQ(broken.hits, each.fires);
        graph.unload();
    }

    // No killer linked and no player in the level: nothing.
    the_level.the_player = nullptr;
    ee::trigger_lamp_die alone;
    hit_info h;
    h.initiator = ref(hero.get());
    int heard = 0;
    // This trigger stands in no graph, so a small block of the test's own does the counting
    // instead of a tally.
    struct counting final : vs::block {
        int* count;
        vs::pin_input in{this, vs::on<&counting::hear>{}};
        void hear() { ++*count; }
    } count_block;
    count_block.count = &heard;
    ASSERT_TRUE(alone.event.link(&count_block.in));
    alone.trigger(free_lamp.get(), h, 0, 0);
    EXPECT_EQ(heard, 0);
    // The counting block was declared after the trigger and is destroyed before it. Clearing the
    // link first keeps the output from pointing at a pin that no longer exists.
    alone.event.clear();
    carried_lamp->parent = {};
    holder->parent = {};
}

// In the output names the first word is where the killer stood and the second where the victim
// stood. "kill out-in" thus means a killer outside the zone and a victim inside.
TEST_F(entity_listeners, a_kill_zone_trigger_tells_where_killer_and_victim_stood_at_the_kill)
{
    auto victim = place<test_npc>(820, "victim");
    auto zone = place<zone_object>(821, "arena");
    auto outsider = place<test_npc>(822, "outsider");
    (void)zone->on_trigger_in(ref(victim.get()));
    the_level.the_player = hero.get();

    struct kill_case {
        const char* name;
        bool hero_inside;
        uobject* dead;
        uobject* initiator;
        bool killer_linked;  // "target" names the stranger
        u16 zone_id;         // what "target zone" names
        const char* fires;   // the output that fires, null for none
    };
    // The victim was put into the zone once and stays there, the outsider never enters, and the
    // hero goes in and out row by row. Id 822 belongs to the outsider, an object that is no zone.
    const kill_case cases[] = {
        {"killer outside, victim inside", false, victim.get(), hero.get(), false, 821, "kill out-in"},
        {"both inside", true, victim.get(), hero.get(), false, 821, "kill in-in"},
        {"killer inside, victim outside", true, outsider.get(), hero.get(), false, 821, "kill in-out"},
        {"both outside", false, outsider.get(), hero.get(), false, 821, "kill out-out"},
        {"another object's kill", true, victim.get(), stranger.get(), false, 821, nullptr},
        {"the linked killer", false, victim.get(), stranger.get(), true, 821, "kill out-in"},
        {"the linked killer, not the player", true, victim.get(), hero.get(), true, 821, nullptr},
        {"the zone names no zone", true, victim.get(), hero.get(), false, 822, nullptr},
        {"the zone names nothing", true, victim.get(), hero.get(), false, 0, nullptr},
    };
    // Must keep the same order as the array of tallies below, because the two are compared index
    // by index. "kill out-out" comes last as it is the block's ordinary event output.
    const char* outputs[] = {"kill out-in", "kill in-in", "kill in-out", "kill out-out"};
    for (const kill_case& each : cases) {
        SCOPED_TRACE(each.name);
        if (each.hero_inside)
            (void)zone->on_trigger_in(ref(hero.get()));
        vs::core& graph = graph_of(nullptr);
        auto& trigger = add(graph, new ee::trigger_zone_kill);
        EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out target", "out target zone",
                                               "out kill out-in", "out kill in-in", "out kill in-out",
                                               "out kill out-out"}));
        if (each.killer_linked)
            link(trigger.target, ref_to(graph, 802));
        if (each.zone_id)
            link(trigger.zone, ref_to(graph, each.zone_id));
        tally* heard[] = {&tally_on(graph, trigger.kill_out_in), &tally_on(graph, trigger.kill_in_in),
                          &tally_on(graph, trigger.kill_in_out), &tally_on(graph, trigger.event)};
        hit_info h;
        h.initiator = ref(each.initiator);
        trigger.trigger(each.dead, h, 0, 0);
        // All four outputs are checked for each row, so a signal on a wrong pin fails too. The
        // null test comes first because a string must not be built from a null pointer.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(heard[i]->hits, each.fires && std::string(each.fires) == outputs[i] ? 1 : 0) << outputs[i];
        graph.unload();
        if (each.hero_inside)
            (void)zone->on_trigger_out(ref(hero.get()));
    }

    // The zone gone by the time of the kill: nothing, and no read of it.
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new ee::trigger_zone_kill);
    link(trigger.zone, ref_to(graph, 821));
    // The hero is outside and the victim stood inside, so this is the output that would fire if
    // the zone were still there.
    tally& inside = tally_on(graph, trigger.kill_out_in);
    registry->e_unregister(ref(zone.get()), 0);
    zone = nullptr;
    hit_info h;
    h.initiator = ref(hero.get());
    trigger.trigger(victim.get(), h, 0, 0);
    EXPECT_EQ(inside.hits, 0);
    graph.unload();
}

// Burning has no player behind it, so the block signals although its player filter is on by
// default.
TEST_F(entity_listeners, a_web_burn_trigger_hears_its_webs_begin_and_end_burning_whatever_its_filter)
{
    auto cobweb = place<test_web>(816, "cobweb");
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new ee::trigger_web_burn);
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out begin", "out end", "out target"}));
    EXPECT_TRUE(trigger.player) << "the filter would let only the player through";
    EXPECT_TRUE(trigger.allow_end);
    link(trigger.target, ref_to(graph, 816));
    link(trigger.target, ref_to(graph, 800));
    run(graph);
    ASSERT_EQ(cobweb->burn_listeners.size(), 1u) << "only the web takes it";
    tally& began = tally_on(graph, trigger.event);
    tally& ended = tally_on(graph, trigger.end_out);

    // The second call finds the web already burning and must not be reported as another start. The
    // two stops below are paired in the same way.
    cobweb->burn();
    cobweb->burn();
    EXPECT_EQ(began.hits, 1) << "one start of the burning";
    cobweb->stop_burn();
    cobweb->stop_burn();
    EXPECT_EQ(ended.hits, 1);
    EXPECT_EQ(began.hits, 1);

    trigger.on_deactivate();
    // The block leaves the web's list at the processing point, not inside the deactivation.
    process();
    EXPECT_TRUE(cobweb->burn_listeners.empty()) << "an off trigger leaves the web";
    // The web was put out above, so this is a real new start; the count stays at 1 because nobody
    // listens any more.
    cobweb->burn();
    EXPECT_EQ(began.hits, 1);

    // A block destroyed while listed leaves the web; a web gone first is
    // forgotten.
    auto* doomed = new ee::trigger_web_burn;
    doomed->do_link(ref(cobweb.get()));
    // Two entries for one block, and its destructor must clear both.
    doomed->do_link(ref(cobweb.get()));
    EXPECT_EQ(cobweb->burn_listeners.size(), 2u);
    delete doomed;
    EXPECT_TRUE(cobweb->burn_listeners.empty());
    auto* outliving = new ee::trigger_web_burn;
    outliving->do_link(ref(cobweb.get()));
    // The web goes before the block that listens to it, so the delete below must not reach for the
    // web's list.
    registry->e_unregister(ref(cobweb.get()), 0);
    cobweb.reset();
    delete outliving;
    graph.unload();
}

// A brain that takes every look interest: the attach point and callback of
// the last, and how many it took and dropped.
class looking_brain final : public object_test::stub_brain {
public:
    // Accepts any interest and keeps the attach point and the callback, so a test can play the
    // moment of looking by calling the callback itself.
    bool add_interest(uobject*, u16 point, float, float, float, bool, bool, const serializable_callback& told,
                      const void*) override
    {
        attp = point;
        callback = told;
        ++taken;
        return true;
    }
    // Once looked at, the sight has forgotten the interest.
    bool remove_interest(const uobject*, const void*) override { return ++dropped, !forgot; }

    bool forgot = false;
    u16 attp = 0;
    serializable_callback callback;
    int taken = 0, dropped = 0;
};

// Two reasons for not registering, taken one after the other: first the character has no brain,
// then it has one but the watched entity has no skeleton.
TEST_F(entity_listeners, an_interest_trigger_needs_a_looking_brain_and_an_entity_with_a_skeleton)
{
    auto looker = place<test_npc>(811, "looker");
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new ee::trigger_interest);
    link(trigger.who, ref_to(graph, 811));
    link(trigger.what, ref_to(graph, 800));
    run(graph);
    EXPECT_TRUE(looker->interests().empty()) << "no brain to look with";
    // Unlinked before the brain is given, so that the next link is a complete new attempt.
    trigger.unlink();
    auto brain = std::make_unique<looking_brain>();
    // The reference is taken before the pointer is moved away. It stays usable as long as the
    // character keeps this brain.
    looking_brain& sight = *brain;
    looker->brain(std::move(brain));
    trigger.link();
    EXPECT_TRUE(looker->interests().empty()) << "the entity has no skeleton";
    // The brain was not even asked, so the missing skeleton is noticed before the sight is
    // involved.
    EXPECT_EQ(sight.taken, 0);
    graph.unload();
}

TEST_F(entity_listeners, an_interest_trigger_fires_once_per_activation_when_the_character_has_looked)
{
    auto looker = place<test_npc>(811, "looker");
    auto brain = std::make_unique<looking_brain>();
    looking_brain& sight = *brain;
    looker->brain(std::move(brain));
    // "head" is the second bone, index 1, which is the attach point expected below for the name
    // set in the trigger.
    entity->model = new object_test::test_model(
        "crate", std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root", "head"}));
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new ee::trigger_interest);
    EXPECT_EQ(pin_names(trigger), (strings{"in activate", "in deactivate", "out Event", "out who", "out look at what"}));
    trigger.bone = str_shared("head");
    trigger.distance = 12;
    trigger.fov = 45;
    trigger.time = 1500;
    link(trigger.who, ref_to(graph, 811));
    link(trigger.what, ref_to(graph, 800));
    tally& looked = tally_on(graph, trigger.event);
    run(graph);
    ASSERT_EQ(looker->interests().size(), 1u);
    // A reference into the character's list. The entry is removed once the trigger has fired and
    // been processed, so it may be read only up to that point.
    const base_npc::interest& wanted = looker->interests()[0];
    EXPECT_EQ(wanted.object.get(), entity.get());
    EXPECT_EQ(wanted.attp, 1u) << "the attach point of that name";
    EXPECT_EQ(sight.attp, 1u) << "the brain looks at it";
    EXPECT_EQ(sight.taken, 1);
    EXPECT_FLOAT_EQ(wanted.distance, 12);
    EXPECT_FLOAT_EQ(wanted.fov, 45);
    EXPECT_EQ(wanted.time, 1500u);
    EXPECT_EQ(entity->interest_listeners.size(), 1u) << "the entity counts the interests on it";

    looker->looked_at(*stranger);
    EXPECT_EQ(looked.hits, 0) << "a look at something else";
    // Set before the callback so that the brain's removal reports failure. The character's own
    // list must be emptied all the same, or an interest would stay behind without its trigger.
    sight.forgot = true;
    sight.callback();
    EXPECT_EQ(looked.hits, 1) << "the brain's sight calls the trigger back";
    // Firing switches the trigger off, and the processing point then unlinks it from both the
    // character and the watched entity.
    process();
    EXPECT_TRUE(looker->interests().empty()) << "the trigger went off and unlinked, though the brain had forgotten";
    EXPECT_TRUE(entity->interest_listeners.empty());
    EXPECT_EQ(sight.dropped, 1);
    sight.forgot = false;
    // The same look that would have counted before is ignored now: one activation gives one
    // signal.
    looker->looked_at(*entity);
    EXPECT_EQ(looked.hits, 1);

    trigger.on_activate();
    process();
    ASSERT_EQ(looker->interests().size(), 1u) << "a new activation registers again";
    // This time the signal comes through the character and not through the brain's callback; both
    // ways lead to the same pin.
    looker->looked_at(*entity);
    EXPECT_EQ(looked.hits, 2);

    // Level data through the archive; a block destroyed while registered
    // takes its interest with it.
    ee::trigger_interest read;
    copy_through(trigger, read, false);
    EXPECT_EQ(read.bone, str_shared("head"));
    EXPECT_FLOAT_EQ(read.distance, 12);
    EXPECT_FLOAT_EQ(read.fov, 45);
    EXPECT_EQ(read.time, 1500u);
    EXPECT_FALSE(read.reload);
    // No processing took place since the last look switched the trigger off. The single process
    // call below must settle both changes and leave exactly one interest.
    trigger.on_activate();
    process();
    ASSERT_EQ(looker->interests().size(), 1u);
    // Unloading while the interest is registered must clear both sides, the character's list and
    // the entity's count of who is interested in it.
    graph.unload();
    EXPECT_TRUE(looker->interests().empty());
    EXPECT_TRUE(entity->interest_listeners.empty());
}

} // namespace entity_listener_cases
