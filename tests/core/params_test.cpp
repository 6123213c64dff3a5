/*
 * Checks rules applied at core start-up: the parameter text formed from a command line, the user
 * data and product folders, the clock factors and the SSE2 query. The parameter tests build a
 * NUL-separated block with cmdline(), pass it through form_params() by way of params_of() and
 * compare the whole text, blanks included. One test reads this process's own command line and
 * expects the global core to have formed the same text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/u_core.h"
#include "support/log_capture.h"

namespace {

// The /proc/self/cmdline form: each argument followed by a NUL.
std::string cmdline(const std::vector<std::string>& arguments)
{
    std::string block;
    for (const auto& argument : arguments) {
        block += argument;
        block.push_back('\0');
    }
    return block;
}

std::string params_of(const std::string& block, bool* map_added = nullptr)
{
    char text[u_core::params_size];
    form_params(text, block.data(), block.size(), map_added);
    return text;
}

} // namespace

TEST(params, forming_rules)
{
    // An argument that is kept is followed by a blank, and the benchmark suffix brings its own
    // leading one, so "/g -benchmark " plus " -bench_runs 2" shows two blanks in the middle.
    // Without a map or a benchmark the whole text gives way to " -map 000". In the row with
    // "/a/-NS/x" the path contains -NS and is dropped, so -map opens the text without the blank it
    // is looked for with.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        const char* expected;
        // The core put the menu level's map in: the player's start.
        bool map_added = false;
    } cases[] = {
        {"no arguments", {"/opt/game/vediroz"}, " -map 000", true},
        {"lower-cased, each followed by a blank",
         {"/opt/Game/VEdiroz", "-MAP", "012", "-LogPath", "x"},
         "/opt/game/vediroz -map 012 -logpath x "},
        {"launcher argument dropped, later ones kept",
         {"/g", "-map", "1", "-psn_0_12345", "-Server", "x"}, "/g -map 1 -server x "},
        {"-NS dropped but not its value",
         {"/g", "-NSDocumentRevisionsDebugMode", "YES", "-map", "2"}, "/g yes -map 2 "},
        {"compared before lower-casing", {"/g", "-ns", "-PSN", "-map", "3"}, "/g -ns -psn -map 3 "},
        {"other switches without a map are lost", {"/g", "-logpath", "x"}, " -map 000", true},
        {"benchmark gains two runs", {"/g", "-benchmark"}, "/g -benchmark  -bench_runs 2"},
        {"benchmark keeps its runs", {"/g", "-benchmark", "-bench_runs", "5"},
         "/g -benchmark -bench_runs 5 "},
        {"map is found only after a blank", {"/a/-NS/x", "-map", "1"}, " -map 000", true},
        {"empty argument still takes its blank", {"/g", "", "-map", "x"}, "/g  -map x "},
    };
    for (const auto& c : cases) {
        // Starting from the opposite of the expected value makes a call that never writes the flag
        // fail.
        bool map_added = !c.map_added;
        EXPECT_EQ(params_of(cmdline(c.arguments), &map_added), c.expected) << c.what;
        EXPECT_EQ(map_added, c.map_added) << c.what;
    }
}

TEST(params, unreadable_command_line_starts_the_default_map)
{
    char text[u_core::params_size];
    form_params(text, nullptr, 0);
    EXPECT_STREQ(text, " -map 000");
}

TEST(params, last_argument_may_lack_its_terminator)
{
    // The explicit length 11 keeps the embedded NULs; the plain C string constructor would stop
    // after /g. The final abc has no NUL, yet it still gets its blank.
    std::string block("/g\0-map\0abc", 11);
    EXPECT_EQ(params_of(block), "/g -map abc ");
}

TEST(params, arguments_that_do_not_fit_are_dropped_reported_and_later_ones_kept)
{
    support::log_capture log;
    EXPECT_EQ(params_of(cmdline({"/g", "-map", "7", "-cfg", "mine.cfg"})), "/g -map 7 -cfg mine.cfg ");
    EXPECT_FALSE(log.has_error()) << "nothing dropped, nothing to say";

    // Neither 5000-character argument fits under the 4081 limit, but dropping one does not stop
    // the forming, so the short ones behind it are kept.
    std::string huge(5000, 'h');
    EXPECT_EQ(params_of(cmdline({"/g", huge, "-map", "7", huge + "i", "-cfg", "mine.cfg"})),
              "/g -map 7 -cfg mine.cfg ");
    const std::string report =
        "command line: 2 argument(s) beyond 4081 characters dropped, the first: '" + std::string(40, 'h') + "...'";
    EXPECT_TRUE(log.has_error(report.c_str()));
}

TEST(params, a_full_text_still_has_room_for_the_bench_runs)
{
    std::vector<std::string> arguments{"/g", "-benchmark"};
    // With its blank each argument takes 100 characters, so the first one that no longer fits may
    // leave up to 99 unused; the margin of 120 below allows for that.
    for (int i = 0; i < 100; ++i)
        arguments.emplace_back(size_t(99), char('a' + i % 26));
    std::string text = params_of(cmdline(arguments));
    EXPECT_LT(text.size(), size_t(u_core::params_size));
    EXPECT_GT(text.size(), size_t(u_core::params_size) - 120) << "arguments fill the text";
    const std::string suffix = " -bench_runs 2";
    ASSERT_GE(text.size(), suffix.size());
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
}

TEST(params, read_from_this_process)
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    // The stream buffer iterators keep NULs and white space; the extra parentheses stop the line
    // from being parsed as a function declaration.
    std::string block((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(block.empty());
    std::string expected = params_of(block);
    EXPECT_EQ(core.params(), expected);
    EXPECT_EQ(core.params(), core.params()) << "read once and kept";
}

TEST(user_data_folder, formation)
{
    // Named here because the table keeps only the pointer from c_str(), which must stay valid
    // through the loop.
    const std::string long_home = "/" + std::string(1100, 'h');
    const struct {
        const char* what;
        const char* xdg_data_home;
        const char* home;
        bool formed;
        const char* expected;
    } cases[] = {
        {"data home given", "/data", "/home/u", true, "/data/P/"},
        {"data home with slash", "/data/", "/home/u", true, "/data/P/"},
        {"default below home", nullptr, "/home/u", true, "/home/u/.local/share/P/"},
        {"empty data home", "", "/home/u", true, "/home/u/.local/share/P/"},
        {"relative data home ignored", "rel/dir", "/home/u", true, "/home/u/.local/share/P/"},
        {"home with slash", nullptr, "/home/u/", true, "/home/u/.local/share/P/"},
        {"root as data home", "/", nullptr, true, "/P/"},
        {"no home", nullptr, nullptr, false, ""},
        {"empty home", nullptr, "", false, ""},
        {"too long", nullptr, long_home.c_str(), false, ""},
    };
    for (const auto& c : cases) {
        // The old content shows that a refused folder is emptied, not left as it was.
        char folder[u_core::user_data_folder_size] = "garbage";
        EXPECT_EQ(format_user_data_folder(folder, sizeof folder, c.xdg_data_home, c.home, "P"), c.formed)
            << c.what;
        EXPECT_STREQ(folder, c.expected) << c.what;
    }
}

TEST(user_data_folder, bounded_by_the_buffer)
{
    // "/abcde/P/" is 9 characters and fills the 10 bytes with its NUL; one more letter needs 11
    // and is refused whole, not cut short.
    char folder[10];
    EXPECT_TRUE(format_user_data_folder(folder, sizeof folder, "/abcde", nullptr, "P"));
    EXPECT_STREQ(folder, "/abcde/P/");
    EXPECT_FALSE(format_user_data_folder(folder, sizeof folder, "/abcdef", nullptr, "P"));
    EXPECT_STREQ(folder, "");
}

TEST(user_data_folder, product_folder_by_edition)
{
    EXPECT_STREQ(product_folder("Tuvo"), "Velda_Halvern_Tuvo");
    EXPECT_STREQ(product_folder("Oska_Tuvo"), "Velda_Halvern_Complete");
    EXPECT_STREQ(product_folder("Oska"), "Velda_Halvern_Oska");
    EXPECT_STREQ(product_folder(""), "Velda_Halvern_Oska");
    EXPECT_STREQ(product_folder(nullptr), "Velda_Halvern_Oska");
}

TEST(platform, clock_factors)
{
    u_platform::clock clock;
    clock.set(1000000000);
    EXPECT_EQ(clock.ticks_per_second, 1000000000u);
    EXPECT_EQ(clock.ticks_per_millisecond, 1000000u);
    EXPECT_EQ(clock.ticks_per_microsecond, 1000u);
    EXPECT_FLOAT_EQ(clock.seconds_per_tick, 1e-9f);
    EXPECT_FLOAT_EQ(clock.milliseconds_per_tick, 1e-6f);
    EXPECT_FLOAT_EQ(clock.microseconds_per_tick, 1e-3f);

    // Integer division: 999 / 1000 is 0, so code that divides by these two must expect zero on a
    // slow clock.
    clock.set(999);
    EXPECT_EQ(clock.ticks_per_millisecond, 0u);
    EXPECT_EQ(clock.ticks_per_microsecond, 0u);
}

// Dividing by a zero frequency would give infinite factors and spoil the times computed from them;
// zero factors give zero times instead.
TEST(platform, unknown_frequency_gives_zero_factors_not_infinities)
{
    u_platform::clock clock;
    clock.set(0);
    EXPECT_EQ(clock.ticks_per_second, 0u);
    EXPECT_EQ(clock.seconds_per_tick, 0.0f);
    EXPECT_EQ(clock.milliseconds_per_tick, 0.0f);
    EXPECT_EQ(clock.microseconds_per_tick, 0.0f);
}

TEST(platform, sse2_is_always_there_on_x86_64)
{
#if defined(__x86_64__)
    EXPECT_EQ(is_sse2_supported(), 1);
#else
    GTEST_SKIP() << "not an x86-64 build";
#endif
}
