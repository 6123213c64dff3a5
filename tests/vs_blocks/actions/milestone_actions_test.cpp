// The milestone actions: the map text's record read back to the same bytes
// with its defaults where fields are missing, and both actions with no
// level player: the map text neither writes nor finishes, the old
// milestone action finishes without its deprecation line.

#include <gtest/gtest.h>

#include <memory>

#include "block_round_trip.h"
#include "support/log_capture.h"
#include "vs_blocks/actions/player/vs_milestone_actions.h"

namespace {

TEST(milestone_actions, their_records_read_back_to_the_same_bytes)
{
    action_test::reads_back<vs::action_milestone_text>(vfx::map_text_block("demo_objective", 0, 7, false));
    action_test::reads_back<vs::action_milestone_change>(vfx::milestone_block("reach_the_crates"));
}

TEST(milestone_actions, a_map_text_takes_its_fields_and_keeps_the_defaults_of_a_short_record)
{
    const std::unique_ptr<vs::action_milestone_text> read(
        trigger_test::loaded<vs::action_milestone_text>(vfx::map_text_block("demo_objective", 0, 7, false)));
    EXPECT_EQ(read->key.key, str_shared("demo_objective"));
    EXPECT_EQ(read->type, 0);
    EXPECT_EQ(read->order, 7);
    EXPECT_FALSE(read->notify);

    support::log_capture log;
    const std::unique_ptr<vs::action_milestone_text> cut(trigger_test::loaded<vs::action_milestone_text>(
        {"actions/map_text", [](u_archive& out) { out.w_str(0, "key", "choose", str_shared("demo_objective")); }}));
    EXPECT_EQ(cut->key.key.size(), 0u);
    EXPECT_EQ(cut->type, 1);
    EXPECT_EQ(cut->order, 1);
    EXPECT_TRUE(cut->notify);
    EXPECT_TRUE(log.has("map text with damaged fields"));
}

TEST(milestone_actions, without_a_level_player_the_map_text_does_not_finish_and_the_old_action_does)
{
    support::log_capture log;
    vs::action_milestone_text text;
    text.key = locale{.key = str_shared("demo_objective")};
    text.on_activate();
    text.on_deactivate();
    EXPECT_FALSE(text.finish_sig);
    EXPECT_EQ(vs::action_milestone_text::player_map_of_level(), nullptr);

    vs::action_milestone_change old;
    old.on_activate();
    EXPECT_TRUE(old.finish_sig);
    EXPECT_FALSE(log.has("Deprecated action"));
}

} // namespace
