// What a bullet leaves where it hits: the material pair's sound and
// particles, its marks, the blood a hit NPC throws onto the surfaces behind
// it, and the particles of explosive ammunition. Game thread.
#include <algorithm>
#include <cmath>

#include "core/math/matrix4.h"
#include "core/math/urandom.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/world/materials/game_material_desc.h"
#include "game/world/materials/material_effects.h"
#include "objects/base/base_npc.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform.h"
#include "physics/world/ray_front.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr float pi = 3.14159265f;
// A spread at or beyond a right angle would make tan infinite.
constexpr float widest_blood_spread = 89.0f * pi / 180.0f;
constexpr u32 blood_tries = 3;

// Defaults for a target that is null or no base_npc. The distance becomes the ray's range, the
// angle is in radians (0.5236 is 30 degrees), and animate is a 0 or 1 switch kept as a float for
// the vector given to add_bulletmark.
struct blood_spread {
    float distance = 1.5f;
    float angle = 0.52359879f;
    float animate = 0;
};

blood_spread blood_spread_of(const uobject* target)
{
    blood_spread spread;
    const base_npc* body = target ? const_cast<uobject*>(target)->dcast_base_npc() : nullptr;
    if (body) {
        spread.distance = body->wall_blood_distance;
        spread.angle = body->wall_blood_dispersion;
        spread.animate = body->wall_blood_animate ? 1.0f : 0.0f;
    }
    // Written as a negated less-than so that NaN, which fails the comparison, is replaced as well.
    // The tangent of 89 degrees is about 57.3 and stays finite.
    if (!(spread.angle < widest_blood_spread))
        spread.angle = widest_blood_spread;
    return spread;
}

// Adds to dir a random offset inside a ball of radius tangent, then normalizes. With a unit dir
// and a tangent of 0.577 (30 degrees), a full offset at right angles to dir tilts the result by 30
// degrees. With a tangent above 1 the offset can outweigh dir, and the result may point backwards.
_vector blood_direction(const _vector& dir, float tangent)
{
    // A uniform height and a uniform angle spread the points evenly over the unit sphere.
    const float z = 2 * urandom::game.unit() - 1;
    const float phi = 2 * pi * urandom::game.unit();
    const float s = std::sqrt(std::max(0.0f, 1 - z * z));
    // r is uniform in length and not in volume, so the directions gather around dir.
    const float r = urandom::game.unit() * tangent;
    _vector d = {dir.x + r * s * std::cos(phi), dir.y + r * s * std::sin(phi), dir.z + r * z, 0};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // An offset that exactly cancels dir leaves no direction; the zero vector is returned then.
    if (length > 0)
        d = {d.x / length, d.y / length, d.z / length, 0};
    return d;
}

} // namespace

// The impact particles fly along the bullet and with the body it hit.
_vec3<float> bullet_server::impact_velocity(const object_ref& target, const _vector& dir)
{
    _vec3<float> velocity = {dir.x, dir.y, dir.z};
    if (const uobject* hit = target.get()) {
        // dir goes in without the bullet's speed, so the motion of a fast target dominates the
        // sum.
        const _vec3<float> moving = hit->lin_vel();
        velocity = {velocity.x + moving.x, velocity.y + moving.y, velocity.z + moving.z};
    }
    return velocity;
}

// The level surface's value (its texture's colour) tints the particles; a
// hit off the level's geometry, or an id past the table, has none.
u32 bullet_server::surface_value(u16 geometry_material)
{
    if (geometry_material == engine_material_factory::no_material ||
        geometry_material >= engine.materials().size())
        return 0;
    return engine.materials()[geometry_material].color;
}

