// The hand grenade in the level data and the saved game: the bases' parts
// in their order, then the grenade's own keys. A launch arming time is
// saved as the time left, so it goes on after loading.

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/math/matrix4.h"
#include "core/math/saved_pose.h"
#include "game/throwables/grenades/dynamite.h"
#include "objects/kinds/centity.h"

namespace {

constexpr u16 box_none_u16 = 0xFFFF;

} // namespace

void dynamite::load_dynamic(u_archive& in, u16 version)
{
    // The weapon's mark of a thrown object (0x400): let go of by a player,
    // it gets a body of its own to fly with.
    entity_flags |= entity_flag::shell_option3;
    weapon::load_dynamic(in, version);
    cexplosive::load_dynamic(in);
    missile_weapon::load_dynamic(in);
    m_throw_on_hide = false;
    launched = false;
    const u16 box = in.r_u16(0, "box_value");
    box_value = box == box_none_u16 ? box_none : box;
    burn_sound.stop();
    burn_sound.id = record().snd_burn.id;
    burn_sound.definition = record().snd_burn.definition;
    launch_time = 0;
    touch_armed = true;
    last_part_time = 0;
}

void dynamite::save_dynamic(u_archive& out)
{
    weapon::save_dynamic(out);
    cexplosive::save_dynamic(out);
    missile_weapon::save_dynamic(out);
    out.w_u16(0, "box_value", "u16", box_value == box_none ? box_none_u16 : u16(box_value));
}

void dynamite::load_active(u_archive& in, u16 version)
{
    weapon::load_active(in, version);
    cexplosive::load_active(in, version);
    missile_weapon::load_active(in, version);
    throw_xform = pose_or(in.r_pose_43T(0, "_throw_xform"), xform);
    const u16 box = in.r_u16(0, "_box_value");
    box_value = box == box_none_u16 ? box_none : box;
    const u32 left = in.r_u32(0, "_launch_timer");
    if (left != 0 && left != no_time) {
        const u32 now = now_ms();
        launch_time = left > no_time - now ? no_time : now + left;
    }
    const u8 flags = in.r_bool8(0, "flags0");
    launched = (flags & 1) != 0;
    touch_armed = (flags & 2) != 0;
    last_part_time = in.r_u32(0, "_last_part_time");
}

void dynamite::save_active(u_archive& out)
{
    weapon::save_active(out);
    cexplosive::save_active(out);
    missile_weapon::save_active(out);
    out.w_pose_43T(0, "_throw_xform", "pose, matrix_43T", matrix4::to_43T(throw_xform));
    out.w_u16(0, "_box_value", "u16", box_value == box_none ? box_none_u16 : u16(box_value));
    const u32 now = now_ms();
    const u32 left = launch_time == 0 ? 0 : launch_time <= now ? no_time : launch_time - now;
    out.w_u32(0, "_launch_timer", "u32", left);
    out.w_bool8_bits(0, "flags0", "bool8", u8((touch_armed ? 2 : 0) | (launched ? 1 : 0)));
    out.w_u32(0, "_last_part_time", "u32", last_part_time);
}
