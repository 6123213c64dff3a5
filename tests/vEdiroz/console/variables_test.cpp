/*
 * Tests the console's variable kinds and look-ups with variables built as local objects, which
 * enter the console when constructed and leave it when destroyed. A typical test hands text to
 * execute, then compares the stored value, the refusal lines in g_logged and the texts of status,
 * info and enum_values, which small helpers turn into standard strings. g_logged keeps growing, so
 * it is cleared before a call whose log is compared. Saving is checked against a storage in
 * memory. The last test destroys the console itself and shows that the next use makes a new one.
 */
#include <cfloat>
#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "console_fixture.h"
#include "core/fs/storage.h"
#include "vEdiroz/console/variables.h"

using namespace console_test;
using uconsole::command;

namespace {

constexpr u8 on_flag = command::flag_enabled;
constexpr u8 saved = command::flag_saved;

using pairs = std::vector<std::pair<std::string, std::string>>;

// Turns the choices into value and caption strings that compare with ==. It also checks that the
// count returned by enum_values agrees with the size of the filled vector.
pairs choices(command& variable)
{
    u_vector<uconsole::enum_value> values;
    const u32 count = variable.enum_values(values);
    EXPECT_EQ(count, values.size());
    pairs out;
    for (const uconsole::enum_value& v : values)
        out.emplace_back(v.value.c_str(), v.caption.c_str());
    return out;
}

std::string status_of(command& variable)
{
    uconsole::status_text text;
    variable.status(text);
    return text;
}

std::string info_of(command& variable)
{
    uconsole::status_text text;
    variable.info(text);
    return text;
}

// The two lines a variable logs when it refuses an argument: the first names the variable, the
// second repeats its info text. An empty list therefore stands for an accepted argument.
lines refusal(const char* name, const std::string& info)
{
    return {std::string("~ invalid syntax in call to '") + name + "'", "~ valid arguments: " + info};
}

using variables = console_fixture;

// ---- on/off ---------------------------------------------------------------

TEST_F(variables, on_off_values)
{
    bool value = false;
    uconsole::cmd_bool x("x", on_flag, &value);
    struct row {
        const char* argument;
        bool start;
        bool result;
        bool refused;
    };
    // The whole argument must match, in lower case: "ON", "on " and "10" are refused. A refusal
    // leaves the value as it was, which the rows "yes" and "" show by starting from true.
    const row rows[] = {
        {"on", false, true, false},  {"1", false, true, false},   {"off", true, false, false},
        {"0", true, false, false},   {"yes", true, true, true},   {"ON", false, false, true},
        {"on ", false, false, true}, {"10", false, false, true},  {"", true, true, true},
    };
    for (const row& r : rows) {
        value = r.start;
        g_logged.clear();
        x.execute(r.argument);
        EXPECT_EQ(value, r.result) << r.argument;
        EXPECT_EQ(g_logged, r.refused ? refusal("x", "'on/off' or '1/0'") : lines{}) << r.argument;
    }
    value = true;
    EXPECT_EQ(status_of(x), "on");
    value = false;
    EXPECT_EQ(status_of(x), "off");
    EXPECT_EQ(choices(x), (pairs{{"off", "$off"}, {"on", "$on"}}));
}

TEST_F(variables, lower_case_flag_lets_the_console_accept_upper_case)
{
    bool value = false;
    uconsole::cmd_bool x("x", on_flag | command::flag_lower_case, &value);
    // Goes through the console, since the flag acts there: execute called directly on a variable
    // refuses "ON", as the test above shows.
    console()->execute("x ON");
    EXPECT_TRUE(value);
}

TEST_F(variables, mask_switch_sets_and_clears_its_own_masks)
{
    u32 word = 0x100;
    // On tests 0x4, sets 0x4 and 0x2; off clears only 0x4.
    uconsole::cmd_mask stats("stats", on_flag, &word, 0x4, 0x6, 0x4);
    EXPECT_EQ(status_of(stats), "off");
    stats.execute("on");
    // 0x100 | 0x6 is 0x106: the bit 0x100, which belongs to none of the masks, stays.
    EXPECT_EQ(word, 0x106u);
    EXPECT_EQ(status_of(stats), "on");
    stats.execute("off");
    // 0x106 without 0x4 is 0x102. The bit 0x2 set by "on" remains, yet the status is off because
    // it tests 0x4 alone.
    EXPECT_EQ(word, 0x102u);
    EXPECT_EQ(status_of(stats), "off");

    // A single mask serves for testing, setting and clearing. With 0x10 out of 0x30 present the
    // status is already on, and "1" then fills in the missing 0x20.
    uconsole::cmd_mask plain("plain", on_flag, &word, 0x30);
    word = 0x10;
    EXPECT_EQ(status_of(plain), "on");  // any bit of the test mask
    plain.execute("1");
    EXPECT_EQ(word, 0x30u);
    plain.execute("0");
    EXPECT_EQ(word, 0u);
}

// ---- integers -------------------------------------------------------------

TEST_F(variables, integer_range_is_checked_not_clamped)
{
    s32 value = 2;
    uconsole::cmd_integer level("level", on_flag, &value, 0, 3);
    struct row {
        const char* argument;
        s32 result;
        bool refused;
    };
    // The rows build on one another, because a refused argument keeps the value left by the row
    // before. Text is read up to the first character that is no digit, so "2abc" gives 2 and "x"
    // gives 0, which this range happens to allow. A number too large for 32 bits is refused as
    // well.
    const row rows[] = {
        {"7", 2, true}, {"-1", 2, true}, {"3", 3, false}, {"x", 0, false},
        {"1", 1, false}, {"2abc", 2, false}, {"99999999999", 2, true},
    };
    for (const row& r : rows) {
        g_logged.clear();
        level.execute(r.argument);
        EXPECT_EQ(value, r.result) << r.argument;
        EXPECT_EQ(g_logged, r.refused ? refusal("level", "integer value in range [0,3]") : lines{})
            << r.argument;
    }
    EXPECT_EQ(status_of(level), "2");
    EXPECT_EQ(level.get_min(), 0);
    EXPECT_EQ(level.get_max(), 3);
}

TEST_F(variables, integer_choices_count_positions_from_zero)
{
    uconsole::c_int quality("quality", on_flag, 1, 3, 2);
    EXPECT_EQ(quality.get_value(), 2);
    // The first text is the value to enter, the second its position in the list, so the value 1
    // has the position 0.
    EXPECT_EQ(choices(quality), (pairs{{"1", "0"}, {"2", "1"}, {"3", "2"}}));

    // A minimum above the maximum gives an empty range and no choices.
    uconsole::c_int empty("empty", on_flag, 5, 4, 5);
    EXPECT_TRUE(choices(empty).empty());
}

TEST_F(variables, a_huge_integer_range_gives_as_many_choices_as_fit)
{
    // This range has 2^32 values, more than a list can take. The list is cut at 65535 entries, so
    // the last position is 65534, and counting must not run past INT_MAX.
    uconsole::c_int huge("huge", on_flag, INT_MIN, INT_MAX, 0);
    const pairs all = choices(huge);
    ASSERT_EQ(all.size(), 65535u);
    EXPECT_EQ(all[0], (std::pair<std::string, std::string>{"-2147483648", "0"}));
    EXPECT_EQ(all.back().second, "65534");
}

TEST_F(variables, integer_tokens_name_the_choices)
{
    static const u_token detail[] = {{"low", 0}, {"medium", 1}, {"high", 2}, {nullptr, 0}};
    // After the flags come minimum, maximum, token table and starting value. The token names
    // appear as captions; the value itself stays a number when set and when shown.
    uconsole::c_int_token level("detail", on_flag, 0, 2, detail, 1);
    EXPECT_EQ(choices(level), (pairs{{"0", "low"}, {"1", "medium"}, {"2", "high"}}));
    level.execute("2");
    EXPECT_EQ(level.get_value(), 2);
    EXPECT_EQ(status_of(level), "2");

    // A missing token table is allowed and gives no choices, although the range 0 to 2 is not
    // empty.
    uconsole::c_int_token none("none", on_flag, 0, 2, nullptr, 0);
    EXPECT_TRUE(choices(none).empty());
}

// ---- floats ---------------------------------------------------------------

TEST_F(variables, float_range_has_a_small_tolerance)
{
    float value = 1.0f;
    uconsole::cmd_float scale("scale", on_flag, &value, 0.25f, 4.0f);
    struct row {
        const char* argument;
        float result;
        bool refused;
    };
    // A value slightly outside the range is taken and stored as it is, not pulled back to the
    // bound: 4.0005 passes, 4.002 does not. Refused rows repeat the result of the last accepted
    // row. "nan" has to be refused explicitly or by a test that it fails, since it compares as
    // neither below nor above a bound.
    const row rows[] = {
        {"4.0005", 4.0005f, false}, {"4.002", 4.0005f, true}, {"0.2495", 0.2495f, false},
        {"0.248", 0.2495f, true},   {"abc", 0.2495f, true},   {"nan", 0.2495f, true},
        {"inf", 0.2495f, true},     {"2.5", 2.5f, false},
    };
    for (const row& r : rows) {
        g_logged.clear();
        scale.execute(r.argument);
        EXPECT_EQ(value, r.result) << r.argument;
        EXPECT_EQ(g_logged, r.refused ? refusal("scale", "float value in range [0.250,4.000]") : lines{})
            << r.argument;
    }
}

TEST_F(variables, float_status_drops_trailing_zeros)
{
    float value = 0;
    uconsole::cmd_float f("f", on_flag, &value, -1000.0f, 1000.0f);
    // The decimal point stays even when all decimals go, so 70 is written as "70." and never loses
    // the zero before the point.
    const std::pair<float, const char*> rows[] = {
        {0.0f, "0."}, {2.5f, "2.5"}, {1.0f, "1."}, {0.22f, "0.22"}, {70.0f, "70."}, {-0.5f, "-0.5"},
    };
    for (const auto& [v, text] : rows) {
        value = v;
        EXPECT_EQ(status_of(f), text);
    }
}

TEST_F(variables, float_info_names_the_extreme_bounds)
{
    // The two extreme bounds are shown by name; with three decimals FLT_MAX alone would take more
    // than 40 characters.
    uconsole::c_fp wide("wide", on_flag, std::numeric_limits<float>::lowest(), FLT_MAX, 0);
    EXPECT_EQ(info_of(wide), "float value in range [flt_min,flt_max]");
    uconsole::c_fp narrow("narrow", on_flag, -0.5f, 2.0f, 0);
    EXPECT_EQ(info_of(narrow), "float value in range [-0.500,2.000]");
}

TEST_F(variables, float_choices_step_through_the_range)
{
    uconsole::c_fp unit("unit", on_flag, 0.0f, 1.0f, 0.5f);
    const pairs all = choices(unit);
    // The list moves by a twentieth of the range, here 0.05. Both counts are accepted because
    // rounding in the steps can put the last one just below or just above 1.0.
    ASSERT_GE(all.size(), 20u);
    ASSERT_LE(all.size(), 21u);
    EXPECT_EQ(all[0], (std::pair<std::string, std::string>{"0.", "0"}));
    EXPECT_EQ(all[1], (std::pair<std::string, std::string>{"0.05", "1"}));
    EXPECT_EQ(all[10].second, "10");

    // Ranges that do not advance or cannot be stepped end at once.
    uconsole::c_fp point("point", on_flag, 2.0f, 2.0f, 2.0f);
    // A range of one point has a step of zero, which never passes the upper bound. The limit of 21
    // entries is what ends this list.
    EXPECT_EQ(choices(point).size(), 21u);
    uconsole::c_fp wide("wide", on_flag, std::numeric_limits<float>::lowest(), FLT_MAX, 0);
    // The width of this range overflows a float to infinity, so the steps cannot be relied on; the
    // test asks just that the list stays within the limit.
    EXPECT_LE(choices(wide).size(), 21u);
    uconsole::c_fp broken("broken", on_flag, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0);
    // Comparisons with NaN are false, so not even the first entry is made.
    EXPECT_TRUE(choices(broken).empty());
}

// ---- tokens ---------------------------------------------------------------

TEST_F(variables, token_variable_takes_numbers_only)
{
    static const u_token switches[] = {{"off", 0}, {"on", 1}, {"auto", 5}, {nullptr, 0}};
    s32 value = 0;
    uconsole::cmd_token mode("mode", on_flag, &value, switches);
    // The info text is the token names in table order, joined by slashes.
    EXPECT_EQ(info_of(mode), "off/on/auto");

    mode.execute("1");
    EXPECT_EQ(value, 1);
    // A name is no number: atoi reads it as 0, the number of "off".
    mode.execute("on");
    EXPECT_EQ(value, 0);
    g_logged.clear();
    // 3 lies between the token numbers 1 and 5 but belongs to no token. The check is against the
    // table, not against a range.
    mode.execute("3");
    EXPECT_EQ(value, 0);
    EXPECT_EQ(g_logged, refusal("mode", "off/on/auto"));

    mode.execute("5");
    EXPECT_EQ(status_of(mode), "5");
    // Written past the variable, so no check has taken place. A number without a token shows as
    // "?".
    value = 4;
    EXPECT_EQ(status_of(mode), "?");
    EXPECT_EQ(choices(mode), (pairs{{"0", "off"}, {"1", "on"}, {"5", "auto"}}));
}

TEST_F(variables, token_info_keeps_whole_names_within_the_status_size)
{
    // Static because the static table below keeps a pointer into this string.
    static std::string long_name(200, 'n');
    static const u_token tokens[] = {{long_name.c_str(), 0}, {long_name.c_str(), 1}, {nullptr, 0}};
    s32 value = 0;
    uconsole::cmd_token t("t", on_flag, &value, tokens);
    // Both names together with the slash would need 401 characters. The second does not fit and is
    // left out whole, along with its slash, instead of being cut.
    EXPECT_EQ(info_of(t), long_name);
}

// ---- the base and saving --------------------------------------------------

class plain_command final : public command {
public:
    // Overrides nothing but execute, so it shows what the base class gives for status, info,
    // choices and saving.
    plain_command(const char* name, u8 flags) : command(name, flags) {}
    void execute(const char*) override {}
};

// Returns early for an empty storage, so that no string is built from the start of a storage that
// holds nothing.
std::string saved_text(command& item)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    item.save(storage);
    if (storage->size() == 0)
        return "";
    return std::string(reinterpret_cast<const char*>(storage->begin()), size_t(storage->size()));
}

