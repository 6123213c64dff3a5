/*
 * Answers the target queries of the reference blocks, working the object out at query time from a
 * stored link, the owner, the level's player or a label. The player kinds share one helper that
 * applies the team filter, and two of them compare its result with the owner. Loads read the
 * block's own data first and then one setting, falling back to an empty or zero value when the
 * archive fails; saves write in the same order.
 */
#include "vs_blocks/refs/entity_refs.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/base/uobject.h"
#include "objects/vs/entity_link_field.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/find_label.h"

namespace vs {

namespace {

// The level's player; in a network game with a team other than 0, only
// while its network record plays in that team.
entity::object_ref level_player(u8 team)
{
    uobject* player = g_level ? g_level->player() : nullptr;
    if (!player)
        return {};
    entity::object_ref result(player);
    if (engine.network_mode == 0 || team == 0)
        return result;
    // A team filter that cannot be checked yields nobody: without unet, or without a record for
    // the player, the result is empty.
    const net_player* record = unet ? unet->find_player(result) : nullptr;
    return record && record->team() == team ? result : entity::object_ref();
}

} // namespace

void log_damaged_reference(const block& item, const char* kind)
{
    rlog("!G script [%s]: damaged %s reference, defaults kept", item.dbg_script(), kind);
}

// ---- entity_ref ----

entity::object_ref entity_ref::get_target_entity(pin_input*) const
{
    m_target.try_link();
    return m_target.object_nolink();
}

void entity_ref::e_set_target(u16 id)
{
    // The new link replaces the old one and is resolved at once, after which check_target lets a
    // derived class react, just as link() does.
    m_target = u_link(id);
    m_target.try_link();
    check_target(1);
}

void entity_ref::link()
{
    entity_t<ref>::link();
    m_target.try_link();
    check_target(1);
}

void entity_ref::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    // The field's "entity_link" tag over the link's own, as it is written.
    const u_link read = read_entity_link(in, "target");
    if (in.failed()) {
        log_damaged_reference(*this, "entity");
        // Clearing also drops a target set before this load, so a damaged record cannot leave an
        // earlier one in force.
        m_target.clear();
        return;
    }
    m_target = read;
}

void entity_ref::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    // An id that finds no object is written as no_id, so saving while the target is absent drops
    // the reference from the saved data.
    const bool found = m_target.try_link();
    if (found)
        m_target.validate_id();
    out.w_entity_link(0, "target", "entity_link", found ? m_target.id() : u_link::no_id);
}

// ---- the owner and its relations ----

entity::object_ref entity_self::get_target_entity(pin_input*) const
{
    return self();
}

entity::object_ref entity_parent::get_target_entity(pin_input*) const
{
    const uobject* owner = self().get();
    return owner ? owner->parent : entity::object_ref();
}

entity::object_ref entity_enemy::get_target_entity(pin_input*) const
{
    const uobject* owner = self().get();
    if (!owner)
        return {};
    switch (m_kind) {
    case kind::player:
        return owner->player_enemy();
    case kind::player_mp:
        return owner->player_enemy_mp();
    case kind::npc:
        return owner->npc_enemy();
    case kind::monster:
        return owner->monster_enemy();
    }
    return {};
}

// ---- the player ----

entity::object_ref entity_player::get_target_entity(pin_input*) const
{
    return level_player(team);
}

void entity_player::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const u8 read = in.r_u8(0, "team");
    if (in.failed()) {
        log_damaged_reference(*this, "player");
        team = 0;
        return;
    }
    team = read;
}

void entity_player::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_u8(0, "team", "u8", team);
}

entity::object_ref entity_player_self::get_target_entity(pin_input*) const
{
    entity::object_ref owner = self();
    // With neither a player nor an owner both pointers are null and compare equal, but the owner
    // returned is then empty as well.
    return level_player(team).get() == owner.get() ? owner : entity::object_ref();
}

entity::object_ref entity_self_not_player::get_target_entity(pin_input*) const
{
    entity::object_ref owner = self();
    // The player side is null when the team filter rejects the player, so any existing owner
    // passes. In a network game with team 2, an owner who is the level's player in team 1 is
    // therefore returned.
    return level_player(team).get() != owner.get() ? owner : entity::object_ref();
}

// ---- labels ----

u32 entity_labeled::get_target_entity_count(pin_input*) const
{
    if (label.size() == 0)
        return 0;
    // Starting at the largest u32 makes the walk visit the whole tree instead of stopping at a
    // match. Three matches lower it to 0xFFFFFFFC, whose complement is 3; without an owner it
    // stays unchanged and the count is 0.
    u32 index = 0xFFFFFFFF;
    find_label(label, self().get(), index);
    return ~index;
}

entity::object_ref entity_labeled::get_target_entity(pin_input*, u32 index) const
{
    if (label.size() == 0)
        return {};
    // The walk lowers index as it passes matches, but this is the method's own copy, so the
    // caller's number is unaffected.
    return find_label(label, self().get(), index);
}

entity::object_ref entity_labeled::get_target_entity(pin_input*) const
{
    return {};
}

void entity_labeled::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    str_shared read = in.r_str(0, "label");
    if (in.failed()) {
        log_damaged_reference(*this, "labeled entity");
        // An empty label makes both counted queries return early, so a damaged block refers to
        // nothing.
        read = str_shared();
    }
    label = read;
}

void entity_labeled::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_str(0, "label", "stringz", label);
}

} // namespace vs
