#pragma once
// The inventory actions of the hand devices: each names the slot of its
// device, 41 the map (6), 42 the gas mask (4), 43 the night vision (5), 44
// the medkit (7), 53 the filter (8) and 76 the charger (12). A press puts
// the slot's device on when it is off and takes it off when it is worn; a
// device dressing or being removed lets the press go. The device tells the
// inventory each change of its busy flag itself (device::notify_busy).
//
// After a load the devices carried with their activated flag set are worn
// again without any reaction (device::activate_on_load): their state is not
// saved.
//
// The player's inventory state machine routes its actions here; until it
// does, the player's own steps call these.
//
// Threads: the game thread (the player's input and frame).

#include "core/types.h"

class device;
class inventory;

namespace device_actions {

inline constexpr u32 map = 41;
inline constexpr u32 gasmask = 42;
inline constexpr u32 nightvision = 43;
inline constexpr u32 medkit = 44;
inline constexpr u32 filter = 53;
inline constexpr u32 charger = 76;

// The slot of a device action; the inventory's "none" slot (255) for any
// other action.
u32 slot_of(u32 action);
// The device in the action's slot, or null (no device there, or another
// kind of item).
device* device_of(const inventory& items, u32 action);
// Whether the action is a device's; a press (flags bit 0) switches the
// device as the header says.
bool apply(const inventory& items, u32 action, u32 flags);
// Wears again each carried device whose activated flag a load set and
// that is not worn yet: a second call changes nothing.
void restore_worn(const inventory& items);

} // namespace device_actions
