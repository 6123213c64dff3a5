// Loading and saving the user configuration: round trips in a temporary
// user folder, name rules, refused paths, failed writes and damaged files.

#include <sys/stat.h>

#include "config_fixture.h"
#include "support/temp_folder.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/input/input.h"

namespace {

using config_test::contains;
using config_test::lines;
using config_test::read_file;
using config_test::write_file;

// Flag words are global and keep their values between tests, so they are reset here. r_base_fov is
// not, which is why a test that changes it sets 50.625 again at its end.
class config_files : public config_test::user_folder_fixture {
protected:
    void SetUp() override
    {
        cmd_register();
        user_folder_fixture::SetUp();
        g_commonflags = 0x4006;
        g_ui_flags = 0;
    }
};

// Every line ends in "\r\n", holds no other line break, and the names run in
// strictly increasing order.
void expect_sorted_crlf_lines(const std::string& text)
{
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    std::string previous;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(start, end - start);
        // The text is split at "\r\n" pairs, so a "\r" or "\n" still inside a line is a stray one.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        const std::string name = line.substr(0, line.find(' '));
        // The comparison is strict, so a name written twice fails as well as one out of order. The
        // empty starting value also makes a first line without a name fail.
        EXPECT_LT(previous, name) << "out of order: " << line;
        previous = name;
        start = end + 2;
    }
}

