// The player-state and equipment triggers and the checkers: which player a
// graph's triggers hear (level player, a network graph's owning player,
// none), the lists keeping one entry per trigger and the order after a
// leave, each trigger's answers to the player's reports and to "check"
// (only while on), the gas mask's wear direction, the charger's four
// crossings, the filters' border reached once per descent and kept through
// a save, the stored fields and damaged ones, the checks queued after a
// load, and the checkers' fixed answers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "game/items/inventory_player.h"
#include "game/player/ps_actor_flags.h"
#include "level/script_writer.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/player/player_trigger_fixture.h"
#include "vs_blocks/triggers/player/vs_checkers.h"
#include "vs_blocks/triggers/player/vs_equipment_triggers.h"
#include "vs_blocks/triggers/player/vs_player_state_triggers.h"
#include "vs_blocks/triggers/player/vs_player_triggers.h"

namespace player_state_cases {

using namespace player_trigger_cases;
using names = std::vector<std::string>;

// The network mode for one test.
struct network_game {
    // The mode is a global of the engine, so the old value is kept and put back on destruction.
    // Objects of this type nest: the inner one restores what the outer one had set.
    explicit network_game(s32 mode) : saved(engine.network_mode) { engine.network_mode = mode; }
    ~network_game() { engine.network_mode = saved; }
    s32 saved;
};

// Builds a block outside any graph, runs load_dynamic on it with graph version 20 and returns it
// by value. Only its fields are of use afterwards, since nothing links it to a player.
template <class T>
T loaded_from(const vfx::script_block& record)
{
    T made;
    made.load_dynamic(*ref_test::reader_of(ref_test::block_record(record)), 20);
    return made;
}

using state_triggers = player_triggers;

// The first half passes the mode to the holder function as an argument; the second half links real
// triggers under the engine's own mode, so both the rule and its use are covered.
TEST_F(state_triggers, the_holder_is_the_level_player_outside_network_games_and_the_owning_player_inside)
{
    vs::core& own = graph_of(other_player.get());
    vs::core& crate_graph = graph_of(crate.get());
    vs::core& no_owner = graph_of(nullptr);
    // With mode 0 the graph's owner does not matter: a graph owned by the other player still
    // answers with the hero. With mode 3 only the owner counts, and a crate, no owner or no graph
    // at all gives null instead of falling back to the hero.
    EXPECT_EQ(vs::vs_trigger_cb_holder(&own, 0), hero.get());
    EXPECT_EQ(vs::vs_trigger_cb_holder(&no_owner, 0), hero.get());
    EXPECT_EQ(vs::vs_trigger_cb_holder(&own, 3), other_player.get());
    EXPECT_EQ(vs::vs_trigger_cb_holder(&crate_graph, 3), nullptr);
    EXPECT_EQ(vs::vs_trigger_cb_holder(&no_owner, 3), nullptr);
    EXPECT_EQ(vs::vs_trigger_cb_holder(nullptr, 3), nullptr);

    // Must stand before the linked() calls, because they run the graph and the player is picked
    // while the trigger links.
    network_game net(3);
    auto& on_crate = linked(new vs::trigger_milestone, crate_graph);
    auto& mine = linked(new vs::trigger_milestone, own);
    auto& medkit = linked(new vs::trigger_medkit, own);
    EXPECT_FALSE(on_crate.linked()) << "a graph owned by no player hears nobody";
    EXPECT_TRUE(other_player->script_triggers.milestone.contains(&mine));
    EXPECT_TRUE(hero->script_triggers.medkit.contains(&medkit)) << "the medkit trigger hears the level's player";

    the_level.the_player = nullptr;
    // Back to mode 0 while the outer object still holds 3. Under mode 3 a graph without an owner
    // would link nothing anyway, so only mode 0 shows that the missing level player is the cause.
    // On leaving, this object restores 3 first and the outer one then restores the starting mode.
    network_game single(0);
    vs::core& later = graph_of(nullptr);
    EXPECT_FALSE(linked(new vs::trigger_milestone, later).linked()) << "no level player: nothing joins";
}

// The list is kept compact by moving its last entry into the freed place, so the order of telling
// is the order of linking only until the first leave.
TEST_F(state_triggers, a_trigger_is_listed_once_and_a_leave_outside_a_walk_hands_its_place_to_the_last)
{
    vs::core& graph = graph_of(nullptr);
    vs::trigger_milestone* t[4];
    for (auto*& each : t)
        each = &linked(new vs::trigger_milestone, graph);
    auto& list = hero->script_triggers.milestone;
    // linked() has already run the graph and put this trigger in the list, so this is its second
    // link.
    t[0]->link();
    EXPECT_EQ(list.size(), 4u) << "linked twice, listed once";
    // A duplicate entry would show here as two hits for the one report.
    tally& fired = tally_on(graph, t[0]->is_fire);
    hero->notify_milestone(1);
    EXPECT_EQ(fired.hits, 1) << "told once for one report";

    // The list is t0, t1, t2, t3. Taking out index 1 moves t3 there and shortens the list, which
    // leaves t0, t3, t2.
    t[1]->unlink();
    std::vector<vs::itrigger_milestone*> order;
    list.tell([&](vs::itrigger_milestone& each) { order.push_back(&each); });
    EXPECT_EQ(order, (std::vector<vs::itrigger_milestone*>{t[0], t[3], t[2]}));
    // The trigger is no longer listed. Were this leave not ignored, it could take out the entry
    // that now has its old place.
    t[1]->unlink();
    EXPECT_EQ(list.size(), 3u) << "a second leave does nothing";
}

// Milestone and god mode answer a check from stored state, while the gas mask clear trigger has a
// fixed answer. All the calls signal directly, so no frame has to run between a call and its
// count.
TEST_F(state_triggers, milestone_god_mode_and_gasmask_clear_answer_reports_and_checks_while_on)
{
    vs::core& graph = graph_of(nullptr);
    auto& milestone = linked(new vs::trigger_milestone, graph);
    auto& god = linked(new vs::trigger_god_mode, graph);
    auto& clear = linked(new vs::trigger_gasmask_clear, graph);
    tally& no_fire = tally_on(graph, milestone.no_fire);
    tally& is_fire = tally_on(graph, milestone.is_fire);
    tally& god_on = tally_on(graph, god.god);
    tally& normal = tally_on(graph, god.normal);
    tally& wiped = tally_on(graph, clear.yes);
    tally& not_wiped = tally_on(graph, clear.no);
    EXPECT_EQ(trigger_test::pin_names(milestone),
              (names{"in activate", "in deactivate", "in check", "out No Fire", "out Is Fire"}));
    EXPECT_EQ(trigger_test::pin_names(god),
              (names{"in activate", "in deactivate", "in check", "out God mode", "out Normal mode"}));

    milestone.on_check();
    EXPECT_EQ(no_fire.hits, 1) << "no lighter or map report yet";
    // The report does two things: it fires Is Fire at once and leaves a flag on the player. The
    // check that follows reads that flag and fires Is Fire again, hence two hits.
    hero->notify_milestone(1);
    milestone.on_check();
    EXPECT_EQ(is_fire.hits, 2) << "the report and the flag it left";
    hero->notify_milestone(0);
    EXPECT_EQ(no_fire.hits, 2);

    // The actor flags are global, so they are saved here and put back before the expectations. The
    // first check relies on god mode being off at the start of the test.
    const u32 flags = ps_actor_flags;
    god.on_check();
    ps_actor_flags |= ps_actor::god_mode;
    god.on_check();
    ps_actor_flags = flags;
    EXPECT_EQ(normal.hits, 1);
    EXPECT_EQ(god_on.hits, 1);

    // The report fires Yes and the check right after it still fires No, so the check does not
    // remember the report.
    hero->notify_gasmask_clear(1);
    clear.on_check();
    EXPECT_EQ(wiped.hits, 1);
    EXPECT_EQ(not_wiped.hits, 1) << "the check always answers No";

    // Only the state is changed by hand; no unlink runs and the triggers stay in the hero's lists.
    // The silence therefore comes from each trigger testing its own state, not from having left
    // the list. Otherwise Is Fire would reach 3 and No would reach 2.
    milestone.state = clear.state = vs::trigger_abstract::state_unlinking;
    hero->notify_milestone(1);
    clear.on_check();
    EXPECT_EQ(is_fire.hits, 2) << "not while switching off";
    EXPECT_EQ(not_wiped.hits, 1);
}

// Reports give only the busy or free answer. A check gives that answer too and, when the trigger
// is fully on, a second one about the interface.
TEST_F(state_triggers, the_busy_trigger_signals_at_once_and_its_check_adds_the_hud_while_on)
{
    vs::core& graph = graph_of(nullptr);
    auto& busy = linked(new vs::trigger_player_busy, graph);
    tally& busy_now = tally_on(graph, busy.busy_now);
    tally& free_now = tally_on(graph, busy.free_now);
    tally& ui_off = tally_on(graph, busy.ui_disabled);
    tally& ui_on = tally_on(graph, busy.ui_enabled);
    EXPECT_EQ(trigger_test::pin_names(busy), (names{"in activate", "in deactivate", "in check", "out busy!",
                                                    "out free!", "out ui disabled", "out ui enabled"}));
    hero->notify_busy(1);
    hero->notify_busy(0);
    EXPECT_EQ(busy_now.hits, 1);
    EXPECT_EQ(free_now.hits, 1);

    // The player's inventory passes its items' busy changes on, through
    // the body's owner part.
    {
        // The owner is set before the first notify_busy because the report travels through it to
        // the player's list. The inventory lives only in this scope, as the check further down
        // expects a player without one.
        inventory_player items(*hero);
        items.owner(hero->dcast_inventory_owner());
        items.notify_busy(true);
        EXPECT_EQ(busy_now.hits, 2);
        items.notify_busy(false);
        EXPECT_EQ(free_now.hits, 2);
    }

    // One check gives two signals here: free goes from 2 to 3 and ui disabled from 0 to 1.
    busy.on_check();
    EXPECT_EQ(free_now.hits, 3) << "no inventory: free";
    EXPECT_EQ(ui_off.hits, 1) << "no HUD: its interface is not enabled";
    // While still linking, the check keeps its busy or free half, so free goes from 3 to 4. The
    // interface half is skipped, and the sum of its two outputs stays at the 1 from the check
    // before.
    busy.state = vs::trigger_abstract::state_linking;
    busy.on_check();
    EXPECT_EQ(free_now.hits, 4);
    EXPECT_EQ(ui_off.hits + ui_on.hits, 1) << "the HUD part only while on";
}

// The eight player-state triggers answer one interface: a busy value told
// through it is the busy trigger's yes or no, and the parts a trigger does
// not answer itself (a milestone's yes, no and start) signal nothing.
TEST_F(state_triggers, the_player_state_triggers_share_one_state_interface)
{
    vs::core& graph = graph_of(nullptr);
    auto& busy = linked(new vs::trigger_player_busy, graph);
    auto& milestone = linked(new vs::trigger_milestone, graph);
    // Filling this array is the real test: it compiles only if each of the eight types converts to
    // the shared interface. The null comparison below merely uses the pointers.
    const vs::itrigger_state* states[] = {&busy,
                                          &milestone,
                                          &add(graph, new vs::trigger_god_mode),
                                          &add(graph, new vs::trigger_active_item),
                                          &add(graph, new vs::trigger_gasmask),
                                          &add(graph, new vs::trigger_nightvision),
                                          &add(graph, new vs::trigger_medkit),
                                          &add(graph, new vs::trigger_torch)};
    for (const vs::itrigger_state* each : states)
        EXPECT_NE(each, nullptr);
    tally& busy_now = tally_on(graph, busy.busy_now);
    tally& free_now = tally_on(graph, busy.free_now);
    // The calls go through a reference to the interface, so they reach the busy trigger's own
    // overrides just as a caller that knows only the interface would.
    vs::itrigger_state& told = busy;
    told.trigger(1);
    told.trigger(0);
    EXPECT_EQ(busy_now.hits, 1);
    EXPECT_EQ(free_now.hits, 1);
    // The milestone trigger overrides trigger() but leaves the other three calls to the interface,
    // where they do nothing. The last trigger(1) shows that its tallies are connected, so the zero
    // before it means silence and not a missing link.
    vs::itrigger_state& plain = milestone;
    tally& is = tally_on(graph, milestone.is_fire);
    tally& isnt = tally_on(graph, milestone.no_fire);
    plain.trigger_begin(1);
    plain.yes();
    plain.no();
    EXPECT_EQ(is.hits + isnt.hits, 0) << "the interface's own start, yes and no";
    plain.trigger(1);
    EXPECT_EQ(is.hits, 1);
}

// Each of the three groups has its own call and its own output, and only a true answer is
// signalled. There is no output for a false one.
TEST_F(state_triggers, weapon_taking_fires_each_group_for_a_true_answer_and_slots_outside_signal_nothing)
{
    vs::core& graph = graph_of(nullptr);
    auto& taking = linked(new vs::trigger_weapon_taking, graph);
    tally& weapons = tally_on(graph, taking.weapons);
    tally& fast = tally_on(graph, taking.fast_slot);
    tally& ammo = tally_on(graph, taking.ammo);
    EXPECT_EQ(trigger_test::pin_names(taking),
              (names{"in activate", "in deactivate", "in check", "out Weapons", "out Fast Slot", "out Ammo"}));
    // Five direct calls, three with 1 and two with 0. Each output ends at one hit, so the zeros
    // added nothing and no call reached another group's output.
    taking.trigger(1);
    taking.trigger_fast_weapons(1);
    taking.trigger_ammo_weapons(1);
    taking.trigger(0);
    taking.trigger_ammo_weapons(0);
    EXPECT_EQ(weapons.hits, 1);
    EXPECT_EQ(fast.hits, 1);
    EXPECT_EQ(ammo.hits, 1);
    // These reports go through the player's list, unlike the direct calls above. The sum checked
    // at the end is still the 3 from those calls, so neither the four slots nor the check added a
    // signal.
    for (u32 slot : {4u, 5u, 7u, 22u})
        hero->notify_weapon_taking(slot);
    taking.on_check();
    EXPECT_EQ(weapons.hits + fast.hits + ammo.hits, 3) << "no inventory: no group is whole";
}

// The trigger does join a list of the player, but no report uses that list, so its outputs move
// only on a check.
TEST_F(state_triggers, active_item_answers_only_its_check_and_no_kind_matches_nothing)
{
    vs::core& graph = graph_of(nullptr);
    auto& item = linked(new vs::trigger_active_item, graph);
    tally& yes = tally_on(graph, item.yes);
    tally& no = tally_on(graph, item.no);
    // The first check runs with the default kind and the second with kind 77. Neither matches on
    // this player, so both answer No and the count is 2.
    item.on_check();
    item.weapon_type = 77;
    item.on_check();
    EXPECT_EQ(yes.hits, 0);
    EXPECT_EQ(no.hits, 2);
    EXPECT_TRUE(hero->script_triggers.active_item.contains(&item)) << "in a list nothing walks";

    vs::trigger_active_item read_back;
    // The last argument chooses what is copied: false takes the settings a graph stores, true the
    // state a save stores. The weapon type is a setting.
    copy_through(item, read_back, false);
    EXPECT_EQ(read_back.weapon_type, 77u);
    EXPECT_EQ(loaded_from<vs::trigger_active_item>(vfx::active_item_trigger_block(true, 9)).weapon_type, 9u);
    // The capture has to exist before the load, or the message about the cut record would not be
    // in it.
    support::log_capture log;
    EXPECT_EQ(loaded_from<vs::trigger_active_item>(vfx::trigger_block("triggers/active item", true)).weapon_type,
              vs::trigger_active_item::no_kind);
    EXPECT_TRUE(log.has("!G")) << "a record cut before its field keeps the default";
}

// These three have an Event output and nothing to say for a false value, unlike the triggers with
// a yes and a no.
TEST_F(state_triggers, medkit_flames_and_night_vision_added_say_event_while_on)
{
    vs::core& graph = graph_of(nullptr);
    auto& medkit = linked(new vs::trigger_medkit, graph);
    auto& flames = linked(new vs::trigger_in_flames, graph);
    auto& added = linked(new vs::trigger_nightvision_added, graph);
    tally& healed = tally_on(graph, medkit.event);
    tally& burning = tally_on(graph, flames.event);
    tally& got = tally_on(graph, added.event);
    EXPECT_EQ(trigger_test::pin_names(medkit), (names{"in activate", "in deactivate", "out Event"}));
    hero->notify_medkit();
    hero->notify_in_flames();
    hero->notify_nightvision_added();
    // A zero told to the medkit trigger is dropped: the count below is still the 1 from the
    // player's report.
    medkit.trigger(0);
    EXPECT_EQ(healed.hits, 1);
    EXPECT_EQ(burning.hits, 1);
    EXPECT_EQ(got.hits, 1);

    // The frame run by process() completes the switching off, so the next report comes after the
    // trigger has left the list.
    flames.on_deactivate();
    process();
    hero->notify_in_flames();
    EXPECT_EQ(burning.hits, 1) << "switched off: left the list";
}

// Milestone, gas mask clear and weapon taking queue a check when a load leaves them on. God mode
// is loaded in the same way as the contrast, since it queues nothing.
TEST_F(state_triggers, the_three_rechecking_triggers_check_after_a_load_that_leaves_them_on)
{
    vs::core& graph = graph_of(nullptr);
    auto& milestone = linked(new vs::trigger_milestone, graph);
    auto& clear = linked(new vs::trigger_gasmask_clear, graph);
    auto& god = linked(new vs::trigger_god_mode, graph);
    tally& no_fire = tally_on(graph, milestone.no_fire);
    tally& not_wiped = tally_on(graph, clear.no);
    tally& normal = tally_on(graph, god.normal);
    // The saved state of a trigger that is on. The same bytes serve each block below.
    const world_triggers::bytes on = vfx::archive_bytes(0, [](u_archive& out) { vfx::write_trigger_state(out, 1, 0); });
    for (vs::block* each : {static_cast<vs::block*>(&milestone), static_cast<vs::block*>(&clear),
                            static_cast<vs::block*>(&god)}) {
        // A new reader for each block, because reading moves the position and a second block would
        // otherwise start at the end of the data.
        archive_test::reading in(on);
        each->load_active(*in, 0);
    }
    // Loading alone must not signal. The check waits in the frame callbacks, and the process()
    // call after this line is what runs it.
    EXPECT_EQ(no_fire.hits + not_wiped.hits, 0) << "deferred";
    process();
    EXPECT_EQ(no_fire.hits, 1);
    EXPECT_EQ(not_wiped.hits, 1);
    EXPECT_EQ(normal.hits, 0) << "god mode only restores its state";

    // The same state with the on value at 0. The milestone trigger has answered once by now, and
    // its count must stay at 1 after another frame.
    const world_triggers::bytes off = vfx::archive_bytes(0, [](u_archive& out) { vfx::write_trigger_state(out, 0, 0); });
    archive_test::reading in_off(off);
    milestone.load_active(*in_off, 0);
    process();
    EXPECT_EQ(no_fire.hits, 1) << "off: no check";

    // A trigger that goes takes its queued check with it.
    auto* gone = new vs::trigger_weapon_taking;
    archive_test::reading again(on);
    // This trigger is in no graph, so the test owns it and may delete it. Loading it as on is
    // enough to queue its check.
    gone->load_active(*again, 0);
    EXPECT_TRUE(game.frame_callbacks.exist(gone->check_callback()));
    // Copied before the delete, since the block cannot be asked for its callback afterwards. An
    // entry left in the queue would call into a destroyed block on the next frame.
    const serializable_callback queued = gone->check_callback();
    delete gone;
    EXPECT_FALSE(game.frame_callbacks.exist(queued));
}

// A trigger is set either for putting the mask on or for taking it off. Both the begin report and
// the final one are compared with that setting, and a report for the other direction is dropped.
TEST_F(state_triggers, the_gas_mask_trigger_reports_the_direction_it_was_set_for)
{
    struct row {
        bool on_wear;
        int begin, value;
        int begins, events;
    };
    const row rows[] = {
        {true, 1, 1, 1, 1},  // putting it on
        {true, 0, 0, 0, 0},  // taking it off
        {false, 1, 1, 0, 0}, // putting it on, removal asked
        {false, 0, 0, 1, 1}, // taking it off
    };
    // Each row gets its own graph, trigger and tallies. The trigger is switched off at the end of
    // its row, so the hero's list holds only the trigger under test.
    for (const row& r : rows) {
        vs::core& graph = graph_of(nullptr);
        auto& mask = linked(new vs::trigger_gasmask, graph, 640);
        mask.trigger_on_wear = r.on_wear;
        tally& begin = tally_on(graph, mask.begin);
        tally& event = tally_on(graph, mask.event);
        // A value fires when it agrees with the setting: 1 with trigger_on_wear true, or 0 with it
        // false. In the third row the value is 1 and the setting false, so both outputs stay at
        // zero.
        hero->notify_gasmask_begin(r.begin);
        hero->notify_gasmask(r.value);
        EXPECT_EQ(begin.hits, r.begins) << r.on_wear << r.begin;
        EXPECT_EQ(event.hits, r.events) << r.on_wear << r.value;
        // Without a mask the check acts like a report of 0. A trigger set for removal gains one
        // hit, so the third row goes from 0 to 1 and the fourth from 1 to 2. Triggers set for
        // wearing stay as they were.
        mask.on_check();
        EXPECT_EQ(event.hits, r.events + (r.on_wear ? 0 : 1)) << "no mask: the check reports it off";
        mask.on_deactivate();
        process();
    }
    vs::core& graph = graph_of(nullptr);
    auto& mask = linked(new vs::trigger_gasmask, graph, 641);
    EXPECT_TRUE(other_player->script_triggers.gasmask.contains(&mask)) << "its target player";
    EXPECT_EQ(trigger_test::pin_names(mask),
              (names{"in activate", "in deactivate", "in check", "out Event", "out Target", "out Begin"}));
}

// Both triggers hear both reports. The 1 fires the one set for switching on and the 0 the one set
// for switching off, so each ends with a single hit.
TEST_F(state_triggers, night_vision_reports_its_direction_and_checks_only_with_a_device)
{
    vs::core& graph = graph_of(nullptr);
    auto& on = linked(new vs::trigger_nightvision, graph);
    auto& off = linked(new vs::trigger_nightvision, graph);
    off.trigger_on_wear = false;
    tally& went_on = tally_on(graph, on.event);
    tally& went_off = tally_on(graph, off.event);
    hero->notify_nightvision(1);
    hero->notify_nightvision(0);
    on.on_check();
    EXPECT_EQ(went_on.hits, 1);
    EXPECT_EQ(went_off.hits, 1) << "and no device: the check is silent";
}

// An output fires on a crossing and not on a level, so both the old and the new voltage matter. A
// value equal to min belongs to the lower side and a value equal to max to the upper side.
TEST_F(state_triggers, the_charger_trigger_fires_each_crossing_of_its_bounds)
{
    struct row {
        float min, max, old_voltage, new_voltage;
        int below_min, above_min, reached_max, left_max;
    };
    // With bounds 0.2 and 0.5, a step from 0.1 to 0.9 starts at or below min and ends above it,
    // then starts below max and ends at or above it, so two outputs fire. A step from 0.3 to 0.4
    // changes neither side and fires nothing.
    const row rows[] = {
        {0.0f, 1.0f, 0.1f, 0.0f, 1, 0, 0, 0},    // falls onto 0
        {0.0f, 1.0f, 0.0f, 0.0f, 0, 0, 0, 0},    // stays at 0
        {0.0f, 1.0f, 0.0f, 0.3f, 0, 1, 0, 0},    // rises above min
        {0.2f, 0.5f, 0.4f, 0.5f, 0, 0, 1, 0},    // rises onto max
        {0.2f, 0.5f, 0.5f, 0.49f, 0, 0, 0, 1},   // falls below max
        {0.2f, 0.5f, 0.1f, 0.9f, 0, 1, 1, 0},    // crosses both rising
        {0.2f, 0.5f, 0.9f, 0.1f, 1, 0, 0, 1},    // crosses both falling
        {0.2f, 0.5f, 0.3f, 0.4f, 0, 0, 0, 0},    // between
        // The check's two reports from 0 and 1 answer where a charge of
        // 0.7 stands: above min, at or over max.
        {0.2f, 0.5f, 0.0f, 0.7f, 0, 1, 1, 0},
        {0.2f, 0.5f, 1.0f, 0.7f, 0, 0, 0, 0},
    };
    vs::core& graph = graph_of(nullptr);
    auto& charger = linked(new vs::trigger_charger, graph);
    tally& below_min = tally_on(graph, charger.at_or_below_min);
    tally& above_min = tally_on(graph, charger.above_min);
    tally& reached_max = tally_on(graph, charger.reached_max);
    tally& left_max = tally_on(graph, charger.left_max);
    EXPECT_EQ(trigger_test::pin_names(charger), (names{"in activate", "in deactivate", "in check", "out <= min",
                                                       "out > min", "out <= max", "out > max"}));
    for (const row& r : rows) {
        charger.min = r.min;
        charger.max = r.max;
        // One trigger serves all the rows, so its tallies are cleared before each report.
        below_min.hits = above_min.hits = reached_max.hits = left_max.hits = 0;
        hero->notify_charger(r.old_voltage, r.new_voltage);
        // Both lists must keep the same order of outputs: below min, above min, reached max, left
        // max. Comparing them whole prints all four counts when a row fails.
        EXPECT_EQ((std::vector<int>{below_min.hits, above_min.hits, reached_max.hits, left_max.hits}),
                  (std::vector<int>{r.below_min, r.above_min, r.reached_max, r.left_max}))
            << r.old_voltage << " -> " << r.new_voltage;
    }
    // The last row expects no signals, so the tallies are at zero here without another reset. A
    // firing row added at the end of the table would need them cleared first.
    charger.on_check();
    EXPECT_EQ(below_min.hits + above_min.hits + reached_max.hits + left_max.hits, 0) << "no charger: no reports";
}

TEST_F(state_triggers, charger_bounds_load_and_bad_ones_keep_the_defaults)
{
    // Quarters are exact in binary floating point, so the stored bounds can be compared with plain
    // equality.
    const auto read = loaded_from<vs::trigger_charger>(vfx::charger_trigger_block(true, 0.25f, 0.75f));
    EXPECT_EQ(read.min, 0.25f);
    EXPECT_EQ(read.max, 0.75f);
    vs::trigger_charger read_back;
    copy_through(read, read_back, false);
    EXPECT_EQ(read_back.max, 0.75f);

    // Comparisons with a NaN are false, so a NaN bound would never see a crossing. One bad value
    // discards the pair: a record with min 0.5 and a NaN max loads as 0 and 1, not as 0.5 and 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const vfx::script_block& bad :
         {vfx::charger_trigger_block(true, nan, 0.5f), vfx::charger_trigger_block(true, 0.5f, nan),
          vfx::trigger_block("triggers/charger", true)}) {
        // A new capture for each record, so every one of them has to log its own message.
        support::log_capture log;
        const auto kept = loaded_from<vs::trigger_charger>(bad);
        EXPECT_EQ(kept.min, 0.0f);
        EXPECT_EQ(kept.max, 1.0f);
        EXPECT_TRUE(log.has("!G"));
    }
    support::log_capture log;
    const auto mask = loaded_from<vs::trigger_gasmask>(vfx::trigger_block("triggers/gasmask", true));
    EXPECT_TRUE(mask.trigger_on_wear) << "a record cut before its field";
    EXPECT_FALSE(loaded_from<vs::trigger_nightvision>(vfx::wear_trigger_block("triggers/nightvision", true, false))
                     .trigger_on_wear);
}

