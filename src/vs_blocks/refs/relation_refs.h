#pragma once
// Entity references that find their object by a relation at run time:
//
//   "entities/entity user"            entity_user           the player using the
//                                     graph's owner ("team": in a network game
//                                     only a user of that team; 0 any)
//   "entities/entity name"            entity_name           the first object the
//                                     registry holds under "name"
//   "entities/entity dialog's actor"  entity_dialogs_actor  the actor of "role" in
//                                     the dialog the one block on "reference"
//                                     started, while it plays
//   "entities/target_npc"             entity_target_npc     the current target of
//                                     the has-target trigger "tid" of the player
//                                     on "player" (else the level's player)
//
// Every query follows the relation again, so the user, the named object,
// the actor and the chosen target may change between queries. A missing
// step gives an empty target and no log line.
//
// Settings after the editor position: "team" (u8), "name" (stringz),
// "role" (u32), "tid" (u32, all ones by default: the invalid id). A
// damaged record keeps the defaults ("!G"). The save-game state is the
// target cache.
//
// Game thread. The name search holds the registry's lock for its length
// (entities_core::e_find), and calls nothing under it that could take the
// lock again.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/vs_entity.h"
#include "vs_blocks/refs/entity_refs.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

class entity_user final : public entity_self {
public:
    using entity::get_target_entity;
    object_ref get_target_entity(pin_input* pin) const override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // A network team; held wide, stored as its low byte.
    u32 team = 0;
};

class entity_name final : public entity_t<ref> {
public:
    using entity::get_target_entity;
    object_ref get_target_entity(pin_input* pin) const override;
    // Refreshes the targets only in a patched level: otherwise the name's
    // object is looked up when first asked.
    void link() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    str_shared name;
};

class entity_dialogs_actor final : public entity_t<ref> {
public:
    target_ref reference;

    void enumerate_output_pins(output_enumerator each) override { each(reference, "reference"); }
    using entity::get_target_entity;
    object_ref get_target_entity(pin_input* pin) const override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    u32 role = 0;
};

class entity_target_npc final : public entity_t<ref> {
public:
    static constexpr u32 no_tid = 0xFFFFFFFFu;

    target_ref player;

    void enumerate_output_pins(output_enumerator each) override { each(player, "player"); }
    using entity::get_target_entity;
    object_ref get_target_entity(pin_input* pin) const override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    u32 tid = no_tid;
};

} // namespace vs
