// The trip mine's click, the blast on every machine and its sounds, and
// what the shooting part asks of the mine (its fire point and particles).

#include <algorithm>

#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/throwables/claymore/claymore.h"
#include "game/world/waterzone.h"
#include "network/net_core.h"
#include "objects/base/object_sounds.h"
#include "objects/entities/entities_core.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

u32 now_ms() { return engine.timing().engine_time(); }

_vec3<float> xyz(const _vector& v) { return {v.x, v.y, v.z}; }

// A copy of the handle that plays on its own: the definition, no feedback.
usound::sound copy_of(const usound::sound& s)
{
    usound::sound copy;
    copy.id = s.id;
    copy.definition = s.definition;
    return copy;
}

// Call it after play: game data can only be hung on a live feedback, and a sound that did not
// start has none.
void attach_ai_record(usound::sound& s, const claymore* mine, const _vector& position,
                      const uobject::object_ref& initiator)
{
    if (!s.live())
        return;
    // A null mine, or one without params, is heard with AI type 0; the test keeps record() from
    // being asked in that case.
    const u32 ai_type = mine && mine->params ? mine->record().sound_explode_ai_type : 0;
    s.feedback->game_data(create_game_data(initiator.get(), position, ai_type, "claymore::emit_sound", 5000));
}

} // namespace

// ---- the sounds -------------------------------------------------------------------------------

void emit_sound(const usound::sound& sound, const claymore* mine, const _vector& position,
                const uobject::object_ref& initiator)
{
    if (!sound.definition.get() || !g_sound)
        return;
    usound::sound s = copy_of(sound);
    g_sound->play(s, free_play_params(uobject::object_ref(const_cast<claymore*>(mine)), xyz(position), 0, 0, 0.0f));
    attach_ai_record(s, mine, position, initiator);
}

void emit_sound_echo(const usound::sound& sound, const claymore* mine, const _vector& position,
                     const uobject::object_ref& initiator)
{
    if (!sound.definition.get() || !g_sound)
        return;
    usound::sound s = copy_of(sound);
    g_sound->play(s, obj_play_echo_params(uobject::object_ref(const_cast<claymore*>(mine)), 0));
    attach_ai_record(s, mine, position, initiator);
}

// ---- the click ---------------------------------------------------------------------------------

void claymore::trigger_explode()
{
    if (!activated_state())
        return;
    stop_missile_flying();
    do_state_switch(state_triggered, 1);
    // A delay of 66 ms or less is due at once: at the next timer pass.
    const u32 delay = record().delay_exp;
    // The comparison comes before the subtraction because u32 would wrap. A delay of 1000 queues
    // the callback 934 ms ahead; a delay of 50 gives 0.
    const u32 lead = delay > click_lead_ms ? delay - click_lead_ms : 0;
    engine.timing().queue().add(explode_cb(), now_ms() + lead);
    emit_sound(record().snd_trigger, this, xform.c, initiator);
}

// Sends the request for the blast as a use message and does nothing else; the blast itself is
// net_explode. Without a unet the call has no effect.
void claymore::explode(const object_ref& by)
{
    if (unet)
        unet->send_use(by, object_ref(static_cast<uobject*>(this)), net_core::use_explode, 0);
}

bool claymore::die(const hit_info& h)
{
    if (!device::die(h))
        return false;
    // A triggered mine already has its callback queued by trigger_explode, so it must not ask for
    // a second blast. The state has to be read here, before the switch to state_deactivated
    // overwrites it.
    if (current_state() != state_triggered)
        explode(h.initiator);
    do_state_switch(state_deactivated, 1);
    return true;
}

void claymore::on_destroy()
{
    if (g_entities)
        g_entities->e_destroy(object_ref(static_cast<uobject*>(this)), 0);
}

// A mine without a net object counts as its own authority, so pellets also fly with no network;
// otherwise the host alone fires them.
bool claymore::authority() { return !unet || unet->is_host(); }

// ---- the blast ---------------------------------------------------------------------------------

_matrix claymore::fire_point_xform() const
{
    uskeleton::skeleton* bones = skeleton();
    if (fire_bone == uobject::no_bone || !bones)
        return xform;
    // Columns of the 3x4 form: the local x, y, z axes and the position.
    const matrix_43T local = bones->attp_transform(fire_bone, 0);
    const _vector& r = xform.i;
    const _vector& u = xform.j;
    const _vector& f = xform.k;
    // Rotates a vector from the mine's space to the world without moving it, so the axes can use
    // it as it is and the position adds xform.c afterwards. A local point (0, 0, 0.1) on a mine at
    // (5, 0, 5) whose k is (1, 0, 0) ends up at (5.1, 0, 5).
    auto in_mine = [&](float x, float y, float z) {
        return _vector{x * r.x + y * u.x + z * f.x, x * r.y + y * u.y + z * f.y, x * r.z + y * u.z + z * f.z, 0};
    };
    _matrix out;
    auto column = [&](u32 c) { return in_mine(local.m[0][c], local.m[1][c], local.m[2][c]); };
    out.i = column(0);
    out.j = column(1);
    out.k = column(2);
    const _vector p = column(3);
    out.c = {xform.c.x + p.x, xform.c.y + p.y, xform.c.z + p.z, 1};
    return out;
}

