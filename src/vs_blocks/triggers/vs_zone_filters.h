#pragma once
// Zone triggers that let only some objects through: the generic zone
// trigger (vs_zone_triggers.h) with a filter of its own.
//
//   "triggers/generic-no-player"   trigger_no_player: anything but a player
//                                  character, each using a reaction
//   "triggers/player"              trigger_player: the watched player only
//                                  ("Target Player", else the level's own);
//                                  "check" tests it against the zone
//   "triggers/any player"          trigger_any_player: any player character
//                                  of the friend type "_friend" (6: any) and,
//                                  in a network game, of the network team
//                                  "_team" (0: any)
//   "triggers/npc"                 trigger_npc: NPC bodies of health above
//                                  0, the player's body excepted
//   "triggers/object"              trigger_object: the one object its
//                                  "object" output names, else its "object"
//                                  entity link; "check" tests that object
//   "triggers/player_special"      trigger_player_npc_special: a special
//                                  zone trigger (the level's zones of its
//                                  type) telling the watched player's and
//                                  one NPC's moves apart
//   "triggers/any_player_special"  trigger_any_player_special: the
//                                  any-player filter on the level's zones
//
// These filters test the reaction count (non-zero lets through; a positive
// one counts down for each object let through) but not the on state: the
// zones and the level call a trigger only while it is linked.
//
// Level data after the zone trigger's: "_friend", "_team" (u8 each) of the
// two any-player kinds; "object" (entity link) of the object kind. Damaged
// data keeps the defaults with one "!G" line.
//
// Game thread (the thread that runs the graph and the zones' physics pass).

#include "core/types.h"
#include "objects/base/u_link.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/vs_zone_triggers.h"

namespace vs {

class trigger_no_player : public trigger_zone {
public:
    bool filter(const object_ref& object) override;
};

class trigger_player : public trigger_zone {
public:
    target_ref target_player;

    void enumerate_input_pins(input_enumerator each) override;
    // "Enter", "Leave", "target", "Target Player".
    void enumerate_output_pins(output_enumerator each) override;
    bool filter(const object_ref& object) override;
    // The watched player while reactions are left and it is a player
    // character; otherwise empty.
    object_ref target_object() const override;
};

// The friend type and network team the any-player kinds ask for.
struct any_player_filter {
    static constexpr u8 any_friend = 6;
    static constexpr u8 any_team = 0;

    u8 friend_type = any_friend;
    u8 team = any_team;

    // The tests in their order; a positive count counts down on a pass.
    bool pass(const gtl::weak_ptr<uobject>& object, s32& reaction_count) const;
    void load(const block& owner, u_archive& in);
    void save(u_archive& out) const;
};

class trigger_any_player : public trigger_zone {
public:
    any_player_filter wanted;

    bool filter(const object_ref& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_npc : public trigger_zone {
public:
    bool filter(const object_ref& object) override;
};

class trigger_object : public trigger_zone {
public:
    target_ref object_out;
    mutable u_link object_link;

    void enumerate_input_pins(input_enumerator each) override;
    // "Enter", "Leave", "target", "object".
    void enumerate_output_pins(output_enumerator each) override;
    bool filter(const object_ref& object) override;
    // The first object "object" names while it exists, else the "object"
    // link's.
    object_ref target_object() const override;
    void e_clear_targets() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_player_npc_special : public trigger_special_zone {
public:
    pin_output npc_enter;
    pin_output npc_leave;
    target_ref target_player;
    target_ref target_npc;
    pin_input check{this, on<&trigger_player_npc_special::on_check>{}};
    pin_input check_npc{this, on<&trigger_player_npc_special::on_check_npc>{}};

    // "activate", "deactivate", "check", "check NPC".
    void enumerate_input_pins(input_enumerator each) override;
    // "Enter", "Leave", "NPC Enter", "NPC Leave", "Target Player",
    // "Target NPC".
    void enumerate_output_pins(output_enumerator each) override;
    // The watched player signals "Enter" / "Leave"; any other character
    // body (another player's too) signals "NPC Enter" / "NPC Leave" unless
    // "Target NPC" names another object that still exists. Each uses a
    // reaction.
    void on_enter(const object_ref& object) override;
    void on_leave(const object_ref& object) override;
    // The base signalling never runs.
    bool filter(const object_ref&) override { return false; }
    // The watched player / the "Target NPC" object against the level's
    // zones of this trigger's type.
    void on_check();
    void on_check_npc();

private:
    void on_move(const object_ref& object, const pin_output& player_out, const pin_output& npc_out);
    void check_against_zones(const object_ref& object);
};

class trigger_any_player_special : public trigger_special_zone {
public:
    any_player_filter wanted;

    bool filter(const object_ref& object) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
