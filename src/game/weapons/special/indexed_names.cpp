/*
 * Builds a name from a prefix and an index and looks it up as a bone or a motion, asking for a
 * prefetch only when a motion exists.
 */
#include "game/weapons/special/indexed_names.h"

#include <cstdio>

#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/skeleton_fields.h"
#include "uRender/models/model.h"

u16 indexed_name_id(const gtl::intrusive_ptr<urender::model>& view, const char* format, const str_shared& prefix,
                    u32 index, bool bone)
{
    constexpr u16 none = 0xFFFF;
    if (!format || !prefix.size())
        return none;
    char text[256];
    // "%s%d" with prefix "shot" and index 2 gives "shot2"; text beyond 255 characters is cut.
    std::snprintf(text, sizeof(text), format, prefix.c_str(), int(index));
    const str_shared name(text);
    if (bone)
        return bone_named(view, name);
    const u16 id = motion_named(view, name);
    if (g_skeleton && id != none)
        g_skeleton->mpf_request(name);
    return id;
}
