#include "objects/entities/entities_server.h"

#include "core/archive/serializable_callback.h"
#include "core/log/log.h"
#include "objects/base/ik_ground_probe.h"
#include "objects/base/uobject.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/level/igame_level.h"

bool entities_server::e_unregister(const object_ref& object, int keep_loaded)
{
    uobject* living = object.get();
    const bool returns_id = living && !living->is_dynamic() && living->id != no_id;
    const u16 id = living ? living->id : no_id;
    // An object the table refused shares its id with the registered one,
    // whose id must stay taken.
    const bool dropped = entities_core::e_unregister(object, keep_loaded);
    if (dropped && returns_id)
        id_free(id);
    return dropped;
}

u16 entities_server::new_general_id()
{
    const u16 number = m_general_ids.new_id();
    if (number == m_general_ids.none) {
        rlog("! entities: all %u entity ids are taken", general_ids);
        return no_id;
    }
    return u16(player_ids + number);
}

u16 entities_server::id_check(u16 wanted)
{
    // Ids past the generator (65,280 and more) are never free.
    if (wanted >= player_ids && wanted < player_ids + general_ids && m_general_ids.claim(wanted - player_ids))
        return wanted;
    return new_general_id();
}

u16 entities_server::id_check_player(u16 wanted)
{
    if (wanted >= player_ids)
        return no_id;
    if (m_player_ids.claim(wanted))
        return wanted;
    return m_player_ids.new_id();
}

void entities_server::id_free(u16 id)
{
    if (id < player_ids)
        m_player_ids.release(id);
    else if (id < player_ids + general_ids)
        m_general_ids.release(id - player_ids);
}

bool entities_server::e_id_reserved(u16 id)
{
    return id >= player_ids && id < player_ids + general_ids && !m_general_ids.is_free(id - player_ids) &&
           !e_find_simple(id).get();
}

// ---- saved callbacks' targets ------------------------------------------------------

namespace {

// World objects are named by name and entity id and found again by id, as
// entities_core::e_find finds them, and the running level by level_entity;
// script blocks by their block reference (vs::block::serialize), resolved as
// a save's references are.
class object_callback_targets final : public icallback_targets {
public:
    bool object_identity(const void* object, str_shared& name, u16& entity) override
    {
        if (is_level(object)) {
            name = g_level->name();
            entity = level_entity;
            return true;
        }
        const uobject* target = static_cast<const uobject*>(object);
        if (target->is_dynamic())
            return false;
        name = target->name();
        entity = target->id;
        return true;
    }
    void* find_object(u16 entity) override
    {
        if (entity == level_entity)
            return static_cast<void*>(g_level);
        if (!g_entities)
            return nullptr;
        // The callback holds no reference: its holder drops it before the
        // object dies.
        return static_cast<void*>(g_entities->e_find(entity).get());
    }
    bool block_identity(const void* block, block_ref& ref) override
    {
        return vs::block::serialize(ref.entity, ref.name, ref.idx, ref.block, static_cast<const vs::block*>(block));
    }
    void* find_block(const block_ref& ref) override
    {
        return vs::block::deserialize_saved(ref.entity, ref.name, ref.idx, ref.block, 0);
    }
    serializable_callback_type object_kind(const void* object) override
    {
        return is_level(object) ? serializable_callback::kind_level : serializable_callback::kind_object;
    }
    u32 block_type(const void* block) override { return static_cast<const vs::block*>(block)->block_clsid(); }

private:
    // The level's callbacks are bound to it as an igame_level.
    static bool is_level(const void* object) { return g_level && object == static_cast<const void*>(g_level); }
};

object_callback_targets s_callback_targets;

entities_core* make_entities_server()
{
    return new entities_server;
}

} // namespace

void entities_server_install(bool installed)
{
    g_entities_server_factory = installed ? &make_entities_server : nullptr;
    g_callback_targets = installed ? &s_callback_targets : nullptr;
    ik_ground_probe_install(installed);
}

u16 entities_server::claim_id(u16 id, int ordinary_only)
{
    return ordinary_only || id >= player_ids ? id_check(id) : id_check_player(id);
}
