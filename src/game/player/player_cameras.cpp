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

} // namespace

void cplayer::update_cameras(u32 delta_ms)
{
    engine.camera().far_distance = r_view_distance;
    base_npc_cameras* set = cameras();
    if (!set)
        return;
    // The head's angles are the view's (pitch, yaw, roll). The first update
    // (no time: the blend stays) places the camera for the look, which
    // turns the head by the frame's input; the second gives the frame's
    // view.
    set->cam_update(0);
    check_lock_camera();
    const float dt = float(delta_ms) / 1000.0f;
    mouse_inert_update(dt);
    set->cam_update(dt);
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
