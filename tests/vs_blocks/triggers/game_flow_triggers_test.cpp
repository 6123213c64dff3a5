// The game-flow triggers that answer on "activate" or wait for the main
// menu's notifications, and the video and script triggers: which output
// fires in which state, the level lists they stand in, clones and
// destruction, and the script triggers driven by a character's melee
// attacks through the graph's start and stop handlers.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_brain_unit.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/serializable_callback.h"
#include "core/fs/compression.h"
#include "support/log_capture.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/triggers/vs_game_triggers.h"
#include "vs_blocks/triggers/vs_script_triggers.h"

namespace flow_test {

using strings = std::vector<std::string>;
using vs::trigger_abstract;

// Notes the name of every output of a block that fires, in order.
class output_journal {
public:
    // Links one listener to each output the block enumerates. The listeners keep a pointer to this
    // object's journal, so an output_journal has to stay where it was built for as long as the
    // block can fire.
    explicit output_journal(vs::block& item)
    {
        // Local adapter that turns the enumeration callback into a member call. It lives on the
        // constructor's stack, so the delegate bound to it is good for this one enumeration.
        struct collect {
            output_journal* self;
            void output(vs::pin_output& pin, const char* name)
            {
                // Each listener gets its own heap allocation because the block's output is linked
                // to the address of its input pin. That address must survive both the move into
                // m_listeners and any later growth of the vector.
                auto listener = std::make_unique<named_listener>(name, &self->fired);
                EXPECT_TRUE(pin.link(&listener->in));
                self->m_listeners.push_back(std::move(listener));
            }
        } each{this};
        item.enumerate_output_pins(fastdelegate::MakeDelegate<&collect::output>(&each));
    }
    // Gives the names in enumeration order, whether or not anything fired, which lets a test check
    // the pin order of a block it never activates.
    strings names() const
    {
        strings all;
        for (const auto& listener : m_listeners)
            all.push_back(listener->name);
        return all;
    }

    // Public so that a test can empty it between steps and look at what one step fired. Declared
    // before m_listeners, so it is destroyed after the listeners that point at it.
    strings fired;

private:
    class named_listener : public vs::block {
    public:
        named_listener(std::string pin, strings* journal) : name(std::move(pin)), m_journal(journal) {}
        void hear() { m_journal->push_back(name); }
        vs::pin_input in{this, vs::on<&named_listener::hear>{}};
        std::string name;

    private:
        strings* m_journal;
    };
    std::vector<std::unique_ptr<named_listener>> m_listeners;
};

class flow_game : public support::game_double {
public:
    bool is_ranger_mode_active() const override { return ranger; }
    bool ranger = false;
};

class flow_triggers : public ref_test::world {
protected:
    void SetUp() override
    {
        world::SetUp();
        // Set after the base set-up, so this double is the game in place when the test body
        // starts.
        g_game = &game;
    }
    void TearDown() override
    {
        // The profile is emptied and queued callbacks are dropped while g_game still points at the
        // double. The pointer is cleared before the base tear-down, and game itself, being a
        // member, outlives both.
        profile("", false);
        game.frame_callbacks.clear();
        g_game = nullptr;
        world::TearDown();
    }
    // What the profile offers: the autosave's level and whether any level
    // was opened.
    void profile(const char* autosave, bool opened)
    {
        // Both parts are rewritten on every call, so a table row never inherits the autosave or
        // the opened level of the row before it.
        game.last_checkpoint_level = str_shared(autosave);
        game.opened_levels.clear();
        if (opened) {
            EXPECT_TRUE(game.opened_levels.push_back(str_shared("l01")));
        }
    }

