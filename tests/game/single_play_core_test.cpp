// The single-play network core through the game's net_world: its offline
// session is hosted here, its one record belongs to the level's player and
// outlives the session, and the record's properties are set, changed and
// bit-set whatever object asks, outside a network game; a player's uses and
// the host's explode, arm and disarm events wait for the serial step.

#include <gtest/gtest.h>

#include <string>

#include "game/startup/single_play_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "support/game_world_installed.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using object_ref = gtl::weak_ptr<uobject>;

TEST(single_play_core, answers_as_an_offline_session_hosted_here)
{
    support::game_world_installed world;
    single_play_core core;
    EXPECT_EQ(core.local_player_index(), -1) << "no session yet";
    core.connect(nullptr);
    EXPECT_EQ(core.host, net_core::offline_host);
    EXPECT_EQ(core.local_player_index(), 0) << "the host of its own clones";
    EXPECT_LT(core.session, 7u);
    EXPECT_FALSE(core.is_client());
    EXPECT_TRUE(core.is_host());
    EXPECT_EQ(core.state(), 0u);
    EXPECT_EQ(core.find_player_idx(object_ref()), 0xFFFFFFFFu) << "no object has a network slot";
    ASSERT_EQ(core.players.size(), 1u) << "the local player's record";
    EXPECT_TRUE(core.players[0].props.empty());
    EXPECT_EQ(core.players[0].state(), net_player::ready);
    EXPECT_STREQ(core.players[0].name().c_str(), "noname") << "the console's name";

    // Set while connected and read back after a disconnect and a second connect: the table has to
    // keep its record rather than be rebuilt with empty props.
    core.net_prop({}, 5, 9);
    core.disconnect(0);
    EXPECT_EQ(core.host, nullptr);
    EXPECT_EQ(core.local_player_index(), -1);
    core.connect(nullptr);
    ASSERT_EQ(core.players.size(), 1u);
    EXPECT_EQ(core.players[0].prop(5), 9) << "single play's values outlive the session";
    core.disconnect(0);
}

TEST(single_play_core, session_counter_wraps)
{
    single_play_core core;
    core.session = 5;
    // The counter runs from 0 to 6: 5 steps to 6, and 6 steps back to 0. A connected session is
    // therefore below 7, as the test above expects.
    EXPECT_EQ(core.next_session(), 6u);
    EXPECT_EQ(core.next_session(), 0u);
}

TEST(single_play_core, the_record_belongs_to_the_level_player)
{
    support::game_world_installed world;
    gtl::intrusive_ptr<uobject> player(new uobject), other(new uobject);
    support::player_level level;
    // A record is found when the asked object equals the level's player and no network game runs.
    // Null equals null here, and a missing level counts as one without a player, so asking for
    // nothing succeeds in the fourth and sixth rows but fails in the third.
    struct {
        const char* what;
        bool with_level;
        uobject* level_player;
        uobject* asked;
        s32 network_mode;
        bool found;
    } cases[] = {
        {"the level's player", true, player.get(), player.get(), 0, true},
        {"another object", true, player.get(), other.get(), 0, false},
        {"nothing, the level has a player", true, player.get(), nullptr, 0, false},
        {"nothing, the level has none", true, nullptr, nullptr, 0, true},
        {"an object, the level has no player", true, nullptr, other.get(), 0, false},
        {"nothing, no level", false, nullptr, nullptr, 0, true},
        {"the level's player in a network game", true, player.get(), player.get(), 1, false},
    };
    single_play_core core;
    for (const auto& c : cases) {
        level.the_player = c.level_player;
        g_level = c.with_level ? &level : nullptr;
        engine.network_mode = c.network_mode;
        const net_player* record = core.find_player(object_ref(c.asked));
        EXPECT_EQ(record, c.found ? &core.players[0] : nullptr) << c.what;
        // And back: record 0 plays the level's player outside a network game.
        EXPECT_EQ(core.player_entity(0).get(), c.with_level && c.network_mode == 0 ? c.level_player : nullptr)
            << c.what;
    }
    EXPECT_EQ(core.player_entity(1).get(), nullptr) << "past the table";
    // Both are globals, and g_level points at a level on this function's stack, so they must be
    // reset before the test returns.
    engine.network_mode = 0;
    g_level = nullptr;
}