TEST_F(variables, saving_writes_saved_variables_with_a_status)
{
    bool on = true;
    uconsole::cmd_bool kept("kept", on_flag | saved, &on);
    uconsole::cmd_bool unsaved("unsaved", on_flag, &on);
    uconsole::c_fp gamma("gamma", on_flag | saved, 0.5f, 2.0f, 1.25f);
    // Has the saved flag but the base's empty status, so there is no value to write and no line
    // appears.
    plain_command silent("silent", on_flag | saved);
    EXPECT_EQ(saved_text(kept), "kept on\r\n");
    EXPECT_EQ(saved_text(gamma), "gamma 1.25\r\n");
    EXPECT_EQ(saved_text(unsaved), "");
    EXPECT_EQ(saved_text(silent), "");

    // The saved line reads back as the same value.
    gamma.execute("1.5");
    // execute takes a format string. The saved text goes in as an argument, so a percent sign in
    // it would not be taken as a directive; the \r\n at its end does no harm.
    console()->execute("%s", saved_text(gamma).c_str());
    EXPECT_EQ(gamma.get_value(), 1.5f);
}

TEST_F(variables, base_command_texts_and_flags)
{
    plain_command item("item", on_flag | 0xE0);
    EXPECT_EQ(status_of(item), "");
    EXPECT_EQ(info_of(item), "no arguments");
    EXPECT_TRUE(choices(item).empty());
    EXPECT_TRUE(item.enabled());
    // 0xE0 is the top three bits of the byte, which the mask 0x1F removes.
    EXPECT_EQ(item.flags(), on_flag);  // registration keeps only the low five bits

    item.set_flags(0);
    EXPECT_FALSE(item.enabled());
}

