// The player's small answers: the movement queries from its state word, the
// landing sound by the fall's speed, the friendly idle in single and network
// play, the achievements' reset, and the difficulty kept as the player's
// network property.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/startup/single_play_core.h"
#include "game/ugame_libinit.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/vs/entity_triggers.h"
#include "vEdiroz/console/console.h"
#include "support/game_world_installed.h"
#include "support/level_doubles.h"
#include "vEdiroz/level/igame_level.h"

namespace player_state_cases {

// Overrides nothing, so the cases run the player's own code.
class test_player final : public cplayer {};

TEST(player_state, movement_queries_read_the_state_word)
{
    // Reading the rows bit by bit: 0x1 is forward, 0x2 back, 0x4 a strafe, 0x20 the walk modifier,
    // 0x400 the ladder and 0x800 sprint. So 0x801 is sprint with forward, while 0x802 falls back
    // to a run because sprint needs forward. Climbing needs the ladder bit together with forward
    // or back, which is why 0x404 runs without climbing.
    const struct {
        u32 word;
        bool sprint, run, walk, climb;
        const char* what;
    } cases[] = {
        {0x801, true, false, false, false, "sprint and forward"},
        {0x802, false, true, false, false, "sprint and back runs"},
        {0x21, false, false, true, false, "walk modifier and forward"},
        {0x20, false, false, false, false, "the walk modifier alone"},
        {0x4, false, true, false, false, "strafing runs"},
        {0x402, false, true, false, true, "back on a ladder"},
        {0x401, false, true, false, true, "forward on a ladder"},
        {0x400, false, false, false, false, "on a ladder, still"},
        {0x404, false, true, false, false, "strafing on a ladder is no climb"},
    };
    test_player player;
    for (const auto& c : cases) {
        // The word is written straight into the field, not through apply_state_real, so the
        // answers depend on the word alone and no listener is involved.
        player.state_real = c.word;
        EXPECT_EQ(player.state_sprint(), c.sprint) << c.what;
        EXPECT_EQ(player.state_run(), c.run) << c.what;
        EXPECT_EQ(player.state_walk(), c.walk) << c.what;
        EXPECT_EQ(player.state_climb(), c.climb) << c.what;
    }
    // All three bits are set at once, so a query that compared the whole word instead of testing
    // its own bit would fail here.
    player.state_real = player_state::crouch | player_state::jump | player_state::fall;
    EXPECT_TRUE(player.state_crouch() && player.state_jump() && player.state_fall());
    player.state_real = 0;
    EXPECT_FALSE(player.state_crouch() || player.state_jump() || player.state_fall());
}

TEST(player_state, small_answers)
{
    test_player player;
    player.step_sounds.landing = 3;
    player.step_sounds.loud_landing = 9;
    // The comparison is strict: a fall at exactly 8 still gets the ordinary sound 3, and 8.5 gets
    // the loud sound 9.
    EXPECT_EQ(player.sound_type_landing(8.0f), 3u) << "8 is no loud landing";
    EXPECT_EQ(player.sound_type_landing(8.5f), 9u);

    EXPECT_FALSE(player.automove()) << "0.001 or less is no automove";
    player.automove_dt = 0.0011f;
    EXPECT_TRUE(player.automove());

    // The cast to the base adjusts the address if cnet_input is not at the start of the player, so
    // the expected pointer is the converted one, not the raw object address.
    EXPECT_EQ(player.dcast_cnet_input(), static_cast<cnet_input*>(&player));
    EXPECT_EQ(player.mp_class_type(), 0u) << "the player has a class even when it is 0";

    // Platform moves add up until they are read: (1, 2, 3) and (1, 0, -1) give 2 on x and 3 - 1 =
    // 2 on z. A second call that replaced the first would leave x at 1.
    player.slow_on_platform_move({1, 2, 3});
    player.slow_on_platform_move({1, 0, -1});
    ASSERT_NE(player.add_offset(), nullptr);
    EXPECT_EQ(player.add_offset()->x, 2.0f);
    EXPECT_EQ(player.add_offset()->z, 2.0f);

    ASSERT_TRUE(player.achievement_data.push_back({str_shared("a"), 5, 10}));
    ASSERT_TRUE(player.achievement_data.push_back({str_shared("b"), 7, 20}));
    ASSERT_TRUE(player.achievement_data.push_back({str_shared("c"), -1, 30}));
    // The reset sets the progress to 0, also where it was negative, but keeps the records and
    // their borders. Dropping the records would lose the goals along with the progress.
    player.reset_achievements();
    ASSERT_EQ(player.achievement_data.size(), 3u);
    for (const auto& record : player.achievement_data)
        EXPECT_EQ(record.value, 0) << record.name.c_str();
    EXPECT_EQ(player.achievement_data[2].border, 30);
}

TEST(player_state, a_lowered_weapon_idles_only_in_single_play)
{
    test_player player;
    player.weapon_lowered_for_friend = true;
    EXPECT_TRUE(player.is_friend_idle());
    // Network play is a global switch that outlives this test. It has to be set back to 0 at the
    // end, or later cases would run as network play.
    net_core::mp(1);
    EXPECT_FALSE(player.is_friend_idle()) << "in network play only the pickup wait counts";
    player.friend_idle_wait = true;
    EXPECT_TRUE(player.is_friend_idle());
    net_core::mp(0);
}

// A network core with one player record, whose object is the tested one.
class one_record_core final : public net_core {
public:
    // Other objects get null, which the player's difficulty code has to take as having no record.
    const net_player* find_player(const gtl::weak_ptr<uobject>& object) const override
    {
        return object.get() == player ? &record : nullptr;
    }
    void net_prop(const gtl::weak_ptr<uobject>& object, u32 property, int value) override
    {
        // The index must be below the size: 300 properties end at index 299, so a write to
        // property 300 is dropped until the record holds 301.
        if (object.get() == player && record.props.size() > property)
            record.props[property] = value;
    }
    // Compared by address and never followed; the test keeps the object alive.
    const uobject* player = nullptr;
    net_player record;
};

TEST(player_state, the_difficulty_is_kept_as_property_300)
{
    // The commands have to be registered before the console can run the difficulty lines below.
    cmd_register_commands();
    gtl::intrusive_ptr<test_player> player(new test_player);
    one_record_core core;
    core.player = player.get();
    // With no network core there is nowhere to read from, so the load answers the fallback 1 and
    // not the 4 just given to the console.
    unet = nullptr;
    console()->execute("g_game_difficulty 4");
    player->load_game_difficulty();
    EXPECT_EQ(player->difficulty_id(), 1) << "no network record: 1";

    unet = &core;
    // The record is found this time but is one property short, and that gives 0, not the fallback
    // 1 of a missing record.
    ASSERT_TRUE(core.record.props.resize(300));
    player->load_game_difficulty();
    EXPECT_EQ(player->difficulty_id(), 0) << "a record of 300 properties holds no difficulty";

    ASSERT_TRUE(core.record.props.resize(301));
    player->save_game_difficulty(3);
    EXPECT_EQ(core.record.props[300], 3);
    // The command does not touch the record here, as no level is set, so the load still finds the
    // saved 3.
    console()->execute("g_game_difficulty 0");
    player->load_game_difficulty();
    EXPECT_EQ(player->difficulty_id(), 3);
    unet = nullptr;

    // The command keeps the difficulty in the level's player, except while
    // the level loads the profile's data.
    support::player_level level;
    g_level = &level;
    unet = &core;
    // Cleared first, so that a stray write of 2 by the next command would show.
    core.record.props[300] = 0;
    console()->execute("g_game_difficulty 2");
    EXPECT_EQ(core.record.props[300], 0) << "the level has no player";
    level.the_player = player.get();
    // The player is in place now, so the loading flag is the one thing that can hold back the 4.
    level.profile_loading = 1;
    console()->execute("g_game_difficulty 4");
    EXPECT_EQ(core.record.props[300], 0) << "the profile's load";
    level.profile_loading = 0;
    console()->execute("g_game_difficulty 5");
    EXPECT_EQ(core.record.props[300], 5) << "the player keeps it";
    // Both globals point at locals of this test and must be cleared before those go out of scope.
    unet = nullptr;
    g_level = nullptr;

    // The ids run up to 5; the first one past the end answers null instead of a token, so callers
    // have to check.
    EXPECT_STREQ(cplayer::difficulty_token(1), "$game_difficulty_medium");
    EXPECT_STREQ(cplayer::difficulty_token(5), "$game_difficulty_hard");
    EXPECT_EQ(cplayer::difficulty_token(6), nullptr);
}

// The program's single-play core: a difficulty set with no level player (a
// new game's line, the configurations at start-up) reaches the next level's
// player; one set while a player plays is kept for its saves.
TEST(player_state, the_single_play_core_carries_the_difficulty_between_levels)
{
    cmd_register_commands();
    // Declared first and so destroyed last: the world outlives the player created below.
    support::game_world_installed world;
    single_play_core core;
    unet = &core;
    g_level = nullptr;
    // There is no level yet, so this value can only be held by the core for a later player.
    console()->execute("g_game_difficulty 4");
    support::player_level level;
    g_level = &level;
    gtl::intrusive_ptr<test_player> player(new test_player);
    level.the_player = player.get();
    console()->execute("g_game_difficulty 0");
    EXPECT_EQ(core.players[0].props[cplayer::difficulty_property], 0) << "the level's player keeps it";
    // Without a level player the new value 4 goes to the core again, replacing the 0 kept for the
    // player before.
    level.the_player = nullptr;
    console()->execute("g_game_difficulty 4");
    level.the_player = player.get();
    player->load_game_difficulty();
    EXPECT_EQ(player->difficulty_id(), 4) << "set between levels, read by the next player";

    // A plain uobject is a level player to which the difficulty does not apply: the 2 is neither
    // stored for it nor held for the next player, and property 300 stays at 4.
    gtl::intrusive_ptr<uobject> not_a_player(new uobject);
    level.the_player = not_a_player.get();
    console()->execute("g_game_difficulty 2");
    EXPECT_EQ(core.players[0].props[cplayer::difficulty_property], 4) << "a level player that is no cplayer";
    level.the_player = player.get();
    level.profile_loading = 1;
    console()->execute("g_game_difficulty 5");
    EXPECT_EQ(core.players[0].props[cplayer::difficulty_property], 4) << "the profile's load";
    level.profile_loading = 0;
    // The core and the level are locals, so the globals let go of them here.
    unet = nullptr;
    g_level = nullptr;
}

TEST(player_state, standing_and_moving_are_one_body_action)
{
    // Two changes meet in one name: a "_gun" ending is dropped and "idle" becomes "move", so
    // "crouch_idle_gun" ends as "crouch_move". Names outside the idle and move family, and the
    // empty one, pass through unchanged.
    const struct {
        const char* name;
        const char* want;
    } cases[] = {
        {"idle", "move"},
        {"idle_gun", "move"},
        {"move", "move"},
        {"move_gun", "move"},
        {"crouch_idle", "crouch_move"},
        {"crouch_move", "crouch_move"},
        {"crouch_idle_gun", "crouch_move"},
        {"crouch_move_gun", "crouch_move"},
        {"jumpback", "jumpback"},
        {"crouch_landing", "crouch_landing"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(cplayer::trans_action(str_shared(c.name)).c_str(), c.want) << c.name;
}

// A trigger that writes down what it heard, and may unlink itself or
// another trigger from its call.
class state_trigger final : public vs::itrigger_player_state {
public:
    // Keeps references to the player and the log, so both must outlive the trigger.
    state_trigger(cplayer& owner, std::vector<std::string>& log, const char* name)
        : player(owner), heard(log), label(name)
    {
    }
    void trigger(u32 old_mask, u32 new_mask) override
    {
        // The call is logged before any unlinking, so a trigger that removes itself still shows
        // that it was told.
        heard.push_back(label + " " + std::to_string(old_mask) + "->" + std::to_string(new_mask));
        if (unlink)
            player.remove_state_listener(unlink);
    }
    cplayer& player;
    std::vector<std::string>& heard;
    std::string label;
    vs::itrigger_player_state* unlink = nullptr;
};

// The state listeners hear the movement masks of a change, in the order
// they linked; an unchanged state tells none; one that unlinks itself and
// the next from its call leaves the rest told once; another player's copy
// tells none.
TEST(player_state, state_listeners_hear_each_change_once_in_link_order)
{
    namespace ps = player_state;
    test_player player;
    std::vector<std::string> heard;
    state_trigger a(player, heard, "a"), b(player, heard, "b"), c(player, heard, "c");
    player.add_state_listener(&a);
    player.add_state_listener(&b);
    // Linking a again must neither add a second entry nor move it behind b.
    player.add_state_listener(&a);
    EXPECT_EQ(player.state_listeners.size(), 2u) << "a trigger links once";

    player.apply_state_real(ps::forward);
    player.apply_state_real(ps::forward);
    player.apply_state_real(ps::forward | ps::sprint | ps::crouch);
    // The numbers are movement masks, not state words: forward is 0x1 in the word but 64 in the
    // mask, and the 2 in 66 is the run that plain forward implies.
    EXPECT_EQ(heard, (std::vector<std::string>{"a 0->66", "b 0->66", "a 66->81", "b 66->81"}))
        << "run and forward (66), then sprint, crouch and forward (81); the repeat told none";

    heard.clear();
    player.add_state_listener(&c);
    // The list starts as a, b, c. While a is being told it removes b, which leaves a, c; the walk
    // must then go on to c, neither calling the removed b nor skipping c because the list shrank.
    a.unlink = &b;
    b.unlink = &b;
    player.apply_state_real(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"a 81->0", "c 81->0"})) << "b left before its turn";
    EXPECT_EQ(player.state_listeners.size(), 2u);
    EXPECT_EQ(player.state_listeners[1], &c) << "the last took b's place";

    heard.clear();
    test_player local;
    struct others_level final : support::level_double {
        uobject* player() const override { return own; }
        uobject* own = nullptr;
    } level;
    // The level's player is now a different object, which makes the tested one a copy of somebody
    // else's. The changes above were made with no level set and did reach the listeners.
    level.own = &local;
    g_level = &level;
    player.apply_state_real(ps::forward);
    g_level = nullptr;
    EXPECT_EQ(player.state_real, ps::forward);
    EXPECT_TRUE(heard.empty()) << "another player's copy takes the state without telling";
}

} // namespace player_state_cases