TEST(single_play_core, properties_of_the_record_whatever_object_asks)
{
    support::game_world_installed world;
    gtl::intrusive_ptr<uobject> someone(new uobject);
    single_play_core core;
    // The record exists without a connect. The reference stays good because net_prop grows props
    // inside the record and the table itself is not resized here.
    const net_player& record = core.players[0];
    // This object is not the level's player, yet the value lands in record 0: unlike find_player,
    // setting a property does not match the object.
    core.net_prop(object_ref(someone.get()), 300, 3);
    ASSERT_EQ(record.props.size(), 301u) << "grown to the id";
    EXPECT_EQ(record.props[300], 3);
    for (u32 i = 0; i < 300; ++i)
        ASSERT_EQ(record.props[i], 0) << "new entries are 0: " << i;

    struct {
        const char* what;
        u32 property;
        int start;
        int delta;
        int expected;
    } changes[] = {
        {"adds", 7, 5, 3, 8},
        {"subtracts", 7, 5, -9, -4},
        {"wraps past the largest value", 7, 0x7FFFFFFF, 1, int(0x80000000u)},
    };
    for (const auto& c : changes) {
        core.net_prop({}, c.property, c.start);
        core.net_prop_change({}, c.property, c.delta);
        EXPECT_EQ(record.props[c.property], c.expected) << c.what;
    }

    core.net_prop({}, 9, 0);
    core.net_prop_bit({}, 9, 4, true);
    core.net_prop_bit({}, 9, 33, true);
    // 1 << 4 is 0x10, and 33 & 31 is 1, which gives 0x2; together 0x12. Clearing bit 4 below then
    // leaves 0x2.
    EXPECT_EQ(record.props[9], 0x12) << "bits 4 and 33 & 31";
    core.net_prop_bit({}, 9, 4, false);
    EXPECT_EQ(record.props[9], 0x2);
    core.net_prop_bit({}, 9, 31, true);
    // Bit 31 is the sign bit of the int, so the stored value is negative and is compared as
    // unsigned.
    EXPECT_EQ(u32(record.props[9]), 0x80000002u);

    support::log_capture log;
    // The limit itself is already refused. For 0xFFFFFFFF the size needed, id + 1, would wrap to 0
    // in 32 bits. The list keeps its 301 entries after both.
    core.net_prop({}, name_props::property_limit, 1);
    core.net_prop_change({}, 0xFFFFFFFF, 1);
    EXPECT_EQ(record.props.size(), 301u) << "an id the list cannot hold is refused";
    EXPECT_TRUE(log.has("past the player's list"));

    engine.network_mode = 1;
    core.net_prop({}, 300, 5);
    core.net_prop_change({}, 300, 1);
    core.net_prop_bit({}, 300, 0, true);
    engine.network_mode = 0;
    EXPECT_EQ(record.props[300], 3) << "a network game's properties are not the single-play record's";
}

// Writes down the use events applied to it, as "<mode letter><actor id>";
// an explosion may queue one more event from inside its own.
class use_target final : public uobject {
public:
    void net_explode(const object_ref& actor) override
    {
        // The mark comes first, then the next event is queued while update_serial is still
        // applying the current ones. Clearing chained afterwards keeps the second explosion from
        // queuing a third.
        note('x', actor);
        if (chained)
            chained->send_use(actor, object_ref(this), net_core::use_explode, 0);
        chained = nullptr;
    }
    void net_arm(const object_ref& actor) override { note('a', actor); }
    void net_disarm(const object_ref& actor) override { note('d', actor); }
    void use_begin(const object_ref& actor) override { note('b', actor); }
    void use_end(const object_ref& actor) override { note('e', actor); }
    void use_replace(const object_ref& actor) override { note('r', actor); }
    void use_take(const object_ref& actor) override { note('t', actor); }
    // The call brings no actor, so its mark is the letter alone, without an id or "-".
    void net_med() override { seen += "m "; }

    std::string seen;
    single_play_core* chained = nullptr;

private:
    void note(char what, const object_ref& actor)
    {
        seen += what;
        seen += actor.get() ? std::to_string(actor.get()->id) : std::string("-");
        seen += ' ';
    }
};

