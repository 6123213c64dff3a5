// The zone triggers that filter who enters: which objects each kind lets
// through, the reaction count each pass uses (an empty object's pass too),
// the watched player and "check", the friend type and network
// team of the any-player kinds, the object kind's target, the player and
// NPC special kind, pin orders and level data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "level/script_writer.h"
#include "support/log_capture.h"
#include "vs_blocks/trigger_world.h"
#include "vs_blocks/triggers/vs_zone_filters.h"
#include "world_trigger_fixture.h"

namespace zone_filter_cases {

using namespace world_triggers;
using strings = std::vector<std::string>;

// A player whose life is a plain flag, true from the start, so the filters see a living player
// without any game state behind it.
class player_kind : public cplayer {
public:
    bool is_alive() const override { return alive; }
    bool alive = true;
};
using test_player = uobject_t<player_kind, 0, 25>;

class npc_kind : public base_npc {};
using test_npc = uobject_t<npc_kind, 0, 25>;

class entity_kind : public centity {};
using test_entity = uobject_t<entity_kind, 0, 25>;

// Fixture with one object of each sort the filters tell apart, and helpers that build a trigger
// and name an object by a letter. Many tests call on_enter() and on_leave() directly, so no zone
// has to report a contact first.
class zone_filters : public fixture {
protected:
    void SetUp() override
    {
        fixture::SetUp();
        // The ids matter: tests name these objects by number, as in u_link(700) for the zone or
        // ref_to(graph, 702) for the other player.
        zone = place<zone_object>(700, "zone");
        player = place<test_player>(701, "player");
        other_player = place<test_player>(702, "other player");
        npc = place<test_npc>(703, "npc");
        // Only this NPC is given health. The one placed next keeps its initial value, which the
        // NPC trigger treats as dead.
        npc->health = 1.0f;
        dead_npc = place<test_npc>(704, "dead npc");
        thing = spawn(705, "thing");
        // The player is the level's own, and so the one a player trigger watches when nothing else
        // is named.
        the_level.the_player = player.get();
    }
    void TearDown() override
    {
        // The level holds a plain pointer, so it is cleared while the player still exists.
        the_level.the_player = nullptr;
        fixture::TearDown();
    }

    // The object each letter stands for: p player, q other player, n NPC,
    // d dead NPC, t thing, 0 empty.
    uobject::object_ref who(char letter) const
    {
        // Letters without a case of their own, '0' among them, give an empty reference, which
        // stands for an object that is no longer there.
        switch (letter) {
        case 'p':
            return ref(player.get());
        case 'q':
            return ref(other_player.get());
        case 'n':
            return ref(npc.get());
        case 'd':
            return ref(dead_npc.get());
        case 't':
            return ref(thing.get());
        default:
            return {};
        }
    }

    // A trigger of the kind in its own graph, on, with tallies on "Enter"
    // and "Leave".
    template <class T>
    T& made(s32 reactions)
    {
        vs::core& graph = graph_of(nullptr);
        auto& trigger = add(graph, new T);
        // The count is set before the graph runs, so the trigger never runs with its default
        // count.
        trigger.reaction_count = reactions;
        // entered and left follow the latest trigger made. Each call replaces them with fresh
        // tallies, so a loop over cases starts from zero, and hits of an earlier trigger can no
        // longer be read through them.
        entered = &tally_on(graph, trigger.event);
        left = &tally_on(graph, trigger.leave);
        run(graph);
        return trigger;
    }

