#include "game/items/gasmask.h"

#include <cmath>

#include "core/memory/intrusive_ptr.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"

void gasmask::blink(float& length)
{
    length = 0;
    if (silent || !g_game || !g_game->cameras)
        return;
    if (icamera_track* track = g_game->cameras->play_track(blink_track, true, 0.0f, gtl::weak_ptr<uobject>(), 0, -1.0f))
        length = track->length();
}

void gasmask::update_effects()
{
    if (activated_item())
        engine.camera().gasmask_target = std::fmax(effect, engine_camera::min_value_gasmask);
}

void gasmask::use_begin_replace(cplayer* player)
{
    replaced_by = gtl::weak_ptr<uobject>(static_cast<uobject*>(player));
}

void gasmask::on_hit(const hit_info&)
{
    ++hits_taken;
}
