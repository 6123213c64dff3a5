/*
 * Loads and saves runs of motion ids: keys[i] names the field for ids[i], so both arrays need
 * count entries, and a reader must use the writer's keys.
 */
#include "game/weapons/firearms.h"

#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"

namespace firearm_parts {

void load_motion_ids(u_archive& in, const char* const* keys, u16* ids, size_t count, const model_ptr& view)
{
    for (size_t i = 0; i < count; ++i)
        ids[i] = r_anim(in, 0, keys[i], view);
}

void save_motion_ids(u_archive& out, const char* const* keys, const u16* ids, size_t count, const model_ptr& view)
{
    for (size_t i = 0; i < count; ++i)
        w_anim(out, 0, keys[i], "animation_str", view, ids[i]);
}

} // namespace firearm_parts
