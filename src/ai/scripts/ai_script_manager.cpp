/*
 * Builds the table of built-in scripts once, on first use, and afterwards only reads it, finding
 * an entry's id again by the script's address.
 */
#include "ai/scripts/ai_script_manager.h"

#include "core/log/log.h"

const ai_script_manager& ai_script_manager::instance()
{
    static const ai_script_manager manager;
    return manager;
}

ai_script_manager::ai_script_manager()
{
    using id_batch = u_batch_inserter<pair_less_eq<less<u32>>, u_vector<pair<u32, const ai_script*>>>;
    id_batch batch;
    (void)batch.reserve(ai::script_count - 1);
    // Id 0 stands for no script. An id whose entry is refused is logged and skipped, so the rest
    // still load.
    for (u32 id = 1; id < ai::script_count; ++id)
        if (!batch.push_back({id, ai::build_builtin_script(id)}))
            rlog("! AI scripts: no memory for the table entry of script %u", id);
    if (!batch.commit<1>(m_table))
        rlog("! AI scripts: the table of the %u built-in scripts could not be made", batch.size());
}

u32 ai_script_manager::id_by_scr(const ai_script* script) const
{
    if (!script)
        return no_id;
    // Compares addresses, not contents: a copy of a built-in script is not found.
    for (const auto& entry : m_table)
        if (entry.second == script)
            return entry.first;
    return no_id;
}
