/*
 * Names static-data records, opens them as archives, logs failures and holds a kind's record cache
 * to one thread at a time. Loading and the failure lines build the name the same way, so a log
 * line shows the name looked up. The thread guard keeps the holder's id and a nesting depth.
 */
#include "objects/spawning/object_managers.h"

#include <atomic>
#include <cstdio>

#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

void static_data_name(char (&out)[1024], u32 manager_class_id, u32 class_id, u32 static_id)
{
    std::snprintf(out, sizeof(out), "%s%s%08X_%08X_%08X%s", "content\\scripts\\", "static_data\\", manager_class_id,
                  class_id, static_id, ".bin");
    // Lowers the hex digits as well: id 0x1A ends up as 0000001a.
    for (char* c = out; *c; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = char(*c - 'A' + 'a');
}

void static_data_refused(u32 manager_class_id, u32 class_id, u32 static_id)
{
    char name[1024];
    static_data_name(name, manager_class_id, class_id, static_id);
    rlog("!G static data \"%s\": the cache has no room for it, the object is not made", name);
}

void static_data_unallocated(u32 manager_class_id, u32 class_id, u32 static_id)
{
    char name[1024];
    static_data_name(name, manager_class_id, class_id, static_id);
    rlog("!G static data \"%s\": no memory for the record, its objects take the defaults", name);
}

void object_refused(u32 class_id)
{
    rlog("! object of class %08x: no memory for it, the object is not made", class_id);
}

manager_user::scope::scope(manager_user& user, u32 class_id) : m_user(user)
{
    const u32 self = gtl::intrusive_base::current_thread_id();
    u32 expected = 0;
    // A failed exchange puts the holder's id in expected: if it equals self, this is a nested use
    // and goes on.
    if (!m_user.m_thread.compare_exchange_strong(expected, self, std::memory_order_acquire) && expected != self) {
        rlog("! object of class %08x: made on two threads at once, the second is not made", class_id);
        return;
    }
    ++m_user.m_depth;
    m_entered = true;
}

manager_user::scope::~scope()
{
    // A refused scope leaves the depth alone, as it belongs to the holder. The release pairs with
    // the acquire on entry, so the next thread sees this one's cache changes.
    if (m_entered && --m_user.m_depth == 0)
        m_user.m_thread.store(0, std::memory_order_release);
}

namespace {

std::atomic<u32> opened{0};

} // namespace

u32 static_data_opened()
{
    return opened.load(std::memory_order_relaxed);
}

u_archive_ptr load_sdata(u32 manager_class_id, u32 class_id, u32 static_id)
{
    char name[1024];
    static_data_name(name, manager_class_id, class_id, static_id);
    gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(name);
    // Counted before the check, so a missing or empty record counts too.
    opened.fetch_add(1, std::memory_order_relaxed);
    if (!chunk || chunk->size() == 0) {
        rlog("!G static data \"%s\" is missing or empty: the kind's defaults stand", name);
        return nullptr;
    }
    return create_u_archive_stream(chunk);
}