// The trigger fires when the new time equals the border and the last time seen was above it. Being
// below the border is not enough.
TEST_F(state_triggers, out_of_filters_fires_once_per_countdown_onto_its_border)
{
    struct row {
        const char* what;
        bool filter;
        std::vector<u32> times;
        int fires;
    };
    // With the border at 30, the step from 31 to 30 fires, and a second 30 does not because the
    // last time is no longer above. From 32 to 29 the border is never met. After a rise to 60 the
    // next step from 31 to 30 counts as a new descent, which makes two.
    const row rows[] = {
        {"32, 31, 30", false, {32, 31, 30, 30, 29}, 1},
        {"jumps over", false, {32, 29, 28}, 0},
        {"the first figure on it (none seen yet counts as above)", false, {30, 29}, 1},
        {"stays on it", false, {31, 30, 30, 30}, 1},
        {"raised again by a filter change", false, {31, 30, 29, 60, 31, 30}, 2},
        {"the mask's own time", true, {32, 31, 30}, 1},
    };
    for (const row& r : rows) {
        vs::core& graph = graph_of(nullptr);
        auto& filters = linked(new vs::trigger_out_of_filters, graph);
        filters.border_time = 30;
        filters.filter = r.filter;
        tally& fired = tally_on(graph, filters.event);
        for (u32 t : r.times)
            // The other figure is far from the border, so only the watched
            // one can fire.
            hero->notify_out_of_filters(r.filter ? 1000 : t, r.filter ? t : 1000);
        EXPECT_EQ(fired.hits, r.fires) << r.what;
        filters.on_deactivate();
        process();
    }
}

