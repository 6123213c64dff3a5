// The body's steps: the motions' time tags become steps of a foot or a
// hand; a step looks up the surface under the limb and plays the step
// sound and dust the game materials give that surface, the body's shoe and
// its movement state. The step sound carries the body's AI sound type, so
// that other NPCs hear it. Also the water zone the body stands in, the
// body-fall sound and the graph's request notifications.
//
// Threads: the thread that updates the body (its motions' events come
// from its own update).
#include <cmath>

#include "ai/ai_animation.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/motors/ai_motor.h"
#include "animation/motion/time_tag.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "animation/skeleton/model_value.h"
#include "core/math/urandom.h"
#include "game/world/materials/game_material_desc.h"
#include "game/world/materials/material_effects.h"
#include "core/math/saturate.h"
#include "game/world/waterzone.h"
#include "objects/base/base_npc.h"
#include "objects/base/npc_name_tables.h"
#include "objects/base/object_sounds.h"
#include "objects/motion/play_motion.h"
#include "objects/vs/eforce_looped.h"
#include "physics/world/hit_info.h"
#include "sound/sound_manager.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Steps and their sounds further from the view than this are not made.
constexpr float step_view_range2 = 625.0f;
// The flag words of a step sound: the level's controlled object's and any
// other body's (positioned, time-scaled object sounds; the controlled
// object's at the listener's place).
constexpr u32 controlled_step_flags = 2596;
constexpr u32 body_step_flags = 2084;
// How long the AI hears a step (ms).
constexpr u32 step_heard_ms = 5000;
// A non-player's step raises no dust when the ground contact lies this far
// from the limb (squared metres): the body stands on a ledge.
constexpr float dust_reach2 = 1.0f;

bool is_jump_step(u32 type)
{
    return type == base_npc::step_left_jump || type == base_npc::step_right_jump;
}

bool is_left_step(u32 type)
{
    return (type & 0xF0) == 0x10;
}

// The class's limb bone of the step; 0xFFFF for a type of no limb.
u16 limb_bone(const base_npc& body, u32 type)
{
    switch (type) {
    case base_npc::step_left_foot:
    case base_npc::step_left_jump:
        return body.bone_foot_left;
    case base_npc::step_left_hand:
        return body.bone_hand_left;
    case base_npc::step_right_foot:
    case base_npc::step_right_jump:
        return body.bone_foot_right;
    case base_npc::step_right_hand:
        return body.bone_hand_right;
    default:
        return 0xFFFF;
    }
}

// The limb bone's world position; false without the bone in the body's
// skeleton.
bool limb_position(const base_npc& body, u16 bone, _vector& out)
{
    const uskeleton::skeleton* control = bone == 0xFFFF ? nullptr : body.skeleton();
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!bones || bone >= bones->bones.size())
        return false;
    const matrix_43T m = control->attp_transform(bone, 0);
    out = transform_point(_vector{m.m[0][3], m.m[1][3], m.m[2][3], 1}, body.xform);
    out.w = 1;
    return true;
}

// The step collection of the limb's shoe in the body's model; 0xFFFF for
// none.
u16 shoe_collection(const base_npc& body, u16 bone)
{
    const uskeleton::skeleton* bones = body.skeleton();
    const uskeleton::model_value* data = bones ? bones->model.get() : nullptr;
    return data ? data->step_collections.find(bone, data->step_collections.sets.size()) : u16(0xFFFF);
}

// The effect of a step and the AI sound type it carries.
struct step_effect {
    u32 kind;
    u32 sound_type;
};

step_effect effect_of(const base_npc& body, u32 type, u32 mask)
{
    using namespace game_material;
    using st = base_npc::static_params;
    const u32* types = body.npc_params().sound_types;
    if (is_jump_step(type))
        return {step_landing, types[st::st_landing]};
    if (mask & base_npc::step_state::sprint)
        return {step_sprint, types[st::st_sprint]};
    if (mask & base_npc::step_state::crouch)
        return {step_crouch, types[st::st_crouch]};
    if (mask & base_npc::step_state::run)
        return {step_run, types[st::st_run]};
    if (mask & base_npc::step_state::walk)
        return {step_walk, types[st::st_walk]};
    if (mask & base_npc::step_state::jump_or_fall)
        return {step_jump, types[st::st_jump]};
    return {step_walk, types[st::st_walk]};
}

