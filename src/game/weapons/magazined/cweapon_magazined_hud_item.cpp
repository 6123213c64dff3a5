/*
 * Turns the weapon's events into camera tracks, bolt motions, HUD notices and muzzle transforms
 * for the first-person model. Starting a reload track raises reload_track; on_reload_end lowers
 * it, and on_deactivate reports a break if it is still up. The tube and gun flags choose the
 * muzzle for calc_fire_matrix, and on_aim_start and on_tube_end clear them. The static shot hooks
 * work on the owner's camera instead of the model. A range reading goes into m_caption under
 * caption_lock and is drawn by render_wms with the font that init made.
 */
#include "game/weapons/magazined/cweapon_magazined_hud_item.h"

#include <cstdio>

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "core/math/object_math.h"
#include "game/npc/base_npc_cameras.h"
#include "game/cameras/ccamera_first_eye.h"
#include "game/player/shot_effector.h"
#include "game/hud/chudmanager.h"
#include "game/weapons/weapon.h"
#include "objects/base/base_npc.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/ui_item.h"

namespace {

s32 g_laser = 1;
s32 g_rangefinder = 0;

// The table is passed without a count; the entry with a null name marks its end.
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

namespace {

// The game's HUD manager, or null (no game, or another HUD).
chudmanager* game_hud_manager()
{
    return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
}

// The owner's first-eye camera and its shot effector, when the owner is a
// body with its camera set.
struct owner_shot_camera {
    ccamera_first_eye* camera = nullptr;
    ccamera_shot_effector* effector = nullptr;
};

// Walks from the weapon's parent to its body and cameras, and gives back two nulls as soon as a
// link is missing. The effector can be null while the camera is not, so callers test the two
// separately.
owner_shot_camera shot_camera_of(const weapon& shooter)
{
    uobject* holder = shooter.parent.get();
    base_npc* body = holder ? holder->dcast_base_npc() : nullptr;
    base_npc_cameras* cameras = body ? body->cameras() : nullptr;
    if (!cameras)
        return {};
    // The first eye of every camera set is a ccamera_first_eye (cam_init).
    return {static_cast<ccamera_first_eye*>(cameras->camera(base_npc_cameras::first_eye)), body->shot_effector()};
}

} // namespace

void cweapon_magazined_hud_item::init()
{
    weapon_hud_item::init();
    // The font doubles as the mark of a finished init. Once it is held, a later init keeps both it
    // and the last reading; while it is missing, each init tries to create it again and sets the
    // caption back to "0".
    if (!font) {
        if (params && g_render)
            font = g_render->create_font(magazined_params().rangefinder_font_name);
        threading::scoped_lock<threading::mutex> guard(caption_lock);
        m_caption = {str_shared("0"), 0, raw_text};
    }
    inertion = 0;
}

void cweapon_magazined_hud_item::on_reload_end()
{
    // Lowered before the HUD is told, so a later on_deactivate does not report this finished
    // reload as broken.
    reload_track = false;
    if (chudmanager* hud = game_hud_manager())
        hud->on_reload_finished();
}

void cweapon_magazined_hud_item::on_deactivate()
{
    // The flag is still up only when a reload track was started and on_reload_end has not come, so
    // the HUD hears of a break just for an unfinished reload.
    if (reload_track)
        if (chudmanager* hud = game_hud_manager())
            hud->on_reload_break();
    // Cleared even when there is no HUD manager to tell; otherwise the next deactivation would
    // report this same reload.
    reload_track = false;
    if (!params)
        return;
    const static_params& p = magazined_params();
    // These stop whether or not the flag was up, and need the record for their names, hence the
    // params test above.
    for (const str_shared* track : {&p.reload_camera_track, &p.reload_empty_camera_track, &p.short_reload_camera_track})
        stop_camera_track(*this, *track);
}

// ---- camera tracks ---------------------------------------------------------------------------

void cweapon_magazined_hud_item::on_aim_start(const str_shared& track, const str_shared& comp_track, float accrue)
{
    play_camera_track(*this, track, true, group_aim, 0.0f, -1.0f, accrue);
    if (comp_track.size()) {
        play_camera_track(*this, comp_track, true, 0, 0.0f, -1.0f, -1.0f);
        stop_camera_track(*this, comp_track);
    }
    // Aiming counts the tube and the gun as put away: calc_fire_matrix goes back to the base's
    // muzzle, and need_laser no longer holds the laser off on their account.
    tube_visible = gun_visible = false;
}

void cweapon_magazined_hud_item::on_aim_end(const str_shared&, const str_shared& track_out, float falloff)
{
    // Both aim groups are stopped before the closing track starts. That track plays in group 0,
    // outside the groups stopped here.
    stop_camera_tracks(*this, group_aim_out);
    stop_camera_tracks(*this, group_aim);
    play_camera_track(*this, track_out, true, 0, 0.0f, -1.0f, falloff);
}

void cweapon_magazined_hud_item::on_noobe_aim_start(const str_shared& track)
{
    // The accrue time comes from the record; without one, the same -1 is passed that the tube and
    // reload tracks use.
    play_camera_track(*this, track, true, group_noobe_aim, 0.0f, -1.0f,
                      params ? magazined_params().noobe_aim_track_accrue : -1.0f);
}

void cweapon_magazined_hud_item::on_noobe_aim_end(const str_shared&)
{
    stop_camera_tracks(*this, group_aim_out);
    stop_camera_tracks(*this, group_noobe_aim);
}

void cweapon_magazined_hud_item::on_tube_start(const str_shared& track)
{
    play_camera_track(*this, track, true, group_tube, 0.0f, -1.0f, -1.0f);
}

void cweapon_magazined_hud_item::on_tube_end(const str_shared&, const str_shared& track_out)
{
    // The closing track shares group_tube with the one on_tube_start plays, so a stop of that
    // group would reach both.
    play_camera_track(*this, track_out, true, group_tube, 0.0f, -1.0f, -1.0f);
    tube_visible = gun_visible = false;
}

// The four reload entry points, the tube's included, come through here, so each of them raises the
// flag that on_deactivate and on_reload_end depend on.
void cweapon_magazined_hud_item::reload_track_start(const str_shared& track)
{
    play_camera_track(*this, track, true, group_reload, 0.0f, -1.0f, -1.0f);
    reload_track = true;
}

void cweapon_magazined_hud_item::on_gasmask_clear(const str_shared& track)
{
    play_camera_track(*this, track, false, group_gasmask, 0.0f, -1.0f, -1.0f);
}

void cweapon_magazined_hud_item::on_gasmask_clear_lighter(const str_shared& track)
{
    play_camera_track(*this, track, false, group_gasmask, 0.0f, -1.0f, -1.0f);
}

void cweapon_magazined_hud_item::play_track_tube_shot(const str_shared& track)
{
    play_camera_track(*this, track, true, group_tube_shot, 0.0f, -1.0f, -1.0f);
}

void cweapon_magazined_hud_item::stop_comp_track(const str_shared& name)
{
    stop_camera_track(*this, name);
}

// ---- the model ---------------------------------------------------------------------------------

namespace {

uskeleton::blend* play_bolt(const cweapon_magazined_hud_item& view, u16 motion)
{
    return play_part_motion(view.hud_model.get(), view.magazined_params().bone_part_bolt, motion);
}

} // namespace

uskeleton::blend* play_part_motion(urender::model* on, u16 part, u16 motion)
{
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    // The ids are tested here because the record may leave a bone part or motion undefined;
    // callers can pass its values straight in and must expect null.
    if (!player || !player->can_play_motion() || part == magazined_hud_static_params::none ||
        motion == magazined_hud_static_params::none)
        return nullptr;
    return player->play_motion(1, part, motion, serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f);
}

void cweapon_magazined_hud_item::on_tube_shoot(int)
{
    if (params)
        (void)play_bolt(*this, magazined_params().anim_bolt_shoot);
}

void cweapon_magazined_hud_item::on_tube_reload_bolt()
{
    if (!params)
        return;
    // The result is null when nothing was started, so the flag is set only on a blend that exists.
    if (uskeleton::blend* started = play_bolt(*this, magazined_params().anim_bolt_reload))
        started->flags |= 0x10;
}

void cweapon_magazined_hud_item::clip_visibility(bool visible)
{
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    // A record without a magazine bone holds none here, and the call then does nothing. The last
    // argument carries the change to the bone's children.
    if (params && skeleton && magazined_params().bone_clip != magazined_hud_static_params::none)
        skeleton->bone_visible(magazined_params().bone_clip, visible ? 1 : 0, 1);
}

void cweapon_magazined_hud_item::update_anim_inertion(float target)
{
    // Scaling the step by the frame time keeps the speed of the change about the same at different
    // frame rates.
    inertion = object_math::param_approach(inertion, target, 10.0f, engine.timing().delta());
}

// ---- shot hooks on the owner -------------------------------------------------------------------

void cweapon_magazined_hud_item::on_shot_begin(const weapon& shooter)
{
    const owner_shot_camera at = shot_camera_of(shooter);
    // Assigned even when the owner has no effector, which clears one left on the camera by an
    // earlier shot.
    if (at.camera)
        at.camera->effector = at.effector;
}

void cweapon_magazined_hud_item::on_shot_end(const weapon& shooter)
{
    const owner_shot_camera at = shot_camera_of(shooter);
    // Unlike on_shot_begin, a missing effector leaves the camera's current one in place.
    if (at.camera && at.effector)
        at.camera->effector = at.effector;
}

void cweapon_magazined_hud_item::on_shot_make(const weapon& shooter)
{
    const owner_shot_camera at = shot_camera_of(shooter);
    // This only switches the effector on. The camera gets its pointer from on_shot_begin or
    // on_shot_end, so one of those has to run for the camera to hold it.
    if (at.camera && at.effector)
        at.effector->set_active(true);
}

// ---- the rangefinder -----------------------------------------------------------------------------

void cweapon_magazined_hud_item::render_wms(const engine_camera&)
{
    if (!need_rangefinder() || aiming_flag || !font)
        return;
    // One copy is taken up front, so the lock is not held while drawing and a new reading cannot
    // change the text halfway through.
    const locale shown = caption();
    const static_params& p = magazined_params();
    font->set_color(p.rangefinder_font_color);
    font->set_sizep(p.rangefinder_font_size, false);
    font->set_h_alignment(urender::h_alignment(p.rangefinder_h_alignment));
    font->set_v_alignment(urender::v_alignment(p.rangefinder_v_alignment));
    const float x = ui_item::client_to_screen_x(p.rangefinder_position.x, 0);
    const float y = ui_item::client_to_screen_y(p.rangefinder_position.y, 0);
    // The caption goes in as an argument, not as the format, so a percent sign in it would be
    // drawn as it stands.
    font->out(x, y, "%s", shown.value().c_str());
    font->render(urender::font::rm_normal, 0);
}

void cweapon_magazined_hud_item::load_active(u_archive& in, u16 version)
{
    // The base's fields come first here and in save_active; the two orders have to stay the same.
    weapon_hud_item::load_active(in, version);
    const u8 flags = in.r_bool8(0, "flags0");
    aiming_flag = (flags & aiming_bit) != 0;
    tube_visible = (flags & tube_bit) != 0;
    gun_visible = (flags & gun_bit) != 0;
}

void cweapon_magazined_hud_item::save_active(u_archive& out)
{
    weapon_hud_item::save_active(out);
    // Aiming with the tube out packs as 1 | 2 = 3; the gun alone packs as 4.
    const u8 flags = u8((aiming_flag ? aiming_bit : 0) | (tube_visible ? tube_bit : 0) | (gun_visible ? gun_bit : 0));
    out.w_bool8_bits(0, "flags0", "bool8", flags);
}

bool cweapon_magazined_hud_item::calc_fire_matrix(_matrix& out)
{
    if (!tube_visible && !gun_visible)
        return weapon_hud_item::calc_fire_matrix(out);
    // With both flags up the tube's bone is taken. A missing record gives 0xFFFF, which
    // locator_matrix receives as an undefined locator.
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
    // The bone's transform is relative to the model, so it is combined with the view model's own
    // transform to place the muzzle in the same space.
    const _matrix at = urender::mul(urender::from_43T(skeleton->attp_transform(muzzle, 0)), transform);
    out = transform;
    // Just the position is replaced. The launch keeps the view model's rotation and its fourth
    // component, whatever way the bone itself is turned.
    out.c = {at.c.x, at.c.y, at.c.z, transform.c.w};
    return true;
}

void cweapon_magazined_hud_item::update_textures(const urender::texture_ptr& texture, const urender::texture_ptr& bump)
{
    if (!params)
        return;
    // The two targets are tested one by one, so a model with only one of these surfaces still gets
    // that one changed.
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
    std::snprintf(text, sizeof(text), "%d", s32(value));
    // The string is made before the lock is taken, which leaves only the assignment inside it and
    // keeps the render side's wait in caption() short.
    const str_shared interned(text);
    threading::scoped_lock<threading::mutex> guard(caption_lock);
    m_caption = {interned, 0, raw_text};
}

locale cweapon_magazined_hud_item::caption() const
{
    threading::scoped_lock<threading::mutex> guard(caption_lock);
    return m_caption;
}
