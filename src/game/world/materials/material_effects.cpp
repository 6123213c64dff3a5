#include "game/world/materials/material_effects.h"

#include <cmath>

#include "core/math/urandom.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace game_material {

constinit urandom::simple mtl_rnd{1};

namespace {

// Marks turn by this much about their normal.
constexpr float mark_angle = 3.14159265f / 12.0f;

_vector cross(const _vector& a, const _vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

_vector unit(const _vector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? _vector{v.x / length, v.y / length, v.z / length, 0} : _vector{0, 1, 0, 0};
}

} // namespace

void mtl_play_sound(const usound::sound& sound, const _vector& point, float volume)
{
    mtl_play_sound(sound, point, volume, nullptr);
}

void mtl_play_sound(const usound::sound& sound, const _vector& point, float volume, const usound::user_data_ref& heard)
{
    if (volume < least_volume || !sound_set(sound))
        return;
    // A handle of its own: the description's is shared by every impact.
    usound::sound played;
    played.id = sound.id;
    played.definition = sound.definition;
    usound::play_params params;
    params.flags = usound::play_flag::positioned;
    params.volume = volume;
    params.position = {point.x, point.y, point.z};
    g_sound->play(played, params);
    if (heard && played.live())
        played.feedback->game_data(heard);
}

void mtl_play_particles(const effect_desc& effect, const matrix_43T& where, const gtl::weak_ptr<uobject>& parent)
{
    if (!g_level || effect.particle_count == 0)
        return;
    const s32 chosen = mtl_rnd.range(0, s32(effect.particle_count));
    g_level->play_particles(where, {0, 0, 0}, effect.particles[chosen], parent, str_shared(), 0);
}

void mtl_set_bulletmark(const mark_desc& mark, const _vector& point, const _vector& normal, float size_factor,
                        const gtl::weak_ptr<uobject>& target, u16 bone)
{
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
    const _vector k = cross(i, j);
    return {{{i.x, j.x, k.x, point.x}, {i.y, j.y, k.y, point.y}, {i.z, j.z, k.z, point.z}}};
}

void physx_contact(float speed, u16 material0, u16 material1, const _vector& point, const _vector& normal)
{
    (void)speed;
    const collide_desc* pair = instance().pair(material0, material1);
    if (!pair)
        return;
    mtl_play_sound(pair->effect.sound, point, 1.0f);
    mtl_play_particles(pair->effect, pose_along(point, normal), gtl::weak_ptr<uobject>());
}

} // namespace game_material