// The dust's frame at the contact point: the third axis the body's
// forward axis, the first level and square to it.
matrix_43T dust_pose(const _vector& point, const _vector& forward)
{
    const float length2 = forward.x * forward.x + forward.y * forward.y + forward.z * forward.z;
    const float r = length2 > 0 ? 1.0f / std::sqrt(length2) : 0.0f;
    const _vector d = length2 > 0 ? _vector{forward.x * r, forward.y * r, forward.z * r, 0} : _vector{0, 0, 1, 0};
    _vector a;
    if (std::fabs(std::fabs(d.y) - 1.0f) <= 0.00001f) {
        const float s = 1.0f / std::sqrt(d.x * d.x + d.y * d.y);
        a = {-d.y * s, d.x * s, 0, 0};
    } else {
        const float s = 1.0f / std::sqrt(d.x * d.x + d.z * d.z);
        a = {d.z * s, 0, -d.x * s, 0};
    }
    const _vector b = {d.y * a.z - d.z * a.y, d.z * a.x - d.x * a.z, d.x * a.y - d.y * a.x, 0};
    return {{{a.x, b.x, d.x, point.x}, {a.y, b.y, d.y, point.y}, {a.z, b.z, d.z, point.z}}};
}

// The animation graph's step parameter (1 a left step, 2 a right one).
void set_step_param(base_npc& body, float value)
{
    static const str_shared step(ai_animation::param_names[ai_animation::p_step]);
    const uskeleton::skeleton* control = body.skeleton();
    const uskeleton::skeleton_value* definition = control && control->model ? control->model->skeleton.get() : nullptr;
    anim_params params(definition, body.graph_values());
    (void)params.set_param(params.param_index(step), value);
}

float distance2(const _vector& a, const _vec3<float>& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

} // namespace

// ---- time tags ----

void base_npc::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    centity::on_event(tag, time, late);
    if (tag.name.size() == 0)
        return;
    static constexpr u32 step_of_event[6] = {step_left_foot, step_right_foot, step_left_hand,
                                             step_right_hand, step_left_jump, step_right_jump};
    const str_shared* events = npc_params().events;
    for (u32 i = 0; i < 6; ++i)
        if (tag.name == events[i]) {
            on_step(step_of_event[i]);
            return;
        }
    if (tag.name == events[6]) {
        dying_mask &= ~2u;
        return;
    }
    if (tag.name == events[7]) {
        if (dying_from == 1)
            dying_from = 2;
        return;
    }
    if (base_brain_unit* brain = base_brains())
        brain->voice.play(tag.name, false, false, false, 1.0f);
}

// ---- steps ----

