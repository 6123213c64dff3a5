// A body's shove of the player out of its way (the monsters that run into
// him, a scripted walk that meets him): whether the bump calls for one,
// then the point beside his way he is walked to.

#include <algorithm>
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/movement/movement_math.h"
#include "core/math/urandom.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The larger of a body's widths across the floor (x and z of its box).
float push_width(const uobject& body)
{
    _aabb3 box;
    body.physics_box(box);
    return std::fmax(box.max.x - box.min.x, box.max.z - box.min.z);
}

_vector push_vector(const _vec3<float>& v)
{
    return {v.x, v.y, v.z, 0};
}

// The product of the three components (w left out).
float dot_xyz(const _vector& a, const _vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Turned 35 degrees about the vertical, to the side a draw of the game
// generator picks (at most one half: the first). The engine's row-vector
// convention: v times the matrix of rows (cos, 0, -sin), (0, 1, 0),
// (sin, 0, cos) for the first side, the transpose for the other.
_vector turned_aside(const _vector& v)
{
    constexpr float c = 0.8191520f, s = 0.5735765f;
    const float side = urandom::game.unit() <= 0.5f ? 1.0f : -1.0f;
    return {v.x * c + v.z * s * side, v.y, -v.x * s * side + v.z * c, 0};
}

// The way across `direction` from `from` to the player, or, when the
// player stands on that line (or no direction is given), the way turned
// aside.
_vector push_way(const _vector& player_at, const _vector& from, const _vector& direction, const _vector& facing)
{
    const bool given = dot_xyz(direction, direction) > 1e-5f;
    if (given) {
        const _vector off = movement_math::difference(player_at, from);
        const _vector unit = movement_math::normalised(direction);
        const float along = dot_xyz(off, unit);
        const _vector across = {off.x - unit.x * along, off.y - unit.y * along, off.z - unit.z * along, 0};
        if (movement_math::length3(across) >= 1e-7f)
            return movement_math::normalised(across);
    }
    return turned_aside(given ? direction : facing);
}

// `way` tilted toward a random direction by up to tan(cone), as one try of
// the widening cones draws it: a uniform unit vector from two draws, its
// share from a third.
_vector tilted(const _vector& way, float cone_deg)
{
    float draws[3];
    urandom::game.units(draws, 3);
    const float z = 2.0f * draws[0] - 1.0f, angle = movement_math::two_pi * draws[1];
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    const float share = std::tan(cone_deg * (movement_math::pi / 180.0f)) * draws[2];
    return movement_math::normalised({way.x + r * std::cos(angle) * share, way.y + r * std::sin(angle) * share, way.z + z * share, 0});
}

} // namespace

bool base_brain_unit::apply_scripted_movement(const gtl::weak_ptr<uobject>& who, const _vec3<float>& direction) const
{
    uobject* object = who.get();
    const base_npc* npc = body();
    if (!object || !npc || !can_push_player() || !g_level || object != g_level->player())
        return false;
    const base_npc* player = object->dcast_base_npc();
    if (!player)
        return false;
    const _vec3<float> velocity = npc->lin_vel();
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    const float reach = std::clamp((speed - 1.0f) / 5.0f, 0.0f, 1.0f) + player->npc_params().scripted_push_distance +
                        0.5f * push_width(*npc) + 0.5f * push_width(*player);
    const _vector off = movement_math::difference(player->xform.c, npc->xform.c);
    if (!(movement_math::length3(off) < reach))
        return false;
    if (need_push_check()) {
        const _vector d = movement_math::normalised(off);
        const float ahead = dot_xyz(npc->xform.k, d), same_way = dot_xyz(npc->xform.k, player->xform.k);
        if (!(ahead > 0.26f || (ahead > -0.2f && same_way < 0.5f)))
            return false;
    }
    return push_player_away(who, npc->xform.c, direction);
}

bool base_brain_unit::push_player_away(const gtl::weak_ptr<uobject>& who, const _vector& from,
                                       const _vec3<float>& direction) const
{
    uobject* object = who.get();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    const base_npc* npc = body();
    ground::pos at;
    if (!player || !npc || player->automove() || !player->ground_pos(at))
        return false;
    const base_npc::static_params& push = player->npc_params();
    const float width = push_width(*player);
    const float near = push.scripted_push_min_coef * width, far = push.scripted_push_max_coef * width;
    const _vector given = push_vector(direction);
    const bool tilts = dot_xyz(given, given) > 1e-5f;
    const _vector way = push_way(player->xform.c, from, given, npc->xform.k);
    // Without a direction every try would ask the same way again.
    const int tries = tilts ? 5 : 1;
    for (int i = 0; i < tries; ++i) {
        _vector step = tilts ? tilted(way, 18.0f * float(i)) : way;
        step.y = 0;
        step = movement_math::normalised(step);
        if (movement_math::length3(step) < 1e-7f)
            continue;
        _vector point;
        ground::pos node;
        if (!animation.find_vector_goal(player->xform.c, point, node, step, near, 0, 1))
            continue;
        if (movement_math::horizontal_distance(point, player->xform.c) > far)
            continue;
        return player->automove({point.x, point.y, point.z}, push.scripted_push_smooth, false, true);
    }
    return false;
}
