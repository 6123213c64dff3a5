// The game's lists of a profile: the content's levels, the levels the
// chapter list offers, whether the menu's load is a long one and the levels
// recorded as reached.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fs/storage.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "support/level_doubles.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// A level that only has a name.
class named_level final : public igame_level {
public:
    // Returns a reference to the public member, so a test changes the running level's name by
    // assigning to it, with no call to tell the game.
    const str_shared& name() const override { return running; }
    dialog_mode& dialog() override { return m_dialog; }

    str_shared running;

private:
    support::quiet_dialog m_dialog;
};

// The copies compare by exact spelling and order, so the tests that use them also pin the letter
// case of each name, although the game matches level names without regard to case.
std::vector<std::string> texts_of(const u_vector<str_shared>& names)
{
    std::vector<std::string> texts;
    for (const str_shared& name : names)
        texts.push_back(name.c_str());
    return texts;
}

// A check of 0 marks a file that could not be read and 1 a readable one. The level name matters
// for checkpoint and player files and stays empty otherwise.
igame::profile_file listed(const str_shared& name, s32 check, const char* level = "")
{
    igame::profile_file file;
    file.name = name;
    file.check = check;
    file.map_name = str_shared(level);
    return file;
}

class profile_lists : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Save names and the intro rule depend on the edition, so it must be chosen before a test
        // body asks for either.
        core.choose_edition();
        g_level = nullptr;
    }
    // The level is a member of the fixture and dies with it, so the global must be cleared first
    // or it would point at a destroyed object.
    void TearDown() override { g_level = nullptr; }

    cgame game;
    named_level level;
};

TEST_F(profile_lists, the_levels_are_the_content_folders_that_hold_a_level_file)
{
    // This list is a u_vector16, which texts_of does not take, hence the loop written out below.
    u_vector16<str_shared> levels;
    igame::enum_levels(levels);
    std::vector<std::string> names;
    for (const str_shared& level : levels)
        names.push_back(level.c_str());
    // Names come out in lower case and sorted, from both editions' folders, whichever edition is
    // running.
    EXPECT_EQ(names, (std::vector<std::string>{"oska\\000", "oska\\l02_market", "oska\\l36_ostankino",
                                               "tuvo\\l20_d6_defense", "tuvo\\l21_epilogue"}));
}