void base_npc::on_step(u32 type)
{
    if (health <= 0)
        return;
    set_step_param(*this, is_left_step(type) ? 1.0f : 2.0f);
    // The physics body is made on first use; its movement control answers.
    (void)physics_body();
    mov_control* control = slow_mov_control();
    const u32 mode = control ? control->env() : 1;
    if (mode != 0 && mode != 3)
        return;
    const bool sounds = mode == 0 || is_jump_step(type);
    const u32 mask = (state_sprint() ? step_state::sprint : 0) | (state_run() ? step_state::run : 0) |
                     (state_walk() ? step_state::walk : 0) |
                     (state_jump() || state_fall() ? step_state::jump_or_fall : 0) |
                     (state_crouch() ? step_state::crouch : 0);
    last_step_type = type;
    if (mask == 0 && !is_jump_step(type))
        return;
    if (mask != step_state_mask) {
        step_state_mask = mask;
        last_step_type = 0;
    }
    const u32 now = engine.timing().engine_time();
    if (now < saturated_add(last_step_time, npc_params().footsteps_min_interval))
        return;
    u16 ground = 0xFFFF;
    _vec3<float> contact, normal;
    if (!control->step_data(ground, contact, normal))
        return;
    last_step_time = now;
    const u16 bone = limb_bone(*this, type);
    _vector limb;
    if (!limb_position(*this, bone, limb))
        return;
    const u16 surface = water_zone ? water_zone->step_material() : engine.materials().game_material(ground);
    const u16 shoe = surface == 0xFFFF ? u16(0xFFFF) : shoe_collection(*this, bone);
    const game_material::step_desc* desc = shoe == 0xFFFF ? nullptr : game_material::instance().step(shoe, surface);
    if (!desc)
        return;
    const step_effect chosen = effect_of(*this, type, mask);
    const game_material::effect_desc& effect = desc->effects[chosen.kind];
    const bool controlled = g_level && g_level->controlled_entity() == this;
    if (sounds) {
        if (game_material::sound_set(effect.sound))
            play_step_snd(type, effect.sound, limb, chosen.sound_type, desc->snd_pitch_min, desc->snd_pitch_max);
        if (controlled)
            play_step_ctrack(type, chosen.kind);
    }
    if (effect.particle_count == 0 || (!controlled && distance2(limb, contact) >= dust_reach2) || !g_level)
        return;
    const u32 pick = urandom::game.draw() % effect.particle_count;
    g_level->play_particles(dust_pose({contact.x, contact.y, contact.z, 1}, xform.k), {0, 0, 0},
                            effect.particles[pick], {}, {}, 0xFFFFFFFFu);
}

void base_npc::play_step_snd(u32 type, const usound::sound& sound, const _vector& position, u32 sound_type,
                             float pitch_min, float pitch_max)
{
    usound::sound& slot = is_left_step(type) ? step_sound_left : step_sound_right;
    // The previous step plays on; the slot only lets go of it.
    slot.feedback = nullptr;
    slot.id = sound.id;
    slot.definition = sound.definition;
    const bool network = engine.network_mode != 0;
    const _vector view = engine.frame_view().position;
    const float dx = position.x - view.x, dy = position.y - view.y, dz = position.z - view.z;
    if (!(network && dcast_cplayer()) && !(dx * dx + dy * dy + dz * dz < step_view_range2))
        return;
    const bool controlled = g_level && g_level->controlled_entity() == this;
    usound::play_params params;
    params.flags = controlled ? controlled_step_flags : body_step_flags;
    params.volume = 1.0f;
    params.position = {position.x, position.y, position.z};
    if (g_sound)
        g_sound->play(slot, params);
    const u32 r = urandom::game.draw();
    if (!slot.live())
        return;
    const static_params& record = npc_params();
    slot.feedback->volume(controlled || !network ? record.foot_step_volume : record.net_foot_step_volume);
    slot.feedback->frequency(pitch_min + (float(r) / 32767.0f) * (pitch_max - pitch_min));
    slot.feedback->game_data(create_game_data(this, position, sound_type, "base_npc::play_step_snd", step_heard_ms));
}

void base_npc::play_step_sound(u32 kind)
{
    mov_control* control = slow_mov_control();
    const uskeleton::skeleton* bones = skeleton();
    const uskeleton::model_value* data = bones ? bones->model.get() : nullptr;
    u16 material = 0;
    _vec3<float> point, normal;
    if (kind >= game_material::step_type_count || !control || !data || !control->step_data(material, point, normal))
        return;
    // The root bone's collection: the player steps with the whole of itself.
    const u16 collection = data->step_collections.find(0, data->step_collections.sets.size());
    const game_material::step_desc* desc = game_material::instance().step(collection, material);
    if (desc)
        game_material::mtl_play_sound(desc->effects[kind].sound, {point.x, point.y, point.z, 1}, 1.0f);
}

// ---- the walk on a body without an animation graph ----

