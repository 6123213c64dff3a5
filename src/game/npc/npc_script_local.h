#pragma once
// Helpers of the NPC bodies' script hooks (the go-to, cover-path,
// fallback, interest and the human's request scripts): the values their
// parts carry and the callbacks they call at once.

#include "ai/cover/ucover.h"
#include "ai/scripts/ai_script.h"
#include "core/archive/serializable_callback.h"
#include "core/memory/intrusive_ptr.h"

class uobject;

namespace npc_script {

using value = ai_script_part::value;

inline value weak_value(const gtl::weak_ptr<uobject>& object)
{
    value out;
    out.assign(object);
    return out;
}

inline value weak_value(const gtl::weak_ptr<ucover::cover>& item)
{
    value out;
    out.assign(item);
    return out;
}

// A part carrying one callback (an empty one clears what the part sets).
inline ai_script_part* add_callback(ai_script_parts& parts, ai::parts code, const serializable_callback& callback)
{
    return parts.add(code, value::callback(callback), {}, {}, {});
}

// A block's callback called now; an empty one (a block that hands none)
// is skipped.
inline void call_if_set(const serializable_callback& callback)
{
    if (!callback.empty())
        callback();
}

} // namespace npc_script
