#include "objects/spawning/object_managers.h"

#include <atomic>
#include <cstdio>

#include "core/log/log.h"
#include "vEdiroz/engine/cengine.h"

void static_data_name(char (&out)[1024], u32 manager_class_id, u32 class_id, u32 static_id)
{
    std::snprintf(out, sizeof(out), "%s%s%08X_%08X_%08X%s", "content\\scripts\\", "static_data\\", manager_class_id,
                  class_id, static_id, ".bin");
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
    opened.fetch_add(1, std::memory_order_relaxed);
    if (!chunk || chunk->size() == 0) {
        rlog("!G static data \"%s\" is missing or empty: the kind's defaults stand", name);
        return nullptr;
    }
    return create_u_archive_stream(chunk);
}
