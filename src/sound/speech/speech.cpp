/*
 * Splits a separated text into a short list of distinct names, and hands out the one manager,
 * built at the first call of `instance`, which remembers only the latest primary activity's id.
 */
#include "sound/speech/speech.h"

#include <cstring>
#include <string>

#include "core/log/log.h"

namespace speech {

void manager::primary_activity(u32 id, const gtl::weak_ptr<uobject>& who, int interrupt)
{
    (void)who, (void)interrupt;
    last_primary = id;
}

bool split(char separator, const char* text, groups& out, const char* owner)
{
    out.clear();
    const char* at = text ? text : "";
    while (*at) {
        const char* end = std::strchr(at, separator);
        const size_t length = end ? size_t(end - at) : std::strlen(at);
        const str_shared name(std::string(at, length).c_str());
        bool known = length == 0;
        for (const str_shared& each : out)
            known = known || each == name;
        // "a,b,,a" split at ',' gives a and b: empty and repeated pieces count as known, so they
        // cannot fail a full list.
        if (!known && !out.push_back(name)) {
            rlog("! speech groups of [%s]: too many, the rest dropped", owner ? owner : "");
            return false;
        }
        at = end ? end + 1 : at + length;
    }
    return true;
}

manager& instance()
{
    static manager one;
    return one;
}

} // namespace speech
