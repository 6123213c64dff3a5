/*
 * Takes model names apart at the last at-sign and the commas after it, joins such parts into a
 * name again, and makes the lower-case interned form used for comparing.
 */
#include "uRender/models/model_names.h"

#include <cstring>

namespace {

// Copies [from, to) cut to model_name_item - 1 characters.
void copy_item(const char* from, const char* to, char* out)
{
    size_t length = size_t(to - from);
    if (length > model_name_item - 1)
        length = model_name_item - 1;
    std::memcpy(out, from, length);
    out[length] = 0;
}

} // namespace

void sz_split_model_name(const char* name, char* base, char* preset, char* modifier)
{
    // Cleared first because the early returns below leave one or both of them unwritten.
    preset[0] = modifier[0] = 0;
    // "a@b@c,d,e" splits into "a@b", "c" and "d"; what follows the second comma of the list is
    // dropped.
    const char* at = std::strrchr(name, '@');
    if (!at) {
        copy_item(name, name + std::strlen(name), base);
        return;
    }
    copy_item(name, at, base);
    const char* list = at + 1;
    const char* comma = std::strchr(list, ',');
    copy_item(list, comma ? comma : list + std::strlen(list), preset);
    if (!comma)
        return;
    const char* second = comma + 1;
    const char* next = std::strchr(second, ',');
    copy_item(second, next ? next : second + std::strlen(second), modifier);
}

str_shared sz_build_model_name(const char* base, const char* preset, const char* modifier)
{
    const char* chosen = preset ? preset : "";
    str_shared name(base);
    // An empty preset still gets its comma, as in "door@,rust", so that splitting the name puts
    // "rust" back into the modifier.
    if (modifier && modifier[0])
        name.sprintf("%s@%s,%s", base, chosen, modifier);
    else if (chosen[0])
        name.sprintf("%s@%s", base, chosen);
    return name;
}

str_shared lower_interned(const char* text)
{
    char lowered[model_name_item];
    u32 i = 0;
    // Stops at 259 characters, which leaves the last byte for the NUL.
    for (; text[i] && i + 1 < model_name_item; ++i)
        lowered[i] = (text[i] >= 'A' && text[i] <= 'Z') ? char(text[i] - 'A' + 'a') : text[i];
    lowered[i] = 0;
    return str_shared(lowered);
}
