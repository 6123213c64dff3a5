/*
 * Turns console text into on/off, integer, float and token values, and back again. execute()
 * parses the arguments, tests them and writes through the variable's pointer, or calls refuse()
 * and leaves the old value; run_normalised() calls status() instead when a line has no arguments
 * and the command does not accept empty ones. enum_values() appends value and caption pairs to the
 * caller's list and returns its whole size, earlier entries included. A failed push_back ends the
 * filling loops early, leaving a shorter list.
 */
#include "vEdiroz/console/variables.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/log/log.h"
#include "core/strings/sz.h"

namespace uconsole {

namespace {

// The two lines of a refused value; the value stays as it was.
void refuse(command& variable)
{
    // Must run before anything is stored. info() is virtual, so the second line shows the range or
    // names of the variable's own type.
    rlog("~ invalid syntax in call to '%s'", variable.name());
    status_text text;
    variable.info(text);
    rlog("~ valid arguments: %s", text);
}

// Drops the trailing '0' characters of a formatted float ("1.000" -> "1.").
void trim_zeros(char* text)
{
    // The decimal point stops the loop, so text without one would lose real digits: "0.75000000"
    // becomes "0.75", but "100" would become "1".
    char* end = text + std::strlen(text);
    while (end > text && end[-1] == '0')
        --end;
    *end = 0;
}

// atoi's reading (leading blanks, a sign, digits; anything else gives 0)
// without its undefined overflow: numbers beyond 32 bits saturate.
s32 to_integer(const char* text)
{
    // strtoll itself saturates at the 64-bit limits, so digits of any length reach the clamps
    // below: "9999999999" gives 2147483647, which then meets the caller's range test.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value < std::numeric_limits<s32>::min())
        return std::numeric_limits<s32>::min();
    if (value > std::numeric_limits<s32>::max())
        return std::numeric_limits<s32>::max();
    return s32(value);
}

bool add(u_vector<enum_value>& values, const char* value, const char* caption)
{
    return values.push_back(enum_value{str_shared(value), str_shared(caption)});
}

bool add_number(u_vector<enum_value>& values, s32 number, const char* caption)
{
    char value[16];
    sz_printf(value, sizeof(value), "%d", number);
    return add(values, value, caption);
}

} // namespace

// ---- on/off ---------------------------------------------------------------

void icmd_bool::execute(const char* arguments)
{
    // The comparison is case-sensitive; "ON" matches only when the command carries
    // flag_lower_case, which makes run_normalised() lower the arguments first.
    if (!std::strcmp(arguments, "on") || !std::strcmp(arguments, "1"))
        set_true();
    else if (!std::strcmp(arguments, "off") || !std::strcmp(arguments, "0"))
        set_false();
    else
        refuse(*this);
}

void icmd_bool::status(status_text& text)
{
    sz_printf(text, status_size, "%s", get_value() ? "on" : "off");
}

void icmd_bool::info(status_text& text)
{
    sz_printf(text, status_size, "'on/off' or '1/0'");
}

u32 icmd_bool::enum_values(u_vector<enum_value>& values)
{
    add(values, "off", "$off");
    add(values, "on", "$on");
    return values.size();
}

// ---- integers -------------------------------------------------------------

void cmd_integer::execute(const char* arguments)
{
    const s32 value = to_integer(arguments);
    if (value < m_min || value > m_max) {
        refuse(*this);
        return;
    }
    *m_value = value;
}

void cmd_integer::status(status_text& text)
{
    sz_printf(text, status_size, "%d", *m_value);
}

void cmd_integer::info(status_text& text)
{
    sz_printf(text, status_size, "integer value in range [%d,%d]", m_min, m_max);
}

u32 cmd_integer::enum_values(u_vector<enum_value>& values)
{
    // Widened to 64 bits because the full s32 range holds 4294967296 values. An inverted range
    // gives zero or less and adds nothing.
    const s64 count = s64(m_max) - m_min + 1;
    if (count <= 0)
        return values.size();
    // Caps the reservation at what the list can still hold; without it the cast to u32 could cut
    // off a large count.
    const u32 room = u_vector<enum_value>::max_count - values.size();
    values.reserve(values.size() + (count < room ? u32(count) : room));
    for (s64 position = 0; position < count; ++position) {
        char caption[24];
        // The caption is the position, not the value: range [5,7] gives "5", "6", "7" captioned
        // "0", "1", "2".
        sz_printf(caption, sizeof(caption), "%d", s32(position));
        if (!add_number(values, s32(m_min + position), caption))
            break;
    }
    return values.size();
}

u32 cmd_integer_token::enum_values(u_vector<enum_value>& values)
{
    if (!m_tokens)
        return values.size();
    for (const u_token* token = m_tokens; token->name; ++token) {
        if (!add_number(values, s32(token->value), token->name))
            break;
    }
    return values.size();
}

// ---- floats ---------------------------------------------------------------

void cmd_float::execute(const char* arguments)
{
    const float value = float(std::atof(arguments));
    // Written as a negated test so that NaN, which fails both comparisons, is refused. The 0.001
    // margin admits values that decimal rounding pushed just past a limit.
    if (!(value >= m_min - 0.001f && value <= m_max + 0.001f)) {
        refuse(*this);
        return;
    }
    *m_value = value;
}

void cmd_float::status(status_text& text)
{
    sz_printf(text, status_size, "%3.8f", *m_value);
    trim_zeros(text);
}

void cmd_float::info(status_text& text)
{
    char low[64];
    char high[64];
    if (m_min == std::numeric_limits<float>::lowest())
        sz_printf(low, sizeof(low), "flt_min");
    else
        sz_printf(low, sizeof(low), "%3.3f", m_min);
    if (m_max == std::numeric_limits<float>::max())
        sz_printf(high, sizeof(high), "flt_max");
    else
        sz_printf(high, sizeof(high), "%3.3f", m_max);
    sz_printf(text, status_size, "float value in range [%s,%s]", low, high);
}

// The steps accumulate in single precision, so rounding decides whether the
// maximum itself is reached (20 or 21 entries). A range of zero width would
// never advance: the 21-step bound ends it.
u32 cmd_float::enum_values(u_vector<enum_value>& values)
{
    constexpr u32 steps = 20;
    values.reserve(values.size() + steps + 1);
    // For range [45,90] the step is 2.25, giving "45.", "47.25" and so on up to "90.", captioned
    // "0" to "20".
    const float step = (m_max - m_min) / float(steps);
    float value = m_min;
    for (u32 index = 0; index <= steps && value <= m_max; ++index, value += step) {
        char text[64];
        char caption[16];
        sz_printf(text, sizeof(text), "%3.5f", value);
        trim_zeros(text);
        sz_printf(caption, sizeof(caption), "%u", index);
        if (!add(values, text, caption))
            break;
    }
    return values.size();
}

// ---- tokens ---------------------------------------------------------------

const u_token* cmd_token::find(s32 value) const
{
    for (const u_token* token = m_tokens; token && token->name; ++token) {
        if (s32(token->value) == value)
            return token;
    }
    return nullptr;
}

void cmd_token::execute(const char* arguments)
{
    const s32 value = to_integer(arguments);
    // Membership is the only test, so gaps are refused: with tokens 0, 1 and 4, a 3 changes
    // nothing. A null token list refuses everything.
    if (!find(value)) {
        refuse(*this);
        return;
    }
    *m_value = value;
}

void cmd_token::status(status_text& text)
{
    // The variable is reached through a pointer, so it can hold a number that no token has; that
    // shows as "?".
    if (find(*m_value))
        sz_printf(text, status_size, "%d", *m_value);
    else
        sz_printf(text, status_size, "?");
}

// Names that no longer fit the text are left out whole.
void cmd_token::info(status_text& text)
{
    u32 length = 0;
    text[0] = 0;
    for (const u_token* token = m_tokens; token && token->name; ++token) {
        const u32 separator = length ? 1 : 0;
        const u32 size = u32(std::strlen(token->name));
        // Keeps the text to status_size - 2 characters at most, counting the separator, so the
        // terminating zero always fits.
        if (length + separator + size >= status_size - 1)
            break;
        if (separator)
            text[length++] = '/';
        std::memcpy(text + length, token->name, size);
        length += size;
        // memcpy brings no terminator, so the text is closed after each name and stays valid when
        // the next one does not fit.
        text[length] = 0;
    }
}

u32 cmd_token::enum_values(u_vector<enum_value>& values)
{
    for (const u_token* token = m_tokens; token && token->name; ++token) {
        // The value is the token's number, the form execute() parses; the name serves only as
        // caption.
        if (!add_number(values, s32(token->value), token->name))
            break;
    }
    return values.size();
}

} // namespace uconsole
