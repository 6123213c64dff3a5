// The profile-data lines "xbox_state_data" and "xbox_net_data": their list
// readers, and the lines they write into the configuration.

#include "config_fixture.h"
#include "core/fs/storage.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

// Joins the ids in index order rather than sorting them here, so a comparison also checks the
// order the set keeps. An empty set gives an empty text.
std::string ids_text(const u_set<u16, u16>& ids)
{
    std::string text;
    for (u32 i = 0; i < ids.size(); ++i) {
        text += i ? "," : "";
        text += std::to_string(ids[i]);
    }
    return text;
}

// Writes key=value pairs in the map's own order. The values are signed, so a value read from
// ffffffff shows as -1 while the same digits as a key show as 4294967295.
std::string pairs_text(const u_map<u32, s32>& pairs)
{
    std::string text;
    for (u32 i = 0; i < pairs.size(); ++i)
        text += (i ? "," : "") + std::to_string(pairs[i].first) + "=" + std::to_string(pairs[i].second);
    return text;
}

TEST(profile_data_lists, id_lists)
{
    struct row {
        const char* text;
        const char* ids;   // decimal, sorted
        const char* rest;  // what the reading leaves
    };
    // The numbers are hexadecimal: 1a gives 26 and ff gives 255. A list that ends well has its
    // closing parenthesis passed, so the rest of the first row is ready for read_pairs. Reading
    // stops at the first item that is no number and keeps the ids before it: "(ff,zz,1)" gives 255
    // and leaves "zz,1)".
    const row table[] = {
        {" (3,1a)(5=64)", "3,26", "(5=64)"},
        {"(2,1,2)", "1,2", ""},
        {"(1,,2)", "1", ",2)"},
        {"()", "", ")"},
        {"no list", "", ""},
        {")(1)", "", ")(1)"},
        {"(ff,zz,1)", "255", "zz,1)"},
        {"(1,2", "1,2", ""},
    };
    for (const row& each : table) {
        u_set<u16, u16> ids;
        const char* rest = uconsole::read_id_list(each.text, ids);
        EXPECT_EQ(ids_text(ids), each.ids) << each.text;
        EXPECT_STREQ(rest, each.rest) << each.text;
    }
}

TEST(profile_data_lists, pair_lists)
{
    struct row {
        const char* text;
        const char* pairs;  // decimal, by key
    };
    // Both sides are hexadecimal, so 5=64 is stored as 5=100. A repeated key keeps its last value,
    // and a pair with a missing side ends the reading: "(=5,6=7)" never gets to 6=7.
    const row table[] = {
        {"(a=b)", "10=11"},
        {"(5=64,3=1)", "3=1,5=100"},
        {"(5=1,5=2)", "5=2"},
        {"(5=)", ""},
        {"(=5,6=7)", ""},
        {"(5=1", "5=1"},
        {"(5", ""},
        {"xx", ""},
        {"(ffffffff=ffffffff)", "4294967295=-1"},
    };
    for (const row& each : table) {
        u_map<u32, s32> pairs;
        uconsole::read_pairs(each.text, pairs);
        EXPECT_EQ(pairs_text(pairs), each.pairs) << each.text;
    }
}

// The entry with the null name ends the table.
const achievement_token test_achievements[] = {{"first", 3}, {"second", 0x1a}, {nullptr, 0}};

class profile_data : public config_test::user_folder_fixture {
protected:
    void SetUp() override
    {
        cmd_register();
        user_folder_fixture::SetUp();
        xbox_state::set_achievement_table(test_achievements);
    }
    void TearDown() override
    {
        // The table is set through a static call and outlives the test's own objects, so it is
        // taken away here, before the next test starts.
        xbox_state::set_achievement_table(nullptr);
        user_folder_fixture::TearDown();
    }

    // Saves one command into memory. The command must be registered, since the result of the
    // look-up is used unchecked. The text is built from pointer and size because the storage holds
    // plain bytes with no closing zero.
    static std::string saved_line(const char* name)
    {
        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        console()->command_find(name)->save(storage);
        return std::string(reinterpret_cast<const char*>(storage->begin()), size_t(storage->size()));
    }
};

TEST_F(profile_data, state_data_reads_properties_and_writes_its_line)
{
    xbox_state state;
    state.set_property(1, 1);
    state.set_achievement(3);
    // The line replaces what was there: achievement 3 and property 1 are gone afterwards, not
    // merged with the new ones.
    run({"xbox_state_data (1,2)(a=b)"});
    EXPECT_EQ(ids_text(state.achievements()), "1,2");
    EXPECT_EQ(pairs_text(state.properties()), "10=11");

    state.achievements().clear();
    state.set_achievement(3);
    state.set_achievement(0x1a);
    state.properties().clear();
    state.set_property(5, 0x64);
    // Writing uses the same hexadecimal form as reading, so 0x1a comes out as 1a and 0x64 as 64.
    EXPECT_EQ(saved_line("xbox_state_data"), "xbox_state_data (3,1a)(5=64)\r\n");

    // Without arguments the command still runs and empties both lists.
    run({"xbox_state_data"});
    EXPECT_TRUE(state.achievements().empty());
    EXPECT_TRUE(state.properties().empty());
}

TEST_F(profile_data, net_data_round_trip)
{
    xbox_state state;
    run({"xbox_net_data (1=2,ab=cd)"});
    EXPECT_EQ(pairs_text(state.net_properties()), "1=2,171=205");
    EXPECT_EQ(saved_line("xbox_net_data"), "xbox_net_data (1=2,ab=cd)\r\n");
    run({"xbox_net_data (7=7)"});
    EXPECT_EQ(pairs_text(state.net_properties()), "7=7");
}

TEST_F(profile_data, without_the_profile_state_nothing_happens)
{
    // The commands work on xbox_state::instance. This test makes no state, and the check makes
    // sure that none is left from elsewhere.
    ASSERT_EQ(xbox_state::instance, nullptr);
    run({"xbox_net_data (1=2)", "xbox_state_data (1)(2=3)"});
    EXPECT_EQ(saved_line("xbox_net_data"), "");
    EXPECT_EQ(saved_line("xbox_state_data"), "");
}

TEST_F(profile_data, save_with_the_profile_state_is_recorded_in_the_profile)
{
    xbox_state state;
    run({"xbox_net_data (1=2)", "config_save stored.cfg"});
    EXPECT_NE(config_test::read_file(path("stored.cfg")).find("xbox_net_data (1=2)\r\n"),
              std::string::npos);
    const u_vector<igame::profile_file>& files = state.profile_files();
    // The save is recorded once, under the name given on the line and not under the full path.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_STREQ(files[0].name.c_str(), "stored.cfg");
}

} // namespace