void base_npc::update_move_motion()
{
    static const str_shared legs("legs");
    uskeleton::skeleton* control = skeleton();
    const base_brain_unit* brain = base_brains();
    // Only a class that steps on its walk's time tags shows the walk (the
    // monsters' own motions move them).
    const str_shared* events = npc_params().events;
    if (!control || !control->is_animated() || !brain || (events[0].size() == 0 && events[1].size() == 0))
        return;
    const ai_path_manager& route = brain->animation.path_manager;
    const bool moving = is_alive() && brain->movement_type >= 1 && brain->movement_type <= 4 &&
                        route.waypoints.size() != 0 && !route.is_path_completed() && brain->target_speed(0) > 0;
    if (moving == move_motion_playing)
        return;
    move_motion_playing = moving;
    if (!moving) {
        fade_motion(actions()->move, legs);
        return;
    }
    play_motion_data walk;
    walk.animation = actions()->move;
    walk.bone_part = legs;
    walk.force_looped = vs::force_looped;
    move_motion_playing = play_motion(walk, {}) != nullptr;
}

// ---- the movement state ----

bool base_npc::state_sprint() const
{
    const base_brain_unit* brain = base_brains();
    return brain && brain->animation.motor && brain->animation.motor->sprinting() != 0;
}

bool base_npc::state_run() const
{
    const base_brain_unit* brain = base_brains();
    return brain && (brain->movement_type == 3 || brain->movement_type == 4);
}

bool base_npc::state_walk() const
{
    const base_brain_unit* brain = base_brains();
    return brain && (brain->movement_type == 1 || brain->movement_type == 2);
}

bool base_npc::state_crouch() const
{
    const base_brain_unit* brain = base_brains();
    return brain && brain->body_state == 1;
}

// ---- water and the body's fall ----

bool base_npc::enter_to_water(const hit_info& h)
{
    uobject* by = h.initiator.get();
    waterzone* zone = by ? by->dcast_waterzone() : nullptr;
    const bool changed = zone != water_zone;
    water_zone = zone;
    return changed;
}

bool base_npc::exit_from_water(const hit_info& h)
{
    (void)h;
    if (!is_alive())
        return false;
    water_zone = nullptr;
    return true;
}

void base_npc::play_sound_body_fall(const _vector& position, float volume)
{
    // The brain's voice plays by name only: the sound follows the body.
    (void)position;
    if (base_brain_unit* brain = base_brains())
        brain->voice.play(sounds()->death_final, false, false, false, volume);
}

void base_npc::on_body_fall(float impulse)
{
    const static_params& record = npc_params();
    if (is_alive() || !(impulse >= record.fall_snd_min_impulse))
        return;
    const float span = record.fall_snd_max_impulse - record.fall_snd_min_impulse;
    // A class whose range is empty or reversed falls at full volume.
    const float t = span > 0 ? (impulse - record.fall_snd_min_impulse) / span : 1.0f;
    play_sound_body_fall(xform.c, t < 1 ? t + 1 : 2);
}

// ---- the graph's request notifications ----

namespace {

// The brain looks again at once unless a live runner still plays the
// request.
void reconsider_unless_playing(base_npc& body)
{
    if (body.runner() && !body.ended())
        return;
    if (ibrain_unit* brain = body.brain_link())
        brain->uprise_priority_ai(0);
    body.scheduler_rtp_enable("base_npc::on_request_end");
}

} // namespace

void base_npc::on_request_begin0(const str_shared& name)
{
    scripted::on_request_begin0(name);
    reconsider_unless_playing(*this);
}

void base_npc::on_request_begin1(const str_shared& name)
{
    scripted::on_request_begin1(name);
    reconsider_unless_playing(*this);
}

void base_npc::on_request_end(const str_shared& name)
{
    // A death motion whose graph ends it without the class's end event
    // would hold the dead body up for ever: its end lets the ragdoll take
    // over as the event does.
    if (!is_alive() && name == tracked_request())
        dying_mask &= ~2u;
    scripted::on_request_end(name);
    reconsider_unless_playing(*this);
}