TEST(profile_intro, each_edition_has_its_intro_level_and_the_combined_one_both)
{
    // Level names match whole and without regard to case: L00_INTRO counts, while l00_intro\x does
    // not. An empty edition name still accepts the Tuvo intro.
    const struct {
        const char* edition;
        const char* level;
        bool intro;
    } cases[] = {
        {"Oska", "Oska\\l00_intro", true},       {"Oska", "oska\\L00_INTRO", true},
        {"Oska", "Tuvo\\l00_intro_1", false},    {"Tuvo", "Tuvo\\l00_intro_1", true},
        {"Tuvo", "Oska\\l00_intro", false},      {"Oska_Tuvo", "Oska\\l00_intro", true},
        {"Oska_Tuvo", "Tuvo\\l00_intro_1", true}, {"", "Tuvo\\l00_intro_1", true},
        {"Oska", "Oska\\l01_hunter", false},     {"Oska", "Oska\\l00_intro\\x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_intro_level(str_shared(c.edition), str_shared(c.level)), c.intro)
            << c.edition << " " << c.level;
}

TEST_F(profile_lists, a_level_is_open_when_reached_and_the_intro_once_the_profile_has_begun)
{
    // The intro rows hold only for this edition; under another one the Tuvo rows would expect the
    // wrong result.
    ASSERT_STREQ(core.edition().c_str(), "Oska");
    const struct {
        const char* what;
        std::vector<const char*> opened;
        const char* checkpoint;
        const char* running;
        const char* level;
        bool open;
    } cases[] = {
        {"fresh profile", {}, "", nullptr, "Oska\\l00_intro", false},
        {"fresh profile, the intro runs", {}, "", "oska\\l00_intro", "Oska\\l00_intro", true},
        {"fresh profile, another level runs", {}, "", "Oska\\000", "Oska\\l00_intro", false},
        {"a checkpoint exists", {}, "Oska\\l02_market", nullptr, "Oska\\l00_intro", true},
        {"a level was reached", {"Oska\\l02_market"}, "", nullptr, "Oska\\l00_intro", true},
        {"the reached level", {"Oska\\l02_market"}, "", nullptr, "oska\\l02_market", true},
        {"a level not reached", {"Oska\\l02_market"}, "Oska\\l02_market", nullptr, "Oska\\l36_ostankino", false},
        {"the other edition's intro", {"Oska\\l02_market"}, "", nullptr, "Tuvo\\l00_intro_1", false},
        {"the other edition's intro, reached", {"Tuvo\\l00_intro_1"}, "", nullptr, "Tuvo\\l00_intro_1", true},
    };
    for (const auto& c : cases) {
        // One game object serves all rows, so the levels of the row before must go first.
        game.opened_levels.clear();
        for (const char* name : c.opened)
            ASSERT_TRUE(game.opened_levels.push_back(str_shared(name)));
        game.last_checkpoint_level = str_shared(c.checkpoint);
        level.running = str_shared(c.running ? c.running : "");
        // A null name in the row means that no level runs at all, which differs from a running
        // level with an empty name.
        g_level = c.running ? &level : nullptr;
        // A checkpoint opens the intro but no other level: with l02_market both reached and
        // checkpointed, l36_ostankino stays closed. The other edition's intro gets no such favour
        // and opens only when it is itself in the reached list.
        EXPECT_EQ(game.is_level_open(str_shared(c.level)), c.open) << c.what;
    }
}

TEST_F(profile_lists, the_menu_load_is_long_before_the_menu_was_shown_and_for_a_profile_without_progress)
{
    const struct {
        const char* what;
        bool menu_shown;
        const char* checkpoint;
        bool reached;
        bool long_load;
    } cases[] = {
        {"menu not shown yet", false, "Oska\\l02_market", true, true},
        {"a checkpoint", true, "Oska\\l02_market", false, false},
        {"a checkpoint and reached levels", true, "Oska\\l02_market", true, false},
        {"reached levels only", true, "", true, false},
        {"nothing", true, "", false, true},
    };
    for (const auto& c : cases) {
        // The flag is the negative of the row's column: it is set until the menu has been shown.
        game.menu_flags = c.menu_shown ? 0 : igame::menu_not_shown;
        game.last_checkpoint_level = str_shared(c.checkpoint);
        game.opened_levels.clear();
        if (c.reached) {
            ASSERT_TRUE(game.opened_levels.push_back(str_shared("Oska\\l02_market")));
        }
        // Either a checkpoint or one reached level is enough for a short load, but only once the
        // menu was shown; the first row has both and is still long.
        EXPECT_EQ(game.long_menu_load(), c.long_load) << c.what;
    }
}

TEST_F(profile_lists, a_written_player_file_records_its_level_once)
{
    // Four calls leave two entries: the empty name is ignored, and the last name differs from the
    // first only in case, so the first spelling stays.
    for (const char* level : {"Oska\\l02_market", "", "Oska\\l36_ostankino", "oska\\L02_MARKET"})
        game.load_levels_source(str_shared(level));
    // The menu is a level too, but it must not be listed as reached.
    game.load_levels_source(menu_level_name());
    EXPECT_EQ(texts_of(game.opened_levels), (std::vector<std::string>{"Oska\\l02_market", "Oska\\l36_ostankino"}));
}

TEST_F(profile_lists, the_profile_load_reads_the_configuration_only_at_the_menu_level)
{
    level.running = menu_level_name();
    g_level = &level;
    EXPECT_TRUE(game.start_profile_load());
    EXPECT_TRUE(game.profile_loaded);
    EXPECT_TRUE(level.loading_profile_data());
    EXPECT_TRUE(game.profile_load_next());

    // Puts back by hand what the first half switched on, so the checks below can only see what the
    // second call does.
    level.loading_profile_data(false);
    game.profile_loaded = false;
    level.running = str_shared("Oska\\l02_market");
    EXPECT_FALSE(game.start_profile_load());
    EXPECT_FALSE(game.profile_loaded);
    EXPECT_FALSE(level.loading_profile_data());
}

TEST_F(profile_lists, a_loaded_profile_marks_an_unreadable_configuration_and_starts_its_lists_afresh)
{
    g_level = &level;
    const str_shared config(console()->config_name());
    const struct {
        const char* what;
        std::vector<igame::profile_file> files;
        bool null_list;
        bool damaged;
    } cases[] = {
        {"no list", {}, true, false},
        {"no configuration", {listed(str_shared("other.cfg"), 0)}, false, false},
        {"readable", {listed(config, 1)}, false, false},
        {"unreadable", {listed(config, 0)}, false, true},
    };
    for (const auto& c : cases) {
        // Every row starts with both problem flags and the low three bits set, so a flag left over
        // from an earlier profile would show in the check below.
        game.menu_flags = igame::problem_user_config | igame::problem_auto_save | 7;
        game.last_checkpoint_level = str_shared("Oska\\l02_market");
        // There is no clear before this push: the load of the row before must have emptied the
        // list.
        ASSERT_TRUE(game.opened_levels.push_back(str_shared("Oska\\l02_market")));
        level.loading_profile_data(true);
        u_vector<igame::profile_file> files;
        for (const igame::profile_file& file : c.files)
            ASSERT_TRUE(files.push_back(file));
        // A null list must be accepted like one without the configuration. The unreadable
        // other.cfg raises no flag, since only the console's own configuration name counts here.
        game.on_profile_loaded(c.null_list ? nullptr : &files);
        EXPECT_EQ(game.menu_flags, c.damaged ? igame::problem_user_config : 0) << c.what;
        EXPECT_EQ(game.last_checkpoint_level.size(), 0u) << c.what;
        EXPECT_TRUE(game.opened_levels.empty()) << c.what;
        // The loading mark is taken off on every outcome, even when no list arrived.
        EXPECT_FALSE(level.loading_profile_data()) << c.what;
    }
}

TEST_F(profile_lists, a_loaded_profile_takes_the_checkpoint_and_the_reached_levels_and_counts_damaged_files)
{
    g_level = &level;
    const str_shared checkpoint = game.get_save_name("auto_save");
    ASSERT_STREQ(checkpoint.c_str(), "Oska_auto_save");
    // Builds the file name with the game's own function, so the rows follow its naming rule
    // instead of repeating it.
    const auto player_file = [&](const char* level_name) { return game.get_level_save_name(str_shared(level_name)); };
    const struct {
        const char* what;
        std::vector<igame::profile_file> files;
        u8 flags;
        const char* checkpoint_level;
        std::vector<std::string> opened;
    } cases[] = {
        {"a fresh profile", {}, 0, "", {}},
        {"a checkpoint and a reached level",
         {listed(checkpoint, 1, "Oska\\l02_market"), listed(player_file("oska\\l02_market"), 1, "Oska\\l02_market")},
         0,
         "Oska\\l02_market",
         {"Oska\\l02_market"}},
        {"damaged checkpoint and player files",
         {listed(checkpoint, 0, "Oska\\l02_market"), listed(player_file("oska\\l36_ostankino"), 0),
          listed(player_file("tuvo\\l20_d6_defense"), 0), listed(player_file("oska\\000"), 1, "Oska\\000")},
         u8(igame::problem_auto_save | 2),
         "",
         {"Oska\\000"}},
        {"player files of levels the content lacks", {listed(player_file("oska\\l99_gone"), 0)}, 0, "", {}},
    };
    for (const auto& c : cases) {
        game.menu_flags = 0;
        // Gives each row a carried player from an earlier profile, which the load has to release.
        game.last_checkpoint.player = new vfs::istorage;
        u_vector<igame::profile_file> files;
        for (const igame::profile_file& file : c.files)
            ASSERT_TRUE(files.push_back(file));
        game.on_profile_loaded(&files);
        EXPECT_EQ(game.last_checkpoint.player.get(), nullptr) << c.what << ": the old profile's checkpoint is dropped";
        // The low bits count damaged player files. In the damaged row l36_ostankino and
        // l20_d6_defense have check 0, which gives 2, and the checkpoint adds its own flag. The
        // l99_gone file is not counted, because files are looked up by the content's levels.
        EXPECT_EQ(game.menu_flags, c.flags) << c.what;
        // A damaged checkpoint gives no level, even though its record names l02_market.
        EXPECT_STREQ(game.last_checkpoint_level.c_str(), c.checkpoint_level) << c.what;
        // The entry takes the spelling of the level name in the record, Oska\000, not the lower
        // case the file name was built from.
        EXPECT_EQ(texts_of(game.opened_levels), c.opened) << c.what;
    }
}

TEST_F(profile_lists, the_player_saves_are_those_of_the_edition_and_its_final_file)
{
    u_vector<str_shared> names;
    game.enum_player_saves(names);
    // The level files keep the lower case of the content folders, while the final file, which
    // belongs to no level, starts with the edition's own spelling and comes last. The Tuvo levels
    // are left out.
    EXPECT_EQ(texts_of(names), (std::vector<std::string>{"oska_000.player", "oska_l02_market.player",
                                                         "oska_l36_ostankino.player", "Oska_final.player"}));
}

} // namespace
