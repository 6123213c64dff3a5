#include "game/npc/base_npc.h"

#include "vEdiroz/game/igame.h"
#include "vEdiroz/objects/serializable_callback.h"

namespace {

const bool s_call_targets_registered = serializable_calltarget_registry_instance().append(
    "base_npc:on_platform_reattach", serializable_callback::function_of<&base_npc::on_platform_reattach>(),
    serializable_callback::kind_object);

} // namespace

// A pending re-attach names this body: it goes with it.
base_npc::~base_npc()
{
    if (g_game)
        g_game->frame_callbacks.remove(
            serializable_callback::bind<&base_npc::on_platform_reattach>(this, serializable_callback::mark_object));
}

npc_physics* base_npc::physics_body()
{
    (void)s_call_targets_registered;
    if (!m_body)
        m_body = std::make_unique<npc_physics>(physics_type(), *this);
    return m_body.get();
}

mov_control* base_npc::slow_mov_control() const
{
    return m_body ? m_body->controller() : nullptr;
}

void base_npc::force_transform(const _matrix& m, int flag)
{
    centity::force_transform(m, flag);
    if (m_body)
        m_body->force_position({m.c.x, m.c.y, m.c.z});
    // A teleported body's floor starts where it stands.
    reset_ik_info();
}

void base_npc::on_platform_reattach()
{
    if (m_body)
        m_body->on_platform_reattach();
}

void base_npc::queue_platform_reattach()
{
    if (g_game)
        g_game->frame_callbacks.add(
            serializable_callback::bind<&base_npc::on_platform_reattach>(this, serializable_callback::mark_object));
}
