#include "game/npc/body_room.h"

#include <algorithm>
#include <cmath>

#include "objects/base/base_npc.h"
#include "u_character/mov_control_nx.h"

namespace body_room {

body standing_body(const _aabb3& box, const _vec3<float>& foot)
{
    const float radius = std::max(box.max.x - box.min.x, box.max.z - box.min.z) / 2;
    return {{foot.x, foot.y + (box.min.y + box.max.y) / 2, foot.z}, radius, box.max.y - box.min.y};
}

bool capsule_body(base_npc& who, body& out)
{
    mov_control* const control = who.slow_mov_control();
    nx_character* const character = control ? control->is_nx_character() : nullptr;
    _vec3<float> foot;
    if (!character || !as_mov_control_nx(character)->capsule_foot(foot))
        return false;
    _aabb3 box;
    who.physics_box_stand(box);
    out = standing_body(box, foot);
    return true;
}

bool overlap_in_height(const body& a, const body& b)
{
    return std::fabs(a.middle.y - b.middle.y) < (a.height + b.height) / 2;
}

namespace {

// The first point of the planar step f + t d (t in [0, 1], f and d taken
// from the other's middle) at `least` from the middle, when the step
// crosses that circle from outside; t = 1 when it never comes nearer.
float entry_along(float fx, float fz, float dx, float dz, float least)
{
    const float a = dx * dx + dz * dz;
    const float b = fx * dx + fz * dz;
    const float c = fx * fx + fz * fz - least * least;
    const float disc = b * b - a * c;
    if (!(a > 0) || b >= 0 || !(disc > 0))
        return 1;
    const float t = (-b - std::sqrt(disc)) / a;
    return std::clamp(t, 0.0f, 1.0f);
}

} // namespace

_vec3<float> keep_clear(const _vec3<float>& from, const _vec3<float>& to, const _vec3<float>& other, float reach)
{
    if (!(reach > 0))
        return to;
    const float from_x = from.x - other.x, from_z = from.z - other.z;
    const float to_x = to.x - other.x, to_z = to.z - other.z;
    const float was = std::sqrt(from_x * from_x + from_z * from_z);
    const float ends = std::sqrt(to_x * to_x + to_z * to_z);
    const float least = std::min(reach, was);
    if (!(ends < least)) {
        // A long step may pass through the other and out beyond him: it
        // ends where it first meets him.
        const float t = entry_along(from_x, from_z, to_x - from_x, to_z - from_z, least);
        return {from.x + (to.x - from.x) * t, to.y, from.z + (to.z - from.z) * t};
    }
    // Straight at the other's middle: no side to slide to, so it stays.
    if (!(ends > 1e-4f))
        return {from.x, to.y, from.z};
    const float k = least / ends;
    return {other.x + to_x * k, to.y, other.z + to_z * k};
}

} // namespace body_room
