// The burning fuse of a thrown grenade: two particle systems, a light and
// a sound that NPCs hear as a sound of the thrower, all following the
// flight from the grenade's burn bone, and handed to the level (the
// sparks) or stopped when the grenade dies or explodes.

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/matrix4.h"
#include "game/throwables/grenades/dynamite.h"
#include "objects/base/object_sounds.h"
#include "particles/particle_effect.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/models/model.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Builds the burn effects, switches them on and off and moves them with the grenade.
// create_burn_effects makes the particle systems and a light that is still off, and burn_bone_load
// finds the bone. start_burn then plays them and sets the light's enabled flag, which update_burn
// tests before it moves anything; stop_burn clears that flag again. The shared state is
// burn_xform: calc_burn_matrix refreshes it, and the particles, the light, the sound and the
// drawing read it.
rparticles::effect* burn_control(const gtl::intrusive_ptr<urender::model>& model)
{
    return model ? model->p_control() : nullptr;
}

bool burn_playing(const gtl::intrusive_ptr<urender::model>& model)
{
    rparticles::effect* control = burn_control(model);
    return control && control->playing();
}

_vec3<float> burn_point(const _matrix& m) { return {m.c.x, m.c.y, m.c.z}; }

// The burn particles play in world space: drawn with no transform of their own.
_matrix burn_identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

} // namespace

void dynamite::create_burn_effects()
{
    const static_params& r = record();
    // An empty record name or a missing renderer leaves the pointer null; burn_control turns that
    // into a null control, so the other methods skip the system.
    burn_particles = r.burn_particles.size() && g_render ? g_render->model_create_particles(r.burn_particles) : nullptr;
    burn_particles_constr = r.burn_particles_constr.size() && g_render
                                ? g_render->model_create_particles(r.burn_particles_constr)
                                : nullptr;
    burn_light = g_render ? g_render->create_light() : nullptr;
    if (!burn_light)
        return;
    urender::light_data& d = burn_light->data;
    d.shadow_clarity = 1.0f;
    // The old type bits are cleared before the new type goes in, 2 with shadows and 1 without. The
    // enabled bit is cleared too, so the light stays dark until start_burn.
    d.flags = (d.flags & ~(urender::light_flags::type_mask | urender::light_flags::enabled)) |
              (r.burn_light_shadow ? 2u : 1u);
    d.range = r.burn_light_radius;
    const _vec4<float>& c = r.burn_light_color;
    const float b = r.burn_light_brightness;
    d.color = {c.x * b, c.y * b, c.z * b, c.w * b};
    d.color_anim = r.burn_color_anim;
    // The colour animation counts from the creation of the light; start_burn does not restart it.
    d.color_anim_start = now_ms();
    burn_light->notify_change(true);
}

void dynamite::burn_bone_load()
{
    // Reset first, so that a model without a skeleton or a record without a bone name leaves
    // no_bone, and calc_burn_matrix falls back to the grenade's own matrix.
    burn_bone = missile_weapon::no_bone;
    const uskeleton::skeleton* control = skeleton();
    const uskeleton::skeleton_value* definition = control && control->model ? control->model->skeleton.get() : nullptr;
    if (definition && record().burn_light_bone.size())
        burn_bone = definition->attp_id(record().burn_light_bone);
}

void dynamite::calc_burn_matrix()
{
    burn_xform = xform;
    const uskeleton::skeleton* control = skeleton();
    if (burn_bone == missile_weapon::no_bone || !control)
        return;
    const _matrix attp = matrix4::from_43T(control->attp_transform(burn_bone, 0));
    // The bone's matrix is relative to the model, so it is applied first and the grenade's world
    // matrix second.
    burn_xform = matrix4::mul(attp, xform);
}

bool dynamite::burn_light_on() const
{
    return burn_light && (burn_light->data.flags & urender::light_flags::enabled) != 0;
}

void dynamite::start_burn()
{
    calc_burn_matrix();
    if (rparticles::effect* control = burn_control(burn_particles); control && !control->playing())
        control->play(matrix4::to_43T(burn_xform), {0, 0, 0}, 0, 0);
    // Played at identity because this system gets its placement when drawn: update_renderable
    // passes burn_xform for it. The sparks are the reverse, placed by play and move and drawn with
    // burn_identity.
    if (rparticles::effect* control = burn_control(burn_particles_constr); control && !control->playing())
        control->play(matrix4::to_43T(matrix4::identity()), {0, 0, 0}, 0, 0);
    if (burn_light) {
        burn_light->data.flags |= urender::light_flags::enabled;
        burn_light->notify_change(true);
    }
    if (burn_sound.definition.get() && g_sound) {
        const object_ref self(static_cast<uobject*>(this));
        g_sound->play(burn_sound, free_play_params(self, burn_point(burn_xform), 0, 0, 0.0f));
        if (burn_sound.live()) {
            uobject* thrower = hit_initiator().get();
            // The noise is reported at the thrower's position, though the sound itself plays at
            // the burn bone.
            const _vector at = thrower ? thrower->xform.c : burn_xform.c;
            burn_sound.feedback->game_data(
                create_game_data(thrower, at, record().snd_fly_ai_type, "", 100));
        }
    }
    update_burn();
}

void dynamite::update_burn()
{
    // With the light off nothing below runs, so start_burn has to enable it before its closing
    // call here.
    if (!burn_light_on())
        return;
    calc_burn_matrix();
    if (rparticles::effect* control = burn_control(burn_particles))
        control->move(matrix4::to_43T(burn_xform), lin_vel(), {1, 1, 1});
    urender::light_data& d = burn_light->data;
    d.position = burn_point(burn_xform);
    d.direction = {0, 0, 1};
    d.axis = {1, 0, 0};
    burn_light->notify_change(false);
    if (burn_sound.live())
        burn_sound.feedback->position(d.position.x, d.position.y, d.position.z);
}

void dynamite::stop_burn(int keep)
{
    // With keep at 0, sparks still playing go to the level and the pointer is dropped, so the
    // stop(0) further down no longer reaches them. With keep nonzero they stay with the grenade
    // and get that stop(0) instead.
    if (!keep && burn_playing(burn_particles)) {
        burn_control(burn_particles)->stop(1);
        if (g_level)
            g_level->free_particles(burn_xform, burn_particles);
        burn_particles = nullptr;
    }
    if (burn_light && burn_light_on()) {
        burn_light->data.flags &= ~urender::light_flags::enabled;
        burn_light->notify_change(true);
    }
    if (rparticles::effect* control = burn_control(burn_particles))
        control->stop(0);
    if (rparticles::effect* control = burn_control(burn_particles_constr))
        control->stop(0);
    if (burn_sound.live())
        burn_sound.stop();
    else
        burn_sound.feedback.reset();
}

void dynamite::update_state(u32 dt)
{
    weapon::update_state(dt);
    if ((in(e_attack_0) || in(e_attack_1)) && fuse_burning())
        update_burn();
}

void dynamite::update_renderable(uscheduler_spu::renderstate& state) const
{
    weapon::update_renderable(state);
    if (burn_playing(burn_particles))
        (void)state.add(&burn_identity, burn_particles);
    if (burn_playing(burn_particles_constr))
        (void)state.add(const_cast<_matrix*>(&burn_xform), burn_particles_constr);
}

void dynamite::on_create_model()
{
    weapon::on_create_model();
    burn_bone_load();
}
