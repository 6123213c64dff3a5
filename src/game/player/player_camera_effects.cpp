// The player's script camera effects: a level graph's camera-effect action
// names a camera track and how strongly it plays; the player, while it is
// the level's control entity, plays that track on the game's camera
// manager, hands it the action's callback to call at its end, stops it and
// moves its strength up and down in steps.
//
// Threads: the game thread, which runs the graphs; the camera manager
// guards its own list.

#include <algorithm>
#include <string_view>

#include "game/camera/camera_track_data.h"
#include "objects/base/cplayer.h"
#include "objects/vs/iaction_play_cameraeffect.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The effect's switches (iaction_play_cameraeffect::flags0).
constexpr u8 effect_squared = 0x1;
constexpr u8 effect_by_direction = 0x2;
constexpr u8 effect_interest = 0x4;
constexpr u8 effect_single = 0x8;

// The camera manager when the player is the level's control entity and the
// effect names a track; otherwise null.
camera_manager* effect_cameras(const cplayer& player, const vs::iaction_play_cameraeffect* action)
{
    if (!action || action->cameraeffect.size() == 0 || !g_level || g_level->controlled_entity() != &player)
        return nullptr;
    return g_game ? g_game->cameras : nullptr;
}

// One level plays its "disable_moving" effect only while the player rides
// on something.
bool held_for_a_ride(const cplayer& player, const vs::iaction_play_cameraeffect& action)
{
    return !(action.flags0 & effect_single) && std::string_view(action.cameraeffect.c_str()) == "disable_moving" &&
           std::string_view(g_level->name().c_str()) == "l07_tunnel_2" && !player.parent.get();
}

// The track's strength: the effect's value, or driven by the distance (or
// direction) to the object where it is strongest.
void set_strength(icamera_track& track, const vs::iaction_play_cameraeffect& action)
{
    const gtl::weak_ptr<uobject> point = action.max_value_point();
    const uobject* found = point.get();
    const bool squared = (action.flags0 & effect_squared) != 0;
    if (!found || !found->is_alive())
        track.factor(std::clamp(action.value, 0.001f, 1.0f));
    else if (action.flags0 & effect_by_direction)
        track.factor(point, action.value, action.max_dist, true, (action.flags0 & effect_interest) != 0,
                     action.min_fade, squared);
    else
        track.factor(point, action.value, action.max_dist, action.min_fade, squared);
}

// Moves the playing track's strength by delta at speed.
void step_strength(camera_manager& cameras, const vs::iaction_play_cameraeffect& action, float delta, float speed)
{
    if (icamera_track* track = cameras.find_track(action.cameraeffect))
        track->factor(track->factor() + delta, speed);
}

} // namespace

void cplayer::vs_play_cameraeffect(const vs::iaction_play_cameraeffect* action,
                                   const serializable_vs_callback& callback)
{
    camera_manager* cameras = effect_cameras(*this, action);
    if (!cameras || held_for_a_ride(*this, *action))
        return;
    const bool single = (action->flags0 & effect_single) != 0;
    if (single && cameras->find_track(action->cameraeffect))
        return;
    icamera_track* track = cameras->play_track(action->cameraeffect, single, 0, {}, 0, action->accrue);
    if (!track)
        return;
    set_strength(*track, *action);
    // A looped track never ends by itself: the script goes on at once.
    const camera_track_data* record = track->data();
    if (record && record->looped()) {
        if (!callback.empty())
            callback();
        return;
    }
    track->on_end_cb(callback);
}

void cplayer::vs_play_cameraeffect_detach(const vs::iaction_play_cameraeffect* action,
                                          const serializable_vs_callback&)
{
    camera_manager* cameras = effect_cameras(*this, action);
    if (!cameras)
        return;
    if (icamera_track* track = cameras->find_track(action->cameraeffect))
        track->on_end_cb(serializable_callback());
    cameras->stop_tracks(action->cameraeffect, action->falloff);
}

void cplayer::vs_play_cameraeffect_inc(const vs::iaction_play_cameraeffect* action, const serializable_vs_callback&)
{
    if (camera_manager* cameras = effect_cameras(*this, action))
        step_strength(*cameras, *action, action->inc_delta, action->inc_speed);
}

void cplayer::vs_play_cameraeffect_dec(const vs::iaction_play_cameraeffect* action, const serializable_vs_callback&)
{
    if (camera_manager* cameras = effect_cameras(*this, action))
        step_strength(*cameras, *action, action->dec_delta, action->dec_speed);
}