TEST(single_play_core, explode_arm_and_disarm_apply_in_the_serial_step_in_order)
{
    gtl::intrusive_ptr<uobject> actor(new uobject);
    actor->id = 7;
    gtl::intrusive_ptr<use_target> target(new use_target);
    single_play_core core;
    const object_ref nobody;
    const object_ref someone(actor.get());
    const object_ref mine(target.get());
    struct {
        const object_ref& user;
        net_core::euse_mode mode;
    } sent[] = {
        {nobody, net_core::use_explode},  {nobody, net_core::use_arm},      {someone, net_core::use_arm},
        {someone, net_core::use_disarm},  {nobody, net_core::use_disarm},   {someone, net_core::use_begin},
        {someone, net_core::use_replace}, {someone, net_core::use_begin_take}, {someone, net_core::use_explode},
    };
    for (const auto& event : sent)
        core.send_use(event.user, mine, event.mode, 0);
    // All nine are queued, whoever sent them; the conditions on the actor are applied in the
    // serial step.
    EXPECT_EQ(core.uses_queued(), 9u);
    EXPECT_EQ(target->seen, "") << "nothing before the serial step";
    core.update_serial();
    // Nine go in and four come out. The arm and the disarm from nobody are dropped, and so are
    // begin, replace and begin-take, because actor 7 is a plain uobject and not a player. The rest
    // keep the order sent: explode, arm, disarm, explode.
    EXPECT_EQ(target->seen, "x- a7 d7 x7 ")
        << "arm and disarm need a live actor, an explosion none; a use needs a player";
    EXPECT_EQ(core.uses_queued(), 0u);

    target->seen.clear();
    target->chained = &core;
    core.send_use(nobody, mine, net_core::use_explode, 0);
    core.update_serial();
    EXPECT_EQ(target->seen, "x- ") << "one queued while they apply waits";
    core.update_serial();
    EXPECT_EQ(target->seen, "x- x- ");

    target->seen.clear();
    core.send_use(someone, mine, net_core::use_arm, 0);
    core.clear_events();
    core.update_serial();
    EXPECT_EQ(target->seen, "") << "a level's tear-down drops them";

    core.send_use(someone, mine, net_core::use_arm, 0);
    // target was the one strong pointer and mine is weak, so the event finds no object when its
    // turn comes, and the queue is emptied all the same.
    target.reset();
    core.update_serial();
    EXPECT_EQ(core.uses_queued(), 0u) << "a target gone is skipped";
}

// A concrete cplayer, since uses are applied for players and the plain uobject of the test above
// gets none.
class use_player final : public cplayer {};

TEST(single_play_core, a_living_players_uses_apply_in_order_by_mode)
{
    gtl::intrusive_ptr<use_player> player(new use_player);
    player->id = 3;
    player->health = 1;
    gtl::intrusive_ptr<use_target> target(new use_target);
    single_play_core core;
    const object_ref user(player.get());
    const object_ref used(target.get());
    // By number, 0 gives b3, 1 gives e3, 2 gives b3 e3, 3 gives r3, 4 gives b3 t3 and 8 gives m.
    // Mode 11 is queued as the seventh event but leaves no mark on the target.
    for (u32 mode : {0u, 1u, 2u, 3u, 4u, 8u, 11u})
        core.send_use(user, used, net_core::euse_mode(mode), 0);
    EXPECT_EQ(core.uses_queued(), 7u) << "of the modes past 7 the medkit's (8) and the call-out (11) are single play's";
    EXPECT_EQ(target->seen, "");
    core.update_serial();
    EXPECT_EQ(target->seen, "b3 e3 b3 e3 r3 b3 t3 m ")
        << "begin, end, both, replace, begin then take, the medkit's spent ampoule";

    struct {
        const char* what;
        float health;
        bool drop_user;
    } dropped[] = {
        {"a dead player", 0.0f, false},
        {"a player gone", 1.0f, true},
    };
    for (const auto& c : dropped) {
        gtl::intrusive_ptr<use_player> gone(new use_player);
        gone->health = c.health;
        target->seen.clear();
        // In the second row the player still exists when the use is sent and goes before the step,
        // so the weak reference is empty by then. In both rows the event leaves the queue without
        // touching the target.
        core.send_use(object_ref(gone.get()), used, net_core::use_begin_end, 0);
        if (c.drop_user)
            gone.reset();
        core.update_serial();
        EXPECT_EQ(target->seen, "") << c.what;
        EXPECT_EQ(core.uses_queued(), 0u) << c.what;
    }

    // The reverse of the case above: the player lives, and it is the used object that goes before
    // the step.
    core.send_use(user, used, net_core::use_replace, 0);
    target.reset();
    core.update_serial();
    EXPECT_EQ(core.uses_queued(), 0u) << "an object gone drops its use";
}

} // namespace