// ---- the console's look-ups -----------------------------------------------

TEST_F(variables, typed_lookups_find_only_their_kind)
{
    uconsole::c_fp speed("speed", on_flag, 0, 10, 2.5f);
    uconsole::c_int count("count", on_flag, 0, 10, 7);
    bool on = false;
    uconsole::cmd_bool flag("flag", on_flag, &on);

    EXPECT_EQ(console()->get_float("speed"), &speed);
    // A name that exists but belongs to another kind gives null, just like an unknown name, so
    // callers must check the pointer before use.
    EXPECT_EQ(console()->get_float("count"), nullptr);
    EXPECT_EQ(console()->get_integer("count"), &count);
    EXPECT_EQ(console()->get_integer("flag"), nullptr);
    EXPECT_EQ(console()->get_integer("nothing"), nullptr);
    EXPECT_EQ(console()->get_integer_value("count"), 7);

    g_logged.clear();
    // The result 0 could also be a real value. Only the logged line tells a failed look-up from a
    // variable that holds 0.
    EXPECT_EQ(console()->get_integer_value("speed"), 0);
    EXPECT_EQ(g_logged, (lines{"! console: no integer variable 'speed'"}));

    // get_token and get_string give the status text of any of these kinds, not just of token
    // variables.
    EXPECT_STREQ(console()->get_token("speed"), "2.5");
    EXPECT_STREQ(console()->get_string("flag"), "off");
    EXPECT_EQ(console()->get_token("nothing"), nullptr);
}

