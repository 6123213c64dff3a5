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

void weapon_flamethrower::static_params::load(u_archive& in, u16 version)
{
    weapon_gatling::static_params::load(in, version);
    flame_sdata_key = in.r_u32(0, "flame_sdata_key");
    anim_mainspring_up = r_anim(in, 0, "anim_mainspring_up", hud_model);
}

void weapon_flamethrower::static_params::save(u_archive& out) const
{
    weapon_gatling::static_params::save(out);
    out.w_u32(0, "flame_sdata_key", "u32", flame_sdata_key);
    w_anim(out, 0, "anim_mainspring_up", "animation_str", hud_model, anim_mainspring_up);
}