    gtl::intrusive_ptr<zone_object> zone;
    gtl::intrusive_ptr<test_player> player, other_player;
    gtl::intrusive_ptr<test_npc> npc, dead_npc;
    ref_test::object_ptr thing;
    tally* entered = nullptr;
    tally* left = nullptr;
};

TEST_F(zone_filters, each_kind_lets_through_its_own_objects)
{
    struct filter_case {
        const char* kind;
        const char* passes;  // of "pqndt0", each entering once
    };
    const filter_case cases[] = {
        {"no player", "ndt0"},
        {"player", "p"},
        {"any player", "pq"},
        {"npc", "n"},
    };
    for (const filter_case& each : cases) {
        SCOPED_TRACE(each.kind);
        const std::string kind = each.kind;
        // Only the chosen branch runs, so one trigger is made per case. The casts give the
        // branches a common type, the base class through which all four kinds are driven.
        vs::trigger_zone& trigger = kind == "no player" ? static_cast<vs::trigger_zone&>(made<vs::trigger_no_player>(-1))
                                    : kind == "player"  ? made<vs::trigger_player>(-1)
                                    : kind == "any player" ? static_cast<vs::trigger_zone&>(made<vs::trigger_any_player>(-1))
                                                           : made<vs::trigger_npc>(-1);
        std::string passed;
        for (const char letter : std::string("pqndt0")) {
            // Comparing the tally before and after each entry records who passed and not just how
            // many, so a wrong object cannot make up for a missing one.
            const int before = entered->hits;
            trigger.on_enter(who(letter));
            if (entered->hits > before)
                passed += letter;
        }
        EXPECT_EQ(passed, each.passes);
        EXPECT_EQ(trigger.reaction_count, -1) << "-1 never runs out";
    }
}

TEST_F(zone_filters, every_pass_uses_a_reaction_an_empty_objects_too)
{
    struct count_case {
        s32 reactions;
        const char* moves;  // e: t enters, l: t leaves, 0: an empty object enters
        int enters, leaves;
        s32 left_over;
    };
    // A pass in either direction lowers a positive count by one, and at 0 nothing passes. With 2
    // and "elel" the first enter leaves 1, the first leave leaves 0, and the other two moves are
    // ignored. With 1 and "00e0" the first empty object takes the only reaction. -1 is never
    // lowered, while 0x7FFFFFFF is an ordinary count.
    const count_case cases[] = {
        {-1, "elelel", 3, 3, -1},
        {0, "el0", 0, 0, 0},
        {2, "elel", 1, 1, 0},
        {1, "00e0", 1, 0, 0},
        {3, "0e0l", 3, 0, 0},
        {0x7FFFFFFF, "e", 1, 0, 0x7FFFFFFE},
    };
    for (const count_case& each : cases) {
        SCOPED_TRACE(each.moves);
        // This kind accepts both the thing and an empty object, so the count alone decides whether
        // a move gets through.
        auto& trigger = made<vs::trigger_no_player>(each.reactions);
        for (const char* move = each.moves; *move; ++move) {
            if (*move == 'e')
                trigger.on_enter(who('t'));
            else if (*move == 'l')
                trigger.on_leave(who('t'));
            else
                trigger.on_enter({});
        }
        EXPECT_EQ(entered->hits, each.enters);
        EXPECT_EQ(left->hits, each.leaves);
        EXPECT_EQ(trigger.reaction_count, each.left_over);
    }
}

TEST_F(zone_filters, a_player_trigger_with_one_reaction_signals_one_enter_through_its_zone)
{
    auto& trigger = made<vs::trigger_player>(1);
    // made() has already run the graph without a zone, so the link is set now and link() is called
    // by hand to join the zone's listeners.
    trigger.zone_link = u_link(700);
    trigger.link();
    // The first touch takes the count from 1 to 0. The leave and the second enter both arrive at 0
    // and are dropped, so a count of 1 never yields a matching "Leave".
    touch(*zone, player.get(), hit_trigger::touch_began);
    touch(*zone, player.get(), hit_trigger::touch_ended);
    touch(*zone, player.get(), hit_trigger::touch_began);
    EXPECT_EQ(entered->hits, 1);
    EXPECT_EQ(left->hits, 0) << "the leave found the count at 0";
    trigger.unlink();
}

TEST_F(zone_filters, the_watched_player_is_the_named_one_else_the_levels_and_check_tests_it)
{
    vs::core& graph = graph_of(nullptr);
    // Built by hand and not with made(), because the zone link has to be in place before run()
    // links the trigger.
    auto& trigger = add(graph, new vs::trigger_player);
    trigger.zone_link = u_link(700);
    tally& in = tally_on(graph, trigger.event);
    tally& out = tally_on(graph, trigger.leave);
    run(graph);
    EXPECT_EQ(trigger.target_object().get(), player.get()) << "the level's own player";

    // The link is made after the graph has run and still counts at once, because the watched
    // player is looked up on every use and not stored.
    link(trigger.target_player, ref_to(graph, 702));
    EXPECT_EQ(trigger.target_object().get(), other_player.get());
    trigger.on_enter(who('p'));
    EXPECT_EQ(in.hits, 0) << "not the watched player";

    // "check" asks where the watched player is now and fires "Leave" when outside or "Enter" when
    // inside. It needs no movement, which is why "Enter" goes from 1 to 2 further down without a
    // new contact.
    trigger.on_check();
    EXPECT_EQ(out.hits, 1) << "outside the zone";
    touch(*zone, other_player.get(), hit_trigger::touch_began);
    EXPECT_EQ(in.hits, 1) << "the linked zone reports the watched player";
    trigger.on_check();
    EXPECT_EQ(in.hits, 2) << "inside the zone";

    // With no reactions left the trigger names no target at all, even though "Target Player" is
    // still linked.
    trigger.reaction_count = 0;
    EXPECT_EQ(trigger.target_object().get(), nullptr) << "no reactions left";
    EXPECT_EQ(trigger_test::pin_names(trigger), (strings{"in activate", "in deactivate", "in check", "out Enter", "out Leave",
                                           "out target", "out Target Player"}));
}

TEST_F(zone_filters, any_player_tests_friend_type_then_network_team)
{
    auto friendly = place<test_entity>(706, "friendly");
    // Gives the entity the friend type that the last table row and the end of the test ask for, so
    // a refusal there cannot be blamed on a wrong type.
    friendly->friend_type = 2;
    // The team test reads these records. The player is green and the other player red, and the
    // cases show that wanted team 2 lets only the green one through.
    the_network.records.push_back({player.get(), {}});
    the_network.records.back().second.team(net_player::team_green);
    the_network.records.push_back({other_player.get(), {}});
    the_network.records.back().second.team(net_player::team_red);

    struct team_case {
        const char* what;
        s32 network_mode;
        u8 friend_type, team;
        const char* passes;  // of "pqt"
    };
    // Friend type 6 and team 0 accept everybody. The friend type is tested first and in both
    // modes, and a specific one rules players out because they are not entities. The team is
    // tested only in a network game: team 2 passes "pq" in mode 0 but only "p" in mode 1.
    const team_case cases[] = {
        {"any friend, any team, single play", 0, 6, 0, "pq"},
        {"any friend, any team, network game", 1, 6, 0, "pq"},
        {"team 2 in single play skips the team test", 0, 6, 2, "pq"},
        {"team 2 in a network game", 1, 6, 2, "p"},
        {"team 3 matches nobody", 1, 6, 3, ""},
        {"a friend type: players are no entities", 0, 2, 0, ""},
    };
    for (const team_case& each : cases) {
        SCOPED_TRACE(each.what);
        engine.network_mode = each.network_mode;
        // Both any-player classes hold the same kind of filter, so the table runs once on each to
        // show that they agree.
        for (int special = 0; special < 2; ++special) {
            vs::trigger_zone_base* trigger = nullptr;
            vs::any_player_filter* wanted = nullptr;
            if (special) {
                auto& made_special = made<vs::trigger_any_player_special>(-1);
                trigger = &made_special, wanted = &made_special.wanted;
            } else {
                auto& made_zone = made<vs::trigger_any_player>(-1);
                trigger = &made_zone, wanted = &made_zone.wanted;
            }
            // Set after made() has run the graph, which works because the filter is read at each
            // entry.
            wanted->friend_type = each.friend_type;
            wanted->team = each.team;
            std::string passed;
            for (const char letter : std::string("pqt")) {
                const int before = entered->hits;
                trigger->on_enter(who(letter));
                if (entered->hits > before)
                    passed += letter;
            }
            EXPECT_EQ(passed, each.passes) << (special ? "special" : "zone");
        }
    }
    // Back to single play, so that the remaining check depends on the friend type and not on a
    // team.
    engine.network_mode = 0;

    // The friend type alone: an entity of that type is still no player.
    auto& trigger = made<vs::trigger_any_player>(3);
    // The entity has exactly the wanted friend type, yet must also be a player. Together with the
    // last table row this means that a specific friend type lets none of these objects through.
    trigger.wanted.friend_type = 2;
    trigger.on_enter(ref(friendly.get()));
    EXPECT_EQ(entered->hits, 0);
    EXPECT_EQ(trigger.reaction_count, 3) << "a refused object uses no reaction";
}

TEST_F(zone_filters, an_npc_trigger_ignores_the_dead_and_the_player)
{
    auto& trigger = made<vs::trigger_npc>(-1);
    trigger.on_enter(who('d'));
    trigger.on_enter(who('p'));
    // This leave counts although the NPC never entered: the trigger judges each move by itself and
    // keeps no list of who is inside.
    trigger.on_leave(who('n'));
    // Life is tested at the moment of the move, so an NPC that dies inside the zone gives no
    // "Leave".
    npc->health = 0.0f;
    trigger.on_leave(who('n'));
    EXPECT_EQ(entered->hits, 0);
    EXPECT_EQ(left->hits, 1);
}

TEST_F(zone_filters, the_object_trigger_watches_its_named_object_else_its_link)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_object);
    tally& in = tally_on(graph, trigger.event);
    run(graph);
    // The trigger has neither a named object nor a link, so its target is empty as well. A bare
    // comparison of the two would match, and this entry must not.
    trigger.on_enter({});
    EXPECT_EQ(in.hits, 0) << "an empty object is not the missing target";

    // The link names the thing by id. Of the two entries only the thing's passes, which gives the
    // count of 1.
    trigger.object_link = u_link(705);
    trigger.on_enter(who('n'));
    trigger.on_enter(who('t'));
    EXPECT_EQ(in.hits, 1);

    // The output now names the NPC and outranks the link. The thing, accepted a moment ago, is
    // refused, and the NPC brings the count to 2.
    link(trigger.object_out, ref_to(graph, 703));
    trigger.on_enter(who('t'));
    trigger.on_enter(who('n'));
    EXPECT_EQ(in.hits, 2) << "the output's object before the link";
    EXPECT_EQ(trigger_test::pin_names(trigger), (strings{"in activate", "in deactivate", "in check", "out Enter", "out Leave",
                                           "out target", "out object"}));
}

