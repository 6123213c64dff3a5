// The player's camera step. Frame-end work (player_cameras.h).

#include "game/player/player_cameras.h"

#include "game/npc/base_npc_cameras.h"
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
    // The head's angles are the view's (pitch, yaw, roll); the eye is the
    // body's. The first update places the camera for the look, which turns
    // the head by the frame's input; the second gives the frame's view.
    const _vector eye = eye_position();
    set->cam_update(head, {eye.x, eye.y, eye.z}, {0, 0, 0});
    check_lock_camera();
    mouse_inert_update(float(delta_ms) / 1000.0f);
    set->cam_update(head, {eye.x, eye.y, eye.z}, {0, 0, 0});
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
        return;
    }
    cplayer* viewed = as_player(g_level->viewed_entity());
    if (!viewed)
        return;
    if (!viewed->cameras())
        viewed->init_view();
    viewed->update_cameras(delta_ms);
}