void claymore::net_explode(const object_ref& given)
{
    const static_params& r = record();
    object_ref by = given;
    // A shooter that is gone or dead by now is replaced by the mine's own initiator, who then owns
    // the pellets and the sounds.
    if (!by.get() || !by.get()->is_alive())
        by = initiator;
    // Must be set before the pellets, particles and light below: they take their place from this
    // stored transform, through current_fire_point and current_fire_direction.
    firepoint_xform = fire_point_xform();
    weapon_params shot = weapon_data().bullet;
    // Keeps the low byte with bit 1 set and replaces the high byte by 1: 0x0305 becomes 0x0107.
    shot.extra = u16((shot.extra & 0xFFu) | 0x02u | (1u << 8));
    blast_pellets = 0;
    // Machines without authority skip the pellets and keep a count of 0, but still play all the
    // effects below.
    if (authority()) {
        const s32 pellets = r.cartridge.buck_shot;
        if (pellets > max_pellets)
            rlog("!G claymore [%s]: \"buck_shot\" %d is more than a blast fires; %d fly", name().c_str(), pellets,
                 max_pellets);
        const object_ref self(static_cast<uobject*>(this));
        // A zero or negative buck_shot fires nothing, and the clamp below then counts 0. The angle
        // 0.5 limits the scatter of each pellet along the up and side axes.
        for (s32 i = 0; i < std::min(pellets, max_pellets); ++i)
            fire_bullet(firepoint_xform.c, firepoint_xform.k, firepoint_xform.i, 0.5f, r.cartridge, shot, by, self,
                        false, 0, true);
        blast_pellets = u32(std::clamp(pellets, 0, max_pellets));
    }
    start_flame_particles();
    start_smoke_particles();
    light_start();
    bool water_blast = false;
    // Both the flag and a living zone are needed for the splash; with the zone gone the blast
    // sounds like one on land.
    if (in_water && water_zone.get()) {
        _matrix surface = firepoint_xform;
        surface.c = waterzone::put_on_surface(water_zone, firepoint_xform.c);
        surface.c.w = 1;
        if (g_level)
            g_level->play_particles(matrix4::to_43T(surface), {0, 0, 0}, r.water_surface_particles, {}, str_shared(),
                                    0);
        water_blast = true;
    }
    if (camera_manager* cameras = g_game ? g_game->cameras : nullptr)
        if (r.track_explosion.size())
            if (icamera_track* track = cameras->play_track(r.track_explosion, true, 0.0f, object_ref(), 0, -1.0f))
                track->factor(object_ref(static_cast<uobject*>(this)), 1.0f, r.track_explosion_dist,
                              r.track_explosion_target, false);
    on_aside();
    emit_sound(water_blast ? r.snd_water_exp : r.snd_exp, this, xform.c, by);
    // The echo belongs to a blast on land in the open; water_blast rules it out.
    if (!water_blast && g_sound && g_sound->pick_outdoor(xyz(xform.c)))
        emit_sound_echo(r.snd_exp_echo, this, xform.c, by);
    on_explosion(xyz(xform.c), weapon_data().bullet.fire_distance, r.ff_power, r.ff_velocity, r.ff_lifetime);
    // The mine outlives its blast by delay_destroy milliseconds, so the particles, light and
    // recoil still have their object.
    engine.timing().queue().add(destroy_cb(), now_ms() + r.delay_destroy);
}

void claymore::on_aside()
{
    cphysics_shell* body = physics_shell;
    if (!body)
        return;
    const float power = record().recoil_power;
    // The body has to leave kinematic mode first, since a kinematic body does not react to pushes.
    // The push goes against k, opposite to the pellets.
    body->kinematic(false);
    body->apply_fi({-xform.k.x * power, -xform.k.y * power, -xform.k.z * power}, true, 0xFFFF);
}

// ---- the shooting part's questions ----------------------------------------------------------------

_vector claymore::current_fire_point(int) { return firepoint_xform.c; }
// Both answers ignore the index and give the stored transform, which net_explode or load_active
// sets, not where the mine is now.
_vector claymore::current_fire_direction(int) { return firepoint_xform.k; }

// Speed of the body at the mine's origin, which the smoke takes over at its start; a mine without
// a shell gives zero.
_vec3<float> claymore::parent_vel() const
{
    return physics_shell ? physics_shell->point_velocity(xyz(xform.c)) : _vec3<float>{0, 0, 0};
}

// Chosen by in_water alone, so the underwater names apply even when the water zone itself is gone.
const str_shared& claymore::flame_particles() const
{
    return in_water ? record().water_flame_particles : cshooting_object::flame_particles();
}

const str_shared& claymore::smoke_particles() const
{
    return in_water ? record().water_smoke_particles : cshooting_object::smoke_particles();
}
