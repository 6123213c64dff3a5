#include "game/npc/human.h"

#include "core/archive/serializable_callback.h"

namespace {

const bool s_human_call_targets = serializable_calltarget_registry_instance().append(
    "human:on_fire_trace", serializable_callback::function_of<&human::on_fire_trace>(),
    serializable_callback::kind_object);

} // namespace
