/*
 * Gives a loaded torch its own spot light and, while a player carries the torch lit, moves that
 * light to the player's camera on each transform update. Whose torch it is gets worked out afresh
 * from the parent chain and the player's torch link, so no owner is stored here.
 */
#include "game/world/torchlight.h"

#include "game/player/player_cameras.h"
#include "objects/base/cplayer.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"

bool torchlight::is_players_torch() const
{
    return is_player_torch(this, nullptr);
}

bool is_player_torch(const torchlight* torch, gtl::weak_ptr<uobject>* out)
{
    const uobject* self = torch;
    for (uobject* up = torch ? torch->parent.get() : nullptr; up; up = up->parent.get()) {
        const cplayer* player = up->dcast_cplayer();
        // Hanging on a player is not enough: a second torch on the same player fails here, because
        // the link leads to another object.
        if (player && player->links[cplayer::torch].object.get() == self) {
            if (out)
                *out = gtl::weak_ptr<uobject>(up);
            return true;
        }
    }
    if (out)
        *out = gtl::weak_ptr<uobject>();
    return false;
}

void torchlight::on_load_static_data()
{
    lamp::on_load_static_data();
    if (light || !g_render)
        return;
    gtl::intrusive_ptr<urender::light_proxy> made = g_render->create_light();
    if (!made)
        return;
    urender::light_data& data = made->data;
    data.flags = (data.flags & ~(urender::light_flags::type_mask | urender::light_flags::enabled)) |
                 urender::light_spot_normal;
    data.range = light_range;
    data.cone = light_cone;
    data.color = {1, 1, 1, 1};
    light = made;
}

void torchlight::update_xform(u32 dt, _matrix& out)
{
    lamp::update_xform(dt, out);
    gtl::weak_ptr<uobject> owner;
    _vector eye;
    if (!enabled() || !is_player_torch(this, &owner) || !player_camera_pos(owner, eye))
        return;
    const _vector d = player_dir(owner);
    // A direction shorter than 0.001 (squared, 1e-6) gives no aim, so the light keeps its last
    // place.
    if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-6f)
        return;
    light->notify_change(false, urender::light_changes::place | urender::light_changes::shape);
    light->data.position = {eye.x, eye.y, eye.z};
    light->data.direction = {d.x, d.y, d.z};
}