TEST_F(config_files, save_after_the_defaults_writes_sorted_crlf_lines)
{
    // Vibration is stored in the input manager, so one must be in place for "vibration 2" to take
    // effect and be saved. The pointer is cleared again because the manager is local to the test.
    cinput_manager_core manager;
    g_input = &manager;
    uconsole::run_default_config();
    EXPECT_TRUE(manager.allow_option_vibration()) << "test vibrations are allowed again afterwards";
    config_test::g_logged.clear();
    ASSERT_TRUE(uconsole::config_save("defaults.cfg", uconsole::config_origin::console_line));
    g_input = nullptr;

    const std::string text = read_file(path("defaults.cfg"));
    expect_sorted_crlf_lines(text);
    for (const char* line : {"invert_y_axis off\r\n", "stats off\r\n", "vibration 2\r\n",
                             "net_stats on\r\n", "r_base_fov 50.625\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // r_texnostreaming can be set on the console, but a command is written to the file only if it
    // counts as saved.
    EXPECT_EQ(text.find("r_texnostreaming"), std::string::npos) << "not a saved variable";
}

// Between saving and loading, every value is moved away from what was saved. Otherwise a load that
// did nothing would pass too.
TEST_F(config_files, round_trip_restores_the_values)
{
    run({"fps on", "ranger_mode_game on", "r_base_fov 70", "config_save trip.cfg"});
    run({"fps off", "ranger_mode_game off", "r_base_fov 45"});
    EXPECT_EQ(g_ui_flags, 0u);
    // The name is given without its extension, so this also checks that loading finds trip.cfg.
    run({"config_load trip"});
    EXPECT_NE(g_commonflags & 0x1000u, 0u);
    EXPECT_EQ(g_ui_flags, 1u);
    EXPECT_FLOAT_EQ(r_base_fov, 70.0f);
    run({"r_base_fov 50.625"});
}

TEST_F(config_files, the_extension_is_always_cfg)
{
    write_file(path("foo.cfg"), "fps on\r\n");
    // Only foo.cfg exists, so the line can run only if ".txt" is replaced and not kept or
    // extended.
    const lines logged = run({"config_load foo.txt"});
    EXPECT_TRUE(contains(logged, "^fps on"));
    EXPECT_NE(g_commonflags & 0x1000u, 0u);
}

TEST_F(config_files, missing_file_keeps_the_values)
{
    const lines logged = run({"config_load nothing_here"});
    // Comparing the whole log shows that nothing but the echo and the error is printed, and the
    // flags show that no default was applied either.
    EXPECT_EQ(logged, lines({"^config_load nothing_here", "~ Cannot open config file."}));
    EXPECT_EQ(g_commonflags, 0x4006u);
}

TEST_F(config_files, later_lines_win_and_bad_lines_are_reported)
{
    // The text mixes all three line ends, "\r\n", "\n" and a lone "\r", and its last line has
    // none. The unknown command and the value 500, outside 45 to 90, are reported without stopping
    // the lines after them, so "fps off" still overrides "fps on".
    write_file(path("mixed.cfg"), "fps on\r\nno_such_command 1\r\nr_base_fov 500\nfps off\rstats on");
    const lines expected = {
        "^config_load mixed",
        "^fps on",
        "^no_such_command 1",
        "~ Unknown command: no_such_command",
        "^r_base_fov 500",
        "~ invalid syntax in call to 'r_base_fov'",
        "~ valid arguments: float value in range [45.000,90.000]",
        "^fps off",
        "^stats on",
    };
    EXPECT_EQ(run({"config_load mixed"}), expected);
    EXPECT_EQ(g_commonflags & 0x1000u, 0u);
    EXPECT_NE(g_commonflags & 0x1u, 0u) << "a last line without a line end still runs";
}

TEST_F(config_files, damaged_file_gives_log_lines_and_defaults)
{
    std::string garbage(10000, 'x');
    // Every seventh byte becomes i * 31 cut to one byte, which steps by 217. As 217 is odd, the
    // 1429 replaced bytes run through all 256 values, including nul, "\r" and "\n", so the damage
    // also breaks into lines at odd places.
    for (size_t i = 0; i < garbage.size(); i += 7)
        garbage[i] = char(i * 31);
    garbage += "\r\n";
    // The count is given because a plain literal would end at its first nul. These bytes form a
    // line of their own before the good one.
    garbage += std::string(3, '\0');
    garbage += "\r\nstats on\r\n";
    write_file(path("user.cfg"), garbage);
    run({"config_load user.cfg"});
    EXPECT_FALSE(config_test::g_logged.empty());
    EXPECT_NE(g_commonflags & 0x1u, 0u) << "the good line after the damage still runs";
}

// A name is refused if it is absolute, starts with "~" or a drive, or has ".." as a whole path
// part, with either slash. Even "sub/..", which leads back to the folder itself, is refused.
TEST_F(config_files, console_lines_cannot_leave_the_allowed_folders)
{
    const char* const refused[] = {"../escape",     "sub/../../escape", "/etc/passwd", "..\\escape",
                                   "~/escape",      "sub/..",           "c:/escape"};
    for (const char* name : refused) {
        EXPECT_FALSE(uconsole::config_name_allowed(name)) << name;
        EXPECT_FALSE(uconsole::config_load(name, uconsole::config_origin::console_line)) << name;
        EXPECT_FALSE(uconsole::config_save(name, uconsole::config_origin::console_line)) << name;
    }
    // Two dots within a longer part do not climb, so "a..b.cfg" and "..x" stay allowed, as does a
    // subfolder.
    for (const char* name : {"user.cfg", "user", "profiles/one.cfg", "a..b.cfg", "..x"})
        EXPECT_TRUE(uconsole::config_name_allowed(name)) << name;

    const lines logged = run({"config_save ../escape"});
    EXPECT_TRUE(contains(logged, "! config file name '../escape' refused: it leaves the allowed folders"));
    struct stat info;
    EXPECT_NE(stat((m_folder + "../escape").c_str(), &info), 0);
}

// The origin decides, not the path: the same absolute name is refused for a console line and
// accepted for the person.
TEST_F(config_files, the_persons_own_name_may_be_anywhere)
{
    const support::temp_folder elsewhere;
    const std::string file = elsewhere / "mine.cfg";
    write_file(file, "fps on\r\n");
    EXPECT_FALSE(uconsole::config_load(file.c_str(), uconsole::config_origin::console_line));
    // Checked between the two loads, because after the second one the bit is set and could not
    // show that the refused load ran nothing.
    EXPECT_EQ(g_commonflags & 0x1000u, 0u);
    EXPECT_TRUE(uconsole::config_load(file.c_str(), uconsole::config_origin::person));
    EXPECT_NE(g_commonflags & 0x1000u, 0u);
}

TEST_F(config_files, failed_write_is_reported_and_keeps_the_old_file)
{
    // A folder with content where the file should go cannot be replaced.
    ASSERT_EQ(mkdir(path("blocked.cfg").c_str(), 0700), 0);
    // The file inside keeps the folder from being empty, so it cannot simply be removed to make
    // room for the configuration.
    write_file(path("blocked.cfg/inside"), "x");
    EXPECT_FALSE(uconsole::config_save("blocked.cfg", uconsole::config_origin::console_line));
    EXPECT_TRUE(contains(config_test::g_logged, "! config file 'blocked.cfg' could not be saved"));
    EXPECT_EQ(read_file(path("blocked.cfg/inside")), "x");
}

TEST_F(config_files, save_without_a_name_uses_the_config_name)
{
    // With no argument, config_save takes the console's current name. The console is shared
    // between tests, so "user.cfg" is set again before the check.
    console()->set_config_name("named.cfg");
    run({"stats on", "config_save"});
    console()->set_config_name("user.cfg");
    EXPECT_NE(read_file(path("named.cfg")).find("stats on\r\n"), std::string::npos);
}

// Each load runs the file's only line, which loads the file again. What ends this is the console's
// limit on nested lines: the line that goes too deep is logged and not run, so the calls unwind.
TEST_F(config_files, a_configuration_that_loads_itself_stops)
{
    write_file(path("self.cfg"), "config_load self\r\n");
    run({"config_load self"});
    EXPECT_TRUE(contains(config_test::g_logged, "~ console: lines nested too deeply, not run: config_load self"));
}

} // namespace
