/*
 * Carries the player over the network: light and health travel as one byte each behind the base
 * body's record, and received records are blended or held between arrivals. Saving and loading
 * must agree on the order (body, light, health) and on the two ranges, because nothing on the wire
 * names the fields. The head angles that are sent aim from the gun at the crosshair point where
 * that works, else along the camera. The rest ranks the player for sending and handles use events,
 * whose marked enemy is later handed out only while it lives.
 */
#include "objects/base/cplayer.h"

#include <algorithm>
#include <cmath>

#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/math/matrix.h"
#include "game/player/player_settings.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/weapons/weapon.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"

namespace {

// The body's part of the snapshot on the wire.
constexpr s32 body_bytes = 8;

const net_player* network_record(const cplayer& player)
{
    // The cast only serves to build the weak pointer used as the search key. Without a network
    // object the answer is null, the same as for a player without a record.
    return unet ? unet->find_player(gtl::weak_ptr<uobject>(const_cast<cplayer*>(&player))) : nullptr;
}

} // namespace

void cplayer::net_head_angles(float& pitch, float& yaw) const
{
    const camera_manager* view = g_game ? g_game->cameras : nullptr;
    if (!hud_visible() || !view) {
        base_npc::net_head_angles(pitch, yaw);
        return;
    }
    const _vector& crosshair = m_pickup->crosshair_point;
    // A crosshair x beyond this bound, or a NaN, counts as no point. That case, a missing gun and
    // a point too close to the gun all fall through to the camera's own axes.
    if (const weapon* gun = active_weapon(0); gun && crosshair.x <= 1.7014117e38f &&
                                                net_aim_angles({gun->xform.c.x, gun->xform.c.y, gun->xform.c.z},
                                                               {crosshair.x, crosshair.y, crosshair.z}, pitch, yaw))
        return;
    float roll = 0;
    _matrix::get_angles_xyz(pitch, yaw, roll, view->_right, view->_normal, view->_direction);
}

bool cplayer::net_aim_angles(const _vec3<float>& from, const _vec3<float>& point, float& pitch, float& yaw)
{
    const float dx = point.x - from.x, dy = point.y - from.y, dz = point.z - from.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negation so that a NaN distance is refused too. At 2 units or less the outputs
    // stay untouched.
    if (!(d > 2))
        return false;
    const _vector k = {dx / d, dy / d, dz / d, 0};
    // The right axis across x and z, or across x and y for a direction
    // straight up or down; the normal completes the basis.
    _vector i = std::fabs(std::fabs(k.y) - 1) <= 1e-5f ? _vector{k.y, -k.x, 0, 0} : _vector{k.z, 0, -k.x, 0};
    // The choice of axes above keeps this length from being zero: for k = (0, 1, 0) the x and z
    // form would be all zeros, while the x and y form gives (1, 0, 0).
    const float il = std::sqrt(i.x * i.x + i.y * i.y + i.z * i.z);
    i = {i.x / il, i.y / il, i.z / il, 0};
    const _vector j = {k.y * i.z - k.z * i.y, k.z * i.x - k.x * i.z, k.x * i.y - k.y * i.x, 0};
    float roll = 0;
    _matrix::get_angles_xyz(pitch, yaw, roll, i, j, k);
    return true;
}

u8 cplayer::net_byte(float value, float range)
{
    // std::clamp passes a NaN through, and converting that to a byte is undefined, so it becomes 0
    // first.
    const float kept = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, range);
    // With range 1, a value of 0 gives 0.75 and is cut to 0, 0.5 gives byte 127, and 1 gives
    // 255.2, cut to 255. The margins keep the result inside a byte.
    return u8((kept + 0.001f) / (range + 0.002001f) * 255.0f + 0.5f);
}

float cplayer::net_value(u8 stored, float range)
{
    // Inverse of net_byte for the same range. Byte 127 returns about 0.498; bytes 0 and 255 land
    // just outside the range and are clamped, so both ends come back exact.
    return std::clamp(float(stored) * (range + 0.002001f) / 255.0f - 0.001f, 0.0f, range);
}

int cplayer::network_params::interpolate(const network_params& a, const network_params& b, float f, u32 ta,
                                         u32 tb, u32 t)
{
    if (!body.interpolate(a.body, b.body, f, ta, tb, t))
        return 0;
    luminosity = a.luminosity + f * (b.luminosity - a.luminosity);
    health = a.health + f * (b.health - a.health);
    return 1;
}

int cplayer::network_params::extrapolate(const network_params& a, const network_params& b, float f, u32 ta,
                                         u32 tb, u32 t)
{
    if (!body.extrapolate(a.body, b.body, f, ta, tb, t))
        return 0;
    // Light and health hold the newest record's values instead of running on: health going from
    // 0.4 to 0.1 with f = 2 would otherwise reach -0.2.
    luminosity = b.luminosity;
    health = b.health;
    return 1;
}

void cplayer::save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const
{
    base_npc::save_network(out, base);
    out->w_u8(net_byte(luminocity(0), light_range));
    out->w_u8(net_byte(health, 1.0f));
}

bool cplayer::load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                           network_params& out)
{
    // Reading goes into a copy, so a short or refused record leaves the caller's values as they
    // were.
    network_params read = out;
    if (in->elapsed() < body_bytes + 2) {
        rlog("! player: the network record is cut short (%d of %d bytes)", in->elapsed(), body_bytes + 2);
        return false;
    }
    if (!base_npc::load_network(in, base, age, read.body))
        return false;
    read.luminosity = net_value(in->r_u8(), light_range);
    read.health = net_value(in->r_u8(), 1.0f);
    out = read;
    return true;
}

float cplayer::net_priority() const
{
    if (!network_record(*this))
        return -1.0f;
    return is_alive() ? 4.0f : base_npc::net_priority();
}

uobject::object_ref cplayer::player_enemy_mp() const
{
    // Both the marked object and the object its network record currently holds must be alive;
    // outside a network game the answer is always empty.
    const uobject* enemy = marked_enemy.get();
    if (engine.network_mode == 0 || !enemy || !enemy->is_alive())
        return {};
    const net_player* record = unet ? unet->find_player(marked_enemy) : nullptr;
    const uobject* played = record ? record->object.get() : nullptr;
    return played && played->is_alive() ? object_ref(const_cast<uobject*>(enemy)) : object_ref();
}

void cplayer::net_apply_use_info(uobject* object, u8)
{
    if (!object)
        return;
    // The enemy test comes first and returns, so an enemy is marked whatever its reaction type is.
    if (is_enemy(object)) {
        on_net_enemy();
        danger_activity(58, 0, 0);
        marked_enemy = gtl::weak_ptr<uobject>(object);
        return;
    }
    switch (object->reaction_type()) {
    case 1:
        on_net_medkit();
        danger_activity(57, 0, 0);
        break;
    case 2:
        on_net_ammo();
        danger_activity(56, 0, 0);
        break;
    case 3: on_net_base_a(); break;
    case 4: on_net_base_b(); break;
    case 5: on_net_base_c(); break;
    default: break;
    }
}