TEST_F(zone_filters, the_player_and_npc_special_trigger_tells_their_moves_apart)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_player_npc_special);
    // This trigger has no zone link and finds its zones by type. The zone is given the same type 4
    // further down, when "check" is tried.
    trigger.type = 4;
    tally& in = tally_on(graph, trigger.event);
    tally& out = tally_on(graph, trigger.leave);
    tally& npc_in = tally_on(graph, trigger.npc_enter);
    tally& npc_out = tally_on(graph, trigger.npc_leave);
    run(graph);

    // The watched player goes to "Enter". The other player, the living NPC and the dead one go to
    // "NPC Enter", which makes 3. The thing is neither and fires nothing.
    for (const char letter : std::string("pqndt"))
        trigger.on_enter(who(letter));
    EXPECT_EQ(in.hits, 1) << "the watched player only";
    EXPECT_EQ(npc_in.hits, 3) << "any body without a Target NPC, dead or alive, another player's too";

    auto second = place<test_npc>(707, "second npc");
    second->health = 1.0f;
    // From here on one NPC is named, so the NPC outputs answer to it alone and the first NPC's
    // leave is ignored.
    link(trigger.target_npc, ref_to(graph, 707));
    trigger.on_leave(who('n'));
    EXPECT_EQ(npc_out.hits, 0) << "another NPC is named";
    trigger.on_leave(ref(second.get()));
    EXPECT_EQ(npc_out.hits, 1);

    // "check" and "check NPC" ask the level's zones of the trigger's type.
    zone->zone_type(4);
    trigger.on_check();
    EXPECT_EQ(out.hits, 1) << "the player is outside";
    // The contact reaches the trigger through the level, which matches the zone's type with the
    // trigger's. It is a real entry and raises the tally from 3 to 4; "check NPC" then adds the
    // fifth without any movement.
    touch(*zone, second.get(), hit_trigger::touch_began);
    EXPECT_EQ(npc_in.hits, 4) << "the level reports the named NPC entering";
    trigger.on_check_npc();
    EXPECT_EQ(npc_in.hits, 5) << "the named NPC is inside";
    // The type is taken back before the trigger and the zone are torn down.
    zone->zone_type(0);

    // At 0 the trigger is deaf even to the watched player, so "Enter" stays at 1.
    trigger.reaction_count = 0;
    trigger.on_enter(who('p'));
    EXPECT_EQ(in.hits, 1);
    EXPECT_EQ(trigger_test::pin_names(trigger),
              (strings{"in activate", "in deactivate", "in check", "in check NPC", "out Enter", "out Leave",
                       "out NPC Enter", "out NPC Leave", "out Target Player", "out Target NPC"}));
}