// Two kinds of data are kept apart here: the times seen belong to the save, the border and the
// choice of figure to the graph's settings.
TEST_F(state_triggers, out_of_filters_keeps_its_last_time_through_a_save_and_checks_the_mask)
{
    vs::core& graph = graph_of(nullptr);
    auto& filters = linked(new vs::trigger_out_of_filters, graph);
    filters.border_time = 30;
    filters.filter = true;
    tally& fired = tally_on(graph, filters.event);
    EXPECT_EQ(filters.last_time, vs::trigger_out_of_filters::no_time) << "none seen yet";
    // The second argument is the mask's own time, which is the one watched with filter set. 31 is
    // above the border and only arms the trigger; the following 30 fires it.
    hero->notify_out_of_filters(90, 31);
    hero->notify_out_of_filters(89, 30);
    ASSERT_EQ(fired.hits, 1);
    // A check asks where the mask stands, not whether it has just arrived, so it fires although
    // the last time is already 30.
    filters.on_check();
    EXPECT_EQ(fired.hits, 2) << "the mask stands on the border";

    vs::trigger_out_of_filters loaded_state, settings;
    // The times pass through the saved state, while the border and the filter choice pass through
    // the settings, so each copy below is tested only for its own half.
    copy_through(filters, loaded_state, true);
    EXPECT_EQ(loaded_state.last_time, 30u);
    EXPECT_EQ(loaded_state.filter_time, 30u);
    copy_through(filters, settings, false);
    EXPECT_EQ(settings.border_time, 30u);
    EXPECT_TRUE(settings.filter);

    auto& after_load = linked(new vs::trigger_out_of_filters, graph);
    after_load.border_time = 30;
    after_load.filter = true;
    // The last time of 30 is not above the border, so another 30 is no arrival. With the unset
    // value, which counts as above, the same report would fire again after the load.
    after_load.last_time = loaded_state.last_time;
    tally& again = tally_on(graph, after_load.event);
    hero->notify_out_of_filters(89, 30);
    EXPECT_EQ(again.hits, 0) << "a border passed before the save does not fire again";

    const world_triggers::bytes fresh = vfx::archive_bytes(0, [](u_archive& out) {
        vfx::write_out_of_filters_state(out, 1, 0xFFFFFFFF, 0);
    });
    archive_test::reading in(fresh);
    vs::trigger_out_of_filters unseen;
    // A value other than the default, so the expectation holds only if the load really writes the
    // unset time over it.
    unseen.last_time = 5;
    unseen.load_active(*in, 0);
    EXPECT_EQ(unseen.last_time, vs::trigger_out_of_filters::no_time);

    support::log_capture log;
    const auto cut = loaded_from<vs::trigger_out_of_filters>(vfx::trigger_block("triggers/out of filters", true));
    EXPECT_EQ(cut.border_time, 0u);
    EXPECT_FALSE(cut.filter);
    EXPECT_TRUE(log.has("!G"));
    const auto read = loaded_from<vs::trigger_out_of_filters>(vfx::out_of_filters_trigger_block(true, 45, true));
    EXPECT_EQ(read.border_time, 45u);
    EXPECT_TRUE(read.filter);
}

