// The kinds of a localized text reference against a small table: keys and
// their variants (gamepad, edition), names with characters the table
// lacks, numbers, literal text and nothing; a missing key is the empty text.

#include <gtest/gtest.h>

#include <string>

#include "core/u_core.h"
#include "support/ascii_stable.h"
#include "support/log_capture.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/locale.h"
#include "vEdiroz/services/stable_text.h"

namespace {

// Gives each test a table of three texts and its own input manager. The global input pointer is
// restored afterwards because the manager dies with the fixture.
class locale_kinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        strings.add("menu_start", L"Start");
        strings.add("menu_start_xbox", L"Press A");
        // There is no plain "only_edition" key, so this text can be reached only through the
        // edition suffix.
        strings.add("only_edition_Oska", L"Oska's text");
        m_previous_input = g_input;
        g_input = &input;
        core.choose_edition();
    }
    void TearDown() override { g_input = m_previous_input; }

    std::wstring shown(const locale& text) const { return strings.plain(text.value()); }

    support::ascii_stable strings;
    cinput_manager_core input;

private:
    cinput_manager_core* m_previous_input = nullptr;
};

TEST_F(locale_kinds, every_kind_resolves_as_it_should)
{
    // The edition row of the table below depends on this name, so a different edition stops the
    // test here.
    ASSERT_EQ(core.edition(), str_shared("Oska"));
    // "menu_start" shows how the kinds differ. The variants kind gives "Start" or "Press A"
    // depending on whether a gamepad is in use, the gamepad kind gives "Press A" even without one,
    // and the plain key kind ignores variants.
    const struct {
        locale text;
        bool gamepad;
        const wchar_t* expected;
        bool found;
    } cases[] = {
        {locale{str_shared("menu_start")}, false, L"Start", true},
        {locale{str_shared("missing")}, false, L"", false},
        {locale{str_shared("menu_start"), 0, locale::variants_kind}, false, L"Start", true},
        {locale{str_shared("menu_start"), 0, locale::variants_kind}, true, L"Press A", true},
        {locale{str_shared("only_edition"), 0, locale::variants_kind}, false, L"Oska's text", true},
        {locale{str_shared("menu_start"), 0, locale::gamepad_kind}, false, L"Press A", true},
        {locale{str_shared("menu_start"), 0, locale::plain_key_kind}, false, L"Start", true},
        {locale{str_shared("missing"), 0, locale::plain_key_kind}, false, L"", false},
        {locale::name(str_shared("Ann")), false, L"Ann", true},
        {locale::number(-42), false, L"-42", true},
        {locale::literal(str_shared("raw")), false, L"raw", true},
        {locale{str_shared("menu_start"), 0, locale::none_kind}, false, L"", false},
        {locale{str_shared(), 0, locale::variants_kind}, false, L"", false},
    };
    for (const auto& c : cases) {
        // Set for every row, so that no row inherits the gamepad of the one before.
        input.simulate_gamepad(c.gamepad);
        // The key's text can be null when the key is empty, and a null string must not be
        // streamed.
        SCOPED_TRACE(testing::Message() << "kind " << int(c.text.kind) << " key '"
                                        << (c.text.key.c_str() ? c.text.key.c_str() : "") << "'");
        // A literal's value is the key itself and not text in the table's encoding, so it is not
        // passed through strings.plain.
        if (c.text.kind == locale::literal_kind)
            EXPECT_EQ(c.text.value(), c.text.key) << "the key as it stands";
        else
            EXPECT_EQ(shown(c.text), c.expected);
        EXPECT_EQ(c.text.found, c.found);
    }
}

TEST_F(locale_kinds, a_name_shows_a_placeholder_for_what_the_table_lacks_and_logs_once)
{
    support::log_capture log;
    // The escape ends at F6 because r is not a hexadecimal digit, which makes this the single byte
    // 0xF6 followed by "rg".
    const locale name = locale::name(str_shared("J\xF6rg"));
    // The second round must show the same text without adding a second log line. The name still
    // counts as found although one character was replaced.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(shown(name), std::wstring(L"J") + localization::placeholder_char + L"rg");
        EXPECT_TRUE(name.found);
    }
    EXPECT_EQ(log.count("![P] Invalid name : translate_name(J"), 1);
}

} // namespace