// "Target NPC" naming a dead body still names it; naming a gone one (or
// nothing) accepts every body.
TEST_F(zone_filters, a_target_npc_that_is_gone_accepts_every_npc_body)
{
    vs::core& graph = graph_of(nullptr);
    auto& trigger = add(graph, new vs::trigger_player_npc_special);
    tally& npc_in = tally_on(graph, trigger.npc_enter);
    auto named = place<test_npc>(708, "named npc");
    link(trigger.target_npc, ref_to(graph, 708));
    run(graph);
    trigger.on_enter(who('n'));
    EXPECT_EQ(npc_in.hits, 0) << "another body is named";
    // The name resolves to an object, alive or not. Health plays no part in who is named, so other
    // bodies are still refused.
    named->health = 0.0f;
    trigger.on_enter(who('n'));
    EXPECT_EQ(npc_in.hits, 0) << "a dead body is still named";
    // Unregistering takes id 708 away, so the reference no longer finds anything, and the reset
    // drops the test's own hold on the body.
    registry->e_unregister(ref(named.get()), 0);
    named.reset();
    // With nobody to be found under the name the filter opens up, and the living and the dead NPC
    // both pass.
    trigger.on_enter(who('n'));
    trigger.on_enter(who('d'));
    EXPECT_EQ(npc_in.hits, 2) << "the named body is gone";
}

