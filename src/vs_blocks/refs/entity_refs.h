#pragma once
// Entity reference blocks: they name the world objects that actions and
// triggers work on. Each is an entity_t<ref> block (vs_entity.h): its one
// input, "connection", is linked to the target output of an action or a
// trigger, which reads its objects through target_ref's queries. The kinds
// differ only in how they find their objects:
//
//   "entities/entity ref"             entity_ref: a fixed entity id
//   "entities/entity level player"    entity_level_player: the same
//   "entities/entity self"            entity_self: the owner
//   "entities/entity parent"          entity_parent: the owner's parent
//   "entities/entity player"          entity_player: the level's player
//   "entities/entity player self"     entity_player_self: the owner, when it is that player
//   "entities/entity self not player" entity_self_not_player: the owner, when it is not
//   "entities/entity labeled"         entity_labeled: the objects carrying a label,
//                                     among the owner and its descendants
//   "entities/player_enemy", "entities/player_enemy_mp", "entities/npc_enemy",
//   "entities/monster_enemy"          the owner's current enemy of that kind
//
// The owner is the object whose graph holds the block (entity::self());
// without a graph or an owner every owner-based kind yields nothing. In a
// network game the player kinds with a team other than 0 yield the player
// only while it plays in that team.
//
// Settings (after the editor position every block begins with):
// entity_ref and entity_level_player "target", an entity link (u16 id,
// 0xFFFF none); the three player kinds "team" (u8); entity_labeled "label"
// (stringz). A damaged record keeps the block's defaults ("!G"). The
// save-game state of every kind is the target cache.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/base/u_link.h"
#include "objects/vs/vs_entity.h"

namespace vs {

class entity_ref : public entity_t<ref> {
public:
    using entity::get_target_entity;
    // The object of the target link, resolved on demand.
    object_ref get_target_entity(pin_input* pin) const override;
    virtual const char* target_caption() const { return "Entity"; }
    virtual void check_target(int) const {}

    // Refers to the entity id; 0xFFFF leaves the reference empty. The cache
    // follows at the next query.
    void e_set_target(u16 id) override;
    void link() override;
    void load_dynamic(u_archive& in, u16 version) override;
    // The target's current id, or 0xFFFF when the link finds no object.
    void save_dynamic(u_archive& out) const override;

private:
    mutable u_link m_target;
};

class entity_level_player : public entity_ref {
public:
    const char* target_caption() const override { return nullptr; }
};

class entity_self : public entity_t<ref> {
public:
    using entity::get_target_entity;
    entity_self* dcast_entity_self() override { return this; }
    object_ref get_target_entity(pin_input* pin) const override;
};

class entity_parent : public entity_self {
public:
    using entity::get_target_entity;
    object_ref get_target_entity(pin_input* pin) const override;
};

// The owner's current enemy of one kind.
class entity_enemy : public entity_self {
public:
    enum class kind : u8 { player, player_mp, npc, monster };

    explicit entity_enemy(kind which) : m_kind(which) {}

    using entity::get_target_entity;
    object_ref get_target_entity(pin_input* pin) const override;

private:
    kind m_kind;
};

class entity_player_enemy : public entity_enemy {
public:
    entity_player_enemy() : entity_enemy(kind::player) {}
};

class entity_player_enemy_mp : public entity_enemy {
public:
    entity_player_enemy_mp() : entity_enemy(kind::player_mp) {}
};

class entity_npc_enemy : public entity_enemy {
public:
    entity_npc_enemy() : entity_enemy(kind::npc) {}
};

class entity_monster_enemy : public entity_enemy {
public:
    entity_monster_enemy() : entity_enemy(kind::monster) {}
};

class entity_player : public entity_t<ref> {
public:
    using entity::get_target_entity;
    entity_player* dcast_entity_player() override { return this; }
    // The level's player, filtered by team in a network game.
    object_ref get_target_entity(pin_input* pin) const override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // 0 for any team, else a team of the network player records.
    u8 team = 0;
};

class entity_player_self : public entity_player {
public:
    using entity::get_target_entity;
    object_ref get_target_entity(pin_input* pin) const override;
};

class entity_self_not_player : public entity_player {
public:
    using entity::get_target_entity;
    object_ref get_target_entity(pin_input* pin) const override;
};

// The one "!G" line of a reference block whose settings are damaged.
void log_damaged_reference(const block& item, const char* kind);

class entity_labeled : public entity_t<ref> {
public:
    // Only the counted forms serve: the single target is empty.
    u32 get_target_entity_count(pin_input* pin) const override;
    object_ref get_target_entity(pin_input* pin, u32 index) const override;
    object_ref get_target_entity(pin_input* pin) const override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    str_shared label;
};

} // namespace vs
