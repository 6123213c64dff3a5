/*
 * Turns a text reference into the string to draw, at the moment it is drawn. value() settles
 * numbers, names and literal texts itself and passes the other kinds to resolve_key, which tries
 * the key's variants until the table holds one. No result is cached, so the input device and the
 * edition are looked at afresh when a text needs them.
 */
#include "vEdiroz/services/locale.h"

#include <cstdio>

#include "core/u_core.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/services/stable_text.h"

namespace {

bool gamepad_in_use()
{
    return g_input && g_input->gamepad_mode();
}

// The table's text of `key`; null when the table lacks it.
const str_shared* lookup(localization::stable& table, const str_shared& key)
{
    int found = 0;
    const str_shared& text = table.translate(key, &found);
    return found ? &text : nullptr;
}

const str_shared* lookup_variant(localization::stable& table, const str_shared& key, const char* separator,
                                 const char* suffix)
{
    char name[512];
    const int length = std::snprintf(name, sizeof(name), "%s%s%s", key.c_str(), separator, suffix);
    // A name that does not fit is refused, since a cut one might match some other key.
    if (length <= 0 || length >= int(sizeof(name)))
        return nullptr;
    return lookup(table, str_shared(name));
}

// The first variant the table holds, in the kind's order; null when none.
const str_shared* resolve_key(localization::stable& table, const str_shared& key, u8 kind)
{
    // With a gamepad in use, a variants_kind key "ui_use" is tried as "ui_use_xbox", then as
    // "ui_use"; gamepad_kind does so whatever the device.
    const bool pad_first = kind == locale::gamepad_kind || (kind == locale::variants_kind && gamepad_in_use());
    const str_shared* text = pad_first ? lookup_variant(table, key, "", "_xbox") : nullptr;
    if (!text)
        text = lookup(table, key);
    if (!text && kind == locale::variants_kind && core.edition().size() != 0)
        text = lookup_variant(table, key, "_", core.edition().c_str());
    return text;
}

} // namespace

str_shared locale::value(int table) const
{
    found = false;
    // Tested before the empty-key check, as a number has no key. The cast restores the sign: -5 is
    // held as 4294967291.
    if (kind == number_kind) {
        found = true;
        return localization::translate_number(s32(flags));
    }
    if (key.size() == 0 || kind >= none_kind)
        return str_shared();
    localization::stable* strings = table ? localization::g_stable_ext : localization::g_stable;
    switch (kind) {
    case literal_kind:
        found = true;
        return key;
    case name_kind:
        found = true;
        return localization::translate_name(key.c_str(), strings ? strings : localization::g_stable);
    default:
        break;
    }
    const str_shared* text = strings ? resolve_key(*strings, key, kind) : nullptr;
    found = text != nullptr;
    return text ? *text : str_shared();
}