TEST_F(zone_filters, level_data_keeps_the_filters_fields_and_damage_keeps_the_defaults)
{
    // The arguments are on, 5 reactions, zone 700, friend type 3 and team 2. The two filter values
    // differ from each other, so reading them in the wrong order would fail.
    auto* any = trigger_test::loaded<vs::trigger_any_player>(vfx::any_player_block(true, 5, 700, 3, 2));
    EXPECT_EQ(any->reaction_count, 5);
    EXPECT_EQ(any->wanted.friend_type, 3);
    EXPECT_EQ(any->wanted.team, 2);
    // The copy starts with its own defaults, so the 3 and 2 found afterwards must have been
    // carried over.
    vs::trigger_any_player copy;
    copy_through(*any, copy, false);
    EXPECT_EQ(copy.wanted.friend_type, 3);
    EXPECT_EQ(copy.wanted.team, 2);
    delete any;

    // The special kind stores a zone type, here 7, where the zone kind stores the id of a zone.
    auto* special = trigger_test::loaded<vs::trigger_any_player_special>(
        vfx::any_player_special_block(false, -1, 7, 0, 1));
    EXPECT_EQ(special->zone_type(), 7);
    EXPECT_EQ(special->wanted.friend_type, 0);
    EXPECT_EQ(special->wanted.team, 1);
    delete special;

    auto* object = trigger_test::loaded<vs::trigger_object>(vfx::object_zone_block(true, 1, 700, 705));
    EXPECT_EQ(object->object_link.id(), 705);
    // Nothing is linked to the "object" output, so the target falls back to the stored id 705,
    // which is the fixture's thing.
    EXPECT_EQ(object->target_object().get(), thing.get());
    delete object;

    // Cut after the zone trigger's fields: the filter's defaults stay.
    support::log_capture log;
    // The record holds only the fields shared by the zone filter kinds and ends where the player
    // filter should begin. The load still yields a trigger whose filter accepts everybody, and it
    // reports the damage in the log.
    auto* cut = trigger_test::loaded<vs::trigger_any_player>(vfx::zone_filter_block("triggers/any player", true, 2, 700));
    EXPECT_EQ(cut->wanted.friend_type, vs::any_player_filter::any_friend);
    EXPECT_EQ(cut->wanted.team, vs::any_player_filter::any_team);
    EXPECT_TRUE(log.has("damaged zone trigger player filter"));
    delete cut;
}

} // namespace zone_filter_cases
