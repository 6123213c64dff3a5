/*
 * Keeps the small state a magazine firearm's view model needs beside its model: three flags, the
 * rangefinder text and the muzzle placement. The tube and gun flags choose the bone that
 * calc_fire_matrix asks for, while update_launch_xform uses the launcher's whatever the flags say.
 * The three grenade texture methods feed one copying routine. Reads from the record are guarded by
 * params, and the caption passes between threads by copy under caption_lock.
 */
#include "game/weapons/cweapon_magazined_hud_item.h"

#include <cstdio>

#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/console/variables.h"

namespace {

s32 g_laser = 1;
s32 g_rangefinder = 0;

constexpr u_token off_on[] = {{"Off", 0}, {"On", 1}, {nullptr, 0}};
constexpr u8 saved_variable = uconsole::command::flag_enabled | uconsole::command::flag_saved;

uconsole::cmd_integer_token s_laser_var("g_laser", saved_variable, &g_laser, 0, 1, off_on);
uconsole::cmd_integer_token s_rangefinder_var("g_rangefinder", saved_variable, &g_rangefinder, 0, 1, off_on);

} // namespace

bool cweapon_magazined_hud_item::laser_on()
{
    return g_laser != 0;
}

bool cweapon_magazined_hud_item::rangefinder_on()
{
    return g_rangefinder != 0;
}

void cweapon_magazined_hud_item::init()
{
    weapon_hud_item::init();
    {
        threading::scoped_lock<threading::mutex> guard(caption_lock);
        // An empty key means no caption has been set yet, so a repeated init keeps the last
        // reading instead of putting "0" back.
        if (m_caption.key.size() == 0)
            m_caption = {str_shared("0"), 0, raw_text};
    }
    inertion = 0;
}

void cweapon_magazined_hud_item::load_active(u_archive& in, u16)
{
    const u8 flags = in.r_bool8(0, "flags0");
    aiming_flag = (flags & aiming_bit) != 0;
    tube_visible = (flags & tube_bit) != 0;
    gun_visible = (flags & gun_bit) != 0;
}

void cweapon_magazined_hud_item::save_active(u_archive& out) const
{
    // Aiming with the gun out packs as 1 | 4 = 5, and load_active turns 5 back into those two
    // flags with the tube hidden.
    const u8 flags = u8((aiming_flag ? aiming_bit : 0) | (tube_visible ? tube_bit : 0) | (gun_visible ? gun_bit : 0));
    out.w_bool8_bits(0, "flags0", "bool8", flags);
}

bool cweapon_magazined_hud_item::calc_fire_matrix(_matrix& out)
{
    if (!tube_visible && !gun_visible)
        return weapon_hud_item::calc_fire_matrix(out);
    // The tube wins when both are out. Without a record the id is 0xFFFF, the value for no bone.
    const u16 muzzle = !params                   ? u16(0xFFFF)
                       : tube_visible            ? magazined_params().fire_bone_launcher
                                                 : magazined_params().fire_bone_shotgun;
    return locator_matrix(muzzle, out);
}

bool cweapon_magazined_hud_item::update_launch_xform(_matrix& out) const
{
    const u16 muzzle = params ? magazined_params().fire_bone_launcher : u16(0xFFFF);
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    if (muzzle == 0xFFFF || !skeleton)
        return false;
    const _matrix at = urender::mul(urender::from_43T(skeleton->attp_transform(muzzle, 0)), transform);
    out = transform;
    // Only the position comes from the muzzle bone; the rotation stays that of the view model, so
    // a bone turned by an animation does not turn the launch.
    out.c = {at.c.x, at.c.y, at.c.z, transform.c.w};
    return true;
}

void cweapon_magazined_hud_item::update_textures(const urender::texture_ptr& texture, const urender::texture_ptr& bump)
{
    if (!params)
        return;
    if (magazined_params().bomb_texture)
        magazined_params().bomb_texture->copy_surface(texture.get());
    if (magazined_params().patron_bump_texture)
        magazined_params().patron_bump_texture->copy_surface(bump.get());
}

void cweapon_magazined_hud_item::dynamite_texture()
{
    if (params)
        update_textures(magazined_params().dynamite_texture, magazined_params().dynamite_bump);
}

void cweapon_magazined_hud_item::sticky_texture()
{
    if (params)
        update_textures(magazined_params().sticky_texture, magazined_params().sticky_bump);
}

void cweapon_magazined_hud_item::flame_texture()
{
    if (params)
        update_textures(magazined_params().flame_texture, magazined_params().flame_bump);
}

void cweapon_magazined_hud_item::update_rangefinder(u32 value)
{
    if (!need_rangefinder())
        return;
    char text[16];
    // The value is printed as signed, so 4294967295 gives "-1". The longest text, "-2147483648",
    // takes 11 characters and a terminator, which fits in 16.
    std::snprintf(text, sizeof(text), "%d", s32(value));
    const str_shared interned(text);
    threading::scoped_lock<threading::mutex> guard(caption_lock);
    m_caption = {interned, 0, raw_text};
}

locale cweapon_magazined_hud_item::caption() const
{
    threading::scoped_lock<threading::mutex> guard(caption_lock);
    return m_caption;
}
