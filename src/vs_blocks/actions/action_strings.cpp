/*
 * Lower-cases through a private copy and interns the result, because the interned characters are
 * not edited in place.
 */
#include "vs_blocks/actions/action_strings.h"

#include <string>

namespace vs {

void sz_lwr(str_shared& text)
{
    if (!text.identity())
        return;
    std::string lower(text.c_str(), text.size());
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    text = str_shared(lower.c_str(), u32(lower.size()), 0);
}

} // namespace vs