TEST_F(variables, token_texts_belong_to_the_asking_thread)
{
    uconsole::c_int a("tok_a", on_flag, 0, 10, 1);
    uconsole::c_int b("tok_b", on_flag, 0, 10, 2);
    const char* mine = console()->get_token("tok_a");
    std::string other;
    // The first text is taken before the other thread asks and compared after it has finished.
    // With one buffer for all threads, mine would read "2" by then.
    std::thread([&] { other = console()->get_token("tok_b"); }).join();
    EXPECT_STREQ(mine, "1");
    EXPECT_EQ(other, "2");
}

TEST_F(variables, a_newer_command_takes_the_name_and_keeps_it)
{
    // Held by pointer so that it can be destroyed before the newer command, against the usual
    // order of locals.
    auto older = std::make_unique<plain_command>("shared_name", on_flag);
    plain_command newer("shared_name", on_flag);
    EXPECT_EQ(console()->command_find("shared_name"), &newer);
    // The older one leaving does not take the newer one's entry.
    older.reset();
    EXPECT_EQ(console()->command_find("shared_name"), &newer);
}

TEST_F(variables, enumerate_visits_in_byte_order)
{
    // Made out of order on purpose. Upper case sorts before lower case in byte order, so zz_B
    // comes ahead of zz_a.
    plain_command b("zz_b", on_flag), a("zz_a", on_flag), upper("zz_B", on_flag), c("zz_c", on_flag);
    struct collector {
        void visit(command* item)
        {
            // The console may hold other commands, so the collector keeps just the names that
            // start with "zz_".
            if (std::string(item->name()).rfind("zz_", 0) == 0)
                names.push_back(item->name());
        }
        lines names;
    } seen;
    console()->enumerate(fastdelegate::MakeDelegate<&collector::visit>(&seen));
    EXPECT_EQ(seen.names, (lines{"zz_B", "zz_a", "zz_b", "zz_c"}));
    EXPECT_EQ(console()->command_find("zz_A"), nullptr);
}

TEST_F(variables, a_destroyed_console_is_not_made_again_by_leaving_commands)
{
    auto item = std::make_unique<plain_command>("leaves_late", on_flag);
    // From here on the command outlives the console it is registered in. Its destructor must look
    // at g_console itself: going through console() would make a new console.
    uconsole::destroy();
    EXPECT_EQ(g_console, nullptr);
    item.reset();
    EXPECT_EQ(g_console, nullptr);
    // The next use makes a fresh, empty console.
    EXPECT_EQ(console()->command_find("leaves_late"), nullptr);
    EXPECT_NE(g_console, nullptr);
}

} // namespace
