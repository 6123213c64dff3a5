// The player's camera step. Frame-end work (player_cameras.h).

#include "game/player/player_cameras.h"

#include <cmath>

#include "core/math/object_math.h"
#include "game/npc/base_npc_cameras.h"
#include "game/cameras/ccamera_base.h"
#include "game/items/player_items.h"
#include "game/records/level_tables.h"
#include "objects/base/cplayer.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

cplayer* as_player(uobject* object) { return object ? object->dcast_cplayer() : nullptr; }

_vector point(const _vec3<float>& v, float w) { return {v.x, v.y, v.z, w}; }

float dot3(const _vector& a, const _vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The body's frame turns with the view, pitch and roll included (the
// orientation step sets it from the head's angles), and the camera set
// places the eye point in that frame: looking up or down would swing the
// eye round the feet (0.75 m above them at 63 degrees up) and throws, use
// and reach rays with it. The eye stands at the head: the point is taken
// back into the frame's own coordinates and put into the upright frame of
// the same yaw, position and scale, and the view turns about it.
_vec3<float> upright_eye(const _matrix& body, const _vec3<float>& eye)
{
    const _vec3<float> d = {eye.x - body.c.x, eye.y - body.c.y, eye.z - body.c.z};
    const _vec3<float> scale = object_math::axis_lengths(body);
    if (scale.x <= 0 || scale.y <= 0 || scale.z <= 0)
        return eye;
    const _vec3<float> local = {dot3(body.i, d) / (scale.x * scale.x), dot3(body.j, d) / (scale.y * scale.y),
                                dot3(body.k, d) / (scale.z * scale.z)};
    // The yaw of the forward axis; looking straight up or down, of the
    // right axis, which stays level under pitch.
    const bool vertical = std::hypot(body.k.x, body.k.z) < 1e-4f * scale.z;
    const float yaw = vertical ? std::atan2(-body.i.z, body.i.x) : std::atan2(body.k.x, body.k.z);
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const _vec3<float> i = {cy * scale.x, 0, -sy * scale.x}, k = {sy * scale.z, 0, cy * scale.z};
    return {body.c.x + local.x * i.x + local.z * k.x, body.c.y + local.y * scale.y,
            body.c.z + local.x * i.z + local.z * k.z};
}

} // namespace

void cplayer::update_cameras(u32 delta_ms)
{
    engine.camera().far_distance = r_view_distance;
    base_npc_cameras* set = cameras();
    if (!set)
        return;
    // The head's angles are the view's (pitch, yaw, roll); the eye stands
    // over the body's feet at its camera height, whatever the pitch. The
    // first update places the camera for the look, which turns the head by
    // the frame's input; the second gives the frame's view.
    set->cam_update(head, upright_eye(xform, set->eye_point()), {0, 0, 0});
    check_lock_camera();
    mouse_inert_update(float(delta_ms) / 1000.0f);
    set->cam_update(head, upright_eye(xform, set->eye_point()), {0, 0, 0});
    if (g_game && g_game->cameras)
        g_game->cameras->update_external(point(set->position, 1), point(set->direction, 0), point(set->normal, 0),
                                         slow_stealth_level_light(), slow_stealth_level_dir());
}

void update_cameras()
{
    if (!g_level)
        return;
    const u32 delta_ms = engine.timing().delta_ms();
    if (cplayer* player = as_player(g_level->player())) {
        player->update_cameras(delta_ms);
        // The frame's view is set: what lies in front of it.
        player->pickup_update(1);
        player->crosshair_update();
        return;
    }
    cplayer* viewed = as_player(g_level->viewed_entity());
    if (!viewed)
        return;
    if (!viewed->cameras())
        viewed->init_view();
    viewed->update_cameras(delta_ms);
}

void update_arms_hud_models()
{
    cplayer* player = g_level ? as_player(g_level->player()) : nullptr;
    const level_tables* tables = player ? g_level->type_tables() : nullptr;
    if (!tables)
        return;
    const uobject* hands = player->links[cplayer::hands].object.get();
    tables->update_suit_hud_models(player->items().arms().arms_record().hud.hud_model,
                                   hands ? hands->model : model_ptr());
}

namespace {

// The level's player named by `player` (an empty reference names it too);
// null otherwise.
cplayer* level_player_named(const gtl::weak_ptr<uobject>& player)
{
    uobject* named = player.get();
    uobject* level_player = g_level ? g_level->player() : nullptr;
    return named == level_player ? as_player(level_player) : nullptr;
}

} // namespace

_vector player_dir(const gtl::weak_ptr<uobject>& player)
{
    if (cplayer* own = level_player_named(player))
        return own->active_camera ? point(own->active_camera->_direction, 0) : _vector{0, 0, 0, 0};
    cplayer* other = as_player(player.get());
    if (!other)
        return {0, 0, 0, 0};
    // The body's angles as it takes them from its forward axis.
    const _vector& k = other->xform.k;
    const float pitch = std::atan2(-k.y, std::hypot(k.x, k.z)), yaw = std::atan2(k.x, k.z);
    return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch), 0};
}

bool player_camera_pos(const gtl::weak_ptr<uobject>& player, _vector& position)
{
    cplayer* own = level_player_named(player);
    if (!own || !own->active_camera)
        return false;
    position = point(own->active_camera->_position, 1);
    return true;
}
