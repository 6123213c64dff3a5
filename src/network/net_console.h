#pragma once
// The console names of the network core: "name", the local player's
// network name ("noname" at start), "net_friendly_fire" (0..1, default 1)
// and "net_port", the UDP port a host opens and a joiner connects to
// (default 1000, the protocol's).
//
// Threads: the console runs them on the main thread.

#include "core/strings/str_shared.h"
#include "core/types.h"

namespace net_console {

inline constexpr u16 protocol_port = 1000;

// Registers the three names (once; later calls do nothing).
void register_commands();

str_shared name();
bool friendly_fire();
u16 port();

} // namespace net_console
