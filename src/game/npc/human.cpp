/*
 * Registers a human's fire-trace method as a named call target during static initialisation, and
 * has the destructor take the matching callback for that human off the timing queue.
 */
#include "objects/base/human.h"

#include "core/archive/serializable_callback.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

const bool s_human_call_targets = serializable_calltarget_registry_instance().append(
    "human:on_fire_trace", serializable_callback::function_of<&human::on_fire_trace>(),
    serializable_callback::kind_object);

} // namespace

human::~human()
{
    (void)engine.timing().queue().remove(
        serializable_callback::bind<&human::on_fire_trace>(this, serializable_callback::mark_object));
}
