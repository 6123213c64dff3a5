#pragma once
// ai_script_manager: the library of the 250 built-in AI scripts, found by
// id. The scripts are static objects of their builders (one per id, in the
// library's room, ai/scripts/library/, whose builtin_scripts.cpp holds the
// table of builders); the manager keeps a table from id to script,
// sorted by id.
//
// The one manager is built on the first call of instance(), which builds
// every built-in script: the first NPC of a level asks for it at the end of
// its level data (base_npc::load_dynamic), so no script is assembled during
// play; a reference read from a save may be the first caller too.
//
// Threads: instance() is a thread-safe one-time initialisation (the first
// caller builds, any other waits); afterwards the table and the scripts are
// read-only and read without locks from every thread.

#include "ai/scripts/ai_script.h"
#include "core/containers/u_map.h"

class ai_script_manager {
public:
    static constexpr u32 no_id = 0xFFFFFFFF;

    static const ai_script_manager& instance();

    // The built-in script of `id`, or null (0, or above 250).
    const ai_script* scr_by_id(u32 id) const
    {
        const auto found = m_table.find(id);
        return found != m_table.end() ? found->second : nullptr;
    }
    // The id under which the table holds that very script, or no_id (null,
    // or a script of an NPC's own). A scan: saves use it.
    u32 id_by_scr(const ai_script* script) const;
    u32 size() const { return m_table.size(); }

    ai_script_manager(const ai_script_manager&) = delete;
    ai_script_manager& operator=(const ai_script_manager&) = delete;

private:
    ai_script_manager();

    u_map<u32, const ai_script*> m_table;
};

namespace ai {

// Builds the built-in script of `id` (1 to 250) and returns its static
// object. Only the manager calls it, once for each id: a second call would
// append the parts again.
const ai_script* build_builtin_script(u32 id);

} // namespace ai
