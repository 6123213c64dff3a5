/*
 * Turns material impacts into requests to the sound manager, the level and the renderer.
 * physx_contact runs the longest path: it drops far or malformed contacts, looks up the pair of
 * materials, then passes the pair's effect to mtl_play_sound with a volume from contact_volume and
 * to mtl_play_particles with a pose from contact_pose. Particle and mark choices share the
 * generator mtl_rnd, so a draw for one shifts what the other gets next.
 */
#include "game/world/materials/material_effects.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/urandom.h"
#include "objects/base/uobject.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace game_material {

constinit urandom::simple mtl_rnd{1};

// Used in two ways: physx_contact squares it as a cut-off radius, while contact_volume divides a
// squared distance by it as it stands.
float ph_ce_sound_distance = 70;
float ph_ce_sound_minvelocity = 1;
float ph_ce_sound_maxvelocity = 50;

namespace {

// Marks turn by this much about their normal.
constexpr float mark_angle = 3.14159265f / 12.0f;
// An impact's particles play when this sphere round them is in view.
constexpr float particles_view_radius = 10;
// Impact sounds give way to the sounds of the game.
constexpr float impact_priority = 0.75f;

_vector cross(const _vector& a, const _vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

// A zero vector, or one with a NaN in it, fails length > 0 and becomes +Y, so the division never
// sees a zero length.
_vector unit(const _vector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? _vector{v.x / length, v.y / length, v.z / length, 0} : _vector{0, 1, 0, 0};
}

bool finite(const _vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The name of `bone` of the owner's skeleton when the owner is alive, no
// water zone and draws that bone; empty otherwise.
str_shared bound_bone(const gtl::weak_ptr<uobject>& owner, u16 bone)
{
    uobject* object = owner.get();
    if (!object || !object->model || object->dcast_waterzone())
        return {};
    const uskeleton::skeleton* control = object->model->control();
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    // The range test must come before the bone is used; the default bone 0xFFFF normally ends here
    // with an empty name.
    if (!bones || bone >= bones->bones.size() || !control->bone_drawn(bone))
        return {};
    return bones->bones[bone].name;
}

} // namespace

void mtl_play_sound(const usound::sound& sound, const _vector& point, float volume)
{
    mtl_play_sound(sound, point, volume, nullptr);
}

void mtl_play_sound(const usound::sound& sound, const _vector& point, float volume, const usound::user_data_ref& heard)
{
    // Also ends contacts whose contact_volume was clamped to 0.
    if (volume < least_volume || !sound_set(sound))
        return;
    // A handle of its own: the description's is shared by every impact.
    usound::sound played;
    played.id = sound.id;
    played.definition = sound.definition;
    usound::play_params params;
    params.flags = usound::play_flag::positioned;
    params.volume = volume;
    params.priority = impact_priority;
    params.position = {point.x, point.y, point.z};
    g_sound->play(played, params);
    // The record goes onto the feedback of the started sound, so it has to follow play and needs a
    // live handle.
    if (heard && played.live())
        played.feedback->game_data(heard);
}

void mtl_play_particles(const effect_desc& effect, const matrix_43T& where, const gtl::weak_ptr<uobject>& owner,
                        u16 bone, const _vec3<float>& velocity, u32 flags)
{
    if (!g_level || effect.particle_count == 0)
        return;
    const _vec3<float> at = {where.m[0][3], where.m[1][3], where.m[2][3]};
    // Tested before the draw below, so an impact out of view leaves the sequence of mtl_rnd as it
    // was.
    if (!engine.camera().view.overlap_sphere({at, particles_view_radius}))
        return;
    const s32 chosen = mtl_rnd.range(0, s32(effect.particle_count));
    g_level->play_particles(where, velocity, effect.particles[chosen], owner, bound_bone(owner, bone), flags);
}

void mtl_set_bulletmark(const mark_desc& mark, const _vector& point, const _vector& normal, float size_factor,
                        const gtl::weak_ptr<uobject>& target, u16 bone)
{
    // With marks_size 0.2 and size_factor 0.5 an aligned mark stays 0.2 and any other becomes 0.1.
    const float size = mark.aligned ? mark.marks_size : mark.marks_size * size_factor;
    if (mark.mark_count == 0 || size < least_volume)
        return;
    const u16 frame = mark.marks[mtl_rnd.range(0, s32(mark.mark_count))];
    g_render->add_bulletmark(frame, point, normal, size, mark.aligned, target, bone, mark_angle, {0, 0, 0, 0});
}

matrix_43T pose_along(const _vector& point, const _vector& normal)
{
    const _vector j = unit(normal);
    // Any axis not along the normal makes the other two.
    const _vector helper = std::fabs(j.y) < 0.9f ? _vector{0, 1, 0, 0} : _vector{1, 0, 0, 0};
    const _vector i = unit(cross(helper, j));
    // Already of unit length, as i and j are perpendicular unit vectors. A normal of +Y takes the
    // X helper and gives i = +Z, k = -X.
    const _vector k = cross(i, j);
    return {{{i.x, j.x, k.x, point.x}, {i.y, j.y, k.y, point.y}, {i.z, j.z, k.z, point.z}}};
}

matrix_43T contact_pose(const _vector& point, const _vector& normal)
{
    const _vector n = unit(normal);
    // Testing the larger of x and y keeps the vector well away from zero: its squared length
    // before unit is at least one half. A normal of +Y gives j = -Z and i = +X.
    const _vector j = std::fabs(n.x) >= std::fabs(n.y) ? unit({-n.z, 0, n.x, 0}) : unit({0, n.z, -n.y, 0});
    const _vector i = cross(j, n);
    return {{{i.x, j.x, n.x, point.x}, {i.y, j.y, n.y, point.y}, {i.z, j.z, n.z, point.z}}};
}

// With the default settings, speed 26 at squared distance 35 gives (1 - 35/70) * (25/50) = 0.25.
float contact_volume(float speed, float distance_sq)
{
    // Over the distance itself, not its square; over the highest speed, not
    // the span above the least.
    const float volume = (1 - distance_sq / ph_ce_sound_distance) *
                         ((speed - ph_ce_sound_minvelocity) / ph_ce_sound_maxvelocity);
    return std::clamp(volume, 0.0f, 1.0f);
}

void physx_contact(float speed, u16 material0, u16 material1, const _vector& point, const _vector& normal)
{
    // The distance first: most contacts are far and cost no lookup.
    const _vector& eye = engine.camera().position;
    const float dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
    const float distance_sq = dx * dx + dy * dy + dz * dz;
    // Written as a negated "less than" so that a NaN distance is dropped too.
    if (!(distance_sq < ph_ce_sound_distance * ph_ce_sound_distance))
        return;
    const float normal_sq = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
    if (!std::isfinite(speed) || !finite(point) || !(normal_sq > 0) || !std::isfinite(normal_sq))
        return;
    const collide_desc* pair = instance().pair(material0, material1);
    if (!pair)
        return;
    if (sound_set(pair->effect.sound))
        mtl_play_sound(pair->effect.sound, point, contact_volume(speed, distance_sq));
    // Does not depend on the sound: a contact too quiet to hear still shows its particles.
    if (pair->effect.particle_count != 0)
        mtl_play_particles(pair->effect, contact_pose(point, normal), gtl::weak_ptr<uobject>(), 0xFFFF, {0, 0, 0},
                           0xFFFFFFFFu);
}

void register_contact_settings()
{
    using uconsole::cmd_float;
    constexpr u8 flags = uconsole::command::flag_enabled;
    // Static, so the commands outlive this call and a second call creates none. The lower limits
    // of 10 here and 1 for the highest speed keep contact_volume's divisors above zero.
    static cmd_float distance("ph_ce_sound_distance", flags, &ph_ce_sound_distance, 10, 100);
    static cmd_float least("ph_ce_sound_minvelocity", flags, &ph_ce_sound_minvelocity, 0.1f, 10);
    static cmd_float most("ph_ce_sound_maxvelocity", flags, &ph_ce_sound_maxvelocity, 1, 100);
}

} // namespace game_material
