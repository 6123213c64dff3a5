// The achievement and leaderboard blocks: sequences of "add", "remove",
// "reset", "enable" and "disable" against the player's progress records
// and when "completed" fires, "check" against a block's own border (and an
// achievement the platform already reports), the inputs without a level
// player, and the leaderboard's score while scoring is on, saturating.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "../actions/block_round_trip.h"
#include "level/world_action_writer.h"
#include "objects/base/cplayer.h"
#include "support/level_doubles.h"
#include "vEdiroz/services/leaderboard.h"
#include "vEdiroz/services/xbox_state.h"
#include "vs_blocks/actions/player/vs_achievement_actions.h"

namespace {

// Maps an achievement's name to the number the platform knows it by. The entry with a null name
// ends the table, so new ones go before it.
const achievement_token table[] = {{"ach_border", 7}, {"ach_unlocked", 8}, {nullptr, 0}};

// A board that is scoring without its worker: scores go to the queue.
class open_board final : public cleaderboard {
public:
    open_board() { m_enabled = true; }
};

// Puts a level with a real player in the global pointer for each test. Blocks made by block() all
// report to the one counter `heard`, so counts add up over the blocks of a test.
class achievement_blocks : public testing::Test {
protected:
    void SetUp() override
    {
        // The earlier level is remembered and put back in TearDown(); otherwise the global would
        // point into a fixture that is gone.
        previous_level = std::exchange(g_level, &level);
        player = gtl::intrusive_ptr<cplayer>(new cplayer);
        // The level takes only a raw pointer; `player` is what keeps the object alive.
        level.the_player = player.get();
        xbox_state::set_achievement_table(table);
    }
    void TearDown() override
    {
        // The table, too, is global state, and is taken away so that later tests do not see these
        // names.
        xbox_state::set_achievement_table(nullptr);
        level.the_player = nullptr;
        g_level = previous_level;
    }
    template <class Block>
    std::unique_ptr<Block> block(const vfx::script_block& record)
    {
        std::unique_ptr<Block> made(trigger_test::loaded<Block>(record));
        // Empties the pin after loading, so the counter is its only listener and each completion
        // counts once.
        made->completed.clear();
        EXPECT_TRUE(made->completed.link(&heard.in));
        return made;
    }

