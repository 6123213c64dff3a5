/*
 * Drives the log through a callback that records each line it receives, and compares that record
 * with the lines the log keeps in memory. The fixture clears the callback list around each of its
 * tests, but the kept lines live on from test to test, so the tests look at the newest ones or
 * write enough to fill the ring. Reads of the kept lines go between log_lock and log_unlock. The
 * last two tests cover the build number worked out from a date and the escaping writer, and need
 * no callback.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/log/log.h"

namespace {

// Has no guard of its own, so capture must not be registered while several threads log.
std::vector<std::string> g_seen;

void capture(const char* line)
{
    g_seen.push_back(line);
}

// Registers the capturing callback for one test and takes it away again, so
// the tests neither see nor leave other callbacks.
class log_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_clear_callbacks();
        g_seen.clear();
        log_add_callback(capture);
    }
    void TearDown() override { log_clear_callbacks(); }

    // The newest `count` kept lines, oldest first.
    static std::vector<std::string> last_kept(u32 count)
    {
        // The text is copied into std::string under the lock, so the result stays valid when later
        // lines push these out of the ring.
        std::vector<std::string> lines;
        log_lock();
        const log_lines& kept = log_file();
        // The sizes are unsigned, so with fewer than count lines the subtraction would wrap; the
        // loop then starts at 0. With 256 kept and count 3 it reads 253, 254 and 255.
        for (u32 i = kept.size() >= count ? kept.size() - count : 0; i < kept.size(); ++i)
            lines.push_back(kept[i].c_str());
        log_unlock();
        return lines;
    }
};

using strings = std::vector<std::string>;

} // namespace

TEST_F(log_fixture, splits_lines_and_marks_empty_ones)
{
    struct row {
        const char* text;
        strings lines;
    };
    // An empty piece in front of a newline becomes " ", but the empty piece after the last newline
    // stays "". So "x\n\n\n" gives x, two " " and one "".
    const row rows[] = {
        {"a\n\nb", {"a", " ", "b"}},
        {"a\n", {"a", ""}},
        {"\nb", {" ", "b"}},
        {"single", {"single"}},
        {"x\n\n\n", {"x", " ", " ", ""}},
    };
    for (const row& r : rows) {
        g_seen.clear();
        rlog("%s", r.text);
        EXPECT_EQ(g_seen, r.lines) << r.text;
        EXPECT_EQ(last_kept(u32(r.lines.size())), r.lines) << r.text;
    }
}

TEST_F(log_fixture, keeps_the_last_256_lines)
{
    for (int i = 1; i <= 257; ++i)
        rlog("ring line %d", i);
    log_lock();
    const log_lines& kept = log_file();
    ASSERT_EQ(kept.size(), 256u);
    EXPECT_STREQ(kept[0].c_str(), "ring line 2");
    EXPECT_STREQ(kept[255].c_str(), "ring line 257");
    log_unlock();
}

// The ring's start moves with every line once it is full: whatever the
// number of lines past a wrap, the kept ones are the newest 256 in order,
// read by index and by iteration alike.
TEST_F(log_fixture, kept_lines_stay_in_order_across_the_wrap)
{
    // Each extra line moves the start by one, so these counts stop just after a wrap, midway, just
    // before, on and just past a whole further turn; 700 goes round more than twice.
    const int extra_lines[] = {1, 100, 255, 256, 257, 700};
    for (int extra : extra_lines) {
        const int total = 256 + extra;
        for (int i = 1; i <= total; ++i)
            rlog("wrap %d line %d", extra, i);
        log_lock();
        const log_lines& kept = log_file();
        ASSERT_EQ(kept.size(), 256u);
        u32 index = 0;
        for (const str_shared& line : kept) {
            const std::string expected =
                "wrap " + std::to_string(extra) + " line " + std::to_string(total - 255 + int(index));
            EXPECT_EQ(line.c_str(), expected) << extra << " past the wrap, kept line " << index;
            EXPECT_TRUE(kept[index] == line);
            ++index;
        }
        EXPECT_EQ(index, 256u);
        log_unlock();
        // The callback gets all the lines, including those the ring has since dropped.
        EXPECT_EQ(g_seen.size(), size_t(total));
        g_seen.clear();
    }
}

TEST_F(log_fixture, long_output_is_cut_at_1022_characters)
{
    std::string text(2000, 'w');
    rlog("%s", text.c_str());
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], text.substr(0, 1022));
    EXPECT_EQ(last_kept(1)[0], text.substr(0, 1022));

    // slog itself takes lines up to 4,096 characters.
    std::string huge(5000, 'h');
    slog(huge.c_str());
    EXPECT_EQ(g_seen.back(), huge.substr(0, 4096));
}

TEST_F(log_fixture, empty_format_logs_nothing)
{
    // Makes sure at least one line is kept, so that size_before - 1 cannot wrap when this test
    // runs alone.
    rlog("marker before empty");
    log_lock();
    u32 size_before = log_file().size();
    // In a full ring the size stays 256 even when a line is added, so the newest line is compared
    // as well as the size.
    str_shared last_before = log_file()[size_before - 1];
    log_unlock();
    g_seen.clear();

    rlog("%s", "");
    EXPECT_TRUE(g_seen.empty());
    log_lock();
    EXPECT_EQ(log_file().size(), size_before);
    EXPECT_TRUE(log_file()[size_before - 1] == last_before);
    log_unlock();
}

TEST_F(log_fixture, add_one_does_not_split)
{
    // Unlike rlog, add_one stores its argument as one line, newline included, and turns a null
    // pointer into an empty line.
    add_one("x\ny");
    add_one(nullptr);
    EXPECT_EQ(g_seen, (strings{"x\ny", ""}));
    EXPECT_EQ(last_kept(2), (strings{"x\ny", ""}));
}

namespace {

std::string g_order;
void first(const char*) { g_order += 'A'; }
void second(const char*) { g_order += 'B'; }
void third(const char*) { g_order += 'C'; }

} // namespace

TEST_F(log_fixture, callbacks_run_in_order_and_removal_takes_the_first)
{
    // Drops the capture that SetUp registered, so the step below that removes it asks for a
    // callback not in the list.
    log_clear_callbacks();
    log_add_callback(first);
    log_add_callback(second);
    log_add_callback(first);
    log_add_callback(third);
    struct step {
        log_callback remove;
        const char* order;
    };
    // Each step works on the list the step before it left. Removing first from ABAC takes the
    // earlier of its two entries and gives BAC; removing the absent capture changes nothing.
    const step steps[] = {
        {nullptr, "ABAC"}, {first, "BAC"}, {capture, "BAC"}, {third, "BA"}, {first, "B"},
    };
    for (const step& st : steps) {
        if (st.remove)
            log_rem_callback(st.remove);
        g_order.clear();
        rlog("order");
        EXPECT_EQ(g_order, st.order);
    }
    log_clear_callbacks();
    g_order.clear();
    rlog("order");
    EXPECT_EQ(g_order, "");
}

namespace {

// Atomic because the threaded test has count_line called from four threads.
std::atomic<u32> g_counted{0};
void count_line(const char*) { ++g_counted; }

// Its own "pong" comes back to this callback, so it must answer to the exact text "ping" alone or
// the recursion would not end.
void echo(const char* line)
{
    if (std::string(line) == "ping")
        rlog("pong");
}

} // namespace

TEST_F(log_fixture, many_callbacks_all_run)
{
    log_clear_callbacks();
    g_counted = 0;
    // The same function registered 40 times is called 40 times: duplicates are not merged.
    for (int i = 0; i < 40; ++i)
        log_add_callback(count_line);
    rlog("fan out");
    EXPECT_EQ(g_counted.load(), 40u);
}

TEST_F(log_fixture, a_callback_may_log)
{
    // SetUp registered capture first, so "ping" is recorded before echo runs. The inner rlog
    // starts while the outer line is still being delivered, so delivery must allow re-entry on the
    // same thread.
    log_add_callback(echo);
    rlog("ping");
    EXPECT_EQ(g_seen, (strings{"ping", "pong"}));
    EXPECT_EQ(last_kept(2), (strings{"ping", "pong"}));
}

TEST_F(log_fixture, threads_log_at_once)
{
    // Removes capture before the threads start, since four of them would push into g_seen at once.
    log_clear_callbacks();
    g_counted = 0;
    log_add_callback(count_line);
    constexpr int thread_count = 4;
    constexpr int lines_each = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < lines_each; ++i)
                rlog("thread %d line %d\nsecond half", t, i);
        });
    }
    // Reads while the writers are running; size and index agree only as long as the lock is held.
    for (int i = 0; i < 200; ++i) {
        log_lock();
        const log_lines& kept = log_file();
        for (u32 k = 0; k < kept.size(); ++k)
            EXPECT_NE(kept[k].c_str(), nullptr);
        log_unlock();
    }
    for (std::thread& t : threads)
        t.join();
    // Each call holds one newline and so makes two lines: 4 * 500 * 2 = 4000. The count is final
    // only after the joins.
    EXPECT_EQ(g_counted.load(), u32(thread_count * lines_each * 2));
    log_lock();
    EXPECT_EQ(log_file().size(), 256u);
    log_unlock();
}

TEST_F(log_fixture, create_names_the_file_and_logs_the_version)
{
    struct row {
        const char* parameters;
        const char* application;
        const char* file_name;
    };
    // The name is built from the application name in lower case and the user, unless -logpath
    // gives a path, which ends at the next space. Null parameters count as no options.
    const row rows[] = {
        {" -map 000", "Game", "logs/game_user.log"},
        {" -logpath my/own.log -map 000", "Game", "my/own.log"},
        {nullptr, "VEDIROZ", "logs/vediroz_user.log"},
    };
    for (const row& r : rows) {
        g_seen.clear();
        log_create(false, r.parameters, r.application, "user");
        EXPECT_STREQ(log_flush().c_str(), r.file_name);
        ASSERT_EQ(g_seen.size(), 2u);
        // rfind with position 0 matches only at the start of the line, which leaves the build
        // number free to change.
        EXPECT_EQ(g_seen[0].rfind("uCore :: Trelvane platform build ", 0), 0u) << g_seen[0];
        EXPECT_EQ(g_seen[1], "");
    }

    g_seen.clear();
    // The name expected next is the one the last row above set, so reordering that table changes
    // it.
    log_create(true, " -logpath other.log", "Game", "user");
    // Quiet start-up leaves the name as it was.
    EXPECT_STREQ(log_flush().c_str(), "logs/vediroz_user.log");
    EXPECT_TRUE(g_seen.empty());
}

TEST(build_number, from_the_compile_date)
{
    struct row {
        const char* date;
        int number;
    };
    // January, February and July 2 give the same number; August 2 is 31 higher and September 2 is
    // 62 higher. A year adds 365, case does not matter, an unknown month adds nothing, and text
    // too short for a date gives 0.
    const row rows[] = {
        {"Feb  2 2015", 3652}, {"Sep  2 2015", 3714}, {"Jan  2 2015", 3652},
        {"Jul  2 2015", 3652}, {"Aug  2 2015", 3683}, {"sep  2 2015", 3714},
        {"Dec 31 2015", 3652 + 29 + 31 + 31 + 30 + 31 + 30}, {"Xyz  2 2015", 3652},
        {"Feb  2 2016", 4017}, {"", 0}, {"Feb", 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(build_number(r.date), r.number) << r.date;
    // The library's own compile date, which may be another day than this
    // file's (a build across midnight, or a cached object): any real date.
    EXPECT_GE(build_number(), build_number("Jan  1 2026"));
    EXPECT_EQ(build_number(nullptr), 0);
}

// What a person's terminal receives: control characters from files and
// console lines arrive as visible "\xNN" text, never as raw bytes.
TEST(log_escaped, control_characters_are_shown_not_sent)
{
    const struct {
        std::string line;
        std::string shown;
    } cases[] = {
        {"plain text, \"quotes\" and content\\paths", "plain text, \"quotes\" and content\\paths\n"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m\n"},
        {"bell\a tab\t cr\r del\x7f", "bell\\x07 tab\\x09 cr\\x0d del\\x7f\n"},
        {"utf-8 \xc3\xa9 stays", "utf-8 \xc3\xa9 stays\n"},
        {"", "\n"},
        // Longer than the writer's buffer, with escapes across its edges.
        {std::string(300, '\x1b'), [] {
             std::string out;
             // Each escape byte grows to four characters, so 300 bytes become 1200.
             for (int i = 0; i < 300; ++i)
                 out += "\\x1b";
             return out + "\n";
         }()},
    };
    for (const auto& c : cases) {
        char* text = nullptr;
        size_t size = 0;
        FILE* stream = open_memstream(&text, &size);
        ASSERT_NE(stream, nullptr);
        log_write_escaped(stream, c.line.c_str());
        // open_memstream sets text and size on a flush or close, so they must not be read before
        // this.
        fclose(stream);
        EXPECT_EQ(std::string(text, size), c.shown);
        // The buffer belongs to the caller once the stream is closed.
        free(text);
    }
}
