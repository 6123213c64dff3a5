// The body's hit pipeline: what a hit and a death do to every NPC body and
// the player's, between the entity's health rules (centity) and the physics
// body (npc_physics: a push of the capsule, the ragdoll).

#include <cmath>

#include "core/fs/compression.h"
#include "game/cgame/cgame.h"
#include "objects/base/base_npc.h"

namespace {

constexpr float hit_half_turn = 3.1415927f;

float hit_side_angle(float angle)
{
    return std::remainder(angle, 2 * hit_half_turn);
}

} // namespace

u32 base_npc::hit_dir(const hit_info& h) const
{
    // The hit travels along its direction: it came from the opposite way.
    const _vec3<float> travel = compression::decompress::normal(h.direction);
    if (!(std::fabs(travel.x) + std::fabs(travel.z) > 1e-6f))
        return 0;
    const float from = std::atan2(-travel.x, -travel.z);
    const float side = hit_side_angle(from - heading(xform));
    const float magnitude = std::fabs(side);
    u32 dir = 0;
    if (magnitude < 3 * hit_half_turn / 8)
        dir |= hit_from::front;
    else if (magnitude > 5 * hit_half_turn / 8)
        dir |= hit_from::back;
    if (magnitude > hit_half_turn / 8 && magnitude < 7 * hit_half_turn / 8)
        dir |= side > 0 ? hit_from::right : hit_from::left;
    return dir;
}

bool base_npc::hit(hit_info& h)
{
    const float old = health;
    if (!centity::hit(h))
        return false;
    if (health != old) {
        on_hit(old, health, h.bone, hit_dir(h), h);
        // The one who hit hears it landed (the player's blood on the screen).
        if (uobject* by = h.initiator.get(); by && by != this)
            by->on_hit_enemy(this, h);
    }
    physics_body()->hit(h);
    return true;
}

bool base_npc::die(const hit_info& h)
{
    m_killer = h.initiator;
    const bool died = centity::die(h);
    physics_body()->die(h);
    end_dying_once();
    if (died && !dcast_cplayer())
        if (cgame* game = g_game ? g_game->dcast_cgame() : nullptr)
            game->report_death(this, h);
    return died;
}

void base_npc::end_dying_once()
{
    if (fully_dead || is_alive() || is_dying())
        return;
    fully_dead = true;
    die_end();
}

void base_npc::die_end()
{
    uobject::die_end();
}

bool base_npc::resurrect()
{
    if (is_alive())
        return false;
    health = 1.0f;
    dying_mask = 0;
    fully_dead = false;
    m_killer = {};
    return true;
}
