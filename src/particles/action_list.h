#pragma once
// Building a definition's packed action list from its action sections.
//
// The sections: "action_count" (u16), then that many sections
// "action_%.4d", each "type" (u16) and the action's record. A type that
// names no kind is skipped; a disabled action is read and destroyed; of the
// enabled ones at most max_actions are kept; an action whose record could
// not be read whole (a domain of no known kind) is left out with a "!"
// line. The kept actions' running
// records go back to back into one buffer, 16-byte aligned under the tag
// "particle-actions", ended by a 4-byte zero header and rounded up to 16
// bytes (16 bytes with no action). The editing objects are destroyed once
// built.
//
// Threads: the loading thread; the finished list is read-only.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "particles/ep_action.h"

class u_archive;

namespace upapi {

inline constexpr u32 max_actions = 128;
// The farthest a domain record may start from its list's start.
inline constexpr u32 max_domain_offset = 65535;

// A packed list and its length in bytes; null and 0 when none.
struct action_list {
    PActionBase* data = nullptr;
    u32 size = 0;
};

// Reads the sections into a new list. False, with a "!" line naming the
// file and `owner`, when "action_count" claims more sections than the data
// holds or the sections run past it; `out` is then left empty.
bool load_action_list(u_archive& in, const str_shared& owner, action_list& out);
// Packs the records of `count` editing objects into a new list (empty when
// memory cannot be had). The list ends before an action whose domain would
// start more than max_domain_offset bytes from its start, with a "!" line
// naming `owner`. The objects are left to the caller.
action_list build_action_list(const ep_action* const* actions, u32 count, const char* owner = nullptr);
void free_action_list(action_list& list);

} // namespace upapi