    flow_game game;
};

TEST_F(flow_triggers, each_kind_offers_its_pins_in_the_level_format_order)
{
    // The kinds are unrelated concrete types, so each row carries a factory that hands the block
    // back through its base class.
    struct pin_case {
        const char* kind;
        std::function<std::unique_ptr<vs::block>()> make;
        strings outputs;
    };
    const pin_case cases[] = {
        {"autosave info", [] { return std::make_unique<vs::trigger_autosave_info>(); },
         {"continue", "new game", "chapters", "from dashboard"}},
        {"game type", [] { return std::make_unique<vs::trigger_game_type>(); },
         {"Single", "Deathmatch", "Team deathmatch", "Cooperative", "Siege", "Capture points", "Survival", "Event"}},
        {"ranger mode", [] { return std::make_unique<vs::trigger_ranger_mode>(); }, {"Event"}},
        {"play video", [] { return std::make_unique<vs::trigger_play_video>(); }, {"Event"}},
        {"start script", [] { return std::make_unique<vs::trigger_start_script>(); },
         {"player", "npc", "monster", "none", "any"}},
        {"stop script", [] { return std::make_unique<vs::trigger_stop_script>(); }, {"Event", "AI completed"}},
    };
    for (const pin_case& each : cases) {
        SCOPED_TRACE(each.kind);
        std::unique_ptr<vs::block> item = each.make();
        // Whole vectors are compared, so a swapped, missing or extra pin fails the test. The
        // temporary journal is gone at the end of this statement, before the block it listens to.
        EXPECT_EQ(output_journal(*item).names(), each.outputs);
        vs::input_pins inputs;
        vs::collect_inputs(*item, inputs);
        EXPECT_EQ(inputs.size(), 2u) << "activate, deactivate";
    }
}

// ---- the main menu's notifications ----

TEST_F(flow_triggers, the_menu_offer_follows_the_autosave_and_the_opened_levels)
{
    // One row is a profile, a guest flag and a menu flag, with the outputs expected in firing
    // order.
    struct offer_case {
        const char* name;
        const char* autosave;
        bool opened;
        bool guest;
        bool from_dashboard;
        strings fired;
    };
    // The guest row has the same profile as the second row, autosave "l01" and an opened level,
    // yet gets "new game" instead of "continue". The dashboard row expects two outputs: "from
    // dashboard" comes first and does not replace the ordinary offer, which follows as "continue"
    // even with no opened level.
    const offer_case cases[] = {
        {"nothing saved", "", false, false, false, {"new game"}},
        {"an autosave and opened levels", "l01", true, false, false, {"continue"}},
        {"opened levels only", "", true, false, false, {"chapters"}},
        {"a guest", "l01", true, true, false, {"new game"}},
        {"started from the dashboard", "l01", false, false, true, {"from dashboard", "continue"}},
    };
    for (const offer_case& each : cases) {
        SCOPED_TRACE(each.name);
        // Both triggers enter the level's list on construction, so the single notification below
        // reaches the pair and their state alone makes the difference.
        vs::trigger_autosave_info on, off;
        off.state = trigger_abstract::state_off;
        output_journal heard(on), unheard(off);
        profile(each.autosave, each.opened);
        game.menu_flags = each.from_dashboard ? igame::menu_not_shown : 0;

        game.notify_autosave_info(each.guest);
        EXPECT_EQ(heard.fired, each.fired);
        EXPECT_TRUE(unheard.fired.empty()) << "an off trigger stays silent";
    }
}

TEST_F(flow_triggers, autosave_triggers_stand_in_the_level_list_from_birth_to_death)
{
    // On the heap so that it can be destroyed ahead of the trigger created after it, which takes
    // the entry out from the front of the list.
    auto first = std::make_unique<vs::trigger_autosave_info>();
    vs::trigger_autosave_info second;
    ASSERT_EQ(the_level.autosave_info_triggers.size(), 2u);
    {
        // The copy enters the list on its own account: the size goes from 2 to 3, and drops back
        // when this scope ends.
        vs::trigger_autosave_info copy(second);
        EXPECT_TRUE(copy.registered);
        EXPECT_EQ(the_level.autosave_info_triggers.size(), 3u);
        EXPECT_EQ(copy.dcast_itrigger_autosave_info(), static_cast<itrigger_autosave_info*>(&copy));
    }
    first.reset();
    ASSERT_EQ(the_level.autosave_info_triggers.size(), 1u);
    // The list holds interface pointers, so the trigger is cast to that base before comparing.
    // Checking the identity as well as the size shows that the survivor is the right one.
    EXPECT_EQ(the_level.autosave_info_triggers[0], static_cast<itrigger_autosave_info*>(&second));

    // With no level there is no list to join, and construction has to cope with that.
    g_level = nullptr;
    vs::trigger_autosave_info levelless;
    EXPECT_FALSE(levelless.registered);
    // Put back before the end of the test, so the destructors of both remaining triggers run with
    // a level in place.
    g_level = &the_level;
}

// ---- the kinds that answer on "activate" ----

TEST_F(flow_triggers, ranger_mode_fires_only_for_a_trigger_already_on)
{
    struct ranger_case {
        const char* name;
        u8 state;
        bool ranger;
        bool fires;
        u8 state_after;
    };
    // The base activation runs first and the output depends on the state it leaves. From off it
    // leaves linking, which is not yet on, so nothing fires; from unlinking it returns straight to
    // on, so the same call fires.
    const ranger_case cases[] = {
        {"on, ranger difficulty", trigger_abstract::state_on, true, true, trigger_abstract::state_on},
        {"off, ranger difficulty: only starts linking", trigger_abstract::state_off, true, false,
         trigger_abstract::state_linking},
        {"on, another difficulty", trigger_abstract::state_on, false, false, trigger_abstract::state_on},
        {"unlinking, ranger difficulty: back on first", trigger_abstract::state_unlinking, true, true,
         trigger_abstract::state_on},
    };
    for (const ranger_case& each : cases) {
        SCOPED_TRACE(each.name);
        vs::trigger_ranger_mode trigger;
        EXPECT_TRUE(trigger.registered) << "made while a level exists";
        trigger.state = each.state;
        output_journal heard(trigger);
        game.ranger = each.ranger;
        trigger.activate();
        EXPECT_EQ(heard.fired, each.fires ? strings{"Event"} : strings{});
        EXPECT_EQ(trigger.state, each.state_after);
        // An activation from off leaves its finishing step queued for a later frame. It is dropped
        // here, before the trigger it belongs to goes out of scope.
        game.frame_callbacks.clear();
    }
}

TEST_F(flow_triggers, the_game_type_fires_the_output_of_the_mode_whatever_the_state)
{
    const char* const outputs[] = {"Single", "Deathmatch", "Team deathmatch", "Cooperative",
                                   "Siege",  "Capture points", "Survival"};
    // Runs one step past each end of the valid range 0 to 6. Mode 4 must fire "Siege", while -1
    // and 7 must fire nothing.
    for (s32 mode = -1; mode <= 7; ++mode) {
        SCOPED_TRACE(mode);
        vs::trigger_game_type trigger;
        trigger.state = trigger_abstract::state_off;
        output_journal heard(trigger);
        engine.network_mode = mode;
        trigger.activate();
        const bool known = mode >= 0 && mode < 7;
        // The array is indexed only when the mode is known, so the two out-of-range modes never
        // read outside its seven entries.
        EXPECT_EQ(heard.fired, known ? strings{outputs[mode]} : strings{});
        EXPECT_EQ(trigger.state, trigger_abstract::state_off) << "the base activation does not run";
        // An empty queue confirms that no deferred linking was started, in line with the unchanged
        // state.
        EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    }
}

TEST_F(flow_triggers, nothing_to_load_or_continue_fires_after_the_base_activation)
{
    struct availability_case {
        const char* name;
        bool opened;
        const char* autosave;
        bool load_fires;
        bool continue_fires;
    };
    // An opened level is enough to silence the load trigger, while the continue trigger looks for
    // an autosave. The middle row tells them apart: with a level opened and no autosave, only the
    // continue trigger fires.
    const availability_case cases[] = {
        {"a fresh profile", false, "", true, true},
        {"opened levels, no autosave", true, "", false, true},
        {"an autosave", true, "l02", false, false},
    };
    for (const availability_case& each : cases) {
        SCOPED_TRACE(each.name);
        profile(each.autosave, each.opened);
        vs::trigger_load_noavailable load;
        vs::trigger_continue_noavailable resume;
        // Only the load trigger is switched off. Its activation ends in linking, and it must fire
        // all the same, unlike the ranger mode trigger.
        load.state = trigger_abstract::state_off;
        output_journal load_heard(load), resume_heard(resume);
        load.activate();
        resume.activate();
        EXPECT_EQ(load_heard.fired, each.load_fires ? strings{"Event"} : strings{}) << "also while linking";
        EXPECT_EQ(resume_heard.fired, each.continue_fires ? strings{"Event"} : strings{});
        EXPECT_EQ(load.state, trigger_abstract::state_linking);
        game.frame_callbacks.clear();
    }

    vs::trigger_load_noavailable source;
    // The flag is raised by hand so that a copy which merely took it over would show up as true.
    // These kinds differ here from the autosave trigger, whose copy registers itself.
    source.registered = true;
    EXPECT_FALSE(vs::trigger_load_noavailable(source).registered) << "a copy stands for no list";
    vs::trigger_continue_noavailable other;
    other.registered = true;
    EXPECT_FALSE(vs::trigger_continue_noavailable(other).registered);
}

// ---- video triggers ----

TEST_F(flow_triggers, video_triggers_are_listed_when_loaded_active_and_fire_whatever_their_state)
{
    // Pointers to members select the level's list and the method that raises the event, so one
    // loop body covers both video kinds.
    struct video_case {
        const char* name;
        std::function<std::unique_ptr<vs::level_listed_trigger>()> make;
        u_vector<ilevel_trigger*> igame_level::*list;
        const char* type;
        void (igame_level::*raise)();
    };
    const video_case cases[] = {
        {"play video", [] { return std::make_unique<vs::trigger_play_video>(); }, &igame_level::play_video_triggers,
         "triggers/playvideo", &igame_level::process_play_video},
        {"stop video", [] { return std::make_unique<vs::trigger_stop_video>(); }, &igame_level::stop_video_triggers,
         "triggers/stopvideo", &igame_level::process_stop_video},
    };
    for (const video_case& each : cases) {
        SCOPED_TRACE(each.name);
        auto& list = the_level.*each.list;
        auto active = each.make();
        auto inactive = each.make();
        EXPECT_TRUE(list.empty()) << "membership waits for the level data";
        {
            // The record is built with the active flag set, and the one below with it cleared.
            // That flag is the only difference between the two loads, so it alone decides which
            // trigger joins the list.
            archive_test::reading in(ref_test::block_record(vfx::trigger_block(each.type, true)));
            active->load_dynamic(*in, 20);
        }
        {
            archive_test::reading in(ref_test::block_record(vfx::trigger_block(each.type, false)));
            inactive->load_dynamic(*in, 20);
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE(active->registered);
        EXPECT_FALSE(inactive->registered);

        // Deactivation is completed by a frame callback, so the queue has to be processed before
        // the trigger is really off.
        active->deactivate();
        game.frame_callbacks.process();
        output_journal heard(*active);
        (the_level.*each.raise)();
        EXPECT_EQ(heard.fired, strings{"Event"}) << "off, still fires";

        // The inactive trigger was never listed, so removing this one must leave the list empty.
        active.reset();
        EXPECT_TRUE(list.empty()) << "destruction leaves the list";
    }
}

// ---- script triggers under a character's melee attacks ----

class script_triggers : public flow_triggers {
protected:
    void SetUp() override
    {
        flow_triggers::SetUp();
        owner = spawn(310, "fighter");
        enemy = spawn(311, "enemy");
        graph = &graph_of(owner.get());
        ASSERT_TRUE(brain.melee_attacks.resize(1));
        brain.melee_attacks[0].graph = graph;
        // Marks the attack as selected. Without this flag a started attack runs no script, and the
        // triggers in these tests would stay silent.
        brain.melee_attacks[0].raise(ai_brain_unit::melee_attack::flag_selected);
    }

    // graph is a plain pointer obtained from the owner and is also stored in the brain's attack,
    // so the owner is held for the whole life of the fixture.
    ref_test::object_ptr owner, enemy;
    vs::core* graph = nullptr;
    ai_brain_unit brain;
};

TEST_F(script_triggers, a_start_fires_any_then_the_first_kind_of_enemy_the_owner_has)
{
    struct enemy_case {
        const char* name;
        int enemy_kind;  // the owner's enemies slot: 0 player, 2 npc, 3 monster, -1 none
        u8 state;
        strings fired;
    };
    // Each row expects "any" first and then exactly one specific output; with no enemy that second
    // output is "none". The last row keeps the handler installed but sets the state to unlinking,
    // which shows that the state is checked again when the attack starts.
    const enemy_case cases[] = {
        {"a player enemy", 0, trigger_abstract::state_on, {"any", "player"}},
        {"an npc enemy", 2, trigger_abstract::state_on, {"any", "npc"}},
        {"a monster enemy", 3, trigger_abstract::state_on, {"any", "monster"}},
        {"no enemy", -1, trigger_abstract::state_on, {"any", "none"}},
        {"installed but switched off since", 0, trigger_abstract::state_unlinking, {}},
    };
    auto& trigger = add(*graph, new vs::trigger_start_script);
    output_journal heard(trigger);
    // Running the graph links the trigger and installs its start handler. This happens once,
    // before the loop, so the rows change the state of a trigger that is already installed.
    run(*graph);
    for (const enemy_case& each : cases) {
        SCOPED_TRACE(each.name);
        // Every slot is cleared first, otherwise the enemy of an earlier row would still be found
        // in this one.
        for (auto& slot : owner->enemies)
            slot = {};
        if (each.enemy_kind >= 0)
            owner->enemies[each.enemy_kind] = uobject::object_ref(enemy.get());
        trigger.state = each.state;
        heard.fired.clear();
        brain.start_melee_attack();
        EXPECT_EQ(heard.fired, each.fired);
        // Ends the attack so that the next row begins with a fresh start.
        brain.on_melee_attack_completed();
    }
}

TEST_F(script_triggers, a_stop_tells_a_completed_attack_from_a_broken_one)
{
    // An attack stops its graph only once it started it: the graph has a
    // start handler.
    (void)add(*graph, new vs::trigger_start_script);
    auto& trigger = add(*graph, new vs::trigger_stop_script);
    output_journal heard(trigger);
    run(*graph);

    brain.start_melee_attack();
    // Completion is what makes the stop trigger answer with "AI completed"; an attack halted from
    // outside, as below, gives "Event" instead.
    brain.on_melee_attack_completed();
    EXPECT_EQ(heard.fired, strings{"AI completed"});
    (void)brain.stop_melee_attack(0);

    // Cleared after the extra stop above, so nothing that call may have fired counts towards the
    // next check.
    heard.fired.clear();
    brain.start_melee_attack();
    EXPECT_TRUE(brain.stop_melee_attack(0));
    EXPECT_FALSE(brain.stop_melee_attack(0)) << "nothing acts any more";
    // A single "Event" after two stop calls shows that the second one, which returned false, did
    // not reach the graph again.
    EXPECT_EQ(heard.fired, strings{"Event"});

    heard.fired.clear();
    // With the selection flag dropped, neither the start nor the completion may reach the graph's
    // handlers.
    brain.melee_attacks[0].drop(ai_brain_unit::melee_attack::flag_selected);
    brain.start_melee_attack();
    brain.on_melee_attack_completed();
    EXPECT_TRUE(heard.fired.empty()) << "an attack the last test did not select runs no script";
}

TEST_F(script_triggers, the_first_linked_trigger_holds_the_slot_until_it_unlinks)
{
    // The graph has one start slot. Both start triggers are on when the graph runs, and the one
    // added first is expected to take it.
    auto& first = add(*graph, new vs::trigger_start_script);
    auto& second = add(*graph, new vs::trigger_start_script);
    auto& off = add(*graph, new vs::trigger_stop_script);
    off.state = trigger_abstract::state_off;
    output_journal first_heard(first), second_heard(second);
    run(*graph);
    EXPECT_TRUE(graph->on_stop().empty()) << "an off trigger installs nothing";

    brain.start_melee_attack();
    // The owner has no enemies in this test, hence "none" after "any".
    EXPECT_EQ(first_heard.fired, (strings{"any", "none"}));
    EXPECT_TRUE(second_heard.fired.empty());

    // This trigger never got the slot, so its unlink must recognise that the installed handler
    // belongs to another block and not clear it.
    second.deactivate();
    game.frame_callbacks.process();
    EXPECT_FALSE(graph->on_start().empty()) << "another block's unlink leaves the slot alone";
    first.deactivate();
    game.frame_callbacks.process();
    // The slot ends up empty rather than passing to the other start trigger, which has been
    // deactivated by now.
    EXPECT_TRUE(graph->on_start().empty());

    // Activating from off passes through linking, and the handler goes in when the frame callback
    // finishes that step, not during this call.
    off.activate();
    game.frame_callbacks.process();
    EXPECT_FALSE(graph->on_stop().empty()) << "a completed activation installs";
}

TEST_F(script_triggers, a_block_destroyed_without_the_unlink_pass_leaves_no_handler)
{
    // The test owns these two blocks instead of the graph, so it can destroy them while the graph
    // lives on. Parenting and linking are therefore done by hand.
    auto start = std::make_unique<vs::trigger_start_script>();
    auto stop = std::make_unique<vs::trigger_stop_script>();
    start->parent(graph);
    stop->parent(graph);
    start->link();
    stop->link();
    ASSERT_FALSE(graph->on_start().empty());
    ASSERT_FALSE(graph->on_stop().empty());
    // No deactivation comes first, so the destructors themselves must take the handlers out. A
    // handler left behind would point at a dead block.
    start.reset();
    stop.reset();
    EXPECT_TRUE(graph->on_start().empty());
    EXPECT_TRUE(graph->on_stop().empty());
    // Starts and stops an attack on the graph with both slots empty; getting through without a
    // call into the destroyed blocks is the point.
    brain.start_melee_attack();
    (void)brain.stop_melee_attack(0);

    // Linking without a parent must be harmless, since there is no graph to take a handler from
    // this block.
    vs::trigger_start_script unparented;
    unparented.link();
    EXPECT_TRUE(graph->on_start().empty()) << "no graph, nothing installed";
}

// ---- saveable names registered twice ----

TEST_F(flow_triggers, a_name_registered_again_changes_no_code)
{
    callback_registry& registry = serializable_calltarget_registry_instance();
    for (const char* name : {"pin_output:signal", "core:try_link"}) {
        SCOPED_TRACE(name);
        // Functions are looked up by the checksum of their name, taken over the characters without
        // the terminating null.
        const u32 code = compression::crc32(name, u32(std::strlen(name)));
        const serializable_callback::function_type first = registry.function(code);
        ASSERT_NE(first, nullptr) << "the graph registers it";
        // Repeating a name with the same function is accepted and changes nothing.
        ASSERT_TRUE(registry.append(name, first, serializable_callback::kind_block, callback_registry::any_type));
        // The same name with a different function also reports success, so the return value does
        // not tell whether the new function was taken. The lookups below do.
        ASSERT_TRUE(registry.append(name, &vs::trigger_defer_link_target, serializable_callback::kind_block,
                                    callback_registry::any_type));
        EXPECT_EQ(registry.function(code), first) << "the first stays";
        // The reverse lookup, from function to code, must be left intact too.
        EXPECT_EQ(registry.code(first), code);
        // The rejected pairing must not give the defer step the code of the other name. The length
        // 27 is that of "trigger_abstract:defer_link": 16 characters, a colon and 10 more.
        EXPECT_EQ(registry.code(&vs::trigger_defer_link_target),
                  compression::crc32("trigger_abstract:defer_link", 27u))
            << "the step keeps its own code";
    }
}

} // namespace flow_test
