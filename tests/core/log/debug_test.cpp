#include <gtest/gtest.h>

#include <cstdio>

#include "core/log/debug.h"
#include "core/log/log.h"

namespace {

void to_stderr(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

// The log keeps lines in memory; the dying child shows them on stderr so
// that the death test can read the report.
void show_log()
{
    log_add_callback(to_stderr);
}

int g_calls = 0;
bool counted_true()
{
    ++g_calls;
    return true;
}

} // namespace

TEST(debug_death, a_failed_assertion_stops_with_a_report)
{
    EXPECT_DEATH(
        {
            show_log();
            uassert(1 + 1 == 3);
        },
        "! \\[STOP\\] file '.*debug_test.cpp', function '.*', line [0-9]+\\.\n"
        "\\*\\*\\*Reason\\*\\*\\*: \\*\\*\\* Assertion failed \\*\\*\\*\n"
        "Expression: 1 \\+ 1 == 3\n");
}

TEST(debug_death, assertion_texts_follow_the_expression_one_per_line)
{
    EXPECT_DEATH(
        {
            show_log();
            uassert_msg(false, "the reason");
        },
        "Expression: false\nthe reason");
    EXPECT_DEATH(
        {
            show_log();
            debug::fail("e", "t1", "t2", "t3", "t4", "t5", "file.cpp", "func", 12);
        },
        "file 'file.cpp', function 'func', line 12\\.\n.*\nExpression: e\nt1\nt2\nt3\nt4\nt5");
}

TEST(debug_death, api_failures_name_the_expression)
{
    // The error code has no text, so its line is the log's blank " ".
    EXPECT_DEATH(
        {
            show_log();
            debug::error(5, "open(path)", "os.cpp", "open_file", 7);
        },
        "\\*\\*\\* API-failure \\*\\*\\*\n \nExpression: open\\(path\\)");
}

TEST(debug, passing_assertions_evaluate_once_and_do_nothing)
{
    g_calls = 0;
    uassert(counted_true());
    uassert_msg(counted_true(), "never shown");
    EXPECT_EQ(g_calls, 2);
    EXPECT_TRUE(debug::error2string(2).empty());
}
