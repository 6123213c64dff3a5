#pragma once
// The player's weapon, ammunition, money, life and surroundings triggers'
// blocks for script graphs, as the level data stores them after the
// trigger's "active":
//
//   "triggers/is fire"      per weapon kind (weapon_kind_names' order) a
//                           section of that name with "primary_<kind>" and
//                           "secondary_<kind>", then "enabled_dynamite",
//                           "enabled_launcher", "enabled_shotgun"
//   "triggers/low ammo"     "once"
//   "triggers/ammo absent"  "min_ammo_count" (u16), "loaded"
//   "triggers/money"        "bill_money", "spend_money",
//                           "current_bill_money", "current_spend_money",
//                           "money_check" (u32), "bill_signalled",
//                           "spend_signalled"
//   "triggers/pneumo"       nothing of its own
//   "triggers/revive", "triggers/player on ai map": nothing of their own
//                           (trigger_block)
//   "triggers/object_is_close"  "distance" (fp32)
//   "triggers/mouse interest"   "entity" (entity link), "interest_time"
//                           (u32)
//   "triggers/engine/property_bit"  "prop_id" (u32), "idx" (u8)
//
// Pins: the is-fire trigger's "Event" 0, "Target" 1; the low-ammunition
// trigger's "Event" 0; the ammunition trigger's "Ammo absent" 0, "Ammo
// present" 1, "No weapon" 2 (input "check" 2); the money trigger's "Bill
// out" 0, "Spend out" 1, "Money check ok" 2, "Money check fail" 3 (input
// "check" 2); the revive trigger's "Event" 0, "target" 1, "Initiator" 2
// (inputs "resurrect" 2); the AI-map trigger's "Begin" 0, "End" 1 (input
// "check" 2); the object-is-close trigger's "object" 0, "in" 1, "out" 2,
// "target" 3 (input "check" 2); the mouse-interest trigger's "Begin" 0,
// "End" 1.

#include "core/types.h"
#include "level/script_writer.h"

namespace vfx {

inline constexpr u32 weapon_kind_count = 25;
extern const char* const weapon_kind_names[weapon_kind_count];

struct is_fire_trigger_settings {
    bool active = true;
    // Bit i: the kind i's primary (secondary) flag.
    u32 primary = 0x1FFFFFF, secondary = 0x1FFFFFF;
    bool dynamite = false, launcher = false, shotgun = false;
};
script_block is_fire_trigger_block(const is_fire_trigger_settings& settings);
script_block low_ammo_trigger_block(bool active, bool once);
script_block ammo_absent_trigger_block(bool active, u16 min_ammo_count, bool loaded);

struct money_trigger_settings {
    bool active = true;
    u32 bill_money = 100, spend_money = 100;
    u32 current_bill_money = 0, current_spend_money = 0;
    u32 money_check = 0;
    bool bill_signalled = false, spend_signalled = false;
};
script_block money_trigger_block(const money_trigger_settings& settings);
script_block object_is_close_trigger_block(bool active, float distance);
// `entity` 0xFFFF for none.
script_block mouse_interest_trigger_block(bool active, u16 entity, u32 interest_time);
// Outputs "target" 0, "true" 1, "false" 2; input "check" 2.
script_block property_bit_trigger_block(bool active, u32 prop_id, u8 idx);

} // namespace vfx
