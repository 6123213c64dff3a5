/*
 * Turns the action sections of a definition into one packed buffer that is walked by each record's
 * size. Loading creates an editing object per section, keeps the usable ones in file order, has
 * them packed and then deletes them, since the buffer holds its own records. Packing first
 * measures the records and allocates once, then lets each object write at a shared cursor. The
 * caller owns the finished list and hands it back to `free_action_list`.
 */
#include "particles/action_list.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "particles/appearance_actions.h"
#include "particles/base_def.h"

namespace upapi {

namespace {

// The least an action section takes in place: its type and the common
// part ("enabled" and an empty "description").
constexpr u32 least_section_bytes = 4;

// The mask clears the low four bits: 52 becomes 67 and then 64, while 48 stays 48.
constexpr u32 round_up_16(u32 size) { return (size + 15) & ~15u; }

void destroy_all(ep_action* const* actions, u32 count)
{
    for (u32 i = 0; i < count; ++i)
        delete actions[i];
}

} // namespace

bool load_action_list(u_archive& in, const str_shared& owner, action_list& out)
{
    // Overwrites the old value without freeing it, so a caller that reuses a list has to free it
    // first.
    out = {};
    // A record that failed before its actions is the caller's to report.
    if (in.failed())
        return false;
    const u32 count = in.r_u16(0, "action_count");
    // Stops an absurd count before any section is looked for: 10 actions need at least 40 bytes,
    // so 39 left fail. A negative `unread()` counts as 0.
    if (count * least_section_bytes > u32(in.unread() > 0 ? in.unread() : 0))
        in.fail("\"action_count\" claims %u actions with %d bytes left", count, in.unread());
    ep_action* kept[max_actions] = {};
    u32 kept_count = 0;
    // A domain of no known kind in place fails the record: its own line
    // says why.
    bool reported = false;
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "action_%.4d", int(i));
        const u_archive_ptr section = in.do_r_section(0, name);
        if (!section) {
            in.fail("the section \"%s\" is missing", name);
            break;
        }
        ep_action* action = ep_action::create_action(section->r_u16(0, "type"));
        // An unknown type is no failure; the loop goes on to the next section by its own name.
        if (!action)
            continue;
        action->load(*section);
        if (!action->whole) {
            reported = true;
            rlog("! particles: \"%s\": action %u of \"%s\" has a domain of no known kind: it is left out",
                 particles_file_name, i, owner.c_str());
        }
        // An animation of no colour animation has nothing to run.
        const bool unanimated = animates(action->type) && !action->valid();
        if (unanimated)
            rlog("! particles: \"%s\": action %u of \"%s\" animates by no known colour animation: it is left out",
                 particles_file_name, i, owner.c_str());
        // Past the limit, actions are still read and then deleted, so damage in a later section
        // still fails the load.
        if (action->whole && action->enabled && !unanimated && kept_count < max_actions)
            kept[kept_count++] = action;
        else
            delete action;
    }
    if (in.failed()) {
        destroy_all(kept, kept_count);
        if (!reported)
            rlog("! particles: \"%s\": the actions (\"action_count\") of \"%s\" run past the data",
                 particles_file_name, owner.c_str());
        return false;
    }
    // Returns true even if the list could not be allocated; `out` is then empty.
    out = build_action_list(kept, kept_count, owner.c_str());
    destroy_all(kept, kept_count);
    return true;
}

action_list build_action_list(const ep_action* const* actions, u32 count, const char* owner)
{
    u32 records = 0;
    for (u32 i = 0; i < count; ++i) {
        const u32 domain_at = actions[i]->last_domain_at();
        // A `domain_at` of 0 means no domain. With 65500 bytes before it, a domain at 40 would
        // start at 65540, so the list ends there; lowering `count` also limits the build loop
        // below.
        if (domain_at != 0 && records + domain_at > max_domain_offset) {
            rlog("! particles: \"%s\": the actions of \"%s\" end before action %u, whose domain would lie "
                 "more than %u bytes from the list's start",
                 particles_file_name, owner ? owner : "", i, max_domain_offset);
            count = i;
            break;
        }
        records += actions[i]->mem_usage();
    }
    const u32 size = round_up_16(records + sizeof(PActionBase));
    void* buffer = memory().main_realloc(nullptr, size, 16, "particle-actions", true);
    if (!buffer) {
        rlog("! particles: no memory for a list of %u actions", count);
        return {};
    }
    // The terminator and the padding after it are zero.
    std::memset(buffer, 0, size);
    void* cursor = buffer;
    for (u32 i = 0; i < count; ++i) {
        // Taken before `build` moves the cursor on. The size is written afterwards, because
        // `build` writes the whole header.
        PActionBase* header = static_cast<PActionBase*>(cursor);
        actions[i]->build(buffer, cursor);
        header->size = u16(actions[i]->mem_usage());
        assert(static_cast<u8*>(cursor) == reinterpret_cast<u8*>(header) + header->size);
    }
    return {static_cast<PActionBase*>(buffer), size};
}

void free_action_list(action_list& list)
{
    if (list.data)
        memory().main_realloc(list.data, 0, 16, "particle-actions");
    // Clearing the pointer makes a second call do nothing.
    list = {};
}

} // namespace upapi