    support::player_level level;
    igame_level* previous_level = nullptr;
    gtl::intrusive_ptr<cplayer> player;
    trigger_test::counter heard;
};

TEST_F(achievement_blocks, their_records_read_back_as_written)
{
    // The borders lie at the edges on purpose: INT_MIN, and a value with only the top bit set,
    // would show a field that is cut short or changes sign on the way.
    action_test::reads_back<vs::action_achievement>(vfx::achievement_block(true, "ach_border", 3, false));
    action_test::reads_back<vs::action_game_achievement>(vfx::achievement_block(false, "ach_border", INT_MIN));
    action_test::reads_back<vs::action_leaderboard>(vfx::leaderboard_block(0xFFFFFFFF, 0x80000000u));
    const vs::action_game_achievement made;
    EXPECT_EQ(made.border, 100);
    EXPECT_TRUE(made.enabled);
    // pin_names() takes a block it may change, hence the cast on the const one.
    EXPECT_EQ(trigger_test::pin_names(const_cast<vs::action_game_achievement&>(made)),
              (std::vector<std::string>{"in add", "in remove", "in reset", "in enable", "in disable", "out completed"}));
}

// Each row is a string of inputs on a border of 3. "aaraa" goes 1, 2, 1, 2, 3 and fires at step 5,
// while "aarar" goes 1, 2, 1, 2, 1 and never fires.
TEST_F(achievement_blocks, completed_fires_once_on_the_step_that_reaches_the_border)
{
    struct row {
        const char* steps;  // a add, r remove, z reset, d disable, e enable
        int completed_at;   // the step (1-based) that fires, 0 none
        int completions;
    };
    const row rows[] = {
        {"aaa", 3, 1},
        {"aaaa", 3, 1},         // a fourth add fires nothing
        {"aarar", 0, 0},        // never reaches 3
        {"aaraa", 5, 1},        // the fifth signal completes it
        {"rrraaa", 6, 1},       // taking back below nothing stops at 0
        {"aazaaa", 6, 1},       // a reset before completion starts again
        {"aaazaa", 3, 1},       // a completed record is not changed
        {"daaa", 0, 0},         // disabled: nothing counts
        {"deaaa", 5, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.steps);
        // Progress lives in the player and not in the block, so a new block alone would carry on
        // from the row before.
        player->achievement_data.clear();
        heard.count = 0;
        auto counter = block<vs::action_game_achievement>(vfx::achievement_block(false, "ach_border", 3));
        int fired_at = 0;
        for (int i = 0; r.steps[i]; ++i) {
            // Comparing the count around each step finds the step that fired. Only the first is
            // kept; a second firing shows up in the total checked after the loop.
            const int before = heard.count;
            switch (r.steps[i]) {
            case 'a': counter->add(); break;
            case 'r': counter->remove(); break;
            case 'z': counter->reset(); break;
            case 'd': counter->disable(); break;
            case 'e': counter->enable(); break;
            }
            if (heard.count != before && !fired_at)
                fired_at = i + 1;
        }
        EXPECT_EQ(fired_at, r.completed_at);
        EXPECT_EQ(heard.count, r.completions);
    }
}

// The progress is raised to 2 through one block and then checked by others, which share the
// player's record but each apply their own border: 2 is short of 3 and enough for 2.
TEST_F(achievement_blocks, check_compares_the_progress_with_its_own_border)
{
    auto counter = block<vs::action_game_achievement>(vfx::achievement_block(false, "ach_border", 3));
    counter->add();
    counter->add();
    auto three = block<vs::action_achievement>(vfx::achievement_block(true, "ach_border", 3));
    three->check();
    EXPECT_EQ(heard.count, 0) << "2 of 3";
    auto two = block<vs::action_achievement>(vfx::achievement_block(true, "ach_border", 2));
    two->check();
    EXPECT_EQ(heard.count, 1);
    // A border of 0 would be met by a progress of 0, so the silence shows that a missing record is
    // not treated as one standing at 0.
    auto unknown = block<vs::action_achievement>(vfx::achievement_block(true, "ach_nowhere", 0));
    unknown->check();
    EXPECT_EQ(heard.count, 1) << "no table knows it: no record, never completed";
}

TEST_F(achievement_blocks, an_achievement_the_platform_reports_unlocked_counts_as_complete)
{
    xbox_state profile;
    // 8 is the number the table gives "ach_unlocked", which links the platform's answer to the
    // name in the block.
    profile.set_achievement(8);
    auto check = block<vs::action_achievement>(vfx::achievement_block(true, "ach_unlocked", 5));
    check->check();
    EXPECT_EQ(heard.count, 1) << "no record yet, fires anyway";
    auto counter = block<vs::action_game_achievement>(vfx::achievement_block(false, "ach_unlocked", 5));
    // The border is 5, so one step could not complete it; what is checked is that the platform's
    // answer does not make the step fire again.
    counter->add();
    EXPECT_EQ(heard.count, 1) << "already complete: the step changes nothing";
}

TEST_F(achievement_blocks, without_a_level_player_or_a_name_the_inputs_do_nothing)
{
    // With a border of 1, a single add that got through would fire at once, so no input can slip
    // by unnoticed.
    auto counter = block<vs::action_game_achievement>(vfx::achievement_block(false, "ach_border", 1));
    gtl::intrusive_ptr<uobject> plain(new uobject);
    // Three ways to lack a player are tried in turn: an object that is not a cplayer, a null
    // player, and no level at all.
    level.the_player = plain.get();
    counter->add();
    level.the_player = nullptr;
    counter->add();
    g_level = nullptr;
    counter->add();
    // Level and player are restored first, so the empty name is the only thing left to stop the
    // next add.
    g_level = &level;
    level.the_player = player.get();
    auto unnamed = block<vs::action_game_achievement>(vfx::achievement_block(false, "", 1));
    unnamed->add();
    EXPECT_EQ(heard.count, 0);
    // The inputs must not even create an empty record, which the silent pin alone would not show.
    EXPECT_TRUE(player->achievement_data.empty());
}

TEST_F(achievement_blocks, the_leaderboard_adds_its_value_while_scoring_and_saturates)
{
    support::game_double game;
    g_game = &game;
    open_board board;
    // The double's own board is set aside and put back at the end, before the local one goes out
    // of scope.
    cleaderboard* own = std::exchange(game.leaderboard, &board);
    std::unique_ptr<vs::action_leaderboard> five(
        trigger_test::loaded<vs::action_leaderboard>(vfx::leaderboard_block(0, 5)));
    // Each activation adds the value to both scores: 5 + 5 = 10.
    five->activate();
    five->activate();
    EXPECT_EQ(board.current_score(), 10u);
    EXPECT_EQ(board.local_score(), 10u);
    // Starting a local round clears the local score alone; the running total stays at 10.
    five->start_local();
    EXPECT_EQ(board.local_score(), 0u);
    EXPECT_EQ(board.current_score(), 10u);

    std::unique_ptr<vs::action_leaderboard> huge(
        trigger_test::loaded<vs::action_leaderboard>(vfx::leaderboard_block(0, 0xFFFFFFF0u)));
    // The second activation matters: added in 32 bits, 0x7FFFFFFF + 0xFFFFFFF0 would wrap to
    // 0x7FFFFFEF, so ending exactly at the limit shows the sum does not wrap.
    huge->activate();
    huge->activate();
    EXPECT_EQ(board.current_score(), 0x7FFFFFFFu) << "a sum stops at the board's largest score";
    EXPECT_EQ(board.best_score(), 0x7FFFFFFFu);
    game.leaderboard = own;
    g_game = nullptr;
}

} // namespace
