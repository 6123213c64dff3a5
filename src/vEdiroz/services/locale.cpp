#include "vEdiroz/services/locale.h"

#include <cstdio>

#include "core/u_core.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/stable.h"

namespace {

bool gamepad_in_use()
{
    return g_input && g_input->gamepad_mode();
}

// The table's text of `key`; null when the table lacks it.
const str_shared* lookup(const str_shared& key)
{
    int found = 0;
    const str_shared& text = localization::g_stable->translate(key, &found);
    return found ? &text : nullptr;
}

const str_shared* lookup_variant(const str_shared& key, const char* suffix_format, const char* suffix)
{
    char name[512];
    const int length = std::snprintf(name, sizeof(name), suffix_format, key.c_str(), suffix);
    if (length <= 0 || length >= int(sizeof(name)))
        return nullptr;
    return lookup(str_shared(name));
}

// The decimal number in the string table's stored form (plain digits
// without a table).
str_shared number_text(s32 value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    if (!localization::g_stable || localization::g_stable->cmap().empty())
        return str_shared(digits);
    wchar_t wide[16];
    u32 i = 0;
    for (; digits[i]; ++i)
        wide[i] = wchar_t(digits[i]);
    wide[i] = 0;
    return localization::g_stable->encode(wide);
}

} // namespace

str_shared locale::value() const
{
    found = false;
    if (kind == number_kind) {
        found = true;
        return number_text(s32(flags));
    }
    if (kind == literal_kind) {
        found = true;
        return key;
    }
    if (key.size() == 0 || !localization::g_stable)
        return key;
    const str_shared* text = nullptr;
    if (kind == 1 && gamepad_in_use())
        text = lookup_variant(key, "%s%s", "_xbox");
    if (!text)
        text = lookup(key);
    if (!text && kind == 1 && core.edition().size() != 0)
        text = lookup_variant(key, "%s_%s", core.edition().c_str());
    found = text != nullptr;
    return text ? *text : key;
}
