/*
 * Four reference blocks each turn a stored setting or link into at most one object by a chain of
 * lookups, and a step that finds nothing ends in an empty target. The lookups write no member of
 * their block. Each loader reads in the order its saver writes, the base block's data first and
 * then the one setting, and assigns that setting only after the archive reports no failure, so a
 * damaged record leaves the value as it was.
 */
#include "vs_blocks/refs/relation_refs.h"

#include "core/archive/u_archive.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/dialog_ref.h"

namespace vs {

// ---- entity_user ----

entity::object_ref entity_user::get_target_entity(pin_input*) const
{
    const object_ref owner = self();
    uobject* found = owner.get();
    centity* used = found ? found->dcast_centity() : nullptr;
    cplayer* user = used ? used->vs_user().get() : nullptr;
    if (!user)
        return {};
    object_ref result(user);
    // Outside a network game the team setting is ignored, and 0 accepts a user of any team.
    if (engine.network_mode == 0 || team == 0)
        return result;
    const net_player* record = unet ? unet->find_player(result) : nullptr;
    // With a team set, a user without a network record counts as no match: team 2 yields the user
    // only when a record exists and says 2.
    return record && u32(record->team()) == team ? result : object_ref();
}

void entity_user::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const u8 read = in.r_u8(0, "team");
    if (in.failed()) {
        log_damaged_reference(*this, "user");
        return;
    }
    team = read;
}

void entity_user::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    // The field is wider than its record, but the loader can only fill it with 0 to 255, so a
    // loaded team survives the narrowing.
    out.w_u8(0, "team", "u8", u8(team));
}

// ---- entity_name ----

entity::object_ref entity_name::get_target_entity(pin_input*) const
{
    if (!g_entities || name.size() == 0)
        return {};
    return g_entities->e_find(name);
}

void entity_name::link()
{
    ref::link();
    // The count is dropped: the call is made to resolve the name now, with cached 0 so that the
    // entity does not answer from its cache.
    if (g_level && g_level->patched() && graph() && !relink_mark())
        (void)target_entity_count(nullptr, 0);
}

void entity_name::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const str_shared read = in.r_str(0, "name");
    if (in.failed()) {
        log_damaged_reference(*this, "name");
        return;
    }
    name = read;
}

void entity_name::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_str(0, "name", "stringz", name);
}

// ---- entity_dialogs_actor ----

entity::object_ref entity_dialogs_actor::get_target_entity(pin_input*) const
{
    // Exactly one link is required; with none or several, no dialog is chosen.
    if (reference.size() != 1)
        return {};
    block* linked = reference[0]->object();
    const dialog_ref* dialog = linked ? linked->dcast_dialog_ref() : nullptr;
    // The role is an index from zero: with two active roles, 0 and 1 pass and 2 gives an empty
    // target.
    if (!dialog || role >= dialog->active_roles_count())
        return {};
    return dialog->active_actor(role);
}

void entity_dialogs_actor::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const u32 read = in.r_u32(0, "role");
    if (in.failed()) {
        log_damaged_reference(*this, "dialog actor");
        return;
    }
    role = read;
}

void entity_dialogs_actor::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_u32(0, "role", "u32", role);
}

// ---- entity_target_npc ----

entity::object_ref entity_target_npc::get_target_entity(pin_input*) const
{
    const object_ref first = target_ref::get_target(player, 0, 0, 0);
    uobject* named = first.get();
    // Only a missing or dead object falls back to the level's player. A living object that is no
    // player stays chosen, fails the cast below and gives an empty target.
    if (!named || !named->is_alive())
        named = g_level ? g_level->player() : nullptr;
    cplayer* owner = named ? named->dcast_cplayer() : nullptr;
    return owner ? owner->vs_nearest_npc(tid) : object_ref();
}

void entity_target_npc::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const u32 read = in.r_u32(0, "tid");
    if (in.failed()) {
        log_damaged_reference(*this, "target NPC");
        return;
    }
    tid = read;
}

void entity_target_npc::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_u32(0, "tid", "u32", tid);
}

} // namespace vs