void bullet_server::fire_effects(const game_material::effect_desc& effect, const object_ref& initiator,
                                 const _vec3<float>& start, const object_ref& target, u16 element, const _vector& pos,
                                 const _vector& normal, const _vector& dir, u32 sound_type, bool particles,
                                 bool explode, const str_shared& impact_particles, const char* name,
                                 u16 geometry_material) const
{
    // The sound does not depend on the particles or the blast: it is played before the early
    // return for a hit that has neither.
    if (game_material::sound_set(effect.sound)) {
        // The level's hearers learn who fired, from where and what landed.
        const sound_game_data_ref heard =
            create_game_data(initiator.get(), _vec3<float>{pos.x, pos.y, pos.z}, &start, sound_type, name, 5000);
        game_material::mtl_play_sound(effect.sound, pos, 1.0f, heard);
    }
    const bool named = particles && effect.particle_count != 0;
    const bool blast = explode && impact_particles != str_shared::empty;
    if (!named && !blast)
        return;
    const matrix_43T where = game_material::pose_along(pos, normal);
    if (named)
        game_material::mtl_play_particles(effect, where, target, element, impact_velocity(target, dir),
                                          surface_value(geometry_material));
    if (blast && g_level)
        g_level->play_particles(where, {0, 0, 0}, impact_particles, {}, str_shared(), 0);
}

// A mark on an object that is not static is placed at pos_bound and tied to the element. On a
// static object, or on none, it uses pos and 0xFFFF for no element.
void bullet_server::fire_bulletmark(const game_material::mark_desc& mark, const object_ref& target, u16 element,
                                    float size, const _vector& pos, const _vector& pos_bound,
                                    const _vector& normal) const
{
    if (mark.mark_count == 0)
        return;
    uobject* hit = target.get();
    if (hit && !hit->dcast_uobject_static())
        game_material::mtl_set_bulletmark(mark, pos_bound, normal, size, target, element);
    else
        game_material::mtl_set_bulletmark(mark, pos, normal, size, target, 0xFFFF);
}

void bullet_server::fire_bloodmark(const event& e)
{
    if (death_wallmark_material == 0xFFFF)
        return;
    // The pair is made with death_wallmark_material and not with the surface a ray finds, so the
    // same frames and size serve whatever stands behind the target. The count test also keeps the
    // modulo below from dividing by zero.
    const game_material::bullet_desc* desc = bullet_pair(e.bullet.material, death_wallmark_material);
    if (!desc || desc->mark.mark_count == 0)
        return;
    const game_material::mark_desc& mark = desc->mark;
    const u16 frame = mark.marks[urandom::game.draw() % mark.mark_count];
    // The mean of the doubled wm_size and the material's marks_size: 0.1 and 0.4 give (0.2 + 0.4)
    // / 2 = 0.3.
    const float size = (2 * e.bullet.wm_size + mark.marks_size) * 0.5f;
    const blood_spread spread = blood_spread_of(e.target.get());
    const float tangent = std::tan(spread.angle);
    uspatial::ray_defs ray;
    ray.origin = {e.in.pos.x, e.in.pos.y, e.in.pos.z};
    ray.range = spread.distance;
    ray.options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;
    ray.query_flags = uspatial::ray_defs::flag_normal | uspatial::ray_defs::flag_entry_only |
                      uspatial::ray_defs::flag_one_sided;
    uspatial::ray_cache cache;
    // A miss costs one try and a hit does not end the loop, so an event leaves from zero to three
    // marks, sharing one frame and size.
    for (u32 i = 0; i < blood_tries; ++i) {
        const _vector d = blood_direction(e.bullet.dir, tangent);
        ray.dir = {d.x, d.y, d.z};
        uspatial::rq_result found;
        if (!uspatial::ray_pick(ray, &cache, found, e.target))
            continue;
        const _vector at = {ray.origin.x + d.x * found.distance, ray.origin.y + d.y * found.distance,
                            ray.origin.z + d.z * found.distance, 1};
        const _vector normal = {found.normal.x, found.normal.y, found.normal.z, 0};
        const icform* form = found.form.get();
        const gtl::weak_ptr<uobject> owner = form ? form->owner : gtl::weak_ptr<uobject>();
        // Read as signed, an element such as 0xFFFFFFFF is negative and counts as none. Such a
        // mark is not animated, whatever the target's settings say.
        if (form && s32(found.element) >= 0)
            g_render->add_bulletmark(frame, at, normal, size, false, owner, u16(found.element), pi,
                                     {spread.animate, 0, 0, 0});
        else
            g_render->add_bulletmark(frame, at, normal, size, false, owner, 0xFFFF, pi, {0, 0, 0, 0});
    }
}

void bullet_server::play_explode_ps(const _matrix& where, const str_shared& name) const
{
    if (name == str_shared::empty || !g_level)
        return;
    g_level->play_particles(matrix4::to_43T(where), {0, 0, 0}, name, {}, str_shared(), 0);
}