// The checkers have no activate or deactivate pins and hear no player, so they are added to the
// graph without being linked. Each check gives exactly one answer.
TEST_F(state_triggers, checkers_answer_once_per_check_with_this_platforms_fixed_answers)
{
    vs::core& graph = graph_of(nullptr);
    auto& platform = add(graph, new vs::check_platform);
    auto& key = add(graph, new vs::check_build_key);
    auto& live = add(graph, new vs::check_xbox_live);
    auto& trophy = add(graph, new vs::check_np_trophy);
    auto& pad = add(graph, new vs::check_gamepad);
    EXPECT_EQ(trigger_test::pin_names(platform), (names{"in check", "out pc", "out xbox", "out ps3", "out appstore"}));
    EXPECT_EQ(trigger_test::pin_names(key), (names{"in check", "out Oska (default)", "out Tuvo", "out Oska_Tuvo"}));
    EXPECT_EQ(trigger_test::pin_names(live), (names{"in check", "out enabled", "out disabled"}));
    EXPECT_EQ(trigger_test::pin_names(trophy), (names{"in check", "out fresh", "out existing"}));
    EXPECT_EQ(trigger_test::pin_names(pad), (names{"in check", "out connected", "out not connected"}));

    tally& pc = tally_on(graph, platform.pc);
    tally& other = tally_on(graph, platform.xbox);
    // The three other platform outputs share one tally, so a single zero proves that none of them
    // fired.
    link(platform.ps3, other);
    link(platform.appstore, other);
    tally& oska = tally_on(graph, key.outputs[vs::check_build_key::oska_default]);
    tally& disabled = tally_on(graph, live.no);
    tally& existing = tally_on(graph, trophy.no);
    tally& unplugged = tally_on(graph, pad.no);
    // All ten checks are asked for before the one process() call. Two requests to the same block
    // must not merge into one, which is why each count below is 2.
    for (int twice = 0; twice < 2; ++twice)
        for (vs::base_action* each : std::initializer_list<vs::base_action*>{&platform, &key, &live, &trophy, &pad})
            each->activate();
    process();
    EXPECT_EQ(pc.hits, 2) << "two checks in one frame answer twice";
    EXPECT_EQ(other.hits, 0);
    EXPECT_EQ(disabled.hits, 2);
    EXPECT_EQ(existing.hits, 2);
    EXPECT_EQ(unplugged.hits, 2) << "no profile state: no gamepad";
    EXPECT_EQ(oska.hits, 2) << "the tests' core chose no edition, or the default one";

    struct row {
        const char* key;
        vs::check_build_key::answer answer;
    };
    // The name has to match in full: a trailing space or a longer name gives the default answer,
    // and so does a null key.
    const row rows[] = {
        {"", vs::check_build_key::oska_default},        {"Oska", vs::check_build_key::oska_default},
        {"Tuvo", vs::check_build_key::tuvo},            {"Oska_Tuvo", vs::check_build_key::oska_tuvo},
        {"Tuvo ", vs::check_build_key::oska_default},   {"Oska_Tuvo_2", vs::check_build_key::oska_default},
        {nullptr, vs::check_build_key::oska_default},
    };
    for (const row& r : rows)
        EXPECT_EQ(vs::check_build_key::answer_of(r.key), r.answer) << (r.key ? r.key : "none");
}

} // namespace player_state_cases
