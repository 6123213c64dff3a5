// The overheating rifle's view model: steam emitters at the valve bone and
// the jam's camera track.

#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "core/math/constants.h"
#include "core/math/matrix4.h"
#include "game/weapons/special/weapon_ubludok.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using particle_model = weapon_ubludok_hud_item::particle_model;

// The X axis onto the Y axis (rows are the axes).
constexpr _matrix x2y = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

rparticles::effect* control_of(const particle_model& model)
{
    return model ? model->p_control() : nullptr;
}

} // namespace

void weapon_ubludok_hud_item::on_steam_init(const str_shared& name)
{
    // Each slot is overwritten, so a model left from an earlier system is let go. An empty name or
    // a missing renderer leaves null slots, which the loops below pass over.
    for (particle_model& steam : steams)
        steam = name.size() && g_render ? g_render->model_create_particles(name) : nullptr;
    // Clears the frame mark, so that a valve transform taken earlier in the same frame does not
    // hold back the next one.
    last_frame = 0;
}

void weapon_ubludok_hud_item::start_steam(u32 slot)
{
    rparticles::effect* control = control_of(steams[slot]);
    if (!control)
        return;
    const matrix_43T placed = matrix4::to_43T(valve_xform);
    // An emitter that is still fading after a soft stop is moved and rewound in place; one that
    // has ended is played anew.
    if (control->playing()) {
        control->move(placed, {0, 0, 0}, {1, 1, 1});
        control->rewind();
    } else {
        control->play(placed, {0, 0, 0}, 1, 1);
    }
}

void weapon_ubludok_hud_item::on_overheat(float h)
{
    // In single precision, so that h = 1 gives 10.
    const float tenths = std::floor(h / 0.1f);
    // h = 0.57 gives 5 and h = 1 gives 10. Larger values are held at the slot count, which keeps
    // the loops below inside `steams`; a negative h or one that is no number gives 0.
    const u32 wanted = tenths > 0.0f ? (tenths < float(ubludok_data::steam_emitters) ? u32(tenths)
                                                                                       : ubludok_data::steam_emitters)
                                     : 0;
    if (wanted == level)
        return;
    const u32 old = level;
    level = wanted;
    for (u32 i = old; i < wanted; ++i) {
        if (started < i + 1)
            started = i + 1;
        update_steams();
        start_steam(i);
    }
    // Falling from 5 to 3 stops slots 3 and 4. `started` stays as it is, so fading emitters are
    // still moved and drawn until update_steams finds them no longer playing.
    for (u32 i = wanted; i < old; ++i)
        if (rparticles::effect* control = control_of(steams[i]))
            control->stop(1);
}

void weapon_ubludok_hud_item::update_steams()
{
    const u32 frame = engine.frame();
    if (started == 0 || last_frame == frame)
        return;
    last_frame = frame;
    ++valve_updates;
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    // Without a record, a skeleton or a valve bone the identity stands in, and the steam comes
    // from the view model's own origin.
    const u16 valve = params ? ubludok_params().bone_klapan : u16(static_params::none);
    const _matrix bone = skeleton && valve != static_params::none ? matrix4::from_43T(skeleton->attp_transform(valve, 0))
                                                                  : m4f_identity;
    valve_xform = matrix4::mul(x2y, matrix4::mul(bone, transform));
    const matrix_43T placed = matrix4::to_43T(valve_xform);
    u32 highest = 0;
    for (u32 i = 0; i < started; ++i) {
        rparticles::effect* control = control_of(steams[i]);
        if (!control || !control->playing())
            continue;
        control->move(placed, {0, 0, 0}, {1, 1, 1});
        control->update(0);
        // A gap below a running emitter stays counted: with slots 0 and 3 playing, `started`
        // becomes 4.
        highest = i + 1;
    }
    started = highest;
}

void weapon_ubludok_hud_item::deinit()
{
    for (u32 i = 0; i < started; ++i)
        if (rparticles::effect* control = control_of(steams[i]))
            control->stop(0);
    started = level = 0;
    cweapon_5_45_hud_item::deinit();
}

void weapon_ubludok_hud_item::on_deactivate()
{
    cweapon_5_45_hud_item::on_deactivate();
    if (params)
        stop_camera_track(*this, ubludok_params().oblom_camera_track);
}

void weapon_ubludok_hud_item::update_hud_state()
{
    // The base goes first, so that the steam follows the bone and transform it leaves, unless
    // on_overheat has already used up this frame's one move.
    cweapon_5_45_hud_item::update_hud_state();
    update_steams();
}

void weapon_ubludok_hud_item::hud_render(hud_renderstate& state)
{
    cweapon_5_45_hud_item::hud_render(state);
    // A refused emitter means that the list is full, so the rest are left out for this frame. They
    // go in with the identity because update_steams has already placed them.
    for (u32 i = 0; i < started; ++i)
        if (steams[i] && !state.add_extra(steams[i].get(), m43f_identity))
            return;
}
