#pragma once
// The player room of the actions: blocks that act on the level's player.
//
// vs::action_civil_mode ("actions/player/civil mode"): asks the level
// player's inventory for civil mode, in which the hands hold only what the
// block's slot choices allow. Its activation starts the request
// (inventory::civil_mode on, with the block as the request's identity and
// its call target "action_civil_mode:on_finished" as the callback the
// inventory calls once the hands comply); its deactivation ends it and
// fires "finish" at once. on_finished fires "finish" too, so the output
// fires once when the hands comply and once when the mode ends. A block
// destroyed or unlinked while its request is kept makes the inventory
// forget it (clear_civil), so no callback reaches a dead block.
//
// Level data after the block's: u8 "flags0" (bit 0 handed to the
// inventory), then the section "slots" of 22 bools named by the slot
// tokens (_eslot_token); bit i of the mask is the i-th choice (bit 20
// "shield", bit 21 "no_slot"). A short or missing section keeps the
// choices read so far, the rest false, with one "!G" line.
//
// Pins: inputs "activate", "deactivate"; output "finish". Game thread (the
// thread that runs the graph).

#include "core/archive/serializable_callback.h"
#include "core/types.h"
#include "objects/vs/vs_base_action.h"

class inventory;

namespace vs {

class action_civil_mode : public base_action {
public:
    // The slot choices' count (the slot token table's rows).
    static constexpr u32 slot_choices = 22;

    action_civil_mode() { has_deactivate = true; }
    action_civil_mode(const action_civil_mode& other) = default;
    ~action_civil_mode() override;

    void on_activate() override;
    void on_deactivate() override;
    void unlink() override;

    // The inventory's completion callback: fires "finish".
    void on_finished() const;
    serializable_callback finished_callback() const;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    u8 flags0 = 0;
    u32 mask = 0;

private:
    // The level player's inventory, or null.
    static inventory* player_inventory();
    void forget_request();
};

} // namespace vs
