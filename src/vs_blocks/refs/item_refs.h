#pragma once
// Entity references that reach their object at run time through the
// player, a character or a mounted gun, where a level designer cannot pick
// it in the editor:
//
//   "entities/entity player's hands"  entity_players_hands   the player's hands
//   "entities/entity player's knife"  entity_players_knife   its knife
//   "entities/entity player's torch"  entity_players_torch   its torch
//   "entities/entity player's heap"   entity_players_heap    its heap
//   "entities/entity player's timer"  entity_players_timer   its wrist timer
//   "entities/active weapon"          entity_active_weapon   the weapon the
//                                     character on "npc" holds active
//   "entities/entity kulemet"         entity_kulemet         the mounted gun the
//                                     graph's owner, a player, uses
//   "entities/entity kulemet hands"   entity_kulemet_hands   the hands the
//                                     station of the graph's owner, a mounted
//                                     gun, holds
//
// Each names at most one object and walks its chain again on every query;
// the entity cache (vs_entity.h) decides when dependent blocks see a
// change. Any missing step gives an empty target.
//
// The player of the five player-item blocks is the first object of their
// "player" output when it reaches one, else the level's player. Asked
// while that player is missing, dead or not a player, once the level runs
// (five frames) and outside network games, a block writes its "!G" line
// once, and again only after it has found its player in between: a graph
// that asks every frame does not flood the log.
//
// None has settings beyond the editor position; the save-game state is
// the target cache. Game thread (the thread that resolves the graph's
// references); nothing here locks.

#include "objects/vs/vs_entity.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/refs/target_ref.h"

class cplayer;

namespace vs {

class players_entities : public entity_t<ref> {
public:
    target_ref player;

    void enumerate_output_pins(output_enumerator each) override { each(player, "player"); }

    using entity::get_target_entity;
    object_ref get_target_entity(pin_input* pin) const override;

protected:
    // The item link the player holds; null while it is unset.
    virtual uobject* item_of(cplayer& owner) const = 0;
    virtual void log_absent() const = 0;

private:
    // The named player when it is present, alive and a player.
    cplayer* named_player() const;
    void report_absent() const;

    // Set once the "!G" line is out, cleared when a player is found again.
    mutable bool m_absent_told = false;
};

class entity_players_hands final : public players_entities {
protected:
    uobject* item_of(cplayer& owner) const override;
    void log_absent() const override;
};

class entity_players_knife final : public players_entities {
protected:
    uobject* item_of(cplayer& owner) const override;
    void log_absent() const override;
};

class entity_players_torch final : public players_entities {
protected:
    uobject* item_of(cplayer& owner) const override;
    void log_absent() const override;
};

class entity_players_heap final : public players_entities {
protected:
    uobject* item_of(cplayer& owner) const override;
    void log_absent() const override;
};

class entity_players_timer final : public players_entities {
protected:
    uobject* item_of(cplayer& owner) const override;
    void log_absent() const override;
};

class entity_active_weapon final : public entity_t<ref> {
public:
    target_ref npc;

    void enumerate_output_pins(output_enumerator each) override { each(npc, "npc"); }

    using entity::get_target_entity;
    // The first object of "npc", a character body holding a weapon active.
    object_ref get_target_entity(pin_input* pin) const override;
};

class entity_kulemet final : public entity_self {
public:
    using entity::get_target_entity;
    // The gun of the station the owning player uses, ready or not.
    object_ref get_target_entity(pin_input* pin) const override;
};

class entity_kulemet_hands final : public entity_self {
public:
    using entity::get_target_entity;
    // The hands the owning gun's station took over from its player.
    object_ref get_target_entity(pin_input* pin) const override;
};

} // namespace vs
