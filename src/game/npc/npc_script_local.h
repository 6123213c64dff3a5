#pragma once
// Helpers of the NPC bodies' script hooks (the go-to, cover-path,
// fallback, interest and the human's request scripts): the values their
// parts carry and the callbacks they call at once.

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "ai/movement/movement_math.h"
#include "ai/scripts/ai_script.h"
#include "core/archive/serializable_callback.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/base/uobject.h"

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

using movement_math::squared_distance;

// The brain's scripted task, null without a brain or without one.
inline class scripted_task* scripted_task_of(uobject& body)
{
    base_brain_unit* brain = body.base_brains();
    return brain ? brain->scripted_task() : nullptr;
}

} // namespace npc_script
