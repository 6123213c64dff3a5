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

} // namespace

str_shared locale::value() const
{
    found = false;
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
